// Time of one exchange through the shipped HID framing: a 255-byte command out in five
// reports, a 258-byte answer back in five packets, over the simulated bus.
#include <benchmark/benchmark.h>

#include <memory>

#include "VOR_Types.h"
#include "device/vorlanehiddevice.h"
#include "simbus.h"

namespace {

class FixedAnswer : public vorsim::Responder {
public:
    vorsim::Bytes respond(const std::string&, const vorsim::Bytes&) override { return answer; }
    vorsim::Bytes answer = vorsim::Bytes(258, 0x5A);
};

void BM_Exchange255To258(benchmark::State& state) {
    auto& bus = vorsim::Bus::instance();
    bus.reset();
    bus.plug(0x3F7C, 0x0891, {"bench0"}, std::make_shared<FixedAnswer>());
    vor::VorlaneHidDevice dev;
    if (dev.connect("bench0") != VOR_RV_OK) {
        state.SkipWithError("cannot open the simulated device");
        return;
    }
    const std::vector<unsigned char> command(255, 0xA5);
    std::vector<unsigned char> out(1024);
    for (auto _ : state) {
        size_t len = out.size();
        if (dev.sendData(command.data(), command.size(), out.data(), &len, 1000) != VOR_RV_OK ||
            len != 258) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("one exchange per iteration");
}
BENCHMARK(BM_Exchange255To258);

}  // namespace

BENCHMARK_MAIN();
