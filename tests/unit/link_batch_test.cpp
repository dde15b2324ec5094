// The link's write batches: single-byte writes collected into one driver write, sent before
// anything that waits for or depends on the device, the same bytes in the same order, and the
// link's own boxes when the transfer fails.
#include <gtest/gtest.h>

#include <map>

#include "commands/c_playnsf.h"
#include "commands/c_regplay.h"
#include "commands/c_vrc7regs.h"
#include "commands/console_commands.h"
#include "dialogs/status_window.h"
#include "harness.h"
#include "link/batch.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "state/settings.h"

using harness::Box;
using harness::Harness;
using Bytes = std::vector<uint8_t>;

namespace {

// Each test gets its own Harness with the port already open and one virtual millisecond charged
// per driver write. That cost is what lets Writes() tell one transfer from the next by log time
// alone.
class LinkBatch : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(OpenPort(), 1);
        // Every write is one USB transfer of 1 ms: each write has its own time on the log.
        h.console().Costs().enabled = true;
    }
    // The batching switch outlives a test. gtest runs TearDown even after a failed ASSERT, so a
    // test that turned batching off can't leave it off for the next one.
    void TearDown() override { SetWriteBatching(true); }

    // The driver writes that carried the host's bytes: byte counts, in order.
    std::vector<size_t> Writes() {
        std::vector<size_t> sizes;
        // The largest uint64_t stands for "no time yet", so the first host byte opens a group.
        // Without that, back() below would run on an empty vector.
        uint64_t last = ~uint64_t{0};
        for (const auto& r : h.console().Log()) {
            if (r.kind != vcon::Record::HostByte) continue;
            // A new time starts a new group: bytes logged at times 10, 10 and 20 give {2, 1}. This
            // holds only while costs are enabled, because otherwise separate writes could share a
            // time.
            if (r.timeUs != last) sizes.push_back(0);
            ++sizes.back();
            last = r.timeUs;
        }
        return sizes;
    }

    Harness h;
};

TEST_F(LinkBatch, BytesGoInOneWriteAtTheEndOfTheScope) {
    {
        WriteBatch batch;
        // Inside a scope the result 1 means the byte was accepted, not that it was delivered.
        // 0x1FF shows that only the low eight bits are kept: it arrives as 0xFF.
        for (int v : {1, 2, 3, 0x1FF}) EXPECT_EQ(WriteByte(v), 1);
        EXPECT_EQ(WriteByteSilent(5), 1);
        EXPECT_TRUE(h.console().HostBytes().empty()) << "nothing sent before the scope ends";
    }
    EXPECT_EQ(h.console().HostBytes(), (Bytes{1, 2, 3, 0xFF, 5}));
    EXPECT_EQ(Writes(), (std::vector<size_t>{5}));
    // Outside a scope every write is a transfer of its own again.
    WriteByte(6);
    WriteByte(7);
    // The log was not cleared, so the leading 5 is still the batch from above.
    EXPECT_EQ(Writes(), (std::vector<size_t>{5, 1, 1}));
}

TEST_F(LinkBatch, WhatWaitsOrDependsOnTheDeviceSendsTheBatchFirst) {
    // Every act runs with 0xA0 and 0xA1 still pending, and must push them out before doing its own
    // work.
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"ReadByteSilent",
         [] {
             uint8_t b;
             ReadByteSilent(&b);
         }},
        {"ReadByteReady", [] { ReadByteReady(); }},
        {"Sleep", [] { sys::Sleep(1); }},
        {"Pump", [] { ui::Pump(); }},
        {"InitPort", [] { InitPort(); }},
        {"ResetNES", [] { ResetNES(0); }},
        {"StatusButtonPressed", [] { StatusButtonPressed(); }},
        {"WriteBlock",
         [] {
             const uint8_t block[2] = {0xB0, 0xB1};
             WriteBlock(block, 2);
         }},
        {"WriteCommand", [] { WriteCommand(0x7E, 0x00, 0x04, 0x00, 0xE7); }},
    };
    OpenStatus(topHWnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous turn's scope has already ended, so no old byte can slip into the fresh log.
        h.console().ClearLog();
        WriteBatch batch;
        WriteByte(0xA0);
        WriteByte(0xA1);
        EXPECT_TRUE(h.console().Log().empty());
        c.act();
        const Bytes sent = h.console().HostBytes();
        // Some acts send bytes of their own after the pending two, so the count is a lower bound.
        // It has to be an ASSERT because the next lines index into the vector.
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0], 0xA0);
        EXPECT_EQ(sent[1], 0xA1);
        // The collected bytes are the first thing the console saw.
        EXPECT_EQ(h.console().Log().front().kind, vcon::Record::HostByte);
        // The pending pair leaves as its own transfer and is not merged with what follows: a
        // merged WriteBlock case would give 4 here.
        EXPECT_EQ(Writes().front(), 2u);
    }
    CloseStatus();
}

TEST_F(LinkBatch, AFailedTransferIsTheLinksBoxOnceAndTheScopeStops) {
    OpenStatus(topHWnd);
    // The failure is spent on the first transfer, so the later scope can send byte 4 without any
    // re-arming.
    h.console().FailCall(vcon::Call::Write, 0, 1);
    {
        WriteBatch batch;
        WriteByte(1);
        WriteByte(2);
        // The two writes before this returned without touching the driver; the flush is where the
        // failure first appears, and Failed() keeps it until the scope ends.
        EXPECT_EQ(batch.Flush(), 0);
        EXPECT_TRUE(batch.Failed());
        EXPECT_EQ(WriteByte(3), 0) << "nothing more goes out";
        uint8_t b = 0;
        EXPECT_EQ(ReadByte(&b), 0) << "a read stops too, without a box of its own";
        EXPECT_EQ(batch.Flush(), 0);
    }
    EXPECT_TRUE(h.console().HostBytes().empty());
    // Read after the scope has closed, so it also proves that the refused write, the read, the
    // second flush and the end of the scope add no further box.
    EXPECT_EQ(h.Transcript(),
              (std::vector<std::string>{"line: FT STATUS = 4",
                                        "box: [WriteByteEx] USB Error: Write Failed"}));
    // The next scope starts clean.
    {
        WriteBatch batch;
        EXPECT_EQ(WriteByte(4), 1);
        EXPECT_EQ(batch.Flush(), 1);
    }
    EXPECT_EQ(h.console().HostBytes(), (Bytes{4}));
    CloseStatus();
}

// Four bytes 10 to 13 are collected and half of them go out, so index 2 is the first one missing.
// Its report flag decides: 1 in the first case shows the timeout box, 0 in the second keeps it
// silent, although byte 3 asks for a report.
TEST_F(LinkBatch, AShortTransferReportsAsTheFirstByteThatDidNotGo) {
    struct Case {
        std::vector<int> report;  // each byte's report flag; half of them get through
        std::vector<Box> boxes;
    } cases[] = {
        {{1, 1, 1, 1}, {{"WriteByteEx", "USB Error: Write Timeout", ui::BoxKind::Error}}},
        {{1, 1, 0, 1}, {}},
    };
    for (const Case& c : cases) {
        h.user().ClearEvents();
        h.console().ClearLog();
        h.console().ShortenWrites(0, 1);
        WriteBatch batch;
        for (size_t i = 0; i < c.report.size(); ++i)
            WriteByteEx(static_cast<int>(10 + i), c.report[i]);
        EXPECT_EQ(batch.Flush(), 0);
        EXPECT_EQ(h.Boxes(), c.boxes);
        EXPECT_EQ(h.console().HostBytes(), (Bytes{10, 11}));
    }
}

TEST_F(LinkBatch, SwitchedOffEveryWriteGoesAtOnce) {
    SetWriteBatching(false);
    {
        WriteBatch batch;
        WriteByte(1);
        // The scope object exists but collects nothing: byte 1 is on the wire before byte 2 is
        // written.
        EXPECT_EQ(h.console().HostBytes(), (Bytes{1}));
        WriteByte(2);
    }
    EXPECT_EQ(Writes(), (std::vector<size_t>{1, 1}));
}

// The music commands send the same bytes with batches as without, in fewer driver calls.
TEST(LinkBatchMusic, TheWireIsTheSameWithAndWithoutBatches) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> run;
    } cases[] = {
        {"NSF upload and a replay",
         [](Harness& h) {
             std::string nsf(128, '\0');
             nsf[6] = 3;
             nsf[7] = 2;
             for (int i = 0; i < 8; ++i) nsf[0x70 + i] = static_cast<char>(i + 1);
             // The multiplier makes neighbouring data bytes differ, so a lost or swapped byte
             // would show when the two wires are compared.
             for (int i = 0; i < 9000; ++i) nsf.push_back(static_cast<char>(i * 13));
             h.WriteFile("tune.nsf", nsf);
             h.AnswerFile(h.PathOf("tune.nsf"));
             // The clicks are queued before the command runs, because it is the command that opens
             // the dialog. Exit comes last so that the dialog closes and the command can return.
             h.user().InModal(nsf_ids::kResource, [](ui::Window w) {
                 ui::UserClick(w, nsf_ids::kNext);
                 ui::UserClick(w, nsf_ids::kExit);
             });
             EXPECT_EQ(CMD_PLAYNSF(), 1);
         }},
        {"NES register dump",
         [](Harness& h) {
             std::string dump;
             // Frame 0 gives 4000:10 and 4002:F0, frame 19 gives 4000:29 and 4002:F9, so each
             // value stays two characters wide.
             for (int f = 0; f < 20; ++f)
                 dump += "Write:  4000:" + std::to_string(10 + f) + "\nWrite:  4002:F" +
                         std::to_string(f % 10) + "\nFrame\n";
             h.WriteFile("nes.txt", dump);
             h.PressStatusOk();
             EXPECT_EQ(RegPlayNES(h.PathOf("nes.txt")), 1);
         }},
        {"VRC7 register dump",
         [](Harness& h) {
             std::string dump;
             for (int f = 0; f < 20; ++f)
                 dump += "9010 " + std::to_string(20 + f) + "\n9030 A" + std::to_string(f % 10) +
                         "\nframe\n";
             h.WriteFile("vrc7.txt", dump);
             h.PressStatusOk();
             EXPECT_EQ(RegPlayVRC7(h.PathOf("vrc7.txt")), 1);
         }},
        {"tuner messages",
         [](Harness& h) {
             std::string set(128, '\0');
             for (int i = 0; i < 128; ++i) set[i] = static_cast<char>(i * 5);
             h.WriteFile("set.bin", set);
             h.AnswerFile(h.PathOf("set.bin"));
             h.user().InModal(vrc7_ids::kResource, [&h](ui::Window w) {
                 ui::UserClick(w, vrc7_ids::kPlay);
                 h.user().MoveSlider(w, vrc7_ids::kInstrument, 9);
                 ui::UserClick(w, vrc7_ids::kStop);
                 ui::UserClick(w, vrc7_ids::kPlay);
                 ui::UserClick(w, vrc7_ids::kExit);
             });
             EXPECT_EQ(CMD_VRC7REGS(), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<bool, Bytes> wire;
        std::map<bool, uint64_t> calls;
        // Each mode gets a fresh Harness, so both runs start from the same clock, files and
        // console, and batching is the one difference between them.
        for (bool batched : {false, true}) {
            SetWriteBatching(batched);
            Harness h;
            for (const char* p : {"rdump1", "rdump2", "regtest"})
                h.WritePlugin(std::string(p) + ".bin", p);
            ASSERT_EQ(OpenPort(), 1);
            EXPECT_TRUE(h.Run([&] { c.run(h); }));
            wire[batched] = h.console().HostBytes();
            calls[batched] = h.console().DriverCalls();
        }
        SetWriteBatching(true);
        // Two empty wires would also compare equal, so this makes sure that the command really
        // sent something.
        EXPECT_FALSE(wire[false].empty());
        EXPECT_EQ(wire[true], wire[false]);
        EXPECT_LT(calls[true], calls[false]) << "batches must save driver calls";
    }
}

}  // namespace
