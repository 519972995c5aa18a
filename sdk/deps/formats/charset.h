#ifndef VOR_FORMATS_CHARSET_H
#define VOR_FORMATS_CHARSET_H

// The 32-character set shared by bech32 and cashaddr, and its reverse table.
namespace formats {

extern const char kCharset[33];
// Value 0..31 of a character of either case, -1 for anything else (any byte value).
int charsetValue(unsigned char c);

}  // namespace formats

#endif
