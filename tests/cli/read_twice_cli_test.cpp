// korvane-cli and reads that must agree: dump --read-twice on a cartridge behind the virtual
// console's dirty contact (reads that differ: standard error and exit 1; a third read that
// settles: exit 0 and the cartridge's image), and verify --against between two images.
#include <gtest/gtest.h>

#include "cli_testkit.h"

using clitest::Has;
using clitest::ProgramDir;
using clitest::Result;
using clitest::RunIn;

namespace {

// The settings: the virtual console with the demo cartridge, behind a contact whose bit 2 flips
// on `chance` in a million reads of PRG.
std::string Settings(int chance) {
    // The CPU sees the cartridge's PRG at 0x8000 to 0xFFFF, and the mask 0x04 is bit 2. The seed
    // is the same for each chance. A chance of 0 gives a clean contact; 2000 means about 33
    // flipped bytes in 16384 (16384 * 2000 / 1000000).
    return "[Virtual Console]\nEnabled=1\nCartridge=demo.nes\nDirtyBus=cpu\nDirtyFrom=0x8000\n"
           "DirtyTo=0xFFFF\nDirtyBits=0x04\nDirtySeed=3\nDirtyChance=" +
           std::to_string(chance) + "\n";
}

// The name "demo" decides the files the tests look for afterwards, such as Parts/demo.prg,
// Parts/demo.2.prg and Finished/demo.nes.
std::vector<std::string> Dump(std::vector<std::string> more) {
    std::vector<std::string> args = {"dump", "--plugin", "NES-NROM", "--name", "demo"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

}  // namespace

TEST(CliReadTwice, IdenticalReadsAreToldAndTheDumpGoesOn) {
    ProgramDir dir;
    // Asked for by the flag, or by the settings file.
    struct Case {
        std::string ini;
        std::vector<std::string> more;
    };
    const Case cases[] = {{Settings(0), {"--read-twice"}},
                          {Settings(0) + "[Dump]\nReadTwice=1\n", {}}};
    for (const Case& c : cases) {
        dir.WriteIni(c.ini);
        Result r = RunIn(dir, Dump(c.more));
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // The newline inside the pattern requires the two lines to follow each other directly.
        EXPECT_TRUE(Has(r.out, "Read twice: PRG and CHR identical.\nDump complete!")) << r.out;
        // Compared inside EXPECT_TRUE, so that a failure does not print two binary images.
        EXPECT_TRUE(dir.Read("Finished/demo.nes") == dir.Read("demo.nes"));
        EXPECT_FALSE(dir.Exists("Parts/demo.2.prg"));
    }
    // Without either, one read.
    dir.WriteIni(Settings(0));
    Result r = RunIn(dir, Dump({}));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_FALSE(Has(r.out, "Read twice")) << r.out;
}

TEST(CliReadTwice, ReadsThatDifferGoToStandardErrorWithExitOne) {
    ProgramDir dir;
    // With about 33 flips in 16K, two reads that happen to agree are practically ruled out.
    dir.WriteIni(Settings(2000));
    Result r = RunIn(dir, Dump({"--read-twice"}));
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "PRG differs: ")) << r.out;
    EXPECT_TRUE(Has(r.err, "The two reads of the cartridge differ")) << r.err;
    EXPECT_TRUE(Has(r.err, "PRG differs: ")) << r.err;
    EXPECT_TRUE(Has(r.err, "korvane-cli: dump failed")) << r.err;
    // The dirty contact is on the CPU bus, while CHR is read over the PPU bus, so the CHR reads
    // must agree.
    EXPECT_FALSE(Has(r.out + r.err, "CHR differs")) << r.out;
    EXPECT_FALSE(dir.Exists("Finished/demo.nes"));
    // Both reads stay, raw, and are listed.
    EXPECT_TRUE(Has(r.out, "Wrote " + dir.PathOf("Parts/demo.prg"))) << r.out;
    EXPECT_TRUE(Has(r.out, "Wrote " + dir.PathOf("Parts/demo.2.prg"))) << r.out;
    EXPECT_TRUE(dir.Read("Parts/demo.prg") != dir.Read("Parts/demo.2.prg"));
}

TEST(CliReadTwice, AThirdReadSettlesAndTheImageIsTheCartridges) {
    ProgramDir dir;
    // The rate is low so that the majority is right. If the flips are independent, two of three
    // reads flip the same byte with a chance of about 3 * 0.0003 * 0.0003 = 0.00000027, or roughly
    // 1 in 226 over 16384 bytes.
    dir.WriteIni(Settings(300));
    Result r = RunIn(dir, Dump({"--read-twice", "--third-read"}));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out,
                    "settled by majority; the images are made from the settled data.\n"
                    "Dump complete!"))
        << r.out;
    // Success does not silence the notice: it stands on standard error as well, although the exit
    // code is 0.
    EXPECT_TRUE(Has(r.err, "and the images are made from the settled data")) << r.err;
    EXPECT_TRUE(dir.Read("Finished/demo.nes") == dir.Read("demo.nes"));
    EXPECT_TRUE(dir.Exists("Parts/demo.3.prg"));
}

TEST(CliVerifyAgainst, TwoImagesComparedChipByChip) {
    ProgramDir dir;
    const std::string demo = dir.Read("demo.nes");
    std::string changed = demo;
    // Offset 0x64 of the PRG, behind the 16-byte header. XOR with a mask that is not zero changes
    // the byte whatever its value, so exactly one byte differs.
    changed[16 + 0x64] = static_cast<char>(changed[16 + 0x64] ^ 0x10);
    dir.Write("changed.nes", changed);
    std::string mirrored = demo;
    // Bit 0 of header byte 6 is the iNES mirroring flag. PRG and CHR stay equal, so the header
    // alone makes this pair differ.
    mirrored[6] = static_cast<char>(mirrored[6] ^ 0x01);
    dir.Write("mirrored.nes", mirrored);
    dir.Write("copy.nes", demo);
    char line[128];
    // The expected text is made from the demo image itself, whose byte 4 counts PRG in units of
    // 16K. The casts to unsigned char matter: where char is signed, a byte 0xF0 would otherwise be
    // printed as 0xFFFFFFF0.
    snprintf(line, sizeof line,
             "PRG differs: 1 byte of %zu, at 0x0064 (0x%02X first image, 0x%02X second image).",
             static_cast<size_t>(static_cast<unsigned char>(demo[4])) * 16384,
             static_cast<unsigned char>(demo[16 + 0x64]),
             static_cast<unsigned char>(changed[16 + 0x64]));
    struct Case {
        const char* other;
        int code;
        std::string out;
    };
    const Case cases[] = {
        {"copy.nes", 0, "Compared: PRG and CHR identical."},
        {"changed.nes", 1, line},
        {"mirrored.nes", 1, "The mirroring differs: "},
        {"missing.nes", 4, "Not compared: " + dir.PathOf("missing.nes") + " cannot be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        Result r = RunIn(dir, {"verify", dir.PathOf("demo.nes"), "--against", dir.PathOf(c.other)});
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_TRUE(Has(r.out, c.out)) << r.out << r.err;
    }
    // nes.xml is not in the directory, yet the exit code is 2 and not 4: the clash of the two
    // options is reported, not the absent database.
    Result r = RunIn(dir, {"verify", dir.PathOf("demo.nes"), "--against", dir.PathOf("copy.nes"),
                           "--database", dir.PathOf("nes.xml")});
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "--against and --database cannot both be given")) << r.err;
}
