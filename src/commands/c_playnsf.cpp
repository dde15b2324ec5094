/*
 * Sends an NSF file's header fields and music data over the link, then runs a modal window whose
 * buttons restart the console on a chosen song. LoadNSF checks the file, switches the console to
 * player mode, sends the header values in one batch and the data in another, and opens the window
 * last. The values in namespace nsf join the two halves: the upload fills them, and Replay sends
 * banks and song numbers again from there, so a song change needs neither the file nor a second
 * upload. CMD_PLAYNSF resets the console once LoadNSF is back, whatever its result.
 */
#include "commands/c_playnsf.h"

#include <algorithm>
#include <iterator>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/console_commands.h"
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "link/batch.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ptr.h"
#include "platform/sys/files.h"
#include "state/settings.h"

using namespace ui;
using namespace nsf_ids;

namespace nsf {
std::string NSF_name;
std::string NSF_artist;
std::string NSF_copyright;
// Kept after the upload because a reset comes before each replay and Replay then sends all eight
// again.
uint8_t NSF_banks[8] = {};
uint8_t NSF_totalsongs = 0;
uint8_t NSF_cursong = 0;

void ResetState() {
    NSF_name.clear();
    NSF_artist.clear();
    NSF_copyright.clear();
    std::fill(std::begin(NSF_banks), std::end(NSF_banks), uint8_t{0});
    NSF_totalsongs = 0;
    NSF_cursong = 0;
}
}  // namespace nsf

using namespace nsf;

namespace {

constexpr const char* kCaption = "USB Korvane - Play NSF";
constexpr long kHeaderBytes = 128;
constexpr size_t kBlockBytes = 4096;
// The BIOS takes the music data's length in three bytes.
constexpr long kMaxDataBytes = 0xFFFFFF;
constexpr unsigned kReplayPauseMs = 100;
constexpr unsigned kAfterUploadMs = 100;

// Title, artist and copyright: fields the user can scroll through and copy from, not change.
constexpr unsigned kNameField = kBorder | kReadOnly | kAutoHScroll;

const DialogTemplate kPlayerTemplate{
    kResource,
    "NSF Player",
    202,
    100,
    "MS Sans Serif",
    8,
    kTitleBar | kSystemMenu,
    {
        {-1, ControlKind::Label, "Title:", 7, 9, 40, 8},
        {kName, ControlKind::Edit, "", 50, 7, 145, 12, kNameField},
        {-1, ControlKind::Label, "Artist:", 7, 25, 40, 8},
        {kArtist, ControlKind::Edit, "", 50, 23, 145, 12, kNameField},
        {-1, ControlKind::Label, "Copyright:", 7, 41, 40, 8},
        {kCopyright, ControlKind::Edit, "", 50, 39, 145, 12, kNameField},
        {-1, ControlKind::Label, "Song", 7, 60, 20, 8},
        {kSong, ControlKind::ReadOnlyText, "", 30, 58, 24, 12, kBorder},
        {-1, ControlKind::Label, "of", 59, 60, 10, 8},
        {kTotal, ControlKind::ReadOnlyText, "", 71, 58, 24, 12, kBorder},
        {kPrevious, ControlKind::Button, "<< &Previous", 7, 79, 46, 14},
        {kNext, ControlKind::Button, "&Next >>", 57, 79, 46, 14},
        {kReplay, ControlKind::Button, "&Replay", 107, 79, 42, 14},
        {kExit, ControlKind::DefaultButton, "E&xit", 153, 79, 42, 14},
    },
};

// A header text: 32 bytes, ended early by a zero byte of its own.
std::string HeaderText(const uint8_t* field) {
    // A text that fills all 32 bytes has no zero behind it, so the count is tested before the byte
    // is read.
    size_t n = 0;
    while (n < 32 && field[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

void ShowNumber(Window w, int id, unsigned value) {
    SetText(w, id, std::to_string(value));
}

// Resets the console and starts the current song from the data uploaded before.
bool Replay() {
    // The order matters: reset, the 0x9F command, a pause, then ten bytes in one batch: eight
    // banks, the song count and the current song. The command is written before the batch opens,
    // so it is not held back with the bytes that follow the pause.
    ResetNES(0);
    if (!WriteByte(0x9F)) return false;
    sys::Sleep(kReplayPauseMs);
    WriteBatch batch;
    for (uint8_t bank : NSF_banks)
        if (!WriteByte(bank)) return false;
    if (!WriteByte(NSF_totalsongs) || !WriteByte(NSF_cursong)) return false;
    return batch.Flush() != 0;
}

// A step of the upload failed (its box was shown): the status window goes.
bool Abort() {
    // Returns false so that a failing step can leave with "return Abort()"; in LoadNSF, which
    // returns int, that becomes 0.
    CloseStatus();
    return false;
}

// Everything after the header, in 4096-byte blocks and a remainder, collected into one batch.
// False when the upload stopped (the user has been told).
bool SendData(FILE* file, long length) {
    StatusText("Uploading NSF data...");
    WriteBatch batch;
    // A length of 10000 gives 2 blocks and a rest of 1808 bytes. A length of 0 gives neither, so
    // the loop with its division by blocks is never entered.
    const long blocks = length / static_cast<long>(kBlockBytes);
    const size_t rest = static_cast<size_t>(length % static_cast<long>(kBlockBytes));
    std::vector<uint8_t> buffer(kBlockBytes);
    // Seeks to byte 128 itself, so the data starts there wherever the caller's reads left the
    // file.
    if (fseek(file, kHeaderBytes, SEEK_SET) != 0) {
        MessageBox(topHWnd, "Error! Failed to read NSF data!", kCaption, BoxKind::PlainError);
        return Abort();
    }
    for (long b = 0; b < blocks; ++b) {
        if (fread(buffer.data(), 1, kBlockBytes, file) != kBlockBytes) {
            batch.Flush();  // what was read before goes out as it would have
            MessageBox(topHWnd, "Error! Failed to read NSF data!", kCaption, BoxKind::PlainError);
            return Abort();
        }
        for (uint8_t byte : buffer)
            if (!WriteByte(byte)) return Abort();
        StatusPercent(static_cast<int>(b * 100 / blocks));
    }
    if (rest > 0) {
        // A short read here is reported in the status window and waits for the user's OK, so Abort
        // is not called. If the flush before it fails, the link has already shown its box and the
        // window just closes.
        if (fread(buffer.data(), 1, rest, file) != rest) {
            if (!batch.Flush()) return Abort();
            StatusText("Error! Failed to read NSF data!");
            StatusOK();
            return false;
        }
        for (size_t i = 0; i < rest; ++i)
            if (!WriteByte(buffer[i])) return Abort();
    }
    // Bytes may still be waiting in the batch, so the upload counts as done only when this flush
    // succeeds.
    if (!batch.Flush()) return Abort();
    if (rest > 0) StatusPercent(100);
    return true;
}

}  // namespace

uint8_t NextSong(uint8_t song, uint8_t total) {
    // A total of 0 counts as one song, so the result is never 0. Computing in int keeps song 255
    // of 255 from wrapping by itself: 256 is above last and becomes 1.
    const int last = total > 0 ? total : 1;
    int next = song + 1;
    if (next > last || next < 1) next = 1;
    return static_cast<uint8_t>(next);
}

uint8_t PreviousSong(uint8_t song, uint8_t total) {
    const int last = total > 0 ? total : 1;
    int previous = song - 1;
    // Song 1 of 5 gives 0 and so wraps to 5. A current song beyond the total, such as 9 of 5, also
    // lands on 5.
    if (previous < 1 || previous > last) previous = last;
    return static_cast<uint8_t>(previous);
}

const DialogTemplate& PlayNsfTemplate() {
    return kPlayerTemplate;
}

bool PlaySong(Window window, uint8_t song) {
    // Must be set before Replay, which takes the song from NSF_cursong and not from a parameter.
    NSF_cursong = song;
    ShowNumber(window, kSong, NSF_cursong);
    if (Replay()) return true;
    // Result 0 marks a failed link; LoadNSF passes it on as its own 0, while Exit and Close end
    // the window with 1.
    EndDialog(window, 0);
    return false;
}

bool DLG_PlayNSF(Window window, const Message& message) {
    switch (message.kind) {
        case MsgKind::Init:
            SetText(window, kName, NSF_name);
            SetText(window, kArtist, NSF_artist);
            SetText(window, kCopyright, NSF_copyright);
            ShowNumber(window, kSong, NSF_cursong);
            ShowNumber(window, kTotal, NSF_totalsongs);
            return true;
        case MsgKind::Command:
            // Controls also send notifications other than clicks; these are taken as handled and
            // start nothing.
            if (message.notification != kClicked) return true;
            switch (message.control) {
                case kExit:
                    EndDialog(window, 1);
                    return true;
                case kPrevious:
                case kNext:
                    // The result can be dropped, since PlaySong has already ended the window if it
                    // failed.
                    PlaySong(window, message.control == kNext
                                         ? NextSong(NSF_cursong, NSF_totalsongs)
                                         : PreviousSong(NSF_cursong, NSF_totalsongs));
                    return true;
                case kReplay:
                    if (!Replay()) EndDialog(window, 0);
                    return true;
                default:
                    return true;
            }
        case MsgKind::Close:
            EndDialog(window, 1);
            return true;
        case MsgKind::Destroy:
            return true;
    }
    return false;
}

int LoadNSF(const std::string& path) {
    FilePtr file = sys::OpenInput(path);
    if (!file) {
        MessageBox(topHWnd, "Unable to open file!", kCaption, BoxKind::PlainError);
        return 0;
    }
    // The header is checked before anything is sent: the player mode cannot be left but by a
    // reset, and a file without a whole header has nothing to play.
    uint8_t header[kHeaderBytes] = {};
    // Stays -1 when the seek fails, so an unreadable size is refused by the same test as a file
    // that is too short.
    long size = -1;
    if (fseek(file.get(), 0, SEEK_END) == 0) size = ftell(file.get());
    if (size < kHeaderBytes || fseek(file.get(), 0, SEEK_SET) != 0 ||
        fread(header, 1, sizeof header, file.get()) != sizeof header) {
        MessageBox(topHWnd, "Not an NSF file: shorter than its 128-byte header!", kCaption,
                   BoxKind::PlainError);
        return 0;
    }
    // May be 0: a file of exactly 128 bytes passes the checks and sends a header without data.
    const long length = size - kHeaderBytes;
    if (length > kMaxDataBytes) {
        MessageBox(topHWnd,
                   "The NSF file is too large: the player takes at most 16 MiB of music data!",
                   kCaption, BoxKind::PlainError);
        return 0;
    }

    OpenStatus(topHWnd);
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Setting USB Korvane to NSF player mode...");
    if (!WriteByte(0x8E)) return Abort();

    StatusText("Uploading NSF header...");
    {
        // The braces end this batch before SendData opens its own.
        WriteBatch batch;
        bool sent = true;
        // Six bytes: the load, init and play addresses, two bytes each, sent in the file's own
        // order. Once a write fails, sent stops this loop and the later writes.
        for (int offset = 0x08; offset <= 0x0D && sent; ++offset) sent = WriteByte(header[offset]);
        const int n = static_cast<int>(length);
        // Low byte first: a length of 10000 is 0x002710 and goes out as 0x10, 0x27, 0x00. The size
        // limit above keeps a fourth byte from being needed.
        sent = sent && WriteByte(n & 0xFF) && WriteByte((n >> 8) & 0xFF) &&
               WriteByte((n >> 16) & 0xFF);
        for (int i = 0; i < 8 && sent; ++i) {
            NSF_banks[i] = header[0x70 + i];
            sent = WriteByte(NSF_banks[i]);
        }
        NSF_totalsongs = header[0x06];
        NSF_cursong = header[0x07];
        sent = sent && WriteByte(NSF_totalsongs) && WriteByte(NSF_cursong);
        if (!sent || !batch.Flush()) return Abort();
    }
    // SendData has dealt with the status window on each of its failures, so this returns 0 without
    // Abort.
    if (!SendData(file.get(), length)) return 0;
    StatusText("...done!");
    sys::Sleep(kAfterUploadMs);

    // The three 32-byte fields lie back to back from 0x0E and end at 0x6E, inside the header. They
    // must be filled before RunModal, because the window copies them into its fields on Init.
    NSF_name = HeaderText(header + 0x0E);
    NSF_artist = HeaderText(header + 0x2E);
    NSF_copyright = HeaderText(header + 0x4E);
    // The window works from the uploaded data alone, so the file is not held open while the user
    // listens.
    file.reset();
    CloseStatus();
    intptr_t result = RunModal(kPlayerTemplate, topHWnd, DLG_PlayNSF);
    return result == 1 ? 1 : 0;
}

int CMD_PLAYNSF() {
    std::string path;
    if (!PromptFile(topHWnd, {{"NSF Files (*.NSF)", "*.nsf"}}, &path, nullptr, nullptr, kAskNsf,
                    "nsf", 0))
        return 0;
    int result = LoadNSF(path);
    // Also runs after a failure, since LoadNSF can stop with the console already in player mode. A
    // cancelled file prompt returns earlier, when nothing has been sent.
    ResetNES(0);
    return result;
}
