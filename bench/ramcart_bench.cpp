// RAM Cart through the virtual console with the bridge's cost model switched on: the 4 MiB
// flasher's load and a 256 KiB flash of the UNROM flasher. The cartridge must hold the image
// afterwards, or the run fails without figures. Reports the simulated time of the transfer (its
// first block to the result byte) against the device's own limit (its time per byte stored) and
// the bus's, the driver calls, and the host's CPU time per MiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "commands/console_commands.h"
#include "harness.h"
#include "link/io.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/loader_programs.h"
#include "vcon/writable_cartridge.h"

namespace {

struct Load {
    const char* slot;
    int row;      // in the built-in category
    size_t sent;  // data bytes the load sends
    bool flash;
};
constexpr Load kNollet{"flash-4m", 6, 4096 * 1024, true};
constexpr Load kPellan{"flash-unrom", 2, 256 * 1024, true};

// A UNROM image: 16 KiB banks of distinct bytes.
std::vector<uint8_t> Image(int banks, size_t dataBytes) {
    std::vector<uint8_t> image = harness::Ines{.prg16 = banks, .chr8 = 0, .mapper = 2}.Header();
    image.resize(16 + dataBytes);
    uint32_t x = 777;
    for (size_t i = 16; i < image.size(); ++i) {
        x = x * 1103515245u + 12345u;
        image[i] = static_cast<uint8_t>(x >> 16);
    }
    return image;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Run(benchmark::State& state, const Load& load, const std::vector<uint8_t>& image,
         const std::vector<uint8_t>& flash) {
    double simulated = 0, limit = 0, bus = 0, calls = 0, cpu = 0;
    for (auto _ : state) {
        harness::Harness h;
        h.MakeDir("roms/");
        Path_NES = h.PathOf("roms/");
        h.WriteCatalogue(2, {{"*", "-", "0", "x"}, {"*", "-", "0", "end"}});
        if (!BuildCatalogue(h.PathOf("mappers.dat"), nullptr)) {
            state.SkipWithError("the catalogue cannot be read");
            return;
        }
        for (const char* tag : {"pellan", "nollet17"})
            h.WritePlugin(std::string(tag) + ".bin", tag);
        h.WriteFile("roms/game.nes", std::string(image.begin(), image.end()));
        std::string error;
        h.console().InsertCartridge(vcon::MakeSlotCartridge(load.slot, &error));
        h.console().RecordDataBytes(false);
        h.console().Costs().enabled = true;
        OpenPort();
        h.ChoosePlugin(0, load.row);
        h.AnswerFile("game.nes");
        h.PressStatusOk();
        const uint64_t callsBefore = h.console().DriverCalls();
        const double cpuBefore = CpuSeconds();
        int result = 0;
        h.Run([&] { result = CMD_RAMCART(); });
        cpu = CpuSeconds() - cpuBefore;
        if (result != 1) {
            state.SkipWithError("the load failed");
            return;
        }
        state.PauseTiming();
        const vcon::WritableBoard* board = vcon::WritableIn(h.console());
        if (!board || board->PrgMemory() != flash) {
            state.SkipWithError("the cartridge does not hold the image");
            return;
        }
        state.ResumeTiming();
        // From the line before the first block to the line after the result byte.
        uint64_t start = 0, end = 0;
        for (const auto& e : h.user().Events()) {
            if (e.kind != ui::headless::Event::ListLine) continue;
            if (e.text.rfind("Sending", 0) == 0 || (start == 0 && e.text == "...done!"))
                start = e.timeUs;
            if (e.text == "Program running - Press OK to exit.") end = e.timeUs;
        }
        simulated = static_cast<double>(end - start) * 1e-6;
        const vcon::CostModel& costs = h.console().Costs();
        const double perByte =
            static_cast<double>(costs.deviceByteUs + (load.flash ? vcon::kByteProgramUs : 0));
        limit = static_cast<double>(load.sent) * perByte * 1e-6;
        const double perFrame =
            static_cast<double>(costs.writePacketPayload) * costs.packetsPerFrame;
        bus = static_cast<double>(load.sent) / perFrame * static_cast<double>(costs.frameUs) * 1e-6;
        calls = static_cast<double>(h.console().DriverCalls() - callsBefore);
    }
    const double mib = static_cast<double>(load.sent) / (1024.0 * 1024.0);
    state.counters["simulated_s"] = simulated;
    state.counters["device_limit_s"] = limit;
    state.counters["bus_limit_s"] = bus;
    state.counters["ratio"] = simulated / std::max(limit, bus);
    state.counters["driver_calls"] = calls;
    state.counters["host_cpu_ms_per_MiB"] = cpu * 1000.0 / mib;
}

void BM_NolletLoad4MiB(benchmark::State& state) {
    const std::vector<uint8_t> image = Image(0, kNollet.sent);
    Run(state, kNollet, image, std::vector<uint8_t>(image.begin() + 16, image.end()));
}
BENCHMARK(BM_NolletLoad4MiB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PellanFlash256KiB(benchmark::State& state) {
    const std::vector<uint8_t> image = Image(16, kPellan.sent);
    Run(state, kPellan, image, std::vector<uint8_t>(image.begin() + 16, image.end()));
}
BENCHMARK(BM_PellanFlash256KiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
