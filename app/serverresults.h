#pragma once

#include <optional>
#include <string>

// Result records of the update-server client. `code` is the server's six-digit result code, or one
// of the client's own codes below; every other field is copied from the answer and empty after a
// failed call.

// Codes the client sets itself.
inline constexpr const char* kServerCodeSuccess = "000000";
inline constexpr const char* kServerCodeTransportFailure = "000001";
// The server gave the script but its file could not be written, so no script may be run.
inline constexpr const char* kServerCodeScriptFileFailure = "000002";

// A script file that could not be written: its path and the system's reason.
struct ScriptFileFailure {
    std::string file;
    std::string reason;
};

struct ServeCertResult {
    std::string code;
    std::string serveCert;
    std::string pubKey;
    std::string sessionID;
};

struct VerifyReciptResult {
    std::string code;
    std::string result;
};

struct ScriptResult {
    std::string code;
    std::string result;
    std::string deleteScript;
    std::string installScript;
    // Set, with the code kServerCodeScriptFileFailure, when a script the server gave could not
    // be stored.
    std::optional<ScriptFileFailure> fileFailure;
};

struct ConvertScriptResult {
    std::string code;
    std::string result;
    std::string vm2blScript;
    std::string bl2vmScript;
    // Set, with the code kServerCodeScriptFileFailure, when a script the server gave could not
    // be stored.
    std::optional<ScriptFileFailure> fileFailure;
};

// Firmware, bootloader or Bluetooth firmware script.
struct UpdateScriptResult {
    std::string code;
    std::string result;
    std::string script;
    // Set, with the code kServerCodeScriptFileFailure, when a script the server gave could not
    // be stored.
    std::optional<ScriptFileFailure> fileFailure;
};

// Newest firmware, Bluetooth or bootloader version the server offers.
struct NewestVersionResult {
    std::string code;
    std::string versionNo;
    std::string descp;
};
