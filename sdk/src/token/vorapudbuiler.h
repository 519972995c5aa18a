#pragma once

#include "token/apdubuilder.h"

namespace vor {

// Short and extended encodings: a length of 1 to 255 takes one byte, 256 and more three.
class VorApudBuiler final : public ApduBuilder {
public:
    // Appends the encoded command to out. A record whose lc exceeds its data bytes is refused
    // with VOR_RV_ERROR and nothing is appended.
    uint64_t buildApdu(const APDU* apdu, std::vector<unsigned char>& out) override;
    uint64_t packData(std::vector<unsigned char>& target,
                      std::vector<unsigned char>& source) override;
    uint64_t unPackData(std::vector<unsigned char>& target,
                        std::vector<unsigned char>& source) override;
};

}  // namespace vor
