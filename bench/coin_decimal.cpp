/*
 * Compares the library's decimal-to-bytes path (decimal to hex text, then to bytes) with GMP on
 * the same 78-digit amount, after checking that both give the same bytes.
 */
#include "coin_decimal.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <string>
#include <vector>

#include "byteconverter.h"

namespace {

// 2^256 - 1, the largest amount: 78 digits.
const char kAmount[] =
    "115792089237316195423570985008687907853269984665640564039457584007913129639935";

std::vector<unsigned char> gmpBytes(mpz_t value, const char* decimal) {
    mpz_set_str(value, decimal, 10);
    // Bits rounded up to whole bytes: 256 bits give 32 bytes.
    std::vector<unsigned char> bytes((mpz_sizeinbase(value, 2) + 7) / 8);
    size_t count = 0;
    // Order 1, size 1 and endian 1 export big-endian bytes, most significant first; count is the
    // number of bytes actually written, which resize keeps.
    mpz_export(bytes.data(), &count, 1, 1, 1, 0, value);
    bytes.resize(count);
    return bytes;
}

void BM_DecimalToBytes78Digits(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ByteConverter::stringToBytes(ByteConverter::DecStringToHexString(kAmount)));
    }
}
BENCHMARK(BM_DecimalToBytes78Digits);

void BM_GmpDecimalToBytes78Digits(benchmark::State& state) {
    mpz_t value;
    mpz_init(value);
    const std::vector<unsigned char> expected =
        ByteConverter::stringToBytes(ByteConverter::DecStringToHexString(kAmount));
    if (gmpBytes(value, kAmount) != expected) state.SkipWithError("GMP and the library disagree");
    for (auto _ : state) benchmark::DoNotOptimize(gmpBytes(value, kAmount));
    mpz_clear(value);
}
BENCHMARK(BM_GmpDecimalToBytes78Digits);

}  // namespace

// sizeof counts the terminating null, hence the minus one.
static_assert(sizeof(kAmount) - 1 == 78, "a 78-digit amount");
