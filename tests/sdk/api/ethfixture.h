#pragma once
// A scripted device behind the exported interface for the Ethereum functions, and the bytes of
// their commands.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apitestsupport.h"

namespace ethtest {

using namespace apitest;

inline const std::string kSelectEth = "00a4040010f07a35c19e8300534252000045544801";
inline const std::string kTimeout240 = "00fb00f0";
inline const std::string kRecipient = "3535353535353535353535353535353535353535";
inline const char* const kMainPath = "m/44'/60'/0'";
inline const BIP32_Path kFirst = {VOR_BOOL_FALSE, 0};

// Signing TLVs of nonce 0, gas price 1000 and gas limit 21000 at m/44'/60'/0'/0/0.
inline std::string signingTlvsTo(const std::string& recipientTlv, const std::string& valueTlv,
                                 const std::string& dataTlv, const std::string& chainByte = "01") {
    return "4100420203e843025208" + recipientTlv + valueTlv + dataTlv + "4710" +
           hexText(std::string(kMainPath) + "/0/0") + "4801" + chainByte;
}

// The same to kRecipient.
inline std::string signingTlvs(const std::string& valueTlv, const std::string& dataTlv,
                               const std::string& chainByte = "01") {
    return signingTlvsTo("4414" + kRecipient, valueTlv, dataTlv, chainByte);
}

// Lc and the data.
inline std::string lc(const std::string& dataHex) {
    char buf[8];
    const size_t n = dataHex.size() / 2;
    std::snprintf(buf, sizeof buf, n > 255 ? "00%04zx" : "%02zx", n);
    return buf + dataHex;
}

class EthFunctions : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        device = plug("eth");
        const Handles handles = list();
        ASSERT_EQ(handles.size(), 1u);
        deviceID = handles[0];
        ASSERT_EQ(VOR_ConnetDeviceHid(deviceID), VOR_RV_OK);
    }
    void TearDown() override {
        for (VOR_UINT16 c : contexts) VOR_ClearContext(c);
        ApiFixture::TearDown();
    }

    void answer(std::initializer_list<const char*> answers) {
        for (const char* a : answers) device.responder->push(hex(a));
    }
    // A context whose applet is selected and marked as used last, with its traffic forgotten.
    VOR_UINT16 activeContext(int32_t chainId = 1) {
        VOR_UINT16 id = 0;
        answer({"9000", "9000", "9000", "9000", "0102030405060708090a0b0c0d0e0f10111213149000"});
        EXPECT_EQ(VOR_CreateContextETH({kMainPath, chainId}, deviceID, &id), VOR_RV_OK);
        contexts.push_back(id);
        char* address = nullptr;
        EXPECT_EQ(VOR_GetAddressETH(id, kFirst, 0, &address), VOR_RV_OK);
        take(address);
        forget();
        return id;
    }
    // Commands since the last forget().
    std::vector<std::string> sent() const {
        const std::vector<std::string> all = commandsHex(device);
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    }
    void forget() { seen = commandsHex(device).size(); }

    Device device;
    VOR_UINT16 deviceID = 0;
    std::vector<VOR_UINT16> contexts;
    size_t seen = 0;
};

}  // namespace ethtest
