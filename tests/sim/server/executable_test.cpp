// vorlane-sim-server as the demo starts it: catalogue from a file, port from the system, the port
// printed, serving until told to stop.

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorlanewallet.grpc.pb.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Defaults of -1 are what spawn returns when the pipe cannot be made, so callers check pid > 0
// before using the child.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

// Forks and execs VOR_SIM_SERVER_EXE with `args` after argv[0], with the child's stdout sent into
// a pipe whose read end is returned. If exec fails the child exits with 127, so a broken path
// shows up as a non-zero exit. A failed fork gives pid -1, which the tests' ASSERT_GT rejects.
Child spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(VOR_SIM_SERVER_EXE));
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(VOR_SIM_SERVER_EXE, argv.data());
        _exit(127);
    }
    // The parent drops the write end so that read() sees end of file once the child's stdout
    // closes, instead of waiting on a writer that is still open here.
    close(fds[1]);
    return {pid, fds[0]};
}

// The first line the child prints, waiting at most `timeout`.
std::optional<std::string> readLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // The remaining time is clamped to at least 1 ms so poll still waits briefly near the
        // deadline. A timeout or interrupted poll just goes round to re-check the clock.
        if (poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0) {
            continue;
        }
        char c = 0;
        // Reads one byte at a time so nothing after the first newline is consumed. End of file or
        // a read error ends the wait with nullopt, since no more output can come.
        if (read(fd, &c, 1) != 1) {
            return std::nullopt;
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
    return std::nullopt;
}

// The exit status, waiting at most `timeout`; nullopt when the child is still running.
std::optional<int> waitExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        int status = 0;
        // WNOHANG makes each check non-blocking. The do/while checks at least once even for a zero
        // timeout. A child killed by a signal gives -1, so only a normal exit can yield 0.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polling the child's exit
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

TEST(SimServerExecutable, ServesItsCatalogueOnThePrintedPortUntilTerminated) {
    // The process id in the name keeps concurrent runs from sharing a catalogue file.
    const auto catalogue =
        std::filesystem::temp_directory_path() / ("vor-catalogue-" + std::to_string(getpid()));
    std::ofstream(catalogue) << "applet\ta0000000aa\tFromFile\tVorlaneSBR\ticon\tdescribed\n"
                                "version\ta0000000aa\t1.0.1\t100\tnotes\tnotes\n";
    // Port 0 lets the system pick a free port, which the server is expected to print as its first
    // line.
    Child child = spawn({"--catalogue", catalogue.string(), "--port", "0"});
    ASSERT_GT(child.pid, 0);
    const auto port = readLine(child.out, std::chrono::seconds(20));
    ASSERT_TRUE(port.has_value());
    ASSERT_GT(std::stoi(*port), 0);

    auto stub = vorlanewallet::VorlaneWalletServer::NewStub(
        grpc::CreateChannel("127.0.0.1:" + *port, grpc::InsecureChannelCredentials()));
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
    vorlanewallet::VersionResponse answer;
    ASSERT_TRUE(stub->getAppVersion(&ctx, vorlanewallet::VersionRequest(), &answer).ok());
    // Exactly one applet named FromFile shows that the served catalogue is the file's and not a
    // built-in one.
    ASSERT_EQ(answer.appletinfo_size(), 1);
    EXPECT_EQ(answer.appletinfo(0).appletname(), "FromFile");

    // SIGTERM must lead to a normal exit with status 0; a death by the signal itself would read as
    // -1.
    kill(child.pid, SIGTERM);
    EXPECT_EQ(waitExit(child.pid, std::chrono::seconds(20)), 0);
    close(child.out);
    std::filesystem::remove(catalogue);
}

// An out-of-range port, a port flag with no value, an unknown flag and an unreadable catalogue
// must each end the process with a non-zero status or a signal within 20 seconds.
TEST(SimServerExecutable, RefusesBadArgumentsAndCatalogues) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--port", "70000"},
                                               {"--port"},
                                               {"--colour", "red"},
                                               {"--catalogue", "/nonexistent/file"}}) {
        Child child = spawn(args);
        ASSERT_GT(child.pid, 0);
        const auto code = waitExit(child.pid, std::chrono::seconds(20));
        ASSERT_TRUE(code.has_value());
        EXPECT_NE(*code, 0);
        // Each child's read end is closed here so the loop leaves no descriptor open.
        close(child.out);
    }
}

}  // namespace
