/*
 * Times the decoding of one fixed address each in Base58Check, Bech32 and CashAddr, and the
 * refusal of an overlong text by the coin address check.
 */
#include <benchmark/benchmark.h>

#include "context/coinaddresses.h"
#include "formats/base58.h"
#include "formats/bech32.h"
#include "formats/cashaddr.h"

namespace {

void BM_Base58CheckDecode(benchmark::State& state) {
    const std::string address = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa";
    std::vector<unsigned char> payload;
    for (auto _ : state) {
        // The payload vector is reused across iterations, and its data pointer is also kept live
        // so the decoding into it cannot be dropped.
        benchmark::DoNotOptimize(base58::DecodeBase58Check(address, payload));
        benchmark::DoNotOptimize(payload.data());
    }
}
BENCHMARK(BM_Base58CheckDecode);

void BM_Bech32Decode(benchmark::State& state) {
    const std::string address = "bc1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3qccfmv3";
    for (auto _ : state) benchmark::DoNotOptimize(bech32::decode(address));
}
BENCHMARK(BM_Bech32Decode);

void BM_CashaddrDecode(benchmark::State& state) {
    const std::string address = "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a";
    for (auto _ : state) benchmark::DoNotOptimize(cashaddr::Decode(address));
}
BENCHMARK(BM_CashaddrDecode);

// A text far longer than any address is refused without being decoded; its Base58 decoding
// alone would take seconds.
void BM_LongTextRefusedAsAddress(benchmark::State& state) {
    const std::string text(100'000, 'z');
    // 100,000 characters, each a valid Base58 digit, so only a length limit keeps this text from
    // being decoded.
    for (auto _ : state) benchmark::DoNotOptimize(vor::coinPays(VOR_COINTYPE_BTC, text.c_str()));
}
BENCHMARK(BM_LongTextRefusedAsAddress);

}  // namespace
