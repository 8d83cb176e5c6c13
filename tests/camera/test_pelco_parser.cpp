// The simulated camera's frame checker must be at least as strict as a real camera: every rule of
// resynchronisation, length, end byte and checksum has a row here.
#include "sim/pelco/PelcoParser.h"

#include <gtest/gtest.h>

namespace {

// Feeds raw byte sequences to PelcoParser one byte at a time and compares the kinds of the records
// it emits, and the bytes it still holds, with a table. One parameterised test runs every row,
// each with a new parser, so no row inherits buffered bytes from another. A separate test drives
// the clock through idle(), because a started frame with no further bytes is only reported once
// the line has been quiet long enough.
struct ParserCase {
    const char *label;
    PelcoVariant variant;
    std::vector<uint8_t> bytes;
    std::vector<PelcoRecordKind> kinds; // records expected, in order
    // Bytes the parser still holds for an unfinished frame after the last input byte; they have
    // produced no record yet.
    size_t pendingAfter;
};

// A Pelco-D sum adds the five bytes after FF modulo 256: 01+00+08+00+20 = 29. The Pelco-P one XORs
// all seven bytes before it, giving 26. The bad-end row carries 27, which is right for its AE, so
// only the end byte is at fault. After a bad frame just the first byte is dropped and the rest is
// scanned again, hence one bad record and then a stray for each remaining byte without a new
// start.
const ParserCase PARSER_CASES[] = {
    {"D good frame", PELCO_VARIANT_D, {0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x29}, {PELCO_RECORD_FRAME}, 0},
    {"D bad sum resyncs", PELCO_VARIANT_D, {0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x28},
     {PELCO_RECORD_BAD_SUM, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY,
      PELCO_RECORD_STRAY, PELCO_RECORD_STRAY},
     0},
    {"D junk in front", PELCO_VARIANT_D, {0x12, 0x00, 0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x29},
     {PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_FRAME}, 0},
    {"D frame cut by the next", PELCO_VARIANT_D,
     {0xFF, 0x01, 0x00, 0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x29},
     {PELCO_RECORD_BAD_SUM, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_FRAME}, 0},
    {"D two back to back", PELCO_VARIANT_D,
     {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0x02, 0x00, 0x20, 0x00, 0x00, 0x22},
     {PELCO_RECORD_FRAME, PELCO_RECORD_FRAME}, 0},
    {"D address FF is data", PELCO_VARIANT_D, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF}, {PELCO_RECORD_FRAME}, 0},
    {"D short stays open", PELCO_VARIANT_D, {0xFF, 0x01, 0x00}, {}, 3},
    {"P good frame", PELCO_VARIANT_P, {0xA0, 0x01, 0x00, 0x08, 0x00, 0x20, 0xAF, 0x26}, {PELCO_RECORD_FRAME}, 0},
    {"P bad sum", PELCO_VARIANT_P, {0xA0, 0x01, 0x00, 0x08, 0x00, 0x20, 0xAF, 0x27},
     {PELCO_RECORD_BAD_SUM, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY,
      PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY},
     0},
    {"P bad end byte", PELCO_VARIANT_P, {0xA0, 0x01, 0x00, 0x08, 0x00, 0x20, 0xAE, 0x27},
     {PELCO_RECORD_BAD_END, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY,
      PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY},
     0},
    {"P Pelco-D frame is junk", PELCO_VARIANT_P, {0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x29},
     {PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY, PELCO_RECORD_STRAY,
      PELCO_RECORD_STRAY, PELCO_RECORD_STRAY},
     0},
};

class PelcoParserTest : public ::testing::TestWithParam<ParserCase> {};

TEST_P(PelcoParserTest, Records)
{
    const ParserCase &c = GetParam();
    PelcoParser parser(c.variant);
    std::vector<PelcoRecord> out;
    long long t = 0;
    for (uint8_t b : c.bytes) {
        // The time must not run backwards, so it grows by one per byte. No idle() call follows,
        // which is why a short row leaves pending bytes and no record.
        parser.feed(b, ++t, 9600, &out);
    }
    std::vector<PelcoRecordKind> kinds;
    for (const PelcoRecord &r : out) {
        kinds.push_back(r.kind);
    }
    EXPECT_EQ(kinds, c.kinds) << c.label;
    EXPECT_EQ(parser.pending(), c.pendingAfter) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Table, PelcoParserTest, ::testing::ValuesIn(PARSER_CASES));

TEST(PelcoParser, QuietLineReportsAShortFrame)
{
    PelcoParser parser(PELCO_VARIANT_D);
    std::vector<PelcoRecord> out;
    parser.feed(0xFF, 1000, 9600, &out);
    parser.feed(0x01, 2000, 9600, &out);
    // The quiet time counts from the last byte at 2000, not the first at 1000: here it is 199999,
    // one below the limit. Counted from the first byte it would be 200999 and a record would
    // already appear.
    parser.idle(2000 + 199999, 200000, &out);
    EXPECT_TRUE(out.empty());
    // Exactly 200000 is enough, so the limit itself counts as quiet.
    parser.idle(2000 + 200000, 200000, &out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, PELCO_RECORD_SHORT);
    EXPECT_EQ(out[0].bytes, (std::vector<uint8_t>{0xFF, 0x01}));
    EXPECT_EQ(parser.pending(), 0u);
}

} // namespace
