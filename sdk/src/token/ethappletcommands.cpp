// The commands of the token's ETH applet.
#include <vector>

#include "VOR_Types.h"
#include "textutils.h"
#include "tlv.h"
#include "token/appletids.h"
#include "token/vorlanesbrimpl.h"

namespace vor {

namespace {

// A command is at most 0xFFFF bytes on the wire: header, three-byte Lc and the data. Longer
// data would go out with a wrong length, so they are refused before anything is sent.
constexpr size_t kMaxCommandData = 0xFFFF - 7;

using Bytes = std::vector<unsigned char>;

// Each command checks its data with this before sending.
bool fitsCommand(const Bytes& data) { return data.size() <= kMaxCommandData; }

}  // namespace

uint64_t VorlaneSBRImpl::selectApplet_ETH() {
    return _selectApp(kEthAppletId, sizeof kEthAppletId);
}

uint64_t VorlaneSBRImpl::getAddress_ETH(std::string path, unsigned short tag,
                                        std::string& address) {
    const Bytes data = charactersOf(path);
    if (!fitsCommand(data)) {
        return VOR_RV_ARGUMENT_BAD;
    }
    Bytes answer;
    const uint64_t rv =
        appletCommand(0xF6, 0x00, static_cast<unsigned char>(tag & 0xFF), data, 0x14, answer);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    address = ETHCharPtr2HexStr(answer);
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::getHDNode_ETH(unsigned char format, std::string path, std::string& key) {
    if (format > 1 || path.size() > kMaxCommandData) {
        return VOR_RV_ARGUMENT_BAD;
    }
    const Bytes data = pathTlv(path);
    if (!fitsCommand(data)) {
        return VOR_RV_ARGUMENT_BAD;
    }
    Bytes answer;
    const uint64_t rv = appletCommand(0xE6, 0x00, format, data, 0, answer);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    if (format == 0) {
        key = ETHCharPtr2HexStr(answer);
    } else {
        key = textUpToZero(answer);
    }
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::signTX_ETH(bool isERC20, Bytes nonce, Bytes gasPrice, Bytes gasLimit,
                                    Bytes to, Bytes value, Bytes data, Bytes path, Bytes chainId,
                                    Bytes& signedTx) {
    // Each element must fit a TLV, and the whole a single command.
    const Bytes* elements[] = {&nonce, &gasPrice, &gasLimit, &to, &value, &data, &path, &chainId};
    for (const Bytes* element : elements) {
        if (element->size() > kMaxCommandData) {
            return VOR_RV_ARGUMENT_BAD;
        }
    }
    Bytes tlvs;
    if (!nonce.empty() && nonce[0] == 0x00) {
        tlvs = {0x41, 0x00};
    } else {
        appendTlv(tlvs, 0x41, nonce);
    }
    unsigned char tag = 0x42;
    for (const Bytes* element : elements) {
        if (element != &nonce) {
            appendTlv(tlvs, tag++, *element);
        }
    }
    if (!fitsCommand(tlvs)) {
        return VOR_RV_ARGUMENT_BAD;
    }
    return appletCommand(isERC20 ? 0xC8 : 0x2A, 0x01, 0x00, tlvs, 0, signedTx);
}

}  // namespace vor
