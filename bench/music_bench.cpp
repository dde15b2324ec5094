// The music commands through the virtual console with the bridge's cost model switched on, with
// the link's write batches off (Arg 0) and on (Arg 1):
//   - Play NSF with 32 KiB of music data: the upload's simulated time against the bus's limit
//     towards the device (the device takes bytes as fast as they come in this model);
//   - Play Regdump of 10 000 frames of 30 writes each, NES and VRC7: how late each frame reaches
//     the device against its turn. A NES frame's turn is one video frame (16 639 us) after the
//     frame before it was played (the plugin plays a frame at the first video frame after its
//     marker, and no sooner than a video frame after the one before); a VRC7 frame's turn is one
//     host pause (16 ms) after the frame before it arrived.
// What the console received must be the file's data and every frame's writes, or the run fails
// without figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/c_playnsf.h"
#include "commands/c_regplay.h"
#include "commands/console_commands.h"
#include "harness.h"
#include "link/batch.h"
#include "link/io.h"
#include "vcon/music_programs.h"
#include "vcon/nsf_player.h"

namespace {

constexpr size_t kNsfData = 32 * 1024;
constexpr int kFrames = 10000;
constexpr int kWritesPerFrame = 30;
constexpr uint64_t kVideoFrameUs = 16639;
constexpr uint64_t kHostPauseUs = 16000;

std::vector<uint8_t> Nsf() {
    std::vector<uint8_t> f(128, 0);
    f[6] = 3;
    f[7] = 1;
    const uint8_t addresses[] = {0x00, 0x80, 0x00, 0x80, 0x03, 0x80};
    std::copy(std::begin(addresses), std::end(addresses), f.begin() + 8);
    uint32_t x = 99;
    for (size_t i = 0; i < kNsfData; ++i) {
        x = x * 1103515245u + 12345u;
        f.push_back(static_cast<uint8_t>(x >> 16));
    }
    return f;
}

void Configure(harness::Harness& h, bool batched) {
    SetWriteBatching(batched);
    h.console().RecordDataBytes(false);
    h.console().Costs().enabled = true;
    OpenPort();
}

void BM_NsfUpload(benchmark::State& state) {
    const bool batched = state.range(0) != 0;
    const std::vector<uint8_t> nsf = Nsf();
    double simulated = 0, limit = 0, calls = 0;
    for (auto _ : state) {
        harness::Harness h;
        h.WriteFile("bench.nsf", std::string(nsf.begin(), nsf.end()));
        Configure(h, batched);
        h.AnswerFile(h.PathOf("bench.nsf"));
        h.user().InModal(nsf_ids::kResource,
                         [](ui::Window w) { ui::UserClick(w, nsf_ids::kExit); });
        const uint64_t callsBefore = h.console().DriverCalls();
        int result = 0;
        h.Run([&] { result = CMD_PLAYNSF(); });
        SetWriteBatching(true);
        if (result != 1) {
            state.SkipWithError("Play NSF failed");
            return;
        }
        state.PauseTiming();
        const vcon::NsfUpload& u = vcon::NsfPlayerOf(h.console()).upload;
        if (!u.complete || u.length != kNsfData ||
            u.data != std::vector<uint8_t>(nsf.begin() + 128, nsf.end()) || u.totalSongs != 3 ||
            u.init != 0x8000 || u.play != 0x8003) {
            state.SkipWithError("the console's player did not get the file");
            return;
        }
        state.ResumeTiming();
        uint64_t start = 0;
        for (const auto& e : h.user().Events())
            if (e.kind == ui::headless::Event::ListLine &&
                e.text == "Setting USB Korvane to NSF player mode...")
                start = e.timeUs;
        simulated = static_cast<double>(u.doneUs - start) * 1e-6;
        const vcon::CostModel& costs = h.console().Costs();
        const double perFrame =
            static_cast<double>(costs.writePacketPayload) * costs.packetsPerFrame;
        const double bytes = 1 + 6 + 3 + 8 + 2 + static_cast<double>(kNsfData);
        limit = bytes / perFrame * static_cast<double>(costs.frameUs) * 1e-6;
        calls = static_cast<double>(h.console().DriverCalls() - callsBefore);
    }
    state.counters["simulated_s"] = simulated;
    state.counters["device_limit_s"] = limit;
    state.counters["ratio"] = simulated / limit;
    state.counters["within_1_1x"] = simulated <= 1.1 * limit ? 1 : 0;
    state.counters["driver_calls"] = calls;
}
BENCHMARK(BM_NsfUpload)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"batched"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The writes of frame `f`: registers and values that differ from frame to frame.
vcon::RegWrite FrameWrite(int f, int i, bool nes) {
    const unsigned reg =
        nes ? static_cast<unsigned>(i % 0x18) : static_cast<unsigned>(i % 6 + 0x10);
    return vcon::RegWrite{static_cast<uint8_t>(reg & 0x1F),
                          static_cast<uint8_t>((f * 31 + i * 7) & 0xFF)};
}

std::string Dump(bool nes) {
    std::string text;
    text.reserve(static_cast<size_t>(kFrames) * (kWritesPerFrame * 17 + 7));
    char line[32];
    for (int f = 0; f < kFrames; ++f) {
        for (int i = 0; i < kWritesPerFrame; ++i) {
            vcon::RegWrite w = FrameWrite(f, i, nes);
            if (nes)
                snprintf(line, sizeof line, "Write:  %04X:%02X\n", 0x4000 + w.reg, w.value);
            else
                snprintf(line, sizeof line, "90%02X  %02X\n", w.reg, w.value);
            text += line;
        }
        text += nes ? "Frame\n" : "frame\n";
    }
    return text;
}

std::string CheckFrames(const vcon::RegDumpRecord& r, bool nes) {
    if (r.frames.size() != static_cast<size_t>(kFrames))
        return "the console saw " + std::to_string(r.frames.size()) + " frames";
    for (int f = 0; f < kFrames; ++f) {
        const auto& writes = r.frames[static_cast<size_t>(f)].writes;
        if (writes.size() != static_cast<size_t>(kWritesPerFrame))
            return "frame " + std::to_string(f) + " has " + std::to_string(writes.size()) +
                   " writes";
        for (int i = 0; i < kWritesPerFrame; ++i)
            if (!(writes[static_cast<size_t>(i)] == FrameWrite(f, i, nes)))
                return "frame " + std::to_string(f) + " write " + std::to_string(i) + " differs";
    }
    if (!r.Ended() || r.strayBytes != 0) return "no clean end of the dump";
    return "";
}

void BM_RegDump(benchmark::State& state) {
    const bool nes = state.range(0) != 0;
    const bool batched = state.range(1) != 0;
    const std::string dump = Dump(nes);
    double simulated = 0, worstLateUs = 0, late = 0, calls = 0;
    for (auto _ : state) {
        harness::Harness h;
        h.WritePlugin(nes ? "rdump1.bin" : "rdump2.bin", nes ? "rdump1" : "rdump2");
        h.WriteFile("bench.txt", dump);
        Configure(h, batched);
        h.PressStatusOk();
        const uint64_t callsBefore = h.console().DriverCalls();
        int result = 0;
        h.Run([&] {
            result = nes ? RegPlayNES(h.PathOf("bench.txt")) : RegPlayVRC7(h.PathOf("bench.txt"));
        });
        SetWriteBatching(true);
        if (result != 1) {
            state.SkipWithError("Play Regdump failed");
            return;
        }
        state.PauseTiming();
        const vcon::RegDumpRecord* r = vcon::RegDumpOf(h.console());
        const std::string wrong = r ? CheckFrames(*r, nes) : "no register-dump program ran";
        if (!wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            return;
        }
        state.ResumeTiming();
        const uint64_t frameUs = h.console().Costs().frameUs;
        worstLateUs = 0;
        late = 0;
        uint64_t played = r->frames[0].lastUs;  // NES: when the frame before was played
        for (size_t k = 1; k < r->frames.size(); ++k) {
            const uint64_t arrived = r->frames[k].lastUs;
            const uint64_t turn =
                nes ? played + kVideoFrameUs : r->frames[k - 1].lastUs + kHostPauseUs;
            const double lateness = arrived > turn ? static_cast<double>(arrived - turn) : 0.0;
            worstLateUs = std::max(worstLateUs, lateness);
            if (lateness > static_cast<double>(frameUs)) ++late;
            played = std::max(arrived, turn);
        }
        simulated = static_cast<double>(r->open.lastUs - r->frames[0].firstUs) * 1e-6;
        calls = static_cast<double>(h.console().DriverCalls() - callsBefore);
    }
    state.counters["simulated_s"] = simulated;
    state.counters["worst_late_ms"] = worstLateUs * 1e-3;
    state.counters["frames_late"] = late;
    state.counters["all_in_time"] = late == 0 ? 1 : 0;
    state.counters["driver_calls"] = calls;
}
BENCHMARK(BM_RegDump)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->ArgNames({"nes", "batched"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
