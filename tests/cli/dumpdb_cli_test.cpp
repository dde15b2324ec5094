// korvane-cli verify: the dump check of an image file, its lines on standard output and its exit
// codes (0 known and good, 1 a chip or the header does not match, 3 not in the database, 4
// nothing checked).
#include <gtest/gtest.h>

#include "cli_testkit.h"

using clitest::DataFile;
using clitest::Lines;
using clitest::ProgramDir;
using clitest::Result;
using clitest::RunIn;

namespace {

// A linear congruential generator: the same seed gives the same bytes on each run, so the unknown
// image stays the same too. The unsigned arithmetic wraps at 32 bits by definition.
std::string Bytes(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after very
        // few steps; bit 0 would just alternate.
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

// Standard output without the line that tells of the dump database's cache.
std::vector<std::string> Out(const Result& r) {
    // A run that makes the cache prints one line more than a run that finds it. With that line
    // dropped, the expected lines of a case do not depend on which cases ran before it in the same
    // directory.
    std::vector<std::string> lines;
    for (const std::string& line : Lines(r.out))
        if (line.find("dumpdb.cache") == std::string::npos) lines.push_back(line);
    return lines;
}

// An iNES image of mapper 0 with these PRG and CHR.
std::string Image(const std::string& prg, const std::string& chr) {
    // The header counts PRG in units of 16384 bytes and CHR in units of 8192, so an image with one
    // of each gets 1 and 1, and an empty CHR gets 0. The sizes must be whole multiples, or the
    // division drops the rest.
    std::string image = {'N',
                         'E',
                         'S',
                         '\x1A',
                         static_cast<char>(prg.size() / 16384),
                         static_cast<char>(chr.size() / 8192),
                         0x01,
                         0};
    // The eight zeros fill the header up to its 16 bytes; the PRG starts right behind it.
    return image + std::string(8, '\0') + prg + chr;
}

}  // namespace

TEST(CliVerify, ExitCodesAndLines) {
    ProgramDir dir;
    const std::string list = DataFile("dumpdb/test.xml");
    const std::string real = clitest::ReadFile(DataFile("roms/nes15-NTSC.nes"));
    dir.Write("nes15.nes", real);
    std::string changed = real;
    // One bit flipped at offset 100 of the PRG, behind the 16-byte header. The CHR stays as it
    // was, so the verdict has to tell the two chips apart.
    changed[16 + 100] = static_cast<char>(changed[16 + 100] ^ 1);
    dir.Write("changed.nes", changed);
    dir.Write("unknown.nes", Image(Bytes(16384, 101), Bytes(8192, 102)));
    // The header promises 16384 bytes of PRG, but the cut leaves 16 bytes of header and 984 of
    // data.
    dir.Write("short.nes", Image(std::string(16384, '\x11'), "").substr(0, 1000));
    dir.Write("cut.xml", clitest::ReadFile(list).substr(0, 2000));
    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> out;
        const char* err;  // a part of standard error; empty: nothing there
    };
    const Case cases[] = {
        {{"verify", dir.PathOf("nes15.nes"), "--database", list},
         0,
         {"Known dump: nes15 (test image) (homebrew), board NES-NROM-128: PRG matches, CHR "
          "matches."},
         ""},
        {{"verify", dir.PathOf("changed.nes"), "--database", list},
         1,
         {"CHR matches nes15 (test image), PRG does not: 748F3D06 expected."},
         "korvane-cli: verify failed"},
        {{"verify", dir.PathOf("unknown.nes"), "--database", list},
         3,
         {"Not in the dump database (11 cartridges known)."},
         "not in the dump database"},
        {{"verify", dir.PathOf("short.nes"), "--database", list},
         4,
         {"Not checked: " + dir.PathOf("short.nes") +
          ": it is shorter than its header says (16K PRG, 0K CHR)."},
         "korvane-cli: verify: nothing was checked"},
        {{"verify", dir.PathOf("nes15.nes"), "--database", dir.PathOf("none.xml")},
         4,
         {"Not checked: the dump database " + dir.PathOf("none.xml") + " is not there."},
         "korvane-cli: verify: nothing was checked"},
        {{"verify"}, 2, {}, "the image to check is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Result r = RunIn(dir, c.args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_EQ(Out(r), c.out) << r.err;
        // An empty `err` needs a branch of its own: a search for the empty string succeeds in
        // every text and would prove nothing.
        if (*c.err)
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
    // A damaged database: one line, and nothing was checked.
    Result r = RunIn(dir, {"verify", dir.PathOf("nes15.nes"), "--database", dir.PathOf("cut.xml")});
    EXPECT_EQ(r.code, 4);
    ASSERT_EQ(Out(r).size(), 1u) << r.out;
    // A search with rfind from position 0 can match only at the start, so this is a prefix test.
    // The line number after it is left open.
    EXPECT_EQ(
        r.out.rfind(
            "Not checked: the dump database " + dir.PathOf("cut.xml") + " is damaged (line ", 0),
        0u)
        << r.out;
}

TEST(CliVerify, BothHelpsListEveryExitCode) {
    Result sub = clitest::Run({"verify", "--help"}, "/");
    for (const char* line : {"  0  every chip matches", "  1  a chip differs",
                             "  3  the image is not in the dump", "  4  nothing was checked"})
        EXPECT_NE(sub.out.find(line), std::string::npos) << line << "\n" << sub.out;
    Result help = clitest::Run({"--help"}, "/");
    for (const char* part : {"3 not in the dump database", "4 nothing checked"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
}

TEST(CliVerify, TheDatabaseOfTheSettingsIsTheDefault) {
    ProgramDir dir;
    dir.Write("lists/nes.xml", clitest::ReadFile(DataFile("dumpdb/test.xml")));
    dir.WriteIni("[Verify]\nDatabase=lists/nes.xml\n");
    dir.Write("nes15.nes", clitest::ReadFile(DataFile("roms/nes15-NTSC.nes")));
    const std::string known =
        "Known dump: nes15 (test image) (homebrew), board NES-NROM-128: PRG matches, CHR matches.";
    // Without --database the list has to come from the settings, whose relative path names the
    // file under the program directory.
    Result r = RunIn(dir, {"verify", dir.PathOf("nes15.nes")});
    EXPECT_EQ(r.code, 0) << r.err;
    // The cache is made in the program directory, and the second run reads it.
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{known, "Wrote " + dir.PathOf("dumpdb.cache")}));
    Result again = RunIn(dir, {"verify", dir.PathOf("nes15.nes")});
    EXPECT_EQ(again.code, 0) << again.err;
    // The whole output is compared here, not Out(): the absence of the "Wrote" line is what shows
    // that the cache was not made again.
    EXPECT_EQ(Lines(again.out), (std::vector<std::string>{known}));
}
