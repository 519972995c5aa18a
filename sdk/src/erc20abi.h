#ifndef VOR_ERC20ABI_H
#define VOR_ERC20ABI_H

#include <vector>

namespace vor::eth {

// Call data of the ERC-20 transfer(address,uint256) function.
class ERC20Abi {
public:
    // The selector a9 05 9c bb and the two arguments as 32-byte words (68 bytes). An argument
    // longer than 32 bytes is refused: the result is empty and *valid (when given) is false.
    static std::vector<unsigned char> serialize(std::vector<unsigned char> to,
                                                std::vector<unsigned char> value,
                                                bool* valid = nullptr);
};

}  // namespace vor::eth

#endif
