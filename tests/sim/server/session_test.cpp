// Secure pipes: the server's certificate and key, the receipt check with genuine and counterfeit
// tokens, and the refusal of script requests outside a verified pipe.

#include <identities.h>

#include <functional>
#include <set>

#include "serverfixture.h"
#include "simresultcodes.h"

using namespace vorlanewallet;
namespace code = vorsim::simcode;

namespace {

// Three getServeCert calls must give three distinct session ids and keys. Each server certificate
// must parse with the Server role, be signed by the maker key and fit in 255 bytes. Each public
// key must parse as a point.
TEST_F(ServerTest, ServeCertIssuesAFreshSessionAndKeyEachTime) {
    std::set<std::string> sessions;
    std::set<std::string> keys;
    for (int i = 0; i < 3; ++i) {
        ServerCertRequest request;
        request.set_devicesn(kSerial);
        request.set_devicecert(vorsim::toHex(vorsim::deviceCertificate(kSerial).encode()));
        ServerCertResponse response;
        ASSERT_TRUE(m_stub->getServeCert(context().get(), request, &response).ok());
        EXPECT_EQ(response.code(), code::kSuccess);
        sessions.insert(response.sessionid());
        keys.insert(response.pubkey());

        const auto certBytes = vorsim::fromHex(response.servecert());
        ASSERT_TRUE(certBytes.has_value());
        EXPECT_LE(certBytes->size(), 255u);
        const auto cert = vorsim::Certificate::parse(*certBytes);
        ASSERT_TRUE(cert.has_value());
        EXPECT_EQ(cert->role, vorsim::CertificateRole::Server);
        EXPECT_TRUE(cert->isSignedBy(vorsim::makerKey()));
        EXPECT_TRUE(
            vorsim::EcKey::fromPublicPoint(vorsim::fromHex(response.pubkey()).value()).has_value());
    }
    EXPECT_EQ(sessions.size(), 3u);
    EXPECT_EQ(keys.size(), 3u);
    // The server registers a session for each certificate request, before any receipt is checked.
    EXPECT_EQ(m_server.sessions().size(), 3u);
}

TEST_F(ServerTest, ServeCertRefusesMissingOrMalformedFields) {
    // Cases are an empty serial, an empty certificate, non-hex text and odd-length hex; each must
    // get kBadRequest and no session.
    for (const auto& [serial, cert] : std::vector<std::pair<std::string, std::string>>{
             {"", "7f21"}, {kSerial, ""}, {kSerial, "not hex"}, {kSerial, "7f2"}}) {
        ServerCertRequest request;
        request.set_devicesn(serial);
        request.set_devicecert(cert);
        ServerCertResponse response;
        ASSERT_TRUE(m_stub->getServeCert(context().get(), request, &response).ok());
        EXPECT_EQ(response.code(), code::kBadRequest) << serial << " / " << cert;
        EXPECT_TRUE(response.sessionid().empty());
    }
    EXPECT_EQ(m_server.sessions().size(), 0u);
}

// One token kind and the verifyRecipt code it must get.
struct TokenCase {
    const char* name;
    std::function<vorsim::TokenCard()> make;
    const char* verifyCode;
};

class ReceiptTest : public ServerTest, public ::testing::WithParamInterface<TokenCase> {};

// Every kind of token produces a 16-byte receipt, 32 hex characters; only the server's verdict
// differs: genuine passes, a cloned certificate gets kReceiptMismatch, self-signed gets
// kNotGenuine. A firmware request on that session is then served only for the genuine token.
TEST_P(ReceiptTest, OnlyAGenuineTokensReceiptOpensThePipe) {
    vorsim::TokenCard token = GetParam().make();
    const Session s = pipe(token);
    ASSERT_EQ(s.receipt.size(), 32u);  // every token answers; only the server can tell
    EXPECT_EQ(s.verifyCode, GetParam().verifyCode);

    // The script request is served exactly when the pipe was verified.
    CosScriptRequest request;
    request.set_sessionid(s.sessionId);
    request.set_devicesn(kSerial);
    request.set_cosversion("1.0.22");
    request.set_recipt(s.receipt);
    CosScriptResponse response;
    ASSERT_TRUE(m_stub->getCosScript(context().get(), request, &response).ok());
    // verifyCode is a C string, so it is turned into std::string to compare by content rather than
    // by pointer.
    const bool genuine = std::string(GetParam().verifyCode) == code::kSuccess;
    EXPECT_EQ(response.code(), genuine ? code::kSuccess : code::kNotVerified);
    EXPECT_EQ(response.cosscript().empty(), !genuine);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ReceiptTest,
    ::testing::Values(TokenCase{"Genuine", [] { return genuineToken(); }, code::kSuccess},
                      TokenCase{"ClonedCertificate", [] { return clonedToken(); },
                                code::kReceiptMismatch},
                      TokenCase{"SelfSigned", [] { return selfSignedToken(); }, code::kNotGenuine}),
    [](const auto& info) { return info.param.name; });

struct VerifyCase {
    const char* name;
    // Turns the genuine session into the request sent.
    std::function<void(VerifyReciptRequest&, const Session& other)> spoil;
    const char* code;
};

class VerifyRefusalTest : public ServerTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyRefusalTest, RefusesAndLeavesThePipeClosed) {
    vorsim::TokenCard token = genuineToken();
    vorsim::TokenCard otherToken = genuineToken();
    // A second token with the same serial opens its own pipe first; its receipt is valid, but for
    // another session.
    const Session other = pipe(otherToken);  // a second verified pipe of the same device

    ServerCertRequest certRequest;
    certRequest.set_devicesn(kSerial);
    // This request sends the bare certificate encoding, without the store record that pipe() wraps
    // it in.
    certRequest.set_devicecert(vorsim::toHex(token.certificate().encode()));
    ServerCertResponse cert;
    ASSERT_TRUE(m_stub->getServeCert(context().get(), certRequest, &cert).ok());

    auto request = pipeRequest<VerifyReciptRequest>(
        cert.sessionid(), kSerial, tokenReceipt(token, cert.servecert(), cert.pubkey(), VM));
    GetParam().spoil(request, other);
    VerifyReciptResponse response;
    ASSERT_TRUE(m_stub->verifyRecipt(context().get(), request, &response).ok());
    EXPECT_EQ(response.code(), GetParam().code);

    // The follow-up uses the real session id from getServeCert even when the spoiled request named
    // another, so every case checks that this session stayed unverified.
    const auto script =
        pipeRequest<ConvertScriptRequest>(cert.sessionid(), kSerial, request.recipt());
    ConvertScriptResponse scriptResponse;
    ASSERT_TRUE(m_stub->getConvertScript(context().get(), script, &scriptResponse).ok());
    EXPECT_NE(scriptResponse.code(), code::kSuccess);
    EXPECT_TRUE(scriptResponse.vm2blscript().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, VerifyRefusalTest,
    ::testing::Values(
        VerifyCase{"UnknownSession", [](auto& r, const Session&) { r.set_sessionid("00"); },
                   code::kUnknownSession},
        VerifyCase{"OtherSerial",
                   [](auto& r, const Session&) { r.set_devicesn("VORSBR0000000008"); },
                   code::kWrongDevice},
        VerifyCase{"NotHex", [](auto& r, const Session&) { r.set_recipt("zz"); },
                   code::kBadRequest},
        VerifyCase{"ShortReceipt",
                   [](auto& r, const Session&) { r.set_recipt(r.recipt().substr(2)); },
                   code::kBadRequest},
        VerifyCase{"FlippedBit",
                   [](auto& r, const Session&) {
                       std::string t = r.recipt();
                       // A leading '0' becomes '1' and anything else becomes '0', so the first
                       // digit always changes.
                       t[0] = t[0] == '0' ? '1' : '0';
                       r.set_recipt(t);
                   },
                   code::kReceiptMismatch},
        VerifyCase{"AnotherSessionsReceipt",
                   [](auto& r, const Session& other) { r.set_recipt(other.receipt); },
                   code::kReceiptMismatch}),
    [](const auto& info) { return info.param.name; });

// Every script request names a session and receipt; each way of getting them wrong is refused
// with empty scripts.
enum class PipeFault { UnknownSession, NotVerified, OtherReceipt, OtherDevice };

// One script RPC, sent with the given session, serial and receipt.
struct ScriptMethod {
    const char* name;
    // Sends the request with these pipe fields; returns (code, concatenated scripts).
    std::function<std::pair<std::string, std::string>(
        VorlaneWalletServer::Stub&, const std::string& session, const std::string& serial,
        const std::string& receipt)>
        send;
};

// Each entry fills in only what its request needs beyond the pipe fields. The image entry reports
// "images" when any entry came back, since it has no single script string. The convert entry
// leaves the script type at its default.
const std::vector<ScriptMethod> kScriptMethods = {
    {"getScript",
     [](auto& stub, const auto& session, const auto& serial, const auto& receipt) {
         auto q = pipeRequest<ScriptRequest>(session, serial, receipt);
         q.set_appletid("f07a35c19e8300534252000042544301");
         q.set_appleversion("1.0.22");
         ScriptResponse a;
         EXPECT_TRUE(stub.getScript(context().get(), q, &a).ok());
         return std::make_pair(a.code(), a.deletescript() + a.installscript());
     }},
    {"getCosScript",
     [](auto& stub, const auto& session, const auto& serial, const auto& receipt) {
         auto q = pipeRequest<CosScriptRequest>(session, serial, receipt);
         q.set_cosversion("1.0.22");
         CosScriptResponse a;
         EXPECT_TRUE(stub.getCosScript(context().get(), q, &a).ok());
         return std::make_pair(a.code(), a.cosscript());
     }},
    {"getImageScript",
     [](auto& stub, const auto& session, const auto& serial, const auto& receipt) {
         auto q = pipeRequest<ImageScriptRequest>(session, serial, receipt);
         q.add_imageno(1);
         ImageScriptResponse a;
         EXPECT_TRUE(stub.getImageScript(context().get(), q, &a).ok());
         return std::make_pair(a.code(), std::string(a.imagescriptinfo_size() ? "images" : ""));
     }},
    {"getConvertScript",
     [](auto& stub, const auto& session, const auto& serial, const auto& receipt) {
         auto q = pipeRequest<ConvertScriptRequest>(session, serial, receipt);
         ConvertScriptResponse a;
         EXPECT_TRUE(stub.getConvertScript(context().get(), q, &a).ok());
         return std::make_pair(a.code(), a.vm2blscript() + a.bl2vmscript());
     }},
    {"getBluetoothScript",
     [](auto& stub, const auto& session, const auto& serial, const auto& receipt) {
         auto q = pipeRequest<BluetoothScriptRequest>(session, serial, receipt);
         q.set_bluetoothversion("1.0.3");
         BluetoothScriptResponse a;
         EXPECT_TRUE(stub.getBluetoothScript(context().get(), q, &a).ok());
         return std::make_pair(a.code(), a.bluetoothscript());
     }},
    {"getBootloaderScript",
     [](auto& stub, const auto& session, const auto& serial, const auto& receipt) {
         auto q = pipeRequest<BootloaderScriptRequest>(session, serial, receipt);
         q.set_bootloaderversion("1.0.2");
         BootloaderScriptResponse a;
         EXPECT_TRUE(stub.getBootloaderScript(context().get(), q, &a).ok());
         return std::make_pair(a.code(), a.bootloaderscript());
     }},
};

class PipeRefusalTest : public ServerTest,
                        public ::testing::WithParamInterface<std::tuple<ScriptMethod, PipeFault>> {
};

// Each method is first sent on the verified pipe and must succeed, so the refusal that follows
// comes from the fault alone.
TEST_P(PipeRefusalTest, ScriptRequestOutsideAVerifiedPipeIsRefused) {
    const auto& [method, fault] = GetParam();
    vorsim::TokenCard token = genuineToken();
    const Session open = pipe(token);
    ASSERT_EQ(open.verifyCode, code::kSuccess);
    // The open pipe itself is served: the refusals below are the faults' doing.
    EXPECT_EQ(method.send(*m_stub, open.sessionId, kSerial, open.receipt).first, code::kSuccess);

    std::string session = open.sessionId;
    std::string serial = kSerial;
    std::string receipt = open.receipt;
    const char* expected = nullptr;
    switch (fault) {
        case PipeFault::UnknownSession:
            // Well-formed 32-character id that the server never issued.
            session = "0123456789abcdef0123456789abcdef";
            expected = code::kUnknownSession;
            break;
        case PipeFault::NotVerified: {
            // A fresh getServeCert without verifyRecipt gives a session that exists but was never
            // verified.
            ServerCertRequest request;
            request.set_devicesn(kSerial);
            request.set_devicecert(vorsim::toHex(token.certificate().encode()));
            ServerCertResponse cert;
            EXPECT_TRUE(m_stub->getServeCert(context().get(), request, &cert).ok());
            session = cert.sessionid();
            expected = code::kNotVerified;
            break;
        }
        case PipeFault::OtherReceipt:
            // A receipt of the right length that is not the one this pipe verified; script
            // requests answer kWrongReceipt here.
            receipt = std::string(32, 'a');
            expected = code::kWrongReceipt;
            break;
        case PipeFault::OtherDevice:
            // A serial other than the one the session was opened for.
            serial = "VORSBR0000000009";
            expected = code::kWrongDevice;
            break;
    }
    const auto [refusedCode, scripts] = method.send(*m_stub, session, serial, receipt);
    EXPECT_EQ(refusedCode, expected);
    EXPECT_EQ(scripts, "");
}

std::string pipeRefusalName(
    const ::testing::TestParamInfo<std::tuple<ScriptMethod, PipeFault>>& info) {
    // Indexed by the enum's integer value, so this order must match PipeFault's declaration order.
    static const char* const faults[] = {"UnknownSession", "NotVerified", "OtherReceipt",
                                         "OtherDevice"};
    return std::string(std::get<0>(info.param).name) + "_" +
           faults[static_cast<int>(std::get<1>(info.param))];
}

// Every method is paired with every fault: 6 × 4 = 24 instances.
INSTANTIATE_TEST_SUITE_P(
    Methods, PipeRefusalTest,
    ::testing::Combine(::testing::ValuesIn(kScriptMethods),
                       ::testing::Values(PipeFault::UnknownSession, PipeFault::NotVerified,
                                         PipeFault::OtherReceipt, PipeFault::OtherDevice)),
    pipeRefusalName);

}  // namespace
