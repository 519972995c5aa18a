/*
 * Builds ERC-20 transfer call data of 4 + 32 + 32 = 68 bytes. Both arguments are checked first,
 * because the stream would silently skip an oversized one and give shorter data.
 */
#include "erc20abi.h"

#include <array>

#include "ethereumcontractpayloadstream.h"

namespace vor::eth {

std::vector<unsigned char> ERC20Abi::serialize(std::vector<unsigned char> to,
                                               std::vector<unsigned char> value, bool* valid) {
    static const std::array<unsigned char, 4> kTransfer = {0xa9, 0x05, 0x9c, 0xbb};
    const bool fits = to.size() <= 32 && value.size() <= 32;
    if (valid) *valid = fits;
    if (!fits) return {};
    EthereumContractPayloadStream stream;
    stream << kTransfer << to << value;
    return stream.get_data();
}

}  // namespace vor::eth
