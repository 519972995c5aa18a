/*
 * Drives one token over its HID transport by turning each device request into APDUs. Most commands
 * go through _sendApdu, which takes the exchange lock, encodes the record with the APDU builder,
 * sends it and splits the reply into data and a trailing big-endian status word. runCommand and
 * its wrappers add a zeroed 1,024-byte answer buffer and map any status other than 9000 to a code
 * the caller picks. sendOneApdu skips the builder and hands raw bytes to transfer() directly.
 */
#include "token/vorlanesbrimpl.h"

#include <cassert>
#include <cstring>
#include <utility>
#include <vector>

#include "VOR_Types.h"
#include "textutils.h"
#include "tlv.h"
#include "token/rawapdutext.h"
#include "token/vorapudbuiler.h"
#include "uchar_vector.h"

namespace vor {

namespace {

// Receive capacity offered to the device for each answer, status word included.
constexpr size_t kExchangeBufferSize = 4102;
constexpr size_t kAnswerRoom = 2048;
// The lock wait equals the packet timeout: 1,200,000 ms, or 20 minutes.
constexpr std::chrono::milliseconds kLockWait(VorlaneSBRImpl::kTimeoutMs);

// Compared with the requested AID in getAppletVersion, where a match switches to a second version
// command.
const unsigned char kU2fAppletId[] = {0xA0, 0x00, 0x00, 0x06, 0x47, 0x2F, 0x00, 0x01};

// GET DATA item identifiers as hex text; getData parses each into the command's data bytes.
const char kItemBleVersion[] = "DFFF028100";
const char kItemFwVersion[] = "DFFF028003";
const char kItemSerialNumber[] = "DFFF028101";
const char kItemLabel[] = "DFFF028104";
const char kItemPinRetry[] = "DFFF028102";
const char kItemPinMaxRetry[] = "DFFF028103";
const char kItemInitialized[] = "DFFF028105";
const char kItemAppletList[] = "DFFF028106";

std::string hexOf(const unsigned char* bytes, size_t len) {
    return CharPtr2HexStr(std::vector<unsigned char>(bytes, bytes + len));
}

}  // namespace

// Members initialize in declaration order (apduBuilder, device, path), so the device is built from
// the parameter before the parameter is moved into path.
VorlaneSBRImpl::VorlaneSBRImpl(std::string path)
    : apduBuilder(std::make_shared<VorApudBuiler>()),
      device(std::make_shared<VorlaneHidDevice>(path)),
      path(std::move(path)) {}

VorlaneSBRImpl::VorlaneSBRImpl(VorlaneHidDevice* device)
    : apduBuilder(std::make_shared<VorApudBuiler>()), device(device) {}

VorlaneSBRImpl::~VorlaneSBRImpl() {
    if (device) {
        device->disconnect();
    }
}

std::string VorlaneSBRImpl::getPath() const { return path; }

int VorlaneSBRImpl::lastSystemError() const { return device ? device->lastSystemError() : 0; }

// Let a caller hold the exchange lock across several commands; lockExchanges waits at most
// kLockWait and returns false if it could not lock.
bool VorlaneSBRImpl::lockExchanges() { return exchangeMutex.lockFor(kLockWait); }

bool VorlaneSBRImpl::unlockExchanges() { return exchangeMutex.unlock(); }

uint64_t VorlaneSBRImpl::connectToken() {
    // A lock timeout reports VOR_RV_OPEN_FAILED here, not a transmit error. After the pointer
    // constructor, path is empty when passed to connect().
    ExchangeGuard guard(exchangeMutex, kLockWait);
    if (!guard.owns()) {
        return VOR_RV_OPEN_FAILED;
    }
    return device->connect(path);
}

uint64_t VorlaneSBRImpl::disconnectToken() {
    ExchangeGuard guard(exchangeMutex, kLockWait);
    if (!guard.owns()) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    return device->disconnect();
}

bool VorlaneSBRImpl::transfer(const unsigned char* command, size_t commandLen,
                              std::vector<unsigned char>& answer, size_t& answerLen,
                              size_t timeoutMs) {
    // The buffer is refilled with 4,102 zero bytes on each call; answerLen goes in as that
    // capacity and comes back as the received length.
    answer.assign(kExchangeBufferSize, 0);
    answerLen = answer.size();
    return device->sendData(command, commandLen, answer.data(), &answerLen, timeoutMs) ==
               VOR_RV_OK &&
           answerLen >= 2;
}

uint64_t VorlaneSBRImpl::_sendApdu(const APDU* apdu, unsigned short& sw, unsigned char* out,
                                   size_t* outLen, size_t timeoutMs) {
    assert(apduBuilder && device && "_sendApdu");
    ExchangeGuard guard(exchangeMutex, kLockWait);
    if (!guard.owns()) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    std::vector<unsigned char> command;
    if (apduBuilder->buildApdu(apdu, command) != VOR_RV_OK) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    std::vector<unsigned char> answer;
    size_t answerLen = 0;
    if (!transfer(command.data(), command.size(), answer, answerLen, timeoutMs)) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    // transfer() guaranteed at least two bytes, so dataLen cannot wrap. The last two bytes form
    // the status word, high byte first: a reply ending 90 00 gives 0x9000.
    const size_t dataLen = answerLen - 2;
    const unsigned short status =
        static_cast<unsigned short>(answer[dataLen] << 8 | answer[dataLen + 1]);
    // Without outLen only the status is returned and the data are dropped; with outLen but no out,
    // the call reports the data size alone.
    if (outLen == nullptr) {
        sw = status;
        return VOR_RV_OK;
    }
    if (out == nullptr) {
        *outLen = dataLen;
        sw = status;
        return VOR_RV_OK;
    }
    // When out is too small the needed size is written back, but sw is left untouched.
    if (*outLen < dataLen) {
        *outLen = dataLen;
        return VOR_RV_BUFFER_TOO_SMALL;
    }
    *outLen = dataLen;
    std::memcpy(out, answer.data(), dataLen);
    sw = status;
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::appletCommand(unsigned char ins, unsigned char p1, unsigned char p2,
                                       const std::vector<unsigned char>& data, uint64_t le,
                                       std::vector<unsigned char>& answer) {
    const APDU apdu(0x00, ins, p1, p2, data.size(), data.data(), le);
    std::vector<unsigned char> room(kAnswerRoom, 0);
    size_t roomLen = room.size();
    unsigned short sw = 0;
    const uint64_t rv = _sendApdu(&apdu, sw, room.data(), &roomLen, kTimeoutMs);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    if (sw != kSwOk) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    room.resize(roomLen);
    answer = std::move(room);
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::_selectApp(const unsigned char* aid, unsigned char len) {
    // ISO 7816 SELECT by name (INS A4, P1 04) with the given AID; the answer data are discarded.
    return simpleCommand(APDU(0x00, 0xA4, 0x04, 0x00, len, aid, 0), VOR_RV_TRANSMIT_ERROR);
}

uint64_t VorlaneSBRImpl::_tranPack(const DataSlice& data, unsigned char p2, size_t chunkSize,
                                   int isFinal, int isOnce) {
    // These checks run before locking, so bad arguments never wait for the lock.
    if (data.empty() || chunkSize == 0) {
        return VOR_RV_ERROR;
    }
    ExchangeGuard guard(exchangeMutex, kLockWait);
    if (!guard.owns()) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    // Each piece is one INS F8 command with the caller's P2; its answer data are dropped and a
    // status other than 9000 is a transmit error.
    auto sendPiece = [&](unsigned char p1, const unsigned char* bytes, size_t len) -> uint64_t {
        return runCommand(APDU(0x00, 0xF8, p1, p2, len, bytes, 0), VOR_RV_TRANSMIT_ERROR);
    };
    // isOnce sends all of data as one piece with P1 00, ignoring chunkSize and isFinal.
    if (isOnce != 0) {
        return sendPiece(0x00, data.data(), data.size());
    }
    size_t count = data.size() / chunkSize;
    size_t rest = data.size() % chunkSize;
    // When data divide evenly, the last full chunk becomes the tail so the final piece is never
    // empty: 10 bytes in chunks of 4 go as 4, 4, 2; 8 bytes as 4, then a final 4; 3 bytes as one
    // piece of 3.
    if (rest == 0 && count != 0) {
        --count;
        rest = chunkSize;
    }
    const unsigned char* next = data.data();
    for (size_t i = 0; i < count; ++i, next += chunkSize) {
        const uint64_t rv = sendPiece(0x02, next, chunkSize);
        if (rv != VOR_RV_OK) {
            return rv;
        }
    }
    // Only this tail can get P1 03, and only when isFinal is set.
    return sendPiece(isFinal != 0 ? 0x03 : 0x02, next, rest);
}

uint64_t VorlaneSBRImpl::runCommand(const APDU& apdu, uint64_t otherStatus, Answer* answer,
                                    size_t* answerLen) {
    // len stays 0 without a buffer; with one it starts at the 1,024-byte capacity.
    size_t len = 0;
    if (answer != nullptr) {
        answer->fill(0);
        len = answer->size();
    }
    unsigned short sw = 0;
    const uint64_t rv = _sendApdu(&apdu, sw, answer != nullptr ? answer->data() : nullptr,
                                  answer != nullptr ? &len : nullptr, kTimeoutMs);
    // answerLen is written even on failure: after VOR_RV_BUFFER_TOO_SMALL it holds the size the
    // answer needed.
    if (answerLen != nullptr) {
        *answerLen = len;
    }
    // Transport and buffer errors pass through unchanged; otherStatus applies only when the
    // exchange itself succeeded.
    if (rv != VOR_RV_OK) {
        return rv;
    }
    return sw == kSwOk ? VOR_RV_OK : otherStatus;
}

uint64_t VorlaneSBRImpl::simpleCommand(const APDU& apdu, uint64_t otherStatus) {
    Answer answer;
    size_t answerLen = 0;
    return runCommand(apdu, otherStatus, &answer, &answerLen);
}

uint64_t VorlaneSBRImpl::showVirtualPwd() {
    return simpleCommand(APDU(0x00, 0x29, 0x00, 0x00, 0, nullptr, 0), VOR_RV_TRANSMIT_ERROR);
}

uint64_t VorlaneSBRImpl::cancelVirtualPwd() {
    return simpleCommand(APDU(0x00, 0x29, 0x80, 0x00, 0, nullptr, 0), VOR_RV_TRANSMIT_ERROR);
}

uint64_t VorlaneSBRImpl::getData(const char* itemHex, uint64_t otherStatus, Answer& out,
                                 size_t& outLen) {
    const bitcoin::util::uchar_vector item{std::string(itemHex)};
    return runCommand(APDU(0x80, 0xCB, 0x80, 0x00, item.size(), item.data(), 0), otherStatus, &out,
                      &outLen);
}

// True only when GET DATA succeeds and the first answer byte is 5A; an empty answer reads as 0
// because runCommand zeroed the buffer.
bool VorlaneSBRImpl::isInitialize() {
    Answer answer;
    size_t answerLen = 0;
    // Any status word will do: the flag byte alone decides.
    return getData(kItemInitialized, VOR_RV_OK, answer, answerLen) == VOR_RV_OK &&
           answer[0] == 0x5A;
}

// SELECT with no AID; true only when the device answers status 6E00, false on any transport error
// or other status.
bool VorlaneSBRImpl::isBootLoader() {
    APDU select(0x00, 0xA4, 0x04, 0x00, 0, nullptr, 0);
    Answer answer{};
    size_t answerLen = answer.size();
    unsigned short sw = 0;
    return _sendApdu(&select, sw, answer.data(), &answerLen, kTimeoutMs) == VOR_RV_OK &&
           sw == 0x6E00;
}

// Exactly fieldSize bytes are copied whatever the answer length, so field must hold that many and
// a longer answer is cut off.
uint64_t VorlaneSBRImpl::getDataField(const char* itemHex, unsigned char* field, size_t fieldSize) {
    Answer answer;
    size_t answerLen = 0;
    const uint64_t rv = getData(itemHex, VOR_RV_ERROR, answer, answerLen);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    // The buffer was zeroed, so a short answer arrives padded with zero bytes.
    std::memcpy(field, answer.data(), fieldSize);
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::getSN(unsigned char* sn) {
    // sn must have room for 24 bytes.
    return getDataField(kItemSerialNumber, sn, 24);
}

uint64_t VorlaneSBRImpl::getLabel(unsigned char* label) {
    // label must have room for 32 bytes.
    return getDataField(kItemLabel, label, 32);
}

uint64_t VorlaneSBRImpl::getDataByte(const char* itemHex, unsigned char& value) {
    unsigned char first = 0;
    const uint64_t rv = getDataField(itemHex, &first, 1);
    // value is left unchanged when the read fails.
    if (rv == VOR_RV_OK) {
        value = first;
    }
    return rv;
}

uint64_t VorlaneSBRImpl::getPinRetry(unsigned char& retry) {
    return getDataByte(kItemPinRetry, retry);
}

uint64_t VorlaneSBRImpl::getPinMaxRetry(unsigned char& retry) {
    return getDataByte(kItemPinMaxRetry, retry);
}

uint64_t VorlaneSBRImpl::getVersionField(const char* itemHex, unsigned char* version) {
    Answer answer;
    size_t answerLen = 0;
    const uint64_t rv = getData(itemHex, VOR_RV_ERROR, answer, answerLen);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    // The first four characters of the answer's hex text fill version, zero-padded when the text
    // is shorter; no terminator is written past them.
    const std::string text = hexOf(answer.data(), answerLen);
    std::memset(version, 0, 4);
    std::memcpy(version, text.data(), text.size() < 4 ? text.size() : 4);
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::getBleVersion(unsigned char* version) {
    return getVersionField(kItemBleVersion, version);
}

uint64_t VorlaneSBRImpl::getFwVersion(unsigned char* version) {
    return getVersionField(kItemFwVersion, version);
}

uint64_t VorlaneSBRImpl::enumApplet(std::string& list) {
    // Held across both commands, while _sendApdu takes the lock again for each one.
    ExchangeGuard guard(exchangeMutex, kLockWait);
    if (!guard.owns()) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    uint64_t rv = runCommand(APDU(0x00, 0xA4, 0x04, 0x00, 0, nullptr, 0), VOR_RV_TRANSMIT_ERROR);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    Answer answer;
    size_t answerLen = 0;
    rv = getData(kItemAppletList, VOR_RV_TRANSMIT_ERROR, answer, answerLen);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    // Only the received bytes are parsed, not the zero padding after them.
    const std::vector<unsigned char> data(answer.begin(), answer.begin() + answerLen);
    std::string applets;
    for (const auto& aid : parseTlv(DataSlice(data))) {
        applets += CharPtr2HexStr(aid) + " ";
    }
    // Entries are appended to list, each followed by one blank; on any earlier failure list is
    // left unchanged.
    list += applets;
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::getAppletVersion(std::string appletId, std::string& version) {
    if (appletId.empty()) {
        // Checked before locking; the text is then parsed as hex into the AID bytes.
        return VOR_RV_EMPTY_ARGUMENT;
    }
    const bitcoin::util::uchar_vector aid(appletId);
    ExchangeGuard guard(exchangeMutex, kLockWait);
    if (!guard.owns()) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    Answer answer;
    size_t answerLen = 0;
    uint64_t rv = runCommand(APDU(0x00, 0xA4, 0x04, 0x00, aid.size(), aid.data(), 0),
                             VOR_RV_TRANSMIT_ERROR, &answer, &answerLen);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    // A match needs the same length and the same bytes as kU2fAppletId.
    const bool u2f = aid.size() == sizeof kU2fAppletId &&
                     std::memcmp(aid.data(), kU2fAppletId, sizeof kU2fAppletId) == 0;
    size_t versionAt = 4;
    // For that AID a second command (CLA 80, INS E2) replaces the SELECT answer, and the four
    // version bytes start at offset 6.
    if (u2f) {
        const bitcoin::util::uchar_vector item{std::string("DFFF028001")};
        rv = runCommand(APDU(0x80, 0xE2, 0x80, 0x00, item.size(), item.data(), 0),
                        VOR_RV_TRANSMIT_ERROR, &answer, &answerLen);
        if (rv != VOR_RV_OK) {
            return rv;
        }
        versionAt = 6;
    } else if (answerLen < 4 || answer[2] != 0x84 || answer[3] != 0x04) {
        return VOR_RV_ERROR;
    }
    // Four version bytes must follow the offset: at least 8 answer bytes for offset 4, 10 for
    // offset 6.
    if (answerLen < versionAt + 4) {
        return VOR_RV_ERROR;
    }
    version = hexOf(answer.data() + versionAt, 4);
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::getDeviceCert(std::string& cert) {
    const bitcoin::util::uchar_vector body{std::string("A60483021518")};
    Answer answer;
    size_t answerLen = 0;
    const uint64_t rv = runCommand(APDU(0x80, 0xCA, 0xBF, 0x21, body.size(), body.data(), 0),
                                   VOR_RV_ERROR, &answer, &answerLen);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    // The first four answer bytes are skipped and the rest returned as hex, so a 4-byte answer
    // gives an empty cert.
    if (answerLen < 4) {
        return VOR_RV_ERROR;
    }
    cert = hexOf(answer.data() + 4, answerLen - 4);
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::sendOneApdu(const std::string& apduHex, std::string& responseHex) {
    // rawApduHex giving no text is VOR_RV_ARGUMENT_BAD; otherwise its text is parsed as hex and
    // sent as it stands.
    const std::optional<std::string> text = rawApduHex(apduHex);
    if (!text) {
        return VOR_RV_ARGUMENT_BAD;
    }
    const bitcoin::util::uchar_vector command(*text);
    ExchangeGuard guard(exchangeMutex, kLockWait);
    if (!guard.owns()) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    std::vector<unsigned char> answer;
    size_t answerLen = 0;
    if (!transfer(command.data(), command.size(), answer, answerLen, kTimeoutMs)) {
        return VOR_RV_TRANSMIT_ERROR;
    }
    // The response keeps its trailing status word, and any status counts as success here.
    responseHex = hexOf(answer.data(), answerLen);
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::queryBattery(unsigned char& level) {
    const unsigned char request = 0x00;
    Answer answer;
    size_t answerLen = 0;
    const uint64_t rv = runCommand(APDU(0x00, 0xD6, 0xFE, 0xED, 1, &request, 0),
                                   VOR_RV_TRANSMIT_ERROR, &answer, &answerLen);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    // An empty answer yields 0, since runCommand zeroed the buffer.
    level = answer[0];
    return VOR_RV_OK;
}

uint64_t VorlaneSBRImpl::verifyPIN(const std::string& pin, unsigned long& retry) {
    std::vector<unsigned char> digits;
    digits.reserve(pin.size());
    // Each character is sent as its value minus '0', so "1234" becomes 01 02 03 04 and an empty
    // PIN sends no data field.
    for (char c : pin) {
        digits.push_back(static_cast<unsigned char>(static_cast<unsigned char>(c) - 0x30));
    }
    APDU verify(0x00, 0x20, 0x02, 0x00, digits.size(), digits.data(), 0);
    Answer answer{};
    size_t answerLen = answer.size();
    unsigned short sw = 0;
    const uint64_t rv = _sendApdu(&verify, sw, answer.data(), &answerLen, kTimeoutMs);
    if (rv != VOR_RV_OK) {
        return rv;
    }
    if (sw == kSwOk) {
        return VOR_RV_OK;
    }
    if (sw == 0x6985) {
        return VOR_RV_PIN_REFUSED;
    }
    // Status 63Cx gives the remaining tries in its low nibble: 63C2 sets retry to 2. retry is
    // written only in this case.
    if ((sw & 0xFFF0) == 0x63C0) {
        retry = sw & 0x0F;
        return VOR_RV_PIN_WRONG;
    }
    return VOR_RV_TRANSMIT_ERROR;
}

uint64_t VorlaneSBRImpl::setTimeout(unsigned short timeout) {
    // The timeout goes high byte in P1, low byte in P2: 300 (0x012C) gives P1 01, P2 2C.
    return runCommand(APDU(0x00, 0xFB, timeout >> 8, timeout & 0xFF, 0, nullptr, 0), VOR_RV_ERROR);
}

}  // namespace vor
