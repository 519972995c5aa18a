#ifndef VOR_FORMATS_DECIMALSTRING_H
#define VOR_FORMATS_DECIMALSTRING_H

#include <string>

// Integer arithmetic on decimal texts (ASCII digits, optional leading "-"), for amounts larger
// than any machine integer. Operands are expected in canonical form: no leading zeros and zero
// written "0". Results of SUB_INT, MUL_INT and DIVIDE_INT are canonical; ADD_INT keeps the
// leading zeros of its longer operand and reads an empty text as zero.

// Positive when a is longer than b, negative when shorter, else the character-wise comparison.
int compare(std::string a, std::string b);
std::string ADD_INT(std::string a, std::string b);
// a - b for a without sign.
std::string SUB_INT(std::string a, std::string b);
std::string MUL_INT(std::string a, std::string b);
// Truncating division: the quotient when flag is 1, else the remainder (sign of x);
// "ERROR!" when y is "0".
std::string DIVIDE_INT(std::string x, std::string y, int flag);
std::string DIV_INT(std::string x, std::string y);
std::string MOD_INT(std::string x, std::string y);

#endif
