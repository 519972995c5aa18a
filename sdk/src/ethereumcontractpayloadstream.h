#ifndef VOR_ETHEREUMCONTRACTPAYLOADSTREAM_H
#define VOR_ETHEREUMCONTRACTPAYLOADSTREAM_H

#include <array>
#include <cstddef>
#include <vector>

namespace vor::eth {

// Byte stream of contract call data: a function selector followed by 32-byte argument words.
class EthereumContractPayloadStream {
public:
    EthereumContractPayloadStream();

    void write_data(const void* data, size_t length);
    std::vector<unsigned char> get_data() const;

private:
    std::vector<unsigned char> m_data;
};

// Appends a function selector.
EthereumContractPayloadStream& operator<<(EthereumContractPayloadStream& stream,
                                          const std::array<unsigned char, 4>& selector);
// Appends one big-endian word: the argument left-padded with zero bytes to 32 bytes. An argument
// longer than a word has no such form and appends nothing.
EthereumContractPayloadStream& operator<<(EthereumContractPayloadStream& stream,
                                          const std::vector<unsigned char>& argument);

}  // namespace vor::eth

#endif
