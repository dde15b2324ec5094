// The Vorpex command and dialog end to end against the virtual console's debugger: the start, the
// dialog's controls, register and memory edits, the views' navigation and the runs with their
// stops, as a user drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "debug/c_vorpex.h"
#include "dialogs/status_window.h"
#include "harness.h"
#include "link/io.h"
#include "shell/KorvaneW.h"
#include "vcon/console.h"
#include "vcon/debugger.h"
#include "vorpex_testkit.h"

using namespace vorpex;

using harness::Box;
using harness::Harness;
using namespace ui;
using namespace vorpex_ids;
using namespace vorpex_test;

namespace {

// Fixture for driving CMD_VORPEX as a user would. A test first queues what the user does with
// InDialog or InModal and what is typed into the prompts, then calls Run, which opens the dialog
// and plays the queue. Lambdas that capture locals by reference rely on Run being called in the
// same test body, while those locals still exist.
class VorpexDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // BankChanged and oldbanks are globals that outlive a dialog session, so without this a
        // bank flag left by one test would show up in the next test's bank list.
        std::fill(std::begin(BankChanged), std::end(BankChanged), 0);
        std::fill(std::begin(oldbanks), std::end(oldbanks), 0);
        ASSERT_EQ(OpenPort(), 1);
    }

    // `act` runs in the dialog; Exit is clicked afterwards unless it closed the dialog.
    void InDialog(std::function<void(Window)> act) {
        // The action is stored and runs later, when a dialog with this resource opens inside Run,
        // so `act` is captured by value. A reference to the parameter would dangle by then.
        h.user().InModal(kResource, [act](Window w) {
            act(w);
            // A modal dialog that nobody closes would keep CMD_VORPEX from returning. Exit is
            // skipped when the action has already ended the dialog, since there is nothing left to
            // click.
            if (!ModalEnded(w)) UserClick(w, kExit);
        });
    }
    // The result starts at -1, a value the tests never expect, so a command that did not get as
    // far as returning is told apart from the 0 of a failed start and the 1 of a normal session.
    int Run() {
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_VORPEX(); }));
        return result;
    }
    // A position in the console's record of host bytes. Take it just before an action and hand it
    // to SentSince to see what that action alone sent.
    size_t Mark() { return h.console().HostBytes().size(); }
    // Counts the purge events seen so far by adding each comparison as 0 or 1. Tests compare two
    // counts, because opening the port may already have purged.
    size_t Purges() {
        size_t n = 0;
        for (const harness::LineEvent& e : harness::ControlEvents(h.console()))
            n += e.what == "PurgeA";
        return n;
    }
    // The bytes are held in one local vector so that both iterators belong to the same object. The
    // clamp to its size makes a mark past the end give an empty result instead of an invalid
    // range.
    Bytes SentSince(size_t mark) {
        Bytes all = h.console().HostBytes();
        return Bytes(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
    }
    // Rows count from 0, and at() throws on a missing row, so a list that is too short fails the
    // test instead of reading past its end.
    static std::string Line(Window w, int row) { return ListLines(w, kDisassembly).at(row); }
    // A line starts with its address as four hex digits, so "C002\tA2\t00\t\t LDX #$00" gives
    // "C002".
    static std::string LineAddress(Window w, int row) { return Line(w, row).substr(0, 4); }

    Harness h;
};

// LDA #5; LDX #0; INX; CPX #$10; BNE to INX; NOP (at $C009)
const Bytes kLoop = {0xA9, 0x05, 0xA2, 0x00, 0xE8, 0xE0, 0x10, 0xD0, 0xFB, 0xEA};

// Compares the dialog template with a fixed table of ids, texts, positions and sizes. Controls
// with a number are looked up by id, the group boxes and labels by kind and text.
TEST_F(VorpexDialog, TheTemplatePlacesEveryControl) {
    const DialogTemplate& t = VorpexTemplate();
    EXPECT_EQ(t.resource, 111);
    EXPECT_EQ(t.caption, "Vorpex\u2122 - 6502 Emulator / Hardware Debugger");
    EXPECT_EQ(t.w, 360);
    EXPECT_EQ(t.h, 292);
    EXPECT_EQ(t.font, "MS Shell Dlg");
    EXPECT_EQ(t.pointSize, 8);
    struct Place {
        int id;
        ControlKind kind;
        const char* text;
        int x, y, w, h;
    } places[] = {
        {1082, ControlKind::Button, "<<", 12, 16, 24, 12},
        {1083, ControlKind::Button, "Snap to PC", 40, 16, 72, 12},
        {1084, ControlKind::Button, "<", 116, 16, 24, 12},
        {1085, ControlKind::ListBox, "", 12, 32, 128, 156},
        {1086, ControlKind::Button, ">>", 12, 192, 24, 12},
        {1087, ControlKind::Button, "Snap to Breakpoint", 40, 192, 72, 12},
        {1088, ControlKind::Button, ">", 116, 192, 24, 12},
        {1089, ControlKind::Button, "FF", 212, 16, 16, 12},
        {1090, ControlKind::Button, "FF", 212, 32, 16, 12},
        {1091, ControlKind::Button, "FF", 212, 48, 16, 12},
        {1092, ControlKind::Button, "FF", 212, 64, 16, 12},
        {1093, ControlKind::Button, "FFFF", 204, 80, 32, 12},
        {1094, ControlKind::CheckBox, "N", 196, 96, 8, 12},
        {1095, ControlKind::CheckBox, "V", 204, 96, 8, 12},
        {1096, ControlKind::CheckBox, "D", 212, 96, 8, 12},
        {1097, ControlKind::CheckBox, "I", 220, 96, 8, 12},
        {1098, ControlKind::CheckBox, "Z", 228, 96, 8, 12},
        {1099, ControlKind::CheckBox, "C", 236, 96, 8, 12},
        {1100, ControlKind::Button, "FFFF", 204, 112, 32, 12},
        {1101, ControlKind::Button, "FFFF", 204, 128, 32, 12},
        {1102, ControlKind::Button, "FFFF", 204, 144, 32, 12},
        {1103, ControlKind::ReadOnlyText, "", 196, 160, 48, 12},
        {1104, ControlKind::ReadOnlyText, "", 196, 176, 48, 12},
        {1105, ControlKind::CheckBox, "Invalid Opcodes", 164, 192, 80, 12},
        {1106, ControlKind::Button, "Generate NMI", 268, 16, 80, 12},
        {1107, ControlKind::Button, "Generate RESET", 268, 32, 80, 12},
        {1108, ControlKind::Button, "Generate IRQ", 268, 48, 80, 12},
        {1109, ControlKind::Button, "JMP to cursor", 268, 64, 80, 12},
        {1110, ControlKind::Button, "Set breakpoint", 268, 80, 80, 12},
        {1111, ControlKind::Button, "Step once", 268, 96, 80, 12},
        {1112, ControlKind::Button, "Run to breakpoint", 268, 112, 80, 12},
        {1113, ControlKind::Button, "Write to address", 268, 128, 80, 12},
        {1114, ControlKind::CheckBox, "Enabled", 268, 164, 48, 12},
        {1115, ControlKind::Button, "Clear", 320, 164, 28, 12},
        {1116, ControlKind::ListBox, "", 268, 180, 80, 24},
        {1117, ControlKind::CheckBox, "Enabled", 12, 224, 44, 12},
        {1118, ControlKind::Button, "<<", 60, 224, 24, 12},
        {1119, ControlKind::Button, "<", 88, 224, 24, 12},
        {1120, ControlKind::Button, ">", 116, 224, 24, 12},
        {1121, ControlKind::Button, ">>", 144, 224, 24, 12},
        {1122, ControlKind::ListBox, "", 12, 240, 336, 40},
        {1, ControlKind::DefaultButton, "E&xit Vorpex", 268, 224, 80, 12},
    };
    // The loop below notices a control that is missing or misplaced, but not one too many.
    // Comparing the count of numbered controls with the table's size covers that side.
    int numbered = 0;
    for (const ControlTemplate& c : t.controls) numbered += c.id >= 0;
    EXPECT_EQ(numbered, static_cast<int>(std::size(places)));
    for (const Place& p : places) {
        SCOPED_TRACE(p.id);
        const ControlTemplate* c = t.Find(p.id);
        // The pointer is dereferenced right after, so a missing control has to end the test here.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, p.kind);
        EXPECT_EQ(c->text, p.text);
        EXPECT_EQ((std::vector<int>{c->x, c->y, c->w, c->h}),
                  (std::vector<int>{p.x, p.y, p.w, p.h}));
        // The six flag boxes, 1094 to 1099, must have the push-button look, and the other controls
        // must not, including ordinary check boxes such as 1105.
        EXPECT_EQ((c->style & kPushLike) != 0, p.id >= 1094 && p.id <= 1099);
    }
    EXPECT_TRUE(t.Find(1085)->style & kNotifySelection);
    EXPECT_TRUE(t.Find(1085)->style & kNotifyDoubleClick);
    for (int list : {1085, 1116, 1122}) EXPECT_TRUE(t.Find(list)->style & kTabStops) << list;

    // The group boxes and the register labels, right-aligned at x 164 on their control's row.
    struct Unnumbered {
        ControlKind kind;
        const char* text;
        int x, y, w, h;
    } others[] = {
        {ControlKind::GroupBox, "Disassembly", 4, 4, 144, 208},
        {ControlKind::GroupBox, "Registers", 156, 4, 96, 208},
        {ControlKind::GroupBox, "Controls", 260, 4, 96, 144},
        {ControlKind::GroupBox, "Banks", 260, 152, 96, 60},
        {ControlKind::GroupBox, "Watch", 4, 216, 352, 72},
    };
    for (const Unnumbered& o : others) {
        // These controls have no number to look up, so kind and caption together identify them.
        // The caption alone would not do: "Watch" is both a group box and a label.
        auto it = std::find_if(t.controls.begin(), t.controls.end(), [&](const ControlTemplate& c) {
            return c.kind == o.kind && c.text == o.text;
        });
        ASSERT_NE(it, t.controls.end()) << o.text;
        EXPECT_EQ((std::vector<int>{it->x, it->y, it->w, it->h}),
                  (std::vector<int>{o.x, o.y, o.w, o.h}))
            << o.text;
    }
    const std::pair<const char*, int> labels[] = {
        {"X", 16},      {"Y", 32},         {"A", 48},      {"SP", 64},
        {"PC", 80},     {"P", 96},         {"Watch", 112}, {"Cursor", 128},
        {"Break", 144}, {"Scanline", 160}, {"Mode", 176},
    };
    for (const auto& [text, row] : labels) {
        auto it = std::find_if(t.controls.begin(), t.controls.end(), [&](const ControlTemplate& c) {
            return c.kind == ControlKind::Label && c.text == text;
        });
        ASSERT_NE(it, t.controls.end()) << text;
        EXPECT_EQ(it->x, 164) << text;
        EXPECT_EQ(it->w, 28) << text;
        // A label may sit anywhere within the 12 units of its row, so its exact vertical offset is
        // left free: "X" passes with y from 16 to 27.
        EXPECT_GE(it->y, row) << text;
        EXPECT_LT(it->y, row + 12) << text;
        EXPECT_TRUE(it->style & kRightAlign) << text;
    }
}

// Checks what a fresh session shows before the user touches anything, then that both ways out,
// Exit and the close box, leave the console back in its BIOS.
TEST_F(VorpexDialog, StartsTheDebuggerShowsTheConsolesStateAndResetsOnLeaving) {
    Insert(h, Cart{}.At(0xC000, kLoop).Image());
    InDialog([&](Window w) {
        EXPECT_EQ(BugWnd, w);
        EXPECT_EQ(h.console().RunningProgram(), vcon::kDebuggerProgram);
        EXPECT_EQ(TabStops(w, kDisassembly), std::vector<int>{14});
        EXPECT_EQ(TabStops(w, kWatchList), std::vector<int>{14});
        EXPECT_EQ(TabStops(w, kBankList), std::vector<int>{8});
        const std::pair<int, const char*> texts[] = {
            {kA, "00"},       {kX, "00"},        {kY, "00"},       {kSP, "FD"},
            {kPC, "C000"},    {kCursor, "C000"}, {kBreak, "C000"}, {kWatch, "0000"},
            {kScanline, "0"}, {kMode, "Render"},
        };
        for (const auto& [id, text] : texts) EXPECT_EQ(GetText(w, id), text) << id;
        // The flag boxes are numbered in the order N, V, D, I, Z, C, so kFlagN + 3 is I, which is
        // set after a reset.
        EXPECT_TRUE(IsChecked(w, kFlagN + 3));  // I
        for (int id : {kInvalidOps, kBanksOn, kWatchOn}) EXPECT_FALSE(IsChecked(w, id));
        ASSERT_EQ(ListCount(w, kDisassembly), 16);
        // The cursor line is row 8, the ninth of sixteen, with eight lines shown before it and
        // seven after. The other tests read the cursor line from this row.
        EXPECT_EQ(ListSelection(w, kDisassembly), 8);
        // The columns are the address, the opcode, two operand places that stay empty for shorter
        // instructions, and the text. The tabs are present even when a place is empty.
        EXPECT_EQ(Line(w, 8), "C000\tA9\t05\t\t LDA #$05");
        EXPECT_EQ(Line(w, 9), "C002\tA2\t00\t\t LDX #$00");
        EXPECT_EQ(ListLines(w, kBankList),
                  (std::vector<std::string>{"P:\t-\t-\t-\t-", "C:\t-\t-\t-\t-\t-\t-\t-\t-"}));
        EXPECT_TRUE(ListLines(w, kWatchList).empty());
    });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(h.StatusLines(),
              (std::vector<std::string>{"Resetting USB Korvane...", "Initializing Vorpex..."}));
    // 0xA0 is the first byte the host sends in the whole test, so opening the port in SetUp must
    // not have sent anything.
    EXPECT_EQ(h.console().HostBytes().front(), 0xA0);
    EXPECT_EQ(h.console().RunningProgram(), "bios");  // leaving reset the console
    EXPECT_EQ(DlgStatus, kNoWindow);
    EXPECT_TRUE(h.Boxes().empty());

    // The close box leaves the same way.
    h.user().InModal(kResource, [](Window w) { UserClose(w); });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(h.console().RunningProgram(), "bios");
}

TEST_F(VorpexDialog, TheMainWindowsVorpexButtonRunsTheCommand) {
    const CommandRow* row = nullptr;
    // The row is found by its control number, so the test does not depend on where the command
    // stands in the table.
    for (int i = 0; i < CommandCount(); ++i)
        if (CommandTable()[i].control == 1017) row = &CommandTable()[i];
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->text, "Vorpex");
    // Comparing the function's address ties the main window's button to the same function that Run
    // calls in the other tests.
    EXPECT_EQ(row->run, &CMD_VORPEX);
    EXPECT_TRUE(row->reinitLink);
}

TEST_F(VorpexDialog, AStartByteThatCannotBeSentOpensNoDialog) {
    // With writes failing, the command must return 0, show the link's single error box and take
    // its status window down again.
    h.console().FailCall(vcon::Call::Write);
    EXPECT_EQ(Run(), 0);
    // The event list may hold other windows, such as the status window, so the search is for an
    // opening of the Vorpex resource in particular.
    for (const auto& e : h.user().Events())
        EXPECT_FALSE(e.kind == headless::Event::WindowOpened && e.resource == kResource);
    EXPECT_EQ(DlgStatus, kNoWindow);
    EXPECT_EQ(h.Boxes(),
              (std::vector<Box>{{"WriteByteEx", "USB Error: Write Failed", BoxKind::Error}}));
}

// Pins the layout of the register write frame: command 0x01, then A, X, Y, P and SP in bytes 1 to
// 5, PC in 6 and 7, the breakpoint in 8 and 9. Addresses go low byte first, so C123 is sent as 23
// C1.
TEST_F(VorpexDialog, RegisterButtonsTakeTypedValuesModuloTheirWidth) {
    Insert(h, Cart{}.At(0xC000, kLoop).Image());
    struct Case {
        int id;
        const char* typed;
        const char* shown;
        int offset;  // of the register in the register write frame
        std::vector<int> sent;
    } cases[] = {
        {kSP, "F5", "EF", 5, {0xEF}},  // held at $EF
        {kA, "1FF", "FF", 1, {0xFF}},
        {kX, "$12", "12", 2, {0x12}},
        {kY, "0x3", "03", 3, {0x03}},
        {kPC, "FFFFFFFF", "FFFF", 6, {0xFF, 0xFF}},  // a value, not a cancel
        {kBreak, "c123", "C123", 8, {0x23, 0xC1}},
    };
    for (const Case& c : cases) {
        // These steps do not leave the dialog. They play one after another in a single session,
        // and the empty InDialog after the loop supplies the Exit click, so one Run covers every
        // case.
        h.user().InModal(kResource, [this, c](Window w) {
            // The trace is set inside the lambda because the step runs after the loop is over,
            // when a trace placed in the loop body would be gone.
            SCOPED_TRACE(c.typed);
            const size_t mark = Mark();
            UserClick(w, c.id);
            EXPECT_EQ(GetText(w, c.id), c.shown);
            Bytes sent = SentSince(mark);
            // Ten bytes of frame and the command after it are needed before the fixed indexes
            // below can be read.
            ASSERT_GE(sent.size(), 11u);
            EXPECT_EQ(sent[0], 0x01);
            for (size_t i = 0; i < c.sent.size(); ++i) EXPECT_EQ(sent[c.offset + i], c.sent[i]);
            EXPECT_EQ(sent[10], 0x02);  // then the registers come back
        });
        // Answers are used up in the order the prompts appear, so each is queued together with the
        // step that asks for it.
        h.AnswerPrompt(c.typed);
    }
    InDialog([](Window) {});
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(h.Boxes().empty());
}

// A cancelled prompt is silent, while text that is no hexadecimal number brings up one message. In
// both cases the register texts, the disassembly and the link stay untouched. Writing to an
// address asks twice, so a refusal is tried at the address and at the value.
TEST_F(VorpexDialog, CancelledOrUnreadableAnswersChangeAndSendNothing) {
    Insert(h, Cart{}.At(0xC000, kLoop).Image());
    struct Case {
        int id;
        std::vector<const char*> answers;  // nullptr: cancel
        bool says;
    } cases[] = {
        {kA, {nullptr}, false},
        {kX, {nullptr}, false},
        {kY, {nullptr}, false},
        {kSP, {nullptr}, false},
        {kPC, {nullptr}, false},
        {kWatch, {nullptr}, false},
        {kCursor, {nullptr}, false},
        {kBreak, {nullptr}, false},
        {kPC, {"C0G0"}, true},
        {kA, {"-5"}, true},
        {kWriteAddress, {nullptr}, false},
        {kWriteAddress, {"0300", nullptr}, false},
        {kWriteAddress, {"zz"}, true},
        {kWriteAddress, {"0300", "1 2"}, true},
    };
    // The harness keeps its boxes for the whole test, so this running total lets each step check
    // how many it added. It is captured by reference to carry over from step to step.
    size_t boxes = 0;
    for (const Case& c : cases) {
        h.user().InModal(kResource, [this, c, &boxes](Window w) {
            SCOPED_TRACE(c.id);
            std::vector<std::string> before;
            for (int id : {kA, kX, kY, kSP, kPC, kWatch, kCursor, kBreak})
                before.push_back(GetText(w, id));
            const std::vector<std::string> lines = ListLines(w, kDisassembly);
            const size_t mark = Mark();
            UserClick(w, c.id);
            // Not even a read of the registers may go out, so a cancelled edit costs no exchange
            // with the console.
            EXPECT_TRUE(SentSince(mark).empty());
            std::vector<std::string> after;
            for (int id : {kA, kX, kY, kSP, kPC, kWatch, kCursor, kBreak})
                after.push_back(GetText(w, id));
            EXPECT_EQ(after, before);
            EXPECT_EQ(ListLines(w, kDisassembly), lines);
            EXPECT_EQ(h.Boxes().size(), boxes + (c.says ? 1 : 0));
            boxes = h.Boxes().size();
        });
        // One answer for each prompt the button opens. With "0300" and then a cancel, the address
        // is accepted but nothing may be written.
        for (const char* answer : c.answers) {
            if (answer)
                h.AnswerPrompt(answer);
            else
                h.CancelPrompt();
        }
    }
    InDialog([](Window) {});
    EXPECT_EQ(Run(), 1);
    for (const Box& b : h.Boxes()) {
        EXPECT_EQ(b.caption, "Vorpex");
        EXPECT_NE(b.text.find("not a hexadecimal number"), std::string::npos) << b.text;
    }
}

TEST_F(VorpexDialog, FlagsWriteMemoryAndTheWatchView) {
    Insert(h, Cart{}.At(0xC000, kLoop).Image());
    InDialog([&](Window w) {
        // A flag check box sets or clears its bit of P; the rest of P stays.
        size_t mark = Mark();
        UserClick(w, kFlagN);
        EXPECT_EQ(SentSince(mark).at(4), 0xA4);
        EXPECT_TRUE(IsChecked(w, kFlagN));
        mark = Mark();
        UserClick(w, kFlagN + 3);  // I off
        EXPECT_EQ(SentSince(mark).at(4), 0xA0);
        EXPECT_FALSE(IsChecked(w, kFlagN + 3));

        // The watch: lines of 16 bytes from the watch address, wrapping at $FFFF.
        UserClick(w, kWatch);  // "FFF0"
        UserClick(w, kWatchOn);
        std::vector<std::string> lines = ListLines(w, kWatchList);
        // The watch asks for 64 bytes, which makes four lines of 16. The second line starts at
        // $FFF0 + $10, which wraps to $0000.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0].substr(0, 5), "FFF0\t");
        EXPECT_EQ(lines[1].substr(0, 5), "0000\t");
        EXPECT_EQ(lines[2].substr(0, 5), "0010\t");
        EXPECT_EQ(lines[3].substr(0, 5), "0020\t");
        // Each byte takes three characters with its tab, so the last 18 are $FFFA to $FFFF: NMI
        // $C100, reset $C000 and IRQ $C200, each low byte first.
        EXPECT_EQ(lines[0].substr(lines[0].size() - 18), "\t00\tC1\t00\tC0\t00\tC2");  // vectors

        // Write to address puts the byte into the program's memory.
        UserClick(w, kWatch);  // "0000"
        mark = Mark();
        UserClick(w, kWriteAddress);  // "0003", "5A"
        const Bytes written = SentSince(mark);
        ASSERT_GE(written.size(), 4u);
        // The write frame is 0x0B, the address low byte first, then the value. What may follow it
        // is the refresh of the views, so only the first four bytes are compared.
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{0x0B, 0x03, 0x00, 0x5A}));
        EXPECT_EQ(ListLines(w, kWatchList)[0].substr(0, 17), "0000\t00\t00\t00\t5A\t");
        // "<" at $0000 gives $FFFF; the arrows ask for nothing but the watch bytes.
        mark = Mark();
        UserClick(w, kWatchBack1);
        EXPECT_EQ(GetText(w, kWatch), "FFFF");
        EXPECT_EQ(ListLines(w, kWatchList)[0].substr(0, 5), "FFFF\t");
        // A single request: 0x04, the address low byte first, and the count 0x40 for 64 bytes. No
        // register or disassembly command may go with it.
        EXPECT_EQ(SentSince(mark), (Bytes{0x04, 0xFF, 0xFF, 0x40}));
        UserClick(w, kWatchOn16);
        // $FFFF + $10 wraps to $000F. The next two clicks give $0010 and then $0000.
        EXPECT_EQ(GetText(w, kWatch), "000F");
        UserClick(w, kWatchOn1);
        UserClick(w, kWatchBack16);
        EXPECT_EQ(GetText(w, kWatch), "0000");
    });
    // The answers must be queued before Run, in the order the clicks above ask for them: two watch
    // addresses, then the address and the value of the write.
    h.AnswerPrompt("FFF0");
    h.AnswerPrompt("0");
    h.AnswerPrompt("0003");
    h.AnswerPrompt("5A");
    EXPECT_EQ(Run(), 1);
}

TEST_F(VorpexDialog, ClickedLinesAreRecentredAndADoubleClickSetsTheBreakpoint) {
    // NOPs, then before $C100 two NOPs and a two-byte LDA that no instruction ends at $C100
    // with: the firmware sends eight bytes and the LDA shows as data running into the cursor.
    Cart cart;
    cart.reset = 0xC100;
    Insert(h, cart.At(0xC0FF, {0xA9, 0xE8, 0xE8, 0xE8}).Image());
    InDialog([&](Window w) {
        // Decoded from $C0FF, the LDA would take the byte at $C100 as its operand and swallow the
        // cursor line. The bytes are therefore shown as data, and $C100 keeps a line of its own.
        EXPECT_EQ(Line(w, 7), "C0FF\tA9\tE8\t\t.db A9,E8");
        EXPECT_EQ(Line(w, 8), "C100\tE8\t\t\t INX");
        // A click on a line makes it the cursor line, the ninth of sixteen, selected.
        const std::string third = LineAddress(w, 3);
        UserSelect(w, kDisassembly, 3);
        EXPECT_EQ(LineAddress(w, 8), third);
        EXPECT_EQ(ListSelection(w, kDisassembly), 8);
        EXPECT_EQ(GetText(w, kCursor), third);
        UserSelect(w, kDisassembly, 12);
        UserSelect(w, kDisassembly, 3);
        // The data line the same way: from its own address it is an instruction again.
        UserClick(w, kSnapPc);
        UserSelect(w, kDisassembly, 7);
        // With $C0FF as the cursor, decoding starts there, so the same two bytes now read as an
        // LDA with the operand $E8.
        EXPECT_EQ(Line(w, 8), "C0FF\tA9\tE8\t\t LDA #$E8");
        EXPECT_EQ(ListSelection(w, kDisassembly), 8);

        // A double click sets the breakpoint to the selected line's address.
        const std::string fifth = LineAddress(w, 5);
        const size_t mark = Mark();
        UserDoubleClick(w, kDisassembly, 5);
        EXPECT_EQ(GetText(w, kBreak), fifth);
        Bytes sent = SentSince(mark);
        EXPECT_EQ(sent.at(0), 0x01);
        char address[8];
        // The breakpoint is in bytes 8 and 9, low byte first, so byte 9 is printed first to match
        // the way the list writes an address.
        std::snprintf(address, sizeof address, "%02X%02X", sent.at(9), sent.at(8));
        EXPECT_EQ(address, fifth);
    });
    EXPECT_EQ(Run(), 1);
}

TEST_F(VorpexDialog, NavigationButtonsMoveTheCursor) {
    Insert(h, Cart{}.At(0xC000, kLoop).Image());
    InDialog([&](Window w) {
        // $C000 LDA #5, $C002 LDX #0, $C004 INX, $C005 CPX #$10, $C007 BNE, then NOPs
        UserClick(w, kLineDown);
        EXPECT_EQ(GetText(w, kCursor), "C002");
        UserClick(w, kPageDown);  // eight lines on
        // Moves count instructions, not bytes. The eight lines after $C002 are C004, C005, C007,
        // C009, C00A, C00B, C00C and C00D.
        EXPECT_EQ(GetText(w, kCursor), "C00D");
        UserClick(w, kLineUp);
        EXPECT_EQ(GetText(w, kCursor), "C00C");
        UserClick(w, kPageUp);  // eight lines back
        // Going back from $C00C passes C00B, C00A, C009, C007, C005, C004 and C002 and ends at
        // $C000, so stepping backwards finds the same instruction starts as stepping forwards.
        EXPECT_EQ(GetText(w, kCursor), "C000");
        EXPECT_EQ(Line(w, 7), "BFFE\t00\tC2\t\t BRK #$C2");  // the vectors' mirror before it
        UserClick(w, kLineDown);
        UserClick(w, kLineDown);
        UserClick(w, kSetBreakpoint);
        EXPECT_EQ(GetText(w, kBreak), "C004");
        UserClick(w, kSnapPc);
        EXPECT_EQ(GetText(w, kCursor), "C000");
        UserClick(w, kSnapBreak);
        EXPECT_EQ(GetText(w, kCursor), "C004");
        UserClick(w, kJumpToCursor);
        // The jump changes PC without running anything, and the cursor line stays where it was.
        EXPECT_EQ(GetText(w, kPC), "C004");
        EXPECT_EQ(LineAddress(w, 8), "C004");
    });
    EXPECT_EQ(Run(), 1);
}

// Follows PC through a step, an NMI, a masked and an unmasked IRQ and a reset. The cursor has to
// follow PC so that the next instruction is in row 8.
TEST_F(VorpexDialog, StepsInterruptsAndTheInvalidOpcodeOption) {
    Cart cart;
    // LDA #5 at $C000; the NMI handler at $C100 starts with LAX $10.
    Insert(h, cart.At(0xC000, kLoop).At(0xC100, {0xA7, 0x10}).Image());
    InDialog([&](Window w) {
        UserClick(w, kStep);
        EXPECT_EQ(GetText(w, kA), "05");
        EXPECT_EQ(GetText(w, kPC), "C002");
        EXPECT_EQ(GetText(w, kCursor), "C002");
        EXPECT_EQ(LineAddress(w, 8), "C002");
        UserClick(w, kNmi);
        EXPECT_EQ(GetText(w, kPC), "C100");
        // An interrupt pushes the return address and P, three bytes, so SP goes from $FD to $FA.
        // The handler's first instruction has not run yet.
        EXPECT_EQ(GetText(w, kSP), "FA");
        // With the option off, an undocumented opcode counts as a single unknown byte. With it on,
        // the same opcode takes its operand and is marked with an asterisk.
        EXPECT_EQ(Line(w, 8), "C100\tA7\t\t\t ???");
        UserClick(w, kInvalidOps);
        EXPECT_EQ(Line(w, 8), "C100\tA7\t10\t\t*LAX $10");
        UserClick(w, kIrq);  // I is set: nothing happens
        EXPECT_EQ(GetText(w, kPC), "C100");
        UserClick(w, kFlagN + 3);
        UserClick(w, kIrq);
        EXPECT_EQ(GetText(w, kPC), "C200");
        UserClick(w, kReset);
        EXPECT_EQ(GetText(w, kPC), "C000");
        EXPECT_EQ(GetText(w, kCursor), "C000");
    });
    EXPECT_EQ(Run(), 1);
}

// The program loads 2 and stores it at $8000, which switches the 16 KiB bank there. It runs from
// $C000, in the bank UNROM keeps fixed, so the switch does not pull the code away from under it.
TEST_F(VorpexDialog, BankViewShowsASwitchUntilCleared) {
    Cart cart;
    cart.mapper = 2;  // UNROM
    cart.prg16 = 4;
    Insert(h, cart.At(0xC000, {0xA9, 0x02, 0x8D, 0x00, 0x80, 0xEA}).Image());
    InDialog([&](Window w) {
        UserClick(w, kBanksOn);  // the first sample differs from the cleared block everywhere
        EXPECT_EQ(ListLines(w, kBankList)[0], "P:\t8\tA\tC\tE");
        UserClick(w, kBanksClear);
        EXPECT_EQ(ListLines(w, kBankList),
                  (std::vector<std::string>{"P:\t-\t-\t-\t-", "C:\t-\t-\t-\t-\t-\t-\t-\t-"}));
        UserClick(w, kStep);
        UserClick(w, kStep);  // STA $8000: bank 2 at $8000
        // The list works in 8 KiB units, so one 16 KiB switch marks both 8 and A. The fixed half,
        // C and E, stays unmarked.
        EXPECT_EQ(ListLines(w, kBankList)[0], "P:\t8\tA\t-\t-");
        UserClick(w, kStep);
        EXPECT_EQ(ListLines(w, kBankList)[0], "P:\t8\tA\t-\t-");  // until Clear
        UserClick(w, kBanksOn);                                   // off: the flags still show
        EXPECT_EQ(ListLines(w, kBankList)[0], "P:\t8\tA\t-\t-");
        UserClick(w, kBanksClear);
        EXPECT_EQ(ListLines(w, kBankList)[0], "P:\t-\t-\t-\t-");
    });
    EXPECT_EQ(Run(), 1);
    // The flags live as long as the program: the next session shows what was left.
    BankChanged[0] = 1;
    InDialog([](Window w) { EXPECT_EQ(ListLines(w, kBankList)[0], "P:\t8\t-\t-\t-"); });
    EXPECT_EQ(Run(), 1);
}

// --- Run to breakpoint ---

struct RunCase {
    const char* name;
    Bytes code;
    const char* breakpoint;  // typed into the Break button; nullptr: the reset address stays
    // Otherwise, how many turns of the run's wait loop pass before OK is pressed in the status
    // window.
    int okAfterPumps;        // < 0: the user does not press OK
    // The last line of the status window, which tells why the run stopped.
    const char* result;
    const char* pc;
};

class VorpexRun : public VorpexDialog, public ::testing::WithParamInterface<RunCase> {};

// Runs the code until it stops for the expected reason, then checks the order on the link: 0x0D
// starts the run, 0xAA follows when the user halts it, and 0x02 reads back the registers.
TEST_P(VorpexRun, StopsWithItsResultInTheStatusWindow) {
    const RunCase& c = GetParam();
    Insert(h, Cart{}.At(0xC000, c.code).Image());
    size_t runStart = 0;
    InDialog([&](Window w) {
        if (c.breakpoint) UserClick(w, kBreak);
        runStart = Mark();
        UserClick(w, kRun);
        EXPECT_EQ(DlgStatus, kNoWindow);
        EXPECT_EQ(GetText(w, kPC), c.pc);
        EXPECT_EQ(GetText(w, kCursor), c.pc);
        EXPECT_EQ(LineAddress(w, 8), c.pc);
    });
    if (c.breakpoint) h.AnswerPrompt(c.breakpoint);
    if (c.okAfterPumps >= 0) {
        // What the user clicks in the dialog meanwhile starts nothing.
        h.user().DuringPump([](Window) {
            // The clicks go to the dialog while the run is waiting. Had Step started something,
            // its bytes would stand between 0x0D and 0xAA below. Had Exit or the close box worked,
            // the dialog would not be there for the checks after the run.
            UserClick(BugWnd, kStep);
            UserClick(BugWnd, kExit);
            UserClose(BugWnd);
        });
        h.PressStatusOk(c.okAfterPumps);
    }
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(h.StatusLines(),
              (std::vector<std::string>{"Resetting USB Korvane...", "Initializing Vorpex...",
                                        "Running code - press OK to halt.", c.result}));
    const Bytes sent = SentSince(runStart);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], 0x0D);
    const bool halted = c.okAfterPumps >= 0;
    // The halt byte must go out once when the user halts, and not at all when the console stopped
    // by itself.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0xAA), halted ? 1 : 0);
    if (halted) {
        EXPECT_EQ(sent.at(1), 0xAA);
    }
    // Then the registers that the run left.
    EXPECT_EQ(sent.at(halted ? 2 : 1), 0x02);
    // A leftover prompt answer or an unused OK press would mean that the run took another path
    // than the case describes.
    EXPECT_TRUE(h.user().ScriptDone());
}

// In the halting case the breakpoint is still $C000, where the run starts, so a run must get past
// a breakpoint at its own start; LDA and NOP take three bytes, which puts the halt at $C003. In
// the user's case the code is one JMP to itself, so PC is $C000 whenever the halt arrives, and
// $9000 is not reached.
INSTANTIATE_TEST_SUITE_P(
    Stops, VorpexRun,
    ::testing::Values(
        RunCase{"Breakpoint", kLoop, "C009", -1, "Breakpoint reached!", "C009"},
        RunCase{"HaltingOpcode",
                {0xA9, 0x05, 0xEA, 0x02},
                nullptr,
                -1,
                "HLT instruction encountered!",
                "C003"},
        // JMP $C000 for ever, until OK
        RunCase{"UserHalt", {0x4C, 0x00, 0xC0}, "9000", 3, "User halted execution!", "C000"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Covers the console stopping and the user pressing OK in the same turn. The inner loop takes 4 x
// 256 x 5 = 5120 cycles, under 3 ms on the console. The stop already reported must win, because a
// halt byte sent now would reach a debugger that is waiting for commands.
TEST_F(VorpexDialog, OkInTheTurnTheConsoleStoppedSendsNoHaltByte) {
    // LDY #4; LDX #0; INX; BNE to INX; DEY; BNE to LDX; NOP: about 5000 cycles, so the console
    // stops during the first wait of the run, in which the user also presses OK.
    Insert(h, Cart{}
                  .At(0xC000, {0xA0, 0x04, 0xA2, 0x00, 0xE8, 0xD0, 0xFD, 0x88, 0xD0, 0xF8, 0xEA})
                  .Image());
    size_t runStart = 0;
    InDialog([&](Window w) {
        UserClick(w, kBreak);
        runStart = Mark();
        UserClick(w, kRun);
        EXPECT_EQ(GetText(w, kPC), "C00A");
    });
    h.AnswerPrompt("C00A");
    // Zero turns: OK is pressed in the first wait, the same one in which the stop arrives.
    h.PressStatusOk(0);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(h.StatusLines().back(), "Breakpoint reached!");
    const Bytes sent = SentSince(runStart);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0xAA), 0);
    EXPECT_TRUE(h.user().ScriptDone());
}

TEST_F(VorpexDialog, ARunNeedsItsStatusWindow) {
    Insert(h, Cart{}.At(0xC000, {0x4C, 0x00, 0xC0}).Image());
    InDialog([&](Window w) {
        // The OK button in the status window is the way to halt a run, and this program loops for
        // ever, so a run started without the window could not be ended.
        h.user().FailCreationOf(status_ids::kResource);
        const size_t mark = Mark();
        UserClick(w, kRun);  // nothing could halt it: it does not start
        EXPECT_TRUE(SentSince(mark).empty());
        // The failure is lifted before the dialog closes, so that leaving goes through its normal
        // reset.
        h.user().FailCreationOf(0);
    });
    EXPECT_EQ(Run(), 1);
}

// --- a byte that goes wrong on the link ---

// At the reset address $C030: eight LDA $1234 after NOPs, so that a refresh's answer is known
// byte by byte: the pointer (2), the count 8, 8 bytes before the cursor, 8 x (opcode, length 3,
// two operands), the end byte 0.
Bytes LdaRun() {
    // The 0x30 NOPs fill $C000 to $C02F and put the first LDA at $C030. Eight of them, three bytes
    // each, end at $C048, which the test uses as its breakpoint.
    Bytes code(0x30, 0xEA);
    for (int i = 0; i < 8; ++i) code.insert(code.end(), {0xAD, 0x34, 0x12});
    return code;
}
// Positions in the answer, from 0: the pointer is 0 and 1, the count 2, the bytes before the
// cursor 3 to 10, the first opcode 11 and its length 12. Eight lines of four bytes then run from
// 11 to 42, so the end byte is 43.
constexpr uint64_t kCountByte = 2, kFirstLengthByte = 12, kEndByte = 43;

struct LostStepCase {
    const char* name;
    uint64_t position;  // in the device's answer to "Snap to PC"
    uint8_t value;
};

class VorpexLostStep : public VorpexDialog, public ::testing::WithParamInterface<LostStepCase> {};

// One byte of a disassembly answer is replaced. The dialog has to notice, drop the rest of that
// answer, report once and read everything again, so that the step and the run that follow get
// their own answers and not leftovers.
TEST_P(VorpexLostStep, ABadByteInTheDisassemblyIsOneMessageAndTheNextExchangesAreInStep) {
    const LostStepCase& c = GetParam();
    Cart cart;
    cart.reset = 0xC030;
    Insert(h, cart.At(0xC000, LdaRun()).Image());
    const std::string cursorLine = "C030\tAD\t34\t12\t LDA $1234";
    InDialog([&](Window w) {
        ASSERT_EQ(Line(w, 8), cursorLine);
        // Armed after the first view has been checked, so the change hits the answer to the click
        // below and not the one that filled the dialog.
        h.console().CorruptDeviceByte(c.position, c.value);
        const size_t mark = Mark();
        const size_t purges = Purges();
        UserClick(w, kSnapPc);
        // One refresh, the purge, the pointer put back, then the registers and the refresh again.
        const Bytes sent = SentSince(mark);
        ASSERT_EQ(sent.size(), 17u);
        // The pointer that the refresh puts back was read from the console, so its value is taken
        // from the bytes sent. The comparison then requires the second refresh to restore the same
        // pointer, which shows that the bad answer did not damage it.
        const uint8_t p0 = sent[6], p1 = sent[7];
        EXPECT_EQ(sent, (Bytes{0x05, 0x06, 0x30, 0xC0, 0x03, 0x06, p0, p1, 0x02, 0x05, 0x06, 0x30,
                               0xC0, 0x03, 0x06, p0, p1}));
        // Exactly one purge: it discards what is left of the bad answer, and the repeated read
        // needs none.
        EXPECT_EQ(Purges(), purges + 1);
        // Read again after the purge: the views are whole and right.
        EXPECT_EQ(Line(w, 8), cursorLine);
        EXPECT_EQ(Line(w, 9), "C033\tAD\t34\t12\t LDA $1234");
        EXPECT_EQ(GetText(w, kPC), "C030");
        UserClick(w, kStep);
        EXPECT_EQ(GetText(w, kPC), "C033");
        UserClick(w, kBreak);
        UserClick(w, kRun);
        // $C030 plus eight instructions of three bytes is $C048, the breakpoint queued below.
        EXPECT_EQ(GetText(w, kPC), "C048");
        EXPECT_EQ(GetText(w, kA), "00");
    });
    h.AnswerPrompt("C048");
    const uint64_t start = h.clock().NowUs();
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(h.Boxes(), (std::vector<Box>{{"Vorpex",
                                            "The console's answer was out of step; the views are "
                                            "read again.",
                                            BoxKind::Error}}));
    EXPECT_EQ(h.StatusLines().back(), "Breakpoint reached!");
    // No exchange waited out its time-out: the run's pauses are all the time that passed.
    EXPECT_LT(h.clock().NowUs() - start, 5'000'000u);
    EXPECT_TRUE(h.user().ScriptDone());
}

// An instruction has one to three bytes, so lengths of 0x55 and 0 are both out of range. With a
// count of 4, the byte after the fourth line is position 27, the next opcode 0xAD, where the end
// byte 0 is due. The last case changes the end byte itself.
INSTANTIATE_TEST_SUITE_P(Faults, VorpexLostStep,
                         ::testing::Values(LostStepCase{"LengthTooLarge", kFirstLengthByte, 0x55},
                                           LostStepCase{"LengthZero", kFirstLengthByte, 0x00},
                                           LostStepCase{"CountTooSmall", kCountByte, 0x04},
                                           LostStepCase{"EndByteNotZero", kEndByte, 0x02}),
                         [](const ::testing::TestParamInfo<LostStepCase>& info) {
                             return std::string(info.param.name);
                         });

// A late answer to a step must not be taken for the stop report of the next run, which would end
// it at once with the wrong result.
TEST_F(VorpexDialog, ARunTakesNoByteLeftOverFromAnEarlierExchange) {
    Insert(h, Cart{}.At(0xC000, kLoop).Image());
    InDialog([&](Window w) {
        UserClick(w, kBreak);
        // The step's answer comes after its read gave up; the user waits a moment, then runs.
        h.console().DelayDeviceByte(0, 10'500'000);
        UserClick(w, kStep);
        // The wait lets the delayed byte arrive after the step's read has given up, so it is
        // already queued when the run starts.
        h.clock().SleepUs(1'000'000);
        UserClick(w, kRun);
        EXPECT_EQ(GetText(w, kPC), "C009");
        // The loop counts X up to $10 before it leaves for $C009, so this value shows that the
        // program really ran to the breakpoint.
        EXPECT_EQ(GetText(w, kX), "10");
    });
    h.AnswerPrompt("C009");
    EXPECT_EQ(Run(), 1);
    // The step's time-out is the one error shown; the run after it adds none.
    EXPECT_EQ(h.Boxes(),
              (std::vector<Box>{{"ReadByteEx", "USB Error: Read Timeout", BoxKind::Error}}));
    EXPECT_EQ(h.StatusLines().back(), "Breakpoint reached!");
    EXPECT_TRUE(h.user().ScriptDone());
}

}  // namespace
