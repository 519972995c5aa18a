#pragma once
// What a simulated token holds: set up by tests and the demo, read back after a run.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "hdkeys.h"

namespace vorsim {

inline constexpr uint16_t kTokenVendorId = 0x3F7C;
inline constexpr uint16_t kNormalProductId = 0x0891;
inline constexpr uint16_t kBootloaderProductId = 0x0893;

inline const Bytes kU2fAid = {0xA0, 0x00, 0x00, 0x06, 0x47, 0x2F, 0x00, 0x01};
// Bitcoin, Bitcoin Cash, Litecoin and USDT.
inline const Bytes kBtcAid = {0xF0, 0x7A, 0x35, 0xC1, 0x9E, 0x83, 0x00, 0x53,
                              0x42, 0x52, 0x00, 0x00, 0x42, 0x54, 0x43, 0x01};
// Ethereum and Ethereum Classic.
inline const Bytes kEthAid = {0xF0, 0x7A, 0x35, 0xC1, 0x9E, 0x83, 0x00, 0x53,
                              0x42, 0x52, 0x00, 0x00, 0x45, 0x54, 0x48, 0x01};

enum class TokenMode { Normal, Bootloader };

// How the user answers the confirmation the token asks for before entering bootloader mode.
enum class Confirmation {
    Accept,  // 9000, then the token restarts in bootloader mode
    Refuse,  // 90A5
    Fail,    // 6985: no confirmation came
};

// Genuine tokens carry the maker-signed certificate of their own key.
enum class Counterfeit {
    None,
    ClonedCertificate,  // a genuine device certificate copied onto a token with another key
    SelfSigned,         // its own key in a certificate the maker never signed
};

struct TokenState {
    TokenMode mode = TokenMode::Normal;
    std::string serial = "VORIO00000000001";  // 16 ASCII characters
    std::string label = "Quorvix";
    std::string pin = "123456";  // decimal digits
    uint8_t pinTriesLeft = 5;
    uint8_t pinTryLimit = 5;
    bool initialised = true;
    uint16_t firmwareVersion = 0x1021;  // four hex digits read as 1.0.21
    uint16_t bluetoothVersion = 0x0105;
    uint16_t bootloaderVersion = 0x0102;
    bool firmwareIntact = true;  // bootloader state 2000; an unfinished firmware update clears it
    std::map<Bytes, uint32_t> applets = {{kU2fAid, 0x01000201}};  // AID -> 4-byte version
    uint16_t timeout = 0;
    bool virtualPasswordShown = false;
    std::vector<uint16_t> screen;  // image numbers drawn, in order
    Bytes storedLogo;
    Bytes coinSeed = kTestSeed;  // the BIP-32 seed of the coin applets' keys
    // Coin settings the BTC applet keeps (unit, coin type as last set).
    uint8_t btcUnit = 2;
    uint8_t btcCoinType = 0;
    // Test control: pages of a signed transaction come back this many bytes short.
    size_t btcPageShortfall = 0;
};

}  // namespace vorsim
