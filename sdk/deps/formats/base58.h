#ifndef VOR_FORMATS_BASE58_H
#define VOR_FORMATS_BASE58_H

#include <string>
#include <vector>

// Base58 and Base58Check with the Bitcoin alphabet.
namespace base58 {

std::string EncodeBase58(const unsigned char* first, const unsigned char* last);
std::string EncodeBase58(const std::vector<unsigned char>& bytes);
// Leading and trailing white space is skipped; on failure `out` is left unchanged.
bool DecodeBase58(const char* text, std::vector<unsigned char>& out);
bool DecodeBase58(const std::string& text, std::vector<unsigned char>& out);

// The bytes followed by the first four bytes of their double SHA-256.
std::string EncodeBase58Check(const unsigned char* first, const unsigned char* last);
std::string EncodeBase58Check(const std::vector<unsigned char>& bytes);
// On failure `out` is cleared.
bool DecodeBase58Check(const char* text, std::vector<unsigned char>& out);
bool DecodeBase58Check(const std::string& text, std::vector<unsigned char>& out);

}  // namespace base58

#endif
