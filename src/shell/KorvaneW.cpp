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

constexpr const char* kNotBuilt = "This command is not available in this version yet.";

const CommandRow kCommands[] = {
    {1000, "Make .NES", false, &CMD_MAKENES},
    {1001, "Make .UNIF", false, &CMD_MAKEUNIF},
    {1002, "Split .NES", false, &CMD_SPLITNES},
    {1003, "Split .UNIF", false, &CMD_SPLITUNIF},
    {1004, "Break Banks", false, &CMD_BREAKBANK},
    {1005, "Disassemble", false, &CMD_DISASM},
    {1006, "Options", false, &CMD_OPTIONS},
    {1007, "NES Info", true, &CMD_NESINFO},
    {1008, "Play Cart", true, &CMD_PLAYCART},
    {1009, "RAM Cart", true, &CMD_RAMCART},
    {1010, "Play NSF", true, &CMD_PLAYNSF},
    {1011, "Play Regdump", true, &CMD_REGPLAY},
    {1012, "Dump Cart", true, &CMD_DUMPCART},
    {1013, "Write WRAM", true, &CMD_WRITEWRAM},
    {1014, "Run Plugin", true, &CMD_RUNPLUG},
    {1015, "Fix GAR", true, &CMD_FIXGAR},
    {1016, "Tallisk", true, &CMD_TALLISK},
    {1017, "Vorpex", true, &CMD_VORPEX},
    {1018, "VRC7 Tuner", true, &CMD_VRC7REGS},
    {kReconnect, "Reconnect USB", false, &CMD_RECONNECT},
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
    if (!row.run) return;
    PrepareOutputFolders();
    if (row.reinitLink) InitPort();
    row.run();
    if (row.control == kReconnect) EnableMenus(topHWnd);
}

}  // namespace

const CommandRow* CommandTable() {
    return kCommands;
}
int CommandCount() {
    return kCommandCount;
}

void EnableMenus(Window window) {
    for (const CommandRow& row : kCommands) {
        bool console = row.control >= 1007 && row.control <= kLastConsoleCommand;
        bool enabled = row.run && (!console || HWVer != 0);
        Enable(window, row.control, enabled);
        SetTooltip(window, row.control, row.run ? "" : kNotBuilt);
    }
    ReportBiosVersion();
}

bool Korvane_Menu(Window window, const Message& message) {
    switch (message.kind) {
        case MsgKind::Init:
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
            if (const CommandRow* row = Find(message.control & 0xFFFF)) RunCommand(*row);
            return true;
        }
        case MsgKind::Close:
            Shutdown();
            DestroyWindow(window);
            return true;
        case MsgKind::Destroy:
            if (topHWnd == window) topHWnd = kNoWindow;
            PostQuit(0);
            return true;
    }
    return false;
}

int InitInstance(Instance instance) {
    hInst = instance;
    Window w = CreateModeless(MainTemplate(), kNoWindow, Korvane_Menu);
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
