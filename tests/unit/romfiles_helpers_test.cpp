// The small rules of the ROM tools: path joining, derived names, typed numbers, chip layouts.
#include <gtest/gtest.h>

#include <climits>

#include "romfiles/answers.h"
#include "romfiles/chip_layout.h"
#include "romfiles/misc.h"
#include "romfiles/names.h"

// Calls the helpers behind the ROM tools directly, with no dialogs and no files, and compares what
// they return with exact values. The tests share no state, so each can be read alone: names first,
// then typed answers, then chip layouts. Tables carry the edge cases, such as empty, signed,
// overflowing and malformed text.
TEST(RomFileNames, Strjoin3JoinsAndMayReuseItsBuffer) {
    std::string path = "stale";
    // The addresses are compared because the function must return the buffer it was given, not a
    // copy; the old "stale" text must be gone.
    EXPECT_EQ(&strjoin3(path, "/roms/", "game", ".nes"), &path);
    EXPECT_EQ(path, "/roms/game.nes");
    // The buffer as the first part: a directory and a name appended to it.
    strjoin3(path, path, "x", ".prg");
    EXPECT_EQ(path, "/roms/game.nesx.prg");
}

TEST(RomFileNames, BaseNamesOfMakeAndSplit) {
    struct Case {
        const char* name;
        const char* make;
        const char* split;
    } cases[] = {
        {"game.prg", "game", "game"},
        {"my.game.prg", "my.game", "my.game"},
        {"game", "game", "game"},
        {".prg", ".prg", ""},  // Make keeps a name whose only '.' comes first
        {"a.", "a", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakeBaseName(c.name), c.make);
        EXPECT_EQ(SplitBaseName(c.name), c.split);
    }
}

TEST(RomFileNames, BankNamesHaveThreeUpperCaseHexDigits) {
    struct Case {
        int bank;
        const char* name;
    } cases[] = {{0, "/d/g.prg.000"},
                 {3, "/d/g.prg.003"},
                 {26, "/d/g.prg.01A"},
                 {0xABC, "/d/g.prg.ABC"},
                 {4095, "/d/g.prg.FFF"}};
    // The number is padded to three digits: 26 is 0x1A and gives .01A, and 4095 is 0xFFF, the
    // largest value three digits can hold.
    for (const auto& c : cases) EXPECT_EQ(BankFileName("/d/g.prg", c.bank), c.name);
}

TEST(RomFileNames, OnlyLettersAndDigitsMayEndAPieceName) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        EXPECT_EQ(IsSafeNameChar(static_cast<uint8_t>(c)), alnum) << c;
    }
    const uint8_t id[4] = {'P', 'R', 'G', 0x01};
    // The unprintable byte 0x01 becomes four visible characters: a backslash, an x and two
    // hexadecimal digits.
    EXPECT_EQ(PrintableId(id), "PRG\\x01");
}

// Decimal digits are read up to the first other character, so "12abc" gives 12 and "0x10" stops at
// the x and gives 0. Without digits the result is 0, and numbers beyond the range of int stop at
// its limits.
TEST(TypedNumbers, MapperNumbers) {
    struct Case {
        const char* answer;
        int mapper;
    } cases[] = {
        {"4", 4},
        {"69", 69},
        {"-1", -1},
        {"+7", 7},
        {"  12", 12},
        {"12abc", 12},
        {"abc", 0},
        {"-", 0},
        {"0x10", 0},
        {"999", 999},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseMapperNumber(c.answer), c.mapper) << c.answer;
}

TEST(TypedNumbers, BankSizesInCNotation) {
    struct Case {
        const char* answer;
        bool number;
        long long size;
    } cases[] = {
        {"8192", true, 8192}, {"0x2000", true, 8192}, {"010", true, 8},  {"  16", true, 16},
        {"0", true, 0},       {"-5", true, -5},       {"16k", true, 16}, {"k16", false, 0},
        {"   ", false, 0},    {"", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects -999, so a call that reports a number without storing it fails. The
        // return value tells a typed "0" from text without a number.
        long long size = -999;
        EXPECT_EQ(ParseBankSize(c.answer, &size), c.number) << c.answer;
        if (c.number) {
            EXPECT_EQ(size, c.size) << c.answer;
        }
    }
}

// Number n sets bit n: "0 1 5" gives 1 + 2 + 32 = 0x23. Numbers outside 0 to 31 set no bit, and a
// word without a number is passed over without ending the list.
TEST(TypedNumbers, ControllerMasks) {
    struct Case {
        const char* answer;
        uint32_t mask;
    } cases[] = {
        {"0 1 5", 0x23}, {"4", 0x10},        {"5 0", 0x21},  {"  0   2  ", 0x05},
        {"x 3", 0x08},   {"3x", 0x08},       {"32 1", 0x02}, {"31", 0x80000000u},
        {"-1 2", 0x04},  {"99999999999", 0}, {"0\t1", 0x03}, {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseControllerMask(c.answer), c.mask) << c.answer;
}

// A record has six characters: P or C, a decimal digit, and four hexadecimal digits counting units
// of 256 bytes. In P00080 the count is 0x0080 = 128, so 128 * 256 = 32768 bytes.
TEST(ChipLayouts, RecordsAreReadBackToBack) {
    ChipLayout l = ReadChipLayout("P00080C00040");
    ASSERT_TRUE(l.bad.empty());
    ASSERT_EQ(l.records.size(), 2u);
    EXPECT_FALSE(l.records[0].chr);
    EXPECT_EQ(l.records[0].number, 0);
    EXPECT_EQ(l.records[0].bytes, 32768u);
    EXPECT_TRUE(l.records[1].chr);
    EXPECT_EQ(l.records[1].bytes, 16384u);

    struct Case {
        const char* text;
        size_t records;
        const char* bad;
        uint32_t firstBytes;
    } cases[] = {
        {"", 0, "", 0},
        {"P0008", 0, "", 0},          // no complete record
        {"P000a0", 1, "", 40960},     // hexadecimal in either case
        {"P000A0xyz", 1, "", 40960},  // a short tail is ignored
        {"P9FFFF", 1, "", 0xFFFF * 256u},
        {"X00080", 0, "X00080", 0},
        {"PA0080", 0, "PA0080", 0},  // the number is a decimal digit
        {"P00080C0004G", 0, "C0004G", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ChipLayout r = ReadChipLayout(c.text);
        EXPECT_EQ(r.records.size(), c.records);
        // A refused record also discards the valid ones before it: P00080C0004G gives no records,
        // and bad holds the six characters C0004G.
        EXPECT_EQ(r.bad, c.bad);
        if (c.records > 0) {
            EXPECT_EQ(r.records[0].bytes, c.firstBytes);
        }
    }
}
