// nestest through the debugger, as a user runs it: the test cartridge in the slot, its start
// address set with the dialog's buttons, then "Step once" over and over; after every step the
// dialog shows the registers of the next line of the golden log.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "debug/c_vorpex.h"
#include "harness.h"
#include "link/io.h"
#include "vorpex_testkit.h"

using namespace vorpex;

using harness::Harness;
using namespace ui;
using namespace vorpex_ids;
using namespace vorpex_test;

namespace {

struct State {
    unsigned pc, a, x, y, p, sp;
    bool operator==(const State&) const = default;
};

void PrintTo(const State& s, std::ostream* os) {
    char text[64];
    std::snprintf(text, sizeof text, "%04X A:%02X X:%02X Y:%02X P:%02X SP:%02X", s.pc, s.a, s.x,
                  s.y, s.p, s.sp);
    *os << text;
}

std::vector<State> GoldenLog() {
    std::vector<State> states;
    std::ifstream log(CpuDataDir() / "nestest.log");
    for (std::string line; std::getline(log, line);) {
        State s{};
        const size_t regs = line.find("A:");
        if (regs == std::string::npos || std::sscanf(line.c_str(), "%4x", &s.pc) != 1 ||
            std::sscanf(line.c_str() + regs, "A:%x X:%x Y:%x P:%x SP:%x", &s.a, &s.x, &s.y, &s.p,
                        &s.sp) != 5)
            break;
        states.push_back(s);
    }
    return states;
}

unsigned Hex(Window w, int id) {
    return static_cast<unsigned>(std::stoul(GetText(w, id), nullptr, 16));
}

// What the dialog shows: the value buttons and the six flags; bits 5 and 4 of P as the register
// block keeps them.
State Shown(Window w) {
    static constexpr uint8_t kBits[6] = {0x80, 0x40, 0x08, 0x04, 0x02, 0x01};
    unsigned p = RegP & 0x30;
    for (int i = 0; i < 6; ++i)
        if (IsChecked(w, kFlagN + i)) p |= kBits[i];
    return {Hex(w, kPC), Hex(w, kA), Hex(w, kX), Hex(w, kY), p, Hex(w, kSP)};
}

// The log's lines from 5004 on use the undocumented opcodes.
constexpr size_t kOfficialLines = 5003;

TEST(VorpexNestest, StepOnceFollowsTheGoldenLog) {
    const std::vector<State> log = GoldenLog();
    ASSERT_EQ(log.size(), 8991u) << CpuDataDir();
    Harness h;
    Insert(h, ReadData("nestest.nes"));
    ASSERT_EQ(OpenPort(), 1);
    h.console().RecordDataBytes(false);

    // The log starts at $C000 with S = $FD, which the register write never sends (the firmware
    // keeps the stack page from $F0 on): a few instructions in RAM get there, set with "Write to
    // address" and the PC button: LDX #$FA; TXS; LDX #$00; RTI, which takes P = $24 and
    // PC = $C000 from $01FB-$01FD.
    const std::pair<const char*, const char*> writes[] = {
        {"0700", "A2"}, {"0701", "FA"}, {"0702", "9A"}, {"0703", "A2"}, {"0704", "00"},
        {"0705", "40"}, {"01FB", "24"}, {"01FC", "00"}, {"01FD", "C0"},
    };
    h.user().InModal(kResource, [&](Window w) {
        for (size_t i = 0; i < std::size(writes); ++i) UserClick(w, kWriteAddress);
    });
    for (const auto& [address, value] : writes) {
        h.AnswerPrompt(address);
        h.AnswerPrompt(value);
    }
    h.user().InModal(kResource, [](Window w) { UserClick(w, kPC); });
    h.AnswerPrompt("0700");
    size_t matched = 0;
    h.user().InModal(kResource, [&](Window w) {
        ASSERT_EQ(GetText(w, kPC), "0700");
        for (int i = 0; i < 4; ++i) UserClick(w, kStep);
        for (size_t line = 0; line < log.size(); ++line) {
            ASSERT_EQ(Shown(w), log[line]) << "log line " << line + 1;
            EXPECT_EQ(GetText(w, kCursor), GetText(w, kPC));
            ++matched;
            if (line + 1 < log.size()) UserClick(w, kStep);
        }
        UserClick(w, kExit);
    });
    int result = 0;
    ASSERT_TRUE(h.Run([&] { result = CMD_VORPEX(); }));
    EXPECT_EQ(result, 1);
    EXPECT_GE(matched, kOfficialLines);
    EXPECT_EQ(matched, log.size());
    EXPECT_TRUE(h.Boxes().empty());
}

}  // namespace
