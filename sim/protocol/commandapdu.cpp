/*
 * Converts between raw command bytes and CommandApdu using the ISO 7816-4 length rules. parse
 * classifies the command by its total length and the byte after the four-byte header. encode picks
 * the short form unless the fields need the extended one, and a zero length field stands for the
 * largest Ne in both directions.
 */
#include "commandapdu.h"

namespace vorsim {

namespace {
// A short Le byte maps to itself except 00, which means 256.
uint32_t shortLe(uint8_t b) { return b == 0 ? 256 : b; }
// Two big-endian bytes, where 00 00 means 65536 and, for example, 01 00 gives 256.
uint32_t longLe(uint8_t high, uint8_t low) {
    const uint32_t v = static_cast<uint32_t>(high) << 8 | low;
    return v == 0 ? 65536 : v;
}
}  // namespace

std::optional<CommandApdu> CommandApdu::parse(const Bytes& raw) {
    const size_t n = raw.size();
    if (n < 4) return std::nullopt;
    CommandApdu apdu;
    apdu.cla = raw[0];
    apdu.ins = raw[1];
    apdu.p1 = raw[2];
    apdu.p2 = raw[3];
    if (n == 4) return apdu;
    if (n == 5) {
        apdu.le = shortLe(raw[4]);
        return apdu;
    }
    // A non-zero fifth byte is a short Lc and a zero one starts the extended form; 00 A4 04 00 02
    // 3F 00 has Lc 2, data 3F 00 and no Le.
    if (raw[4] != 0) {
        const size_t lc = raw[4];
        if (n < 5 + lc) return std::nullopt;
        apdu.data.assign(raw.begin() + 5, raw.begin() + 5 + lc);
        const size_t rest = n - 5 - lc;
        if (rest == 0) return apdu;
        if (rest == 1) {
            apdu.le = shortLe(raw[n - 1]);
            return apdu;
        }
        // The device library writes an Le of 256 or more as three bytes 00 hi lo, also behind a
        // short Lc; the device accepts that form.
        if (rest == 3 && raw[n - 3] == 0) {
            apdu.le = longLe(raw[n - 2], raw[n - 1]);
            return apdu;
        }
        return std::nullopt;
    }
    apdu.extended = true;
    if (n < 7) return std::nullopt;
    if (n == 7) {
        apdu.le = longLe(raw[5], raw[6]);
        return apdu;
    }
    const size_t lc = static_cast<size_t>(raw[5]) << 8 | raw[6];
    // An extended Lc of 00 00 is rejected rather than read as empty data.
    if (lc == 0 || n < 7 + lc) return std::nullopt;
    apdu.data.assign(raw.begin() + 7, raw.begin() + 7 + lc);
    const size_t rest = n - 7 - lc;
    if (rest == 0) return apdu;
    if (rest == 2) {
        apdu.le = longLe(raw[n - 2], raw[n - 1]);
        return apdu;
    }
    if (rest == 3 && raw[n - 3] == 0) {  // the library's three-byte Le, as above
        apdu.le = longLe(raw[n - 2], raw[n - 1]);
        return apdu;
    }
    return std::nullopt;
}

Bytes CommandApdu::encode() const {
    Bytes out = {cla, ins, p1, p2};
    // Data above 255 bytes or an Ne above 256 cannot fit one short length byte.
    const bool useExtended = extended || data.size() > 255 || (le && *le > 256);
    if (!useExtended) {
        if (!data.empty()) {
            out.push_back(static_cast<uint8_t>(data.size()));
            out.insert(out.end(), data.begin(), data.end());
        }
        if (le) out.push_back(static_cast<uint8_t>(*le == 256 ? 0 : *le));
        return out;
    }
    if (!data.empty()) {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(data.size() >> 8));
        out.push_back(static_cast<uint8_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    if (le) {
        if (data.empty()) out.push_back(0);
        // After a three-byte Lc the two Le bytes follow directly, but with no data they need their
        // own leading 00.
        const uint32_t v = *le == 65536 ? 0 : *le;
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

}  // namespace vorsim
