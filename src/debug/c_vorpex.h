// Vorpex: a register, memory and disassembly debugger for 6502 code on the console. The debugger
// in the console's firmware holds the CPU state of the program under test and answers one-byte
// commands; the client mirrors that state in the register block below, shows it in four views
// (registers, disassembly, memory watch, banks) and steps, runs and interrupts the program.
#pragma once

#include <climits>
#include <cstdint>

#include "platform/ui/dialog_template.h"
#include "platform/ui/ui.h"

namespace vorpex {
// --- the register block, for the whole program ---
extern uint8_t RegA, RegX, RegY;
// Bits 7 N, 6 V, 3 D, 2 I, 1 Z and 0 C are shown; bits 5 and 4 are written back as received.
extern uint8_t RegP;
// Never sent above $EF: the firmware keeps the top of the stack page for itself.
extern uint8_t RegSP;
extern uint16_t RegPC;
extern uint16_t RegBreak;
// First address of the memory watch view; address of the disassembly's cursor line.
extern uint16_t RegWatch;
extern uint16_t RegCursor;
// The invalid-opcode option of the disassembly; the watch and bank views switched on.
extern int BadOps;
extern int EnabWatch;
extern int EnabBanks;
// Set when a bank sample showed a change: [0]-[3] the PRG windows $8000, $A000, $C000, $E000,
// [4]-[11] the CHR windows 0-7. Only the Clear button clears them.
extern int BankChanged[12];
// The last complete bank sample block.
extern uint8_t oldbanks[64];
// Set by each disassembly refresh: [0] the top line, [1] the line above the cursor line, [2] the
// line below it, [3] the address just after the last line.
extern uint16_t CursorRel[4];
// The Vorpex dialog: parent of the tool's prompts and message boxes.
extern ui::Window BugWnd;
// Back to the state of a program that has not run the debugger yet.
void ResetState();
}  // namespace vorpex

// --- the views ---
// Fetches all registers and shows them; the block changes only when the whole answer arrived.
void ShowRegs();
// Shows the watch and cursor addresses; no traffic.
void ShowRegs2();
// Stores the register block into the console (SP held at $EF at most).
void WriteRegs();
// Asks for a hexadecimal value ("$" or "0x" before it allowed). False for a cancel, and for an
// answer that is no hexadecimal number, which is said in a box; a value is never taken for a
// cancel. Callers keep the low bits that their register holds.
bool GetRegister(uint32_t* value);
// The same for any question of the tool ("Enter address (hexadecimal):", ...).
bool AskHexadecimal(const char* question, uint32_t* value);
// Fetches and compares a bank sample while the bank view is on, and shows the changed flags.
void DoBanks();
// Fetches and shows the memory watch view.
void DumpBs();

// Bytes of `data` at `known` and beyond did not arrive: they show as "??".
inline constexpr int kAllKnown = INT_MAX;
// Appends the line of the instruction at data[position] (address + position, modulo $10000) to
// the disassembly list and returns its length. One that does not fit in the `limit` bytes
// received shows as a ".db" line of its bytes; one whose opcode did not arrive is a one-byte
// ".db ??" line.
int DisLine(unsigned address, const uint8_t* data, int position, int limit, int known = kAllKnown);
// Refreshes the bank, watch and disassembly views.
void Update();

// --- the dialog and the command ---
// The Vorpex command of the main window: 0 when the debugger could not be started, else the
// dialog's result (1).
int CMD_VORPEX();
bool DLG_Vorpex(ui::Window window, const ui::Message& message);
const ui::DialogTemplate& VorpexTemplate();

namespace vorpex_ids {
enum : int {
    kResource = 111,
    kPageUp = 1082,  // "<<"
    kSnapPc = 1083,
    kLineUp = 1084,  // "<"
    kDisassembly = 1085,
    kPageDown = 1086,  // ">>"
    kSnapBreak = 1087,
    kLineDown = 1088,  // ">"
    kX = 1089,
    kY = 1090,
    kA = 1091,
    kSP = 1092,
    kPC = 1093,
    kFlagN = 1094,  // to kFlagC = 1099: N, V, D, I, Z, C
    kFlagC = 1099,
    kWatch = 1100,
    kCursor = 1101,
    kBreak = 1102,
    kScanline = 1103,
    kMode = 1104,
    kInvalidOps = 1105,
    kNmi = 1106,
    kReset = 1107,
    kIrq = 1108,
    kJumpToCursor = 1109,
    kSetBreakpoint = 1110,
    kStep = 1111,
    kRun = 1112,
    kWriteAddress = 1113,
    kBanksOn = 1114,
    kBanksClear = 1115,
    kBankList = 1116,
    kWatchOn = 1117,
    kWatchBack16 = 1118,  // "<<"
    kWatchBack1 = 1119,   // "<"
    kWatchOn1 = 1120,     // ">"
    kWatchOn16 = 1121,    // ">>"
    kWatchList = 1122,
    kExit = 1,
};
}  // namespace vorpex_ids

// The first byte of each exchange with the console's debugger.
namespace vorpex_codes {
enum : uint8_t {
    kStart = 0xA0,  // to the BIOS, right after a reset
    kStep = 0x00,
    kWriteRegisters = 0x01,
    kReadRegisters = 0x02,
    kDisassemble = 0x03,
    kDump = 0x04,
    kGetPointer = 0x05,
    kSetPointer = 0x06,
    kDisassembleInvalid = 0x07,
    kNmi = 0x08,
    kReset = 0x09,
    kIrq = 0x0A,
    kWriteMemory = 0x0B,
    kBanks = 0x0C,
    kRun = 0x0D,
    kHalt = 0xAA,
};
}  // namespace vorpex_codes
