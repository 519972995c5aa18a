// Every device command against every kind of answer: the exact code, whether the
// out-parameter was written, and the exact commands sent.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tokentestsupport.h"

using namespace tokentest;

namespace {

// Runs each device command in a table against eight kinds of answer and checks the return code and
// whether the out-parameter changed; on the 9000 path it also checks the exact commands sent. Each
// Row holds its command's success answers and a run lambda. The lambda calls the command through a
// helper that pre-fills the out-parameter with 0xEE bytes, a byte of 0xEE or the text "untouched",
// then reports whether that changed. For every row and outcome, the Table test rebuilds the bus
// device and the token and queues one answer per success answer, shaped by the outcome. For the
// transport case it also makes reads time out after the first one. The codes and touched arrays
// are indexed by Outcome, so their order must follow the enum, and kOutcomes doubles as the count.
enum Outcome { Ok9000, S6A82, S63C2, S6985, S6E00, TransportFails, TooLong, Empty, kOutcomes };
// The order must match the Outcome enum, because these names label the trace for each index.
const char* const kOutcomeNames[] = {"9000", "6A82",      "63C2",    "6985",
                                     "6E00", "Transport", "TooLong", "Empty"};

// What a command run reports: its code (1/0 for the boolean queries) and whether its
// out-parameter changed.
struct Result {
    uint64_t code;
    bool touched;
};

struct Row {
    const char* name;
    std::vector<std::string> sent;      // commands on the 9000 path, lower-case hex
    std::vector<Bytes> successAnswers;  // the 9000 answers, in order
    // Calls the command on a connected token and reduces its effect to a Result.
    std::function<Result(vor::VorlaneSBRImpl&)> run;
    // Expected code per Outcome index; the boolean queries use 1 or 0 here.
    std::array<uint64_t, kOutcomes> codes;
    std::array<bool, kOutcomes> touched;
};

// Counts the field as touched if any byte differs from the 0xEE fill.
template <size_t N>
Result runField(uint64_t code, const std::array<unsigned char, N>& field) {
    std::array<unsigned char, N> sentinel;
    sentinel.fill(0xEE);
    return {code, field != sentinel};
}

template <size_t N, class F>
Result fieldCommand(vor::VorlaneSBRImpl& t, F call) {
    std::array<unsigned char, N> field;
    field.fill(0xEE);
    const uint64_t rv = call(t, field.data());
    return runField(rv, field);
}

// Takes a member-function pointer so one helper serves every command that writes a single byte.
Result byteCommand(vor::VorlaneSBRImpl& t, uint64_t (vor::VorlaneSBRImpl::*call)(unsigned char&)) {
    unsigned char value = 0xEE;
    const uint64_t rv = (t.*call)(value);
    return {rv, value != 0xEE};
}

template <class F>
Result textCommand(vor::VorlaneSBRImpl& t, F call) {
    std::string text = "untouched";
    const uint64_t rv = call(t, text);
    return {rv, text != "untouched"};
}

// Short names keep each row's eight expected codes on one line.
const uint64_t OK = VOR_RV_OK, T = VOR_RV_TRANSMIT_ERROR, E = VOR_RV_ERROR,
               B = VOR_RV_BUFFER_TOO_SMALL, W = VOR_RV_PIN_WRONG, R = VOR_RV_PIN_REFUSED;
const bool Y = true, N = false;

// Shared prefix of most query commands; each row appends two bytes to choose what is read.
const std::string kGetData = "80cb800005dfff02";
const std::string kOtherAid = "f07a35c19e8300534252000042544301";

std::vector<Row> rows() {
    return {
        {"showVirtualPwd",
         {"00290000"},
         {hex("9000")},
         [](auto& t) {
             // This command has no out-parameter, so touched is always false.
             return Result{t.showVirtualPwd(), false};
         },
         {OK, T, T, T, T, T, B, T},
         {N, N, N, N, N, N, N, N}},
        {"cancelVirtualPwd",
         {"00298000"},
         {hex("9000")},
         [](auto& t) {
             return Result{t.cancelVirtualPwd(), false};
         },
         {OK, T, T, T, T, T, B, T},
         {N, N, N, N, N, N, N, N}},
        {"isInitialize",
         {kGetData + "8105"},
         {hex("5a9000")},
         [](auto& t) {
             // Only the 9000 answer, with data 5a, gives 1. The error outcomes carry no such byte,
             // so all of them give 0.
             return Result{t.isInitialize() ? 1u : 0u, false};
         },
         {1, 0, 0, 0, 0, 0, 0, 0},
         {N, N, N, N, N, N, N, N}},
        {"isBootLoader",
         {"00a40400"},
         {hex("9000")},
         [](auto& t) {
             // Only the 6E00 outcome reports 1; every other outcome, success included, reports 0.
             return Result{t.isBootLoader() ? 1u : 0u, false};
         },
         {0, 0, 0, 0, 1, 0, 0, 0},
         {N, N, N, N, N, N, N, N}},
        {"getSN",
         {kGetData + "8101"},
         {cat(Bytes(16, 'S'), hex("9000"))},
         [](auto& t) {
             return fieldCommand<24>(t, [](auto& tk, unsigned char* f) { return tk.getSN(f); });
         },
         {OK, E, E, E, E, T, B, T},
         {Y, N, N, N, N, N, N, N}},
        {"getLabel",
         {kGetData + "8104"},
         {cat(Bytes(5, 'L'), hex("9000"))},
         [](auto& t) {
             return fieldCommand<32>(t, [](auto& tk, unsigned char* f) { return tk.getLabel(f); });
         },
         {OK, E, E, E, E, T, B, T},
         {Y, N, N, N, N, N, N, N}},
        {"getPinRetry",
         {kGetData + "8102"},
         {hex("039000")},
         [](auto& t) { return byteCommand(t, &vor::VorlaneSBRImpl::getPinRetry); },
         {OK, E, E, E, E, T, B, T},
         {Y, N, N, N, N, N, N, N}},
        {"getPinMaxRetry",
         {kGetData + "8103"},
         {hex("059000")},
         [](auto& t) { return byteCommand(t, &vor::VorlaneSBRImpl::getPinMaxRetry); },
         {OK, E, E, E, E, T, B, T},
         {Y, N, N, N, N, N, N, N}},
        {"getBleVersion",
         {kGetData + "8100"},
         {hex("01059000")},
         [](auto& t) {
             return fieldCommand<4>(t,
                                    [](auto& tk, unsigned char* f) { return tk.getBleVersion(f); });
         },
         {OK, E, E, E, E, T, B, T},
         {Y, N, N, N, N, N, N, N}},
        {"getFwVersion",
         {kGetData + "8003"},
         {hex("10219000")},
         [](auto& t) {
             return fieldCommand<4>(t,
                                    [](auto& tk, unsigned char* f) { return tk.getFwVersion(f); });
         },
         {OK, E, E, E, E, T, B, T},
         {Y, N, N, N, N, N, N, N}},
        {"getDeviceCert",
         {"80cabf2106a60483021518"},
         {hex("bf21820a0102039000")},
         [](auto& t) {
             return textCommand(t, [](auto& tk, auto& s) { return tk.getDeviceCert(s); });
         },
         {OK, E, E, E, E, T, B, T},
         {Y, N, N, N, N, N, N, N}},
        {"enumApplet",
         {"00a40400", kGetData + "8106"},
         {hex("9000"), hex("4f02a0019000")},
         [](auto& t) { return textCommand(t, [](auto& tk, auto& s) { return tk.enumApplet(s); }); },
         {OK, T, T, T, T, T, B, T},
         {Y, N, N, N, N, N, N, N}},
        {"getAppletVersion",
         {"00a4040010" + kOtherAid},
         {hex("6f0e840401020304"
              "9000")},
         [](auto& t) {
             return textCommand(
                 t, [](auto& tk, auto& s) { return tk.getAppletVersion(kOtherAid, s); });
         },
         {OK, T, T, T, T, T, B, T},
         {Y, N, N, N, N, N, N, N}},
        {"sendOneApdu",
         {"80cb800005dfff028003"},
         {hex("10219000")},
         [](auto& t) {
             // Status words other than 9000, and the 1025-byte answer, still return OK and write
             // the raw answer. Only a missing or empty answer fails.
             return textCommand(
                 t, [](auto& tk, auto& s) { return tk.sendOneApdu("80CB800005DFFF028003", s); });
         },
         {OK, OK, OK, OK, OK, T, OK, T},
         {Y, Y, Y, Y, Y, N, Y, N}},
        {"verifyPIN",
         {"002002000601020304050"
          "6"},
         {hex("9000")},
         [](auto& t) {
             // retry starts at 99. Only the 63C2 outcome writes it, with PIN_WRONG, while 6985
             // gives PIN_REFUSED without touching it.
             unsigned long retry = 99;
             const uint64_t rv = t.verifyPIN("123456", retry);
             return Result{rv, retry != 99};
         },
         {OK, T, W, R, T, T, B, T},
         {N, N, Y, N, N, N, N, N}},
        {"setTimeout",
         {"00fb01e0"},
         {hex("9000")},
         [](auto& t) {
             // 480 = 0x1E0, which appears as the last two command bytes, 01 e0. The oversized
             // answer still returns OK.
             return Result{t.setTimeout(480), false};
         },
         {OK, E, E, E, E, T, OK, T},
         {N, N, N, N, N, N, N, N}},
        {"queryBattery",
         {"00d6feed0100"},
         {hex("649000")},
         [](auto& t) { return byteCommand(t, &vor::VorlaneSBRImpl::queryBattery); },
         {OK, T, T, T, T, T, B, T},
         {Y, N, N, N, N, N, N, N}},
    };
}

class CommandOutcome : public TokenFixture {};

TEST_F(CommandOutcome, Table) {
    for (const Row& row : rows()) {
        for (int o = 0; o < kOutcomes; ++o) {
            SCOPED_TRACE(std::string(row.name) + " / " + kOutcomeNames[o]);
            // A fresh responder, bus device and token for every outcome, so no queued answer or
            // fault plan from the previous run carries over.
            responder = std::make_shared<vorsim::ScriptedResponder>();
            bus.reset();
            usbId = bus.plug(0x3F7C, 0x0891, {kPath}, responder);
            token = std::make_unique<vor::VorlaneSBRImpl>(kPath);
            ASSERT_EQ(token->connectToken(), VOR_RV_OK);
            // Queues one answer per command on the success path, with each one replaced by the
            // outcome's answer.
            const size_t commands = row.successAnswers.size();
            for (size_t i = 0; i < commands; ++i) {
                switch (o) {
                    case Ok9000:
                        responder->push(row.successAnswers[i]);
                        break;
                    case S6A82:
                        responder->push(hex("6a82"));
                        break;
                    case S63C2:
                        responder->push(hex("63c2"));
                        break;
                    case S6985:
                        responder->push(hex("6985"));
                        break;
                    case S6E00:
                        responder->push(hex("6e00"));
                        break;
                    case TooLong:
                        // 1025 data bytes plus 9000, one more than a 1024-byte buffer holds.
                        responder->push(cat(pattern(1025), hex("9000")));
                        break;
                    // TransportFails and Empty both queue empty answers. For TransportFails, the
                    // fault plan below stops them from arriving.
                    default:
                        responder->push({});
                        break;
                }
            }
            if (o == TransportFails) {
                vorsim::FaultPlan plan;
                plan.readTimeoutAfter = 1;  // the INIT answer arrives, the command's does not
                bus.setFaults(usbId, plan);
            }
            const Result run = row.run(*token);
            EXPECT_EQ(run.code, row.codes[o]);
            EXPECT_EQ(run.touched, row.touched[o]);
            // Only the success path is compared, because failing paths can stop before sending
            // every command.
            if (o == Ok9000) {
                EXPECT_EQ(commandsHex(), row.sent);
            }
        }
    }
}

}  // namespace
