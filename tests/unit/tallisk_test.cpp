// Tallisk end to end: the command, the dialog driven by the scripted user, and the bank watcher
// of the virtual console answering on the cartridge's buses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "debug/c_tallisk.h"
#include "dialogs/status_window.h"
#include "file_faults.h"
#include "harness.h"
#include "link/io.h"
#include "state/settings.h"
#include "tallisk_testkit.h"
#include "vcon/cartridge.h"
#include "vcon/tallisk_program.h"

using namespace tallisk;

using namespace ui;
using harness::Box;
using harness::Harness;
using tallisk_test::SlotShows;
namespace ids = tallisk_ids;
using Bytes = std::vector<uint8_t>;

namespace {

// A PRG bank here is 4 KiB, the size of one map slot, so a 16 KiB cartridge bank n covers numbers
// 4n to 4n + 3; bank 5 is 20 to 23.
constexpr size_t kBank = 0x1000;

// The first 32 bytes of each 4 KiB PRG bank hold its number (so that sums differ too), the rest
// a pattern of its own; each 1 KiB CHR bank is filled with its number.
Bytes Image(int mapper, int prg16, int chr8, bool battery = false) {
    // The 16-byte iNES header. The mapper number is split: its low nibble goes to the high half of
    // byte 6, next to the battery bit, and its high nibble stays in the high half of byte 7.
    // Image(2, 8, 0) gives $20 and $00 there.
    Bytes image = {'N',
                   'E',
                   'S',
                   0x1A,
                   static_cast<uint8_t>(prg16),
                   static_cast<uint8_t>(chr8),
                   static_cast<uint8_t>((mapper & 0x0F) << 4 | (battery ? 2 : 0)),
                   static_cast<uint8_t>(mapper & 0xF0),
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0};
    const size_t prg = static_cast<size_t>(prg16) * 0x4000;
    for (size_t i = 0; i < prg; ++i) {
        const size_t bank = i / kBank, k = i % kBank;
        // The sum over a bank's 32 sample bytes is 32 times its number, so up to 256 banks can be
        // told apart by sum. The cast wraps at 256; bank 255 is the last one with a number of its
        // own.
        image.push_back(static_cast<uint8_t>(k < 32 ? bank : bank * 31 + k * 7));
    }
    for (size_t i = 0; i < static_cast<size_t>(chr8) * 0x2000; ++i)
        image.push_back(static_cast<uint8_t>(i / 0x400));
    return image;
}

// `format` has to consume exactly one unsigned value. Text beyond 15 characters would be cut by
// snprintf.
std::string Hex(unsigned v, const char* format = "%04X") {
    char text[16];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

class TalliskTest : public ::testing::Test {
  protected:
    // The plugin file has to be on disk before a test calls Start(), which loads it from there.
    // The cartridge set here is only a default: tests that need another board call Insert again
    // before Start().
    void SetUp() override {
        h.WritePlugin("tallisk.bin", "tallisk");
        ASSERT_EQ(OpenPort(), 1);
        Insert(Image(2, 8, 0));  // UNROM 128K
    }

    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with whatever cartridge is in place.
    void Insert(const Bytes& image) { ASSERT_TRUE(h.InsertImage(image)); }

    // The dialog runs `body`, which ends it (Exit, or a failure that closes it).
    void InDialog(std::function<void(Window)> body) {
        // Only registers the script; it runs later, inside Start(), when the dialog opens. Locals
        // that `body` captures by reference must therefore still be alive at that point, and
        // answers for file choosers and the status window have to be queued before Start() too.
        h.user().InModal(ids::kResource, std::move(body));
    }
    int Start() {
        // Stays -1 if the command never gets to run, which no test takes for either of the
        // command's own results, 0 and 1.
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_TALLISK(); }));
        return result;
    }

    // What the host sends for `act`.
    Bytes Sent(const std::function<void()>& act) {
        // Takes the log's length first and cuts the copy there, so bytes from the plugin's loading
        // or from earlier clicks don't count. It must not be used around anything that shortens
        // the log.
        const size_t before = h.console().HostBytes().size();
        act();
        Bytes all = h.console().HostBytes();
        return Bytes(all.begin() + static_cast<long>(before), all.end());
    }

    void Type(Window w, int id, const std::string& text) { UserSetText(w, id, text); }
    // Goes through the dialog's own fields and button, so Addr and Data are set by the edit
    // handlers, and each call leaves one WR line in the history.
    void Poke(Window w, unsigned address, unsigned value) {
        Type(w, ids::kAddress, Hex(address));
        Type(w, ids::kData, Hex(value, "%02X"));
        UserClick(w, ids::kWrite);
    }
    // Filters by the dialog's resource, which keeps the status window's progress bar out. The list
    // runs from the last ClearEvents, so it also holds the value set at the dialog's start.
    std::vector<int> MapProgress() {
        std::vector<int> out;
        for (const auto& e : h.user().Events())
            if (e.kind == headless::Event::Progress && e.resource == ids::kResource)
                out.push_back(e.value);
        return out;
    }
    const Picture& Map() {
        // Stands in when the map was never presented, so callers can hold a reference without
        // testing for null.
        static const Picture kNone;
        const Picture* p = h.user().PresentedPicture(ids::kResource, ids::kMap);
        return p ? *p : kNone;
    }

    Harness h;
};

TEST_F(TalliskTest, CommandRunsThePluginAndExitResetsTheConsole) {
    InDialog([&](Window w) {
        EXPECT_EQ(h.console().RunningProgram(), "tallisk");
        // The status window that showed the loading is already gone when the dialog's script
        // begins.
        EXPECT_EQ(DlgStatus, kNoWindow);
        EXPECT_EQ(bankWnd, w);
        EXPECT_EQ(TemplateOf(w)->caption, "Tallisk\u2122 - The Reverse Engineer's Friend");
        for (auto [id, text] : std::vector<std::pair<int, std::string>>{{ids::kAddress, "8000"},
                                                                        {ids::kData, "00"},
                                                                        {ids::kDumpFrom, "8000"},
                                                                        {ids::kDumpTo, "FFFF"},
                                                                        {1075, "0"},
                                                                        {1077, "0"},
                                                                        {1079, "0"}})
            EXPECT_EQ(GetText(w, id), text) << id;
        for (int id : {ids::kRead, ids::kWrite, ids::kRun, ids::kDump})
            EXPECT_TRUE(IsEnabled(w, id)) << id;
        int low = -1, high = -1;
        GetRange(w, ids::kProgress, &low, &high);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 100);
        EXPECT_EQ(Addr, 0x8000);
        EXPECT_EQ(DumpTo, 0xFFFF);
        UserClick(w, ids::kExit);
    });
    EXPECT_EQ(Start(), 1);
    // The comparison covers the whole log: the return to the BIOS after Exit adds no line of its
    // own.
    EXPECT_EQ(h.StatusLines(),
              (std::vector<std::string>{"Resetting USB Korvane...", "Loading plugin...",
                                        "Initializing plugin..."}));
    EXPECT_EQ(h.console().RunningProgram(), "bios");
    EXPECT_EQ(bankWnd, kNoWindow);
}

TEST_F(TalliskTest, WithoutItsPluginNoDialogOpens) {
    // SetUp has written the plugin, so it is taken away again here to make the load fail after the
    // port is open.
    std::remove(h.PathOf("Plugdone/tallisk.bin").c_str());
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(h.Boxes(),
              (std::vector<Box>{{"LoadPlugin", "Failed to open plugin file!", BoxKind::Error}}));
    for (const auto& e : h.user().EventsOf(headless::Event::WindowOpened))
        EXPECT_NE(e.resource, ids::kResource);
    EXPECT_EQ(DlgStatus, kNoWindow);
}

TEST_F(TalliskTest, ReadAndWriteKeepAHistoryNewestFirst) {
    InDialog([&](Window w) {
        // Bank information is off: the accesses and nothing else.
        EXPECT_EQ(Sent([&] { UserClick(w, ids::kRead); }), (Bytes{0x02, 0x00, 0x80}));
        // An address goes out low byte first: $C123 is sent as $23, $C1, followed by the value.
        EXPECT_EQ(Sent([&] { Poke(w, 0xC123, 0x05); }),
                  (Bytes{0x01, 0x23, 0xC1, 0x05, 0x00, 0x00}));
        Type(w, ids::kAddress, "9000");
        EXPECT_EQ(Sent([&] { UserClick(w, ids::kRead); }), (Bytes{0x02, 0x00, 0x90}));
        // UNROM: the write selected bank 5 at $8000; $9000 is 4 KiB into it.
        const uint8_t at9000 = 21;
        // Bank 5 of 16 KiB starts at 4 KiB bank 20, so $9000 lies in bank 21 and reads $15. The
        // write to $C123 switched the bank because UNROM takes its bank number from writes
        // anywhere in $8000 to $FFFF.
        EXPECT_EQ(ListLines(w, ids::kHistory),
                  (std::vector<std::string>{"9000\t" + Hex(at9000, "%02X") + "\tRD", "C123\t05\tWR",
                                            "8000\t00\tRD"}));
        // A line back in the fields: a WR line with an empty value field before.
        Type(w, ids::kData, "");
        // The empty field disables Write, so the selection below has to fill both fields and also
        // enable the button again. Index 1 is the middle line, since the newest access is at 0.
        EXPECT_FALSE(IsEnabled(w, ids::kWrite));
        UserSelect(w, ids::kHistory, 1);
        EXPECT_EQ(GetText(w, ids::kAddress), "C123");
        EXPECT_EQ(GetText(w, ids::kData), "05");
        EXPECT_TRUE(IsEnabled(w, ids::kWrite));
        EXPECT_EQ(Addr, 0xC123);
        EXPECT_EQ(Data, 0x05);
        UserClick(w, ids::kClearHistory);
        EXPECT_EQ(ListCount(w, ids::kHistory), 0);
        UserClick(w, ids::kExit);
    });
    EXPECT_EQ(Start(), 1);
}

TEST_F(TalliskTest, FieldsEnableTheButtonsThatCanUseThem) {
    // A modeless dialog is enough here: the edit handlers work without the plugin running, and no
    // script or Start() is involved.
    const Window w = CreateModeless(TalliskTemplate(), kNoWindow, DLG_Tallisk);
    ASSERT_NE(w, kNoWindow);
    // The rows depend on their order. Text that is no hex number leaves Addr or Data as the row
    // before set it: "g" keeps $A9, and the two empty fields at the end keep $4567 and $12. The
    // first rows show the dialog's starting values.
    struct Case {
        const char *address, *value;
        bool readRun, write;
        uint16_t addr;
        uint8_t data;
    } cases[] = {
        {"", "00", false, false, 0x8000, 0x00},  {"zz", "00", false, false, 0x8000, 0x00},
        {"12", "", true, false, 0x0012, 0x00},   {"12345", "1FF", true, true, 0x2345, 0xFF},
        {"0x1f", "7", true, true, 0x001F, 0x07}, {"c000", "a9", true, true, 0xC000, 0xA9},
        {" 4", "g", true, false, 0x0004, 0xA9},  {"123456789", "12", true, true, 0x4567, 0x12},
        {"", "", false, false, 0x4567, 0x12},
    };
    // Long input is cut to the variable's width: "12345" gives $2345 and "1FF" gives $FF. For
    // "123456789" the expected $4567 is the low 16 bits of the first seven digits, $1234567, not
    // of the whole text.
    for (const Case& c : cases) {
        Type(w, ids::kAddress, c.address);
        Type(w, ids::kData, c.value);
        EXPECT_EQ(IsEnabled(w, ids::kRead), c.readRun) << c.address << "/" << c.value;
        EXPECT_EQ(IsEnabled(w, ids::kRun), c.readRun) << c.address << "/" << c.value;
        EXPECT_EQ(IsEnabled(w, ids::kWrite), c.write) << c.address << "/" << c.value;
        EXPECT_EQ(Addr, c.addr) << c.address << "/" << c.value;
        EXPECT_EQ(Data, c.data) << c.address << "/" << c.value;
    }
    struct Range {
        const char *from, *to;
        bool dump;
    } ranges[] = {{"", "FFFF", false}, {"0", "", false}, {"0", "FFFF", true}, {"x", "1", false}};
    for (const Range& r : ranges) {
        Type(w, ids::kDumpFrom, r.from);
        Type(w, ids::kDumpTo, r.to);
        EXPECT_EQ(IsEnabled(w, ids::kDump), r.dump) << r.from << "-" << r.to;
    }
    // Both values are still those of the third row. In the last row "x" is no number, and the
    // valid "1" beside it does not reach DumpTo either.
    EXPECT_EQ(DumpFrom, 0x0000);
    EXPECT_EQ(DumpTo, 0xFFFF);
    DestroyWindow(w);
}

TEST_F(TalliskTest, CheckBoxesAreLinkedAndEachChangeFetchesOnce) {
    InDialog([&](Window w) {
        // While bank information is off, the options change and nothing is fetched.
        EXPECT_EQ(Sent([&] { UserClick(w, ids::kBigBanks); }), Bytes{});
        EXPECT_TRUE(BigBanks);
        EXPECT_EQ(Sent([&] { UserClick(w, ids::kBigBanks); }), Bytes{});

        // Returns the bytes of one click. Comparing them whole proves that a click which changes
        // two boxes still causes a single request.
        auto fetch = [&](int id) {
            Bytes sent = Sent([&] { UserClick(w, id); });
            return sent;
        };
        EXPECT_EQ(fetch(ids::kShowBanks), (Bytes{0x03, 0x00}));
        // The first half climbs as k * 100 / 16 in whole numbers, for k from 0 to 8 (3 gives 18),
        // the second from 55 to 95 in steps of 10, and the bar ends at 0. The two clicks made
        // while bank information was off added nothing.
        EXPECT_EQ(MapProgress(),
                  (std::vector<int>{0,  // the dialog's start
                                    0, 6, 12, 18, 25, 31, 37, 43, 50, 55, 65, 75, 85, 95, 0}));
        // CRC needs the high resolution, so checking it checks the other box as well: the request
        // becomes $04, and its second byte is the CRC option.
        EXPECT_EQ(fetch(ids::kUseCrc), (Bytes{0x04, 0x01}));
        EXPECT_TRUE(IsChecked(w, ids::kBigBanks));
        EXPECT_TRUE(BigBanks && UseCRC);
        // The link works the other way too: leaving high resolution clears CRC. Turning it on
        // again below does not bring CRC back, hence $04, $00.
        EXPECT_EQ(fetch(ids::kBigBanks), (Bytes{0x03, 0x00}));
        EXPECT_FALSE(IsChecked(w, ids::kUseCrc));
        EXPECT_FALSE(BigBanks || UseCRC);
        EXPECT_EQ(fetch(ids::kBigBanks), (Bytes{0x04, 0x00}));
        EXPECT_EQ(fetch(ids::kForgetBanks), (Bytes{0x04, 0x00}));
        // Bank information off: Read and Write still go out, with nothing after them.
        EXPECT_EQ(fetch(ids::kShowBanks), Bytes{});
        EXPECT_EQ(Sent([&] { Poke(w, 0x8000, 0x01); }), (Bytes{0x01, 0x00, 0x80, 0x01, 0, 0}));
        EXPECT_EQ(ListCount(w, ids::kHistory), 1);
        UserClick(w, ids::kExit);
    });
    EXPECT_EQ(Start(), 1);
}

// A board's bank switching as the map shows it: the PRG slots' bank numbers (4 KiB banks) after
// each write, the CHR windows and the mirroring boxes.
struct Switch {
    // Applied on top of what the entry before left behind; an empty list checks the state the
    // board starts in.
    std::vector<std::pair<uint16_t, uint8_t>> writes;  // one after the other
    // Index 0 is map slot 2, because slots 0 and 1 stand for $6000 and $7000.
    int banks[8];                                      // slots $8000 to $F000
    uint8_t mirroring;                                 // the four boxes, bit n for box n
};
struct Board {
    const char* name;
    int mapper, prg16, chr8;
    std::vector<Switch> switches;
};

// The five serial writes of an MMC1 register, lowest bit first.
std::vector<std::pair<uint16_t, uint8_t>> Mmc1(uint16_t address, uint8_t value) {
    // MMC1 shifts in bit 0 of each write and acts on the fifth, so the value 5 goes out as 1, 0,
    // 1, 0, 0. Bit 7 stays clear in each of them, as a set bit 7 would reset the shift register.
    std::vector<std::pair<uint16_t, uint8_t>> out;
    for (int bit = 0; bit < 5; ++bit) out.push_back({address, (value >> bit) & 1});
    return out;
}

// Register values become 4 KiB numbers by a factor of 4. In the last MMC1 step the 32 KiB mode
// ignores the lowest bit of bank 5, so the map starts at 4 * 4 = 16 and runs through to 23.
TEST_F(TalliskTest, TheMapFollowsTheBanksAsTheyReallySwitch) {
    const Board boards[] = {
        {"UNROM 128K",
         2,
         8,
         0,
         {{{}, {0, 1, 2, 3, 28, 29, 30, 31}, 0x0C},
          {{{0x8000, 5}}, {20, 21, 22, 23, 28, 29, 30, 31}, 0x0C},
          {{{0xF123, 2}}, {8, 9, 10, 11, 28, 29, 30, 31}, 0x0C}}},
        {"MMC1 256K + 128K CHR",
         1,
         16,
         16,
         {{{}, {0, 1, 2, 3, 60, 61, 62, 63}, 0x00},
          {Mmc1(0xE000, 5), {20, 21, 22, 23, 60, 61, 62, 63}, 0x00},
          {Mmc1(0x8000, 0x0B), {0, 1, 2, 3, 20, 21, 22, 23}, 0x0C},        // first bank fixed
          {Mmc1(0x8000, 0x02), {16, 17, 18, 19, 20, 21, 22, 23}, 0x0A}}},  // 32K, vertical
    };
    for (const Board& board : boards) {
        SCOPED_TRACE(board.name);
        Insert(Image(board.mapper, board.prg16, board.chr8));
        h.user().ClearEvents();
        InDialog([&](Window w) {
            UserClick(w, ids::kShowBanks);
            // CRC has to be on before the bank numbers are loaded: the loaded values are then
            // CRC-32s like the slots' own, and the slots can show as BANK labels.
            UserClick(w, ids::kUseCrc);
            UserClick(w, ids::kLoadBanks);
            EXPECT_EQ(NumBanks, board.prg16 * 4);
            for (const Switch& s : board.switches) {
                // Every write but the last of a register leaves the map as it was.
                const std::vector<uint8_t> before(PRGbuffer, PRGbuffer + sizeof PRGbuffer);
                for (size_t i = 0; i < s.writes.size(); ++i) {
                    if (i > 0) {
                        // 320 bytes are the ten slots of 32 bytes. After i of the five serial
                        // writes the register is still incomplete, so a fetch after each of them
                        // must bring back the same samples.
                        EXPECT_EQ(std::memcmp(before.data(), PRGbuffer, 320), 0) << i;
                    }
                    Poke(w, s.writes[i].first, s.writes[i].second);
                }
                for (int slot = 2; slot < 10; ++slot) {
                    const std::string text = "BANK " + Hex(s.banks[slot - 2], "%02X");
                    EXPECT_EQ(tallisk_map::SlotText(PRGbuffer + 32 * slot), text) << slot;
                    EXPECT_TRUE(SlotShows(Map(), slot, text));
                }
                for (int bit = 0; bit < 4; ++bit)
                    EXPECT_EQ(IsChecked(w, ids::kMirror0 + bit), (s.mirroring >> bit) & 1) << bit;
                // The boxes only show the byte: a click changes nothing.
                UserClick(w, ids::kMirror0);
                EXPECT_EQ(IsChecked(w, ids::kMirror0), s.mirroring & 1);
            }
            if (board.chr8) {
                // MMC1 8 KiB CHR mode: register 0 selects the pair of 4 KiB banks.
                for (auto [address, value] : Mmc1(0xA000, 6)) Poke(w, address, value);
                const vcon::Cartridge& cart = *h.console().Cart();
                for (int window = 0; window < 8; ++window)
                    EXPECT_EQ(std::memcmp(CHRbuffer + 512 * window,
                                          cart.Chr().data() + (24 + window) * 0x400, 512),
                              0)
                        << window;
            }
            UserClick(w, ids::kExit);
        });
        // Loading bank numbers leaves the status window waiting for OK. The press is queued before
        // Start(), since the script runs inside it.
        h.PressStatusOk();
        EXPECT_EQ(Start(), 1);
        EXPECT_TRUE(h.user().ScriptDone());
    }
}

TEST_F(TalliskTest, BankNumbersLoadedAsSumsAreNeverComparedWithCrcs) {
    InDialog([&](Window w) {
        UserClick(w, ids::kShowBanks);
        UserClick(w, ids::kBigBanks);
        // With CRC off the plugin's values are byte sums. Bank 31 has 32 * 31 = 992, a sum no
        // other bank shares, so slot 9 gets a single number.
        UserClick(w, ids::kLoadBanks);  // sums
        EXPECT_TRUE(SlotShows(Map(), 2, "BANK 00"));
        EXPECT_TRUE(SlotShows(Map(), 9, "BANK 1F"));
        UserClick(w, ids::kUseCrc);  // the slots are CRC-32s now: shown as such
        const std::string crc = tallisk_map::SlotText(PRGbuffer + 32 * 2);
        EXPECT_EQ(crc.size(), 8u);
        EXPECT_EQ(crc.find_first_not_of("0123456789ABCDEF"), std::string::npos) << crc;
        EXPECT_TRUE(SlotShows(Map(), 2, crc));
        // Nothing is loaded again here: the sums from the first load were kept while CRC-32s were
        // showing.
        UserClick(w, ids::kUseCrc);  // sums again: the labels are back
        EXPECT_TRUE(SlotShows(Map(), 2, "BANK 00"));
        UserClick(w, ids::kForgetBanks);
        EXPECT_EQ(NumBanks, 0);
        // Without bank numbers and CRC the slot's text is its raw sample, and bank 0 begins with a
        // zero byte. The string is built by count, because a "\0" literal would make an empty one.
        EXPECT_EQ(tallisk_map::SlotText(PRGbuffer + 64).substr(0, 1), std::string(1, '\0'));
        UserClick(w, ids::kExit);
    });
    h.PressStatusOk();
    EXPECT_EQ(Start(), 1);
}

TEST_F(TalliskTest, DumpOfTheWholeAddressSpace) {
    InDialog([&](Window w) {
        Type(w, ids::kDumpFrom, "0");
        Type(w, ids::kDumpTo, "FFFF");
        // The start address is followed by two zero bytes: the length $10000 has nothing left in
        // its low 16 bits. The full count shows only in the status line.
        EXPECT_EQ(Sent([&] { UserClick(w, ids::kDump); }), (Bytes{0x05, 0x00, 0x00, 0x00, 0x00}));
        UserClick(w, ids::kExit);
    });
    h.AnswerFile(h.PathOf("all"));
    // The name is given without an extension; the dump is then found under all.bin.
    h.PressStatusOk();
    EXPECT_EQ(Start(), 1);
    const std::string file = h.ReadFile("all.bin");
    ASSERT_EQ(file.size(), 0x10000u);
    EXPECT_EQ(file.substr(0x410, 13), "KVCON:tallisk");  // console RAM holds the plugin
    const std::vector<uint8_t>& prg = h.console().Cart()->Prg();
    // UNROM starts with bank 0 at $8000 and has its last 16 KiB fixed at $C000.
    EXPECT_EQ(file.substr(0x8000, 0x4000), std::string(prg.begin(), prg.begin() + 0x4000));
    EXPECT_EQ(file.substr(0xC000), std::string(prg.end() - 0x4000, prg.end()));
    const std::vector<std::string> lines = h.StatusLines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"Dumping data from $0000-$FFFF (10000 bytes)",
                                        "Data dumped successfully!"}));
    EXPECT_EQ(h.ProgressValues().back(), 100);
}

TEST_F(TalliskTest, ADumpRangeThatEndsBeforeItStartsSendsNothing) {
    InDialog([&](Window w) {
        Type(w, ids::kDumpFrom, "C000");
        Type(w, ids::kDumpTo, "BFFF");
        // The Dump button is enabled, as it depends on the fields holding numbers and not on their
        // order. The refusal comes on the click, before a file is asked for, and the dialog stays
        // open.
        EXPECT_EQ(Sent([&] { UserClick(w, ids::kDump); }), Bytes{});
        UserClick(w, ids::kExit);
    });
    EXPECT_EQ(Start(), 1);
    ASSERT_EQ(h.Boxes().size(), 1u);
    EXPECT_EQ(h.Boxes()[0].caption, "Dump ROM/RAM");
    EXPECT_TRUE(h.user().EventsOf(headless::Event::Chooser).empty());
}

// The bytes are taken off the link all the same, so the next exchange reads what it should. A
// FIFO nobody reads is refused at once, before the request goes out, instead of hanging.
TEST_F(TalliskTest, AFileThatCannotBeCreatedStillTakesTheBytes) {
    // Something for Receive to fetch; Dump takes its bytes from the cartridge.
    vcon::TalliskOf(h.console()).customData.assign(300, 0x5A);
    ASSERT_TRUE(file_faults::MakeFifo(h.PathOf("fifo.bin")));
    for (const std::string& target : {h.PathOf("no such folder/data.bin"), h.PathOf("fifo.bin")}) {
        for (int button : {ids::kDump, ids::kReceive}) {
            SCOPED_TRACE(target + " " + std::to_string(button));
            // Clears the events itself because it runs twice for each case, and the checks below
            // must see only the second run.
            auto script = [&] {
                h.user().ClearEvents();
                InDialog([&](Window w) {
                    Type(w, ids::kDumpFrom, "8000");
                    Type(w, ids::kDumpTo, "80FF");
                    UserClick(w, button);
                    Type(w, ids::kAddress, "C000");
                    UserClick(w, ids::kRead);
                    // The proof that the link is still in step: a byte left over from the dump or
                    // the block would be read here instead of bank 28's $1C.
                    EXPECT_EQ(ListLines(w, ids::kHistory).front(), "C000\t1C\tRD");  // bank 28
                    UserClick(w, ids::kExit);
                });
                h.AnswerFile(target);
                h.PressStatusOk();
                return Start();
            };
            // Opening a FIFO for writing blocks until someone reads it. The child process runs the
            // script first, so a hang ends this test there and not the whole run; the second call
            // repeats it here, where the results can be inspected.
            ASSERT_TRUE(harness::ReturnsInChild(script));
            EXPECT_EQ(script(), 1);
            const std::vector<std::string> lines = h.StatusLines();
            EXPECT_EQ(lines.back(),
                      "Unable to create " + target + "! The data was read and dropped.");
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "Data dumped successfully!"), 0);
            EXPECT_TRUE(h.Boxes().empty());
        }
    }
}

TEST_F(TalliskTest, ReceivePluginDataWritesTheBlock) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
    vcon::TalliskOf(h.console()).customData.assign(data.begin(), data.end());
    InDialog([&](Window w) {
        UserClick(w, ids::kShowBanks);
        // Bank information was switched on just before, so a fetch would show up as further bytes
        // in this list.
        EXPECT_EQ(Sent([&] { UserClick(w, ids::kReceive); }), (Bytes{0x0B}));  // no fetch after
        UserClick(w, ids::kExit);
    });
    h.AnswerFile(h.PathOf("custom"));
    h.PressStatusOk();
    EXPECT_EQ(Start(), 1);
    EXPECT_EQ(h.ReadFile("custom.bin"), data);
    const std::vector<std::string> lines = h.StatusLines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"Reading custom data from Tallisk plugin...",
                                        "Downloading 1000 bytes...", "Data dumped successfully!"}));
}

TEST_F(TalliskTest, LoadBankNumbersOf256Banks) {
    // 64 units of 16 KiB make 256 banks of 4 KiB, one more than a byte can count. The reported $FF
    // is therefore the highest bank number, and NumBanks must hold 255 + 1 without wrapping to 0.
    Insert(Image(0, 64, 1));  // 1 MiB of PRG: the plugin reports $FF
    InDialog([&](Window w) {
        Bytes expected = {0x09};
        for (int b = 0; b < 256; ++b) expected.insert(expected.end(), {0x0A, uint8_t(b)});
        EXPECT_EQ(Sent([&] { UserClick(w, ids::kLoadBanks); }), expected);
        EXPECT_EQ(NumBanks, 256);
        EXPECT_EQ(ChecksumsCRC, 0);
        // CRC is off, so each value is the sum of 32 equal bytes: bank 128 gives 4096, which needs
        // more than a byte.
        for (int b : {0, 1, 128, 255}) EXPECT_EQ(Checksums[b], 32u * b) << b;
        UserClick(w, ids::kExit);
    });
    h.PressStatusOk();
    EXPECT_EQ(Start(), 1);
    const std::vector<std::string> lines = h.StatusLines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"Retrieving bank information...",
                                        "256 banks found! Downloading checksums...", "Done!"}));
    const std::vector<int> progress = h.ProgressValues();
    // The last bank is reported as 99 while it loads; 100 comes only once the loop is over.
    EXPECT_EQ(progress[progress.size() - 2], 255 * 100 / 256);
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(TalliskTest, CustomFunctionCountsShowBeforeTheByteIsSent) {
    InDialog([&](Window w) {
        EXPECT_EQ(Sent([&] { UserClick(w, ids::kCustom2); }), (Bytes{0x07}));
        UserClick(w, ids::kCustom2);
        UserClick(w, ids::kCustom3);
        EXPECT_EQ(GetText(w, ids::kCustom2 + 1), "2");
        EXPECT_EQ(GetText(w, ids::kCustom3 + 1), "1");
        // The count sits on the control right after its function's button. Resetting it leaves the
        // other counters alone and does not touch what the console has recorded.
        UserClick(w, ids::kCustom2 + 1);  // the count button resets its counter
        EXPECT_EQ(GetText(w, ids::kCustom2 + 1), "0");
        EXPECT_EQ(Count2, 0u);
        EXPECT_EQ(Count3, 1u);
        // The count goes up before the byte is sent, so it shows 1 although the call never
        // arrives. The fault is removed again inside the script, which confines it to this one
        // click.
        h.console().FailCall(vcon::Call::Write);
        UserClick(w, ids::kCustom1);  // not sent: the dialog ends
        EXPECT_EQ(GetText(w, ids::kCustom1 + 1), "1");
        h.console().ClearFaults();
    });
    EXPECT_EQ(Start(), 0);
    const vcon::TalliskRecord& record = vcon::TalliskOf(h.console());
    // The console's own record: the unsent call is absent, and both calls of the second function
    // count in spite of the reset in the dialog.
    EXPECT_EQ(record.customCalls[0], 0u);
    EXPECT_EQ(record.customCalls[1], 2u);
    EXPECT_EQ(record.customCalls[2], 1u);
    EXPECT_EQ(h.Boxes().back().text, "USB Error: Write Failed");
    EXPECT_EQ(h.console().RunningProgram(), "bios");
}

TEST_F(TalliskTest, RunStartsTheCartridgeCodeAndComesBackToTheDialog) {
    Bytes image = Image(0, 1, 1, true);  // NROM 16K at $8000 and $C000, WRAM at $6000
    const uint8_t code[] = {0xA9, 0x42, 0x8D, 0x00, 0x60, 0x02};  // LDA #$42, STA $6000, halt
    // Skips the 16 header bytes, so the code lands at the start of PRG. A 16 KiB NROM shows that
    // bank at $8000 and at $C000, which is why it can be run from $C000.
    std::copy(std::begin(code), std::end(code), image.begin() + 16);
    Insert(image);
    InDialog([&](Window w) {
        UserClick(w, ids::kRead);
        Type(w, ids::kAddress, "C000");
        UserClick(w, ids::kRun);
        // The click returns only after the code has run, OK was pressed and the plugin was loaded
        // again, so the results can be checked right here.
        EXPECT_EQ(vcon::CodeStartsOf(h.console()), (std::vector<uint16_t>{0xC000}));
        EXPECT_EQ(h.console().Cart()->Wram()[0], 0x42);
        EXPECT_EQ(h.console().RunningProgram(), "tallisk");
        EXPECT_EQ(DlgStatus, kNoWindow);
        // The one line is from the Read at the top of this script; a second would mean the click
        // during the wait had gone through.
        EXPECT_EQ(ListCount(w, ids::kHistory), 1);  // the click during the wait did nothing
        EXPECT_EQ(GetText(w, ids::kAddress), "C000");
        UserClick(w, ids::kExit);
    });
    // While the status window waits, a click on Read starts nothing and a check box stays as
    // it was.
    h.user().DuringPump([](Window) {
        // This runs inside the wait, outside the dialog's script, and reaches the dialog through
        // bankWnd.
        UserClick(bankWnd, ids::kRead);
        UserClick(bankWnd, ids::kShowBanks);
        EXPECT_FALSE(IsChecked(bankWnd, ids::kShowBanks));
        EXPECT_EQ(ShowBanks, 0);
    });
    h.PressStatusOk();
    EXPECT_EQ(Start(), 1);
    const std::vector<std::string> lines = h.StatusLines();
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + 3, lines.end()),
        (std::vector<std::string>{"Resetting USB Korvane...", "Running code at address C000...",
                                  "Press OK to return to Tallisk", "Resetting USB Korvane...",
                                  "Loading plugin...", "Initializing plugin..."}));
}

// A failed exchange shows the link's box and ends the dialog with 0; the console is reset.
TEST_F(TalliskTest, LinkFailuresEndTheDialogWithZero) {
    struct Case {
        const char* what;
        std::function<void(Window)> act;
        // Counted from 0 and from the moment the script sets it, so the answers given while the
        // plugin loads don't count.
        uint64_t lost;  // the answer's byte that does not arrive
        bool file;
    } cases[] = {
        {"read", [](Window w) { UserClick(w, ids::kRead); }, 0, false},
        {"bank information", [](Window w) { UserClick(w, ids::kShowBanks); }, 1000, false},
        {"bank numbers", [](Window w) { UserClick(w, ids::kLoadBanks); }, 40, false},
        {"dump", [](Window w) { UserClick(w, ids::kDump); }, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.user().ClearEvents();
        InDialog([&](Window w) {
            h.console().DropDeviceByte(c.lost);
            // The failure closes the dialog, so there is no click on Exit in this script.
            c.act(w);
        });
        if (c.file) h.AnswerFile(h.PathOf("partial"));
        EXPECT_EQ(Start(), 0);
        EXPECT_EQ(h.Boxes(),
                  (std::vector<Box>{{"ReadByteEx", "USB Error: Read Timeout", BoxKind::Error}}));
        EXPECT_EQ(DlgStatus, kNoWindow);
        EXPECT_EQ(h.console().RunningProgram(), "bios");
        if (c.file) {
            // The default range, $8000 to $FFFF, is $8000 bytes long. With one byte lost the
            // timeout strikes at the very end, and the $7FFF bytes that did arrive are in the
            // file.
            EXPECT_EQ(h.ReadFile("partial.bin").size(), 0x8000u - 1);  // what came stays
        }
        EXPECT_TRUE(h.user().ScriptDone());
    }
}

}  // namespace
