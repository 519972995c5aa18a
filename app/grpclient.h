#pragma once

#include <grpcpp/channel.h>
#include <vorlanewallet.grpc.pb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "appletinforecord.h"
#include "imagescriptrecord.h"
#include "scripttypes.h"
#include "serverresults.h"

// The one client of the update server. Each method is one blocking call that returns a plain
// record and never throws; the script methods also store the server's script text in a file of
// fixed name in the working directory, from which the device controller runs it.
class gRPClient {
public:
    // Generous, so a slow server still answers, but a stalled one cannot hold a worker forever.
    static constexpr std::chrono::milliseconds kDefaultCallDeadline{std::chrono::seconds(60)};

    explicit gRPClient(std::shared_ptr<grpc::Channel> channel,
                       std::chrono::milliseconds callDeadline = kDefaultCallDeadline);

    // `answered`, when given, tells whether the server answered (an empty list included).
    AppletInfoMap getAppid(const std::string& hardwareModel, const std::string& deviceSn,
                           const std::string& cosVersion, bool* answered = nullptr);

    ServeCertResult getServeCertInfo(const std::string& deviceSn, const std::string& deviceCert,
                                     vorlanewallet::ServerCertRequest_RequestType type,
                                     vorlanewallet::EnvType envType);

    VerifyReciptResult getVerifyReciptInfo(const std::string& sessionID,
                                           const std::string& deviceSn, const std::string& recipt,
                                           vorlanewallet::EnvType envType);

    // Files: "deleteScript" and/or "installScript".
    ScriptResult getScriptInfo(const std::string& sessionID, const std::string& deviceSn,
                               const std::string& appletID, const std::string& appleVersion,
                               const std::string& recipt, ScriptTypeEnum scriptType, bool isUpdate);

    // Files: "vm2blScript" and/or "bl2vmScript".
    ConvertScriptResult getConvertScriptInfo(const std::string& hardwareModel,
                                             const std::string& sessionID,
                                             const std::string& deviceSn, const std::string& recipt,
                                             ScriptTypeEnum scriptType, EnvTypeEnum envType);

    // File: "cosUpdateScript".
    UpdateScriptResult getCosUpdateScript(const std::string& sessionID, const std::string& deviceSn,
                                          const std::string& cosVersion, const std::string& recipt,
                                          vorlanewallet::EnvType envType);

    // File: "bluetoothUpdateScript".
    UpdateScriptResult getBlueToothUpdateScript(const std::string& sessionID,
                                                const std::string& deviceSn,
                                                const std::string& bluetoothVersion,
                                                const std::string& recipt,
                                                vorlanewallet::EnvType envType);

    // File: "cosUpdateScript" (the bootloader runner reads it from there).
    UpdateScriptResult getBootloaderUpdateScript(const std::string& sessionID,
                                                 const std::string& deviceSn,
                                                 const std::string& bootloaderVersion,
                                                 const std::string& recipt,
                                                 vorlanewallet::EnvType envType);

    NewestVersionResult getCosVersionInfo(const std::string& deviceSn,
                                          vorlanewallet::EnvType envType);

    NewestVersionResult getBlueToothVersionInfo(const std::string& hardwareModel,
                                                const std::string& deviceSn,
                                                const std::string& cosVersion,
                                                vorlanewallet::EnvType envType);

    NewestVersionResult getBootloaderVersionInfo(const std::string& hardwareModel,
                                                 const std::string& deviceSn,
                                                 const std::string& cosVersion,
                                                 vorlanewallet::EnvType envType);

    ImageScriptResult getImageScript(const std::string& sessionID, const std::string& deviceSn,
                                     const std::vector<int32_t>& imageNo, const std::string& recipt,
                                     vorlanewallet::EnvType envType);

private:
    template <typename Request, typename Response>
    using StubMethod = grpc::Status (vorlanewallet::VorlaneWalletServer::Stub::*)(
        grpc::ClientContext*, const Request&, Response*);

    // One blocking call under the client's deadline.
    template <typename Request, typename Response>
    grpc::Status call(StubMethod<Request, Response> method, const Request& request,
                      Response& response);
    // Makes the call; after a transport failure the record carries only that code, otherwise
    // `fill` completes it from the response.
    template <typename Result, typename Request, typename Response, typename Fill>
    Result exchange(StubMethod<Request, Response> method, const char* failureLine,
                    const Request& request, Fill fill);

    std::unique_ptr<vorlanewallet::VorlaneWalletServer::Stub> m_stub;
    std::chrono::milliseconds m_callDeadline;
};
