/*
 * Checks readServerAddress, which reads "ip_config.info" from the working directory and returns
 * its first blank-separated word. When the file is missing or holds only blanks, it returns the
 * default it was given. Each case runs in an empty directory of its own, so the file exists only
 * for cases that supply content.
 */
#include "serveraddress.h"

#include <gtest/gtest.h>

#include <QFile>
#include <optional>

#include "temporaryworkdir.h"

namespace {

struct AddressCase {
    const char* name;
    std::optional<std::string> fileContent;  // no file when empty
    std::string expected;
};

// The fixture changes the working directory around each case, so the fixed file name never meets a
// file left by another case.
class ServerAddress : public InTemporaryWorkDir<::testing::TestWithParam<AddressCase>> {};

TEST_P(ServerAddress, FirstWordOfTheFileOrTheDefault) {
    const AddressCase& c = GetParam();
    if (c.fileContent) {
        QFile file("ip_config.info");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when the if block ends, so the text is written out before
        // readServerAddress opens the file.
        file.write(c.fileContent->data(), static_cast<qint64>(c.fileContent->size()));
    }
    EXPECT_EQ(readServerAddress("update.example.com:4197"), c.expected);
}

// In blanksAndComment everything after the first word is dropped, so "# office server" is ignored.
// In afterEmptyLines the leading newlines and tab are skipped and the later lines are never read.
// The last argument turns each case's name into its test name, so names must be valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Files, ServerAddress,
    ::testing::Values(
        AddressCase{"missing", std::nullopt, "update.example.com:4197"},
        AddressCase{"empty", std::string(), "update.example.com:4197"},
        AddressCase{"onlyBlanks", std::string(" \t\n\n  \r\n"), "update.example.com:4197"},
        AddressCase{"plain", std::string("127.0.0.1:50051"), "127.0.0.1:50051"},
        AddressCase{"blanksAndComment", std::string("   10.0.0.7:4197   # office server\n"),
                    "10.0.0.7:4197"},
        AddressCase{"afterEmptyLines", std::string("\n\n\thost.example.net:9000\nother:1\n"),
                    "host.example.net:9000"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

}  // namespace
