/*
 * Collects contract call data in a single byte vector. The selector operator appends its 4 bytes
 * as they are, and the argument operator writes zero bytes first, so the argument ends on a
 * 32-byte word boundary in big-endian form. get_data returns a copy, so the stream can still grow
 * afterwards.
 */
#include "ethereumcontractpayloadstream.h"

namespace vor::eth {

namespace {
constexpr size_t kWordSize = 32;
}

EthereumContractPayloadStream::EthereumContractPayloadStream() { m_data.reserve(256); }

void EthereumContractPayloadStream::write_data(const void* data, size_t length) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    m_data.insert(m_data.end(), bytes, bytes + length);
}

std::vector<unsigned char> EthereumContractPayloadStream::get_data() const { return m_data; }

EthereumContractPayloadStream& operator<<(EthereumContractPayloadStream& stream,
                                          const std::array<unsigned char, 4>& selector) {
    stream.write_data(selector.data(), selector.size());
    return stream;
}

EthereumContractPayloadStream& operator<<(EthereumContractPayloadStream& stream,
                                          const std::vector<unsigned char>& argument) {
    static const unsigned char kZeros[kWordSize] = {};
    if (argument.size() > kWordSize) return stream;
    // A 20-byte address gets 12 zero bytes in front of it, and an empty argument becomes 32 zero
    // bytes.
    stream.write_data(kZeros, kWordSize - argument.size());
    stream.write_data(argument.data(), argument.size());
    return stream;
}

}  // namespace vor::eth
