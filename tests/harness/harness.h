// The headless test harness: runs the client's code against a virtual console and a scripted
// user, in a program directory of its own, on a virtual clock.
//
//   harness::Harness h;                       // temporary program directory, console, user
//   h.WriteCatalogue();                       // a small valid mappers.dat
//   h.console().SetBiosVersion(4);
//   ASSERT_TRUE(h.Run([] { Startup(); }));    // false (and a test failure) on anything the
//                                             // script did not expect
//   EXPECT_EQ(h.StatusLines(), ...);          // what the user saw, in order
//
// Fixtures are built with the helpers below rather than by hand: harness::Ines{.prg16 = 2,
// .mapper = 4}.Header() for an iNES header, h.WriteCatalogue(plugins, rows) for a catalogue of
// the dump tests, h.UseOutputFolders() for the dump's output folders, h.InsertImage(image) for
// the console's cartridge.
//
// One Harness at a time; its destructor closes the link, frees the catalogue, closes the status
// window and puts the real clock and the default backend back. Inside a test it also fails the
// test when the script was not used up: an answer queued for a question that never came is a
// fault of the command or of the test. A test that means to leave answers unused says so with
// DiscardScript().
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "headless.h"
#include "platform/sys/clock.h"
#include "vcon/console.h"

namespace harness {

// An iNES header from its fields: PRG in 16 KiB units, CHR in 8 KiB units; bytes 8-15 zero.
struct Ines {
    int prg16 = 1;
    int chr8 = 1;
    int mapper = 0;
    bool vertical = false;
    bool battery = false;
    bool trainer = false;
    bool fourScreen = false;
    std::vector<uint8_t> Header() const;
    std::string HeaderText() const;
};

// One row of a catalogue: name, plugin file, mapper number, description.
struct CatalogueRow {
    std::string name;
    std::string file;
    std::string num;
    std::string desc;
};
// A catalogue with fields at columns 1, 17, 33, 40 (end 90) and room for `plugins` plugins per
// category; a row whose name is "*" opens a category.
std::string CatalogueText(int plugins, const std::vector<CatalogueRow>& rows);

struct Box {
    std::string caption;
    std::string text;
    ui::BoxKind kind;
    bool operator==(const Box&) const = default;
};

class Harness {
  public:
    Harness();
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // --- the program directory ---
    // The program directory, ending with '/'.
    const std::string& Dir() const { return dir_; }
    std::string PathOf(const std::string& relative) const { return dir_ + relative; }
    void WriteFile(const std::string& relative, const std::string& content) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void MakeDir(const std::string& relative) const;
    // "USB Korvane.ini" with this content.
    void WriteIni(const std::string& content) const { WriteFile("USB Korvane.ini", content); }
    // A small valid "mappers.dat": one dump category with two plugins, one run category.
    void WriteCatalogue() const;
    // A "mappers.dat" in the fixed-column layout of `CatalogueText`.
    void WriteCatalogue(int plugins, const std::vector<CatalogueRow>& rows) const {
        WriteFile("mappers.dat", CatalogueText(plugins, rows));
    }
    // Makes Parts/, Chars/, Saves/, Finished/ and CRC/ in the program directory and points the
    // PRG, CHR, WRAM, .NES and CRC outputs at them.
    void UseOutputFolders() const;
    // A plugin file in the default plugin directory "Plugdone": 128-byte header, a code block
    // whose tag names the device program (empty: untagged code), then `text`.
    void WritePlugin(const std::string& name, const std::string& tag,
                     const std::string& text = {}) const;

    // Puts the cartridge of this iNES image into the console; false (with a test failure naming
    // the loader's error) when the image does not load.
    bool InsertImage(const std::vector<uint8_t>& image);
    bool InsertImage(const std::string& image) {
        return InsertImage(std::vector<uint8_t>(image.begin(), image.end()));
    }

    // --- the parts ---
    vcon::Console& console() { return console_; }
    ui::headless::ScriptedUser& user() { return user_; }
    sys::VirtualClock& clock() { return clock_; }

    // --- answers of the scripted user, queued in the order they will be asked ---
    // The next one-line prompt is answered with `text` (OK pressed).
    void AnswerPrompt(const std::string& text);
    void CancelPrompt();
    // The same for the multi-line prompt.
    void AnswerLongPrompt(const std::string& text);
    void CancelLongPrompt();
    // The next plugin selector: pick the category row (when the list is enabled) and the plugin
    // row, then OK.
    void ChoosePlugin(int categoryRow, int pluginRow);
    void CancelPluginSelector();
    // The next yes/no (or yes/no/cancel) question.
    void AnswerQuestion(ui::Answer answer, const std::string& expectText = {}) {
        user_.AnswerQuestion(answer, expectText);
    }
    // The next file chooser: a full path, or a bare name in the chooser's start directory.
    void AnswerFile(const std::string& pathOrName) { user_.AnswerFile(pathOrName); }
    void CancelFile() { user_.CancelFile(); }
    // The next wait in the status window ends with OK after `pumps` pumps.
    void PressStatusOk(int pumps = 0);
    // Drops what the script still holds, as intended by the test; returns how many steps that
    // was, so that the test can check it.
    size_t DiscardScript() { return user_.DiscardSteps(); }

    // Runs client code; false (with a test failure naming it) when the scripted user met
    // something it did not expect.
    bool Run(const std::function<void()>& code);

    // --- what the user saw, in order ---
    std::vector<std::string> StatusLines() const;
    std::vector<int> ProgressValues() const;
    std::vector<Box> Boxes() const;
    // Boxes and status lines in one sequence: "box: [caption] text" and "line: text".
    std::vector<std::string> Transcript() const;

  private:
    std::string dir_;
    sys::VirtualClock clock_;
    ui::headless::ScriptedUser user_;
    vcon::Console console_;
};

// Channel B's line changes, purges and power checks as short names ("SetRts", "ClrDtr",
// "Modem", "PurgeA", "PurgeB"), with their times in milliseconds.
struct LineEvent {
    std::string what;
    uint64_t ms;
    bool operator==(const LineEvent&) const = default;
};
std::vector<LineEvent> ControlEvents(const vcon::Console& console);

// Runs `body` in a child process; true when it returned within `guardSeconds` (else the child is
// killed). For code that must neither block nor read without bound (a FIFO or a device where a
// file is expected): the test never hangs on it. The child's results are not seen: once this
// holds, run the code again in the test to check what it did.
bool ReturnsInChild(const std::function<void()>& body, unsigned guardSeconds = 10);

// --- bytes and files of the tests ---
using Bytes = std::vector<uint8_t>;
// Deterministic bytes that differ from position to position and from seed to seed.
std::string Pattern(size_t n, uint32_t seed);
Bytes Slice(const Bytes& b, size_t from, size_t count);
Bytes Repeat(const Bytes& b, int times);
void Append(Bytes& to, const Bytes& more);
// A file under tests/data.
std::string DataFile(const std::string& relative);
// A whole file; empty when it cannot be read.
Bytes ReadBytes(const std::string& path);

// Readable test output.
std::ostream& operator<<(std::ostream& out, const Box& box);
std::ostream& operator<<(std::ostream& out, const LineEvent& e);

}  // namespace harness
