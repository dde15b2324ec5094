// "RAM Cart": the command and the frame that every loader runs.
#include "commands/c_ramcart.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "commands/console_commands.h"
#include "dialogs/plugin_selector.h"
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ptr.h"
#include "platform/sys/files.h"
#include "platform/sys/path.h"
#include "state/catalogue.h"
#include "state/settings.h"

namespace ramcart {

namespace {

constexpr const char* kCaption = "USB Korvane - RAM Cart";
constexpr long kHeaderBytes = 16;
constexpr int kBlockBytes = 1024;
constexpr unsigned kAfterStartMs = 100;

// The image, open for the length of one load.
class Image {
  public:
    // False when it is no regular file or cannot be opened: a FIFO or a device would block or
    // never end.
    bool Open(const std::string& path) {
        if (!sys::IsRegularFile(path)) return false;
        file_ = OpenFile(path, "rb");
        if (!file_ || fseek(file_.get(), 0, SEEK_END) != 0) return Fail();
        length_ = ftell(file_.get());
        if (length_ < 0 || fseek(file_.get(), 0, SEEK_SET) != 0) return Fail();
        name_ = path.substr(sys::DirectoryOf(path, sys::NativeStyle()).size());
        return true;
    }
    bool ReadHeader(Header* header) {
        return fread(header->bytes, 1, sizeof header->bytes, file_.get()) == sizeof header->bytes;
    }
    // One block from `offset`; past the end of the file it holds 0xFF. False on a read error
    // (or a file that shrank under the load).
    bool Block(long offset, uint8_t* block) {
        const long there = std::clamp(length_ - offset, 0L, static_cast<long>(kBlockBytes));
        if (there > 0 && fseek(file_.get(), offset, SEEK_SET) != 0) return false;
        const size_t got = there > 0 ? fread(block, 1, static_cast<size_t>(there), file_.get()) : 0;
        std::fill(block + got, block + kBlockBytes, 0xFF);
        return got == static_cast<size_t>(there);
    }
    void Close() { file_.reset(); }
    long Length() const { return length_; }
    const std::string& Name() const { return name_; }

  private:
    bool Fail() {
        file_.reset();
        return false;
    }
    FilePtr file_;
    long length_ = 0;
    std::string name_;
};

// The bytes after the header that the steps send from the image: announced by the header, or
// fixed amounts.
struct Needs {
    long announced = kHeaderBytes;
    long fixed = kHeaderBytes;
};

Needs NeedsOf(const Plan& plan) {
    Needs needs;
    for (const Step& step : plan.steps) {
        if (step.kind != Step::Data) continue;
        long end = step.offset + static_cast<long>(step.blocks) * kBlockBytes;
        long& field = step.fixed ? needs.fixed : needs.announced;
        field = std::max(field, end);
    }
    return needs;
}

enum class Outcome { Go, Stop };

long AnnouncedBytes(const Header& header) {
    return 16384L * header.PrgBanks() + 8192L * header.ChrBanks();
}

// An image shorter than what is sent from it: refused when its header announces the missing
// data; the fixed amounts of the flashers are filled with erased flash, and the user is told.
Outcome CheckLength(const Plan& plan, const Image& image, const Header& header) {
    const Needs needs = NeedsOf(plan);
    const long held = image.Length() - kHeaderBytes;
    if (image.Length() < needs.announced) {
        // The user compares the file with its header, so the line gives the header's whole
        // PRG and CHR, even where the loader sends only a part of them.
        const long announced = std::max(AnnouncedBytes(header), needs.announced - kHeaderBytes);
        StatusText(
            "Image too short: %s holds %ld bytes after its header, its header announces "
            "%ld!",
            image.Name().c_str(), held, announced);
        StatusOK();
        return Outcome::Stop;
    }
    if (image.Length() < needs.fixed) {
        StatusText(
            "%s holds %ld bytes after its header; the rest of the %ldKB is sent as 0xFF "
            "(erased flash)...",
            image.Name().c_str(), held, (needs.fixed - kHeaderBytes) / 1024);
    }
    return Outcome::Go;
}

Outcome RunChecks(const Plan& plan, const Image& image, const Header& header) {
    for (const Check& check : plan.checks) {
        switch (check.kind) {
            case Check::Line:
                StatusText("%s", check.text.c_str());
                break;
            case Check::Refuse:
                StatusText("%s", check.text.c_str());
                StatusOK();
                return Outcome::Stop;
            case Check::AskMapper:
                if (ui::MessageBox(topHWnd, kAskWrongMapper, kCaption, ui::BoxKind::YesNo) !=
                    ui::Answer::Yes) {
                    CloseStatus();
                    return Outcome::Stop;
                }
                break;
            case Check::Length:
                if (CheckLength(plan, image, header) == Outcome::Stop) return Outcome::Stop;
                break;
        }
    }
    return Outcome::Go;
}

// A failed link operation has shown its own box: the window closes without a word more.
int LinkFailed() {
    CloseStatus();
    return 0;
}

// One transfer of blocks, with its progress and its "...done!". False when the link failed (the
// window is closed) or the image could not be read (said, and the user's OK).
bool SendData(const Step& step, Image& image, std::vector<uint8_t>& buffer) {
    const int total = step.blocks * step.passes;
    int sent = 0;
    for (int pass = 0; pass < step.passes; ++pass) {
        for (int block = 0; block < step.blocks; ++block) {
            if (!image.Block(step.offset + static_cast<long>(block) * kBlockBytes, buffer.data())) {
                StatusText("Unable to read %s!", image.Name().c_str());
                StatusOK();
                return false;
            }
            if (!WriteBlock(buffer.data(), kBlockBytes)) {
                CloseStatus();
                return false;
            }
            StatusPercent(sent * 100 / total);
            ++sent;
        }
    }
    StatusPercent(100);
    StatusText("...done!");
    return true;
}

bool Erase() {
    uint8_t n = 0;
    if (!ReadByte(&n)) return false;
    for (int i = 0; i < n; ++i) {
        uint8_t progress = 0;
        if (!ReadByte(&progress)) return false;
        StatusPercent(i * 100 / n);
    }
    StatusPercent(100);
    StatusText("...done!");
    return true;
}

// The 4 MB flasher's erase: a fixed wait, then one reply whose value says nothing.
constexpr unsigned kTimedEraseMs = 30000;
bool TimedErase() {
    StatusPercent(1);
    sys::Sleep(kTimedEraseMs);
    uint8_t reply = 0;
    if (!ReadByte(&reply)) return false;
    StatusPercent(100);
    StatusText("...done!");
    return true;
}

}  // namespace

bool Header::Magic() const {
    return bytes[0] == 'N' && bytes[1] == 'E' && bytes[2] == 'S' && bytes[3] == 0x1A;
}

std::string Format(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

int RunLoader(const Loader& loader, const std::string& plugin) {
    std::string path;
    if (!PromptFile(topHWnd, {{loader.filter, "*.nes"}}, &path, nullptr, Path_NES.c_str(),
                    loader.title, "nes", 0))
        return 0;
    OpenStatus(topHWnd);
    Image image;
    if (!image.Open(path)) {
        ui::MessageBox(topHWnd, "Unable to open file!", kCaption, ui::BoxKind::Error);
        CloseStatus();
        return 0;
    }
    Header header;
    if (!image.ReadHeader(&header) || !header.Magic()) {
        StatusText("%s", loader.notAnImage);
        StatusOK();
        return 0;
    }
    const Plan plan = loader.plan(header);
    if (RunChecks(plan, image, header) == Outcome::Stop) return 0;
    if (loader.mirroringPrompt) {
        const char* position = header.Vertical() ? "VERTICAL" : "HORIZONTAL";
        ui::MessageBox(topHWnd, Format("%s%s mirroring.", kTellSetMirroring, position), kCaption,
                       ui::BoxKind::Plain);
        // The box's OK is the user's word that the switch is set; a simulated cartridge takes
        // that position itself.
        if (SetCartridgeMirroring(header.Vertical()))
            StatusText("Virtual console: the cartridge's mirroring switch is set to %s.", position);
    }

    StatusText("Resetting USB Korvane...");
    for (int i = 0; i < loader.resets; ++i) ResetNES(0);
    StatusText("Loading plugin...");
    if (!LoadPlugin(plugin)) return LinkFailed();
    StatusText("Initializing plugin...");
    if (!RunCode()) return LinkFailed();
    sys::Sleep(kAfterStartMs);

    std::vector<uint8_t> buffer(kBlockBytes);
    for (const Step& step : plan.steps) {
        switch (step.kind) {
            case Step::Line:
                StatusText("%s", step.text.c_str());
                break;
            case Step::Byte:
                if (!WriteByte(step.value)) return LinkFailed();
                break;
            case Step::Data:
                if (!SendData(step, image, buffer)) return 0;
                break;
            case Step::Erase:
                if (!Erase()) return LinkFailed();
                break;
            case Step::TimedErase:
                if (!TimedErase()) return LinkFailed();
                break;
            case Step::RunHandshake:
                image.Close();
                StatusText("%s", kTellWriteProtect);
                StatusButton();
                if (!WriteByte(0x55) || !WriteByte(0xAA)) return LinkFailed();
                break;
            case Step::Result: {
                image.Close();
                uint8_t result = 0;
                if (!ReadByte(&result)) return LinkFailed();
                if (result != 0) {
                    StatusText("An error occurred while writing to the cartridge!");
                    StatusOK();
                    return 0;
                }
                break;
            }
        }
    }
    image.Close();
    StatusText("%s", kTellProgramRunning);
    ResetNES(loader.runFlags);
    StatusOK();
    for (int i = 0; i < loader.resets; ++i) ResetNES(0);
    return 1;
}

}  // namespace ramcart

int CMD_RAMCART() {
    using Entry = int (*)(const std::string&);
    static const Entry kLoaders[] = {Ketracart,   Dovettacart, Pellancart, TrelliqLitecart,
                                     Trelliqcart, Sorvancart,  Nolletcart};
    PluginInfo* plugin = PromptPlugin(-1);
    if (!plugin) return 0;
    if (plugin->num < 0 || plugin->num >= static_cast<int>(std::size(kLoaders))) return 0;
    return kLoaders[plugin->num](plugin->file);
}
