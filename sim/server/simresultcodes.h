#pragma once
// The simulated update server's result codes. Only "000000" means success to the program.

namespace vorsim::simcode {

inline constexpr const char* kSuccess = "000000";
inline constexpr const char* kBadRequest = "000100";  // a field is missing or malformed
inline constexpr const char* kUnknownSession = "000200";
inline constexpr const char* kWrongDevice = "000201";   // the serial number is not the session's
inline constexpr const char* kNotVerified = "000202";   // the session's receipt was never accepted
inline constexpr const char* kWrongReceipt = "000203";  // not the receipt of the session
inline constexpr const char* kNotGenuine = "000204";    // counterfeit: certificate not the maker's
inline constexpr const char* kReceiptMismatch = "000205";  // counterfeit: another device key
inline constexpr const char* kUnknownApplet = "000300";
inline constexpr const char* kUnknownVersion = "000301";

}  // namespace vorsim::simcode
