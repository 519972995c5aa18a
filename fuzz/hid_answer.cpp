// The transport's exchanges against a stand-in for hidapi whose reads the input scripts: any
// packets, keep-alives, short reads, time-outs and failures. What must hold: the reports
// written frame the command exactly; the result, the answer and its length are what the
// packet layout gives for those reads; nothing outside the caller's buffer is written and a
// refused answer leaves the buffer and its length alone.
#include <fuzzer/FuzzedDataProvider.h>
#include <hidapi/hidapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "VOR_Types.h"
#include "device/vorlanehiddevice.h"
#include "fuzzcheck.h"

using Bytes = std::vector<unsigned char>;

namespace {

// Every report written is at most this many bytes: the five header bytes, then type and length
// plus 57 data bytes in the first report, or a sequence byte plus 59 data bytes in each report
// that follows.
constexpr size_t kPacket = 65;
constexpr size_t kFirstData = 57;
constexpr size_t kContData = 59;
// The five bytes that open every report the transport writes.
const Bytes kHeader = {0x00, 0x00, 0x00, 0x00, 0x01};

// One scripted read: a result code and, for a positive one, the bytes delivered.
struct Read {
    int rc = 0;
    Bytes bytes;
};

// State the hidapi functions below share with the checks: the reads still to give, in order, and
// every report written. It is reset for each input.
struct StandIn {
    std::vector<Read> reads;
    size_t nextRead = 0;
    std::vector<Bytes> writes;
} g_hid;

}  // namespace

// A complete type, so hid_open_path can hand out the address of one static device.
struct hid_device_ {};

extern "C" {
hid_device* hid_open_path(const char*) {
    static hid_device_ device;
    return &device;
}
void hid_close(hid_device*) {}
int hid_write(hid_device*, const unsigned char* data, size_t length) {
    g_hid.writes.emplace_back(data, data + length);
    return static_cast<int>(length);
}
// Gives back the scripted result code as is. Its bytes must fit the buffer the transport offers,
// or the run aborts.
int hid_read_timeout(hid_device*, unsigned char* data, size_t length, int) {
    if (g_hid.nextRead == g_hid.reads.size()) return 0;  // nothing more comes: a time-out
    const Read& read = g_hid.reads[g_hid.nextRead++];
    FUZZ_CHECK(read.bytes.size() <= length);
    std::copy(read.bytes.begin(), read.bytes.end(), data);
    return read.rc;
}
hid_device_info* hid_enumerate(unsigned short, unsigned short) { return nullptr; }
void hid_free_enumeration(hid_device_info*) {}
}

namespace {

// What the exchanges must give, from the same scripted reads.
class Expected {
public:
    explicit Expected(const std::vector<Read>& reads) : m_reads(reads) {}

    // Models one sendData call. It fills writes with the reports the transport must write and
    // answer with what it must return, taking reads in the order the transport should.
    uint64_t exchange(const Bytes& command, size_t capacity, Bytes& answer,
                      std::vector<Bytes>& writes) {
        // Checked before the opening exchange, so an oversized first command writes and reads
        // nothing and leaves that exchange to the next call.
        if (command.size() > 0xFFFF) return VOR_RV_TRANSMIT_ERROR;
        // Only the first call that gets this far sends the 0x86 report and takes one read, whose
        // content is not looked at. It is not tried again even when that read fails.
        if (m_first) {
            m_first = false;
            writes.push_back({0x00, 0x00, 0x00, 0x00, 0x01, 0x86, 0x00, 0x00});
            if (nextRead().rc <= 0) return VOR_RV_TRANSMIT_ERROR;
        }
        frame(command, writes);
        Bytes packet;
        if (!nextPacket(packet)) return VOR_RV_TRANSMIT_ERROR;
        // A big-endian length from bytes 5 and 6; a short read is zero-filled and so may give 0.
        // E.g. 0x01 0x2C is 300: 57 bytes here, then five continuation packets, four of 59 and one
        // of 7.
        const size_t total = size_t(packet[5]) << 8 | packet[6];
        const size_t first = std::min(total, kFirstData);
        // E.g. total 200 with capacity 100: 143 bytes are left after the first packet and are
        // drained by packets of 59, 59 and 25, while answer stays empty.
        if (capacity < total) {
            // The rest of the answer is read and dropped, as far as the device sends it.
            for (size_t left = total - first; left > 0 && nextPacket(packet);)
                left -= std::min(left, kContData);
            return VOR_RV_BUFFER_TOO_SMALL;
        }
        answer.assign(packet.begin() + 7, packet.begin() + 7 + first);
        while (answer.size() < total) {
            if (!nextPacket(packet)) return VOR_RV_TRANSMIT_ERROR;
            const size_t count = std::min(total - answer.size(), kContData);
            answer.insert(answer.end(), packet.begin() + 5, packet.begin() + 5 + count);
        }
        return VOR_RV_OK;
    }

    size_t readsUsed() const { return m_next; }

private:
    // An empty command writes no report. E.g. 120 bytes go out as 57, then 59 with sequence 0,
    // then 4 with sequence 1.
    static void frame(const Bytes& command, std::vector<Bytes>& writes) {
        for (size_t offset = 0, sequence = 0; offset < command.size(); ++sequence) {
            Bytes report = kHeader;
            const size_t room = offset == 0 ? kFirstData : kContData;
            if (offset == 0) {
                report.insert(report.end(), {0x83, static_cast<unsigned char>(command.size() >> 8),
                                             static_cast<unsigned char>(command.size() & 0xFF)});
            } else {
                // Continuation reports count from 0 and wrap after 255.
                report.push_back(static_cast<unsigned char>((sequence - 1) & 0xFF));
            }
            const size_t count = std::min(command.size() - offset, room);
            report.insert(report.end(), command.begin() + offset, command.begin() + offset + count);
            offset += count;
            writes.push_back(report);
        }
    }

    // Past the end of the script this is a time-out that does not advance, as hid_read_timeout
    // does, so readsUsed keeps matching g_hid.nextRead.
    Read nextRead() { return m_next < m_reads.size() ? m_reads[m_next++] : Read{}; }

    // The next packet that is not a keep-alive, zero-filled to its full size.
    bool nextPacket(Bytes& packet) {
        for (;;) {
            const Read read = nextRead();
            if (read.rc <= 0) return false;
            packet = read.bytes;
            packet.resize(kPacket, 0x00);
            // A keep-alive needs more than five bytes, so a read of exactly five with 0xBB at
            // index 4 still counts as a packet.
            if (read.rc > 5 && packet[4] == 0xBB) continue;
            return true;
        }
    }

    const std::vector<Read>& m_reads;
    size_t m_next = 0;
    bool m_first = true;
};

// A byte below 4 scripts a failure, 4 to 7 a time-out, and anything else a read of 1 + kind % 65
// bytes. Once the input runs short a read may deliver fewer bytes, even none, and its code is then
// 0. The script holds at most 4096 reads.
std::vector<Read> scriptedReads(FuzzedDataProvider& provider) {
    std::vector<Read> reads;
    while (provider.remaining_bytes() > 0 && reads.size() < 4096) {
        const uint8_t kind = provider.ConsumeIntegral<uint8_t>();
        if (kind < 4) {
            reads.push_back({-1, {}});
        } else if (kind < 8) {
            reads.push_back({0, {}});
        } else {
            Read read;
            read.bytes = provider.ConsumeBytes<unsigned char>(1 + kind % kPacket);
            read.rc = static_cast<int>(read.bytes.size());
            reads.push_back(read);
        }
    }
    return reads;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    struct Call {
        Bytes command;
        size_t capacity;
    };
    std::vector<Call> calls(provider.ConsumeIntegralInRange(1, 3));
    for (Call& call : calls) {
        // One call in sixteen may reach 0x10000 bytes, one past the largest command exchange
        // accepts.
        const bool large = provider.ConsumeIntegralInRange(0, 15) == 0;
        call.command.resize(provider.ConsumeIntegralInRange<size_t>(0, large ? 0x10000 : 300));
        for (size_t i = 0; i < call.command.size(); ++i)
            call.command[i] = static_cast<unsigned char>(i * 31 + call.command.size());
        call.capacity = provider.ConsumeIntegralInRange<size_t>(0, large ? 0x10000 : 400);
    }
    // The global state outlives one input, so each input starts with no writes and a fresh script.
    g_hid = StandIn{};
    g_hid.reads = scriptedReads(provider);

    // Holds a reference to g_hid.reads, which must not change while the calls run.
    Expected expected(g_hid.reads);
    vor::VorlaneHidDevice device;
    FUZZ_CHECK(device.connect("fuzz") == VOR_RV_OK);
    for (const Call& call : calls) {
        const size_t writesBefore = g_hid.writes.size();
        Bytes answer;
        std::vector<Bytes> writes;
        const uint64_t want = expected.exchange(call.command, call.capacity, answer, writes);

        // Exactly the caller's capacity, so a write past it is caught.
        const size_t room = std::max<size_t>(call.capacity, 1);
        // Filled with 0xCC so that any byte written outside the answer shows.
        std::vector<unsigned char> out(room, 0xCC);
        // Goes in as the buffer's capacity and comes out as the answer's length on success.
        size_t outLen = call.capacity;
        const uint64_t got =
            device.sendData(call.command.data(), call.command.size(), out.data(), &outLen, 1000);

        FUZZ_CHECK(got == want);
        FUZZ_CHECK(std::vector<Bytes>(g_hid.writes.begin() + writesBefore, g_hid.writes.end()) ==
                   writes);
        FUZZ_CHECK(g_hid.nextRead == expected.readsUsed());
        for (const Bytes& report : writes) FUZZ_CHECK(report.size() <= kPacket);
        if (got == VOR_RV_OK) {
            FUZZ_CHECK(outLen == answer.size());
            FUZZ_CHECK(std::equal(answer.begin(), answer.end(), out.begin()));
            FUZZ_CHECK(std::all_of(out.begin() + answer.size(), out.end(),
                                   [](unsigned char b) { return b == 0xCC; }));
        } else {
            // On any failure the length and every byte of the buffer stay as they were.
            FUZZ_CHECK(outLen == call.capacity);
            FUZZ_CHECK(
                std::all_of(out.begin(), out.end(), [](unsigned char b) { return b == 0xCC; }));
        }
    }
    return 0;
}
