// TLV answers of the device: parsing never reads past its input, every value it returns is
// re-encoded canonically and parses back to itself, and an element put in front of any input
// comes back first with the rest unchanged.
#include "tlv.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzzcheck.h"

using Bytes = std::vector<unsigned char>;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes input(data, data + size);  // exactly sized, so an over-read is caught
    const std::vector<Bytes> values = vor::parseTlv(vor::DataSlice(input));

    size_t consumed = 0;
    Bytes encoded;
    for (const Bytes& value : values) {
        consumed += 2 + value.size();
        const Bytes element = vor::toTlv(0x4F, vor::DataSlice(value));
        encoded.insert(encoded.end(), element.begin(), element.end());
    }
    FUZZ_CHECK(consumed <= size);
    FUZZ_CHECK(vor::parseTlv(vor::DataSlice(encoded)) == values);

    if (size > 0) {
        // The first byte's worth of the input as one more value in front.
        const Bytes value(input.begin() + 1, input.begin() + 1 + input[0] % size);
        Bytes prefixed = vor::toTlv(0x9F, vor::DataSlice(value));
        prefixed.insert(prefixed.end(), input.begin(), input.end());
        std::vector<Bytes> expected{value};
        expected.insert(expected.end(), values.begin(), values.end());
        FUZZ_CHECK(vor::parseTlv(vor::DataSlice(prefixed)) == expected);
    }
    return 0;
}
