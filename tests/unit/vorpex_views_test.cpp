// Vorpex's views against a scripted firmware: the register block, the bank, watch and
// disassembly exchanges and the lines they show, with the answers that arrive incomplete.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "debug/c_vorpex.h"
#include "dialogs/prompts.h"
#include "harness.h"
#include "link/io.h"
#include "vcon/console.h"

using namespace vorpex;

using harness::Box;
using harness::Harness;
using namespace ui;
using namespace vorpex_ids;
using Bytes = std::vector<uint8_t>;

namespace {

// The firmware side: takes each command with its parameter bytes and sends the next answer
// queued for it (none queued: it says nothing, as a console that falls silent).
std::map<uint8_t, std::deque<Bytes>>& Answers() {
    // The map is a function-local static, so the coroutine and the test bodies reach the same
    // queues. It outlives each test, which is why SetUp empties it.
    static std::map<uint8_t, std::deque<Bytes>> answers;
    return answers;
}

// Parameter bytes have to be taken off the link before the next command is read. Otherwise an
// address byte such as $04 would pass for a command and use up an answer queued for something
// else.
vcon::DeviceTask ScriptedFirmware(vcon::Console& c) {
    vcon::Device& d = c.AsDevice();
    for (;;) {
        const uint8_t command = co_await d.Receive();
        // $01 carries A, X, Y, P and SP, then PC and breakpoint as two bytes each: 5 + 2 + 2 = 9.
        // $04 carries an address and a count, $06 an address alone. Commands that fall through to
        // 0 are a single byte.
        const int parameters = command == 0x01   ? 9
                               : command == 0x04 ? 3
                               : command == 0x06 ? 2
                               : command == 0x0B ? 3
                                                 : 0;
        for (int i = 0; i < parameters; ++i) co_await d.Receive();
        // A reference, so that pop_front below removes the answer from the shared map and the next
        // command of the same number gets the one queued after it.
        auto& queue = Answers()[command];
        if (queue.empty()) continue;
        for (uint8_t b : queue.front()) d.Send(b);
        queue.pop_front();
    }
}

// Does nothing with the messages, so the tests drive the views by calling them directly and then
// read the controls back.
bool NoProc(Window, const Message&) {
    return true;
}

// Each test gets a fresh harness with the scripted firmware already running and a modeless dialog
// in BugWnd, the global window whose controls the tests read after calling a view. Tests queue the
// answers first, call the view, then compare controls, boxes and sent bytes.
class VorpexViews : public ::testing::Test {
  protected:
    void SetUp() override {
        Answers().clear();
        // These switches are globals and would carry over from one test to the next. RegCursor is
        // not reset here, so a test whose result depends on it sets it itself.
        BadOps = EnabWatch = EnabBanks = 0;
        RegWatch = 0;
        // The name ties the plugin file to the coroutine: script.bin is written with the name
        // registered here, then loaded and started by RunCode, so registration comes first.
        vcon::RegisterProgram("vorpex_script", ScriptedFirmware);
        h.WritePlugin("script.bin", "vorpex_script");
        ASSERT_EQ(OpenPort(), 1);
        ResetNES(0);
        ASSERT_EQ(LoadPlugin("script.bin"), 1);
        ASSERT_EQ(RunCode(), 1);
        BugWnd = CreateModeless(VorpexTemplate(), kNoWindow, NoProc);
        ASSERT_NE(BugWnd, kNoWindow);
        // Drops the bytes sent while loading and starting the script, so that Sent() begins with
        // the traffic of the test itself.
        h.console().ClearLog();
    }
    // Runs before the fixture's members are destroyed, so the window goes while the harness still
    // exists.
    void TearDown() override { DestroyWindow(BugWnd); }

    static void Queue(uint8_t command, Bytes answer) {
        Answers()[command].push_back(std::move(answer));
    }
    // The log accumulates until ClearLog, so a comparison covers everything sent since then, not
    // just the last call.
    Bytes Sent() { return h.console().HostBytes(); }
    std::vector<std::string> Lines(int list) const { return ListLines(BugWnd, list); }

    Harness h;
};

// Twelve bytes in the order of the $02 answer: A, X, Y, P, SP, then PC, breakpoint and cycles with
// the low byte first, then status. PC is $1234 and the breakpoint $5678; 27507 cycles is $6B73 and
// goes out as $73, $6B.
Bytes RegisterAnswer(uint8_t p, unsigned cycles, uint8_t status) {
    return {0x11,
            0x22,
            0x33,
            p,
            0xF0,
            0x34,
            0x12,
            0x78,
            0x56,
            static_cast<uint8_t>(cycles),
            static_cast<uint8_t>(cycles >> 8),
            status};
}

TEST_F(VorpexViews, ShowRegsShowsTheBlockAndTheScanlineOfTheFrame) {
    struct Case {
        uint8_t status;
        unsigned cycles;
        const char* scanline;
        const char* mode;
    } cases[] = {
        {0x40, 0, "241", "Render"},   {0x40, 27507, "0", "Render"}, {0x40, 30000, "-21", "Render"},
        {0x00, 1000, "-8", "VBlank"}, {0x00, 0, "0", "VBlank"},
    };
    // Watch and cursor addresses are not part of the register answer; the dialog must show these
    // host-side values unchanged beside the received ones.
    RegWatch = 0xFFF0;
    RegCursor = 0x0004;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanline);
        Queue(0x02, RegisterAnswer(0xC3, c.cycles, c.status));
        ShowRegs();
        EXPECT_EQ(GetText(BugWnd, kScanline), c.scanline);
        EXPECT_EQ(GetText(BugWnd, kMode), c.mode);
    }
    EXPECT_EQ(Sent(), Bytes(5, 0x02));
    EXPECT_TRUE(h.Boxes().empty());
    const std::pair<int, const char*> texts[] = {
        {kX, "22"},    {kY, "33"},       {kA, "11"},       {kSP, "F0"},
        {kPC, "1234"}, {kBreak, "5678"}, {kWatch, "FFF0"}, {kCursor, "0004"},
    };
    for (const auto& [id, text] : texts) EXPECT_EQ(GetText(BugWnd, id), text) << id;
    // P = $C3: N, V, Z and C
    const bool flags[6] = {true, true, false, false, true, true};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(IsChecked(BugWnd, kFlagN + i), flags[i]) << i;
}

// $30 sets just the two bits of P that have no check box, so all six boxes stay clear while the
// write must still send $30. A P rebuilt from the boxes alone would send $00.
TEST_F(VorpexViews, BitsFourAndFiveOfPGoBackAsReceivedAndSpIsHeldAtEF) {
    Queue(0x02, RegisterAnswer(0x30, 0, 0x40));
    ShowRegs();
    for (int id = kFlagN; id <= kFlagC; ++id) EXPECT_FALSE(IsChecked(BugWnd, id)) << id;
    RegSP = 0xF5;
    WriteRegs();
    // The limit is stored in RegSP as well as sent, so the host's copy agrees with what the
    // program receives.
    EXPECT_EQ(RegSP, 0xEF);
    EXPECT_EQ(Sent(), (Bytes{0x02, 0x01, 0x11, 0x22, 0x33, 0x30, 0xEF, 0x34, 0x12, 0x78, 0x56}));
}

TEST_F(VorpexViews, AnIncompleteRegisterAnswerLeavesTheBlockAsItWas) {
    Queue(0x02, RegisterAnswer(0x24, 100, 0x40));
    ShowRegs();
    Queue(0x02, {0x99, 0x98, 0x97, 0x96, 0x95});  // five of twelve, then silence
    ShowRegs();
    EXPECT_EQ(
        h.Boxes(),
        (std::vector<Box>{{"Vorpex", "Timeout while retrieving registers!", BoxKind::Error}}));
    // The $99 for A did arrive, but the block is replaced only once all twelve bytes are in.
    EXPECT_EQ(RegA, 0x11);
    EXPECT_EQ(GetText(BugWnd, kA), "11");
    h.console().ClearLog();
    WriteRegs();  // the program gets back what it had, not a mix
    // SP came in as $F0 and goes back as $EF: the limit applies to the first value above it too.
    // Cycles and status are not sent back.
    EXPECT_EQ(Sent(), (Bytes{0x01, 0x11, 0x22, 0x33, 0x24, 0xEF, 0x34, 0x12, 0x78, 0x56}));
}

TEST_F(VorpexViews, GetRegisterTellsACancelFromEveryTypedValue) {
    struct Case {
        const char* typed;  // nullptr: cancel
        bool ok;
        uint32_t value;
    } cases[] = {
        {"FFFFFFFF", true, 0xFFFFFFFF},
        {"1ff", true, 0x1FF},
        {"$C000", true, 0xC000},
        {"0x12", true, 0x12},
        {" 7f ", true, 0x7F},
        {"123456789", true, 0x23456789},
        {nullptr, false, 0},
        {"xyz", false, 0},
        {"12G", false, 0},
        {"$", false, 0},
        {"-1", false, 0},
    };
    // Boxes pile up in the harness over the whole loop, so each case is checked against the count
    // left by the previous one.
    size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "cancel");
        if (c.typed)
            h.AnswerPrompt(c.typed);
        else
            h.CancelPrompt();
        // A marker that no case types, so a cancel or a bad entry can be seen to leave the
        // caller's variable untouched. Nine digits are accepted and keep the low 32 bits:
        // 123456789 gives $23456789.
        uint32_t value = 0x5555;
        bool ok = false;
        ASSERT_TRUE(h.Run([&] { ok = GetRegister(&value); }));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 0x5555u);
        // Only an answer that is no number says so.
        const bool said = c.typed && !c.ok;
        // Has to be an ASSERT: with no box in the list, the back() calls below would be undefined.
        ASSERT_EQ(h.Boxes().size(), boxes + (said ? 1 : 0));
        if (said) {
            EXPECT_EQ(h.Boxes().back().caption, "Vorpex");
            EXPECT_NE(h.Boxes().back().text.find(c.typed), std::string::npos);
        }
        boxes = h.Boxes().size();
    }
    EXPECT_EQ(PromptTitle, "Enter register value (hexadecimal):");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(VorpexViews, BankFlagsAreSetByChangedGroupsAndStayUntilCleared) {
    // The view off: no traffic, the flags set earlier still show.
    BankChanged[1] = BankChanged[5] = 1;
    // Index 1 shows as A in the P row and index 5 as 1 in the C row: the four PRG flags come first
    // and the CHR flags start at index 4.
    DoBanks();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Lines(kBankList),
              (std::vector<std::string>{"P:\t-\tA\t-\t-", "C:\t-\t1\t-\t-\t-\t-\t-\t-"}));

    EnabBanks = 1;
    // The sample is compared with oldbanks, which must still hold zeros here; the two nonzero
    // bytes are then the only changes, and the A and 1 flags set by hand stay.
    Bytes sample(64, 0);
    sample[3] = 7;   // PRG group 0
    sample[63] = 1;  // CHR group 7
    Queue(0x0C, sample);
    DoBanks();
    EXPECT_EQ(Lines(kBankList),
              (std::vector<std::string>{"P:\t8\tA\t-\t-", "C:\t-\t1\t-\t-\t-\t-\t-\t7"}));
    EXPECT_EQ(Bytes(oldbanks, oldbanks + 64), sample);

    // An incomplete sample changes nothing and says nothing.
    Queue(0x0C, Bytes(30, 0xFF));
    // Thirty bytes of $FF all differ from the stored sample, so comparing or storing them as they
    // arrive would raise more flags or spoil oldbanks.
    DoBanks();
    EXPECT_EQ(Bytes(oldbanks, oldbanks + 64), sample);
    EXPECT_EQ(Lines(kBankList)[0], "P:\t8\tA\t-\t-");
    // The same sample again sets nothing new.
    Queue(0x0C, sample);
    DoBanks();
    EXPECT_EQ(Lines(kBankList)[0], "P:\t8\tA\t-\t-");
    EXPECT_TRUE(h.Boxes().empty());
    EXPECT_EQ(Sent(), Bytes(3, 0x0C));
}

TEST_F(VorpexViews, WatchLinesWrapAndShowBytesThatDidNotArrive) {
    RegWatch = 0xFFF0;
    DumpBs();  // off: the list is emptied, nothing asked
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Lines(kWatchList).empty());

    EnabWatch = 1;
    Bytes memory(64);
    for (int i = 0; i < 64; ++i) memory[i] = static_cast<uint8_t>(i);
    Queue(0x04, memory);
    DumpBs();
    // Address $FFF0 with the low byte first, then the count: $40 is 64 bytes, four lines of
    // sixteen. The second line starts at $FFF0 + $10, which wraps to $0000.
    EXPECT_EQ(Sent(), (Bytes{0x04, 0xF0, 0xFF, 0x40}));
    std::vector<std::string> lines = Lines(kWatchList);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "FFF0\t00\t01\t02\t03\t04\t05\t06\t07\t08\t09\t0A\t0B\t0C\t0D\t0E\t0F");
    EXPECT_EQ(lines[1].substr(0, 8), "0000\t10\t");
    EXPECT_EQ(lines[2].substr(0, 5), "0010\t");
    EXPECT_EQ(lines[3].substr(0, 5), "0020\t");

    // Twenty bytes, then silence: one box from the link, the rest shown as unknown.
    Queue(0x04, Bytes(memory.begin(), memory.begin() + 20));
    DumpBs();
    lines = Lines(kWatchList);
    // Twenty bytes fill the first line and four columns of the second, leaving twelve unknown
    // there.
    EXPECT_EQ(lines[1], "0000\t10\t11\t12\t13\t??\t??\t??\t??\t??\t??\t??\t??\t??\t??\t??\t??");
    EXPECT_EQ(lines[3].substr(0, 8), "0020\t??\t");
    // 44 bytes are missing but there is a single box, so reading has to stop at the first timeout.
    EXPECT_EQ(h.Boxes(),
              (std::vector<Box>{{"ReadByteEx", "USB Error: Read Timeout", BoxKind::Error}}));
}

// DisLine appends one line and returns the instruction's length, which the caller needs to find
// the next one. Branch targets count from the following instruction and wrap at 16 bits: $FFF0 + 2
// + $7F gives $0071.
TEST_F(VorpexViews, DisLineFormatsEachModeAndTheBytesThatDoNotFit) {
    struct Case {
        unsigned address;
        Bytes data;
        int position, limit, known;
        bool badOps;
        const char* line;
        int length;
    } cases[] = {
        {0x8000, {0xA9, 0x05}, 0, 2, kAllKnown, false, "8000\tA9\t05\t\t LDA #$05", 2},
        {0x8000, {0x20, 0x34, 0x12}, 0, 3, kAllKnown, false, "8000\t20\t34\t12\t JSR $1234", 3},
        {0x8000, {0xD0, 0xFE}, 0, 2, kAllKnown, false, "8000\tD0\tFE\t\t BNE $8000", 2},
        {0xFFF0, {0xF0, 0x7F}, 0, 2, kAllKnown, false, "FFF0\tF0\t7F\t\t BEQ $0071", 2},
        {0x8000, {0x0A}, 0, 1, kAllKnown, false, "8000\t0A\t\t\t ASL A", 1},
        {0x8000, {0xEA}, 0, 1, kAllKnown, false, "8000\tEA\t\t\t NOP", 1},
        {0x8000, {0x02}, 0, 1, kAllKnown, true, "8000\t02\t\t\t*HLT", 1},
        {0x8000, {0x6C, 0x00, 0x02}, 0, 3, kAllKnown, false, "8000\t6C\t00\t02\t JMP ($0200)", 3},
        {0x8000, {0x4C, 0x00, 0x02}, 0, 3, kAllKnown, false, "8000\t4C\t00\t02\t JMP $0200", 3},
        {0x8000, {0xAD, 0x02, 0x20}, 0, 3, kAllKnown, false, "8000\tAD\t02\t20\t LDA $2002", 3},
        {0x8000, {0xBD, 0x34, 0x12}, 0, 3, kAllKnown, false, "8000\tBD\t34\t12\t LDA $1234,X", 3},
        {0x8000, {0xB9, 0x34, 0x12}, 0, 3, kAllKnown, false, "8000\tB9\t34\t12\t LDA $1234,Y", 3},
        {0x8000, {0xA5, 0x10}, 0, 2, kAllKnown, false, "8000\tA5\t10\t\t LDA $10", 2},
        {0x8000, {0xB5, 0x10}, 0, 2, kAllKnown, false, "8000\tB5\t10\t\t LDA $10,X", 2},
        {0x8000, {0xB6, 0x10}, 0, 2, kAllKnown, false, "8000\tB6\t10\t\t LDX $10,Y", 2},
        {0x8000, {0xA1, 0x10}, 0, 2, kAllKnown, false, "8000\tA1\t10\t\t LDA ($10,X)", 2},
        {0x8000, {0xB1, 0x10}, 0, 2, kAllKnown, false, "8000\tB1\t10\t\t LDA ($10),Y", 2},
        {0x8000, {0xA7, 0x10}, 0, 2, kAllKnown, false, "8000\tA7\t\t\t ???", 1},
        {0x8000, {0xA7, 0x10}, 0, 2, kAllKnown, true, "8000\tA7\t10\t\t*LAX $10", 2},
        {0x8000, {0x0B, 0x12}, 0, 2, kAllKnown, false, "8000\t0B\t12\t\t ??? #$12", 2},
        // Past the limit: ".db" lines that still count their length.
        {0x8000, {0xA9, 0x05}, 0, 1, kAllKnown, false, "8000\tA9\t05\t\t.db A9,05", 2},
        {0x8000, {0x00, 0xEA}, 1, 1, kAllKnown, false, "8001\tEA\t\t\t.db EA", 1},
        {0x8000, {0x20, 0x34, 0x12}, 0, 2, kAllKnown, false, "8000\t20\t34\t12\t.db 20,34,12", 3},
        // Bytes that did not arrive.
        {0x8000, {0xA9, 0x05}, 0, 1, 1, false, "8000\tA9\t??\t\t.db A9,??", 2},
        {0x8000, {0x20, 0x34, 0x12}, 0, 1, 2, false, "8000\t20\t34\t??\t.db 20,34,??", 3},
        {0x8000, {0xEA, 0xEA, 0xEA}, 2, 2, 2, false, "8002\t??\t\t\t.db ??", 1},
        // The address wraps.
        {0xFFFE, {0xEA, 0xEA, 0xEA, 0xEA, 0xEA}, 4, 5, kAllKnown, false, "0002\tEA\t\t\t NOP", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        BadOps = c.badOps;
        ListClear(BugWnd, kDisassembly);
        Bytes data = c.data;
        // Eight bytes leave room for a three-byte instruction at the largest position, 4, and a
        // byte shown by mistake would stand out as EE.
        data.resize(8, 0xEE);  // what lies past the bytes of the case
        EXPECT_EQ(DisLine(c.address, data.data(), c.position, c.limit, c.known), c.length);
        EXPECT_EQ(Lines(kDisassembly), std::vector<std::string>{c.line});
    }
}

// The firmware's answer to $03: N bytes before the cursor, eight instructions, the end byte.
Bytes DisassemblyAnswer(const Bytes& before, const std::vector<Bytes>& instructions) {
    Bytes answer = {static_cast<uint8_t>(before.size())};
    answer.insert(answer.end(), before.begin(), before.end());
    for (const Bytes& ins : instructions) {
        answer.push_back(ins[0]);
        // The length includes the opcode: LDA #$05 is sent as A9 02 05, and NOP as EA 01.
        answer.push_back(static_cast<uint8_t>(ins.size()));
        answer.insert(answer.end(), ins.begin() + 1, ins.end());
    }
    answer.push_back(0);
    return answer;
}

// The ten bytes before the cursor hold eight instructions, two of two bytes and six of one, so the
// cursor's line has index 8 and is the one selected.
TEST_F(VorpexViews, UpdateLaysSixteenLinesAroundTheCursorAndRestoresThePointer) {
    RegCursor = 0x0004;
    Queue(0x05, {0x00, 0x90});
    // Ten bytes before $0004, from $FFFA: LDA #1, LDX #2, then six NOPs ($0000 is the seventh).
    Queue(0x03,
          DisassemblyAnswer(
              {0xA9, 0x01, 0xA2, 0x02, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA},
              {{0xA9, 0x05}, {0xEA}, {0xEA}, {0xEA}, {0xEA}, {0xEA}, {0xEA}, {0x8D, 0x00, 0x02}}));
    Update();
    std::vector<std::string> lines = Lines(kDisassembly);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "FFFA\tA9\t01\t\t LDA #$01");
    EXPECT_EQ(lines[1].substr(0, 5), "FFFC\t");
    EXPECT_EQ(lines[4].substr(0, 5), "0000\t");
    EXPECT_EQ(lines[7], "0003\tEA\t\t\t NOP");
    EXPECT_EQ(lines[8], "0004\tA9\t05\t\t LDA #$05");
    EXPECT_EQ(lines[15], "000C\t8D\t00\t02\t STA $0200");
    EXPECT_EQ(ListSelection(BugWnd, kDisassembly), 8);
    // Addresses for moving the view: start of the first line, start of the line before the cursor,
    // start of the line after it, and the first address past the last line ($000C + 3).
    EXPECT_EQ((std::vector<uint16_t>(CursorRel, CursorRel + 4)),
              (std::vector<uint16_t>{0xFFFA, 0x0003, 0x0006, 0x000F}));
    // The firmware's pointer is read with $05, set to the cursor with $06, used by $03, and put
    // back to $9000 at the end.
    EXPECT_EQ(Sent(), (Bytes{0x05, 0x06, 0x04, 0x00, 0x03, 0x06, 0x00, 0x90}));
    EXPECT_TRUE(h.Boxes().empty());

    h.console().ClearLog();
    BadOps = 1;
    Queue(0x05, {0x00, 0x90});
    Update();  // asks with $07 now; the answer does not come
    // With no answer to $07 the exchange ends there, without the closing $06.
    EXPECT_EQ(Sent(), (Bytes{0x05, 0x06, 0x04, 0x00, 0x07}));
}

TEST_F(VorpexViews, UpdateShowsWhatArrivedWhenTheAnswerBreaksOff) {
    RegCursor = 0x0004;
    Queue(0x05, {0x00, 0x90});
    Queue(0x03, {10, 0xA9, 0x01, 0xA2, 0x02});  // four of the ten bytes, then silence
    Update();
    std::vector<std::string> lines = Lines(kDisassembly);
    ASSERT_EQ(lines.size(), 16u);
    // The count of ten arrived, so the start is still $0004 - 10 = $FFFA. The four received bytes
    // make two instructions, and the six missing ones take a line each, which again gives eight
    // lines before the cursor.
    EXPECT_EQ(lines[0], "FFFA\tA9\t01\t\t LDA #$01");
    EXPECT_EQ(lines[1], "FFFC\tA2\t02\t\t LDX #$02");
    EXPECT_EQ(lines[2], "FFFE\t??\t\t\t.db ??");
    EXPECT_EQ(lines[7], "0003\t??\t\t\t.db ??");
    EXPECT_EQ(lines[8], "0004\t??\t\t\t.db ??");
    EXPECT_EQ(lines[15], "000B\t??\t\t\t.db ??");
    EXPECT_EQ(ListSelection(BugWnd, kDisassembly), 8);
    // One box; after it the refresh asks nothing more and leaves the pointer alone.
    EXPECT_EQ(h.Boxes(),
              (std::vector<Box>{{"ReadByteEx", "USB Error: Read Timeout", BoxKind::Error}}));
    EXPECT_EQ(Sent(), (Bytes{0x05, 0x06, 0x04, 0x00, 0x03}));

    // Without even the count: eight unknown bytes before the cursor.
    Queue(0x05, {0x00, 0x90});
    // Nothing is queued for $03 this time. Eight one-byte lines put the start at $0004 - 8 =
    // $FFFC.
    Update();
    lines = Lines(kDisassembly);
    EXPECT_EQ(lines[0], "FFFC\t??\t\t\t.db ??");
    EXPECT_EQ(lines[8], "0004\t??\t\t\t.db ??");
    // The box from the first half is still in the list, so this refresh added exactly one.
    EXPECT_EQ(h.Boxes().size(), 2u);
}

}  // namespace
