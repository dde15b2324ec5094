/*
 * Sets up and tears down the world a test runs in: a temporary program directory, a virtual clock,
 * a scripted user and a virtual console, installed behind the client's global hooks. Tests then
 * put files into the directory, queue answers that become steps of the scripted user, and run
 * client code through Run. What the user saw is filtered afterwards out of the scripted user's
 * single event list. The hooks and path variables are global, so the constructor has to run before
 * client code does, and the destructor clears the hooks while the members they point to still
 * exist. The free functions build fixture bytes, run code in a child process and reduce the
 * console's log to short events.
 */
#include "harness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "commands/c_playnsf.h"
#include "commands/c_vrc7regs.h"
#include "debug/c_tallisk.h"
#include "debug/c_vorpex.h"
#include "dialogs/plugin_selector.h"
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "link/io.h"
#include "platform/bridge/bridge.h"
#include "platform/sys/progpath.h"
#include "startup/device_choice.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/cartridge.h"
#include "vcon/console.h"

// The sanitizers reserve address space of their own, far beyond any limit set here.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The feature test sits in an #if of its own because a preprocessor without __has_feature could
// not parse the call next to a defined() check.
#define KORVANE_SANITIZED 1
#endif
#endif
#ifndef KORVANE_SANITIZED
#define KORVANE_SANITIZED 0
#endif

namespace harness {

Harness::Harness() {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/korvane-test-XXXXXX";
    char* made = mkdtemp(pattern);
    if (!made) throw std::runtime_error("cannot create a temporary directory");
    // PathOf and the file helpers join paths by plain concatenation and rely on this trailing
    // slash.
    dir_ = std::string(made) + "/";
    std::filesystem::create_directories(dir_ + "Plugdone");
    sys::SetClock(&clock_);
    // Start well away from zero so that times in tests read as differences.
    clock_.AdvanceTo(1'000'000);
    ui::SetBackend(&user_);
    SetDriverOverride(&console_);
    bridge::SetDriver(&console_);  // for tests that open the link without Startup
    sys::SetProgramFileOverride(dir_ + "korvane");
    Path_MAIN = dir_;
    Path_PLUG = dir_ + "Plugdone/";
    topHWnd = ui::kNoWindow;
    HWVer = 0;
    StatButton = 0;
    // Each tool's state as a program that has not run it yet.
    vrc7::ResetState();
    tallisk::ResetState();
    nsf::ResetState();
    vorpex::ResetState();
}

// The status window and the link are closed first, while the backend, driver and clock from the
// constructor are still installed. The hooks are then cleared before the members behind them are
// destroyed.
Harness::~Harness() {
    CloseStatus();
    ClosePort();
    FreeCatalogue();
    SetDriverOverride(nullptr);
    ResetDeviceChoice();
    bridge::SetDriver(nullptr);
    ui::SetBackend(nullptr);
    sys::SetClock(nullptr);
    sys::SetProgramFileOverride("");
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Missing parent directories are created and an existing file is replaced. Binary mode keeps line
// ends and zero bytes as given.
void Harness::WriteFile(const std::string& relative, const std::string& content) const {
    std::filesystem::path p(dir_ + relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

// A missing file reads as an empty string, just like an empty one; use Exists to tell them apart.
std::string Harness::ReadFile(const std::string& relative) const {
    std::ifstream in(dir_ + relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Harness::Exists(const std::string& relative) const {
    return std::filesystem::exists(dir_ + relative);
}

void Harness::MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(dir_ + relative);
}

// The first header number fixes how many values the second line holds: 52 / 4 - 7 = 6. Rows are
// padded to the columns by hand: a name takes 10 characters, so the file starts at 11; the file
// takes 13, so the number starts at 24; the number takes 6, so the description starts at 30.
void Harness::WriteCatalogue() const {
    // Header: 6 boundary values follow (H1 / 4 - 7), fields at columns 1, 11, 24, 30, end 80.
    WriteFile("mappers.dat",
              "52 1 11 24 30 80\n"
              "1 4 6 9 10 11\n"
              "*         -            0     Dump plugins\n"
              "NROM      nrom.bin     0     NROM dumper\n"
              "CUSTOM    custom.bin   998   User-Defined Mapper\n"
              "*         -            2     Run plugins\n"
              "Idle      idle.bin     0     Does nothing\n"
              "*         -            1     WRAM writers\n"
              "*         -            3     Spare\n"
              "*         -            0     Empty dumps\n"
              "*         -            0     end\n");
}

// The console takes ownership of the cartridge. On a load error it is not touched, and the failure
// is non-fatal, so the caller should check the result.
bool Harness::InsertImage(const std::vector<uint8_t>& image) {
    std::string error, note;
    auto cart = vcon::Cartridge::FromImage(image, &error, &note);
    if (!cart) {
        ADD_FAILURE() << "the cartridge does not load: " << error;
        return false;
    }
    console_.InsertCartridge(std::move(cart));
    return true;
}

// Changes only the global output paths and the disk, which is why it can be const. Each path keeps
// its trailing slash.
void Harness::UseOutputFolders() const {
    for (const char* dir : {"Parts/", "Chars/", "Saves/", "Finished/", "CRC/"}) MakeDir(dir);
    Path_PRG = PathOf("Parts/");
    Path_CHR = PathOf("Chars/");
    Path_WRAM = PathOf("Saves/");
    Path_NES = PathOf("Finished/");
    Path_CRC = PathOf("CRC/");
}

std::vector<uint8_t> Ines::Header() const {
    std::vector<uint8_t> h = {'N', 'E', 'S', 0x1A};
    h.push_back(static_cast<uint8_t>(prg16));
    h.push_back(static_cast<uint8_t>(chr8));
    // The mapper number is split: its low four bits go to the top of byte 6, its high four bits
    // stay at the top of byte 7. Mapper 4 with vertical set gives 0x41 and 0x00; mapper 85 (0x55)
    // without flags gives 0x50 and 0x50. Bits above the eighth are dropped.
    h.push_back(static_cast<uint8_t>((mapper & 0x0F) << 4 | (fourScreen ? 0x08 : 0) |
                                     (trainer ? 0x04 : 0) | (battery ? 0x02 : 0) |
                                     (vertical ? 0x01 : 0)));
    h.push_back(static_cast<uint8_t>(mapper & 0xF0));
    h.resize(16, 0);
    return h;
}

std::string Ines::HeaderText() const {
    const std::vector<uint8_t> h = Header();
    // Built from iterators because the header holds zero bytes, at which a C string would end.
    return std::string(h.begin(), h.end());
}

// A linear congruential generator with wrapping 32-bit arithmetic. Equal seeds give equal bytes,
// so a shorter pattern is the front of a longer one.
std::string Pattern(size_t n, uint32_t seed) {
    std::string out(n, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are used because the lowest bits of such a generator repeat after very
        // short periods.
        out[i] = static_cast<char>(x >> 16);
    }
    return out;
}

// The range from + count must lie inside b; nothing is checked here. Slice(b, 2, 3) gives bytes 2,
// 3 and 4.
Bytes Slice(const Bytes& b, size_t from, size_t count) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + count));
}

Bytes Repeat(const Bytes& b, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The two must be different vectors, since a vector cannot insert a range of itself.
void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Goes up from this source file's compiled-in path, tests/harness/harness.cpp, to tests and then
// into data, so the source tree must still be in place when the tests run.
std::string DataFile(const std::string& relative) {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / relative)
        .string();
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string CatalogueText(int plugins, const std::vector<CatalogueRow>& rows) {
    // Pads with spaces to the column width; a longer text is cut, so it can never shift the fields
    // after it.
    auto field = [](std::string text, size_t width) {
        text.resize(width, ' ');
        return text;
    };
    // By the same header rule, 36 / 4 - 7 = 2 values follow. The widths 16, 16 and 7 used below
    // put the fields at columns 1, 17, 33 and 40.
    std::string text = "36 1 17 33 40 90\n1 " + std::to_string(plugins) + "\n";
    for (const CatalogueRow& r : rows)
        text += field(r.name, 16) + field(r.file, 16) + field(r.num, 7) + r.desc + "\n";
    return text;
}

// The text starts at file offset 128 + 1024 = 1152.
void Harness::WritePlugin(const std::string& name, const std::string& tag,
                          const std::string& text) const {
    std::string file(128, '\0');
    std::string code(1024, '\0');
    code[0] = '\x4C';  // JMP $0400: a loop that does nothing
    // The 6502 stores an address low byte first, so 00 04 means $0400.
    code[1] = '\x00';
    code[2] = '\x04';
    if (!tag.empty()) {
        std::string t = std::string(vcon::kTagPrefix) + tag;
        // The tag goes behind the three-byte jump, at file offset 128 + 16 = 144. It overwrites as
        // many bytes as it is long, so the code block keeps its size as long as prefix and tag fit
        // into the remaining 1008 bytes.
        code.replace(16, t.size(), t);
    }
    WriteFile("Plugdone/" + name, file + code + text);
}

namespace {
// Only queues the answer; the action runs later, when the dialog is open, so text and ok are
// captured by value. On a cancel the text is not used.
void Answer(ui::headless::ScriptedUser& user, int resource, const std::string& text, bool ok) {
    user.InModal(resource, [text, ok](ui::Window w) {
        if (!ok) {
            ui::UserClick(w, prompt_ids::kCancel);
            return;
        }
        ui::UserSetText(w, prompt_ids::kAnswer, text);
        ui::UserClick(w, prompt_ids::kOk);
    });
}
}  // namespace

void Harness::AnswerPrompt(const std::string& text) {
    Answer(user_, prompt_ids::kShort, text, true);
}
void Harness::CancelPrompt() {
    Answer(user_, prompt_ids::kShort, "", false);
}
void Harness::AnswerLongPrompt(const std::string& text) {
    Answer(user_, prompt_ids::kLong, text, true);
}
void Harness::CancelLongPrompt() {
    Answer(user_, prompt_ids::kLong, "", false);
}

// The category is settled before the plugin list is read, so pluginRow counts in the list as it
// stands after that choice. A row that is already selected is not selected again, and a disabled
// category list makes categoryRow irrelevant.
void Harness::ChoosePlugin(int categoryRow, int pluginRow) {
    user_.InModal(plugin_ids::kResource, [categoryRow, pluginRow](ui::Window w) {
        if (ui::IsEnabled(w, plugin_ids::kCategories) &&
            ui::ListSelection(w, plugin_ids::kCategories) != categoryRow)
            ui::UserSelect(w, plugin_ids::kCategories, categoryRow);
        if (ui::ListSelection(w, plugin_ids::kPlugins) != pluginRow)
            ui::UserSelect(w, plugin_ids::kPlugins, pluginRow);
        ui::UserClick(w, plugin_ids::kOk);
    });
}

void Harness::CancelPluginSelector() {
    user_.InModal(plugin_ids::kResource,
                  [](ui::Window w) { ui::UserClick(w, plugin_ids::kCancel); });
}

void Harness::PressStatusOk(int pumps) {
    user_.ClickAfterPumps(status_ids::kResource, status_ids::kOk, pumps);
}

// Only the scripted user's exception is turned into a failure; any other one passes through to the
// caller.
bool Harness::Run(const std::function<void()>& code) {
    try {
        code();
        return true;
    } catch (const ui::headless::UnexpectedInteraction& e) {
        ADD_FAILURE() << e.what();
        return false;
    }
}

// Read from the event list and not from the window, so the lines are still there after it closes.
// They come in the order they were added, wherever in the list they were inserted.
std::vector<std::string> Harness::StatusLines() const {
    std::vector<std::string> out;
    for (const auto& e : user_.Events())
        if (e.kind == ui::headless::Event::ListLine && e.resource == status_ids::kResource)
            out.push_back(e.text);
    return out;
}

std::vector<int> Harness::ProgressValues() const {
    std::vector<int> out;
    for (const auto& e : user_.Events())
        if (e.kind == ui::headless::Event::Progress && e.resource == status_ids::kResource)
            out.push_back(e.value);
    return out;
}

// Boxes count whichever window owns them, unlike lines and progress, which must belong to the
// status window.
std::vector<Box> Harness::Boxes() const {
    std::vector<Box> out;
    for (const auto& e : user_.Events())
        if (e.kind == ui::headless::Event::Box) out.push_back(Box{e.caption, e.text, e.box});
    return out;
}

// One pass over the events keeps boxes and lines in their true relative order, so a test can see
// that a line came before its box.
std::vector<std::string> Harness::Transcript() const {
    std::vector<std::string> out;
    for (const auto& e : user_.Events()) {
        if (e.kind == ui::headless::Event::Box)
            out.push_back("box: [" + e.caption + "] " + e.text);
        else if (e.kind == ui::headless::Event::ListLine && e.resource == status_ids::kResource)
            out.push_back("line: " + e.text);
    }
    return out;
}

// The result is true only for a child that exits with 0. An exception in the body exits with 2 and
// a crash ends in a signal; both give false.
bool ReturnsInChild(const std::function<void()>& body, unsigned guardSeconds) {
    fflush(nullptr);  // nothing buffered is written twice
    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    if (pid == 0) {
        // The signal's default action ends the child, which the parent recognises below as a
        // time-out.
        alarm(guardSeconds);
#if !KORVANE_SANITIZED
        // A read without bound is stopped before it takes the machine's memory.
        rlimit limit{size_t{4} << 30, size_t{4} << 30};
        setrlimit(RLIMIT_AS, &limit);
#endif
        try {
            body();
        } catch (...) {
            _exit(2);  // out of memory included: that is no sign the code is bounded
        }
        _exit(0);  // no destructors: the parent's files and directories stay
    }
    int status = 0;
    // A signal to the parent can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        ADD_FAILURE() << "still running after " << guardSeconds << " s";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "[" << box.caption << "] " << box.text << " (kind " << static_cast<int>(box.kind)
               << ")";
}

std::ostream& operator<<(std::ostream& out, const LineEvent& e) {
    return out << e.what << "@" << e.ms;
}

std::vector<LineEvent> ControlEvents(const vcon::Console& console) {
    std::vector<LineEvent> out;
    for (const vcon::Record& r : console.Log()) {
        std::string what;
        switch (r.kind) {
            case vcon::Record::SetRts:
                what = "SetRts";
                break;
            case vcon::Record::ClrRts:
                what = "ClrRts";
                break;
            case vcon::Record::SetDtr:
                what = "SetDtr";
                break;
            case vcon::Record::ClrDtr:
                what = "ClrDtr";
                break;
            case vcon::Record::ModemStatus:
                what = "Modem";
                break;
            case vcon::Record::Purge:
                what = std::string("Purge") + r.channel;
                break;
            default:
                // Continues the loop over the log, so other kinds of record leave no event.
                continue;
        }
        // Whole milliseconds, rounded down: 1999 us becomes 1 ms.
        out.push_back(LineEvent{what, r.timeUs / 1000});
    }
    return out;
}

}  // namespace harness
