// Dump Cart and an NSF upload over the real USB stack: the program's libftdi backend, libftdi1
// and libusb on the emulated bridge (umockdev), on the real clock, with the console sending at
// the cost model's rate. The files (and what the console's player got) must hold what was sent,
// or the run fails without figures. Reports the time against the device's or the bus's limit,
// the USB transfers, and CPU per MiB: the client's thread (libftdi, libusb and umockdev's
// forwarding of its requests) apart from the rest of the process (the emulated device).
//
// Run under umockdev: tests/usbemu/run_under_umockdev.sh build/bench/usb/korvane_usb_bench
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commands/c_playnsf.h"
#include "commands/console_commands.h"
#include "emulated_bridge.h"
#include "harness.h"
#include "link/io.h"
#include "platform/bridge/bridge.h"
#include "platform/bridge/ftdi/ftdi_driver.h"
#include "startup/device_choice.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "support/dump_cartridge.h"
#include "vcon/cartridge.h"
#include "vcon/nsf_player.h"

namespace {

using Bytes = std::vector<uint8_t>;

using bench::kStreamBytes;
constexpr size_t kNsfData = 32 * 1024;

Bytes Pattern(size_t n, uint32_t x) {
    Bytes out(n);
    for (uint8_t& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A harness on the real clock whose link goes over USB to the emulated bridge, the console
// paced by the cost model (its USB costs are the real stack's, so those are off).
struct UsbRig {
    UsbRig() {
        sys::SetClock(nullptr);
        h.console().RecordDataBytes(false);
        vcon::CostModel& costs = h.console().Costs();
        costs.enabled = true;
        costs.callUs = 0;
        costs.writeUs = 0;
        bridge = std::make_unique<usbemu::EmulatedBridge>(h.console(), nullptr);
        driver = MakeFtdiDriver();
        SetDriverOverride(driver.get());
        bridge::SetDriver(driver.get());
    }
    ~UsbRig() {
        ClosePort();
        SetDriverOverride(nullptr);
        bridge::SetDriver(nullptr);
    }
    uint64_t Transfers() const {
        const usbemu::ChipCounters c = bridge->Counters();
        return c.controlTransfers + c.inTransfers + c.outTransfers;
    }

    harness::Harness h;
    std::unique_ptr<usbemu::EmulatedBridge> bridge;
    std::unique_ptr<bridge::Driver> driver;
};

// Runs the command; client and rest-of-process CPU seconds go to the counters' inputs.
bool Timed(UsbRig& rig, int (*command)(), double* clientCpu, double* otherCpu) {
    const double thread0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    int result = 0;
    rig.h.Run([&] { result = command(); });
    *clientCpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    *otherCpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - process0 - *clientCpu;
    return result == 1;
}

void BM_UsbDumpCart(benchmark::State& state) {
    const Bytes image = bench::DumpImage();
    double seconds = 0, limit = 0, transfers = 0, client = 0, other = 0;
    for (auto _ : state) {
        UsbRig rig;
        harness::Harness& h = rig.h;
        if (!rig.bridge->Ready()) {
            state.SkipWithError(rig.bridge->Error().c_str());
            return;
        }
        if (std::string wrong = bench::PrepareDump(h); !wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            return;
        }
        if (OpenPort() != 1) {
            state.SkipWithError("the link did not open over USB");
            return;
        }
        const uint64_t transfers0 = rig.Transfers();
        if (!Timed(rig, &CMD_DUMPCART, &client, &other)) {
            state.SkipWithError("the dump failed");
            return;
        }
        state.PauseTiming();
        if (std::string wrong = bench::CheckDumpFiles(h, image); !wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            return;
        }
        state.ResumeTiming();
        uint64_t start = 0, end = 0;
        rig.bridge->Locked([&] {
            for (const auto& r : h.console().Log())
                if (r.kind == vcon::Record::ProgramStart && r.text == "dump_mmc3") start = r.timeUs;
            return 0;
        });
        for (const auto& e : h.user().Events())
            if (e.kind == ui::headless::Event::ListLine && e.text == "Dump complete!")
                end = e.timeUs;
        seconds = static_cast<double>(end - start) * 1e-6;
        limit = static_cast<double>(kStreamBytes) *
                static_cast<double>(h.console().Costs().deviceByteUs) * 1e-6;
        transfers = static_cast<double>(rig.Transfers() - transfers0);
    }
    const double mib = static_cast<double>(kStreamBytes) / (1024.0 * 1024.0);
    state.counters["seconds"] = seconds;
    state.counters["device_limit_s"] = limit;
    state.counters["ratio"] = seconds / limit;
    state.counters["within_1_05x"] = seconds <= 1.05 * limit ? 1 : 0;
    state.counters["usb_transfers"] = transfers;
    state.counters["client_cpu_ms_per_MiB"] = client * 1000.0 / mib;
    state.counters["emulator_cpu_ms_per_MiB"] = other * 1000.0 / mib;
}
BENCHMARK(BM_UsbDumpCart)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

Bytes Nsf() {
    Bytes f(128, 0);
    f[6] = 3;
    f[7] = 1;
    const uint8_t addresses[] = {0x00, 0x80, 0x00, 0x80, 0x03, 0x80};
    std::copy(std::begin(addresses), std::end(addresses), f.begin() + 8);
    const Bytes data = Pattern(kNsfData, 99);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

void BM_UsbNsfUpload(benchmark::State& state) {
    const Bytes nsf = Nsf();
    double seconds = 0, limit = 0, transfers = 0, client = 0, other = 0;
    for (auto _ : state) {
        UsbRig rig;
        harness::Harness& h = rig.h;
        if (!rig.bridge->Ready()) {
            state.SkipWithError(rig.bridge->Error().c_str());
            return;
        }
        h.WriteFile("bench.nsf", std::string(nsf.begin(), nsf.end()));
        if (OpenPort() != 1) {
            state.SkipWithError("the link did not open over USB");
            return;
        }
        h.AnswerFile(h.PathOf("bench.nsf"));
        h.user().InModal(nsf_ids::kResource,
                         [](ui::Window w) { ui::UserClick(w, nsf_ids::kExit); });
        const uint64_t transfers0 = rig.Transfers();
        if (!Timed(rig, &CMD_PLAYNSF, &client, &other)) {
            state.SkipWithError("Play NSF failed");
            return;
        }
        state.PauseTiming();
        bool good = false;
        uint64_t done = 0;
        rig.bridge->Locked([&] {
            const vcon::NsfUpload& u = vcon::NsfPlayerOf(h.console()).upload;
            good =
                u.complete && u.length == kNsfData && u.data == Bytes(nsf.begin() + 128, nsf.end());
            done = u.doneUs;
            return 0;
        });
        if (!good) {
            state.SkipWithError("the console's player did not get the file");
            return;
        }
        state.ResumeTiming();
        uint64_t start = 0;
        for (const auto& e : h.user().Events())
            if (e.kind == ui::headless::Event::ListLine &&
                e.text == "Setting USB Korvane to NSF player mode...")
                start = e.timeUs;
        seconds = static_cast<double>(done - start) * 1e-6;
        // Towards the device the bus carries 19 packets of 64 bytes a frame.
        const double bytes = 1 + 6 + 3 + 8 + 2 + static_cast<double>(kNsfData);
        limit = bytes / (19.0 * 64.0) * 1e-3;
        transfers = static_cast<double>(rig.Transfers() - transfers0);
    }
    const double mib = static_cast<double>(kNsfData) / (1024.0 * 1024.0);
    state.counters["seconds"] = seconds;
    state.counters["bus_limit_s"] = limit;
    state.counters["ratio"] = seconds / limit;
    state.counters["usb_transfers"] = transfers;
    state.counters["client_cpu_ms_per_MiB"] = client * 1000.0 / mib;
    state.counters["emulator_cpu_ms_per_MiB"] = other * 1000.0 / mib;
}
BENCHMARK(BM_UsbNsfUpload)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
