// Package transfer: how a byte string is cut into F8 commands, and where it stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokentestsupport.h"

using namespace tokentest;

namespace {

// One expected command: its P1 and the size of its data.
struct Piece {
    unsigned char p1;
    size_t size;
};

struct PackCase {
    const char* name;
    size_t size, chunk;
    // isFinal decides the last piece's P1, 03 when set and 02 when not. isOnce sends everything in
    // one command with P1 00, whatever the chunk size.
    int isFinal, isOnce;
    std::vector<Piece> pieces;
};

class TranPack : public TokenFixture, public ::testing::WithParamInterface<PackCase> {};

TEST_P(TranPack, Pieces) {
    const PackCase c = GetParam();
    const Bytes data = pattern(c.size);
    // One 9000 answer is queued for each expected piece.
    for (size_t i = 0; i < c.pieces.size(); ++i) responder->push(hex("9000"));
    EXPECT_EQ(token->_tranPack(vor::DataSlice(data), 0x5C, c.chunk, c.isFinal, c.isOnce),
              VOR_RV_OK);

    const auto commands = responder->commands();
    ASSERT_EQ(commands.size(), c.pieces.size());
    size_t offset = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        const Piece& p = c.pieces[i];
        // Lc is one byte up to 255. Above that it is 00 and two bytes big-endian, so 500 bytes
        // give 00 01 f4.
        const Bytes lc = p.size <= 255 ? Bytes{static_cast<unsigned char>(p.size)}
                                       : Bytes{0x00, static_cast<unsigned char>(p.size >> 8),
                                               static_cast<unsigned char>(p.size & 0xFF)};
        // The pieces take the data in order with no gaps, which the final offset check confirms.
        const Bytes body(data.begin() + offset, data.begin() + offset + p.size);
        EXPECT_EQ(commands[i], cat(cat(Bytes{0x00, 0xF8, p.p1, 0x5C}, lc), body)) << i;
        offset += p.size;
    }
    EXPECT_EQ(offset, c.size);
}

// For example, 500 bytes with a chunk of 230 give pieces of 230, 230 and 40, and only the last one
// can carry P1 03.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranPack,
    ::testing::Values(
        PackCase{"oneByteFinal", 1, 230, 1, 0, {{0x03, 1}}},
        PackCase{"exactChunkFinal", 230, 230, 1, 0, {{0x03, 230}}},
        PackCase{"exactChunkNotFinal", 230, 230, 0, 0, {{0x02, 230}}},
        PackCase{"chunkPlusOne", 231, 230, 1, 0, {{0x02, 230}, {0x03, 1}}},
        PackCase{"twoExact", 460, 230, 1, 0, {{0x02, 230}, {0x03, 230}}},
        PackCase{"fiveHundred", 500, 230, 1, 0, {{0x02, 230}, {0x02, 230}, {0x03, 40}}},
        PackCase{"fiveHundredNotFinal", 500, 230, 0, 0, {{0x02, 230}, {0x02, 230}, {0x02, 40}}},
        PackCase{"onceSmall", 230, 230, 1, 1, {{0x00, 230}}},
        PackCase{"onceLarge", 500, 230, 0, 1, {{0x00, 500}}},
        PackCase{"chunkOfOne", 3, 1, 1, 0, {{0x02, 1}, {0x02, 1}, {0x03, 1}}}),
    [](const auto& info) { return info.param.name; });

class TranPackStops : public TokenFixture {};

TEST_F(TranPackStops, AtTheFirstRefusedPiece) {
    const Bytes data = pattern(500);
    // The second piece is refused with 6a80, so the third answer is never used and only two
    // commands go out.
    answer({hex("9000"), hex("6a80"), hex("9000")});
    EXPECT_EQ(token->_tranPack(vor::DataSlice(data), 0, 230, 1, 0), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(responder->commands().size(), 2u);
}

TEST_F(TranPackStops, AtATransferFailure) {
    const Bytes data = pattern(500);
    vorsim::FaultPlan plan;
    plan.readTimeoutAfter = 2;  // INIT and the first piece's answer
    bus.setFaults(usbId, plan);
    answer({hex("9000"), hex("9000"), hex("9000")});
    // The read times out on the second piece's answer, which stops the transfer with a transmit
    // error after two commands.
    EXPECT_EQ(token->_tranPack(vor::DataSlice(data), 0, 230, 1, 0), VOR_RV_TRANSMIT_ERROR);
    EXPECT_EQ(responder->commands().size(), 2u);
}

TEST_F(TranPackStops, EmptyDataOrZeroPieceSizeSendNothing) {
    const Bytes none;
    const Bytes data = pattern(10);
    // Empty data and a zero chunk both give VOR_RV_ERROR before any command is sent, even with
    // isOnce set, where the chunk size would not otherwise matter.
    EXPECT_EQ(token->_tranPack(vor::DataSlice(none), 0, 230, 1, 0), VOR_RV_ERROR);
    EXPECT_EQ(token->_tranPack(vor::DataSlice(data), 0, 0, 1, 0), VOR_RV_ERROR);
    EXPECT_EQ(token->_tranPack(vor::DataSlice(data), 0, 0, 1, 1), VOR_RV_ERROR);
    EXPECT_TRUE(responder->commands().empty());
}

}  // namespace
