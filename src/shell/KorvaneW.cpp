/*
 * Builds the main dialog from one table of commands and turns each button click into a call of the
 * matching row's function. WinMain creates the window and then stays in the message loop until the
 * Destroy message posts the quit. The client's own start-up runs inside the Init message, and both
 * a failed start-up and a Close go through Shutdown before the window is destroyed. HWVer, set
 * while connecting, decides which buttons can be pressed.
 */
#include "shell/KorvaneW.h"

#include <string>

#include "commands/c_makenes.h"
#include "commands/console_commands.h"
#include "debug/c_disasm.h"
#include "debug/c_tallisk.h"
#include "debug/c_vorpex.h"
#include "link/io.h"
#include "romfiles/file_tools.h"
#include "shell/shell_commands.h"
#include "startup/config.h"
#include "state/settings.h"

using namespace ui;
using namespace main_ids;

Instance hInst;

namespace {

// A row's position here is its button's place in the window, while its control number is what a
// click is matched against. Rows can be reordered freely, but the numbers must stay unique, and
// EnableMenus relies on the console commands being 1007 to 1018.
const CommandRow kCommands[] = {
    {.control = 1000, .text = "Make .NES", .reinitLink = false, .run = &CMD_MAKENES},
    {.control = 1001, .text = "Make .UNIF", .reinitLink = false, .run = &CMD_MAKEUNIF},
    {.control = 1002, .text = "Split .NES", .reinitLink = false, .run = &CMD_SPLITNES},
    {.control = 1003, .text = "Split .UNIF", .reinitLink = false, .run = &CMD_SPLITUNIF},
    {.control = 1004, .text = "Break Banks", .reinitLink = false, .run = &CMD_BREAKBANK},
    {.control = 1005, .text = "Disassemble", .reinitLink = false, .run = &CMD_DISASM},
    {.control = 1006, .text = "Options", .reinitLink = false, .run = &CMD_OPTIONS},
    {.control = 1007, .text = "NES Info", .reinitLink = true, .run = &CMD_NESINFO},
    {.control = 1008, .text = "Play Cart", .reinitLink = true, .run = &CMD_PLAYCART},
    {.control = 1009, .text = "RAM Cart", .reinitLink = true, .run = &CMD_RAMCART},
    {.control = 1010, .text = "Play NSF", .reinitLink = true, .run = &CMD_PLAYNSF},
    {.control = 1011, .text = "Play Regdump", .reinitLink = true, .run = &CMD_REGPLAY},
    {.control = 1012, .text = "Dump Cart", .reinitLink = true, .run = &CMD_DUMPCART},
    {.control = 1013, .text = "Write WRAM", .reinitLink = true, .run = &CMD_WRITEWRAM},
    {.control = 1014, .text = "Run Plugin", .reinitLink = true, .run = &CMD_RUNPLUG},
    {.control = 1015, .text = "Fix GAR", .reinitLink = true, .run = &CMD_FIXGAR},
    {.control = 1016, .text = "Tallisk", .reinitLink = true, .run = &CMD_TALLISK},
    {.control = 1017, .text = "Vorpex", .reinitLink = true, .run = &CMD_VORPEX},
    {.control = 1018, .text = "VRC7 Tuner", .reinitLink = true, .run = &CMD_VRC7REGS},
    {.control = kReconnect, .text = "Reconnect USB", .reinitLink = false, .run = &CMD_RECONNECT},
};
constexpr int kCommandCount = sizeof kCommands / sizeof kCommands[0];

DialogTemplate MakeTemplate() {
    DialogTemplate t{kResource,
                     "USB Korvane Win32 Client",
                     284,
                     127,
                     "MS Sans Serif",
                     8,
                     kTitleBar | kSystemMenu | kMinimizeBox,
                     {}};
    t.controls.push_back({-1, ControlKind::CenteredLabel,
                          "USB Korvane Win32 client - Select a command", 4, 4, 276, 8});
    t.controls.push_back({-1, ControlKind::GroupBox, "", 4, 14, 276, 109});
    // Four buttons to a line: index 5, Disassemble, gets row 1 and column 1, so x is 78 and y is
    // 42. The fifth line ends at y 118, inside the group box that ends at 123.
    for (int i = 0; i < kCommandCount; ++i) {
        int row = i / 4, col = i % 4;
        t.controls.push_back({kCommands[i].control, ControlKind::Button, kCommands[i].text,
                              10 + col * 68, 22 + row * 20, 64, 16});
    }
    return t;
}

const DialogTemplate& MainTemplate() {
    static const DialogTemplate t = MakeTemplate();
    return t;
}

const CommandRow* Find(int control) {
    for (const CommandRow& row : kCommands)
        if (row.control == control) return &row;
    return nullptr;
}

// Runs from the button's click: the ui layer counts it as one command until it returns, so that
// nothing of the main window (nor of any other window open before it) starts meanwhile.
void RunCommand(const CommandRow& row) {
    PrepareOutputFolders();
    if (row.reinitLink) InitPort();
    row.run();
    // CMD_RECONNECT may have changed HWVer, so the console buttons are brought into line with it.
    if (row.control == kReconnect) EnableMenus(topHWnd);
}

}  // namespace

const CommandRow* CommandTable() {
    return kCommands;
}
int CommandCount() {
    return kCommandCount;
}

// Commands 1007 to 1018 need a console and follow HWVer; the rest stay enabled, Reconnect USB
// among them, so that a console can be looked for again.
void EnableMenus(Window window) {
    for (const CommandRow& row : kCommands) {
        bool console = row.control >= 1007 && row.control <= kLastConsoleCommand;
        Enable(window, row.control, !console || HWVer != 0);
    }
    ReportBiosVersion();
}

bool Korvane_Menu(Window window, const Message& message) {
    switch (message.kind) {
        case MsgKind::Init:
            // Startup returns 0 only for an unreadable catalogue. Without a console the window
            // still opens, with the console buttons disabled.
            if (Startup()) {
                ShowWindow(window, true);
                EnableMenus(window);
            } else {
                Shutdown();
                DestroyWindow(window);
            }
            return true;
        case MsgKind::Command: {
            if (message.notification != kClicked) return true;
            // A control without a row, such as a label, finds nullptr and runs nothing.
            if (const CommandRow* row = Find(message.control & 0xFFFF)) RunCommand(*row);
            return true;
        }
        case MsgKind::Close:
            // Runs while the window still exists, because a failed save shows a message box on
            // topHWnd.
            Shutdown();
            DestroyWindow(window);
            return true;
        case MsgKind::Destroy:
            // During a failed start-up topHWnd does not name this window yet, hence the
            // comparison.
            if (topHWnd == window) topHWnd = kNoWindow;
            PostQuit(0);
            return true;
    }
    return false;
}

int InitInstance(Instance instance) {
    hInst = instance;
    Window w = CreateModeless(MainTemplate(), kNoWindow, Korvane_Menu);
    // The handle alone is not enough: Init may already have destroyed the window by the time
    // CreateModeless returns.
    if (w == kNoWindow || !IsWindow(w)) return 0;
    topHWnd = w;
    return 1;
}

int WinMain(Instance instance) {
    // Without a window (it could not be made, or a failed start-up destroyed it) nothing could
    // ever end the message loop.
    if (!InitInstance(instance)) return 0;
    return RunMessageLoop();
}
