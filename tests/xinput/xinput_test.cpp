// The program itself (on the virtual console, with Qt's default event dispatcher) under a real X
// server and window manager, pressed by real pointer and key events: the status window's OK must
// take them while a command waits for it, and the command must go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "x_program.h"

namespace fs = std::filesystem;
using namespace xinput;

namespace {

constexpr Layout kStatusWindow{240, 124};
constexpr Rect kStatusOk{183, 103, 50, 14};
constexpr Layout kSelector{268, 143};
constexpr Rect kSelectorOk{74, 126, 50, 14};
constexpr Layout kPrompt{168, 76};
constexpr Rect kPromptAnswer{4, 40, 160, 12};
constexpr Rect kPromptOk{27, 58, 50, 14};

constexpr int kOptionsButton = 6;
constexpr int kNesInfo = 7;
constexpr int kDumpCart = 12;
constexpr int kReconnect = 19;
constexpr Layout kOptions{268, 290};
constexpr Rect kReadTwiceBox{10, 258, 10, 10};  // the box itself, left of its text
constexpr Rect kOptionsOk{10, 272, 50, 14};

// The middle of a control, in root pixels (its caption is drawn there).
Rect Middle(const ClientWindow& w, Layout layout, Rect r) {
    Rect inner{r.x + r.w / 4, r.y + r.h / 5, r.w / 2, r.h * 3 / 5};
    return {w.x + inner.x * w.width / layout.w, w.y + inner.y * w.height / layout.h,
            inner.w * w.width / layout.w, inner.h * w.height / layout.h};
}

// Whether a window has a template's size, on the scale of the main window (all templates use
// the same font): within 3 %.
bool Sized(const ClientWindow& w, Layout layout, const ClientWindow& main) {
    const double across = double(w.width) * kMainWindow.w / (double(main.width) * layout.w);
    const double down = double(w.height) * kMainWindow.h / (double(main.height) * layout.h);
    return across > 0.97 && across < 1.03 && down > 0.97 && down < 1.03;
}

bool Overlap(const ClientWindow& a, const ClientWindow& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

class RealInput : public ProgramUnderX {
  protected:
    // The status window (it has no caption: it is known by its shape) once its OK is drawn enabled:
    // the command waits.
    ClientWindow WaitForStatusOk() {
        ClientWindow found;
        WaitFor(
            [&] {
                for (const ClientWindow& w : Windows()) {
                    if (w.id == main_.id || !Sized(w, kStatusWindow, main_)) continue;
                    Rect m = Middle(w, kStatusWindow, kStatusOk);
                    // The caption of an enabled button is drawn dark, of a disabled one grey:
                    // read as the program draws it now, not what lay there before.
                    if (!x_.Redrawn(w, m.x, m.y, m.w, m.h, 2s)) continue;
                    if (x_.DarkPixels(m.x, m.y, m.w, m.h) >= 3) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            kWindowLimit);
        return found;
    }
};

TEST_F(RealInput, StatusOkTakesEveryClickWhileNesInfoWaits) {
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("NES Info, round " + std::to_string(round));
        ClickMain(kNesInfo);
        ClientWindow status = WaitForStatusOk();
        ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
        Point ok = Centre(status, kStatusWindow, kStatusOk);
        x_.Click(ok.x, ok.y);
        ASSERT_TRUE(Gone(status.id)) << "the status window stayed after a click on OK";
    }
    EXPECT_TRUE(program_.Running());
}

TEST_F(RealInput, TheMainWindowStartsNothingWhileACommandWaitsNorAfterwards) {
    ClickMain(kNesInfo);
    ClientWindow status = WaitForStatusOk();
    ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
    // The status window stands over the main window's buttons: out of the way with it.
    x_.Move(status, 0, 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const ClientWindow& w : Windows())
                if (w.id == status.id && !Overlap(w, main_)) return true;
            return false;
        },
        kWindowLimit));
    ClickMain(kNesInfo);
    ClickMain(kDumpCart);
    x_.RequestClose(main_);
    status = WaitForStatusOk();
    ASSERT_NE(status.id, 0u) << "the status window went away without OK";
    Point ok = Centre(status, kStatusWindow, kStatusOk);
    x_.Click(ok.x, ok.y);
    ASSERT_TRUE(Gone(status.id)) << "the status window stayed after a click on OK";
    // Nothing that was clicked meanwhile comes now: no window opens, the program stays.
    EXPECT_FALSE(WaitFor([&] { return Windows().size() != 1; }, 1s));
    EXPECT_TRUE(program_.Running());
    ASSERT_EQ(Windows().size(), 1u);
    EXPECT_EQ(Windows()[0].id, main_.id);
}

TEST_F(RealInput, StatusOkTakesReturnAndSpace) {
    for (const char* key : {"Return", "space"}) {
        SCOPED_TRACE(key);
        ClickMain(kNesInfo);
        ClientWindow status = WaitForStatusOk();
        ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
        KeyAfterReading(key);
        ASSERT_TRUE(Gone(status.id)) << "the status window stayed after " << key;
    }
}

TEST_F(RealInput, DumpCartGoesOnAfterOkAndWritesTheImage) {
    ClickMain(kDumpCart);
    ClientWindow selector = WaitForWindow("Select a plugin...");
    ASSERT_NE(selector.id, 0u) << "no plugin selector";
    // The first dump plugin (NROM, the demo cartridge's board) is chosen when it opens.
    Point ok = Centre(selector, kSelector, kSelectorOk);
    x_.Click(ok.x, ok.y);

    ClientWindow prompt = WaitForWindow("Prompt");
    ASSERT_NE(prompt.id, 0u) << "no name prompt";
    Point answer = Centre(prompt, kPrompt, kPromptAnswer);
    x_.Click(answer.x, answer.y);
    x_.Type("demo");
    ok = Centre(prompt, kPrompt, kPromptOk);
    x_.Click(ok.x, ok.y);

    ClientWindow status = WaitForStatusOk();
    ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
    ok = Centre(status, kStatusWindow, kStatusOk);
    x_.Click(ok.x, ok.y);
    ASSERT_TRUE(Gone(status.id)) << "the status window stayed after a click on OK";

    // The image is complete once the program says so.
    ASSERT_NE(WaitForWindow("USB Korvane").id, 0u) << "no word that the image was written";
    const std::string written = ReadAll(dir_ / "Finished" / "demo.nes");
    const std::string cartridge = ReadAll(dir_ / "demo.nes");
    ASSERT_GT(written.size(), 16u);
    EXPECT_EQ(written.substr(16), cartridge.substr(16));
    EXPECT_EQ(written.substr(0, 4), "NES\x1A");
}

TEST_F(RealInput, ReadTwiceTickedInOptionsKeepsBothReadsOfADirtyCartridge) {
    // A dirty contact on the PRG lines of the slot, taken up at Reconnect USB.
    std::ofstream(dir_ / "USB Korvane.ini", std::ios::app)
        << "DirtyBus=cpu\nDirtyFrom=0x8000\nDirtyTo=0xFFFF\nDirtyBits=0x04\nDirtyChance=2000\n"
           "DirtySeed=3\n";
    ClickMain(kOptionsButton);
    ClientWindow options = WaitForWindow("Configuration");
    ASSERT_NE(options.id, 0u) << "no Options dialog";
    Point p = Centre(options, kOptions, kReadTwiceBox);
    x_.Click(p.x, p.y);
    p = Centre(options, kOptions, kOptionsOk);
    x_.Click(p.x, p.y);
    ASSERT_TRUE(Gone(options.id)) << "Options stayed after OK";
    EXPECT_NE(ReadAll(dir_ / "USB Korvane.ini").find("[Dump]\nReadTwice=1"), std::string::npos)
        << ReadAll(dir_ / "USB Korvane.ini");

    ClickMain(kReconnect);
    // The reconnect's status window comes and goes by itself.
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(WaitFor([&] { return Windows().size() == 1; }, kWindowLimit));

    ClickMain(kDumpCart);
    ClientWindow selector = WaitForWindow("Select a plugin...");
    ASSERT_NE(selector.id, 0u) << "no plugin selector";
    p = Centre(selector, kSelector, kSelectorOk);
    x_.Click(p.x, p.y);
    ClientWindow prompt = WaitForWindow("Prompt");
    ASSERT_NE(prompt.id, 0u) << "no name prompt";
    p = Centre(prompt, kPrompt, kPromptAnswer);
    x_.Click(p.x, p.y);
    x_.Type("demo");
    p = Centre(prompt, kPrompt, kPromptOk);
    x_.Click(p.x, p.y);

    // The reads differ: the question of a third read is declined with Escape.
    ClientWindow question = WaitForWindow("USB Korvane - Dump Cart");
    ASSERT_NE(question.id, 0u) << "no question after two differing reads";
    KeyAfterReading("Escape");
    ASSERT_TRUE(Gone(question.id)) << "the question stayed after Escape";
    ClientWindow status = WaitForStatusOk();
    ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
    p = Centre(status, kStatusWindow, kStatusOk);
    x_.Click(p.x, p.y);
    ASSERT_TRUE(Gone(status.id)) << "the status window stayed after a click on OK";
    ClientWindow warning = WaitForWindow("USB Korvane - Dump Cart");
    ASSERT_NE(warning.id, 0u) << "no warning of the differing reads";
    KeyAfterReading("Return");
    ASSERT_TRUE(Gone(warning.id));

    const std::string first = ReadAll(dir_ / "Parts" / "demo.prg");
    const std::string second = ReadAll(dir_ / "Parts" / "demo.2.prg");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
    EXPECT_FALSE(fs::exists(dir_ / "Finished" / "demo.nes"));
}

// --- one command at a time, in the windows that have their own commands ---

constexpr Layout kNsfPlayer{202, 100};
constexpr Rect kNsfNext{57, 79, 46, 14};
constexpr Layout kTallisk{392, 226};
constexpr Rect kTalliskRead{104, 20, 36, 12};
constexpr Rect kTalliskRun{104, 36, 36, 12};
constexpr Rect kTalliskShowBanks{104, 52, 140, 12};
constexpr Layout kVorpex{360, 292};
constexpr Rect kVorpexStep{268, 96, 80, 12};
constexpr Rect kVorpexRun{268, 112, 80, 12};
constexpr Rect kVorpexWatchOn{12, 224, 44, 12};
constexpr Rect kVorpexBreak{204, 144, 32, 12};
constexpr Rect kVorpexExit{268, 224, 80, 12};
constexpr int kRamCart = 9;
constexpr int kPlayNsf = 10;
constexpr int kTalliskButton = 16;
constexpr int kVorpexButton = 17;

class RealInputCommands : public RealInput {
  protected:
    std::vector<std::string> Trace() {
        std::vector<std::string> lines;
        std::istringstream in(ReadAll(dir_ / "trace.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Waits until the console has seen nothing new for a while; the trace's length then.
    size_t Settle() {
        size_t length = Trace().size();
        auto quietSince = std::chrono::steady_clock::now();
        WaitFor(
            [&] {
                const size_t now = Trace().size();
                if (now != length) {
                    length = now;
                    quietSince = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - quietSince > 700ms;
            },
            kWindowLimit);
        return length;
    }

    std::vector<std::string> TraceFrom(size_t from) {
        std::vector<std::string> lines = Trace();
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(from, lines.size())));
        return lines;
    }

    static std::vector<int> HostBytes(const std::vector<std::string>& lines) {
        std::vector<int> bytes;
        for (const std::string& line : lines)
            if (line.rfind("A host ", 0) == 0)
                bytes.push_back(std::stoi(line.substr(7, 2), nullptr, 16));
        return bytes;
    }

    static int Count(const std::vector<std::string>& lines, const std::string& start) {
        int n = 0;
        for (const std::string& line : lines) n += line.rfind(start, 0) == 0;
        return n;
    }

    static std::string Listing(const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& line : lines) out += line + "\n";
        return out;
    }

    ClientWindow WaitForTitleStart(const std::string& start) {
        ClientWindow found;
        WaitFor(
            [&] {
                for (const ClientWindow& w : Windows()) {
                    if (w.title.rfind(start, 0) == 0 && w.width > 0) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            kWindowLimit);
        return found;
    }

    // A file name typed into the focused field.
    void TypeName(const std::string& name) {
        for (char c : name) {
            const char letter[2] = {c, 0};
            x_.Key(c == '.' ? "period" : letter);
        }
    }

    void ClickAt(const ClientWindow& w, Layout layout, Rect r) {
        Point p = Centre(w, layout, r);
        x_.Click(p.x, p.y);
    }
};

TEST_F(RealInputCommands, NextClickedTwiceQuicklyPlaysTheNextSongOnce) {
    // A tune with three songs, from the first.
    std::string tune = ReadAll(fs::path(KORVANE_TEST_DATA_DIR) / "nsf" / "db_apu.nsf");
    ASSERT_GT(tune.size(), 128u);
    tune[6] = 3;
    tune[7] = 1;
    std::ofstream(dir_ / "tune.nsf", std::ios::binary) << tune;

    ClickMain(kPlayNsf);
    ASSERT_NE(WaitForWindow("Select an NSF").id, 0u) << "no file chooser";
    TypeName("tune.nsf");
    x_.Key("Return");
    ClientWindow player = WaitForWindow("NSF Player");
    ASSERT_NE(player.id, 0u) << "no player";
    const size_t from = Settle();

    // The second click comes while the first one's replay still resets the console.
    ClickAt(player, kNsfPlayer, kNsfNext);
    ClickAt(player, kNsfPlayer, kNsfNext);
    Settle();
    const std::vector<std::string> lines = TraceFrom(from);
    std::vector<int> expected = {0x9F};
    for (int i = 0x70; i < 0x78; ++i) expected.push_back(static_cast<uint8_t>(tune[i]));
    expected.push_back(3);  // songs
    expected.push_back(2);  // the song to play
    EXPECT_EQ(Count(lines, "B reset"), 1) << Listing(lines);
    EXPECT_EQ(HostBytes(lines), expected) << Listing(lines);
    EXPECT_TRUE(program_.Running());
}

TEST_F(RealInputCommands, VorpexStartsNoExchangeInsideAnother) {
    ClickMain(kVorpexButton);
    ClientWindow vorpex = WaitForTitleStart("Vorpex");
    ASSERT_NE(vorpex.id, 0u) << "no Vorpex";
    Point step = Centre(vorpex, kVorpex, kVorpexStep);

    // The exchanges' codes, without the addresses that follow a pointer's code (0x06).
    auto codes = [](const std::vector<int>& bytes) {
        std::vector<int> out;
        for (size_t i = 0; i < bytes.size(); ++i) {
            out.push_back(bytes[i]);
            if (bytes[i] == 0x06) i += 2;
        }
        return out;
    };
    // One step, then a double click: one step more, or two, each whole.
    size_t from = Settle();
    x_.Click(step.x, step.y);
    const size_t between = Settle();
    const std::vector<int> once = codes(HostBytes(TraceFrom(from)));
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(once.front(), 0x00);  // the step
    x_.DoubleClick(step.x, step.y);
    Settle();
    const std::vector<int> doubled = codes(HostBytes(TraceFrom(between)));
    std::vector<int> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_TRUE(doubled == once || doubled == twice) << Listing(TraceFrom(between));

    // Exit resets the console: a step clicked meanwhile sends nothing.
    from = Settle();
    ClickAt(vorpex, kVorpex, kVorpexExit);
    x_.Click(step.x, step.y);
    ASSERT_TRUE(Gone(vorpex.id)) << "Vorpex stayed after Exit";
    Settle();
    const std::vector<std::string> lines = TraceFrom(from);
    EXPECT_TRUE(HostBytes(lines).empty()) << Listing(lines);
    EXPECT_FALSE(WaitFor([&] { return Windows().size() != 1; }, 1s)) << "a box came up";
}

TEST_F(RealInputCommands, TalliskTakesNoClickDuringRunAndItsStatusWindowStaysAbove) {
    ClickMain(kTalliskButton);
    ClientWindow tallisk = WaitForTitleStart("Tallisk");
    ASSERT_NE(tallisk.id, 0u) << "no Tallisk";
    Settle();
    ClickAt(tallisk, kTallisk, kTalliskRun);
    ClientWindow status = WaitForStatusOk();
    ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
    const size_t from = Settle();

    ClickAt(tallisk, kTallisk, kTalliskRead);
    ClickAt(tallisk, kTallisk, kTalliskShowBanks);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(x_.StackedAbove(status.id, tallisk.id)) << "the status window went behind Tallisk";
    const std::vector<std::string> during = TraceFrom(from);
    EXPECT_TRUE(HostBytes(during).empty()) << Listing(during);

    Point ok = Centre(status, kStatusWindow, kStatusOk);
    x_.Click(ok.x, ok.y);
    ASSERT_TRUE(Gone(status.id)) << "the status window stayed after a click on OK";
    // The box kept its state: clicked now, it turns the bank information on (0x03 asks for it).
    const size_t after = Settle();
    ClickAt(tallisk, kTallisk, kTalliskShowBanks);
    Settle();
    const std::vector<int> bytes = HostBytes(TraceFrom(after));
    ASSERT_FALSE(bytes.empty()) << Listing(TraceFrom(after));
    EXPECT_EQ(bytes.front(), 0x03) << Listing(TraceFrom(after));
}

TEST_F(RealInputCommands, VorpexBoxClickedDuringRunKeepsItsStateAndTheStatusWindowStaysAbove) {
    ClickMain(kVorpexButton);
    ClientWindow vorpex = WaitForTitleStart("Vorpex");
    ASSERT_NE(vorpex.id, 0u) << "no Vorpex";
    // A breakpoint the zero-filled memory's code never reaches: the run lasts until OK.
    ClickAt(vorpex, kVorpex, kVorpexBreak);
    ClientWindow prompt = WaitForWindow("Prompt");
    ASSERT_NE(prompt.id, 0u) << "no prompt for the breakpoint";
    ClickAt(prompt, kPrompt, kPromptAnswer);
    x_.Type("1234");
    ClickAt(prompt, kPrompt, kPromptOk);
    ASSERT_TRUE(Gone(prompt.id));
    Settle();
    ClickAt(vorpex, kVorpex, kVorpexRun);
    ClientWindow status = WaitForStatusOk();
    ASSERT_NE(status.id, 0u) << "no status window waiting for OK";

    ClickAt(vorpex, kVorpex, kVorpexWatchOn);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(x_.StackedAbove(status.id, vorpex.id)) << "the status window went behind Vorpex";
    Point ok = Centre(status, kStatusWindow, kStatusOk);
    x_.Click(ok.x, ok.y);
    ASSERT_TRUE(Gone(status.id)) << "the status window stayed after a click on OK";

    // The box stayed off: clicked now, it turns the watch on, whose memory is then read (0x04).
    const size_t after = Settle();
    ClickAt(vorpex, kVorpex, kVorpexWatchOn);
    Settle();
    const std::vector<std::string> lines = TraceFrom(after);
    EXPECT_EQ(Count(lines, "A host 04"), 1) << Listing(lines);
}

// RAM Cart's loaders write into a RAM cartridge in the slot.
class RealInputRamCart : public RealInputCommands {
  protected:
    std::string ConsoleSettings() const override { return "Writable=ram-nrom\n"; }
};

TEST_F(RealInputRamCart, TheMirroringBoxAndTheFinalWaitTakeTheKeys) {
    // The loader's chooser opens in the image folder.
    fs::copy_file(dir_ / "demo.nes", dir_ / "Finished" / "game.nes");
    for (const char* key : {"Return", "space", "Escape"}) {
        SCOPED_TRACE(key);
        ClickMain(kRamCart);
        ClientWindow selector = WaitForWindow("Select a plugin...");
        ASSERT_NE(selector.id, 0u) << "no plugin selector";
        ClickAt(selector, kSelector, kSelectorOk);  // the first loader, for an NROM cartridge
        ASSERT_NE(WaitForWindow("Select an iNES ROM...").id, 0u) << "no file chooser";
        TypeName("game.nes");
        x_.Key("Return");
        ClientWindow box = WaitForWindow("USB Korvane - RAM Cart");
        ASSERT_NE(box.id, 0u) << "no mirroring box";
        KeyAfterReading(key);
        ASSERT_TRUE(Gone(box.id)) << "the mirroring box did not take " << key;
        ClientWindow status = WaitForStatusOk();
        ASSERT_NE(status.id, 0u) << "no status window waiting for OK";
        KeyAfterReading("Return");
        ASSERT_TRUE(Gone(status.id)) << "the final wait did not take Return";
        Settle();  // the command is over: a click now starts the next one
    }
}

// The CNROM RAM cartridge's loader, the second of the list.
class RealInputRamCartCnrom : public RealInputCommands {
  protected:
    std::string ConsoleSettings() const override { return "Writable=ram-cnrom\n"; }
};

TEST_F(RealInputRamCartCnrom, TheWriteProtectWaitTakesReturn) {
    constexpr Rect kFirstPlugin{136, 16, 128, 8};
    fs::copy_file(dir_ / "demo.nes", dir_ / "Finished" / "game.nes");
    ClickMain(kRamCart);
    ClientWindow selector = WaitForWindow("Select a plugin...");
    ASSERT_NE(selector.id, 0u) << "no plugin selector";
    ClickAt(selector, kSelector, kFirstPlugin);
    KeyAfterReading("Down");
    ClickAt(selector, kSelector, kSelectorOk);
    ASSERT_NE(WaitForWindow("Select an iNES ROM...").id, 0u) << "no file chooser";
    TypeName("game.nes");
    x_.Key("Return");
    ClientWindow box = WaitForWindow("USB Korvane - RAM Cart");
    ASSERT_NE(box.id, 0u) << "no mirroring box";
    KeyAfterReading("Return");
    ASSERT_TRUE(Gone(box.id)) << "the mirroring box did not take Return";

    // The game is in the cartridge; Return at the wait sends the start handshake.
    ClientWindow status = WaitForStatusOk();
    ASSERT_NE(status.id, 0u) << "no status window waiting for the write protection";
    const size_t from = Settle();
    KeyAfterReading("Return");
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<int> sent = HostBytes(TraceFrom(from));
            const int handshake[] = {0x55, 0xAA};
            return std::search(sent.begin(), sent.end(), std::begin(handshake),
                               std::end(handshake)) != sent.end();
        },
        kWindowLimit))
        << "the write-protect wait did not take Return" << Listing(TraceFrom(from));
    KeyAfterReading("Return");
    ASSERT_TRUE(Gone(status.id)) << "the final wait did not take Return";
}

}  // namespace
