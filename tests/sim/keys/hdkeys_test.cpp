// BIP-32 derivation of the token's keys against the published test vectors.
#include "hdkeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../sdk/formats/vectorfile.h"
#include "addresstext.h"
#include "base58check.h"
#include "hashes.h"

namespace {

// A derivation path text and the extended public key expected for it.
struct Vector {
    std::string path;
    std::string xpub;
};

struct VectorFile {
    vorsim::Bytes seed;
    std::vector<Vector> keys;
};

// A row whose first field is "seed" gives the hex seed, and a later seed row replaces an earlier
// one. Every other row is read as a path and an xpub.
VectorFile bip32Vectors() {
    VectorFile file;
    for (const auto& row : readVectors("bip32_vectors.txt")) {
        if (row.at(0) == "seed") {
            file.seed = *vorsim::fromHex(row.at(1));
        } else {
            file.keys.push_back({row.at(0), row.at(1)});
        }
    }
    return file;
}

TEST(HdKeys, PublishedVectors) {
    const VectorFile file = bip32Vectors();
    // Any number of keys other than six fails here, before any derivation.
    ASSERT_EQ(file.keys.size(), 6u);
    const vorsim::HdKeys keys(file.seed);
    for (const Vector& v : file.keys) {
        const auto node = keys.derive(v.path);
        // ASSERT stops at the first path that fails to derive, with that path in the message.
        ASSERT_TRUE(node) << v.path;
        EXPECT_EQ(node->xpub(), v.xpub) << v.path;
    }
}

// A default-constructed HdKeys is compared with one built from the file's seed through their
// master xpubs.
TEST(HdKeys, DefaultSeedIsTheVectorSeed) {
    const VectorFile file = bip32Vectors();
    EXPECT_EQ(vorsim::HdKeys().master().xpub(), vorsim::HdKeys(file.seed).master().xpub());
}

TEST(HdKeys, HardenedMarks) {
    const vorsim::HdKeys keys;
    // The suffixes h and apostrophe both mark a hardened index. Dropping the mark gives a
    // different key.
    EXPECT_EQ(keys.derive("m/0h/1")->xpub(), keys.derive("m/0'/1")->xpub());
    EXPECT_NE(keys.derive("m/0/1")->xpub(), keys.derive("m/0'/1")->xpub());
}

TEST(HdKeys, PathTexts) {
    using vorsim::kHardened;
    // kHardened is ORed into an index, so 44' is 44 | kHardened and 0' is kHardened itself. "m"
    // alone gives the empty path.
    const std::vector<std::pair<std::string, std::vector<uint32_t>>> good = {
        {"m", {}},
        {"m/44'/0'/0'/1/7", {44 | kHardened, kHardened, kHardened, 1, 7}},
        {"m/2147483647", {2147483647u}},
    };
    for (const auto& [text, indexes] : good) {
        EXPECT_EQ(vorsim::parseKeyPath(text), indexes) << text;
    }
    // Rejected: empty text, a missing or uppercase m, empty segments, a trailing slash, a minus
    // sign, non-digits, doubled marks and an out-of-range index.
    for (const char* bad : {"", "44'/0'", "m/", "m//1", "m/1/", "m/-1", "m/2147483648", "m/1x",
                            "m/0''", "/1/5", "M/1"}) {
        EXPECT_FALSE(vorsim::parseKeyPath(bad)) << bad;
    }
}

TEST(HdKeys, UncompressedKeyMatchesCompressed) {
    const auto node = vorsim::HdKeys().derive("m/44'/60'/0'/0/0");
    ASSERT_TRUE(node);
    const vorsim::Bytes xy = node->publicKeyUncompressed();
    ASSERT_EQ(xy.size(), 64u);
    // The uncompressed key is 64 bytes, x then y, with no prefix. The compressed key repeats x
    // after its prefix, which is 0x03 for an odd y and 0x02 for an even one.
    EXPECT_TRUE(std::equal(xy.begin(), xy.begin() + 32, node->publicKey.begin() + 1));
    EXPECT_EQ(node->publicKey[0], (xy[63] & 1) ? 0x03 : 0x02);
}

TEST(Base58Check, LeadingZerosAndChecksum) {
    // Hash160 of nothing under version 00: a well-known address.
    vorsim::Bytes payload = {0x00};
    const vorsim::Bytes hash = *vorsim::fromHex("b472a266d0bd89c13706a4132ccfb16f7c3b9fcb");
    payload.insert(payload.end(), hash.begin(), hash.end());
    EXPECT_EQ(vorsim::base58CheckEncode(payload), "1HT7xU2Ngenf7D4yocz2SAcnNLW7rK8d4E");
    // hash160 of empty input gives the same hash the address encodes.
    EXPECT_EQ(vorsim::hashes::hash160({}), hash);
}

// Rows of the published address tables, encoded from their hashes.
TEST(AddressText, PublishedAddresses) {
    const auto bytes = [](const char* hex) { return *vorsim::fromHex(hex); };
    EXPECT_EQ(vorsim::segwitAddress("bc", bytes("751e76e8199196d454941c45d1b3a323f1433bd6")),
              "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4");
    EXPECT_EQ(vorsim::cashAddress("bitcoincash", false,
                                  bytes("76a04053bda0a88bda5177b86a15c3b29f559873")),
              "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a");
    EXPECT_EQ(
        vorsim::cashAddress("bchtest", true, bytes("F5BF48B397DAE70BE82B3CCA4793F8EB2B6CDAC9")),
        "bchtest:pr6m7j9njldwwzlg9v7v53unlr4jkmx6eyvwc0uz5t");
    EXPECT_EQ(vorsim::base58CheckAddress(0x00, bytes("76a04053bda0a88bda5177b86a15c3b29f559873")),
              "1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu");
    // A one-byte program is rejected, so the result is empty.
    EXPECT_FALSE(vorsim::segwitAddress("bc", bytes("00")));
}

}  // namespace
