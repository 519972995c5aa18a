#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/vorlanehiddevice.h"
#include "token/apdu.h"
#include "token/apdubuilder.h"
#include "token/coinappletentry.h"
#include "token/dataslice.h"
#include "token/exchangemutex.h"
#include "token/tokeninterface.h"

namespace vor {

// The device object of one HID path: the device commands over its own transport. Every
// command holds the exchange lock for its whole APDU sequence.
class VorlaneSBRImpl : public TokenInterface {
public:
    // Each answer packet, and the wait for another thread's exchange, is bounded by this.
    static constexpr size_t kTimeoutMs = 1200000;
    static const std::array<CoinAppletEntry, 6> g_appinfo;

    explicit VorlaneSBRImpl(std::string path);
    // Takes ownership of the transport; the path stays empty.
    explicit VorlaneSBRImpl(VorlaneHidDevice* device);
    // Closes the HID handle: a dropped device must not keep it open.
    ~VorlaneSBRImpl() override;

    std::string getPath() const override;
    int lastSystemError() const override;

    uint64_t connectToken() override;
    uint64_t disconnectToken() override;
    uint64_t showVirtualPwd() override;
    uint64_t cancelVirtualPwd() override;
    bool isInitialize() override;
    bool isBootLoader() override;
    uint64_t getSN(unsigned char* sn) override;
    uint64_t getLabel(unsigned char* label) override;
    uint64_t getPinRetry(unsigned char& retry) override;
    uint64_t getPinMaxRetry(unsigned char& retry) override;
    uint64_t getBleVersion(unsigned char* version) override;
    uint64_t getFwVersion(unsigned char* version) override;
    uint64_t enumApplet(std::string& list) override;
    uint64_t getAppletVersion(std::string appletId, std::string& version) override;
    uint64_t enumSupportCoins(std::string& coins) override;
    uint64_t getDeviceCert(std::string& cert) override;
    uint64_t sendOneApdu(const std::string& apduHex, std::string& responseHex) override;
    uint64_t queryBattery(unsigned char& level) override;
    uint64_t verifyPIN(const std::string& pin, unsigned long& retry) override;
    uint64_t setTimeout(unsigned short timeout) override;

    uint64_t selectApplet_BTC() override;
    uint64_t setUnit_BTC(VOR_BTC_UNIT_TYPE unit) override;
    uint64_t setCoinType_BTC(VOR_ENUM_COINTYPE_BTC coinType) override;
    uint64_t signTX_BTC(VOR_BTC_TRANS_TYPE transType, unsigned short inputCount,
                        std::vector<unsigned long long> amounts,
                        std::vector<std::string> inputPaths,
                        std::vector<unsigned short> changeIndexes,
                        std::vector<std::string> changePaths, std::vector<unsigned char> unsignedTx,
                        std::vector<unsigned char>& signedTx) override;
    uint64_t getHDNode_BTC(VOR_BTC_TRANS_TYPE transType, std::string path,
                           std::string& xpub) override;
    uint64_t getAddress_BTC(VOR_BTC_TRANS_TYPE transType, std::string path, unsigned short tag,
                            std::string& address) override;

    uint64_t selectApplet_ETH() override;
    uint64_t getAddress_ETH(std::string path, unsigned short tag, std::string& address) override;
    uint64_t getHDNode_ETH(unsigned char format, std::string path, std::string& key) override;
    uint64_t signTX_ETH(bool isERC20, std::vector<unsigned char> nonce,
                        std::vector<unsigned char> gasPrice, std::vector<unsigned char> gasLimit,
                        std::vector<unsigned char> to, std::vector<unsigned char> value,
                        std::vector<unsigned char> data, std::vector<unsigned char> path,
                        std::vector<unsigned char> chainId,
                        std::vector<unsigned char>& signedTx) override;

    bool lockExchanges() override;
    bool unlockExchanges() override;

    // One command: status word and answer data. An answer without a whole status word is a
    // transfer failure.
    uint64_t _sendApdu(const APDU* apdu, unsigned short& sw, unsigned char* out, size_t* outLen,
                       size_t timeoutMs);
    uint64_t _selectApp(const unsigned char* aid, unsigned char len);
    // Sends data with INS F8: at once (P1 00) or in pieces of chunkSize (P1 02, the last one
    // P1 03 when isFinal), stopping at the first piece that fails.
    uint64_t _tranPack(const DataSlice& data, unsigned char p2, size_t chunkSize, int isFinal,
                       int isOnce);

private:
    static constexpr unsigned short kSwOk = 0x9000;
    static constexpr size_t kAnswerBufferSize = 1024;
    using Answer = std::array<unsigned char, kAnswerBufferSize>;

    // Sends command bytes as they are; false when the transfer fails or the answer has no
    // whole status word.
    bool transfer(const unsigned char* command, size_t commandLen,
                  std::vector<unsigned char>& answer, size_t& answerLen, size_t timeoutMs);
    // One command; a status other than 9000 gives otherStatus. With an answer buffer the data
    // land in it, zeroed first (an answer that does not fit is VOR_RV_BUFFER_TOO_SMALL);
    // without one they are dropped.
    uint64_t runCommand(const APDU& apdu, uint64_t otherStatus, Answer* answer = nullptr,
                        size_t* answerLen = nullptr);
    // GET DATA of one item into a zeroed 1,024-byte buffer; a status other than 9000 gives
    // otherStatus.
    uint64_t getData(const char* itemHex, uint64_t otherStatus, Answer& out, size_t& outLen);
    uint64_t getDataByte(const char* itemHex, unsigned char& value);
    uint64_t getDataField(const char* itemHex, unsigned char* field, size_t fieldSize);
    uint64_t getVersionField(const char* itemHex, unsigned char* version);
    // One applet command answered into a zeroed 2,048-byte room; a status other than 9000 is a
    // transmit error. The answer is written only on success.
    uint64_t appletCommand(unsigned char ins, unsigned char p1, unsigned char p2,
                           const std::vector<unsigned char>& data, uint64_t le,
                           std::vector<unsigned char>& answer);
    // A BTC applet command with TLV(08, path) whose answer is text up to its first zero byte.
    uint64_t btcTextCommand(unsigned char ins, unsigned char p1, unsigned char p2,
                            const std::string& path, std::string& text);
    // runCommand() with a scratch buffer: the data are not kept, but must fit.
    uint64_t simpleCommand(const APDU& apdu, uint64_t otherStatus);

    std::shared_ptr<ApduBuilder> apduBuilder;
    std::shared_ptr<VorlaneHidDevice> device;
    std::string path;
    ExchangeMutex exchangeMutex;
};

}  // namespace vor
