// The commands of the token's ETH applet.
#include <algorithm>
#include <vector>

#include "VOR_Types.h"
#include "textutils.h"
#include "tlv.h"
#include "token/vorlanesbrimpl.h"

namespace vor {

namespace {

// Provider id F0 7A 35 C1 9E, 83 00, "SBR", 00 00, "ETH", 01.
const unsigned char kEthAppletId[] = {0xF0, 0x7A, 0x35, 0xC1, 0x9E, 0x83, 0x00, 0x53,
                                      0x42, 0x52, 0x00, 0x00, 0x45, 0x54, 0x48, 0x01};

constexpr size_t kAnswerRoom = 2048;
// A command is at most 0xFFFF bytes on the wire: header, three-byte Lc and the data. Longer
// data would go out with a wrong length, so they are refused before anything is sent.
constexpr size_t kMaxCommandData = 0xFFFF - 7;

using Bytes = std::vector<unsigned char>;

// One command answered into a zeroed room; a status other than 9000 is a transmit error.
// The answer is written only on success.
uint64_t exchange(VorlaneSBRImpl& token, unsigned char ins, unsigned char p1, unsigned char p2,
                  const Bytes& data, uint64_t le, Bytes& answer) {
    if (data.size() > kMaxCommandData) {
        return VOR_RV_ARGUMENT_BAD;
    }
    const APDU apdu(0x00, ins, p1, p2, data.size(), data.data(), le);
    Bytes room(kAnswerRoom, 0);
    size_t roomLen = room.size();
    unsigned short sw = 0;
    const uint64_t rv =
        token._sendApdu(&apdu, sw, room.data(), &roomLen, VorlaneSBRImpl::kTimeoutMs);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    if (sw != 0x9000) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    room.resize(roomLen);
    answer = std::move(room);
    return VOR_RV_OK;
}

Bytes charactersOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

void append(Bytes& out, unsigned char tag, const Bytes& value) {
    const Bytes element = toTlv(tag, DataSlice(value));
    out.insert(out.end(), element.begin(), element.end());
}

}  // namespace

uint64_t VorlaneSBRImpl::selectApplet_ETH() {
    return _selectApp(kEthAppletId, sizeof kEthAppletId);
}

uint64_t VorlaneSBRImpl::getAddress_ETH(std::string path, unsigned short tag,
                                        std::string& address) {
    Bytes answer;
    const uint64_t rv = exchange(*this, 0xF6, 0x00, static_cast<unsigned char>(tag & 0xFF),
                                 charactersOf(path), 0x14, answer);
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
    Bytes data;
    append(data, 0x08, charactersOf(path));
    Bytes answer;
    const uint64_t rv = exchange(*this, 0xE6, 0x00, format, data, 0, answer);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    if (format == 0) {
        key = ETHCharPtr2HexStr(answer);
    } else {
        key.assign(answer.begin(), std::find(answer.begin(), answer.end(), 0));
    }
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::signTX_ETH(bool isERC20, Bytes nonce, Bytes gasPrice, Bytes gasLimit,
                                    Bytes to, Bytes value, Bytes data, Bytes path, Bytes chainId,
                                    Bytes& signedTx) {
    // Each element must fit a TLV, and the whole a single command (exchange() checks that).
    const Bytes* elements[] = {&nonce, &gasPrice, &gasLimit, &to, &value, &data, &path, &chainId};
    for (const Bytes* element : elements) {
        if (element->size() > kMaxCommandData) {
            return VOR_RV_ARGUMENT_BAD;
        }
    }
    Bytes tlvs;
    if (!nonce.empty() && nonce[0] == 0x00) {
        tlvs.insert(tlvs.end(), {0x41, 0x00});
    } else {
        append(tlvs, 0x41, nonce);
    }
    unsigned char tag = 0x42;
    for (const Bytes* element : elements) {
        if (element != &nonce) {
            append(tlvs, tag++, *element);
        }
    }
    return exchange(*this, isERC20 ? 0xC8 : 0x2A, 0x01, 0x00, tlvs, 0, signedTx);
}

}  // namespace vor
