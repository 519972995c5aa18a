/*
 * Answers each update-service call through serve, which logs the request, applies the method's
 * controls (delay, transport failure, forced code) and hands a catalogue snapshot to a per-method
 * lambda that fills the response. Script calls go through servePipe, which first asks SimSessions
 * whether the session, serial and receipt form a verified pipe, and otherwise sets only a refusal
 * code. The newest-version calls share serveNewest. getServeCert opens a session and verifyRecipt
 * verifies it, so a client needs both, in that order, before any script call succeeds. Delays wait
 * on the mutex and condition variable that cancelDelays signals.
 */
#include "simupdateservice.h"

#include <scriptcommands.h>
#include <versions.h>

#include <algorithm>
#include <cctype>
#include <exception>

#include "simresultcodes.h"

using namespace vorlanewallet;

namespace vorsim {

namespace {

// When the catalogue gives no script for this image number, it gets the stored logo script instead
// of a single-image script.
constexpr int32_t kBootloaderLogoImage = 34;

// Lines separated by line feeds and none after the last: the uninstall runner sends a file's
// last line, which must be the command itself.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    // For {"a", "b"} the text is "a\nb". An empty vector gives an empty string.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) {
            text += '\n';
        }
        text += lines[i];
    }
    return text;
}

// Templated because each version response has its own info message type, but every one of them has
// the same two setters.
template <typename Info>
void fillRelease(Info* info, const SimSystemRelease& release) {
    info->set_versionno(release.versionNo);
    info->set_descp(release.descp);
}

// The script of a system update, with the answer's code and result text set; a request for
// another version than the one offered gets `refused` and no script.
template <typename Response>
std::string systemScript(Response* response, const SimMethodControl& control,
                         script::UpdateTarget target, const SimSystemRelease& release,
                         const std::string& requested, const char* refused) {
    // An empty offered version refuses every request. The request text must equal versionNo
    // exactly and must also parse, so a text that differs from versionNo is refused whatever it
    // parses to.
    const auto version = systemVersionFromText(requested);
    if (release.versionNo.empty() || requested != release.versionNo || !version) {
        response->set_code(simcode::kUnknownVersion);
        response->set_result(refused);
        return {};
    }
    response->set_code(simcode::kSuccess);
    response->set_result("ok");
    // With omitScript the client still gets success and "ok", but the script is empty.
    if (control.omitScript) return {};
    return joinLines(script::systemUpdateScript(target, *version, release.imageSize));
}

// The logo is several lines, each followed by a line feed as in a script file.
std::string madeUpImageScript(int32_t number) {
    // The caller keeps number within 0..0xFFFF, so the uint16_t cast loses nothing.
    return number == kBootloaderLogoImage ? script::toScriptText(script::storeLogoScript())
                                          : script::imageScript(static_cast<uint16_t>(number));
}

std::optional<uint32_t> decimalSize(const std::string& text) {
    // Nine digits at most keeps the value below 1,000,000,000, within uint32_t, so stoul and the
    // cast cannot overflow. "4096" gives 4096, while "", "-1" and "12a" give nullopt.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(std::stoul(text));
}

}  // namespace

// controls and log are only referenced, so they must outlive the service.
SimUpdateService::SimUpdateService(SimCatalogue catalogue, SimControls& controls,
                                   SimRequestLog& log)
    : m_controls(controls), m_log(log), m_catalogue(std::move(catalogue)) {}

void SimUpdateService::setCatalogue(SimCatalogue catalogue) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_catalogue = std::move(catalogue);
}

// Returns a copy under the lock, so a call works on a snapshot that a concurrent setCatalogue
// cannot change halfway through.
SimCatalogue SimUpdateService::catalogue() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_catalogue;
}

void SimUpdateService::cancelDelays(bool cancelled) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is written under the lock and the notify comes after the lock is released, so
        // woken waiters see the new value.
        m_cancelDelays = cancelled;
    }
    m_delayCancelled.notify_all();
}

bool SimUpdateService::waitDelay(grpc::ServerContext* context, std::chrono::milliseconds delay) {
    // Sliced, so a caller that gave up (deadline, cancel) frees the thread soon.
    constexpr std::chrono::milliseconds kSlice{20};
    // The end is fixed once. A 50 ms delay waits in slices of about 20, 20 and 10 ms, and checks
    // for cancellation before each slice.
    const auto end = std::chrono::steady_clock::now() + delay;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (std::chrono::steady_clock::now() < end) {
        // Checked while holding m_mutex, the same lock cancelDelays takes to set the flag, so a
        // change is never missed between slices.
        if (m_cancelDelays || context->IsCancelled()) {
            return false;
        }
        const auto left = end - std::chrono::steady_clock::now();
        m_delayCancelled.wait_for(lock,
                                  std::min<std::chrono::steady_clock::duration>(left, kSlice));
    }
    // A cancel that arrives in the last slice can end the loop through the time check, so the flag
    // is read again here.
    return !m_cancelDelays;
}

template <typename Request, typename Response, typename Answer>
grpc::Status SimUpdateService::serve(SimMethod method, grpc::ServerContext* context,
                                     const Request& request, Response* response, Answer answer) {
    // Recorded before any delay or failure, so abandoned and failed calls still appear in the log.
    m_log.record(method, request);
    // The control is copied once, so the whole call uses one set of settings.
    const SimMethodControl control = m_controls.forCall(method);
    if (control.delay.count() > 0 && !waitDelay(context, control.delay)) {
        return grpc::Status(grpc::StatusCode::CANCELLED, "call abandoned during the delay");
    }
    // Checked after the delay, so a test can combine a delay with a transport failure.
    if (control.transportFailure) {
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, "simulated transport failure");
    }
    try {
        // catalogue() locks m_mutex. This is safe only because waitDelay's lock has already been
        // released on return, since std::mutex cannot be locked twice by one thread.
        answer(control, catalogue());
    } catch (const std::exception& e) {
        // A catalogue the script builders reject must not take the server down.
        return grpc::Status(grpc::StatusCode::INTERNAL, e.what());
    }
    // Overwrites any code the answer set, including refusal codes from servePipe and success
    // codes.
    if (control.forcedCode) {
        response->set_code(*control.forcedCode);
    }
    return grpc::Status::OK;
}

template <typename Request, typename Response, typename Answer>
grpc::Status SimUpdateService::servePipe(SimMethod method, grpc::ServerContext* context,
                                         const Request& request, Response* response,
                                         Answer answer) {
    // Every request type passed here must have sessionid, devicesn and recipt fields.
    return serve(method, context, request, response,
                 [&](const SimMethodControl& control, const SimCatalogue& cat) {
                     // On a refusal the response carries only the refusal code, and the method's
                     // own answer never runs.
                     if (const char* refusal = pipeRefusal(request.sessionid(), request.devicesn(),
                                                           request.recipt())) {
                         response->set_code(refusal);
                         return;
                     }
                     answer(control, cat);
                 });
}

template <typename Request, typename Response, typename Info>
grpc::Status SimUpdateService::serveNewest(SimMethod method, grpc::ServerContext* context,
                                           const Request& request, Response* response,
                                           Info* (Response::*mutableInfo)(),
                                           SimSystemRelease SimCatalogue::*release) {
    // Always succeeds. The member pointers choose the info setter and the catalogue entry, for
    // example mutable_newestcosversioninfo with SimCatalogue::firmware for getCosVersion.
    return serve(method, context, request, response,
                 [&](const SimMethodControl& control, const SimCatalogue& cat) {
                     response->set_code(simcode::kSuccess);
                     if (!control.omitVersionInfo) {
                         fillRelease((response->*mutableInfo)(), cat.*release);
                     }
                 });
}

const char* SimUpdateService::pipeRefusal(const std::string& sessionId, const std::string& deviceSn,
                                          const std::string& receipt) const {
    // Each pipe outcome maps to one result code. An open pipe gives nullptr, which servePipe reads
    // as "go on".
    switch (m_sessions.check(sessionId, deviceSn, receipt)) {
        case SimPipeCheck::Open:
            return nullptr;
        case SimPipeCheck::UnknownSession:
            return simcode::kUnknownSession;
        case SimPipeCheck::WrongDevice:
            return simcode::kWrongDevice;
        case SimPipeCheck::NotVerified:
            return simcode::kNotVerified;
        case SimPipeCheck::WrongReceipt:
            // Falls through to the return below, which also serves any value the switch does not
            // list.
            break;
    }
    return simcode::kWrongReceipt;
}

grpc::Status SimUpdateService::getAppVersion(grpc::ServerContext* context,
                                             const VersionRequest* request,
                                             VersionResponse* response) {
    return serve(SimMethod::getAppVersion, context, *request, response,
                 [&](const SimMethodControl& control, const SimCatalogue& cat) {
                     response->set_code(simcode::kSuccess);
                     // Every applet and every version is listed in catalogue order. The request
                     // does not filter them.
                     for (const SimApplet& applet : cat.applets) {
                         auto* info = response->add_appletinfo();
                         info->set_appletaid(applet.aid);
                         info->set_appletname(applet.name);
                         info->set_hardwaremodel(applet.hardwareModel);
                         info->set_icondownloadurl(applet.iconUrl);
                         info->set_descp(applet.descp);
                         for (const SimAppletVersion& v : applet.versions) {
                             auto* version = info->add_versioninfo();
                             version->set_versionno(v.versionNo);
                             version->set_size(v.size);
                             version->set_descp(v.descp);
                             version->set_descp_en(v.descpEn);
                         }
                     }
                     // The newest firmware release rides along in the same answer unless the
                     // control omits it.
                     if (!control.omitVersionInfo) {
                         fillRelease(response->mutable_newestcosversioninfo(), cat.firmware);
                     }
                 });
}

grpc::Status SimUpdateService::getServeCert(grpc::ServerContext* context,
                                            const ServerCertRequest* request,
                                            ServerCertResponse* response) {
    return serve(SimMethod::getServeCert, context, *request, response,
                 [&](const SimMethodControl&, const SimCatalogue&) {
                     std::optional<SimIssuedSession> issued;
                     // An empty serial never opens a session, and open refuses a certificate that
                     // is not hex. Both end as kBadRequest with no session fields.
                     if (!request->devicesn().empty()) {
                         issued = m_sessions.open(request->devicesn(), request->devicecert());
                     }
                     if (!issued) {
                         response->set_code(simcode::kBadRequest);
                         return;
                     }
                     response->set_code(simcode::kSuccess);
                     response->set_servecert(issued->serverCertificate);
                     response->set_pubkey(issued->publicKey);
                     response->set_sessionid(issued->sessionId);
                 });
}

grpc::Status SimUpdateService::verifyRecipt(grpc::ServerContext* context,
                                            const VerifyReciptRequest* request,
                                            VerifyReciptResponse* response) {
    return serve(SimMethod::verifyRecipt, context, *request, response,
                 [&](const SimMethodControl&, const SimCatalogue&) {
                     // Starts as the mismatch code, which the Mismatch case keeps.
                     const char* code = simcode::kReceiptMismatch;
                     switch (m_sessions.verify(request->sessionid(), request->devicesn(),
                                               request->recipt())) {
                         case SimReceiptCheck::Accepted:
                             code = simcode::kSuccess;
                             break;
                         case SimReceiptCheck::UnknownSession:
                             code = simcode::kUnknownSession;
                             break;
                         case SimReceiptCheck::WrongDevice:
                             code = simcode::kWrongDevice;
                             break;
                         case SimReceiptCheck::Malformed:
                             code = simcode::kBadRequest;
                             break;
                         case SimReceiptCheck::NotGenuine:
                             code = simcode::kNotGenuine;
                             break;
                         case SimReceiptCheck::Mismatch:
                             break;
                     }
                     response->set_code(code);
                     // The result text is only "genuine" for success and "refused" for every other
                     // outcome.
                     response->set_result(code == simcode::kSuccess ? "genuine" : "refused");
                 });
}

grpc::Status SimUpdateService::getScript(grpc::ServerContext* context, const ScriptRequest* request,
                                         ScriptResponse* response) {
    return servePipe(
        SimMethod::getScript, context, *request, response,
        [&](const SimMethodControl&, const SimCatalogue& cat) {
            const auto type = request->scripttype();
            // ALLSCRIPT sets both install and remove, so one answer can carry both scripts.
            const bool install =
                type == ScriptRequest::INSTALLSCRIPT || type == ScriptRequest::ALLSCRIPT;
            const bool remove =
                type == ScriptRequest::UNINSTALLSCRIPT || type == ScriptRequest::ALLSCRIPT;
            const SimApplet* applet = cat.findApplet(request->appletid());
            const auto aid = fromHex(request->appletid());
            // Format errors come first: an unknown script type or an applet id that is empty or
            // not hex gets kBadRequest. Only a well-formed id that is not in the catalogue gets
            // kUnknownApplet.
            if (!(install || remove) || !aid || aid->empty()) {
                response->set_code(simcode::kBadRequest);
                return;
            }
            if (!applet) {
                response->set_code(simcode::kUnknownApplet);
                return;
            }
            if (install) {
                // The requested version must be listed for this applet, must parse, and its listed
                // size must be plain decimal. Any failure returns kUnknownVersion early, so an
                // ALLSCRIPT request then gets no delete script either.
                const auto listed = std::find_if(applet->versions.begin(), applet->versions.end(),
                                                 [&](const SimAppletVersion& v) {
                                                     return v.versionNo == request->appleversion();
                                                 });
                const auto version = appletVersionFromText(request->appleversion());
                const auto codeSize =
                    listed == applet->versions.end() ? std::nullopt : decimalSize(listed->size);
                if (!version || !codeSize) {
                    response->set_code(simcode::kUnknownVersion);
                    return;
                }
                response->set_installscript(
                    joinLines(script::installScript(*aid, *version, *codeSize)));
            }
            if (remove) {
                // The delete script needs only the applet id, not a version.
                response->set_deletescript(joinLines(script::deleteScript(*aid)));
            }
            // Reached only when every requested script was built, so success never comes with a
            // script missing.
            response->set_code(simcode::kSuccess);
            response->set_result("ok");
        });
}

grpc::Status SimUpdateService::getCosVersion(grpc::ServerContext* context,
                                             const CosVersionRequest* request,
                                             CosVersionResponse* response) {
    return serveNewest(SimMethod::getCosVersion, context, *request, response,
                       &CosVersionResponse::mutable_newestcosversioninfo, &SimCatalogue::firmware);
}

grpc::Status SimUpdateService::getCosScript(grpc::ServerContext* context,
                                            const CosScriptRequest* request,
                                            CosScriptResponse* response) {
    return servePipe(SimMethod::getCosScript, context, *request, response,
                     [&](const SimMethodControl& control, const SimCatalogue& cat) {
                         // systemScript sets the code and result text itself. On a refusal it
                         // returns an empty string, so cosscript stays empty.
                         response->set_cosscript(
                             systemScript(response, control, script::UpdateTarget::Firmware,
                                          cat.firmware, request->cosversion(), "no such firmware"));
                     });
}

grpc::Status SimUpdateService::getImageScript(grpc::ServerContext* context,
                                              const ImageScriptRequest* request,
                                              ImageScriptResponse* response) {
    return servePipe(SimMethod::getImageScript, context, *request, response,
                     [&](const SimMethodControl&, const SimCatalogue& cat) {
                         // Unknown numbers and numbers outside 0..0xFFFF are skipped, and the call
                         // still succeeds. A request for {1, 70000} with image 1 in the catalogue
                         // gets one entry.
                         for (const int32_t number : request->imageno()) {
                             const auto image = cat.images.find(number);
                             if (image == cat.images.end() || number < 0 || number > 0xFFFF) {
                                 continue;  // the server has no such picture
                             }
                             auto* info = response->add_imagescriptinfo();
                             // The image number goes back as decimal text, as the response field
                             // holds a string.
                             info->set_imageno(std::to_string(number));
                             // A script given in the catalogue takes precedence over a built one.
                             const auto given = cat.imageScripts.find(number);
                             info->set_imagescript(given != cat.imageScripts.end()
                                                       ? given->second
                                                       : madeUpImageScript(number));
                             info->set_imageurl(image->second);
                         }
                         response->set_code(simcode::kSuccess);
                         response->set_result("ok");
                     });
}

grpc::Status SimUpdateService::getConvertScript(grpc::ServerContext* context,
                                                const ConvertScriptRequest* request,
                                                ConvertScriptResponse* response) {
    return servePipe(SimMethod::getConvertScript, context, *request, response,
                     [&](const SimMethodControl&, const SimCatalogue&) {
                         const auto type = request->scripttype();
                         // ALLSCRIPT fills both mode-switch scripts, and each single type fills
                         // only its own.
                         if (type == ConvertScriptRequest::ALLSCRIPT ||
                             type == ConvertScriptRequest::VM2BLSCRIPT) {
                             response->set_vm2blscript(joinLines(
                                 script::switchModeScript(script::TargetMode::Bootloader)));
                         }
                         if (type == ConvertScriptRequest::ALLSCRIPT ||
                             type == ConvertScriptRequest::BL2VMSCRIPT) {
                             response->set_bl2vmscript(
                                 joinLines(script::switchModeScript(script::TargetMode::Normal)));
                         }
                         // An unrecognised type gets no script at all and kBadRequest.
                         const bool known = type == ConvertScriptRequest::ALLSCRIPT ||
                                            type == ConvertScriptRequest::VM2BLSCRIPT ||
                                            type == ConvertScriptRequest::BL2VMSCRIPT;
                         response->set_code(known ? simcode::kSuccess : simcode::kBadRequest);
                         response->set_result(known ? "ok" : "unknown script type");
                     });
}

grpc::Status SimUpdateService::getBluetoothVersion(grpc::ServerContext* context,
                                                   const BluetoothVersionRequest* request,
                                                   BluetoothVersionResponse* response) {
    // Same as getCosVersion, but the info comes from the catalogue's Bluetooth entry.
    return serveNewest(SimMethod::getBluetoothVersion, context, *request, response,
                       &BluetoothVersionResponse::mutable_newestbluetoothversioninfo,
                       &SimCatalogue::bluetooth);
}

grpc::Status SimUpdateService::getBluetoothScript(grpc::ServerContext* context,
                                                  const BluetoothScriptRequest* request,
                                                  BluetoothScriptResponse* response) {
    return servePipe(SimMethod::getBluetoothScript, context, *request, response,
                     [&](const SimMethodControl& control, const SimCatalogue& cat) {
                         // As in getCosScript: a refused version leaves bluetoothscript empty, and
                         // the refusal text names Bluetooth firmware.
                         response->set_bluetoothscript(systemScript(
                             response, control, script::UpdateTarget::Bluetooth, cat.bluetooth,
                             request->bluetoothversion(), "no such Bluetooth firmware"));
                     });
}

grpc::Status SimUpdateService::getBootloaderVersion(grpc::ServerContext* context,
                                                    const BootloaderVersionRequest* request,
                                                    BootloaderVersionResponse* response) {
    // Same as getCosVersion, but the info comes from the catalogue's bootloader entry.
    return serveNewest(SimMethod::getBootloaderVersion, context, *request, response,
                       &BootloaderVersionResponse::mutable_newestbootloaderversioninfo,
                       &SimCatalogue::bootloader);
}

grpc::Status SimUpdateService::getBootloaderScript(grpc::ServerContext* context,
                                                   const BootloaderScriptRequest* request,
                                                   BootloaderScriptResponse* response) {
    return servePipe(SimMethod::getBootloaderScript, context, *request, response,
                     [&](const SimMethodControl& control, const SimCatalogue& cat) {
                         // As in getCosScript: an offered bootloader version must match exactly,
                         // or the script stays empty with "no such bootloader".
                         response->set_bootloaderscript(systemScript(
                             response, control, script::UpdateTarget::Bootloader, cat.bootloader,
                             request->bootloaderversion(), "no such bootloader"));
                     });
}

}  // namespace vorsim
