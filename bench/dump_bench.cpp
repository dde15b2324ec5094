// Dump Cart through the virtual console with the bridge's cost model switched on: an MMC3
// cartridge of 512 KiB PRG, 256 KiB CHR and 8 KiB battery WRAM, read through its bank switching.
// The files written must hold the cartridge, or the run fails without figures. Reports the
// simulated time of the stream against the device's and the bus's own limits, the driver calls
// and the host's CPU time per MiB. Run once with one read and once with "Read twice and compare",
// whose second read must cost one more stream at the same rate, and its start (its limits count
// both reads).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "commands/console_commands.h"
#include "commands/dump_settings.h"
#include "harness.h"
#include "link/io.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "support/dump_cartridge.h"
#include "vcon/cartridge.h"

namespace {

using bench::kPrgBytes;
using bench::kStreamBytes;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_DumpCart(benchmark::State& state) {
    const int reads = static_cast<int>(state.range(0));
    const std::vector<uint8_t> image = bench::DumpImage();
    double simulated = 0, limit = 0, bus = 0, calls = 0, cpu = 0;
    for (auto _ : state) {
        harness::Harness h;
        ReadTwice = reads == 2 ? 1 : 0;
        if (std::string wrong = bench::PrepareDump(h); !wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            return;
        }
        h.console().RecordDataBytes(false);
        h.console().Costs().enabled = true;
        OpenPort();
        uint64_t callsBefore = h.console().DriverCalls();
        double cpuBefore = CpuSeconds();
        int result = 0;
        h.Run([&] { result = CMD_DUMPCART(); });
        cpu = CpuSeconds() - cpuBefore;
        ReadTwice = 0;
        if (result != 1) {
            state.SkipWithError("the dump failed");
            return;
        }
        state.PauseTiming();
        if (std::string wrong = bench::CheckDumpFiles(h, image); !wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            return;
        }
        const std::vector<std::string> lines = h.StatusLines();
        if (reads == 2 && std::find(lines.begin(), lines.end(),
                                    "Read twice: PRG, CHR and WRAM identical.") == lines.end()) {
            state.SkipWithError("the second read was not compared");
            return;
        }
        state.ResumeTiming();
        uint64_t start = 0, end = 0;
        for (const auto& r : h.console().Log())
            if (r.kind == vcon::Record::ProgramStart && r.text == "dump_mmc3" && start == 0)
                start = r.timeUs;
        for (const auto& e : h.user().Events())
            if (e.kind == ui::headless::Event::ListLine && e.text == "Dump complete!")
                end = e.timeUs;
        simulated = static_cast<double>(end - start) * 1e-6;
        const vcon::CostModel& costs = h.console().Costs();
        limit = static_cast<double>(static_cast<size_t>(reads) * kStreamBytes) *
                static_cast<double>(costs.deviceByteUs) * 1e-6;
        const double perFrame = static_cast<double>(costs.packetPayload) * costs.packetsPerFrame;
        bus = static_cast<double>(static_cast<size_t>(reads) * kStreamBytes) / perFrame *
              static_cast<double>(costs.frameUs) * 1e-6;
        calls = static_cast<double>(h.console().DriverCalls() - callsBefore);
    }
    const double mib =
        static_cast<double>(static_cast<size_t>(reads) * kStreamBytes) / (1024.0 * 1024.0);
    state.counters["simulated_s"] = simulated;
    state.counters["device_limit_s"] = limit;
    state.counters["bus_limit_s"] = bus;
    state.counters["ratio"] = simulated / std::max(limit, bus);
    state.counters["driver_calls"] = calls;
    state.counters["host_cpu_ms_per_MiB"] = cpu * 1000.0 / mib;
}
BENCHMARK(BM_DumpCart)
    ->ArgName("reads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
