// The decimal-text arithmetic and the byte conversions, checked against plain 128-bit
// arithmetic where the operands fit, and the decimal-to-hex conversion of any text against the
// arithmetic functions' own long division.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "byteconverter.h"
#include "formats/decimalstring.h"
#include "fuzzcheck.h"

namespace {

using Int128 = __int128;
using Uint128 = unsigned __int128;

std::string textOf(Uint128 v) {
    std::string text;
    do {
        text.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    std::reverse(text.begin(), text.end());
    return text;
}

std::string textOf(Int128 v) {
    return v < 0 ? "-" + textOf(static_cast<Uint128>(-v)) : textOf(static_cast<Uint128>(v));
}

std::vector<unsigned char> bytesOf(Uint128 v) {
    std::vector<unsigned char> bytes;
    for (; v != 0; v >>= 8) bytes.insert(bytes.begin(), static_cast<unsigned char>(v & 0xff));
    return bytes;
}

int sign(int v) { return (v > 0) - (v < 0); }

// The hex digits by one MOD_INT and one DIV_INT a digit, as the conversion was first written.
std::string hexByDecimalDivision(std::string n) {
    std::string digits;
    while (n != "0") {
        digits.insert(digits.begin(), "0123456789ABCDEF"[std::stoi(MOD_INT(n, "16"))]);
        n = DIV_INT(n, "16");
    }
    return "0x" + digits;
}

// The product is checked when the caller knows it fits.
void checkArithmetic(Int128 a, Int128 b, bool withProduct) {
    const std::string ta = textOf(a), tb = textOf(b);
    FUZZ_CHECK(ADD_INT(ta, tb) == textOf(a + b));
    if (withProduct) FUZZ_CHECK(MUL_INT(ta, tb) == textOf(a * b));
    if (a >= 0) FUZZ_CHECK(SUB_INT(ta, tb) == textOf(a - b));
    if (a >= 0 && b >= 0) FUZZ_CHECK(sign(compare(ta, tb)) == (a > b) - (a < b));
    if (b == 0) {
        FUZZ_CHECK(DIV_INT(ta, tb) == "ERROR!" && MOD_INT(ta, tb) == "ERROR!");
    } else {
        FUZZ_CHECK(DIV_INT(ta, tb) == textOf(a / b));
        FUZZ_CHECK(MOD_INT(ta, tb) == textOf(a % b));
    }
}

void checkConversions(Uint128 u, unsigned int n, const std::string& text) {
    bool valid = false;
    const std::string hex = ByteConverter::DecStringToHexString(textOf(u), &valid);
    FUZZ_CHECK(valid);
    FUZZ_CHECK(ByteConverter::stringToBytes(hex, &valid) == bytesOf(u) && valid);
    FUZZ_CHECK(ByteConverter::stringToBytes(ByteConverter::bytesToString(bytesOf(u))) ==
               bytesOf(u));
    const std::vector<unsigned char> nBytes = ByteConverter::numberToBytes(n);
    FUZZ_CHECK(nBytes == (n == 0 ? std::vector<unsigned char>{0} : bytesOf(n)));

    // Any text: digits only, at most 78 of them after leading zeros and below 2^256, or refused.
    const std::string converted = ByteConverter::DecStringToHexString(text, &valid);
    const size_t significant = text.size() - std::min(text.find_first_not_of('0'), text.size());
    const bool digitsOnly =
        !text.empty() && significant <= 78 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly) FUZZ_CHECK(!valid && converted.empty());
    if (valid) {
        const size_t first = text.find_first_not_of('0');
        FUZZ_CHECK(converted ==
                   hexByDecimalDivision(first == std::string::npos ? "0" : text.substr(first)));
    }
    // Hex text of either case after an optional "0x", or refused.
    const std::vector<unsigned char> bytes = ByteConverter::stringToBytes(text, &valid);
    if (valid) {
        std::string digits = text.rfind("0x", 0) == 0 ? text.substr(2) : text;
        if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
        FUZZ_CHECK(bytes.size() == digits.size() / 2);
        std::string lower = ByteConverter::bytesToString(bytes).substr(2);
        for (char& c : digits) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        FUZZ_CHECK(lower == digits);
    } else {
        FUZZ_CHECK(bytes.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    // Operands of up to 63 bits keep every sum, difference and product within 128 bits.
    const Int128 a = provider.ConsumeIntegral<int64_t>() >> provider.ConsumeIntegralInRange(0, 63);
    const Int128 b = provider.ConsumeIntegral<int64_t>() >> provider.ConsumeIntegralInRange(0, 63);
    checkArithmetic(a, b, true);
    // A product as the first operand reaches 126 bits.
    checkArithmetic(a * b, b, false);
    const Uint128 high = provider.ConsumeIntegral<uint64_t>();
    const Uint128 u = high << 64 | provider.ConsumeIntegral<uint64_t>();
    const unsigned int n = provider.ConsumeIntegral<unsigned int>();
    checkConversions(u, n, provider.ConsumeRemainingBytesAsString());
    return 0;
}
