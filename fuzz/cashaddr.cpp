// cashaddr texts of addresses: see checksummedtext.h.
#include "formats/cashaddr.h"

#include "checksummedtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkChecksummedText(data, size, ':', cashaddr::Encode, cashaddr::Decode);
    return 0;
}
