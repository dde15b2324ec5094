// The dump check's verdicts: which cartridge the chips are, what does not match, overdumps, and
// the board and mirroring notes; images read for the check, the command-line check's exit codes
// and the settings.
#include <gtest/gtest.h>

#include "dumpdb/dumpdb_verify.h"
#include "dumpdb_testkit.h"
#include "harness.h"
#include "platform/sys/profile.h"
#include "state/settings.h"

using dbtest::Pattern;
using dumpdb::Mirroring;
using dumpdb::Outcome;
using Lines = std::vector<std::string>;

namespace {

// Expected first line for the chips Pattern(1, 32768) and Pattern(2, 8192) with vertical
// mirroring. The list has a Japanese entry with the same two chips, so the mirroring decides that
// the European one is named first. The direct check and the image file check both compare against
// this text.
const char* const kOne =
    "Known dump: Korvane Test One (Europe) (2024, Test House), board "
    "NES-NROM-256: PRG matches, CHR matches.";

// Flips the lowest bit, so the byte differs from the original whatever its value was, and the size
// stays the same. The data is taken by value, which leaves the caller's string intact for
// comparison; `at` must lie inside it.
std::string Changed(std::string data, size_t at) {
    data[at] = static_cast<char>(data[at] ^ 0x01);
    return data;
}

// Gives the CRC-32 the way the verdict lines print it: eight upper-case digits with leading zeros,
// which with the terminator take 9 of the 12 bytes. Expectations for altered data use it, while
// the checksums of listed chips stand as literals and so pin the values themselves.
std::string HexCrc(const std::string& data) {
    char text[12];
    snprintf(text, sizeof text, "%08X", dumpdb::Crc32(data.data(), data.size()));
    return text;
}

// The PRG of the cartridge listed as two chips, with one byte of its second chip changed.
const std::string kTwoChips = Pattern(6, 65536) + Pattern(7, 65536);
// Offset 65536 + 10 is byte 10 of the second 64K chip. The first chip stays as listed, so a lookup
// chip by chip can still recognise the cartridge. This must stay below kTwoChips, because
// namespace-scope objects in one source file are initialised from top to bottom.
const std::string kSecondChipChanged = Changed(kTwoChips, 65536 + 10);
// The dumped checksum covers the second chip alone, from offset 65536 to the end, not the whole
// 128K PRG. In "64K at 64K" the first number is the chip's size and the second its offset in the
// PRG.
const std::string kSecondChipLine =
    "PRG differs from Korvane Two Chips (Other House) in chip 2 of "
    "2 (64K at 64K): " +
    HexCrc(kSecondChipChanged.substr(65536)) + " dumped, 9477F3ED expected.";

}  // namespace

// Each row is one dump handed straight to dumpdb::Verify along with the parsed test list. The
// whole vector of lines is compared, so an extra note, a missing one or a changed order fails just
// as a wrong outcome does.
TEST(DumpDbVerify, Verdicts) {
    const dumpdb::Database db = dbtest::ParseTestList();
    const std::string one = Pattern(1, 32768), oneChr = Pattern(2, 8192);
    const std::string small = Pattern(3, 16384), smallChr = Pattern(4, 8192);
    // Builds a PRG with the listed CRC-32 but other contents. Byte 100 is flipped first, then
    // ForceCrc rewrites bytes 32764 to 32767 until the checksum is that of the original. The
    // flipped byte must lie before those four: a change inside them would simply be overwritten,
    // giving back the original data and a true match.
    std::string forged = Changed(one, 100);
    dbtest::ForceCrc(forged, dumpdb::Crc32(one.data(), one.size()));
    struct Case {
        const char* what;
        // An empty chr stands for a dump without CHR. That is right for a CHR RAM board and a
        // mismatch for a cartridge listed with a CHR chip; the table has both.
        std::string prg, chr;
        Mirroring mirroring;
        // The row for the clone passes -1 together with Mirroring::kUnknown and expects no note on
        // board or mirroring: what the dump does not know is not reported as a difference.
        int mapper;
        Outcome outcome;
        Lines lines;
    };
    const Mirroring V = Mirroring::kVertical, H = Mirroring::kHorizontal;
    // The outcome here speaks of the chips alone. Overdumped data, another mapper or other
    // mirroring add lines but leave kMatch, as in the row with mapper 3 and vertical mirroring
    // against a listed mapper 0 and horizontal. Copies are counted by size: four times 16K is 64K,
    // reported as 4 copies with a real size of 16K. The rows depend on the seeds in the test list
    // and on its 11 cartridges, so a change to that list means changing the texts here.
    const Case cases[] = {
        {"every chip of one cartridge",
         one,
         oneChr,
         V,
         0,
         Outcome::kMatch,
         {kOne, "Also listed as: Korvane Test One (Japan)."}},
        // Of two entries with the same chips, the one whose mirroring the dump has.
        {"the entry that agrees",
         one,
         oneChr,
         H,
         0,
         Outcome::kMatch,
         {"Known dump: Korvane Test One (Japan) (2023, Test House), board HVC-NROM-256: PRG "
          "matches, CHR matches.",
          "Also listed as: Korvane Test One (Europe)."}},
        {"a clone sharing the CHR",
         Pattern(9, 32768),
         oneChr,
         Mirroring::kUnknown,
         -1,
         Outcome::kMatch,
         {"Known dump: Korvane Test One (USA, Rev A) (2025, Test House), board NES-NROM-256: PRG "
          "matches, CHR matches."}},
        {"a changed PRG byte",
         Changed(one, 0x1234),
         oneChr,
         V,
         0,
         Outcome::kMismatch,
         {"CHR matches Korvane Test One (Europe), PRG does not: 6AE2712B expected."}},
        {"a changed CHR byte",
         one,
         Changed(oneChr, 8191),
         V,
         0,
         Outcome::kMismatch,
         {"PRG matches Korvane Test One (Europe), CHR does not: 236EA6E2 expected."}},
        {"no CHR dumped",
         one,
         "",
         V,
         0,
         Outcome::kMismatch,
         {"PRG matches Korvane Test One (Europe), CHR does not: 236EA6E2 expected (8K; none "
          "dumped)."}},
        {"the CHR of another cartridge",
         one,
         smallChr,
         V,
         0,
         Outcome::kMismatch,
         {"PRG matches Korvane Test One (Europe), CHR does not: 236EA6E2 expected.",
          "CHR matches Korvane Small & Mirrored."}},
        {"the chip itself",
         small,
         smallChr,
         H,
         0,
         Outcome::kMatch,
         {"Known dump: Korvane Small & Mirrored (2024, Test House), board NES-NROM-128: PRG "
          "matches, CHR matches."}},
        {"overdumped twice",
         small + small,
         smallChr,
         H,
         0,
         Outcome::kMatch,
         {"Known dump: Korvane Small & Mirrored (2024, Test House), board NES-NROM-128: PRG "
          "matches, CHR matches.",
          "PRG is overdumped: the 32K dumped are 2 copies of 16K; the real size is 16K."}},
        {"PRG and CHR overdumped",
         small + small + small + small,
         smallChr + smallChr,
         H,
         0,
         Outcome::kMatch,
         {"Known dump: Korvane Small & Mirrored (2024, Test House), board NES-NROM-128: PRG "
          "matches, CHR matches.",
          "PRG is overdumped: the 64K dumped are 4 copies of 16K; the real size is 16K.",
          "CHR is overdumped: the 16K dumped are 2 copies of 8K; the real size is 8K."}},
        {"a short dump",
         small.substr(0, 8192),
         smallChr,
         H,
         0,
         Outcome::kMismatch,
         {"CHR matches Korvane Small & Mirrored, PRG does not: 202A272B expected (16K; 8K "
          "dumped)."}},
        {"CHR RAM",
         Pattern(5, 131072),
         "",
         V,
         2,
         Outcome::kMatch,
         {"Known dump: Korvane Test Three (2023), board NES-UNROM: PRG matches, no CHR ROM."}},
        {"CHR dumped from a CHR RAM board",
         Pattern(5, 131072),
         oneChr,
         V,
         2,
         Outcome::kMismatch,
         {"PRG matches Korvane Test Three, CHR does not: Korvane Test Three has no CHR ROM.",
          "CHR matches Korvane Test One (Europe)."}},
        {"two PRG chips",
         Pattern(6, 65536) + Pattern(7, 65536),
         Pattern(8, 32768),
         Mirroring::kMapperControlled,
         1,
         Outcome::kMatch,
         {"Known dump: Korvane Two Chips (Other House), board NES-SNROM: PRG matches, CHR "
          "matches."}},
        // The chips of a cartridge listed as several are looked up one by one too.
        {"the second of two PRG chips changed",
         kSecondChipChanged,
         Pattern(8, 32768),
         Mirroring::kMapperControlled,
         1,
         Outcome::kMismatch,
         {"CHR matches Korvane Two Chips, PRG does not: " + HexCrc(kTwoChips) + " expected.",
          kSecondChipLine}},
        {"the second of two PRG chips changed, no CHR dumped",
         kSecondChipChanged,
         "",
         Mirroring::kMapperControlled,
         1,
         Outcome::kMismatch,
         {kSecondChipLine}},
        {"board and mirroring differ",
         small,
         smallChr,
         V,
         3,
         Outcome::kMatch,
         {"Known dump: Korvane Small & Mirrored (2024, Test House), board NES-NROM-128: PRG "
          "matches, CHR matches.",
          "Board differs: the database says NES-NROM-128 (mapper 0) for Korvane Small & "
          "Mirrored; the dump is mapper 3.",
          "Mirroring differs: the database says horizontal for Korvane Small & Mirrored; the dump "
          "has vertical."}},
        {"a chip the list marks as a bad dump",
         Pattern(12, 32768),
         Pattern(13, 8192),
         Mirroring::kUnknown,
         0,
         Outcome::kMatch,
         {"Known dump: Korvane Patched Prototype (2021, Test House), board NES-NROM-256: PRG "
          "matches, CHR matches.",
          "The database marks its CHR of Korvane Patched Prototype as a bad dump."}},
        {"a chip the list has no dump of",
         Pattern(14, 32768),
         Pattern(15, 8192),
         Mirroring::kUnknown,
         0,
         Outcome::kNotKnown,
         {"CHR matches Korvane Lost Chip, PRG does not: the database has no checksum of the "
          "whole PRG."}},
        {"the right CRC-32 but not the SHA-1",
         forged,
         oneChr,
         V,
         0,
         Outcome::kMismatch,
         {"CHR matches Korvane Test One (Europe), PRG does not: 6AE2712B expected.",
          "PRG has the CRC-32 of Korvane Test One (Europe) but not its SHA-1."}},
        {"unknown",
         Pattern(99, 32768),
         Pattern(98, 8192),
         V,
         0,
         Outcome::kNotKnown,
         {"Not in the dump database (11 cartridges known)."}},
        {"unknown with equal halves",
         Pattern(99, 16384) + Pattern(99, 16384),
         "",
         V,
         0,
         Outcome::kNotKnown,
         {"Not in the dump database (11 cartridges known).",
          "PRG's halves are equal: it may be overdumped, the real size 16K."}},
        {"a blank read",
         std::string(32768, '\xFF'),
         std::string(8192, '\0'),
         V,
         0,
         Outcome::kNotKnown,
         {"Not in the dump database (11 cartridges known).",
          "PRG repeats the same 256 bytes throughout: the cartridge may not have been read (is it "
          "seated well?).",
          "CHR repeats the same 256 bytes throughout: the cartridge may not have been read (is it "
          "seated well?)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Dumped for each row, so that no field carries over from the row before.
        dumpdb::Dumped dumped;
        dumped.prg = c.prg;
        dumped.chr = c.chr;
        dumped.mirroring = c.mirroring;
        dumped.mapper = c.mapper;
        dumpdb::Verdict v = dumpdb::Verify(db, dumped);
        // Lines are compared before the outcome, and both with EXPECT, so a failing row shows its
        // text as well as its verdict and the remaining rows still run.
        EXPECT_EQ(v.lines, c.lines);
        EXPECT_EQ(v.outcome, c.outcome);
    }
}

// The values 0, 1, 3 and 5 differ in their low three bits. 0xF8 has those three clear and the
// upper five set, and must give the same as 0x00: the upper bits do not change the answer.
TEST(DumpDbVerify, MirroringByteOfTheDumpStream) {
    EXPECT_EQ(dumpdb::MirroringOfDumpByte(0x00), Mirroring::kVertical);
    EXPECT_EQ(dumpdb::MirroringOfDumpByte(0x01), Mirroring::kHorizontal);
    EXPECT_EQ(dumpdb::MirroringOfDumpByte(0x03), Mirroring::kFourScreen);
    EXPECT_EQ(dumpdb::MirroringOfDumpByte(0x05), Mirroring::kMapperControlled);
    EXPECT_EQ(dumpdb::MirroringOfDumpByte(0xF8), Mirroring::kVertical);
}

// Starts from well-formed iNES images and alters single header bytes, then checks what
// ReadNesImage takes from each. The header is 16 bytes: byte 6 holds flags and the low four mapper
// bits, byte 7 the next four.
TEST(DumpDbVerify, ImagesAreReadFromTheirHeaders) {
    const std::string prg = Pattern(1, 32768), chr = Pattern(2, 8192);
    std::string trainer = dbtest::NesImage(prg, chr, 0, true);
    // Bit 2 of byte 6 announces a 512-byte trainer between the header and the PRG, hence the
    // insertion at offset 16. The flag and the bytes belong together: with just one of them, the
    // PRG would be read from the wrong offset.
    trainer[6] = static_cast<char>(trainer[6] | 0x04);
    trainer.insert(16, std::string(512, '\x55'));
    std::string nes2 = dbtest::NesImage(prg, chr, 0x42, false);
    // Bits 2 and 3 of byte 7 reading binary 10 mark a NES 2.0 header. Under that mark the low half
    // of byte 8 supplies mapper bits 8 to 11, so 0x100 joins 0x40 from byte 7 and 0x02 from byte
    // 6.
    nes2[7] = static_cast<char>(nes2[7] | 0x08);
    nes2[8] = 0x01;  // mapper 0x142
    // The header says mapper 0x42, but the row expects 2: with text in bytes 8 to 15, just the low
    // four bits from byte 6 count.
    std::string dated = dbtest::NesImage(prg, chr, 0x42, false);
    dated.replace(8, 8, "DiskDude");  // text in the tail: the mapper's high half is not trusted
    std::string four = dbtest::NesImage(prg, "", 4, true);
    // Bit 3 of byte 6 means four-screen. The image was made with the vertical flag set as well, so
    // the row also shows that four-screen wins over it.
    four[6] = static_cast<char>(four[6] | 0x08);
    struct Case {
        const char* what;
        std::string image;
        std::string problem;  // empty: read
        std::string chr;
        int mapper;
        Mirroring mirroring;
    };
    // The whole image would be 16 + 32768 + 8192 = 40976 bytes, so cutting it at 40000 loses the
    // end of the CHR. "NES" is shorter than a header, whereas the "UNIF" row has 64 bytes and is
    // refused for its signature. In rows with a problem the last three values are placeholders, as
    // the loop does not compare them.
    const Case cases[] = {
        {"plain", dbtest::NesImage(prg, chr, 1, false), "", chr, 1, Mirroring::kHorizontal},
        {"trainer", trainer, "", chr, 0, Mirroring::kVertical},
        {"NES 2.0", nes2, "", chr, 0x142, Mirroring::kHorizontal},
        {"old header text", dated, "", chr, 2, Mirroring::kHorizontal},
        {"four-screen, CHR RAM", four, "", "", 4, Mirroring::kFourScreen},
        {"cut short", dbtest::NesImage(prg, chr, 0, true).substr(0, 40000),
         "it is shorter than its header says (32K PRG, 8K CHR)", "", 0, Mirroring::kUnknown},
        {"no PRG", dbtest::NesImage("", chr, 0, true), "it holds no PRG ROM", "", 0,
         Mirroring::kUnknown},
        {"not an image", "NES", "not an iNES image", "", 0, Mirroring::kUnknown},
        {"another signature", "UNIF" + std::string(60, '\0'), "not an iNES image", "", 0,
         Mirroring::kUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dumpdb::Dumped d;
        std::string problem;
        bool read = dumpdb::ReadNesImage(c.image, &d, &problem);
        EXPECT_EQ(problem, c.problem);
        // The return value and the problem text must agree: true goes with an empty text, false
        // with a reason.
        EXPECT_EQ(read, c.problem.empty());
        // After a refusal the contents of the Dumped are not looked at, so this test promises
        // nothing about them.
        if (!read) continue;
        EXPECT_EQ(d.prg, prg);
        EXPECT_EQ(d.chr, c.chr);
        EXPECT_EQ(d.mapper, c.mapper);
        EXPECT_EQ(d.mirroring, c.mirroring);
    }
}

// Runs the check on files, from the image's path to the exit code. Unlike the outcome of
// dumpdb::Verify, the code also fails a known cartridge whose header or size disagrees with the
// list, and a file that is missing or cannot be read gives kVerifyNotChecked rather than a
// failure.
TEST(DumpDbVerify, ImageFileExitCodes) {
    harness::Harness h;
    const std::string list = dbtest::TestList();
    h.WriteFile("one.nes", dbtest::NesImage(Pattern(1, 32768), Pattern(2, 8192), 0, true));
    h.WriteFile("changed.nes",
                dbtest::NesImage(Changed(Pattern(1, 32768), 5), Pattern(2, 8192), 0, true));
    h.WriteFile("unknown.nes", dbtest::NesImage(Pattern(77, 16384), "", 0, true));
    // 100 bytes are the 16-byte header and 84 bytes of PRG, while the header still promises 32K;
    // without CHR the message says 0K CHR.
    h.WriteFile("cut.nes", dbtest::NesImage(Pattern(1, 32768), "", 0, true).substr(0, 100));
    h.WriteFile("cut.xml", dbtest::Slurp(list).substr(0, 500));
    const std::string small = Pattern(3, 16384), smallChr = Pattern(4, 8192);
    // This image and the next each get one header field wrong. Here the mapper is 3 but the
    // mirroring is horizontal as listed, so a single line on the board is expected; the next keeps
    // mapper 0 and has the wrong mirroring.
    h.WriteFile("mapper3.nes", dbtest::NesImage(small, smallChr, 3, false));
    h.WriteFile("vertical.nes", dbtest::NesImage(small, smallChr, 0, true));
    h.WriteFile("overdump.nes", dbtest::NesImage(small + small, smallChr, 0, false));
    h.WriteFile("twochips.nes", dbtest::NesImage(kSecondChipChanged, "", 1, false));
    // A list with one cartridge, for the singular in "1 cartridge known". Its chip is 16 bytes
    // long, so the 16K of unknown.nes cannot be it.
    h.WriteFile("one-only.xml",
                "<softwarelist name=\"nes\"><software name=\"a\"><description>A</description>"
                "<part name=\"cart\" interface=\"nes_cart\"><dataarea name=\"prg\" "
                "size=\"16\"><rom name=\"a.prg\" size=\"16\" crc=\"00000000\" offset=\"0\"/>"
                "</dataarea></part></software></softwarelist>");
    struct Case {
        std::string image;
        std::string database;
        int code;
        Lines lines;
    };
    const Case cases[] = {
        {h.PathOf("one.nes"),
         list,
         kVerifyMatch,
         {kOne, "Also listed as: Korvane Test One (Japan)."}},
        {h.PathOf("changed.nes"),
         list,
         kVerifyFailed,
         {"CHR matches Korvane Test One (Europe), PRG does not: 6AE2712B expected."}},
        {h.PathOf("unknown.nes"),
         list,
         kVerifyNotKnown,
         {"Not in the dump database (11 cartridges known)."}},
        {h.PathOf("unknown.nes"),
         h.PathOf("one-only.xml"),
         kVerifyNotKnown,
         {"Not in the dump database (1 cartridge known)."}},
        // Known chips, but what the header or the size says is not the cartridge's.
        {h.PathOf("mapper3.nes"),
         list,
         kVerifyFailed,
         {"Known dump: Korvane Small & Mirrored (2024, Test House), board NES-NROM-128: PRG "
          "matches, CHR matches.",
          "Board differs: the database says NES-NROM-128 (mapper 0) for Korvane Small & "
          "Mirrored; the image is mapper 3."}},
        {h.PathOf("vertical.nes"),
         list,
         kVerifyFailed,
         {"Known dump: Korvane Small & Mirrored (2024, Test House), board NES-NROM-128: PRG "
          "matches, CHR matches.",
          "Mirroring differs: the database says horizontal for Korvane Small & Mirrored; the "
          "image has vertical."}},
        {h.PathOf("overdump.nes"),
         list,
         kVerifyFailed,
         {"Known dump: Korvane Small & Mirrored (2024, Test House), board NES-NROM-128: PRG "
          "matches, CHR matches.",
          "PRG is overdumped: the 32K dumped are 2 copies of 16K; the real size is 16K."}},
        {h.PathOf("twochips.nes"), list, kVerifyFailed, {kSecondChipLine}},
        {h.PathOf("cut.nes"),
         list,
         kVerifyNotChecked,
         {"Not checked: " + h.PathOf("cut.nes") +
          ": it is shorter than its header says (32K PRG, 0K CHR)."}},
        {h.PathOf("none.nes"),
         list,
         kVerifyNotChecked,
         {"Not checked: " + h.PathOf("none.nes") + " is not there."}},
        {h.PathOf("one.nes"),
         h.PathOf("none.xml"),
         kVerifyNotChecked,
         {"Not checked: the dump database " + h.PathOf("none.xml") + " is not there."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // The old line must be gone afterwards: VerifyImageFile replaces what the vector held and
        // does not append to it.
        Lines lines = {"left from before"};
        EXPECT_EQ(VerifyImageFile(c.image, c.database, &lines), c.code);
        EXPECT_EQ(lines, c.lines);
    }
    // Checked apart from the table because the message ends in a line number that depends on where
    // the list was cut; just the text before that number is compared.
    Lines lines;
    EXPECT_EQ(VerifyImageFile(h.PathOf("one.nes"), h.PathOf("cut.xml"), &lines), kVerifyNotChecked);
    // An assertion that ends the test, since lines[0] below must not be read from an empty vector.
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // that the line begins with this text.
    EXPECT_EQ(
        lines[0].rfind(
            "Not checked: the dump database " + h.PathOf("cut.xml") + " is damaged (line ", 0),
        0u)
        << lines[0];
}

// First checks what the settings become when read from several files, then that writing them back
// stores a value once it was changed and leaves the file alone before that.
TEST(DumpDbVerify, SettingsFollowTheDatabaseUntilSet) {
    // The settings are globals shared by the tests of this process. The destructor resets them
    // even when an ASSERT leaves the test early.
    dbtest::SettingsReset reset;
    harness::Harness h;
    h.WriteFile("lists/nes.xml", dbtest::Slurp(dbtest::TestList()));
    struct Case {
        const char* ini;
        int enabled;
        // A relative path is resolved against the harness directory, an absolute one is kept as it
        // is, and without the key the packaged list is used.
        std::string path;
    };
    // Enabled=1 stays on although its database does not exist: an explicit setting is not
    // overruled by the missing file. Enabled=2 must give 0 whether or not the packaged list is
    // installed. The last row has neither key, so its expectation depends on the machine the test
    // runs on.
    const Case cases[] = {
        // Without the key, on when the file is there.
        {"[Verify]\nDatabase=lists/nes.xml\n", 1, h.PathOf("lists/nes.xml")},
        {"[Verify]\nDatabase=lists/none.xml\n", 0, h.PathOf("lists/none.xml")},
        {"[Verify]\nEnabled=0\nDatabase=lists/nes.xml\n", 0, h.PathOf("lists/nes.xml")},
        {"[Verify]\nEnabled=1\nDatabase=/nowhere/nes.xml\n", 1, "/nowhere/nes.xml"},
        {"[Verify]\nEnabled=2\n", 0, kPackagedDumpDatabase},
        {"", dbtest::RealListInstalled() ? 1 : 0, kPackagedDumpDatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        h.WriteIni(c.ini);
        ReadVerifySettings(sys::IniFile(h.PathOf("USB Korvane.ini")));
        EXPECT_EQ(VerifyEnabled, c.enabled);
        EXPECT_EQ(DumpDatabasePath(), c.path);
    }

    // Untouched settings are not written, so that they keep following the file; nor are
    // settings never read.
    h.WriteIni("[USB Korvane]\nSaveCRC=1\n");
    sys::IniFile ini(h.PathOf("USB Korvane.ini"));
    // The value -1 means that the settings were never read. The first write below happens in this
    // state, the second after a read has filled in derived values; neither may add anything to the
    // file.
    VerifyEnabled = -1;
    VerifyDatabase.clear();
    WriteVerifySettings(ini);
    ReadVerifySettings(ini);
    WriteVerifySettings(ini);
    ASSERT_TRUE(ini.Save());
    // Comparing the whole file also catches an empty [Verify] section, which a lookup of the keys
    // would miss.
    EXPECT_EQ(h.ReadFile("USB Korvane.ini"), "[USB Korvane]\nSaveCRC=1\n");
    // Changed ones are, and once there they stay.
    VerifyEnabled = 1 - VerifyEnabled;
    // A relative path, which must reach the file as typed and not in the resolved form that
    // DumpDatabasePath returns.
    VerifyDatabase = "lists/nes.xml";
    WriteVerifySettings(ini);
    ASSERT_TRUE(ini.Save());
    // Opened anew from disk, so that the values come from the saved file and not from the object
    // that wrote them.
    sys::IniFile again(h.PathOf("USB Korvane.ini"));
    EXPECT_EQ(again.GetString("Verify", "Database", "?"), "lists/nes.xml");
    EXPECT_EQ(again.GetInt("Verify", "Enabled", -1), VerifyEnabled);
    // lists/nes.xml exists in the harness directory, so 1 is also what would be derived without
    // the key. The key must be kept all the same: if it were dropped as redundant, the read below
    // would give its default of -1.
    VerifyEnabled = 1;
    WriteVerifySettings(again);
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(sys::IniFile(h.PathOf("USB Korvane.ini")).GetInt("Verify", "Enabled", -1), 1);
}
