#pragma once

#include <string>
#include <vector>

#include "token/dataslice.h"

namespace vor {

// The value of every element (one tag byte, length, value) in order. An element whose length
// field or value runs past the end of the input ends the list; nothing past the input is read.
std::vector<std::vector<unsigned char>> parseTlv(const DataSlice& input);

// Tag, length field (one byte up to 128, 81 nn up to 255, 82 hh ll up to 65,535), value.
// Longer values cannot be described and throw std::length_error.
std::vector<unsigned char> toTlv(unsigned char tag, const DataSlice& value);
void appendTlv(std::vector<unsigned char>& out, unsigned char tag,
               const std::vector<unsigned char>& value);

// The element 08 that carries a key path's characters to an applet.
std::vector<unsigned char> pathTlv(const std::string& path);

}  // namespace vor
