// Dump Cart through the virtual console with the bridge's cost model switched on: an MMC3
// cartridge of 512 KiB PRG, 256 KiB CHR and 8 KiB battery WRAM, read through its bank switching.
// Reports the simulated time of the stream against the device's own limit, the driver calls and
// the host's CPU time per MiB.
#include <benchmark/benchmark.h>

#include <ctime>

#include "commands/console_commands.h"
#include "harness.h"
#include "link/io.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/cartridge.h"

namespace {

// An iNES image: mapper 4, 32 x 16 KiB PRG, 32 x 8 KiB CHR, battery.
std::vector<uint8_t> Image() {
    std::vector<uint8_t> image = {'N', 'E', 'S', 0x1A, 32, 32, 0x42, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t x = 12345;
    image.resize(16 + 32 * 0x4000 + 32 * 0x2000);
    for (size_t i = 16; i < image.size(); ++i) {
        x = x * 1103515245u + 12345u;
        image[i] = static_cast<uint8_t>(x >> 16);
    }
    return image;
}

// Bytes of the stream: mirroring byte, three blocks with their headers, the end block.
constexpr size_t kStreamBytes = 1 + 3 + 512 * 1024 + 3 + 256 * 1024 + 3 + 8 * 1024 + 3;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_DumpCart(benchmark::State& state) {
    const std::vector<uint8_t> image = Image();
    double simulated = 0, limit = 0, calls = 0, cpu = 0;
    for (auto _ : state) {
        harness::Harness h;
        for (const char* dir : {"out/"}) h.MakeDir(dir);
        Path_PRG = Path_CHR = Path_WRAM = Path_NES = Path_CRC = h.PathOf("out/");
        SaveCRC = 1;
        SaveFiles = 1;
        MakeUnif = 0;
        h.WriteCatalogue();
        BuildCatalogue(h.PathOf("mappers.dat"), nullptr);
        h.WritePlugin("clear.bin", "clear");
        h.WritePlugin("nrom.bin", "dump_mmc3");  // the first dump row of the test catalogue
        std::string error, note;
        h.console().InsertCartridge(vcon::Cartridge::FromImage(image, &error, &note));
        h.console().RecordDataBytes(false);
        h.console().Costs().enabled = true;
        OpenPort();
        h.ChoosePlugin(0, 0);
        h.AnswerPrompt("bench");
        h.PressStatusOk();
        h.AnswerQuestion(ui::Answer::Yes);  // the battery question of the iNES writer
        uint64_t callsBefore = h.console().DriverCalls();
        double cpuBefore = CpuSeconds();
        int result = 0;
        h.Run([&] { result = CMD_DUMPCART(); });
        cpu = CpuSeconds() - cpuBefore;
        if (result != 1) state.SkipWithError("the dump failed");
        uint64_t start = 0, end = 0;
        for (const auto& r : h.console().Log())
            if (r.kind == vcon::Record::ProgramStart && r.text == "dump_mmc3") start = r.timeUs;
        for (const auto& e : h.user().Events())
            if (e.kind == ui::headless::Event::ListLine && e.text == "Dump complete!")
                end = e.timeUs;
        simulated = static_cast<double>(end - start) * 1e-6;
        limit = static_cast<double>(kStreamBytes) *
                static_cast<double>(h.console().Costs().deviceByteUs) * 1e-6;
        calls = static_cast<double>(h.console().DriverCalls() - callsBefore);
    }
    const double mib = static_cast<double>(kStreamBytes) / (1024.0 * 1024.0);
    state.counters["simulated_s"] = simulated;
    state.counters["device_limit_s"] = limit;
    state.counters["ratio"] = simulated / limit;
    state.counters["driver_calls"] = calls;
    state.counters["host_cpu_ms_per_MiB"] = cpu * 1000.0 / mib;
}
BENCHMARK(BM_DumpCart)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
