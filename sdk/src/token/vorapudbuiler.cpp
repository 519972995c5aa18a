/*
 * Encodes an APDU record as command bytes: the four header bytes, then the length and data when lc
 * is nonzero, then the expected length when le is nonzero. appendLength picks the one-byte or
 * three-byte length form. packData and unPackData copy source into target unchanged and always
 * report VOR_RV_OK.
 */
#include "token/vorapudbuiler.h"

#include "VOR_Types.h"

namespace vor {

namespace {

void appendLength(std::vector<unsigned char>& out, uint64_t len) {
    if (len <= 0xFF) {
        out.push_back(static_cast<unsigned char>(len));
        return;
    }
    // Three bytes, high byte first: 300 (0x012C) gives 00 01 2C, so every length from 256 to
    // 65,535 starts with a zero byte.
    out.push_back(static_cast<unsigned char>((len >> 16) & 0xFF));
    out.push_back(static_cast<unsigned char>((len >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(len & 0xFF));
}

}  // namespace

uint64_t VorApudBuiler::buildApdu(const APDU* apdu, std::vector<unsigned char>& out) {
    if (apdu == nullptr || apdu->lc > apdu->data.size()) {
        return VOR_RV_ERROR;
    }
    out.push_back(static_cast<unsigned char>(apdu->cla & 0xFF));
    out.push_back(static_cast<unsigned char>(apdu->ins & 0xFF));
    out.push_back(static_cast<unsigned char>(apdu->p1 & 0xFF));
    out.push_back(static_cast<unsigned char>(apdu->p2 & 0xFF));
    // A zero lc sends neither the length byte nor the data, so a command without data is just the
    // four header bytes plus any le.
    if (apdu->lc != 0) {
        appendLength(out, apdu->lc);
        out.insert(out.end(), apdu->data.begin(),
                   apdu->data.begin() + static_cast<std::ptrdiff_t>(apdu->lc));
    }
    if (apdu->le != 0) {
        appendLength(out, apdu->le);
    }
    return VOR_RV_OK;
}

uint64_t VorApudBuiler::packData(std::vector<unsigned char>& target,
                                 std::vector<unsigned char>& source) {
    // Assigning a vector to itself is skipped; the result is the same either way.
    if (&target != &source) {
        target = source;
    }
    return VOR_RV_OK;
}

uint64_t VorApudBuiler::unPackData(std::vector<unsigned char>& target,
                                   std::vector<unsigned char>& source) {
    if (&target != &source) {
        target = source;
    }
    return VOR_RV_OK;
}

}  // namespace vor
