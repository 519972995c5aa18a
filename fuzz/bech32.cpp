// bech32 texts of addresses: see checksummedtext.h.
#include "formats/bech32.h"

#include "checksummedtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkChecksummedText(data, size, '1', bech32::encode, bech32::decode);
    return 0;
}
