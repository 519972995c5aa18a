/*
 * Fills an APDU record field by field. Data bytes are copied into the record's own vector only
 * when lc is non-zero and a pointer is given; otherwise the vector is emptied.
 */
#include "token/apdu.h"

namespace vor {

APDU::APDU(uint64_t cla, uint64_t ins, uint64_t p1, uint64_t p2, uint64_t lc,
           const unsigned char* data, uint64_t le) {
    SetApdu(cla, ins, p1, p2, lc, data, le);
}

void APDU::SetData(const unsigned char* bytes, size_t len) {
    if (bytes == nullptr || len == 0) {
        data.clear();
        return;
    }
    data.assign(bytes, bytes + len);
}

void APDU::SetApdu(uint64_t newCla, uint64_t newIns, uint64_t newP1, uint64_t newP2, uint64_t newLc,
                   const unsigned char* bytes, uint64_t newLe) {
    cla = newCla;
    ins = newIns;
    p1 = newP1;
    p2 = newP2;
    lc = newLc;
    le = newLe;
    if (newLc != 0 && bytes != nullptr) {
        // lc bytes are read from bytes, so the caller's buffer must hold at least that many.
        SetData(bytes, static_cast<size_t>(newLc));
    } else {
        data.clear();
    }
}

}  // namespace vor
