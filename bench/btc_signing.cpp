// One Bitcoin signing of a 10-input segwit transaction through the exported interface over the
// simulated bus. The time reported is the host's: library, HID framing and bus, with the token's
// own work (parsing, key derivation and ten signatures) taken out by replaying the same
// commands on a card of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "VOR_SDK.h"
#include "identities.h"
#include "simbus.h"
#include "simtoken.h"
#include "tokencard.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_SignTenInputsHostTime(benchmark::State& state) {
    vorsim::Bus::instance().reset();
    vorsim::TokenOptions options;
    options.state.applets[vorsim::kBtcAid] = 0x01080003;
    auto token = vorsim::SimToken::plugNew(options);
    VOR_UINT16 ids[8] = {};
    VOR_ListDeviceHid(ids);
    if (VOR_ConnetDeviceHid(ids[0]) != VOR_RV_OK) {
        state.SkipWithError("no simulated token");
        return;
    }
    const CONTEXT_PARAMS_BTC params{VOR_COINTYPE_BTC, "m/84'/0'/0'", VOR_BTC_TRANS_SEGWIT};
    VOR_UINT16 ctx = 0;
    VOR_CreateContextBTC(params, ids[0], &ctx);

    const std::string prev(64, '5');
    std::vector<INPUT_BTC> inputs;
    for (VOR_UINT16 i = 0; i < 10; ++i) {
        inputs.push_back(INPUT_BTC{prev.c_str(), i, 10000, BIP32_Path{VOR_BOOL_FALSE, i}});
    }
    OUTPUT_BTC output{};
    output.type = VOR_BTC_OUTPUT_PAYMENT;
    output.payment.address = "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4";
    output.payment.amount = 95000;

    double tokenSeconds = 0;
    for (auto _ : state) {
        token->clearReceived();
        const auto start = Clock::now();
        char* raw = nullptr;
        const VOR_RV rv = VOR_SignTransactionBTC(ctx, inputs.data(), 10, &output, 1, 0, &raw);
        const auto total = Clock::now() - start;
        if (rv != VOR_RV_OK) {
            state.SkipWithError("signing failed");
            break;
        }
        VOR_FreeMemory(raw);

        // The token's share: the same commands on a card of its own.
        vorsim::TokenCard card(options.state, vorsim::deviceKey(options.state.serial),
                               vorsim::deviceCertificate(options.state.serial));
        card.process(*vorsim::fromHex("00a4040010" + vorsim::toHex(vorsim::kBtcAid)));
        const std::vector<vorsim::ReceivedApdu> commands = token->received();
        const auto replayStart = Clock::now();
        for (const auto& c : commands) benchmark::DoNotOptimize(card.process(c.bytes));
        const auto onToken = Clock::now() - replayStart;

        tokenSeconds += seconds(onToken);
        state.SetIterationTime(std::max(0.0, seconds(total) - seconds(onToken)));
    }
    state.counters["token_ms"] = benchmark::Counter(tokenSeconds * 1000 / state.iterations());
    VOR_ClearContext(ctx);
    token.reset();
    vorsim::Bus::instance().reset();
}
BENCHMARK(BM_SignTenInputsHostTime)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
