#pragma once
// A simulated token with its BTC and ETH applets behind the exported interface, and the contexts a
// test made on it (cleared afterwards: the context registry lives as long as the process).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VOR_SDK.h"
#include "apitestsupport.h"
#include "simtoken.h"

namespace cointest {

inline const std::string kSelectBtcHex = "00a4040010f07a35c19e8300534252000042544301";

class CoinFixture : public apitest::ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        vorsim::TokenOptions options;
        options.state.applets[vorsim::kBtcAid] = 0x01080003;
        options.state.applets[vorsim::kEthAid] = 0x01010001;
        token = vorsim::SimToken::plugNew(options);
        const apitest::Handles handles = list();
        ASSERT_EQ(handles.size(), 1u);
        device = handles[0];
        ASSERT_EQ(VOR_ConnetDeviceHid(device), VOR_RV_OK);
    }
    void TearDown() override {
        for (VOR_UINT16 c : contexts) VOR_ClearContext(c);
        token.reset();
        ApiFixture::TearDown();
    }

    // A context whose creation traffic is forgotten.
    VOR_UINT16 createBtc(VOR_ENUM_COINTYPE_BTC coinType = VOR_COINTYPE_BTC,
                         VOR_BTC_TRANS_TYPE transType = VOR_BTC_TRANS_LEGACY,
                         const char* mainPath = "m/44'/0'/0'") {
        CONTEXT_PARAMS_BTC params{coinType, mainPath, transType};
        VOR_UINT16 id = 0;
        EXPECT_EQ(VOR_CreateContextBTC(params, device, &id), VOR_RV_OK);
        contexts.push_back(id);
        token->clearReceived();
        return id;
    }
    VOR_UINT16 createEth() {
        CONTEXT_PARAMS_ETH params{"m/44'/60'/0'", 1};
        VOR_UINT16 id = 0;
        EXPECT_EQ(VOR_CreateContextETH(params, device, &id), VOR_RV_OK);
        contexts.push_back(id);
        token->clearReceived();
        return id;
    }

    size_t sent(const std::string& hexPrefix) const {
        size_t n = 0;
        for (const std::string& c : token->receivedHex()) {
            if (c.compare(0, hexPrefix.size(), hexPrefix) == 0) ++n;
        }
        return n;
    }

    std::shared_ptr<vorsim::SimToken> token;
    VOR_UINT16 device = 0;
    std::vector<VOR_UINT16> contexts;
};

// The code of a call with a result text, which is handed out exactly when it succeeds.
inline VOR_RV released(const std::function<VOR_RV(char**)>& call) {
    char* text = nullptr;
    const VOR_RV rv = call(&text);
    EXPECT_EQ(text != nullptr, rv == VOR_RV_OK);
    if (text != nullptr) VOR_FreeMemory(text);
    return rv;
}

}  // namespace cointest
