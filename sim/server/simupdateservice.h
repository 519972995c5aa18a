#pragma once
// The update service of the simulated server: catalogue answers, secure pipes and scripts in the
// simulated token's command set.

#include <vorlanewallet.grpc.pb.h>

#include <condition_variable>
#include <mutex>

#include "simcatalogue.h"
#include "simcontrols.h"
#include "simrequestlog.h"
#include "simsessions.h"

namespace vorsim {

class SimUpdateService final : public vorlanewallet::VorlaneWalletServer::Service {
public:
    SimUpdateService(SimCatalogue catalogue, SimControls& controls, SimRequestLog& log);

    void setCatalogue(SimCatalogue catalogue);
    SimCatalogue catalogue() const;
    const SimSessions& sessions() const { return m_sessions; }
    // While set, every pending and later delay ends at once, so the server stops without waiting.
    void cancelDelays(bool cancelled);

    grpc::Status getAppVersion(grpc::ServerContext* context,
                               const vorlanewallet::VersionRequest* request,
                               vorlanewallet::VersionResponse* response) override;
    grpc::Status getServeCert(grpc::ServerContext* context,
                              const vorlanewallet::ServerCertRequest* request,
                              vorlanewallet::ServerCertResponse* response) override;
    grpc::Status verifyRecipt(grpc::ServerContext* context,
                              const vorlanewallet::VerifyReciptRequest* request,
                              vorlanewallet::VerifyReciptResponse* response) override;
    grpc::Status getScript(grpc::ServerContext* context,
                           const vorlanewallet::ScriptRequest* request,
                           vorlanewallet::ScriptResponse* response) override;
    grpc::Status getCosVersion(grpc::ServerContext* context,
                               const vorlanewallet::CosVersionRequest* request,
                               vorlanewallet::CosVersionResponse* response) override;
    grpc::Status getCosScript(grpc::ServerContext* context,
                              const vorlanewallet::CosScriptRequest* request,
                              vorlanewallet::CosScriptResponse* response) override;
    grpc::Status getImageScript(grpc::ServerContext* context,
                                const vorlanewallet::ImageScriptRequest* request,
                                vorlanewallet::ImageScriptResponse* response) override;
    grpc::Status getConvertScript(grpc::ServerContext* context,
                                  const vorlanewallet::ConvertScriptRequest* request,
                                  vorlanewallet::ConvertScriptResponse* response) override;
    grpc::Status getBluetoothVersion(grpc::ServerContext* context,
                                     const vorlanewallet::BluetoothVersionRequest* request,
                                     vorlanewallet::BluetoothVersionResponse* response) override;
    grpc::Status getBluetoothScript(grpc::ServerContext* context,
                                    const vorlanewallet::BluetoothScriptRequest* request,
                                    vorlanewallet::BluetoothScriptResponse* response) override;
    grpc::Status getBootloaderVersion(grpc::ServerContext* context,
                                      const vorlanewallet::BootloaderVersionRequest* request,
                                      vorlanewallet::BootloaderVersionResponse* response) override;
    grpc::Status getBootloaderScript(grpc::ServerContext* context,
                                     const vorlanewallet::BootloaderScriptRequest* request,
                                     vorlanewallet::BootloaderScriptResponse* response) override;

private:
    // Records the request, applies the method's controls and lets `answer` fill the response.
    template <typename Request, typename Response, typename Answer>
    grpc::Status serve(SimMethod method, grpc::ServerContext* context, const Request& request,
                       Response* response, Answer answer);
    // As serve, but a request outside a verified pipe is answered with its refusal code alone.
    template <typename Request, typename Response, typename Answer>
    grpc::Status servePipe(SimMethod method, grpc::ServerContext* context, const Request& request,
                           Response* response, Answer answer);
    // The newest release of one system part, from the catalogue entry `release`.
    template <typename Request, typename Response, typename Info>
    grpc::Status serveNewest(SimMethod method, grpc::ServerContext* context, const Request& request,
                             Response* response, Info* (Response::*mutableInfo)(),
                             SimSystemRelease SimCatalogue::*release);
    // False when the wait was cut short by the caller or by cancelDelays.
    bool waitDelay(grpc::ServerContext* context, std::chrono::milliseconds delay);
    // The refusal code of a script request outside a verified pipe, or nullptr when it is inside
    // one.
    const char* pipeRefusal(const std::string& sessionId, const std::string& deviceSn,
                            const std::string& receipt) const;

    SimControls& m_controls;
    SimRequestLog& m_log;
    SimSessions m_sessions;

    mutable std::mutex m_mutex;
    std::condition_variable m_delayCancelled;
    bool m_cancelDelays = false;
    SimCatalogue m_catalogue;
};

}  // namespace vorsim
