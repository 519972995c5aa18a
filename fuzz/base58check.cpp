// Base58Check texts: a text that decodes re-encodes to itself (blanks around it aside), a text
// that fails leaves nothing behind, and any bytes encode to a text that decodes back to them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/base58.h"
#include "fuzzcheck.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trimmed(const std::string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512) return 0;  // the work grows with the square of the length
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned char> payload = {0xEE};
    if (base58::DecodeBase58Check(text, payload)) {
        FUZZ_CHECK(base58::EncodeBase58Check(payload) == trimmed(text));
    } else {
        FUZZ_CHECK(payload.empty());
    }

    std::vector<unsigned char> plain;
    if (base58::DecodeBase58(text, plain)) FUZZ_CHECK(base58::EncodeBase58(plain) == trimmed(text));

    const std::vector<unsigned char> bytes(data, data + size);
    std::vector<unsigned char> back;
    FUZZ_CHECK(base58::DecodeBase58Check(base58::EncodeBase58Check(bytes), back));
    FUZZ_CHECK(back == bytes);
    return 0;
}
