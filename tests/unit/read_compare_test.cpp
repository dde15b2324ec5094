// The comparison of reads byte by byte: what the lines say about differing chips, and the
// majority of three reads, including the bytes no two reads agree on.
#include <gtest/gtest.h>

#include "dumpdb/read_compare.h"

using readcmp::Compare;
using readcmp::DescribeDifference;
using readcmp::DescribeUnsettled;
using readcmp::Settle;

// Feeds pairs and triples of strings, standing for chip contents, to Compare and Settle and checks
// both the result and the sentence that the Describe functions build from it. Each table row
// carries its expected line, and an empty line also means that the result has to count as
// identical or complete. A mismatch is traced by the row's first field.
TEST(ReadCompare, LinesForEachKindOfDifference) {
    std::string base(0x12000, '\x11');  // larger than 64K: offsets take five digits
    std::string flips = base;
    // Five changed bytes are one more than the line lists by offset, hence "and 1 more". The last
    // one, at 0x10000, lies past 64K.
    for (size_t at : {size_t{0x10}, size_t{0x11}, size_t{0x200}, size_t{0x300}, size_t{0x10000}})
        flips[at] = '\x13';
    struct Case {
        const char* what;
        bool inFirst;
        std::string first;
        bool inSecond;
        std::string second;
        std::string line;
    };
    const Case cases[] = {
        {"identical", true, "abc", true, "abc", ""},
        {"both absent", false, "", false, "", ""},
        {"one byte", true, "abcd", true, "abXd",
         "PRG differs: 1 byte of 4, at 0x0002 (0x63 A, 0x58 B)."},
        {"more than are listed", true, base, true, flips,
         "PRG differs: 5 bytes of 73728, at 0x00010 (0x11 A, 0x13 B), 0x00011 (0x11 A, 0x13 B), "
         "0x00200 (0x11 A, 0x13 B), 0x00300 (0x11 A, 0x13 B) and 1 more."},
        {"only in the first", true, "abc", false, "", "PRG was sent only by the A."},
        {"only in the second", false, "", true, "abc", "PRG was sent only by the B."},
        {"sizes only", true, "abcd", true, "ab", "PRG differs: the A has 4 bytes, the B 2 bytes."},
        {"sizes and bytes", true, "abcd", true, "aX",
         "PRG differs: the A has 4 bytes, the B 2 bytes; 1 byte of the first 2 differs, at 0x0001 "
         "(0x62 A, 0x58 B)."},
        {"empty chip in both", true, "", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const readcmp::ChipComparison cmp = Compare(c.inFirst, c.first, c.inSecond, c.second);
        // Two absent chips and two empty ones count as identical, just like equal bytes.
        EXPECT_EQ(cmp.Identical(), c.line.empty());
        EXPECT_EQ(DescribeDifference("PRG", cmp, "A", "B"), c.line);
    }
}

TEST(ReadCompare, MajorityOfThreeReads) {
    struct Case {
        const char* what;
        std::string a, b, c;
        std::string data;
        // Bytes where the first two reads differ: settled if the third equals one of them,
        // unsettled if it equals neither.
        size_t settled, unsettled;
        std::string line;
    };
    const Case cases[] = {
        {"the third sides with the first", "abcd", "aXcd", "abcd", "abcd", 1, 0, ""},
        {"the third sides with the second", "abcd", "aXcd", "aXcd", "aXcd", 1, 0, ""},
        // Two reads that agree are not outvoted, even by a third that differs.
        {"the first two agree", "abcd", "abcd", "abcY", "abcd", 0, 0, ""},
        {"all three differ", "abcd", "aXcY", "aZcW", "abcd", 0, 2,
         "PRG: 2 bytes differ in all three reads, at 0x0001 (0x62, 0x58, 0x5A), 0x0003 (0x64, "
         "0x59, 0x57)."},
        {"settled and unsettled", "abcd", "aXcY", "aXcW", "aXcd", 1, 1,
         "PRG: 1 byte differs in all three reads, at 0x0003 (0x64, 0x59, 0x57)."},
        {"sizes differ", "abcd", "abc", "abcd", "abcd", 0, 0,
         "PRG: the three reads differ in size, so nothing is settled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const readcmp::Settlement s = Settle(c.a, c.b, c.c);
        // An unsettled byte keeps the value of the first read: "abcd", "aXcY" and "aXcW" give
        // "aXcd", with X by two votes to one and d from the first read.
        EXPECT_EQ(s.data, c.data);
        EXPECT_EQ(s.settled, c.settled);
        EXPECT_EQ(s.unsettled, c.unsettled);
        // With differing sizes both counts are 0 and the data is the first read, yet the result is
        // not complete. Completeness therefore cannot be told from the unsettled count alone.
        EXPECT_EQ(s.Complete(), c.line.empty());
        EXPECT_EQ(DescribeUnsettled("PRG", s), c.line);
    }
}

TEST(ReadCompare, ChipNamesJoined) {
    // "and" stands before the last name only, and commas part the names before it.
    EXPECT_EQ(readcmp::JoinChipNames({"PRG"}), "PRG");
    EXPECT_EQ(readcmp::JoinChipNames({"PRG", "CHR"}), "PRG and CHR");
    EXPECT_EQ(readcmp::JoinChipNames({"PRG", "CHR", "WRAM"}), "PRG, CHR and WRAM");
}
