// The Tallisk command and dialog: the bank watcher plugin runs on the console while the dialog
// reads and writes the cartridge bus, keeps a history of those accesses, fetches the bank
// information for the map, dumps address ranges and the plugin's own data to files, loads the
// banks' checksums to label the PRG windows, sends the custom functions and runs the
// cartridge's code.
#include "debug/c_tallisk.h"

#include <algorithm>
#include <iterator>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "link/io.h"
#include "link/plugin_start.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ptr.h"
#include "platform/sys/files.h"
#include "state/settings.h"

using namespace ui;
using namespace tallisk_ids;

namespace tallisk {
// Set by Initialise and cleared on Destroy; helpers without a window parameter, such as LinkFailed
// and GetBanks, act on it.
Window bankWnd = kNoWindow;
int ShowBanks = 0;
// UseCRC implies BigBanks: the two check box handlers in Command keep it so.
int BigBanks = 0;
int UseCRC = 0;
// Addr and Data hold the last field contents that parsed. The buttons that use them are disabled
// while a field they need does not parse.
uint16_t Addr = 0x8000;
uint8_t Data = 0;
uint16_t DumpFrom = 0x8000;
uint16_t DumpTo = 0xFFFF;
unsigned Count1 = 0, Count2 = 0, Count3 = 0;
// How many entries of Checksums are loaded, from the first on: 0 for none, at most 256.
int NumBanks = 0;
uint32_t Checksums[256];
// The kind of sum Checksums holds, fixed when it is loaded, because UseCRC can be switched
// afterwards.
int ChecksumsCRC = 0;
// Eight slots of 512 bytes. At low resolution GetBanks fills just the first 256 bytes of a slot.
uint8_t CHRbuffer[4096];
// Ten records of 32 bytes. At low resolution only the even-numbered ones are refreshed.
uint8_t PRGbuffer[320];

void ResetState() {
    bankWnd = kNoWindow;
    ShowBanks = BigBanks = UseCRC = 0;
    Addr = 0x8000;
    Data = 0;
    DumpFrom = 0x8000;
    DumpTo = 0xFFFF;
    Count1 = Count2 = Count3 = 0;
    NumBanks = 0;
    std::fill(std::begin(Checksums), std::end(Checksums), 0u);
    ChecksumsCRC = 0;
    std::fill(std::begin(CHRbuffer), std::end(CHRbuffer), uint8_t{0});
    std::fill(std::begin(PRGbuffer), std::end(PRGbuffer), uint8_t{0});
}
}  // namespace tallisk

using namespace tallisk;

namespace {

constexpr const char* kPlugin = "tallisk.bin";
constexpr unsigned kStartPauseMs = 100;
constexpr size_t kFieldChars = 7;  // what is read of an address or value field
constexpr int kRecordBytes = 32;

// The first byte of a request to the plugin. Custom functions 2 and 3 have no name here:
// CustomClicked adds the index to kCodeCustom1, which gives 0x07 and 0x08.
enum : uint8_t {
    kCodeWrite = 0x01,
    kCodeRead = 0x02,
    kCodeBanks = 0x03,
    kCodeBanksHigh = 0x04,
    kCodeDump = 0x05,
    kCodeCustom1 = 0x06,
    kCodeBankCount = 0x09,
    kCodeBankRecord = 0x0A,
    kCodeCustomData = 0x0B,
};

// The last mirroring byte: its four boxes only show it.
uint8_t g_mirroring = 0;

DialogTemplate MakeTemplate() {
    DialogTemplate t{kResource,
                     "Tallisk\u2122 - The Reverse Engineer's Friend",
                     392,
                     226,
                     "MS Shell Dlg",
                     8,
                     kTitleBar | kSystemMenu,
                     {}};
    auto add = [&t](int id, ControlKind kind, const char* text, int x, int y, int w, int h,
                    unsigned style = 0, const char* name = "") {
        t.controls.push_back({id, kind, text, x, y, w, h, style, name});
    };
    const ControlKind button = ControlKind::Button;
    const ControlKind edit = ControlKind::Edit;
    const unsigned hex = kBorder | kUppercase;  // hexadecimal, shown in capitals
    add(-1, ControlKind::CenteredLabel, "Read/Write &History", 4, 4, 88, 12);
    add(kHistory, ControlKind::ListBox, "", 4, 16, 88, 80,
        kBorder | kVScroll | kNotifySelection | kTabStops);
    add(kClearHistory, button, "Cl&ear History", 4, 100, 88, 12);
    add(-1, ControlKind::Label, "&Address:", 104, 4, 44, 12, kRightAlign);
    add(kAddress, edit, "", 156, 4, 28, 12, hex);
    add(-1, ControlKind::Label, "&Data:", 192, 4, 24, 12, kRightAlign);
    add(kData, edit, "", 224, 4, 20, 12, hex);
    add(kRead, button, "&Read", 104, 20, 36, 12);
    add(kWrite, button, "&Write", 148, 20, 36, 12);
    add(kRun, button, "Ru&n", 104, 36, 36, 12);
    add(kReset, button, "Re&set", 148, 36, 36, 12);
    add(-1, ControlKind::CenteredLabel, "Mirroring", 192, 20, 52, 12);
    const char* mirrorNames[4] = {"Nametable $2000 page", "Nametable $2400 page",
                                  "Nametable $2800 page", "Nametable $2C00 page"};
    // The boxes form a two by two square: bit 0 picks the column and bit 1 the row, so bit 3 lands
    // at x 220, y 40.
    for (int bit = 0; bit < 4; ++bit)
        add(kMirror0 + bit, ControlKind::CheckBox, "", 212 + 8 * (bit & 1), 32 + 8 * (bit >> 1), 8,
            8, kPushLike, mirrorNames[bit]);
    add(kShowBanks, ControlKind::CheckBox, "Update &bank information", 104, 52, 140, 12);
    add(kBigBanks, ControlKind::CheckBox, "Download hi&gh resolution bank info.", 104, 68, 140, 12);
    add(kUseCrc, ControlKind::CheckBox, "Use &CRC32 for PRG bank info.", 104, 84, 140, 12);
    add(kExit, ControlKind::DefaultButton, "E&xit Tallisk", 104, 100, 140, 12);
    add(kDump, button, "D&ump ROM/RAM", 252, 4, 64, 12);
    add(kDumpFrom, edit, "", 324, 4, 28, 12, hex, "Dump start");
    add(-1, ControlKind::CenteredLabel, "-", 352, 4, 8, 12);
    add(kDumpTo, edit, "", 360, 4, 28, 12, hex, "Dump end");
    add(kReceive, button, "Recei&ve Plugin Data (custom)", 252, 20, 136, 12);
    add(kLoadBanks, button, "&Load Bank Numbers (custom)", 252, 36, 136, 12);
    add(kForgetBanks, button, "&Forget Bank Numbers", 252, 52, 136, 12);
    const char* customNames[3] = {"Custom Function #&1", "Custom Function #&2",
                                  "Custom Function #&3"};
    const char* countNames[3] = {"Count of custom function 1", "Count of custom function 2",
                                 "Count of custom function 3"};
    // The function buttons and their counters alternate in the id range, at offsets 0, 2, 4 and 1,
    // 3, 5. Command relies on this when it halves the offset to get the index.
    for (int i = 0; i < 3; ++i) {
        add(kCustom1 + 2 * i, button, customNames[i], 252, 68 + 16 * i, 100, 12);
        add(kCustom1 + 2 * i + 1, button, "0", 360, 68 + 16 * i, 28, 12, 0, countNames[i]);
    }
    add(kMap, ControlKind::Canvas, "", 4, 116, 384, 84, 0, "Bank map");
    add(kProgress, ControlKind::ProgressBar, "", 4, 204, 384, 16, 0, "Progress");
    return t;
}

// A field's text read as a hexadecimal number, as far as it goes: white space, an optional "0x",
// then at least one digit. Only the first characters of the field count.
bool ReadHex(const std::string& field, uint32_t* value) {
    // Seven characters hold at most seven digits, or 28 bits, so the shift below cannot lose any.
    const std::string text = field.substr(0, kFieldChars);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // "0x" alone reads as the number 0, as the C library reads it.
    const bool prefix = text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0;
    if (prefix) i += 2;
    uint32_t v = 0;
    size_t digits = 0;
    // The first character that is no hexadecimal digit ends the number without making it invalid:
    // "12G4" reads as 0x12.
    for (; i < text.size(); ++i, ++digits) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            break;
        // "1F" gives 1, then 1 << 4 | 15, which is 31.
        v = v << 4 | static_cast<uint32_t>(d);
    }
    // On failure *value is left as it was, so callers must test the result first.
    if (digits == 0 && !prefix) return false;
    *value = v;
    return true;
}

// The format must take exactly one unsigned value; text beyond 15 characters is cut off.
std::string Hex(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A failed exchange: the link has said why; the dialog closes with 0.
void LinkFailed() {
    // The 0 becomes the result of RunModal, and so of CMD_TALLISK.
    EndDialog(bankWnd, 0);
}

// After false the dialog is already ending, so the caller has to drop the rest of its exchange.
bool Send(int value) {
    if (WriteByte(value)) return true;
    LinkFailed();
    return false;
}

bool Receive(uint8_t* byte) {
    if (ReadByte(byte)) return true;
    LinkFailed();
    return false;
}

// Brings Addr, Data and the three access buttons in line with the fields. Read and Run need just
// the address; Write needs both fields.
void AddressChanged(Window w) {
    uint32_t address = 0, value = 0;
    const bool haveAddress = ReadHex(GetText(w, kAddress), &address);
    const bool haveValue = haveAddress && ReadHex(GetText(w, kData), &value);
    Enable(w, kRead, haveAddress);
    Enable(w, kRun, haveAddress);
    Enable(w, kWrite, haveValue);
    // Only the low 16 bits count: "18000" gives $8000. An unreadable field leaves the previous
    // value in place.
    if (haveAddress) Addr = static_cast<uint16_t>(address);
    if (haveValue) Data = static_cast<uint8_t>(value);
}

void DumpRangeChanged(Window w) {
    uint32_t from = 0, to = 0;
    // The order of the two ends is not checked here; DumpClicked refuses a reversed range.
    const bool both = ReadHex(GetText(w, kDumpFrom), &from) && ReadHex(GetText(w, kDumpTo), &to);
    Enable(w, kDump, both);
    if (!both) return;
    DumpFrom = static_cast<uint16_t>(from);
    DumpTo = static_cast<uint16_t>(to);
}

// A history line back in the fields: "AAAA\tVV\tRD" gives the address and the value.
void HistoryClicked(Window w) {
    const int row = ListSelection(w, kHistory);
    if (row < 0) return;
    std::string line = ListLines(w, kHistory)[static_cast<size_t>(row)];
    // Cuts the tab and the two-letter kind, so "8000\t4C\tRD" becomes "8000\t4C" before it is
    // parsed.
    line.resize(line.size() >= 3 ? line.size() - 3 : 0);
    unsigned address = 0, value = 0;
    if (std::sscanf(line.c_str(), "%x\t%x", &address, &value) != 2) return;
    SetText(w, kAddress, Hex("%04X", address & 0xFFFF));
    SetText(w, kData, Hex("%02X", value & 0xFF));
    // Makes the restored values the current ones, so that Read, Write and Run use them.
    AddressChanged(w);
}

void AddHistory(Window w, unsigned address, unsigned value, const char* kind) {
    char line[32];
    std::snprintf(line, sizeof line, "%04X\t%02X\t%s", address, value, kind);
    // Row 0 puts the newest access on top.
    ListInsert(w, kHistory, 0, line);
}

void ReadClicked(Window w) {
    uint8_t value = 0;
    // The address goes low byte first: reading $8123 sends 0x02, 0x23, 0x81, and the plugin
    // answers with one byte. The chain stops at the first failure, when Send or Receive has
    // already ended the dialog.
    if (!Send(kCodeRead) || !Send(Addr & 0xFF) || !Send(Addr >> 8) || !Receive(&value)) return;
    AddHistory(w, Addr, value, "RD");
    // The access may have switched banks, so the map is fetched again if its update is switched
    // on.
    GetBanks();
}

void WriteClicked(Window w) {
    // A write request is six bytes long, the last two being zero, and no answer is read. The
    // braces around the codes and Data give the list one element type, int.
    for (int b : {int{kCodeWrite}, Addr & 0xFF, Addr >> 8, int{Data}, 0, 0})
        if (!Send(b)) return;
    AddHistory(w, Addr, Data, "WR");
    GetBanks();
}

// Reloads and restarts the plugin; the status window is open. False after a failure (the
// dialog is ending then).
bool RestartPlugin() {
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Loading plugin...");
    bool started = LoadPlugin(kPlugin);
    if (started) {
        StatusText("Initializing plugin...");
        started = RunCode();
    }
    // Closed on both outcomes, and before LinkFailed ends the dialog that owns the status window.
    CloseStatus();
    if (!started) LinkFailed();
    return started;
}

void RunClicked() {
    OpenStatus(bankWnd);
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Running code at address %04X...", Addr);
    // This goes to the console itself, not to the plugin, which the reset has just stopped. The
    // address is sent low byte first.
    if (!WriteCommand(0x7E, Addr & 0xFF, Addr >> 8, 0x00, 0xE7)) {
        CloseStatus();
        LinkFailed();
        return;
    }
    StatusText("Press OK to return to Tallisk");
    StatusButton();
    // The plugin is no longer running after the cartridge's code, so it has to be loaded again
    // before the dialog can use the link. This also closes the status window.
    RestartPlugin();
}

void ResetClicked() {
    // RestartPlugin writes to the status window and closes it, but leaves opening it to its
    // caller.
    OpenStatus(bankWnd);
    RestartPlugin();
}

// The output file of a transfer, opened before the request goes out (the open never waits, so
// the plugin is never left talking to a file that blocks). When it cannot be created or
// written, the bytes are still taken off the link and dropped; the user is told at the end.
struct Output {
    std::string path;
    FilePtr file;
    // Kept apart from the file pointer, which is empty again once Finish or Abandon has run, while
    // SayWhy still needs to know.
    bool created = false;
    bool failed = false;

    explicit Output(std::string p) : path(std::move(p)) {
        file = sys::OpenOutput(path);
        created = file != nullptr;
    }
    // The request could not go out: an empty file made for it is no result.
    void Abandon() {
        // Closed before it is removed. The file is deleted only if this object managed to open it.
        file.reset();
        if (created) sys::RemoveOutput(path);
    }
    void Put(uint8_t byte) {
        // After the first failed write later bytes are skipped, but the caller goes on reading
        // them so that the link stays in step.
        if (file && !failed && std::fputc(byte, file.get()) == EOF) failed = true;
    }
    // Closes the file; false when anything of it could not be written.
    bool Finish() {
        if (!file) return false;
        // Buffered bytes may reach the disk only now, so a full disk can show up here. The pointer
        // is released first because fclose must not run twice on it.
        if (std::fclose(file.release()) != 0) failed = true;
        return !failed;
    }
    void SayWhy() const {
        if (!created)
            StatusText("Unable to create %s! The data was read and dropped.", path.c_str());
        else
            StatusText("Unable to write %s! What was written stays there.", path.c_str());
    }
};

bool AskForFile(std::string* path) {
    return PromptFile(topHWnd, {{"Binary file(*.BIN)", "*.bin"}}, path, nullptr, nullptr,
                      "Save data as?", "bin", 1) != 0;
}

// Reads `count` bytes into the file with the status window's progress; false when one did not
// arrive (the status window is closed and the dialog ends then).
bool ReadInto(Output& out, long count) {
    StatusPercent(0);
    // With a count of 0 the loop does not run, so the division by count below is not reached.
    for (long j = 0; j < count; ++j) {
        uint8_t byte = 0;
        // ReadByte is used instead of Receive because the status window must be closed before the
        // dialog ends.
        if (!ReadByte(&byte)) {
            CloseStatus();
            LinkFailed();
            return false;
        }
        out.Put(byte);
        // Updates the bar on one byte in eight. The largest count, 24 bits from ReceiveClicked,
        // times 100 is about 1.68 billion and still fits a 32-bit long.
        if (j % 8 == 0) StatusPercent(static_cast<int>(j * 100 / count));
    }
    return true;
}

void DumpClicked() {
    // Equal ends are accepted and dump one byte.
    if (DumpTo < DumpFrom) {
        MessageBox(bankWnd,
                   "The end address of the dump range lies below its start address: nothing was "
                   "dumped.",
                   "Dump ROM/RAM", BoxKind::Warning);
        return;
    }
    // Both ends are included: $8000-$80FF is 0x100 bytes. Held as a long because the range can
    // span more than 16 bits can count.
    const long size = long{DumpTo} - DumpFrom + 1;
    std::string path;
    if (!AskForFile(&path)) return;
    OpenStatus(bankWnd);
    StatusText("Dumping data from $%04X-$%04X (%04lX bytes)", DumpFrom, DumpTo, size);
    Output out(path);
    // Code, start and size, low bytes first: $8000-$80FF goes out as 0x05, 0x00, 0x80, 0x00, 0x01.
    for (int b : {int{kCodeDump}, DumpFrom & 0xFF, DumpFrom >> 8, static_cast<int>(size & 0xFF),
                  static_cast<int>((size >> 8) & 0xFF)}) {
        if (!WriteByte(b)) {
            out.Abandon();
            CloseStatus();
            LinkFailed();
            return;
        }
    }
    // ReadInto has already closed the status window and ended the dialog.
    if (!ReadInto(out, size)) return;
    InitPort();
    StatusPercent(100);
    // Finish has to come before the message, since closing the file can still reveal a write
    // error.
    if (out.Finish())
        StatusText("Data dumped successfully!");
    else
        out.SayWhy();
    StatusOK();
}

void ReceiveClicked() {
    std::string path;
    if (!AskForFile(&path)) return;
    OpenStatus(bankWnd);
    StatusText("Reading custom data from Tallisk plugin...");
    Output out(path);
    uint8_t bytes[3] = {};
    bool ok = WriteByte(kCodeCustomData);
    // Stops at the first byte that does not arrive; ok then leads to the cleanup below.
    for (int k = 0; ok && k < 3; ++k) ok = ReadByte(&bytes[k]);
    if (!ok) {
        out.Abandon();
        CloseStatus();
        LinkFailed();
        return;
    }
    // The plugin announces the length in three bytes, lowest first: 0x00, 0x20, 0x01 is 0x012000,
    // or 73728 bytes.
    const long count = bytes[0] | bytes[1] << 8 | long{bytes[2]} << 16;
    StatusText("Downloading %li bytes...", count);
    if (!ReadInto(out, count)) return;
    StatusPercent(100);
    if (out.Finish())
        StatusText("Data dumped successfully!");
    else
        out.SayWhy();
    StatusOK();
}

void LoadBanksClicked() {
    OpenStatus(bankWnd);
    StatusText("Retrieving bank information...");
    // Link errors use this instead of LinkFailed alone, because the status window is open during
    // the whole download.
    auto failed = [] {
        CloseStatus();
        LinkFailed();
    };
    uint8_t last = 0;
    if (!WriteByte(kCodeBankCount) || !ReadByte(&last)) return failed();
    // The plugin sends the number of its last bank, not a count: 0 means one bank, and 0xFF means
    // 256, exactly the size of Checksums.
    NumBanks = last + 1;
    ChecksumsCRC = UseCRC != 0;
    StatusText("%i banks found! Downloading checksums...", NumBanks);
    StatusPercent(0);
    for (int b = 0; b < NumBanks; ++b) {
        if (!WriteByte(kCodeBankRecord) || !WriteByte(b)) return failed();
        uint8_t record[kRecordBytes];
        // The whole record is taken off the link even though a CRC uses only its first four bytes;
        // otherwise the next answer would start in the middle of this one.
        for (uint8_t& byte : record)
            if (!ReadByte(&byte)) return failed();
        uint32_t sum = 0;
        if (ChecksumsCRC) {
            // Lowest byte first. The casts keep the top byte from being shifted into the sign bit
            // of an int.
            sum = static_cast<uint32_t>(record[0]) | static_cast<uint32_t>(record[1]) << 8 |
                  static_cast<uint32_t>(record[2]) << 16 | static_cast<uint32_t>(record[3]) << 24;
        } else {
            // Thirty-two bytes add up to at most 8160, so the mask below does not change the sum.
            for (uint8_t byte : record) sum += byte;
            sum &= 0xFFFF;
        }
        Checksums[b] = sum;
        StatusPercent(b * 100 / NumBanks);
    }
    StatusPercent(100);
    StatusText("Done!");
    StatusOK();
    // Fetches and redraws the map with the new labels, if its update is switched on.
    GetBanks();
}

void CustomClicked(Window w, int index) {
    unsigned* counts[3] = {&Count1, &Count2, &Count3};
    const unsigned count = ++*counts[index];
    // Shown before the byte goes out: the plugin does not confirm it.
    SetText(w, kCustom1 + 2 * index + 1, std::to_string(count));
    // No answer is read. The result can be ignored because nothing follows, and on failure Send
    // has already ended the dialog.
    Send(kCodeCustom1 + index);
}

void CountClicked(Window w, int index) {
    unsigned* counts[3] = {&Count1, &Count2, &Count3};
    *counts[index] = 0;
    SetText(w, kCustom1 + 2 * index + 1, "0");
}

void ShowMirroring(Window w) {
    // Bit n of the mirroring byte belongs to box n.
    for (int bit = 0; bit < 4; ++bit) SetChecked(w, kMirror0 + bit, (g_mirroring >> bit) & 1);
}

void Initialise(Window w) {
    // Comes first, as the helpers called later reach the dialog through bankWnd. The other values
    // are set again because they outlive a previous run of the dialog.
    bankWnd = w;
    ShowBanks = BigBanks = UseCRC = 0;
    NumBanks = 0;
    ChecksumsCRC = 0;
    g_mirroring = 0;
    Addr = 0x8000;
    Data = 0;
    SetText(w, kAddress, "8000");
    SetText(w, kData, "00");
    AddressChanged(w);
    DumpFrom = 0x8000;
    DumpTo = 0xFFFF;
    SetText(w, kDumpFrom, "8000");
    SetText(w, kDumpTo, "FFFF");
    DumpRangeChanged(w);
    SetRange(w, kProgress, 0, 100);
    SetPosition(w, kProgress, 0);
    Count1 = Count2 = Count3 = 0;
    for (int i = 0; i < 3; ++i) SetText(w, kCustom1 + 2 * i + 1, "0");
    std::memset(CHRbuffer, 0, sizeof CHRbuffer);
    std::memset(PRGbuffer, 0, sizeof PRGbuffer);
    ShowMirroring(w);
    // The canvas must exist, and the buffers must be cleared, before the first RedrawBanks.
    CanvasCreate(w, kMap, tallisk_map::kWidth, tallisk_map::kHeight);
    RedrawBanks();
    CanvasPresent(w, kMap);  // the dialog's first paint
}

void Command(Window w, int id, int notification) {
    // The list and the edit fields are handled first because they have notifications of their own;
    // the second switch sees clicks only.
    switch (id) {
        case kHistory:
            HistoryClicked(w);
            return;
        case kAddress:
        case kData:
            if (notification == kTextChanged) AddressChanged(w);
            return;
        case kDumpFrom:
        case kDumpTo:
            if (notification == kTextChanged) DumpRangeChanged(w);
            return;
        default:
            break;
    }
    if (notification != kClicked) return;
    switch (id) {
        case kExit:
            EndDialog(w, 1);
            break;
        case kClearHistory:
            ListClear(w, kHistory);
            break;
        case kRead:
            ReadClicked(w);
            break;
        case kWrite:
            WriteClicked(w);
            break;
        case kRun:
            RunClicked();
            break;
        case kReset:
            ResetClicked();
            break;
        case kMirror0:
        case kMirror0 + 1:
        case kMirror0 + 2:
        case kMirror0 + 3:
            ShowMirroring(w);  // display only
            break;
        case kShowBanks:
            ShowBanks = IsChecked(w, kShowBanks);
            GetBanks();
            break;
        case kBigBanks:
            BigBanks = IsChecked(w, kBigBanks);
            // CRC labels need the high resolution data, so switching that off clears UseCRC too.
            // The kUseCrc case does the reverse and switches high resolution on.
            if (!BigBanks) {
                UseCRC = 0;
                SetChecked(w, kUseCrc, false);
            }
            GetBanks();
            break;
        case kUseCrc:
            UseCRC = IsChecked(w, kUseCrc);
            if (UseCRC) {
                BigBanks = 1;
                SetChecked(w, kBigBanks, true);
            }
            GetBanks();
            break;
        case kDump:
            DumpClicked();
            break;
        case kReceive:
            ReceiveClicked();
            break;
        case kLoadBanks:
            LoadBanksClicked();
            break;
        case kForgetBanks:
            // Only the count is cleared; the old checksums stay in the table until the next load
            // overwrites them.
            NumBanks = 0;
            GetBanks();
            break;
        case kCustom1:
        case kCustom2:
        case kCustom3:
            CustomClicked(w, (id - kCustom1) / 2);
            break;
        case kCustom1 + 1:
        case kCustom2 + 1:
        case kCustom3 + 1:
            // Integer division drops the odd remainder: offsets 1, 3 and 5 give 0, 1 and 2, the
            // same indices as their function buttons.
            CountClicked(w, (id - kCustom1) / 2);
            break;
        default:
            break;
    }
}

}  // namespace

const DialogTemplate& TalliskTemplate() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const DialogTemplate t = MakeTemplate();
    return t;
}

void BankPercent(int percent) {
    if (bankWnd == kNoWindow) return;
    SetPosition(bankWnd, kProgress, percent);
    // The exchange holds up the message loop, so the bar has to be painted here to be seen moving.
    RepaintNow(bankWnd);
}

// Sends the resolution code and the CRC flag, then reads eight CHR blocks, the PRG records and one
// mirroring byte, in that order. The amounts read must match the resolution requested, or the link
// falls out of step. A failure returns early with the buffers partly updated and the dialog
// ending.
void GetBanks() {
    if (!ShowBanks) return;
    if (!Send(BigBanks ? kCodeBanksHigh : kCodeBanks) || !Send(UseCRC ? 1 : 0)) return;
    const int chrBytes = BigBanks ? 512 : 256;
    for (int i = 0; i < 8; ++i) {
        // Slots start 512 bytes apart at both resolutions, so at low resolution the upper half of
        // a slot keeps its old content.
        for (int k = 0; k < chrBytes; ++k)
            if (!Receive(&CHRbuffer[512 * i + k])) return;
        BankPercent(50 * i / 8);
    }
    BankPercent(50);
    // High resolution reads records 0 to 9. Low resolution reads five, into records 0, 2, 4, 6 and
    // 8, so a record has the same place in the buffer either way.
    for (int s = 0; s < 10; s += BigBanks ? 1 : 2) {
        for (int k = 0; k < kRecordBytes; ++k)
            if (!Receive(&PRGbuffer[kRecordBytes * s + k])) return;
        // This half of the bar runs from 50 to 95 at high resolution and from 55 to 95 at low.
        BankPercent(50 + 5 * s + (BigBanks ? 0 : 5));
    }
    if (!Receive(&g_mirroring)) return;
    ShowMirroring(bankWnd);
    BankPercent(0);
    RedrawBanks();
    InitPort();
}

bool DLG_Tallisk(Window window, const Message& message) {
    switch (message.kind) {
        case MsgKind::Init:
            Initialise(window);
            return true;
        case MsgKind::Command:
            Command(window, message.control, message.notification);
            return true;
        case MsgKind::Close:
            // Closing the window counts as a normal exit, with the same result as the Exit button.
            EndDialog(window, 1);
            return true;
        case MsgKind::Destroy:
            // From here on BankPercent does nothing, rather than address a window that is gone.
            if (bankWnd == window) bankWnd = kNoWindow;
            return true;
    }
    return false;
}

int CMD_TALLISK() {
    // The plugin must be running before the dialog opens, since its handlers start talking to it
    // without any check.
    if (!OpenStatusAndStartPlugin(kPlugin)) return 0;
    sys::Sleep(kStartPauseMs);
    CloseStatus();
    const intptr_t result = RunModal(TalliskTemplate(), topHWnd, DLG_Tallisk);
    // Done however the dialog ended, so the plugin is not left running on the console.
    ResetNES(0);
    // Zero and negative results both count as failure; Exit and Close give 1.
    return result > 0 ? static_cast<int>(result) : 0;
}
