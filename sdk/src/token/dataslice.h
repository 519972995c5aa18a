#pragma once

#include <cstddef>
#include <vector>

namespace vor {

// A view of bytes owned by a vector that must outlive it and stay unresized while in use.
class DataSlice {
public:
    explicit DataSlice(const std::vector<unsigned char>& bytes)
        : beginPtr(bytes.data()), endPtr(bytes.data() + bytes.size()) {}

    const unsigned char* begin() const { return beginPtr; }
    const unsigned char* end() const { return endPtr; }
    const unsigned char* data() const { return beginPtr; }
    size_t size() const { return static_cast<size_t>(endPtr - beginPtr); }
    bool empty() const { return beginPtr == endPtr; }

private:
    const unsigned char* beginPtr;
    const unsigned char* endPtr;
};

}  // namespace vor
