#pragma once
// Free helpers shared by the controller and the list model.

#include <string>
#include <vector>

// Pieces of text between delimiters; a delimiter at the very end gives no empty last piece.
std::vector<std::string> split(const std::string& text, char delimiter, bool skipEmpty);

// A report, not an exit: developer log, then "err:" and the message on standard output.
void error_exit(const char* message);

// Writes value big-endian into the existing characters of out; returns 0.
int DectoHex(int value, std::string& out);
