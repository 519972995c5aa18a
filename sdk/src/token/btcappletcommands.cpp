// The commands of the token's BTC applet.
#include <algorithm>
#include <cstring>
#include <vector>

#include "VOR_Types.h"
#include "textutils.h"
#include "tlv.h"
#include "token/appletids.h"
#include "token/vorlanesbrimpl.h"

namespace vor {

namespace {

// The chunk size handed to _tranPack for each of the three signing packages.
constexpr size_t kPackageChunk = 230;
// The signed transaction is read back in pages of this many bytes, with the page number in P1. A
// total of at most 0xFFFF bytes needs pages 0 to 255, which fits one byte.
constexpr size_t kPageSize = 256;
// The status word the length command returns when the applet refused to sign. It becomes
// VOR_RV_SIGN_FAILED rather than a transmit error.
constexpr unsigned short kSwSignFailed = 0x6F09;
// Counts, lengths and indexes travel in one byte each.
constexpr size_t kMaxByteField = 0xFF;

using Bytes = std::vector<unsigned char>;

// P2 of the signing and address commands.
bool transactionP2(VOR_BTC_TRANS_TYPE type, unsigned char& p2) {
    // Any other type yields false, which getAddress_BTC and signTX_BTC report as
    // VOR_RV_NOT_SUPPORTED before anything is sent.
    if (type == VOR_BTC_TRANS_LEGACY) {
        p2 = 0x00;
    } else if (type == VOR_BTC_TRANS_SEGWIT) {
        p2 = 0x04;
    } else {
        return false;
    }
    return true;
}

// One byte of length, then the characters.
void appendShortText(Bytes& out, const std::string& text) {
    // The size is cut to one byte, so a text over 255 characters would carry a wrong length.
    // signTX_BTC rejects such paths first through fitsByteFields.
    out.push_back(static_cast<unsigned char>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

bool fitsByteFields(size_t inputCount, const std::vector<std::string>& inputPaths,
                    const std::vector<unsigned short>& changeIndexes,
                    const std::vector<std::string>& changePaths) {
    const auto longPath = [](const std::string& p) { return p.size() > kMaxByteField; };
    // The equal-size check matters as well: the change loop in signTX_BTC indexes changePaths by
    // the position in changeIndexes.
    return inputCount <= kMaxByteField && changeIndexes.size() <= kMaxByteField &&
           changeIndexes.size() == changePaths.size() &&
           std::none_of(inputPaths.begin(), inputPaths.end(), longPath) &&
           std::none_of(changePaths.begin(), changePaths.end(), longPath) &&
           std::all_of(changeIndexes.begin(), changeIndexes.end(),
                       [](unsigned short i) { return i <= kMaxByteField; });
}

}  // namespace

uint64_t VorlaneSBRImpl::btcTextCommand(unsigned char ins, unsigned char p1, unsigned char p2,
                                        const std::string& path, std::string& text) {
    Bytes answer;
    // The path goes out as a tag-08 element with Le 0, and the answer is used only when
    // appletCommand reports VOR_RV_OK.
    const uint64_t rv = appletCommand(ins, p1, p2, pathTlv(path), 0, answer);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    text = textUpToZero(answer);
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::selectApplet_BTC() {
    return _selectApp(kBtcAppletId, sizeof kBtcAppletId);
}

uint64_t VorlaneSBRImpl::setUnit_BTC(VOR_BTC_UNIT_TYPE unit) {
    return runCommand(APDU(0x00, 0xFA, unit & 0xFF, 0x00, 0, nullptr, 0), VOR_RV_ERROR);
}

uint64_t VorlaneSBRImpl::setCoinType_BTC(VOR_ENUM_COINTYPE_BTC coinType) {
    const APDU apdu(0x00, 0xF5, coinType & 0xFF, 0x00, 0, nullptr, 0);
    unsigned short sw = 0;
    // This is sent with _sendApdu rather than runCommand so that the status word itself can be
    // inspected.
    const uint64_t rv = _sendApdu(&apdu, sw, nullptr, nullptr, kTimeoutMs);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    // An applet without coin types (instruction not supported) still serves the context.
    return sw == kSwOk || sw == 0x6D00 ? VOR_RV_OK : VOR_RV_ERROR;
}

uint64_t VorlaneSBRImpl::getHDNode_BTC(VOR_BTC_TRANS_TYPE transType, std::string path,
                                       std::string& xpub) {
    // Segwit gives P2 01 and every other type gives 00, so unlike getAddress_BTC this command
    // never refuses a type.
    return btcTextCommand(0xE6, 0x00, transType == VOR_BTC_TRANS_SEGWIT ? 0x01 : 0x00, path, xpub);
}

uint64_t VorlaneSBRImpl::getAddress_BTC(VOR_BTC_TRANS_TYPE transType, std::string path,
                                        unsigned short tag, std::string& address) {
    unsigned char p2 = 0;
    if (!transactionP2(transType, p2)) {
        return VOR_RV_NOT_SUPPORTED;
    }
    // Only the tag's low byte reaches P1.
    return btcTextCommand(0xF6, tag & 0xFF, p2, path, address);
}

uint64_t VorlaneSBRImpl::signTX_BTC(VOR_BTC_TRANS_TYPE transType, unsigned short inputCount,
                                    std::vector<unsigned long long> amounts,
                                    std::vector<std::string> inputPaths,
                                    std::vector<unsigned short> changeIndexes,
                                    std::vector<std::string> changePaths,
                                    std::vector<unsigned char> unsignedTx,
                                    std::vector<unsigned char>& signedTx) {
    unsigned char p2 = 0;
    if (!transactionP2(transType, p2)) {
        return VOR_RV_NOT_SUPPORTED;
    }
    // Truncated counts, lengths or indexes would make the applet sign something else.
    if (!fitsByteFields(inputCount, inputPaths, changeIndexes, changePaths)) {
        return VOR_RV_ARGUMENT_BAD;
    }
    // The packages, the length and the pages of one signing go out back to back.
    ExchangeGuard guard(exchangeMutex, std::chrono::milliseconds(kTimeoutMs));
    // If the device cannot be had within kTimeoutMs, nothing is sent and a transmit error is
    // reported. Once the guard holds the device, it keeps it until any return below.
    if (!guard.owns()) {
        return VOR_RV_TRANSMIT_ERROR;
    }

    Bytes amountBytes;
    for (unsigned long long amount : amounts) {
        // Each amount goes out as eight bytes, least significant first: 1000 (0x3E8) becomes E8 03
        // 00 00 00 00 00 00.
        for (int i = 0; i < 8; ++i) {
            amountBytes.push_back(static_cast<unsigned char>(amount >> (8 * i)));
        }
    }
    // The first package is the input count byte followed by a tag-0E element holding all amounts,
    // sent with instruction F8 and P1 01.
    Bytes amountPackage = {static_cast<unsigned char>(inputCount)};
    appendTlv(amountPackage, 0x0E, amountBytes);
    uint64_t rv =
        runCommand(APDU(0x00, 0xF8, 0x01, p2, amountPackage.size(), amountPackage.data(), 0),
                   VOR_RV_TRANSMIT_ERROR);
    if (rv != VOR_RV_OK) {
        return rv;
    }

    Bytes paths;
    for (const std::string& path : inputPaths) {
        appendShortText(paths, path);
    }
    Bytes change = {static_cast<unsigned char>(changeIndexes.size())};
    // Each change entry is its index byte followed by its path as one length byte and the
    // characters.
    for (size_t i = 0; i < changeIndexes.size(); ++i) {
        change.push_back(static_cast<unsigned char>(changeIndexes[i]));
        appendShortText(change, changePaths[i]);
    }
    const Bytes packages[] = {toTlv(0x0F, DataSlice(paths)), toTlv(0x0D, DataSlice(unsignedTx)),
                              toTlv(0x10, DataSlice(change))};
    // The paths (0F), the unsigned transaction (0D) and the change (10) go out in this order. The
    // fourth argument is 1 only for the last package, and the first failure stops the signing.
    for (size_t i = 0; i < 3; ++i) {
        rv = _tranPack(DataSlice(packages[i]), p2, kPackageChunk, i == 2 ? 1 : 0, 0);
        if (rv != VOR_RV_OK) {
            return rv;
        }
    }

    const APDU lengthCommand(0x00, 0x2A, 0x00, p2, 0, nullptr, 0);
    unsigned char lengthBytes[2] = {};
    // lengthLen starts as the buffer size and must come back as exactly 2.
    size_t lengthLen = sizeof lengthBytes;
    unsigned short sw = 0;
    rv = _sendApdu(&lengthCommand, sw, lengthBytes, &lengthLen, kTimeoutMs);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    if (sw == kSwSignFailed) {
        return VOR_RV_SIGN_FAILED;
    }
    if (sw != kSwOk || lengthLen != 2) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    // The length is big-endian. For example, 01 2C means 300 bytes, read as page 0 with 256 bytes
    // and Le 0, then page 1 with the last 44 bytes and Le 0x2C.
    const size_t total = static_cast<size_t>(lengthBytes[0]) << 8 | lengthBytes[1];

    // Full pages without Le, then the rest with Le; a short page would leave a hole.
    Bytes result(total, 0);
    for (size_t offset = 0; offset < total; offset += kPageSize) {
        const size_t want = std::min(kPageSize, total - offset);
        const APDU page(0x00, 0xF9, offset / kPageSize, 0x00, 0, nullptr,
                        want == kPageSize ? 0 : want);
        size_t got = want;
        rv = _sendApdu(&page, sw, result.data() + offset, &got, kTimeoutMs);
        if (rv != VOR_RV_OK) {
            return rv;
        }
        // Every page must arrive at full length, so no zeros from the initial fill remain in the
        // result.
        if (sw != kSwOk || got != want) {
            return VOR_RV_TRANSMIT_ERROR;
        }
    }
    // signedTx changes only here, so any failure above leaves the caller's vector as it was.
    signedTx = std::move(result);
    return VOR_RV_OK;
}

}  // namespace vor
