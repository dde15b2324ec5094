// The device link against the virtual console: line sequences, frames, uploads, and every
// failure with its box.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dialogs/status_window.h"
#include "harness.h"
#include "link/io.h"
#include "platform/sys/interrupt.h"
#include "state/settings.h"

#include <signal.h>

using harness::Box;
using harness::ControlEvents;
using harness::Harness;
using harness::LineEvent;
using vcon::Call;
using Kind = ui::BoxKind;

namespace {

// Makes event times comparable with the fixed tables: the virtual clock stands at 1 s after
// opening, so an event at 1100 ms becomes 100. `startMs` must not lie after any event's time, or
// the subtraction goes wrong.
std::vector<LineEvent> Relative(std::vector<LineEvent> events, uint64_t startMs) {
    for (auto& e : events) e.ms -= startMs;
    return events;
}

// Opens the link and forgets what opening it logged.
void Open(Harness& h) {
    // ASSERT_EQ leaves just this helper: if the open fails, the test is marked failed but the
    // caller carries on with a closed link.
    ASSERT_EQ(OpenPort(), 1);
    h.console().ClearLog();
}

}  // namespace

// Bit 0 of the flags picks ClrRts instead of SetRts, and bit 2 leaves out the ClrDtr step with its
// 100 ms wait. With flags 0 the time adds up as 100 ms with DTR cleared, 100 ms after SetDtr, then
// the power check and purges at 200 and a last 100 ms, 300 in all; with flags 5 it is 200.
TEST(Link, ResetSequencesOnChannelB) {
    struct Case {
        unsigned flags;
        std::vector<LineEvent> expected;
        uint64_t durationMs;
    } cases[] = {
        {0,
         {{"SetRts", 0},
          {"ClrDtr", 0},
          {"SetDtr", 100},
          {"Modem", 200},
          {"PurgeA", 200},
          {"PurgeB", 200}},
         300},
        {1,
         {{"ClrRts", 0},
          {"ClrDtr", 0},
          {"SetDtr", 100},
          {"Modem", 200},
          {"PurgeA", 200},
          {"PurgeB", 200}},
         300},
        {5, {{"ClrRts", 0}, {"SetDtr", 0}, {"Modem", 100}, {"PurgeA", 100}, {"PurgeB", 100}}, 200},
        {2 | 8,
         {{"SetRts", 0},
          {"ClrDtr", 0},
          {"SetDtr", 100},
          {"Modem", 200},
          {"PurgeA", 200},
          {"PurgeB", 200}},
         300},  // bit 1 and the higher bits are ignored
    };
    for (const Case& c : cases) {
        // A fresh harness for each case, so that mode, log and boxes of the previous reset can't
        // satisfy this one.
        Harness h;
        Open(h);
        uint64_t start = h.clock().NowUs() / 1000;
        ResetNES(c.flags);
        EXPECT_EQ(Relative(ControlEvents(h.console()), start), c.expected) << c.flags;
        // The last events are logged 100 ms before the call returns, so the event list alone would
        // not show a missing final wait.
        EXPECT_EQ(h.clock().NowUs() / 1000 - start, c.durationMs) << c.flags;
        EXPECT_TRUE(h.Boxes().empty());
        // Bit 0 also decides what the console runs afterwards: flags 1 and 5 end in the cartridge,
        // 0 and 10 in the BIOS.
        EXPECT_EQ(h.console().CurrentMode(),
                  (c.flags & 1) ? vcon::Mode::Cartridge : vcon::Mode::Bios);
    }
}

TEST(Link, ConsoleSwitchedOffIsReportedOnEveryInitAndPurgesStillRun) {
    Harness h;
    Open(h);
    h.console().SetPower(false);
    InitPort();
    InitPort();
    // Two equal boxes: InitPort doesn't remember that it has already reported the console as off,
    // and it doesn't wait for the power to return.
    std::vector<Box> off(2, Box{"InitPort", "NES is OFF - turn on then hit OK", Kind::Error});
    EXPECT_EQ(h.Boxes(), off);
    EXPECT_EQ(Relative(ControlEvents(h.console()), 0).size(), 6u);  // 2 x modem, purge A, purge B
}

// Each failing driver call: the box it shows and where the operation stops.
TEST(Link, FailuresShowTheirBoxAndStop) {
    // One row for each driver call that is made to fail. `lineEventsAfter` includes the failing
    // call itself, because the console logs it as well; it stays empty for reads and writes, which
    // are not control events.
    struct Case {
        const char* name;
        Call call;
        std::function<void()> op;
        Box box;
        std::vector<std::string> lineEventsAfter;  // channel B events the operation issued
    } cases[] = {
        {"modem",
         Call::ModemStatus,
         [] { InitPort(); },
         {"InitPort", "USB Error: Get Power Status Failed!", Kind::Error},
         {"Modem"}},
        {"purge A",
         Call::PurgeA,
         [] { InitPort(); },
         {"InitPort", "USB Error: Purge A Failed!", Kind::Error},
         {"Modem", "PurgeA"}},
        {"purge B",
         Call::PurgeB,
         [] { InitPort(); },
         {"InitPort", "USB Error: Purge B Failed!", Kind::Error},
         {"Modem", "PurgeA", "PurgeB"}},
        {"set rts",
         Call::SetRts,
         [] { ResetNES(0); },
         {"ResetNES", "USB Error: SetRts Failed!", Kind::Error},
         {"SetRts"}},
        {"clr rts",
         Call::ClrRts,
         [] { ResetNES(1); },
         {"ResetNES", "USB Error: ClrRts Failed!", Kind::Error},
         {"ClrRts"}},
        {"clr dtr",
         Call::ClrDtr,
         [] { ResetNES(0); },
         {"ResetNES", "USB Error: ClrDtr Failed!", Kind::Error},
         {"SetRts", "ClrDtr"}},
        {"set dtr",
         Call::SetDtr,
         [] { ResetNES(0); },
         {"ResetNES", "USB Error: SetDtr Failed!", Kind::Error},
         {"SetRts", "ClrDtr", "SetDtr"}},
        {"read",
         Call::Read,
         [] {
             uint8_t b;
             EXPECT_EQ(ReadByte(&b), 0);
         },
         {"ReadByteEx", "USB Error: Read Failed", Kind::Error},
         {}},
        {"silent read",
         Call::Read,
         [] {
             uint8_t b;
             // The silent variant keeps quiet about time-outs but not about a failing driver call,
             // so the box is the same as for ReadByte.
             EXPECT_EQ(ReadByteSilent(&b), 0);
         },
         {"ReadByteEx", "USB Error: Read Failed", Kind::Error},
         {}},
        {"write",
         Call::Write,
         [] { EXPECT_EQ(WriteByteSilent(1), 0); },
         {"WriteByteEx", "USB Error: Write Failed", Kind::Error},
         {}},
        {"block",
         Call::Write,
         [] {
             // WriteBlock reports under its own name, unlike the single-byte writes, which share
             // WriteByteEx.
             uint8_t d[4] = {};
             EXPECT_EQ(WriteBlock(d, 4), 0);
         },
         {"WriteBlock", "USB Error: Write Failed", Kind::Error},
         {}},
    };
    for (const Case& c : cases) {
        Harness h;
        Open(h);
        // Set after Open, so that the failure strikes the operation under test and not the opening
        // of the link.
        h.console().FailCall(c.call);
        c.op();
        // Comparing the whole list also proves that the failure is reported once, with no second
        // box from a caller further up.
        EXPECT_EQ(h.Boxes(), std::vector<Box>{c.box}) << c.name;
        std::vector<std::string> seen;
        for (const auto& e : ControlEvents(h.console())) seen.push_back(e.what);
        EXPECT_EQ(seen, c.lineEventsAfter) << c.name;
    }
}

TEST(Link, WriteDriverFailureAddsTheStatusLineFirst) {
    Harness h;
    Open(h);
    OpenStatus(ui::kNoWindow);
    h.console().FailCall(Call::Write);
    EXPECT_EQ(WriteByte(0x55), 0);
    uint8_t block[8] = {};
    EXPECT_EQ(WriteBlock(block, 8), 0);
    // The transcript keeps status lines and boxes in one sequence, which Boxes() can't show: the
    // driver's status must be written before the box comes up. A single FailCall covers both
    // writes, as it stays in force.
    EXPECT_EQ(h.Transcript(), (std::vector<std::string>{
                                  "line: FT STATUS = 4",
                                  "box: [WriteByteEx] USB Error: Write Failed",
                                  "line: FT STATUS = 4",
                                  "box: [WriteBlock] USB Error: Write Failed",
                              }));
}

TEST(Link, TimeoutsReportOnlyWhenAsked) {
    Harness h;
    Open(h);
    uint8_t b = 0;
    uint64_t start = h.clock().NowUs();
    // Nothing has been sent, so no answer is due and the read runs into its full time-out.
    EXPECT_EQ(ReadByteSilent(&b), 0);
    EXPECT_EQ(h.clock().NowUs() - start, 10'000'000u);  // the 10 s read time-out, virtually
    EXPECT_TRUE(h.Boxes().empty());
    EXPECT_EQ(ReadByte(&b), 0);
    // The first number is how many writes pass untouched, the second how many after them are cut
    // short: here the next two, one for the silent call and one for the reporting call.
    h.console().ShortenWrites(0, 2);
    EXPECT_EQ(WriteByteSilent(1), 0);
    EXPECT_EQ(WriteByte(1), 0);
    h.console().ShortenWrites();
    uint8_t block[10] = {};
    EXPECT_EQ(WriteBlock(block, 10), 0);
    EXPECT_EQ(h.Boxes(), (std::vector<Box>{
                             {"ReadByteEx", "USB Error: Read Timeout", Kind::Error},
                             {"WriteByteEx", "USB Error: Write Timeout", Kind::Error},
                             {"WriteBlock", "USB Error: Write Timeout", Kind::Error},
                         }));
    // 10 / 2 = 5; the two shortened one-byte writes contributed nothing.
    EXPECT_EQ(h.console().HostBytes().size(), 5u);  // half of the short block got through
}

TEST(Link, AStopSignalFailsEveryTransferOnceSaidUntilTheWorkHasEnded) {
    Harness h;
    Open(h);
    uint8_t b = 0;
    {
        sys::InterruptCatcher catcher;
        // The catcher must exist before the signal is raised, since SIGTERM would otherwise end
        // the process. raise() returns after the handler has run, so the flags can be checked
        // straight away.
        ASSERT_EQ(raise(SIGTERM), 0);  // the catcher notes it: the test goes on
        EXPECT_EQ(sys::InterruptSignal(), SIGTERM);
        ASSERT_TRUE(sys::StopRequested());
        uint8_t block[4] = {1, 2, 3, 4};
        // The first transfer to fail shows the box, which is why it carries WriteByteEx; the block
        // write and the read after it fail without one.
        EXPECT_EQ(WriteByte(0x42), 0);
        EXPECT_EQ(WriteBlock(block, 4), 0);
        EXPECT_EQ(ReadByte(&b), 0);
        // Nothing reached the console, and the user was told once.
        EXPECT_TRUE(h.console().HostBytes().empty());
        EXPECT_EQ(h.Boxes(),
                  (std::vector<Box>{
                      {"WriteByteEx", "USB Error: Transfer stopped by a signal", Kind::Error}}));
        // The interrupted work is over: the console can be put back into a known state.
        sys::EndStopRequest();
        EXPECT_EQ(WriteByte(0x42), 1);
        EXPECT_EQ(h.console().HostBytes(), (std::vector<uint8_t>{0x42}));
        // Ending the stop request lets transfers through again but keeps the signal number, so the
        // program can still tell what interrupted it.
        EXPECT_EQ(sys::InterruptSignal(), SIGTERM);
        sys::ForgetInterrupt();
    }
    EXPECT_FALSE(sys::StopRequested());
}

TEST(Link, WriteCommandStopsAtTheFirstFailedByte) {
    Harness h;
    Open(h);
    // Two writes pass and the third is cut, so 0x33 is lost and 0x44 and 0x55 are never tried.
    h.console().ShortenWrites(2, 1);  // byte 2 is not written
    EXPECT_EQ(WriteCommand(0x11, 0x22, 0x33, 0x44, 0x55), 0);
    EXPECT_EQ(h.console().HostBytes(), (std::vector<uint8_t>{0x11, 0x22}));
    // The box comes from WriteCommand alone: the failed byte shows none of its own, or there would
    // be two.
    EXPECT_EQ(
        h.Boxes(),
        (std::vector<Box>{{"WriteCommand", "USB Error: Timeout on data transfer!", Kind::Error}}));
    EXPECT_EQ(WriteCommand(1, 2, 3, 4, 5), 1);
    EXPECT_EQ(RunCode(), 1);
    std::vector<uint8_t> sent = h.console().HostBytes();
    // Skips 0x11 and 0x22, left over from the broken command. What remains is the second command
    // followed by the five bytes that RunCode sends.
    std::vector<uint8_t> tail(sent.begin() + 2, sent.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{1, 2, 3, 4, 5, 0x7E, 0x00, 0x04, 0x00, 0xE7}));
}

TEST(Link, OpenFailuresAndTheUnopenedLink) {
    {
        Harness h;
        h.console().FailCall(Call::OpenA);
        EXPECT_EQ(OpenPort(), 0);
        EXPECT_EQ(
            h.Boxes(),
            (std::vector<Box>{{"OpenPort", "USB Error: Open USB Korvane A Failed!", Kind::Error}}));
        // The box would look the same if channel B had been tried as well, so the attempts are
        // counted in the console's log.
        int opensOfB = 0;
        for (const auto& r : h.console().Log())
            if (r.kind == vcon::Record::Open && r.channel == 'B') ++opensOfB;
        EXPECT_EQ(opensOfB, 0);  // channel B is not tried
        EXPECT_FALSE(PortIsOpen());
    }
    {
        Harness h;
        h.console().FailCall(Call::OpenB);
        EXPECT_EQ(OpenPort(), 0);
        EXPECT_EQ(
            h.Boxes(),
            (std::vector<Box>{{"OpenPort", "USB Error: Open USB Korvane B Failed!", Kind::Error}}));
        EXPECT_NE(ftHandleA, nullptr);  // channel A stays open
        // Both channels are needed: a handle for channel A alone does not count as an open port.
        EXPECT_FALSE(PortIsOpen());
    }
    {
        // Never opened: every operation fails at its first driver call and shows its box.
        Harness h;
        uint8_t b;
        InitPort();
        ResetNES(0);
        EXPECT_EQ(ReadByte(&b), 0);
        EXPECT_EQ(WriteByte(1), 0);
        // The exception among these calls: it answers 0 without a box, so five calls leave four
        // boxes.
        EXPECT_EQ(ReadByteReady(), 0);
        EXPECT_EQ(h.Boxes(), (std::vector<Box>{
                                 {"InitPort", "USB Error: Get Power Status Failed!", Kind::Error},
                                 {"ResetNES", "USB Error: SetRts Failed!", Kind::Error},
                                 {"ReadByteEx", "USB Error: Read Failed", Kind::Error},
                                 {"WriteByteEx", "USB Error: Write Failed", Kind::Error},
                             }));
        // The clock starts at 1 s and has not moved: ResetNES gives up at SetRts, before its first
        // 100 ms wait.
        EXPECT_EQ(h.clock().NowUs(), 1'000'000u);  // and nothing waited
    }
}

// A plugin file is 128 bytes of header, which are not sent, then 1024 bytes of code, then text for
// ROMstring. The text ends at a zero byte or after 255 characters. A file that stops early still
// loads, with the missing code sent as zeros.
TEST(Link, LoadPluginSendsFrameBlockAndKeepsTheText) {
    struct Case {
        const char* name;
        size_t codeBytes;  // bytes of code present in the file
        std::string text;
        std::string romString;
    } cases[] = {
        {"exactly 1152 bytes", 1024, "", ""},
        {"layout text", 1024, "P00080C00040", "P00080C00040"},
        {"text cut at 255", 1024, std::string(300, 'L'), std::string(255, 'L')},
        {"text up to a zero byte", 1024, std::string("AB\0CD", 5), "AB"},
        {"short file", 100, "", ""},
        {"header only", 0, "", ""},
    };
    for (const Case& c : cases) {
        Harness h;
        Open(h);
        // Longer than most of the expected texts, so any remains of it after the load would show.
        ROMstring = std::string(200, 'x');  // a longer text from an earlier plugin
        std::string code(1024, '\0');
        // Neighbouring bytes differ (1, 8, 15, ...), so code sent from the wrong offset is
        // noticed.
        for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<char>(i * 7 + 1);
        std::string file = std::string(128, 'H') + code.substr(0, c.codeBytes) + c.text;
        h.WriteFile("Plugdone/p.bin", file);
        OpenStatus(ui::kNoWindow);
        // Moves the bar off zero first; otherwise the later check that LoadPlugin sets it back to
        // 0 would prove nothing.
        StatusPercent(70);
        uint64_t start = h.clock().NowUs();
        EXPECT_EQ(LoadPlugin("p.bin"), 1) << c.name;
        EXPECT_EQ(h.clock().NowUs() - start, 100'000u) << c.name;
        std::vector<uint8_t> expected = {0x4B, 0x00, 0x04, 0x04, 0xB4};
        // The block has its full length whatever the file holds: with 100 bytes of code, 924 zeros
        // follow, and 5 + 1024 = 1029 bytes go out.
        for (size_t i = 0; i < 1024; ++i)
            expected.push_back(i < c.codeBytes ? static_cast<uint8_t>(code[i]) : 0);
        EXPECT_EQ(h.console().HostBytes(), expected) << c.name;
        EXPECT_EQ(ROMstring, c.romString) << c.name;
        EXPECT_EQ(h.ProgressValues().back(), 0) << c.name;
        EXPECT_TRUE(h.Boxes().empty()) << c.name;
        CloseStatus();
    }
}

TEST(Link, LoadPluginFailures) {
    Harness h;
    Open(h);
    ROMstring = "kept";
    EXPECT_EQ(LoadPlugin("missing.bin"), 0);
    EXPECT_TRUE(h.console().HostBytes().empty());
    h.WritePlugin("p.bin", "");
    // The five frame bytes go out as single writes, so letting five pass makes the code block the
    // one that is cut.
    h.console().ShortenWrites(5, 1);  // the code block goes out short
    EXPECT_EQ(LoadPlugin("p.bin"), 0);
    // ROMstring is replaced only once the upload has succeeded; neither a missing file nor a short
    // block may touch it.
    EXPECT_EQ(ROMstring, "kept");
    EXPECT_EQ(h.Boxes(), (std::vector<Box>{
                             {"LoadPlugin", "Failed to open plugin file!", Kind::Error},
                             {"WriteBlock", "USB Error: Write Timeout", Kind::Error},
                         }));
}

// A blank file field in mappers.dat names the plugin directory itself.
TEST(Link, OnlyARegularFileIsAPlugin) {
    Harness h;
    Open(h);
    h.MakeDir("Plugdone/sub.bin");
    // Opening a FIFO for reading can block until a writer appears, and /dev/zero never ends, so a
    // loader that merely opens and reads could hang on either.
    ASSERT_EQ(mkfifo(h.PathOf("Plugdone/fifo.bin").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", h.PathOf("Plugdone/zero.bin"));
    for (const char* file : {"", "sub.bin", "fifo.bin", "zero.bin"}) {
        SCOPED_TRACE(file);
        h.user().ClearEvents();
        // Tried in a child process first: should the load hang, the assertion ends the test before
        // the same call is made in this process. The child's box does not show up here, hence the
        // single box below.
        ASSERT_TRUE(harness::ReturnsInChild([&] { LoadPlugin(file); }));
        EXPECT_EQ(LoadPlugin(file), 0);
        EXPECT_TRUE(h.console().HostBytes().empty());
        EXPECT_EQ(h.Boxes(),
                  (std::vector<Box>{{"LoadPlugin", "Failed to open plugin file!", Kind::Error}}));
    }
}

TEST(Link, ReceiveBufferIsCountedAndPurged) {
    Harness h;
    Open(h);
    EXPECT_EQ(ReadByteReady(), 0);  // an empty queue answers at once
    EXPECT_EQ(h.clock().NowUs(), 1'000'000u);
    ResetNES(0);
    // The BIOS answers its version text; the link takes the burst in one driver call.
    h.console().SetVersionText("ABC");
    ASSERT_EQ(WriteByte(0xA1), 1);
    // Asking does not consume anything: the 'A' is still there for the read that follows.
    EXPECT_EQ(ReadByteReady(), 1);
    uint8_t b = 0;
    ASSERT_EQ(ReadByte(&b), 1);
    EXPECT_EQ(b, 'A');
    EXPECT_EQ(h.console().Waiting(), 0u);  // the rest sits in the link's buffer
    // The driver's queue is empty by now, so the answer has to come from the link's own buffer.
    EXPECT_EQ(ReadByteReady(), 1);
    InitPort();  // purges the link's buffer too
    EXPECT_EQ(ReadByteReady(), 0);
    h.console().FailCall(Call::QueueStatus);
    // Gives the BIOS something to answer, so that the 0 below comes from the failing queue call
    // and not from an empty queue.
    ASSERT_EQ(WriteByte(0xA2), 1);
    EXPECT_EQ(ReadByteReady(), 0);  // a failing queue call answers 0
    EXPECT_TRUE(h.Boxes().empty());
}

TEST(Link, PluginsStartTheProgramTheirTagNames) {
    // The program is a coroutine that never returns: it waits for a byte, delays, sends the byte
    // plus one and waits again. Its name is the tag that echo.bin carries below.
    vcon::RegisterProgram("echo-test", [](vcon::Console& c) -> vcon::DeviceTask {
        vcon::Device& d = c.AsDevice();
        for (;;) {
            uint8_t b = co_await d.Receive();
            co_await d.Delay(500);
            d.Send(static_cast<uint8_t>(b + 1));
        }
    });
    Harness h;
    Open(h);
    h.WritePlugin("echo.bin", "echo-test");
    h.WritePlugin("plain.bin", "");
    uint8_t b = 0;
    ResetNES(0);
    ASSERT_EQ(LoadPlugin("echo.bin"), 1);
    ASSERT_EQ(RunCode(), 1);
    EXPECT_EQ(h.console().RunningProgram(), "echo-test");
    ASSERT_EQ(WriteByte(41), 1);
    ASSERT_EQ(ReadByte(&b), 1);
    EXPECT_EQ(b, 42);

    // The echo program would take the upload as bytes to echo; the reset brings back the BIOS,
    // which accepts the next plugin.
    ResetNES(0);
    ASSERT_EQ(LoadPlugin("plain.bin"), 1);
    ASSERT_EQ(RunCode(), 1);
    EXPECT_EQ(h.console().RunningProgram(), "unknown code");
    ASSERT_EQ(WriteByte(0xA2), 1);  // no BIOS any more: nothing answers
    EXPECT_EQ(ReadByteSilent(&b), 0);
    // The same request that went unanswered gets its reply after a reset, so the silence came from
    // the running plugin and not from the link.
    ResetNES(0);
    ASSERT_EQ(WriteByte(0xA2), 1);
    ASSERT_EQ(ReadByte(&b), 1);
    EXPECT_EQ(b, 4);
}
