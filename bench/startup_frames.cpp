// First frame and resident memory of the program's window against the toolkit's floor, an
// empty window with the same imports. Each iteration starts both probes as fresh processes, in
// turns, and times each from its start until it reports its first frame. The iteration time is
// the program's; the counters hold both and their ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kProbeBoundMs = 30000;

struct FirstFrame {
    double ms;
    double mib;
};

// Runs one probe; nothing when it did not report within the bound.
std::optional<FirstFrame> runProbe(const char* path) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }
    std::string line;
    std::optional<FirstFrame> frame;
    pollfd ready{out[0], POLLIN, 0};
    const auto deadline = start + std::chrono::milliseconds(kProbeBoundMs);
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[64];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, static_cast<size_t>(got));
    }
    const auto end = Clock::now();
    if (line.find('\n') != std::string::npos) {
        frame = FirstFrame{std::chrono::duration<double, std::milli>(end - start).count(),
                           std::strtod(line.c_str(), nullptr) / 1024.0};
    } else {
        kill(pid, SIGKILL);
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return frame;
}

void BM_FirstFrameAgainstEmptyWindow(benchmark::State& state) {
    FirstFrame program{0, 0};
    FirstFrame empty{0, 0};
    bool programFirst = true;
    for (auto _ : state) {
        std::optional<FirstFrame> p, e;
        // Taking turns keeps warm caches from favouring either.
        if (programFirst) {
            p = runProbe(VOR_PROBE_PROGRAM);
            e = runProbe(VOR_PROBE_EMPTY);
        } else {
            e = runProbe(VOR_PROBE_EMPTY);
            p = runProbe(VOR_PROBE_PROGRAM);
        }
        programFirst = !programFirst;
        if (!p || !e) {
            state.SkipWithError("a probe showed no frame (is there a display?)");
            return;
        }
        state.SetIterationTime(p->ms / 1000.0);
        program.ms += p->ms;
        program.mib += p->mib;
        empty.ms += e->ms;
        empty.mib += e->mib;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["program_ms"] = program.ms / n;
    state.counters["empty_ms"] = empty.ms / n;
    state.counters["frame_ratio"] = program.ms / empty.ms;
    state.counters["program_MiB"] = program.mib / n;
    state.counters["empty_MiB"] = empty.mib / n;
    state.counters["memory_ratio"] = program.mib / empty.mib;
}
BENCHMARK(BM_FirstFrameAgainstEmptyWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
