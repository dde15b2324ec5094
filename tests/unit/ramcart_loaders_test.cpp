// RAM Cart end to end: each loader takes a real image through its plugin into the writable
// cartridge in the virtual console's slot, and a Dump Cart of the slot reads the game back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "ramcart_testkit.h"
#include "vcon/loader_programs.h"

using namespace ramcart_test;
using harness::Box;

namespace {

// Being a size_t, it makes products such as image[4] * 16 * kK come out as size_t, the type of the
// lengths and offsets they are used with.
constexpr size_t kK = 1024;

// Cuts the PRG out by what the header says: byte 4 counts 16 KiB banks and the data starts after
// the 16-byte header. A count of 2 gives 32768 bytes from offset 16. It is no use where the count
// does not describe the data, so the Nollet and Sorvan rows slice by a fixed length instead.
Bytes Prg(const Bytes& image) {
    return Slice(image, 16, image[4] * 16 * kK);
}
// The start comes from the header's PRG count, but the length comes from the caller, because a
// loader may send less CHR than the image holds. With 2 PRG banks and banks = 1 this is 8192 bytes
// from offset 32784.
Bytes Chr(const Bytes& image, int banks) {
    return Slice(image, 16 + image[4] * 16 * kK, static_cast<size_t>(banks) * 8 * kK);
}

// What a flashed UNROM board dumps as: 256 KiB of PRG, CHR RAM, its mirroring switch.
Bytes FlashImage(const Bytes& flash, bool vertical) {
    Bytes image = harness::Ines{.prg16 = 16, .chr8 = 0, .mapper = 2, .vertical = vertical}.Header();
    Append(image, flash);
    return image;
}

// The console's resets, in order: 1 into the BIOS, 0 into the cartridge.
std::vector<uint32_t> Resets(const vcon::Console& c) {
    // Log order is kept and other kinds of record are dropped, so a test can compare the whole
    // sequence and notice a missing, extra or swapped reset.
    std::vector<uint32_t> out;
    for (const auto& r : c.Log())
        if (r.kind == vcon::Record::Reset) out.push_back(r.value);
    return out;
}

// One complete load and dump. The expected bytes are functions of the image, not stored data,
// because the loop builds the image from shape and dataBytes only when the row runs. The rows are
// positional initializers, so a new field has to go in at the same place in every row.
struct Trip {
    const char* name;
    LoaderRow loader;
    const char* slot;
    Shape shape;
    long dataBytes;  // -1: as the header says
    DumpRow dump;
    std::function<Bytes(const Bytes&)> wire;    // what goes to the plugin after its start
    std::function<Bytes(const Bytes&)> dumped;  // what the Dump Cart of the slot gives
    std::vector<std::string> transcript;        // boxes and status lines of the load
    std::vector<uint32_t> resets;
};

const char* const kVertical =
    "box: [USB Korvane - RAM Cart] Please set your cartridge to VERTICAL mirroring.";
const char* const kHorizontal =
    "box: [USB Korvane - RAM Cart] Please set your cartridge to HORIZONTAL mirroring.";
// The virtual cartridge takes the position the user confirmed, and the status window says so.
const char* const kSetVertical =
    "line: Virtual console: the cartridge's mirroring switch is set to VERTICAL.";
const char* const kSetHorizontal =
    "line: Virtual console: the cartridge's mirroring switch is set to HORIZONTAL.";

// Status lines without the virtual switch's own line, which the loads that dump their game back
// check.
std::vector<std::string> WithoutSwitchLine(std::vector<std::string> lines) {
    std::erase_if(lines, [](const std::string& line) {
        return line.starts_with("Virtual console: the cartridge's mirroring switch");
    });
    return lines;
}

}  // namespace

TEST(RamCartLoaders, EachLoadsAnImageThatDumpCartGivesBack) {
    const std::vector<std::string> start = {"line: Resetting USB Korvane...",
                                            "line: Loading plugin...",
                                            "line: Initializing plugin..."};
    auto with = [&](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), start.begin(), start.end());
        before.insert(before.end(), after.begin(), after.end());
        before.push_back("line: Program running - Press OK to exit.");
        return before;
    };
    const std::vector<uint32_t> ramResets = {1, 1}, flashResets = {1, 0, 1};
    const Trip trips[] = {
        {"Ketra NROM-256",
         kKetra,
         "ram-nrom",
         {0, 2, 1, true},
         -1,
         kDumpNrom,
         [](const Bytes& i) {
             Bytes w = {0, 2};
             Append(w, Prg(i));
             Append(w, Chr(i, 1));
             return w;
         },
         [](const Bytes& i) { return i; },
         with({"line: 32KB PRG ROM data located...", "line: 8KB CHR ROM data located...", kVertical,
               kSetVertical},
              {"line: Sending PRG data...", "line: ...done!", "line: Sending CHR data...",
               "line: ...done!"}),
         ramResets},
        {"Ketra NROM-128",
         kKetra,
         "ram-cnrom",
         {0, 1, 1, false},
         -1,
         kDumpNrom,
         [](const Bytes& i) {
             Bytes w = {1, 1};
             Append(w, Prg(i));
             Append(w, Chr(i, 1));
             return w;
         },
         [](const Bytes& i) { return i; },
         with({"line: 16KB PRG ROM data located...", "line: 8KB CHR ROM data located...",
               kHorizontal, kSetHorizontal},
              {"line: Sending PRG data...", "line: ...done!", "line: Sending CHR data...",
               "line: ...done!"}),
         ramResets},
        {"Ketra with CHR RAM",
         kKetra,
         "ram-nrom",
         {0, 2, 0, true},
         -1,
         kDumpNrom,
         [](const Bytes& i) {
             Bytes w = {0, 2};
             Append(w, Prg(i));
             return w;
         },
         [](const Bytes& i) { return i; },
         with({"line: 32KB PRG ROM data located...",
               "line: No CHR ROM data, the cartridge's CHR RAM is left to the game...", kVertical,
               kSetVertical},
              {"line: Sending PRG data...", "line: ...done!"}),
         ramResets},
        {"Dovetta CNROM",
         kDovetta,
         "ram-cnrom",
         {3, 2, 4, true},
         -1,
         kDumpCnrom,
         [](const Bytes& i) {
             Bytes w = {4};
             Append(w, Chr(i, 4));
             w.push_back(2);
             Append(w, Prg(i));
             Append(w, {0x55, 0xAA});
             return w;
         },
         [](const Bytes& i) { return i; },
         with({"line: 32KB PRG ROM data located...", "line: 32KB CHR ROM data located...",
               kVertical, kSetVertical},
              {"line: Sending CHR data...", "line: ...done!", "line: Sending PRG data...",
               "line: ...done!",
               "line: Write protect your cartridge, then press OK to run program..."}),
         ramResets},
        {"Pellan 32K, eight times",
         kPellan,
         "flash-unrom",
         {2, 2, 0, true},
         -1,
         kDumpUnrom,
         [](const Bytes& i) { return Repeat(Prg(i), 8); },
         [](const Bytes& i) { return FlashImage(Repeat(Prg(i), 8), true); },
         with({"line: 32KB PRG ROM data located...", kVertical, kSetVertical},
              {"line: Erasing Flash ROM...", "line: ...done!", "line: ...done!"}),
         ramResets},
        {"Trelliq Lite MMC1",
         kTrelliqLite,
         "ram-nrom",
         {1, 8, 16, true},
         -1,
         kDumpMmc1,
         [](const Bytes& i) {
             Bytes w = {8};
             Append(w, Prg(i));
             w.push_back(16);
             Append(w, Chr(i, 16));
             Append(w, {113, 31});
             return w;
         },
         [](const Bytes& i) { return i; },
         with({"line: MMC1 (iNES 1)", "line: 128KB PRG ROM data located...",
               "line: 128KB CHR ROM data located..."},
              {"line: Sending PRG data...", "line: ...done!", "line: Sending CHR data...",
               "line: ...done!", "line: config 1 = 113", "line: config 2 = 31"}),
         ramResets},
        {"Trelliq Lite UNROM",
         kTrelliqLite,
         "ram-cnrom",
         {2, 8, 0, false},
         -1,
         kDumpUnrom,
         [](const Bytes& i) {
             Bytes w = {8};
             Append(w, Prg(i));
             Append(w, {0, 8 * 16 - 16 + 2, 0x20});
             return w;
         },
         [](const Bytes& i) { return i; },
         with({"line: UNROM (iNES 2)", "line: 128KB PRG ROM data located...",
               "line: 0KB CHR ROM data located..."},
              {"line: Sending PRG data...", "line: ...done!", "line: Sending CHR data...",
               "line: ...done!", "line: config 1 = 114", "line: config 2 = 32"}),
         ramResets},
        {"Trelliq boot flasher",
         kTrelliq,
         "flash-unrom",
         {2, 4, 0, false},
         -1,
         kDumpUnrom,
         [](const Bytes& i) { return Repeat(Prg(i), 4); },
         [](const Bytes& i) { return FlashImage(Repeat(Prg(i), 4), false); },
         with({"line: 64KB PRG ROM data located..."},
              {"line: Erasing Flash ROM...", "line: ...done!", "line: Sending PRG data...",
               "line: ...done!"}),
         flashResets},
        {"Sorvan, the first 64K",
         kSorvan,
         "flash-unrom",
         {2, 8, 0, true},
         -1,
         kDumpUnrom,
         [](const Bytes& i) { return Repeat(Slice(i, 16, 64 * kK), 4); },
         [](const Bytes& i) { return FlashImage(Repeat(Slice(i, 16, 64 * kK), 4), true); },
         with({}, {"line: Erasing Flash ROM...", "line: ...done!", "line: Sending PRG data...",
                   "line: ...done!"}),
         flashResets},
        {"Nollet 4 MiB",
         kNollet,
         "flash-4m",
         {2, 0, 0, false},
         4096 * kK,
         kDumpRawUnrom,
         [](const Bytes& i) {
             Bytes w = {0};
             Append(w, Slice(i, 16, 4096 * kK));
             return w;
         },
         [](const Bytes& i) { return Slice(i, 16, 4096 * kK); },
         with({}, {"line: bank 0", "line: solder VERT", "line: Erasing Flash ROM...",
                   "line: ...done!", "line: Sending NOLLET data 4096KB...", "line: ...done!"}),
         {1, 1, 1, 0, 1, 1, 1}},
    };
    const char* const kPrograms[] = {"ketra", "dovetta", "pellan",  "tqlite",
                                     "tq",    "sorvan",  "nollet17"};
    for (const Trip& t : trips) {
        SCOPED_TRACE(t.name);
        RamCartBench b;
        ASSERT_TRUE(b.built && b.opened);
        vcon::WritableBoard& board = b.Slot(t.slot);
        const Bytes image = Image(t.shape, 7, t.dataBytes);
        const vcon::Mirroring wanted =
            t.shape.vertical ? vcon::Mirroring::Vertical : vcon::Mirroring::Horizontal;
        b.ScriptLoad(t.loader, b.PutImage(image));
        // Where the loader asks, the confirmed prompt sets the switch; the others' pads are
        // soldered, and the configurable board sets its mirroring from the load.
        board.mirroring =
            t.shape.vertical ? vcon::Mirroring::Horizontal : vcon::Mirroring::Vertical;
        if (t.loader != kKetra && t.loader != kDovetta && t.loader != kPellan &&
            t.loader != kTrelliqLite)
            board.mirroring = wanted;
        if (t.loader == kDovetta) b.h.PressStatusOk();  // the cartridge is write-protected
        b.h.PressStatusOk();
        ASSERT_EQ(b.RamCart(), 1);
        EXPECT_EQ(b.h.Transcript(), t.transcript);
        EXPECT_TRUE(b.Payload() == t.wire(image)) << "the bytes on the wire differ";
        EXPECT_EQ(b.Programs(), std::vector<std::string>{kPrograms[t.loader]});
        EXPECT_EQ(Resets(b.h.console()), t.resets);
        EXPECT_EQ(DlgStatus, ui::kNoWindow);
        b.Forget();
        EXPECT_TRUE(b.DumpSlot(t.dump) == t.dumped(image)) << "the slot does not hold the game";
    }
}

// The progress of each transfer: after block k of n, k * 100 / n; 100 at its end.
TEST(RamCartLoaders, ProgressOfEachTransferAndOfTheErase) {
    // The values are compared one by one, repeats included. The expected list has 2 + 64 + 1 + 256
    // + 1 = 324 entries.
    RamCartBench b;
    b.Slot("flash-unrom");
    b.ScriptLoad(kTrelliq, b.PutImage(Image({2, 4, 0})));
    b.h.PressStatusOk();
    ASSERT_EQ(b.RamCart(), 1);
    std::vector<int> expected = {0, 0};                             // the window opens; the upload
    // Integer division makes the steps uneven: 0, 1, 3, 4 and so on, up to 63 * 100 / 64 = 98. The
    // 100 is a separate report after the loop.
    for (int i = 0; i < 64; ++i) expected.push_back(i * 100 / 64);  // erase, 64 progress bytes
    expected.push_back(100);
    // A 64 KiB image is sent four times, 256 blocks of 1 KiB. The first three values are 0 and the
    // last is 255 * 100 / 256 = 99, so here too the 100 has to come by itself.
    for (int k = 0; k < 256; ++k) expected.push_back(k * 100 / 256);
    expected.push_back(100);
    EXPECT_EQ(b.h.ProgressValues(), expected);
}

namespace {

// None scripts no answer, for images whose mapper the loader accepts without asking. With No the
// load ends at the question.
enum class Ask { None, Yes, No };

// One image and what the loader makes of it. The defaults let a row stop early: a refused image
// needs nothing after checks, because the loop leaves it before it looks at head, bytes and tail.
struct Edge {
    const char* name;
    LoaderRow loader;
    Shape shape;
    long dataBytes = -1;
    Ask ask = Ask::None;
    // Expected: the result, the status lines before the console is reset (for a refused image:
    // all of them), and what goes to the plugin: its first bytes, its length, its last bytes.
    int result = 1;
    // Plain status lines without the "line: " mark of a transcript, and without message boxes. The
    // mirroring prompt is therefore not listed here.
    std::vector<std::string> checks = {};
    // Only a prefix is compared, so an empty head matches any payload. The same holds for tail at
    // the other end.
    Bytes head = {};
    size_t bytes = 0;
    Bytes tail = {};
};

// Ketra and Dovetta refuse with the same text: Ketra for 0 and 3 banks, Dovetta for 4.
const char* const kBadPrg = "Invalid PRG size, must be 16KB or 32KB!";

}  // namespace

TEST(RamCartLoaders, EdgeCasesOfTheImagesTheyTake) {
    const Edge edges[] = {
        {"Ketra 32K: mode 0, count 2",
         kKetra,
         {0, 2, 1},
         -1,
         Ask::None,
         1,
         {"32KB PRG ROM data located...", "8KB CHR ROM data located..."},
         {0, 2},
         2 + 40 * kK},
        {"Ketra 16K: mode 1, count 1",
         kKetra,
         {0, 1, 1},
         -1,
         Ask::None,
         1,
         {"16KB PRG ROM data located...", "8KB CHR ROM data located..."},
         {1, 1},
         2 + 24 * kK},
        {"Ketra 0 banks", kKetra, {0, 0, 1}, -1, Ask::None, 0, {kBadPrg}},
        {"Ketra 48K", kKetra, {0, 3, 1}, -1, Ask::None, 0, {kBadPrg}},
        {"Ketra 16K CHR: the first 8K",
         kKetra,
         {0, 2, 2},
         -1,
         Ask::None,
         1,
         {"32KB PRG ROM data located...",
          "More than 8KB of CHR ROM data was detected, sending first 8KB only..."},
         {0, 2},
         2 + 40 * kK},
        {"Ketra mapper 3 asks",
         kKetra,
         {3, 2, 1},
         -1,
         Ask::Yes,
         1,
         {"32KB PRG ROM data located...", "8KB CHR ROM data located..."},
         {0, 2},
         2 + 40 * kK},
        {"Dovetta NROM with 32K CHR: 8K",
         kDovetta,
         {0, 2, 4},
         -1,
         Ask::None,
         1,
         {"32KB PRG ROM data located...",
          "More than 8KB of CHR ROM data was detected, sending first 8KB only..."},
         {1},
         1 + 8 * kK + 1 + 32 * kK + 2,
         {0x55, 0xAA}},
        {"Dovetta CNROM with 32K CHR",
         kDovetta,
         {3, 2, 4},
         -1,
         Ask::None,
         1,
         {"32KB PRG ROM data located...", "32KB CHR ROM data located..."},
         {4},
         1 + 32 * kK + 1 + 32 * kK + 2},
        {"Dovetta CNROM with 64K CHR: 32K",
         kDovetta,
         {3, 1, 8},
         -1,
         Ask::None,
         1,
         {"16KB PRG ROM data located...",
          "More than 32KB of CHR ROM data was detected, sending first 32KB only..."},
         {4},
         1 + 32 * kK + 1 + 16 * kK + 2},
        {"Dovetta 24K CHR",
         kDovetta,
         {3, 2, 3},
         -1,
         Ask::None,
         0,
         {"32KB PRG ROM data located...", "Invalid CHR ROM size (24KB)!"}},
        {"Dovetta no CHR",
         kDovetta,
         {3, 2, 0},
         -1,
         Ask::None,
         1,
         {"32KB PRG ROM data located...", "0KB CHR ROM data located..."},
         {0, 2},
         2 + 32 * kK + 2},
        {"Dovetta 64K PRG", kDovetta, {3, 4, 1}, -1, Ask::None, 0, {kBadPrg}},
        {"Dovetta mapper 1 asks",
         kDovetta,
         {1, 2, 2},
         -1,
         Ask::Yes,
         1,
         {"32KB PRG ROM data located...", "16KB CHR ROM data located..."},
         {2},
         1 + 16 * kK + 1 + 32 * kK + 2},
        {"Pellan 32K: eight times",
         kPellan,
         {2, 2, 0},
         -1,
         Ask::None,
         1,
         {"32KB PRG ROM data located..."},
         {},
         256 * kK},
        {"Pellan 256K: once",
         kPellan,
         {2, 16, 0},
         -1,
         Ask::None,
         1,
         {"256KB PRG ROM data located..."},
         {},
         256 * kK},
        {"Pellan 48K",
         kPellan,
         {2, 3, 0},
         -1,
         Ask::None,
         0,
         {"Invalid PRG size, must be an even amount between 16KB and 256KB!"}},
        {"Pellan 512K",
         kPellan,
         {2, 32, 0},
         -1,
         Ask::None,
         0,
         {"Invalid PRG size, must be an even amount between 16KB and 256KB!"}},
        {"Pellan CHR ignored, mapper 0 asks",
         kPellan,
         {0, 1, 1},
         -1,
         Ask::Yes,
         1,
         {"16KB PRG ROM data located...", "8KB of CHR ROM data was detected, ignoring..."},
         {},
         256 * kK},
        {"Trelliq Lite NROM 32K+8K",
         kTrelliqLite,
         {0, 2, 1},
         -1,
         Ask::None,
         1,
         {"NROM (iNES 0)", "32KB PRG ROM data located...", "8KB CHR ROM data located..."},
         {2},
         1 + 32 * kK + 1 + 8 * kK + 2,
         {16, 0}},
        {"Trelliq Lite NROM 16K, vertical",
         kTrelliqLite,
         {0, 1, 1, true},
         -1,
         Ask::None,
         1,
         {"NROM (iNES 0)", "16KB PRG ROM data located...", "8KB CHR ROM data located..."},
         {1},
         1 + 16 * kK + 1 + 8 * kK + 2,
         {0, 16}},
        {"Trelliq Lite MMC1 128K, no CHR, vertical",
         kTrelliqLite,
         {1, 8, 0, true},
         -1,
         Ask::None,
         1,
         {"MMC1 (iNES 1)", "128KB PRG ROM data located...", "0KB CHR ROM data located..."},
         {8},
         1 + 128 * kK + 1 + 2,
         {113, 48}},
        {"Trelliq Lite MMC1 128K CHR",
         kTrelliqLite,
         {1, 2, 16},
         -1,
         Ask::None,
         1,
         {"MMC1 (iNES 1)", "32KB PRG ROM data located...", "128KB CHR ROM data located..."},
         {2},
         1 + 32 * kK + 1 + 128 * kK + 2,
         {17, 15}},
        {"Trelliq Lite MMC1 256K CHR: 128K",
         kTrelliqLite,
         {1, 2, 32, true},
         -1,
         Ask::None,
         1,
         {"MMC1 (iNES 1)", "32KB PRG ROM data located...",
          "More than 128KB of CHR ROM data was detected, sending first 128KB only..."},
         {2},
         1 + 32 * kK + 1 + 128 * kK + 2,
         {17, 31}},
        {"Trelliq Lite NROM 48K",
         kTrelliqLite,
         {0, 3, 1},
         -1,
         Ask::None,
         0,
         {"NROM (iNES 0)", "Invalid PRG size, more than 32KB of PRG ROM data was detected!"}},
        {"Trelliq Lite MMC1 512K",
         kTrelliqLite,
         {1, 32, 0},
         -1,
         Ask::None,
         0,
         {"MMC1 (iNES 1)", "Invalid PRG size, more than 256KB of PRG ROM data was detected!"}},
        {"Trelliq Lite no PRG",
         kTrelliqLite,
         {1, 0, 1},
         -1,
         Ask::None,
         0,
         {"MMC1 (iNES 1)", "Invalid PRG size, no PRG ROM data was detected!"}},
        {"Trelliq Lite mapper 66, its own index",
         kTrelliqLite,
         {66, 2, 2},
         -1,
         Ask::None,
         1,
         {"GxROM (iNES 66)", "32KB PRG ROM data located...", "16KB CHR ROM data located..."},
         {2},
         1 + 32 * kK + 1 + 16 * kK + 2,
         {16 + 7, 1}},
        {"Trelliq Lite mapper 4 asks, taken as MMC1",
         kTrelliqLite,
         {4, 2, 2},
         -1,
         Ask::Yes,
         1,
         {"MMC1 (iNES 1)", "32KB PRG ROM data located...", "16KB CHR ROM data located..."},
         {2},
         1 + 32 * kK + 1 + 16 * kK + 2,
         {16 + 1, 1}},
        {"Trelliq 32K",
         kTrelliq,
         {2, 2, 0},
         -1,
         Ask::None,
         0,
         {"Invalid PRG size, must be 64KB PRG!"}},
        {"Trelliq 128K",
         kTrelliq,
         {2, 8, 0},
         -1,
         Ask::None,
         0,
         {"Invalid PRG size, must be 64KB PRG!"}},
        {"Trelliq CHR ignored, mapper 0 asks",
         kTrelliq,
         {0, 4, 2},
         -1,
         Ask::Yes,
         1,
         {"64KB PRG ROM data located...", "16KB of CHR ROM data was detected, ignoring..."},
         {},
         256 * kK},
        {"Sorvan whatever the header says",
         kSorvan,
         {0, 1, 2},
         96 * kK,
         Ask::None,
         1,
         {"16KB of CHR ROM data was detected, ignoring..."},
         {},
         256 * kK},
        {"Sorvan with 512K in the header",
         kSorvan,
         {1, 32, 0},
         64 * kK,
         Ask::None,
         1,
         {},
         {},
         256 * kK},
        {"Nollet, vertical: solder HORIZ",
         kNollet,
         {0, 64, 0, true},
         4096 * kK,
         Ask::None,
         1,
         {},
         {64},
         1 + 4096 * kK},
        {"No to the mapper question",
         kPellan,
         {0, 2, 0},
         -1,
         Ask::No,
         0,
         {"32KB PRG ROM data located..."}},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        RamCartBench b;
        ASSERT_TRUE(b.built && b.opened);
        b.Slot(e.loader == kNollet                               ? "flash-4m"
               : e.loader >= kPellan && e.loader != kTrelliqLite ? "flash-unrom"
                                                                 : "ram-cnrom");
        const Bytes image = Image(e.shape, 3, e.dataBytes);
        b.ScriptLoad(e.loader, b.PutImage(image));
        if (e.ask != Ask::None)
            b.h.AnswerQuestion(e.ask == Ask::Yes ? ui::Answer::Yes : ui::Answer::No,
                               "Incorrect iNES mapper detected! Load anyways?");
        if (e.result == 1 && e.loader == kDovetta) b.h.PressStatusOk();
        if (e.ask != Ask::No) b.h.PressStatusOk();
        EXPECT_EQ(b.RamCart(), e.result);
        EXPECT_EQ(DlgStatus, ui::kNoWindow);

        const std::vector<std::string> lines = WithoutSwitchLine(b.h.StatusLines());
        auto reset = std::find(lines.begin(), lines.end(), "Resetting USB Korvane...");
        EXPECT_EQ(std::vector<std::string>(lines.begin(), reset), e.checks);
        const Bytes payload = b.Payload();
        if (e.result == 0) {
            EXPECT_TRUE(b.tap.sent.empty()) << "nothing may be sent";
            EXPECT_EQ(reset, lines.end());
            continue;
        }
        EXPECT_EQ(payload.size(), e.bytes);
        EXPECT_TRUE(Slice(payload, 0, std::min(e.head.size(), payload.size())) == e.head);
        if (payload.size() >= e.tail.size()) {
            EXPECT_TRUE(Slice(payload, payload.size() - e.tail.size(), e.tail.size()) == e.tail);
        }
        if (e.loader == kNollet) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), "solder HORIZ"), lines.end());
        }
    }
}

// The mapper question, then the mirroring prompt, then the reset: nothing reaches the console
// before the user has answered both.
TEST(RamCartLoaders, TheMirroringPromptComesAfterTheMapperQuestionAndBeforeTheReset) {
    RamCartBench b;
    b.Slot("flash-unrom");
    b.ScriptLoad(kPellan, b.PutImage(Image({0, 2, 0, true})));
    // What had reached the console when each was shown: bytes, and resets.
    size_t atQuestion = 1, atPrompt = 1;
    auto reached = [&] { return b.tap.sent.size() + Resets(b.h.console()).size(); };
    b.h.user().DuringBox("Incorrect iNES mapper", [&] { atQuestion = reached(); });
    b.h.AnswerQuestion(ui::Answer::Yes);
    b.h.user().DuringBox("mirroring", [&] { atPrompt = reached(); });
    b.h.PressStatusOk();
    ASSERT_EQ(b.RamCart(), 1);
    const std::vector<std::string> t = b.h.Transcript();
    ASSERT_GE(t.size(), 5u);
    EXPECT_EQ(t[1], "box: [USB Korvane - RAM Cart] Incorrect iNES mapper detected! Load anyways?");
    EXPECT_EQ(t[2], kVertical);
    EXPECT_EQ(t[3], kSetVertical);
    EXPECT_EQ(t[4], "line: Resetting USB Korvane...");
    EXPECT_EQ(atQuestion, 0u);
    EXPECT_EQ(atPrompt, 0u);
}

// The 4 MB flasher: its bank byte, a 30 second wait for the erase before it reads the erase
// reply, then exactly 4096 blocks.
TEST(RamCartLoaders, NolletWaitsThirtySecondsForTheEraseAndSendsExactly4096Blocks) {
    RamCartBench b;
    b.Slot("flash-4m");
    // The PRG count of 16 in the header does not limit the transfer: the file carries the full 4
    // MiB, and the 16 reappears as the bank byte.
    b.ScriptLoad(kNollet, b.PutImage(Image({2, 16, 0}, 5, 4096 * kK)));
    b.h.PressStatusOk();
    ASSERT_EQ(b.RamCart(), 1);
    // The writes after the upload and start: the bank byte, then the blocks.
    std::vector<Tap::Write> writes;
    // A write's at is its offset in the stream of sent bytes, so this drops everything up to the
    // end of the upload and start, whose length is fixed.
    for (const Tap::Write& w : b.tap.writes)
        if (w.at >= kUploadAndStart) writes.push_back(w);
    ASSERT_EQ(writes.size(), 1u + 4096u);
    EXPECT_EQ(writes[0].size, 1u);
    EXPECT_EQ(b.tap.sent[writes[0].at], 16);
    // Fatal at the first wrong block, so that one shift in the sizes does not print thousands of
    // failures.
    for (size_t i = 1; i < writes.size(); ++i) ASSERT_EQ(writes[i].size, 1024u) << i;
    // The gap is measured from the bank byte to the first data block, in microseconds. It is a
    // lower bound only.
    EXPECT_GE(writes[1].timeUs - writes[0].timeUs, 30'000'000u);
    EXPECT_EQ(b.tap.delivered, 2u) << "the erase reply and the result";
    // This plugin reports no steps of its own during the erase, unlike the 64 progress bytes of
    // the Trelliq flasher, so the erase shows up as just two values.
    const std::vector<int> progress = b.h.ProgressValues();
    ASSERT_GE(progress.size(), 4u);  // after the window's and the upload's 0:
    EXPECT_EQ(progress[2], 1);       // the erase has begun
    EXPECT_EQ(progress[3], 100);     // and is done
}

// Ways a load can end before the console is touched. What differs is how the user hears of it: a
// line in the status window for a file of the wrong kind, an error box for one that cannot be
// opened, and nothing at all after a cancel.
TEST(RamCartLoaders, CancelsAndFilesThatAreNoImages) {
    // The first content has 0x1B where an iNES file has 0x1A, and is long enough for a header. The
    // second has the right four bytes but ends there. Both must give the same message.
    struct Case {
        const char* name;
        LoaderRow loader;
        std::string content;  // of game.nes
        std::vector<Box> boxes;
        std::vector<std::string> lines;
    } cases[] = {
        {"not an image",
         kKetra,
         "NES\x1B" + std::string(40, '\0'),
         {},
         {"Selected file is not an iNES ROM image!"}},
        {"shorter than a header",
         kTrelliqLite,
         "NES\x1A",
         {},
         {"Selected file is not an iNES ROM image!"}},
        {"not for the 4 MB flasher",
         kNollet,
         std::string(64, 'x'),
         {},
         {"Selected file is not NOLLET!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RamCartBench b;
        b.Slot("ram-nrom");
        // The file is written into the Finished folder while the script picks it by its bare name.
        b.h.WriteFile("Finished/game.nes", c.content);
        b.ScriptLoad(c.loader, "game.nes");
        if (!c.lines.empty()) b.h.PressStatusOk();
        EXPECT_EQ(b.RamCart(), 0);
        EXPECT_EQ(b.h.Boxes(), c.boxes);
        EXPECT_EQ(b.h.StatusLines(), c.lines);
        EXPECT_EQ(DlgStatus, ui::kNoWindow);
        EXPECT_TRUE(b.tap.sent.empty());
    }

    // A file that is there but cannot be opened.
    {
        RamCartBench b;
        b.PutImage(Image({0, 2, 1}));
        const std::string path = b.h.PathOf("Finished/game.nes");
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
        // Mode 0 does not stop a privileged user, so the test asks whether the file is really
        // unreadable before it expects the error.
        if (access(path.c_str(), R_OK) != 0) {
            // No press of OK is scripted: this failure is told in a box, and no status window is
            // left waiting.
            b.ScriptLoad(kKetra, "game.nes");
            EXPECT_EQ(b.RamCart(), 0);
            EXPECT_EQ(b.h.Boxes(),
                      (std::vector<Box>{
                          {"USB Korvane - RAM Cart", "Unable to open file!", ui::BoxKind::Error}}));
            EXPECT_EQ(DlgStatus, ui::kNoWindow);
            EXPECT_TRUE(b.tap.sent.empty());
        }  // else permissions are not enforced here (root): no such file can be made
    }

    // Cancel in the selector or the chooser, and an entry whose number has no loader: nothing
    // is shown, nothing is sent.
    RamCartBench b;
    b.h.CancelPluginSelector();
    EXPECT_EQ(b.RamCart(), 0);
    b.h.ChoosePlugin(0, kSorvan);
    b.h.CancelFile();
    EXPECT_EQ(b.RamCart(), 0);
    PluginCategory* builtin = Plugins[Plugins.size() - 2];
    // The loaders have the numbers 0 to 6, so 7 is the first that belongs to none. The entry can
    // still be chosen, and the run must then end quietly. The change goes into the shared plugin
    // list, so it has to come after the runs that need that list intact.
    builtin->list[kNollet]->num = 7;
    b.h.ChoosePlugin(0, kNollet);
    EXPECT_EQ(b.RamCart(), 0);
    EXPECT_TRUE(b.h.user().EventsOf(ui::headless::Event::Box).empty());
    EXPECT_TRUE(b.h.user().EventsOf(ui::headless::Event::WindowOpened).size() == 3u)
        << "only the three selectors opened";
    EXPECT_TRUE(b.tap.sent.empty());
}

// Short images: what the header announces must be there, or nothing is sent; the flashers'
// fixed amounts are filled with erased flash, and the user is told.
TEST(RamCartLoaders, ImagesShorterThanWhatIsSent) {
    struct Case {
        const char* name;
        LoaderRow loader;
        const char* slot;
        Shape shape;
        long dataBytes;
        int result;
        std::string line;  // the last line before the reset (or the refusal)
        size_t bytes;      // sent to the plugin; 0 for a refusal
    } cases[] = {
        {"Ketra: CHR cut short",
         kKetra,
         "ram-nrom",
         {0, 2, 1},
         32 * 1024 + 100,
         0,
         "Image too short: game.nes holds 32868 bytes after its header, its header announces "
         "40960!",
         0},
        {"Ketra: 32K+16K cut short, the header's whole size named",
         kKetra,
         "ram-nrom",
         {0, 2, 2},
         32 * 1024 + 100,
         0,
         "Image too short: game.nes holds 32868 bytes after its header, its header announces "
         "49152!",
         0},
        {"Ketra: only the CHR it sends",
         kKetra,
         "ram-nrom",
         {0, 2, 2},
         40 * 1024,
         1,
         "More than 8KB of CHR ROM data was detected, sending first 8KB only...",
         2 + 40 * kK},
        {"Pellan: PRG cut short",
         kPellan,
         "flash-unrom",
         {2, 2, 0},
         20000,
         0,
         "Image too short: game.nes holds 20000 bytes after its header, its header announces "
         "32768!",
         0},
        {"Sorvan: 40K of 64K",
         kSorvan,
         "flash-unrom",
         {0, 2, 1},
         40 * 1024,
         1,
         "game.nes holds 40960 bytes after its header; the rest of the 64KB is sent as 0xFF "
         "(erased flash)...",
         256 * kK},
        {"Nollet: 1 MiB of 4",
         kNollet,
         "flash-4m",
         {2, 64, 0},
         1024 * 1024,
         1,
         "game.nes holds 1048576 bytes after its header; the rest of the 4096KB is sent as 0xFF "
         "(erased flash)...",
         1 + 4096 * kK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RamCartBench b;
        b.Slot(c.slot);
        const Bytes image = Image(c.shape, 9, c.dataBytes);
        b.ScriptLoad(c.loader, b.PutImage(image));
        b.h.PressStatusOk();
        EXPECT_EQ(b.RamCart(), c.result);
        const std::vector<std::string> lines = WithoutSwitchLine(b.h.StatusLines());
        auto reset = std::find(lines.begin(), lines.end(), "Resetting USB Korvane...");
        ASSERT_NE(reset, lines.begin());
        EXPECT_EQ(*(reset - 1), c.line);
        const Bytes payload = b.Payload();
        EXPECT_EQ(payload.size(), c.bytes);
        if (c.result == 0) {
            EXPECT_TRUE(b.tap.sent.empty());
        }
        if (c.loader == kSorvan) {
            Bytes pass = Slice(image, 16, 40 * kK);
            pass.resize(64 * kK, 0xFF);
            EXPECT_TRUE(payload == Repeat(pass, 4));
        }
        if (c.loader == kNollet) {
            Bytes data = Slice(image, 16, 1024 * kK);
            data.resize(4096 * kK, 0xFF);
            EXPECT_TRUE(Slice(payload, 1, 4096 * kK) == data);
        }
    }
}

// Under the cost model the device takes each byte in its own time, far slower than the bus: the
// bridge holds the host's writes back, so the 4 MiB load still ends with its result byte inside
// the read time-out and the cartridge holds every byte.
TEST(RamCartLoaders, ASlowCartridgeHoldsTheHostBackInsteadOfTimingOut) {
    RamCartBench b;
    vcon::WritableBoard& board = b.Slot("flash-4m");
    // Has to be switched on before the load, since the device's time per byte is what this test is
    // about.
    b.h.console().Costs().enabled = true;
    const Bytes image = Image({2, 0, 0}, 8, 4096 * kK);
    b.ScriptLoad(kNollet, b.PutImage(image));
    b.h.PressStatusOk();
    ASSERT_EQ(b.RamCart(), 1);
    // Compares the board's memory directly, without a dump, so all 4 MiB are checked without a
    // second long transfer.
    EXPECT_TRUE(board.PrgMemory() == Slice(image, 16, 4096 * kK));
    // The last block's write returned when the device had nearly caught up with it.
    ASSERT_FALSE(b.tap.writes.empty());
    // The two reads are the erase reply and the result, so the last read time is the moment the
    // result arrived.
    ASSERT_EQ(b.tap.readTimes.size(), 2u);
    const uint64_t lastWrite = b.tap.writes.back().timeUs;
    // If the writes had been taken in faster than the device works, the backlog would show up here
    // as a long wait for the result. Less than a second means that little was left to do after the
    // last block.
    EXPECT_LT(b.tap.readTimes.back() - lastWrite, 1'000'000u);
}

// The user types the image's name without its extension, as the chooser allows.
TEST(RamCartLoaders, ANameTypedWithoutItsExtensionOpensTheImage) {
    RamCartBench b;
    b.Slot("ram-nrom");
    const Bytes image = Image({0, 2, 1, true});
    b.PutImage(image);
    b.ScriptLoad(kKetra, "game");
    b.h.PressStatusOk();
    ASSERT_EQ(b.RamCart(), 1);
    Bytes expected = {0, 2};
    Append(expected, Prg(image));
    Append(expected, Chr(image, 1));
    EXPECT_EQ(b.Payload(), expected);
}
