/*
 * Wraps the generated stub of the wallet server: each request method builds its protobuf request
 * and hands it to exchange, which runs it through call with a fresh context and deadline, turns a
 * transport error into kServerCodeTransportFailure and otherwise lets a fill callable copy the
 * response into a plain result record. Script requests also store the returned scripts as files in
 * the working directory under fixed names. The old file is removed before anything else, and a
 * file that cannot be written turns a successful answer into kServerCodeScriptFileFailure,
 * carrying the path and the system's reason. Requests whose arguments fail the checks return a
 * default record without reaching the server.
 */
#include "grpclient.h"

#include <grpcpp/client_context.h>

#include <QDebug>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>

#include "wholefile.h"

using namespace vorlanewallet;

namespace {

// Relative names, so each file is resolved against the process's current working directory, and
// each request of a kind overwrites the file of the one before.
constexpr const char* kDeleteScriptFile = "deleteScript";
constexpr const char* kInstallScriptFile = "installScript";
constexpr const char* kVm2blScriptFile = "vm2blScript";
constexpr const char* kBl2vmScriptFile = "bl2vmScript";
constexpr const char* kCosUpdateScriptFile = "cosUpdateScript";
constexpr const char* kBluetoothUpdateScriptFile = "bluetoothUpdateScript";

// Reports to both the Qt debug log and standard output; the code is the integer value of
// grpc::StatusCode, for example 4 (DEADLINE_EXCEEDED) when the call deadline passed before an
// answer.
void logTransportFailure(const char* what, const grpc::Status& status) {
    const int code = static_cast<int>(status.error_code());
    qDebug() << what << code << status.error_message().c_str();
    std::cout << code << ": " << status.error_message() << std::endl;
}

// A script left over from an earlier request must never be run in place of the one asked for, so
// the file goes before the request whatever comes of it.
void removeStaleScript(const char* fileName) {
    // The error_code overload does not throw; removing a file that does not exist is not an error
    // for std::filesystem::remove, so only a real failure, such as a permission error, is logged.
    std::error_code ec;
    std::filesystem::remove(fileName, ec);
    if (ec) {
        qDebug() << "remove" << fileName << "failed:" << ec.message().c_str();
    }
}

// The file's path, as the user can find it, and the system's word for `error`.
ScriptFileFailure fileFailure(const char* fileName, int error) {
    // If the absolute path cannot be formed, the bare file name is reported instead.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(fileName, ec);
    // generic_category reads the number as an errno value, so EACCES, for instance, becomes
    // "Permission denied".
    return {ec ? std::string(fileName) : path.string(),
            std::error_code(error, std::generic_category()).message()};
}

// Creates or truncates the file in the working directory and writes the content unchanged;
// what stood in the way when it could not be written completely.
std::optional<ScriptFileFailure> writeScriptFile(const char* fileName, const std::string& content) {
    // A non-zero return is taken as an errno value and turned into a failure record; zero means
    // the whole content was written.
    const int error = writeWholeFile(fileName, content, 0644, FileSync::None);
    if (error == 0) return std::nullopt;
    const ScriptFileFailure failure = fileFailure(fileName, error);
    qDebug() << "write" << failure.file.c_str() << "failed:" << failure.reason.c_str();
    return failure;
}

// The delete script's lines, each kept on its own line, then the install script.
std::optional<ScriptFileFailure> mergeUpdateScript(const std::string& installScript) {
    // Binary mode keeps the bytes of each line as they are; getline still splits only at '\n'.
    std::ifstream in(kDeleteScriptFile, std::ios::binary);
    if (!in.is_open()) {
        // errno is captured at once, as the logging that follows may change it.
        const int error = errno;
        qDebug() << "oepen deleteScript failed!";
        qDebug() << "merge script failed!";
        // The failure names the install script, the file the merge was to produce, while the
        // reason says the delete script could not be read.
        ScriptFileFailure failure = fileFailure(kInstallScriptFile, error);
        failure.reason = std::string("cannot read ") + kDeleteScriptFile + ": " + failure.reason;
        return failure;
    }
    std::string merged;
    std::string line;
    bool first = true;
    // Rejoins the lines without a trailing newline: a delete script "a\nb\n" gives "a\nb", and so
    // does "a\nb"; the '\n' added after the loop then separates it from the install script, so an
    // empty delete script leaves the install script opening with an empty line.
    while (std::getline(in, line)) {
        if (!first) {
            merged += '\n';
        }
        merged += line;
        first = false;
    }
    // bad() is set only by a read error; reaching the end of the file sets eof and fail, which end
    // the loop normally.
    if (in.bad()) {
        qDebug() << "merge script failed!";
        return fileFailure(kInstallScriptFile, EIO);
    }
    merged += '\n';
    merged += installScript;
    auto failure = writeScriptFile(kInstallScriptFile, merged);
    if (failure) {
        qDebug() << "merge script failed!";
    }
    return failure;
}

// Any value other than the two named, including SCRIPT_ALL, asks for all scripts.
ScriptRequest_ScriptType mapScriptType(ScriptTypeEnum scriptType) {
    switch (scriptType) {
        case SCRIPT_UNINSTALL:
            qDebug() << "scriptType:UNINSTALLSCRIPT";
            return ScriptRequest_ScriptType_UNINSTALLSCRIPT;
        case SCRIPT_INSTALL:
            qDebug() << "scriptType:INSTALLSCRIPT";
            return ScriptRequest_ScriptType_INSTALLSCRIPT;
        default:
            qDebug() << "scriptType:ALLSCRIPT";
            return ScriptRequest_ScriptType_ALLSCRIPT;
    }
}

// Likewise, any value other than the two switch directions asks for both scripts.
ConvertScriptRequest_ConvertScriptType mapConvertType(ScriptTypeEnum scriptType) {
    switch (scriptType) {
        case SCRIPT_VM2BL:
            return ConvertScriptRequest_ConvertScriptType_VM2BLSCRIPT;
        case SCRIPT_BL2VM:
            return ConvertScriptRequest_ConvertScriptType_BL2VMSCRIPT;
        default:
            return ConvertScriptRequest_ConvertScriptType_ALLSCRIPT;
    }
}

// Every value but ENV_BOOTLOADER maps to VM.
EnvType mapEnvType(EnvTypeEnum envType) { return envType == ENV_BOOTLOADER ? BOOTLOADER : VM; }

// A script the server gave that could not be stored is never to be run; a refusal keeps the
// server's code, as nothing is run after it either.
template <typename Result>
void markFileFailure(Result& result, std::optional<ScriptFileFailure> failure) {
    // Only a successful answer is marked; a refused one keeps the server's code and the write
    // failure is dropped, since no script is run after a refusal either.
    if (failure && result.code == kServerCodeSuccess) {
        result.code = kServerCodeScriptFileFailure;
        result.fileFailure = std::move(failure);
    }
}

// The first failure of a request's files, each file written whatever came of the one before.
void keepFirst(std::optional<ScriptFileFailure>& first, std::optional<ScriptFileFailure> next) {
    // Callers build next before calling, so every file is still written even after an earlier one
    // failed; only the earliest failure is kept.
    if (!first) {
        first = std::move(next);
    }
}

}  // namespace

// One stub over the given channel; callDeadline is applied afresh to each call.
gRPClient::gRPClient(std::shared_ptr<grpc::Channel> channel, std::chrono::milliseconds callDeadline)
    : m_stub(VorlaneWalletServer::NewStub(channel)), m_callDeadline(callDeadline) {}

template <typename Request, typename Response>
grpc::Status gRPClient::call(StubMethod<Request, Response> method, const Request& request,
                             Response& response) {
    // A new ClientContext for every call, as a gRPC context cannot be reused for a second call.
    grpc::ClientContext context;
    // The deadline counts from now: with a callDeadline of 30000 ms, a server that has not
    // answered after 30 s ends the call with DEADLINE_EXCEEDED.
    context.set_deadline(std::chrono::system_clock::now() + m_callDeadline);
    // Calls the stub's member function through the pointer, passing the context and filling
    // response in place.
    return ((*m_stub).*method)(&context, request, &response);
}

// Result is default-constructed; on a transport failure only its code is set and fill never runs,
// so no script file is written for that request.
template <typename Result, typename Request, typename Response, typename Fill>
Result gRPClient::exchange(StubMethod<Request, Response> method, const char* failureLine,
                           const Request& request, Fill fill) {
    Result result;
    Response response;
    const grpc::Status status = call(method, request, response);
    if (!status.ok()) {
        result.code = kServerCodeTransportFailure;
        logTransportFailure(failureLine, status);
        return result;
    }
    fill(response, result);
    return result;
}

// Does not go through exchange because it returns the applet map; answered tells an unreachable
// server apart from one that offered no applets, and a null pointer is allowed when the caller
// does not need that.
AppletInfoMap gRPClient::getAppid(const std::string& hardwareModel, const std::string& deviceSn,
                                  const std::string& cosVersion, bool* answered) {
    AppletInfoMap applets;
    VersionRequest request;
    request.set_hardwaremodel(hardwareModel);
    request.set_devicesn(deviceSn);
    request.set_cosversion(cosVersion);

    VersionResponse response;
    const grpc::Status status = call(&VorlaneWalletServer::Stub::getAppVersion, request, response);
    // Set from the transport status alone: an answer with no applets still counts as answered and
    // yields an empty map.
    if (answered != nullptr) *answered = status.ok();
    if (!status.ok()) {
        logTransportFailure("grpc getAppVersion err ", status);
        return applets;
    }
    qDebug() << "status ok";
    // Records are keyed by applet AID, so an AID repeated in the response keeps its last record.
    for (const auto& info : response.appletinfo()) {
        AppletInfoRecord record;
        record.appletAid = info.appletaid();
        record.appletName = info.appletname();
        record.hardwareModel = info.hardwaremodel();
        record.descp = info.descp();
        // Each offered version is copied in the server's order with its number, size and
        // description.
        for (const auto& version : info.versioninfo()) {
            record.versionInfo.push_back({version.versionno(), version.size(), version.descp()});
        }
        record.iconDownloadurl = info.icondownloadurl();
        applets[record.appletAid] = std::move(record);
    }
    return applets;
}

ServeCertResult gRPClient::getServeCertInfo(const std::string& deviceSn,
                                            const std::string& deviceCert,
                                            ServerCertRequest_RequestType type, EnvType envType) {
    // With no serial or certificate the server is not asked and a default record comes back.
    if (deviceSn.empty() || deviceCert.empty()) {
        qDebug() << "getServeCertInfo error para";
        return {};
    }
    ServerCertRequest request;
    request.set_devicesn(deviceSn);
    request.set_devicecert(deviceCert);
    request.set_type(type);
    request.set_envtype(envType);

    return exchange<ServeCertResult>(
        &VorlaneWalletServer::Stub::getServeCert, "grpc getServeCertInfo err ", request,
        [](const ServerCertResponse& response, ServeCertResult& result) {
            result.code = response.code();
            result.serveCert = response.servecert();
            result.pubKey = response.pubkey();
            result.sessionID = response.sessionid();
            // The certificate and public key are logged; the session identifier is deliberately
            // left out.
            qDebug() << "grpc getServeCertInfo ok";
            qDebug() << "codeInfo" << result.code.c_str();
            qDebug() << "serveCertInfo" << result.serveCert.c_str();
            qDebug() << "pubKeyInfo" << result.pubKey.c_str();
            qDebug() << "sessionIDInfo";  // the identifier itself is never logged
        });
}

VerifyReciptResult gRPClient::getVerifyReciptInfo(const std::string& sessionID,
                                                  const std::string& deviceSn,
                                                  const std::string& recipt, EnvType envType) {
    // The session and receipt come from the pipe's earlier steps; without them the request is not
    // sent.
    if (sessionID.empty() || recipt.empty()) {
        qDebug() << "getVerifyReciptInfo error para";
        return {};
    }
    VerifyReciptRequest request;
    request.set_sessionid(sessionID);
    request.set_devicesn(deviceSn);
    request.set_recipt(recipt);
    request.set_envtype(envType);

    return exchange<VerifyReciptResult>(
        &VorlaneWalletServer::Stub::verifyRecipt, "grpc getVerifyReciptInfo err ", request,
        [](const VerifyReciptResponse& response, VerifyReciptResult& result) {
            // Only the code and result field are taken from the answer.
            result.code = response.code();
            result.result = response.result();
        });
}

// Which of the two script files this touches depends on scriptType: delete for SCRIPT_UNINSTALL,
// install for SCRIPT_INSTALL, both for SCRIPT_ALL. The old files are removed before the argument
// check, so even a rejected request leaves none behind to be run.
ScriptResult gRPClient::getScriptInfo(const std::string& sessionID, const std::string& deviceSn,
                                      const std::string& appletID, const std::string& appleVersion,
                                      const std::string& recipt, ScriptTypeEnum scriptType,
                                      bool isUpdate) {
    // Any other type neither removes nor writes a script file.
    const bool writesDelete = scriptType == SCRIPT_UNINSTALL || scriptType == SCRIPT_ALL;
    const bool writesInstall = scriptType == SCRIPT_INSTALL || scriptType == SCRIPT_ALL;
    if (writesDelete) {
        removeStaleScript(kDeleteScriptFile);
    }
    if (writesInstall) {
        removeStaleScript(kInstallScriptFile);
    }
    // An empty argument returns a default record with no server call.
    if (sessionID.empty() || deviceSn.empty() || appletID.empty() || appleVersion.empty() ||
        recipt.empty()) {
        qDebug() << "getScriptInfo"
                 << "has error in paras ";
        return {};
    }
    ScriptRequest request;
    request.set_sessionid(sessionID);
    request.set_devicesn(deviceSn);
    request.set_appletid(appletID);
    request.set_appleversion(appleVersion);
    request.set_recipt(recipt);
    // mapScriptType also logs which script set is asked for.
    request.set_scripttype(mapScriptType(scriptType));

    return exchange<ScriptResult>(
        &VorlaneWalletServer::Stub::getScript, "grpc getScriptInfo err ", request,
        [&](const ScriptResponse& response, ScriptResult& result) {
            result.code = response.code();
            result.result = response.result();
            result.deleteScript = response.deletescript();
            result.installScript = response.installscript();

            std::optional<ScriptFileFailure> failure;
            if (writesDelete) {
                keepFirst(failure, writeScriptFile(kDeleteScriptFile, result.deleteScript));
            }
            // An update install merges the new install script after the deleteScript file already
            // on disk from an earlier uninstall or full request; that file is not removed above,
            // since writesDelete is false for SCRIPT_INSTALL.
            if (scriptType == SCRIPT_INSTALL && isUpdate) {
                qDebug() << "is update script";
                keepFirst(failure, mergeUpdateScript(result.installScript));
            } else if (writesInstall) {
                if (scriptType == SCRIPT_INSTALL) {
                    qDebug() << "not update script";
                }
                keepFirst(failure, writeScriptFile(kInstallScriptFile, result.installScript));
            }
            // A failed write of either file turns a successful answer into the script-file
            // failure.
            markFileFailure(result, std::move(failure));
        });
}

// Same shape as getScriptInfo: the type picks which switch scripts are removed first and written
// afterwards, vm2bl for SCRIPT_VM2BL, bl2vm for SCRIPT_BL2VM, both for SCRIPT_ALL.
ConvertScriptResult gRPClient::getConvertScriptInfo(
    const std::string& hardwareModel, const std::string& sessionID, const std::string& deviceSn,
    const std::string& recipt, ScriptTypeEnum scriptType, EnvTypeEnum envType) {
    const bool writesVm2bl = scriptType == SCRIPT_VM2BL || scriptType == SCRIPT_ALL;
    const bool writesBl2vm = scriptType == SCRIPT_BL2VM || scriptType == SCRIPT_ALL;
    if (writesVm2bl) {
        removeStaleScript(kVm2blScriptFile);
    }
    if (writesBl2vm) {
        removeStaleScript(kBl2vmScriptFile);
    }
    // Removal happens before this check, so a rejected request still clears the old switch
    // scripts.
    if (sessionID.empty() || deviceSn.empty() || recipt.empty()) {
        qDebug() << "getConvertScriptInfo"
                 << "has error in paras";
        return {};
    }
    ConvertScriptRequest request;
    request.set_sessionid(sessionID);
    request.set_devicesn(deviceSn);
    request.set_recipt(recipt);
    request.set_scripttype(mapConvertType(scriptType));
    // The environment goes through mapEnvType, so any value other than ENV_BOOTLOADER is sent as
    // VM.
    request.set_envtype(mapEnvType(envType));
    request.set_hardwaremodel(hardwareModel);

    return exchange<ConvertScriptResult>(
        &VorlaneWalletServer::Stub::getConvertScript, "grpc getConvertScriptInfo err ", request,
        [&](const ConvertScriptResponse& response, ConvertScriptResult& result) {
            result.code = response.code();
            result.result = response.result();
            result.vm2blScript = response.vm2blscript();
            result.bl2vmScript = response.bl2vmscript();

            std::optional<ScriptFileFailure> failure;
            if (writesVm2bl) {
                keepFirst(failure, writeScriptFile(kVm2blScriptFile, result.vm2blScript));
            }
            if (writesBl2vm) {
                keepFirst(failure, writeScriptFile(kBl2vmScriptFile, result.bl2vmScript));
            }
            markFileFailure(result, std::move(failure));
        });
}

namespace {

// The shared argument check of the three update script requests; name only labels the log line.
bool hasUpdateScriptArguments(const char* name, const std::string& sessionID,
                              const std::string& deviceSn, const std::string& version,
                              const std::string& recipt) {
    if (sessionID.empty() || deviceSn.empty() || version.empty() || recipt.empty()) {
        qDebug() << name << "has error in paras";
        return false;
    }
    return true;
}

// The firmware, Bluetooth and bootloader script requests carry the same fields but for the
// version's name.
template <typename Request>
Request updateScriptRequest(const std::string& sessionID, const std::string& deviceSn,
                            const std::string& recipt, EnvType envType) {
    // The version field is set by each caller, as its name differs by request type.
    Request request;
    request.set_sessionid(sessionID);
    request.set_devicesn(deviceSn);
    request.set_recipt(recipt);
    request.set_envtype(envType);
    return request;
}

// Fills an update script record from its response and stores the script in `fileName`.
template <typename Script>
auto storeUpdateScript(const char* fileName, Script script) {
    // The file is written whatever code the server returned; markFileFailure then ignores a write
    // failure unless the answer was a success.
    return [fileName, script](const auto& response, UpdateScriptResult& result) {
        result.code = response.code();
        result.result = response.result();
        // script picks the response's own script field, the one part that differs by response
        // type.
        result.script = script(response);
        markFileFailure(result, writeScriptFile(fileName, result.script));
    };
}

// The Bluetooth and bootloader version requests carry the same fields.
template <typename Request>
Request systemVersionRequest(const std::string& hardwareModel, const std::string& deviceSn,
                             const std::string& cosVersion, EnvType envType) {
    // Fields set here are shared; nothing is checked, so empty values are sent as they are.
    Request request;
    request.set_envtype(envType);
    request.set_devicesn(deviceSn);
    request.set_cosversion(cosVersion);
    request.set_hardwaremodel(hardwareModel);
    return request;
}

// Fills a newest-version record from the response's version entry.
template <typename Info>
auto takeNewestVersion(Info info) {
    // info returns a reference to the response's nested version entry and is called once per
    // field.
    return [info](const auto& response, NewestVersionResult& result) {
        result.code = response.code();
        result.versionNo = info(response).versionno();
        result.descp = info(response).descp();
    };
}

}  // namespace

UpdateScriptResult gRPClient::getCosUpdateScript(const std::string& sessionID,
                                                 const std::string& deviceSn,
                                                 const std::string& cosVersion,
                                                 const std::string& recipt, EnvType envType) {
    // Removed before the argument check, so even a rejected request leaves no firmware script from
    // earlier.
    removeStaleScript(kCosUpdateScriptFile);
    if (!hasUpdateScriptArguments("getCosUpdateScript", sessionID, deviceSn, cosVersion, recipt)) {
        return {};
    }
    auto request = updateScriptRequest<CosScriptRequest>(sessionID, deviceSn, recipt, envType);
    request.set_cosversion(cosVersion);
    return exchange<UpdateScriptResult>(
        &VorlaneWalletServer::Stub::getCosScript, "grpc getCosUpdateScript err ", request,
        storeUpdateScript(kCosUpdateScriptFile,
                          [](const CosScriptResponse& r) { return r.cosscript(); }));
}

UpdateScriptResult gRPClient::getBlueToothUpdateScript(const std::string& sessionID,
                                                       const std::string& deviceSn,
                                                       const std::string& bluetoothVersion,
                                                       const std::string& recipt, EnvType envType) {
    // Removed before the argument check, as for the firmware script.
    removeStaleScript(kBluetoothUpdateScriptFile);
    if (!hasUpdateScriptArguments("getBlueToothUpdateScript", sessionID, deviceSn, bluetoothVersion,
                                  recipt)) {
        return {};
    }
    auto request =
        updateScriptRequest<BluetoothScriptRequest>(sessionID, deviceSn, recipt, envType);
    request.set_bluetoothversion(bluetoothVersion);
    return exchange<UpdateScriptResult>(
        &VorlaneWalletServer::Stub::getBluetoothScript, "grpc getBlueToothUpdateScript err ",
        request,
        storeUpdateScript(kBluetoothUpdateScriptFile,
                          [](const BluetoothScriptResponse& r) { return r.bluetoothscript(); }));
}

UpdateScriptResult gRPClient::getBootloaderUpdateScript(const std::string& sessionID,
                                                        const std::string& deviceSn,
                                                        const std::string& bootloaderVersion,
                                                        const std::string& recipt,
                                                        EnvType envType) {
    // The bootloader script is stored under the firmware script's file name, so a firmware script
    // request made afterwards removes and replaces it.
    removeStaleScript(kCosUpdateScriptFile);
    if (!hasUpdateScriptArguments("getBootloaderUpdateScript", sessionID, deviceSn,
                                  bootloaderVersion, recipt)) {
        return {};
    }
    auto request =
        updateScriptRequest<BootloaderScriptRequest>(sessionID, deviceSn, recipt, envType);
    request.set_bootloaderversion(bootloaderVersion);
    return exchange<UpdateScriptResult>(
        &VorlaneWalletServer::Stub::getBootloaderScript, "grpc getBootloaderUpdateScript err ",
        request, storeUpdateScript(kCosUpdateScriptFile, [](const BootloaderScriptResponse& r) {
            return r.bootloaderscript();
        }));
}

// Sends no check of its arguments; an empty serial goes to the server as it is.
NewestVersionResult gRPClient::getCosVersionInfo(const std::string& deviceSn, EnvType envType) {
    CosVersionRequest request;
    request.set_envtype(envType);
    request.set_devicesn(deviceSn);
    return exchange<NewestVersionResult>(
        &VorlaneWalletServer::Stub::getCosVersion, "grpc getCosVersionInfo err ", request,
        takeNewestVersion(
            [](const CosVersionResponse& r) -> const auto& { return r.newestcosversioninfo(); }));
}

// Carries the hardware model and the device's firmware version besides the serial.
NewestVersionResult gRPClient::getBlueToothVersionInfo(const std::string& hardwareModel,
                                                       const std::string& deviceSn,
                                                       const std::string& cosVersion,
                                                       EnvType envType) {
    const auto request =
        systemVersionRequest<BluetoothVersionRequest>(hardwareModel, deviceSn, cosVersion, envType);
    return exchange<NewestVersionResult>(
        &VorlaneWalletServer::Stub::getBluetoothVersion, "grpc getBlueToothVersionInfo err ",
        request, takeNewestVersion([](const BluetoothVersionResponse& r) -> const auto& {
            return r.newestbluetoothversioninfo();
        }));
}

// Same fields as the Bluetooth version request; only the response's version entry differs.
NewestVersionResult gRPClient::getBootloaderVersionInfo(const std::string& hardwareModel,
                                                        const std::string& deviceSn,
                                                        const std::string& cosVersion,
                                                        EnvType envType) {
    const auto request = systemVersionRequest<BootloaderVersionRequest>(hardwareModel, deviceSn,
                                                                        cosVersion, envType);
    return exchange<NewestVersionResult>(
        &VorlaneWalletServer::Stub::getBootloaderVersion, "grpc getBootloaderVersionInfo err ",
        request, takeNewestVersion([](const BootloaderVersionResponse& r) -> const auto& {
            return r.newestbootloaderversioninfo();
        }));
}

// Writes no file and checks no argument; the pictures come back in the result's map.
ImageScriptResult gRPClient::getImageScript(const std::string& sessionID,
                                            const std::string& deviceSn,
                                            const std::vector<int32_t>& imageNo,
                                            const std::string& recipt, EnvType envType) {
    ImageScriptRequest request;
    request.set_sessionid(sessionID);
    request.set_devicesn(deviceSn);
    // The numbers are sent in the order given, repeats included.
    for (const int32_t number : imageNo) {
        request.add_imageno(number);
    }
    request.set_recipt(recipt);
    request.set_envtype(envType);

    return exchange<ImageScriptResult>(
        &VorlaneWalletServer::Stub::getImageScript, "grpc getImageScript err ", request,
        [](const ImageScriptResponse& response, ImageScriptResult& result) {
            result.code = response.code();
            result.result = response.result();
            for (const auto& info : response.imagescriptinfo()) {
                // Keyed by image number, so a number the server repeats keeps its last script and
                // address.
                result.imageScriptMap[info.imageno()] = {info.imageno(), info.imagescript(),
                                                         info.imageurl()};
            }
        });
}
