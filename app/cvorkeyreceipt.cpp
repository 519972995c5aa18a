// The device receipt: the server certificate and key go to the device in two APDUs, and the
// device's 16-byte receipt comes back for the server to verify.

#include <QDebug>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "VOR_SDK.h"
#include "cvorkey.h"
#include "devicelock.h"

namespace {
const char kMutualAuthPrefix[] = "A6179002110795013C800188810110840880808080808080805F49";
// The prefix's length in bytes, half its 54 hex digits. It is needed to check the second command's
// Lc before sending.
constexpr size_t kMutualAuthPrefixBytes = 27;
constexpr size_t kShortLcMax = 255;
// 32 hex digits, the 16-byte receipt.
constexpr size_t kReceiptDigits = 32;

// A short Lc is one byte: always two hex digits.
std::string hexLength(size_t n) {
    char text[17];
    std::snprintf(text, sizeof(text), "%02zx", n);
    qDebug() << n << ">>" << text;
    return text;
}
}  // namespace

// Sends the certificate command first, then the authentication command, under one lock. It returns
// the 32-digit receipt, or an empty string on any failure.
std::string CVorKey::GetRecipt(const std::string& serveCert, const std::string& pubKey,
                               const vorlanewallet::EnvType& envType) {
    qDebug() << "GetRecipt"
             << "Begin";
    if (serveCert.empty() || pubKey.empty()) {
        qDebug() << "GetRecipt"
                 << "End";
        qDebug() << "GetRecipt"
                 << "Err:server cert or pubkey null";
        return std::string();
    }
    try {
        qDebug() << "para sunc";
        qDebug() << "try";
        qDebug() << "cert:" << serveCert.c_str();
        qDebug() << "pubkey:" << pubKey.c_str();

        // An odd number of hex digits rounds the byte count down.
        size_t certBytes = serveCert.size() / 2;
        size_t keyBytes = pubKey.size() / 2;
        // Lengths that do not fit a short Lc would corrupt both commands; refuse them unsent.
        if (certBytes > kShortLcMax || kMutualAuthPrefixBytes + 1 + keyBytes > kShortLcMax)
            throw std::length_error("server certificate or key too long for a short Lc");

        std::string certLc = hexLength(certBytes);
        // Only the certificate's Lc is upper-cased; the key length and the second Lc stay
        // lower-case.
        std::transform(certLc.begin(), certLc.end(), certLc.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // The parameter byte after 18 is chosen by the environment: one value for the bootloader,
        // another for any other type.
        std::string certApdu = std::string("802A18") +
                               (envType == vorlanewallet::BOOTLOADER ? "20" : "10") + certLc +
                               serveCert;
        qDebug() << "send:certApdu" << certApdu.c_str();

        VOR_UINT16 id = connectedID();
        // The lock is held across both commands, so no other APDU can reach the device between
        // them.
        DeviceLock lock(id);
        std::string response;
        if (exchange(id, certApdu, response) != VOR_RV_OK) {
            qDebug() << "VOR_SendOneApdu error";
            throw std::runtime_error("first exchange failed");
        }
        qDebug() << response.c_str();
        std::cout << response << std::endl;
        // The first answer must be exactly "9000". This is stricter than isApduSuccess: a "905a"
        // answer is refused here.
        if (response != "9000") {
            qDebug() << "GetRecipt"
                     << "error,because of response not return 9000";
            throw std::runtime_error("first answer refused");
        }
        qDebug() << "response success";

        std::string keyLength = hexLength(keyBytes);
        qDebug() << "pubkey_length len:" << keyLength.c_str();
        std::string data = kMutualAuthPrefix + keyLength + pubKey;
        qDebug() << "stdV1 len:" << data.c_str();
        // The Lc is computed from the assembled data. The 93-byte example gives "5d".
        std::string authApdu = "80821815" + hexLength(data.size() / 2) + data;
        qDebug() << "response2";
        std::string response2;
        if (exchange(id, authApdu, response2) != VOR_RV_OK)
            throw std::runtime_error("second exchange failed");
        qDebug() << response2.c_str();
        qDebug() << "response_recipt:" << response2.c_str();
        if (response2.size() <= 4) {
            qDebug() << "GetRecipt"
                     << "error,because of response2 return a wrong msg";
            throw std::runtime_error("second answer too short");
        }
        // A refused second command carries no receipt, whatever precedes its status word.
        if (response2.size() < kReceiptDigits + 4 || !isApduSuccess(response2))
            throw std::runtime_error("second answer carries no receipt");
        // The receipt is the 32 digits just before the four-digit status word. For example, 32
        // digits followed by "9000" gives those 32 digits.
        std::string receipt =
            response2.substr(response2.size() - 4 - kReceiptDigits, kReceiptDigits);
        qDebug() << "stdRecipt:" << receipt.c_str();
        return receipt;
    } catch (...) {
        // Every failure, including the length and exchange exceptions, ends here and returns an
        // empty string.
        QString line = "GetRecipt" + m_errorTexts.value("Error");
        qDebug() << line;
        LogToText(line);
        qDebug() << "GetRecipt"
                 << "End";
        qDebug() << "VOR_FreeMemory response";
        qDebug() << "VOR_FreeMemory response 2";
        qDebug() << "VOR_FreeMemory end";
        return std::string();
    }
}
