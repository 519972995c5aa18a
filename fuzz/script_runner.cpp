// Script files of any content through the controller's reader and its applet runners, on the
// simulated bus against a card that records every command. What must hold: the reader gives the
// file's lines with their trailing carriage returns and blanks dropped, or nothing at all when a
// line is too long or holds anything but hex digits; the card receives exactly the lines the
// runner must send, byte for byte, and nothing else; every run ends with its final progress
// value, and leaves the busy state to the operation that runs it (none here: it stays untold).
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cvorkey.h"
#include "fuzzcheck.h"
#include "scriptline.h"
#include "simbus.h"

namespace {

// Answers every command with 9000, or 6a80 where the input plans a refusal.
class RecordingCard : public vorsim::Responder {
public:
    vorsim::Bytes respond(const std::string&, const vorsim::Bytes& command) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        const size_t index = m_received.size();
        m_received.push_back(command);
        const bool refuse = index < 8 && (m_refusals >> index & 1) != 0;
        return refuse ? vorsim::Bytes{0x6a, 0x80} : vorsim::Bytes{0x90, 0x00};
    }
    void reset(uint8_t refusals) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.clear();
        m_refusals = refusals;
    }
    std::vector<vorsim::Bytes> received() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<vorsim::Bytes> m_received;
    uint8_t m_refusals = 0;
};

struct World {
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir dir;
    std::shared_ptr<RecordingCard> card = std::make_shared<RecordingCard>();
    std::unique_ptr<CVorKey> key;
    std::vector<float> progress;
    std::vector<bool> busy;
};
World* g_world = nullptr;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The lines a script file must give: empty when a line is too long or not hex.
std::vector<std::string> expectedLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (;;) {
        const size_t end = std::min(content.find('\n', begin), content.size());
        std::string line = content.substr(begin, end - begin);
        // The reader holds one character more than a line, for its carriage return.
        if (line.size() > kMaxScriptLine + 1) return {};
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.size() > kMaxScriptLine || !std::all_of(line.begin(), line.end(), isHexDigit))
            return {};
        lines.push_back(line);
        if (end == content.size()) return lines;
        begin = end + 1;
    }
}

std::string hexOf(const vorsim::Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0f]);
    }
    return text;
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

enum class Runner { Install, Update, Delete };

// The lines the card must receive and whether the run succeeds.
struct Outcome {
    std::vector<std::string> sent;
    bool succeeds = false;
};

Outcome expectedOutcome(Runner runner, const std::vector<std::string>& lines, uint8_t refusals) {
    Outcome outcome;
    std::vector<std::string> commands;
    for (const std::string& line : lines)
        if (!line.empty()) commands.push_back(line);
    if (commands.empty()) return outcome;
    if (runner == Runner::Delete) commands.erase(commands.begin(), commands.end() - 1);
    for (size_t k = 0; k < commands.size(); ++k) {
        // The library sends only whole bytes; an odd digit count ends the run unsent.
        if (commands[k].size() % 2 != 0) return outcome;
        outcome.sent.push_back(lowerCase(commands[k]));
        const bool refused = k < 8 && (refusals >> k & 1) != 0;
        // Install and update do not judge the first answer; uninstall judges its only one.
        if (refused && (k > 0 || runner == Runner::Delete)) return outcome;
    }
    outcome.succeeds = true;
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The bus first, so that it outlives the controller at exit.
    vorsim::Bus::instance();
    static World world;
    g_world = &world;
    world.app = std::make_unique<QCoreApplication>(*argc, *argv);
    QLoggingCategory::setFilterRules("default.debug=false");
    FUZZ_CHECK(world.dir.isValid() && QDir::setCurrent(world.dir.path()));
    vorsim::Bus::instance().plug(0x3F7C, 0x0891, {"fuzz:card"}, world.card);
    world.key = std::make_unique<CVorKey>();
    world.key->ListDevices();
    FUZZ_CHECK(world.key->currentDevice() != CVorKey::kEmptySlot);
    world.key->connectDevice();
    QObject::connect(world.key.get(), &CVorKey::changeProgress,
                     [](float value) { g_world->progress.push_back(value); });
    QObject::connect(world.key.get(), &CVorKey::changeBusy,
                     [](bool value) { g_world->busy.push_back(value); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    World& world = *g_world;
    const Runner runner = static_cast<Runner>(data[0] % 3);
    const uint8_t refusals = data[1];
    const std::string content(reinterpret_cast<const char*>(data + 2), size - 2);
    const char* file = runner == Runner::Delete ? "deleteScript" : "installScript";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
    }
    const std::vector<std::string> lines = expectedLines(content);
    FUZZ_CHECK(world.key->GetScriptFromFile(file) == lines);

    world.card->reset(refusals);
    world.progress.clear();
    world.busy.clear();
    const DisplayKeyInfo info{"Fuzz", "1.0.0"};
    const VOR_UINT16 device = world.key->currentDevice();
    switch (runner) {
        case Runner::Install:
            world.key->InstallScript(device, info);
            break;
        case Runner::Update:
            world.key->UpdateScript(device, info);
            break;
        case Runner::Delete:
            world.key->DeleteScript(device, info);
            break;
    }

    const Outcome outcome = expectedOutcome(runner, lines, refusals);
    std::vector<std::string> received;
    for (const vorsim::Bytes& command : world.card->received()) received.push_back(hexOf(command));
    FUZZ_CHECK(received == outcome.sent);
    FUZZ_CHECK(world.busy.empty());
    FUZZ_CHECK(!world.progress.empty());
    const bool reachedEnd =
        std::find(world.progress.begin(), world.progress.end(), 1.0f) != world.progress.end();
    FUZZ_CHECK(reachedEnd == outcome.succeeds);
    // Install and update end on 1.0 when they succeed; uninstall hides its bar with -1.0.
    const float last = outcome.succeeds && runner != Runner::Delete ? 1.0f : -1.0f;
    FUZZ_CHECK(world.progress.back() == last);
    return 0;
}
