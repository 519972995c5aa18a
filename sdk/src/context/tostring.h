#pragma once

#include <sstream>
#include <string>
#include <type_traits>

namespace vor {

// The value as an output stream writes it; an enumeration as its integer value.
template <class T>
std::string to_string(const T& value) {
    std::ostringstream out;
    if constexpr (std::is_enum_v<T>) {
        out << static_cast<std::underlying_type_t<T>>(value);
    } else {
        out << value;
    }
    return out.str();
}

}  // namespace vor
