// Golden wire encodings of the update-server messages: what a peer built from the same contract
// sends and reads byte for byte.

#include <gtest/gtest.h>
#include <vorlanewallet.pb.h>

#include <string>

namespace {

// Builds a byte string from ints. Values from 128 to 255, such as 0xac, become that same byte
// through the char cast.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}

// The setters run out of order, yet the bytes follow field numbers. sessionID goes out as field 1
// (tag 0x0a, length 2) and recipt as field 2 (0x12). envType is field 3 with varint tag 0x18 and
// BOOTLOADER's value 1, and deviceSn is field 4 (0x22).
TEST(Wire, VerifyReciptRequestEncodesInFieldOrder) {
    vorlanewallet::VerifyReciptRequest request;
    request.set_devicesn("SN");
    request.set_envtype(vorlanewallet::BOOTLOADER);
    request.set_recipt("0f");
    request.set_sessionid("ab");
    EXPECT_EQ(request.SerializeAsString(),
              bytes({0x0a, 2, 'a', 'b', 0x12, 2, '0', 'f', 0x18, 1, 0x22, 2, 'S', 'N'}));
}

// In packed form there is a single length-delimited tag 0x1a for field 3, then the length 4 and
// the varints. 40 and 41 take a byte each, and 300 takes two, 0xac 0x02, since 300 is 44 plus 2
// times 128.
TEST(Wire, ImageNumbersArePacked) {
    vorlanewallet::ImageScriptRequest request;
    for (int n : {40, 41, 300}) {
        request.add_imageno(n);
    }
    EXPECT_EQ(request.SerializeAsString(), bytes({0x1a, 4, 40, 41, 0xac, 0x02}));
}

// An empty repeated field writes no tag at all, so only sessionID remains.
TEST(Wire, NoImageNumbersMeansNoField) {
    vorlanewallet::ImageScriptRequest request;
    request.set_sessionid("s");
    EXPECT_EQ(request.SerializeAsString(), bytes({0x0a, 1, 's'}));
}

// MANAGE and VM are both 0, and proto3 does not send a zero value, so the message encodes to
// nothing.
TEST(Wire, DefaultValuesAreNotSent) {
    vorlanewallet::ServerCertRequest request;
    request.set_type(vorlanewallet::ServerCertRequest::MANAGE);
    request.set_envtype(vorlanewallet::VM);
    EXPECT_TRUE(request.SerializeAsString().empty());
}

// Field 6 as a varint gives tag 0x30, followed by UNINSTALLSCRIPT's value 2.
TEST(Wire, UninstallScriptTypeIsTwo) {
    vorlanewallet::ScriptRequest request;
    request.set_scripttype(vorlanewallet::ScriptRequest::UNINSTALLSCRIPT);
    EXPECT_EQ(request.SerializeAsString(), bytes({0x30, 2}));
}

// Only code is on the wire. The missing sub-message reports has_ as false, yet its accessor still
// gives an empty default, so readers need no null check.
TEST(Wire, OmittedNestedVersionInfoReadsEmpty) {
    vorlanewallet::CosVersionResponse response;
    ASSERT_TRUE(response.ParseFromString(bytes({0x0a, 6, '0', '0', '0', '0', '0', '0'})));
    EXPECT_EQ(response.code(), "000000");
    EXPECT_FALSE(response.has_newestcosversioninfo());
    EXPECT_EQ(response.newestcosversioninfo().versionno(), "");
    EXPECT_EQ(response.newestcosversioninfo().descp(), "");
}

// The inner message travels as field 3 with its own length, 7 here. Its imageNo is text, unlike
// the int32 numbers of the request.
TEST(Wire, ImageScriptInfoCarriesTheNumberAsText) {
    vorlanewallet::ImageScriptResponse response;
    const std::string info = bytes({0x0a, 2, '4', '0', 0x12, 1, 'x'});
    std::string wire = bytes({0x1a, static_cast<int>(info.size())}) + info;
    ASSERT_TRUE(response.ParseFromString(wire));
    ASSERT_EQ(response.imagescriptinfo_size(), 1);
    EXPECT_EQ(response.imagescriptinfo(0).imageno(), "40");
    EXPECT_EQ(response.imagescriptinfo(0).imagescript(), "x");
}

}  // namespace
