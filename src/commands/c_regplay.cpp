#include "commands/c_regplay.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "commands/console_commands.h"
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "link/batch.h"
#include "link/io.h"
#include "link/plugin_start.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ptr.h"
#include "platform/sys/files.h"
#include "state/settings.h"

using namespace ui;

namespace {

constexpr const char* kCaption = "USB Korvane - Play Register Dump";
// The line buffer's room: longer lines keep their first 31 characters.
constexpr size_t kLineMax = 31;
constexpr unsigned kVrc7FrameMs = 16;
constexpr uint8_t kFrameMarker = 0xFF;
constexpr RegPair kEndPair{0x95, 0x00};

struct Dialect {
    const char* plugin;
    const char* frameKeyword;
    const char* writeKeyword;
    // Register and value of a write line; false when the line does not have that form.
    bool (*parse)(const std::string& line, unsigned* reg, unsigned* value);
    bool frameMarker;  // true: 0xFF per frame; false: a pause per frame
};

bool ParseNes(const std::string& line, unsigned* reg, unsigned* value) {
    return sscanf(line.c_str(), "Write:  %04X:%02X", reg, value) == 2;
}

bool ParseVrc7(const std::string& line, unsigned* reg, unsigned* value) {
    return sscanf(line.c_str(), "90%02X  %02X", reg, value) == 2;
}

const Dialect kNes{"rdump1.bin", "Frame", "Write", ParseNes, true};
const Dialect kVrc7{"rdump2.bin", "frame", "90", ParseVrc7, false};

bool StartsWith(const std::string& line, const char* keyword) {
    return line.compare(0, std::char_traits<char>::length(keyword), keyword) == 0;
}

// The dump's lines: whitespace before a line's first visible character (empty lines, leading
// blanks) is skipped, at most 31 characters of a line are kept and the rest of a longer one is
// dropped, and a CR before the line's end goes.
class LineReader {
  public:
    explicit LineReader(FILE* file) : file_(file) {}

    bool Next(std::string* line) {
        line->clear();
        int c = 0;
        while ((c = fgetc(file_)) != EOF && isspace(c))
            if (c == '\n') ++number_;
        if (c == EOF) return false;
        start_ = number_;
        for (; c != EOF && c != '\n'; c = fgetc(file_))
            if (line->size() < kLineMax) line->push_back(static_cast<char>(c));
        if (c == '\n') ++number_;
        while (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
    }
    // The number (from 1) of the line last read.
    long Number() const { return start_; }
    void Rewind() {
        rewind(file_);
        number_ = start_ = 1;
    }

  private:
    FILE* file_;
    long number_ = 1;
    long start_ = 1;
};

int RegPlay(const std::string& path, const Dialect& dialect) {
    if (!OpenStatusAndStartPlugin(dialect.plugin)) return 0;
    sys::Sleep(100);

    FilePtr file(sys::IsRegularFile(path) ? fopen(path.c_str(), "r") : nullptr);
    if (!file) {
        MessageBox(topHWnd, "Unable to open the register dump!", kCaption, BoxKind::PlainError);
        CloseStatus();
        return 0;
    }
    StatusText("Playing...");
    StatusPercent(0);

    LineReader lines(file.get());
    std::string line;
    long long frames = 0;
    while (lines.Next(&line))
        if (StartsWith(line, dialect.frameKeyword)) ++frames;
    lines.Rewind();

    auto fail = [] {
        CloseStatus();
        return 0;
    };
    // Each frame's writes go out together: one transfer per frame instead of two per write.
    WriteBatch batch;
    long long played = 0;
    long skipped = 0, firstSkipped = 0;
    while (lines.Next(&line)) {
        if (StartsWith(line, dialect.writeKeyword)) {
            unsigned reg = 0, value = 0;
            if (!dialect.parse(line, &reg, &value)) {
                if (skipped++ == 0) firstSkipped = lines.Number();
                continue;
            }
            RegPair pair = EncodeRegWrite(reg, value);
            if (!WriteByte(pair.first) || !WriteByte(pair.second)) return fail();
        } else if (StartsWith(line, dialect.frameKeyword)) {
            ++played;
            // The file may have grown since it was counted.
            StatusPercent(static_cast<int>(played >= frames ? 100 : played * 100 / frames));
            if (dialect.frameMarker && !WriteByte(kFrameMarker)) return fail();
            if (!batch.Flush()) return fail();
            if (!dialect.frameMarker) sys::Sleep(kVrc7FrameMs);
        }
    }
    if (!WriteByte(kEndPair.first) || !WriteByte(kEndPair.second) || !batch.Flush()) return fail();
    file.reset();
    StatusPercent(100);
    StatusText("...done!");
    if (skipped > 0)
        StatusText("%ld write line%s could not be read and %s skipped (the first: line %ld).",
                   skipped, skipped == 1 ? "" : "s", skipped == 1 ? "was" : "were", firstSkipped);
    StatusOK();
    ResetNES(0);
    return 1;
}

}  // namespace

RegPair EncodeRegWrite(unsigned reg, unsigned value) {
    return RegPair{static_cast<uint8_t>(0x80 | ((value & 0x80) >> 1) | (reg & 0x1F)),
                   static_cast<uint8_t>(value & 0x7F)};
}

int RegPlayNES(const std::string& path) {
    return RegPlay(path, kNes);
}

int RegPlayVRC7(const std::string& path) {
    return RegPlay(path, kVrc7);
}

int CMD_REGPLAY() {
    std::string path;
    if (!PromptFile(topHWnd, {{"Register dumps (*.TXT;*.REG)", "*.txt;*.reg"}}, &path, nullptr,
                    nullptr, kAskRegisterDump, nullptr, 0))
        return 0;
    switch (MessageBox(topHWnd, kAskDumpType, kCaption, BoxKind::YesNoCancel)) {
        case Answer::Yes:
            return RegPlayNES(path);
        case Answer::No:
            return RegPlayVRC7(path);
        default:
            return 0;
    }
}
