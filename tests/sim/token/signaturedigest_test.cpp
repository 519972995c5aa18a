// The BTC applet's signature digests against those of an independent implementation
// (tests/data/signature_digests.txt, made by scripts/make-signature-digests.py): the digest
// functions themselves, and the signatures the applet makes over whole transactions.
#include <gtest/gtest.h>
#include <secp256k1.h>

#include <string>
#include <vector>

#include "../../sdk/formats/vectorfile.h"
#include "bitcointx.h"
#include "cardfixture.h"
#include "hashes.h"
#include "hdkeys.h"
#include "tlv.h"

namespace vorsim {
namespace {

// One row of the digest file: which digest, the key path, the whole transaction, the signed input,
// its script code and amount, and the hash type, read as hex.
struct DigestRow {
    std::string kind;  // legacy, witness_v0 or forkid
    std::string path;
    std::string tx;
    size_t input = 0;
    std::string scriptCode;
    uint64_t amount = 0;
    uint32_t hashType = 0;
    std::string digest;
};

std::vector<DigestRow> digestRows() {
    std::vector<DigestRow> rows;
    for (const auto& f : readVectors("signature_digests.txt")) {
        // A row without eight fields is reported as a failure and skipped, so the other rows still
        // run.
        if (f.size() != 8) {
            ADD_FAILURE() << "a row of " << f.size() << " fields";
            continue;
        }
        rows.push_back({f[0], f[1], f[2], std::stoul(f[3]), f[4], std::stoull(f[5]),
                        static_cast<uint32_t>(std::stoul(f[6], nullptr, 16)), f[7]});
    }
    return rows;
}

std::string digestOf(const bitcoin::Transaction& tx, const DigestRow& row) {
    const Bytes scriptCode = *fromHex(row.scriptCode);
    // Only "legacy" goes to legacySighash, which takes no amount; witness_v0 and forkid both use
    // the BIP-143 form with the amount.
    return toHex(row.kind == "legacy"
                     ? tx.legacySighash(row.input, scriptCode, row.hashType)
                     : tx.bip143Sighash(row.input, scriptCode, row.amount, row.hashType));
}

TEST(SignatureDigest, EqualsTheIndependentOne) {
    for (const DigestRow& row : digestRows()) {
        const auto tx = bitcoin::Transaction::parse(*fromHex(row.tx));
        ASSERT_TRUE(tx) << row.tx;
        EXPECT_EQ(digestOf(*tx, row), row.digest) << row.kind << " input " << row.input;
    }
}

// The rows of one transaction, all its inputs in order.
std::vector<std::vector<DigestRow>> transactions() {
    std::vector<std::vector<DigestRow>> txs;
    for (const DigestRow& row : digestRows()) {
        // A row joins the group before it only when its tx string is the same, so the rows of one
        // transaction must be next to each other in the file.
        if (txs.empty() || txs.back().front().tx != row.tx) txs.emplace_back();
        txs.back().push_back(row);
    }
    return txs;
}

class AppletSignature : public CardTest {
protected:
    AppletSignature() : CardTest(withBtcApplet()) {}

    static TokenState withBtcApplet() {
        TokenState s;
        s.applets[kBtcAid] = 0x01080003;
        return s;
    }

    // The applet's signed transaction of the rows' transaction, sent as the device library does.
    std::optional<bitcoin::Transaction> signedBy(const std::vector<DigestRow>& rows) {
        // forkid rows set coin type 1 through F5 and the others coin type 0; witness_v0 rows send
        // P2 04, the P2 that gave bc1q addresses in the BTC applet test.
        const bool forkId = rows.front().kind == "forkid";
        const std::string p2 = rows.front().kind == "witness_v0" ? "04" : "00";
        EXPECT_EQ(status("00a4040010" + toHex(kBtcAid)), "9000");
        EXPECT_EQ(status(forkId ? "00f5010000" : "00f5000000"), "9000");
        Bytes amounts, paths{};
        for (const DigestRow& row : rows) {
            // Each amount goes as eight bytes, low byte first: 0x0102 becomes 02 01 00 00 00 00 00
            // 00.
            for (int i = 0; i < 8; ++i)
                amounts.push_back(static_cast<uint8_t>(row.amount >> 8 * i));
            // Each path follows a one-byte length.
            paths.push_back(static_cast<uint8_t>(row.path.size()));
            paths.insert(paths.end(), row.path.begin(), row.path.end());
        }
        // The first package, sent with P1 01, is the input count followed by TLV 0E holding the
        // amounts.
        Bytes first{static_cast<uint8_t>(rows.size())};
        tlv::append(first, 0x0E, amounts);
        EXPECT_EQ(status("00f801" + p2 + lcOf(first)), "9000");
        Bytes packages = tlv::encode(0x0F, paths);
        tlv::append(packages, 0x0D, *fromHex(rows.front().tx));
        tlv::append(packages, 0x10, Bytes{0x00});
        // The rest is sent in 230-byte pieces so each fits the one-byte length of lcOf; the piece
        // that reaches the end goes with P1 03, the others with 02. For 500 bytes: 230 and 230
        // under 02, then 40 under 03.
        for (size_t at = 0; at < packages.size(); at += 230) {
            const Bytes piece(packages.begin() + at,
                              packages.begin() + std::min(packages.size(), at + 230));
            const bool last = at + 230 >= packages.size();
            EXPECT_EQ(status(std::string("00f8") + (last ? "03" : "02") + p2 + lcOf(piece)),
                      "9000");
        }
        // The answer is the two-byte length of the signed transaction plus the status word, eight
        // hex digits.
        const std::string length = send("002a00" + p2);
        EXPECT_EQ(length.size(), 8u) << length;
        const size_t n = std::stoul(length.substr(0, 4), nullptr, 16);
        Bytes signedTx;
        // The signed transaction is read in 256-byte pages under F9, with the page number as P1;
        // only a last page shorter than 256 gets a length byte. For 600 bytes: two full pages,
        // then one asking for 88.
        for (size_t page = 0; page * 256 < n; ++page) {
            const size_t rest = n - page * 256;
            const std::string le = rest < 256 ? toHex({static_cast<uint8_t>(rest)}) : "";
            const std::string answer =
                send("00f9" + toHex({static_cast<uint8_t>(page)}) + "00" + le);
            const Bytes bytes = *fromHex(answer.substr(0, answer.size() - 4));
            signedTx.insert(signedTx.end(), bytes.begin(), bytes.end());
        }
        return bitcoin::Transaction::parse(signedTx);
    }

    static std::string lcOf(const Bytes& data) {
        return toHex({static_cast<uint8_t>(data.size())}) + toHex(data);
    }
};

// Signature (hash type byte included) and key of an input: the witness of a segwit input, the
// two pushes of another.
std::pair<Bytes, Bytes> signatureAndKey(const bitcoin::TxIn& in) {
    if (!in.witness.empty()) return {in.witness.at(0), in.witness.at(1)};
    const Bytes& s = in.scriptSig;
    const size_t sigLength = s.at(0);
    // The first byte is the length of the signature push; the byte after the signature, the key's
    // push length, is skipped.
    const Bytes signature(s.begin() + 1, s.begin() + 1 + static_cast<long>(sigLength));
    const Bytes key(s.begin() + 2 + static_cast<long>(sigLength), s.end());
    return {signature, key};
}

bool verifies(const Bytes& derSignature, const Bytes& key, const std::string& digestHex) {
    const Bytes digest = *fromHex(digestHex);
    secp256k1_ecdsa_signature sig;
    secp256k1_pubkey pub;
    // libsecp256k1's verify accepts only the lower-S form, so a high-S signature also fails here.
    return digest.size() == 32 &&
           secp256k1_ecdsa_signature_parse_der(secp256k1Context(), &sig, derSignature.data(),
                                               derSignature.size()) == 1 &&
           secp256k1_ec_pubkey_parse(secp256k1Context(), &pub, key.data(), key.size()) == 1 &&
           secp256k1_ecdsa_verify(secp256k1Context(), &sig, digest.data(), &pub) == 1;
}

TEST_F(AppletSignature, SignsTheIndependentDigest) {
    for (const std::vector<DigestRow>& rows : transactions()) {
        const auto tx = signedBy(rows);
        ASSERT_TRUE(tx) << rows.front().tx;
        ASSERT_EQ(tx->inputs.size(), rows.size());
        for (const DigestRow& row : rows) {
            const auto [signature, key] = signatureAndKey(tx->inputs[row.input]);
            ASSERT_FALSE(signature.empty());
            // The last byte of each signature must equal the row's hash type, so the hash type has
            // to fit in a byte.
            EXPECT_EQ(signature.back(), row.hashType) << row.kind;
            // The row's script code must be the pay-to-key-hash script of the returned key, so the
            // file and the applet agree on the key.
            EXPECT_EQ("76a914" + toHex(hashes::hash160(key)) + "88ac", row.scriptCode);
            // The hash-type byte is removed before DER parsing.
            EXPECT_TRUE(verifies(Bytes(signature.begin(), signature.end() - 1), key, row.digest))
                << row.kind << " input " << row.input;
        }
    }
}

}  // namespace
}  // namespace vorsim
