// The Vorpex dialog and its execution control: the command starts the console's debugger and
// opens the dialog, whose buttons step and run the program under test, raise interrupts and
// edit registers, flags and memory.
#include "debug/c_vorpex.h"

#include <cstdio>
#include <string>

#include "dialogs/status_window.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "state/settings.h"

using namespace ui;
using namespace vorpex_ids;
using namespace vorpex;
namespace codes = vorpex_codes;

namespace {

// Slept between the start byte and the opening of the dialog, whose Init is the first to ask the
// debugger for registers.
constexpr unsigned kStartPauseMs = 100;
// How long the outcome of a run stays readable before RunToBreakpoint closes the status window.
constexpr unsigned kRunResultMs = 1000;

// Bits of P behind the flag check boxes N, V, D, I, Z and C.
constexpr uint8_t kFlagBits[6] = {0x80, 0x40, 0x08, 0x04, 0x02, 0x01};
// Entry i belongs to kFlagBits[i] and to control kFlagN + i, so the two arrays and the ids must
// keep one order.
constexpr const char* kFlagNames[6] = {"N", "V", "D", "I", "Z", "C"};

DialogTemplate MakeTemplate() {
    DialogTemplate t{kResource,
                     "Vorpex\u2122 - 6502 Emulator / Hardware Debugger",
                     360,
                     292,
                     "MS Shell Dlg",
                     8,
                     kTitleBar | kSystemMenu,
                     {}};
    auto add = [&t](int id, ControlKind kind, const char* text, int x, int y, int w, int h,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, text, x, y, w, h, style});
    };
    // The register labels stand right-aligned left of their control, on its row.
    auto label = [&add](const char* text, int y) {
        // The id -1 marks controls that no code addresses. An 8-unit label set 2 units down is
        // centred on a 12-unit row, and its text ends at x = 192, just left of the controls.
        add(-1, ControlKind::Label, text, 164, y + 2, 28, 8, kRightAlign);
    };
    const ControlKind button = ControlKind::Button;
    // The lists' lines are split into columns by tabs; Init sets the stop positions once the
    // window exists.
    const unsigned list = kBorder | kTabStops;

    add(-1, ControlKind::GroupBox, "Disassembly", 4, 4, 144, 208);
    add(kPageUp, button, "<<", 12, 16, 24, 12);
    add(kSnapPc, button, "Snap to PC", 40, 16, 72, 12);
    add(kLineUp, button, "<", 116, 16, 24, 12);
    add(kDisassembly, ControlKind::ListBox, "", 12, 32, 128, 156,
        list | kVScroll | kNotifySelection | kNotifyDoubleClick);
    add(kPageDown, button, ">>", 12, 192, 24, 12);
    add(kSnapBreak, button, "Snap to Breakpoint", 40, 192, 72, 12);
    add(kLineDown, button, ">", 116, 192, 24, 12);

    add(-1, ControlKind::GroupBox, "Registers", 156, 4, 96, 208);
    const struct {
        int id;
        const char* label;
        int x, y, w;
        const char* initial;
    } values[] = {
        {kX, "X", 212, 16, 16, "FF"},
        {kY, "Y", 212, 32, 16, "FF"},
        {kA, "A", 212, 48, 16, "FF"},
        {kSP, "SP", 212, 64, 16, "FF"},
        {kPC, "PC", 204, 80, 32, "FFFF"},
        {kWatch, "Watch", 204, 112, 32, "FFFF"},
        {kCursor, "Cursor", 204, 128, 32, "FFFF"},
        {kBreak, "Break", 204, 144, 32, "FFFF"},
    };
    for (const auto& v : values) {
        // The flag row has no entry of its own in the table: it goes in ahead of Watch, filling
        // the gap at y = 96 between PC (80) and Watch (112).
        if (v.id == kWatch) {
            label("P", 96);
            for (int i = 0; i < 6; ++i)
                add(kFlagN + i, ControlKind::CheckBox, kFlagNames[i], 196 + 8 * i, 96, 8, 12,
                    kPushLike);
        }
        label(v.label, v.y);
        add(v.id, button, v.initial, v.x, v.y, v.w, 12);
    }
    label("Scanline", 160);
    add(kScanline, ControlKind::ReadOnlyText, "", 196, 160, 48, 12, kBorder);
    label("Mode", 176);
    add(kMode, ControlKind::ReadOnlyText, "", 196, 176, 48, 12, kBorder);
    add(kInvalidOps, ControlKind::CheckBox, "Invalid Opcodes", 164, 192, 80, 12);

    add(-1, ControlKind::GroupBox, "Controls", 260, 4, 96, 144);
    const struct {
        int id;
        const char* text;
    } controls[] = {
        {kNmi, "Generate NMI"},
        {kReset, "Generate RESET"},
        {kIrq, "Generate IRQ"},
        {kJumpToCursor, "JMP to cursor"},
        {kSetBreakpoint, "Set breakpoint"},
        {kStep, "Step once"},
        {kRun, "Run to breakpoint"},
        {kWriteAddress, "Write to address"},
    };
    int y = 16;
    for (const auto& c : controls) {
        // Rows are 16 units apart, so the eighth button starts at y = 128 and ends at 140, inside
        // the group box that ends at 148. A ninth would not fit.
        add(c.id, button, c.text, 268, y, 80, 12);
        y += 16;
    }

    add(-1, ControlKind::GroupBox, "Banks", 260, 152, 96, 60);
    add(kBanksOn, ControlKind::CheckBox, "Enabled", 268, 164, 48, 12);
    add(kBanksClear, button, "Clear", 320, 164, 28, 12);
    add(kBankList, ControlKind::ListBox, "", 268, 180, 80, 24, list | kNoSelection);

    add(-1, ControlKind::GroupBox, "Watch", 4, 216, 352, 72);
    add(kWatchOn, ControlKind::CheckBox, "Enabled", 12, 224, 44, 12);
    add(kWatchBack16, button, "<<", 60, 224, 24, 12);
    add(kWatchBack1, button, "<", 88, 224, 24, 12);
    add(kWatchOn1, button, ">", 116, 224, 24, 12);
    add(kWatchOn16, button, ">>", 144, 224, 24, 12);
    add(kWatchList, ControlKind::ListBox, "", 12, 240, 336, 40, list | kNoSelection);
    add(kExit, ControlKind::DefaultButton, "E&xit Vorpex", 268, 224, 80, 12);
    return t;
}

// WriteRegs, ShowRegs, Update: after every change to the register block.
void Refresh() {
    // The write must come first: ShowRegs fetches the registers from the console and would replace
    // the edited block with the old values. Reading back afterwards also shows what the console
    // really holds, such as an SP limited to $EF.
    WriteRegs();
    ShowRegs();
    Update();
}

// After the CPU state changed in the console: its registers, the cursor on PC.
void Reload() {
    // The fetch must precede the cursor assignment, which needs the new PC. If the answer is
    // incomplete the block keeps its old values, and the cursor goes to the old PC.
    ShowRegs();
    RegCursor = RegPC;
    Update();
}

// Register is uint8_t or uint16_t, and the cast cuts the answer to fit: 1234 entered for X stores
// $34. Pass refresh as true for values the console must receive; the watch and cursor addresses
// only steer the views and pass false.
template <class Register>
void AskRegister(Register* reg, bool refresh) {
    uint32_t value = 0;
    if (!GetRegister(&value)) return;
    *reg = static_cast<Register>(value);  // the low 8 or 16 bits
    if (refresh)
        Refresh();
    else
        Update();
}

// The address at the start of a disassembly line: up to four hexadecimal digits before its
// first tab.
bool LineAddress(int row, uint16_t* address) {
    // A negative row stands for no selection and must not reach the index below.
    if (row < 0) return false;
    const std::vector<std::string> lines = ListLines(BugWnd, kDisassembly);
    if (row >= static_cast<int>(lines.size())) return false;
    unsigned value = 0;
    int digits = 0;
    for (char c : lines[row]) {
        // For a line starting "C012" and a tab this yields $C012. The four-digit limit keeps the
        // value within 16 bits, so the final cast loses nothing.
        if (c == '\t' || digits == 4) break;
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                         : -1;
        if (d < 0) return false;
        value = value * 16 + static_cast<unsigned>(d);
        ++digits;
    }
    // An empty line, or one that starts with a tab, carries no address.
    if (digits == 0) return false;
    *address = static_cast<uint16_t>(value);
    return true;
}

// Sends a one-byte command that has no answer to read, then fetches the registers because the
// interrupt moved PC. If the send fails, the views stay as they were.
void Interrupt(uint8_t code) {
    if (!WriteByte(code)) return;
    Reload();
}

void StepOnce() {
    uint8_t ignored = 0;
    // The debugger answers a step with one byte. Its value is not used, but it must be taken off
    // the link here, or Reload would read it as the start of the register answer.
    if (!WriteByte(codes::kStep) || !ReadByte(&ignored)) return;
    Reload();
}

void WriteToAddress() {
    uint32_t address = 0, value = 0;
    // Both questions come before the first byte is sent, so a cancel at either one leaves no
    // half-finished command in the debugger's stream.
    if (!AskHexadecimal("Enter address (hexadecimal):", &address)) return;
    if (!AskHexadecimal("Enter value (hexadecimal):", &value)) return;
    // The address goes low byte first, and excess high bits are dropped: address 6012 with value
    // 1FF sends 0B 12 60 FF.
    const uint8_t frame[] = {codes::kWriteMemory, static_cast<uint8_t>(address & 0xFF),
                             static_cast<uint8_t>((address >> 8) & 0xFF),
                             static_cast<uint8_t>(value & 0xFF)};
    for (uint8_t byte : frame)
        if (!WriteByte(byte)) return;
    // Memory changed but no register did, so refreshing the views is enough.
    Update();
}

// Result 0 has no case of its own: RunToBreakpoint passes it for a failed read, which gives the
// default text.
const char* RunResultText(uint8_t result) {
    switch (result) {
        case 1:
            return "HLT instruction encountered!";
        case 2:
            return "Breakpoint reached!";
        case 3:
            return "User halted execution!";
        default:
            return "Unknown error!";
    }
}

void RunToBreakpoint() {
    // Without the status window nothing could halt the run: it does not start.
    OpenStatus(BugWnd);
    if (DlgStatus == kNoWindow) return;
    // The run's result is the first byte that comes after $0D: a byte left over from an earlier
    // exchange would be taken for it, and the real result would then shift the next answers.
    if (!PurgeReceived() || !WriteByte(codes::kRun)) {
        CloseStatus();
        return;
    }
    StatusText("Running code - press OK to halt.");
    StatusButtonAsync(1);
    // Polls until a byte arrives or the button is pressed. There is no time limit: a program that
    // never reaches its breakpoint runs until the user halts it.
    for (;;) {
        if (ReadByteReady()) break;
        if (StatusButtonPressed()) {
            // The console may have stopped in the same turn: its answer then waits, and a halt
            // byte would go into the debugger's command stream after it.
            if (!ReadByteReady()) WriteByte(codes::kHalt);
            // A halted run also ends with a result byte, so both ways out of the loop lead to the
            // same read below.
            break;
        }
    }
    StatusButtonAsync(0);
    uint8_t result = 0;
    StatusText("%s", ReadByte(&result) ? RunResultText(result) : RunResultText(0));
    sys::Sleep(kRunResultMs);
    CloseStatus();
    // The program ran for an unknown number of instructions, so registers and cursor are fetched
    // again whatever the result was.
    Reload();
}

// Shared by the Exit button and the window's close command. The reset takes the console out of the
// debugger, and the 1 becomes the result that CMD_VORPEX returns.
void Exit(Window window) {
    ResetNES(0);
    EndDialog(window, 1);
}

void Init(Window window) {
    // Set before the first refresh below, since code such as LineAddress reaches the dialog's
    // controls through it.
    BugWnd = window;
    SetTabStops(window, kDisassembly, {14});
    SetTabStops(window, kWatchList, {14});
    SetTabStops(window, kBankList, {8});
    // Starting values for the block. ShowRegs below replaces the registers with the console's own,
    // so these remain visible only when that answer does not arrive whole.
    RegX = RegY = RegA = RegP = 0;
    RegSP = 0xFF;
    RegPC = 0x8000;
    RegWatch = 0x0000;
    RegCursor = RegBreak = 0x8000;
    // Options and check boxes are cleared together so that they agree. BankChanged is left alone:
    // its flags outlast the dialog until Clear is pressed.
    BadOps = EnabWatch = EnabBanks = 0;
    for (int id : {kInvalidOps, kBanksOn, kWatchOn}) SetChecked(window, id, false);
    ShowRegs();
    RegCursor = RegPC;
    Update();
}

void Command(Window window, int id, int notification) {
    // Handled ahead of the kClicked filter, because the list reports selections and double clicks
    // instead. Lines without an address are ignored.
    if (id == kDisassembly) {
        uint16_t address = 0;
        if (!LineAddress(ListSelection(window, id), &address)) return;
        if (notification == kSelectionChanged) {
            RegCursor = address;
            Update();
        } else if (notification == kDoubleClicked) {
            // The breakpoint is part of the block the console holds, so it needs Refresh, while
            // moving the cursor above needs only Update.
            RegBreak = address;
            Refresh();
        }
        return;
    }
    if (notification != kClicked) return;
    if (id >= kFlagN && id <= kFlagC) {
        const uint8_t bit = kFlagBits[id - kFlagN];
        // Only the clicked flag's bit changes; the others, including the hidden bits 5 and 4, are
        // kept. With RegP at $30, switching Z on gives $32.
        RegP = static_cast<uint8_t>(IsChecked(window, id) ? (RegP | bit) : (RegP & ~bit));
        Refresh();
        return;
    }
    switch (id) {
        case kPageUp:
            // The four navigation buttons jump to addresses recorded by the last disassembly
            // refresh, since 6502 instructions differ in length and the previous line cannot be
            // found by subtracting a constant. Each Update records new ones.
            RegCursor = CursorRel[0];
            Update();
            break;
        case kSnapPc:
            RegCursor = RegPC;
            Update();
            break;
        case kLineUp:
            RegCursor = CursorRel[1];
            Update();
            break;
        case kLineDown:
            RegCursor = CursorRel[2];
            Update();
            break;
        case kPageDown:
            RegCursor = CursorRel[3];
            Update();
            break;
        case kSnapBreak:
            RegCursor = RegBreak;
            Update();
            break;
        case kX:
            AskRegister(&RegX, true);
            break;
        case kY:
            AskRegister(&RegY, true);
            break;
        case kA:
            AskRegister(&RegA, true);
            break;
        case kSP:
            AskRegister(&RegSP, true);
            break;
        case kPC:
            AskRegister(&RegPC, true);
            break;
        case kWatch:
            AskRegister(&RegWatch, false);
            break;
        case kCursor:
            AskRegister(&RegCursor, false);
            break;
        case kBreak:
            AskRegister(&RegBreak, true);
            break;
        case kInvalidOps:
            BadOps = IsChecked(window, id) ? 1 : 0;
            Update();
            break;
        case kNmi:
            Interrupt(codes::kNmi);
            break;
        case kReset:
            Interrupt(codes::kReset);
            break;
        case kIrq:
            Interrupt(codes::kIrq);
            break;
        case kJumpToCursor:
            // The cursor already stands on the new PC, so Refresh is used rather than Reload.
            RegPC = RegCursor;
            Refresh();
            break;
        case kSetBreakpoint:
            RegBreak = RegCursor;
            Refresh();
            break;
        case kStep:
            StepOnce();
            break;
        case kRun:
            RunToBreakpoint();
            break;
        case kWriteAddress:
            WriteToAddress();
            break;
        case kBanksOn:
            EnabBanks = IsChecked(window, id) ? 1 : 0;
            Update();
            break;
        case kBanksClear:
            for (int& flag : BankChanged) flag = 0;
            // Redraws just the bank view. While that view is on, this also takes a new sample,
            // which may set flags again at once.
            DoBanks();
            break;
        case kWatchOn:
            EnabWatch = IsChecked(window, id) ? 1 : 0;
            Update();
            break;
        case kWatchBack16:
        case kWatchBack1:
        case kWatchOn1:
        case kWatchOn16: {
            const int step = id == kWatchBack16  ? -16
                             : id == kWatchBack1 ? -1
                             : id == kWatchOn1   ? 1
                                                 : 16;
            // The cast wraps the address modulo $10000: 16 back from $0000 is $FFF0, and 16 on
            // from $FFF8 is $0008.
            RegWatch = static_cast<uint16_t>(RegWatch + step);
            // Only the address and the memory view depend on RegWatch, so the disassembly and
            // banks are not fetched again.
            ShowRegs2();
            DumpBs();
            break;
        }
        case kExit:
            Exit(window);
            break;
        default:
            break;
    }
}

}  // namespace

const DialogTemplate& VorpexTemplate() {
    // Built on the first call and kept for the program's lifetime, so the returned reference stays
    // valid.
    static const DialogTemplate t = MakeTemplate();
    return t;
}

bool DLG_Vorpex(Window window, const Message& message) {
    switch (message.kind) {
        case MsgKind::Init:
            Init(window);
            return true;
        case MsgKind::Command:
            Command(window, message.control, message.notification);
            return true;
        case MsgKind::Close:
            Exit(window);
            return true;
        case MsgKind::Destroy:
            // The comparison keeps a late Destroy of one window from clearing the handle of
            // another.
            if (BugWnd == window) BugWnd = kNoWindow;
            return true;
    }
    return false;
}

// Resets the console, sends the start byte and then runs the dialog modally. The byte must
// directly follow the reset, because it is the BIOS that takes it; if it cannot be sent, no dialog
// opens.
int CMD_VORPEX() {
    OpenStatus(topHWnd);
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Initializing Vorpex...");
    if (!WriteByte(codes::kStart)) {
        CloseStatus();
        return 0;
    }
    sys::Sleep(kStartPauseMs);
    CloseStatus();
    const intptr_t result = RunModal(VorpexTemplate(), topHWnd, DLG_Vorpex);
    if (result < 0) {
        // The dialog could not be shown: the console leaves the debugger.
        ResetNES(0);
        return 0;
    }
    return static_cast<int>(result);
}
