#pragma once
// The client against a simulated update server on loopback, in a working directory of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "grpclient.h"
#include "simupdateserver.h"

inline constexpr const char* kSerial = "VORSBR0000000001";

struct Pipe {
    std::string sessionID;
    std::string recipt;
};

// Every developer line the client writes while it exists.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;
};

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A verified pipe of the genuine device `serial`, as the model opens one.
    Pipe openPipe(vorlanewallet::EnvType env = vorlanewallet::VM,
                  const std::string& serial = kSerial);

    static std::optional<std::string> readFile(const std::string& name);
    static void writeFile(const std::string& name, const std::string& content);

    vorsim::SimUpdateServer m_server;
    std::unique_ptr<gRPClient> m_client;

private:
    std::filesystem::path m_previousDir;
    std::filesystem::path m_dir;
};
