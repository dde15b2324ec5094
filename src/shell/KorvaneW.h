// The main window: twenty command buttons; creating it starts the client, closing it stops it.
#pragma once

#include "platform/ui/ui.h"

// The program instance: what the entry point was started with.
struct Instance {
    int argc = 0;
    char** argv = nullptr;
};
extern Instance hInst;

int WinMain(Instance instance);
int InitInstance(Instance instance);
void EnableMenus(ui::Window window);
bool Korvane_Menu(ui::Window window, const ui::Message& message);

namespace main_ids {
enum : int { kResource = 102, kFirstCommand = 1000, kLastConsoleCommand = 1018, kReconnect = 1172 };
}

// One row of the command table.
struct CommandRow {
    int control;
    const char* text;
    bool reinitLink;  // InitPort runs right before the command
    int (*run)();
};
// The command table in the window's order.
const CommandRow* CommandTable();
int CommandCount();
