// Runs a program on the emulated bridge: this process holds the device (a virtual console with a
// chosen cartridge behind channel A, on the real clock) and starts the program, which finds the
// bridge on its USB bus through umockdev. For trying the desktop client or korvane-cli by hand;
// scripts/try-usb.sh runs it under umockdev's preload library.
//
//   usbemu_host [--cartridge IMAGE] [--bios N] [--paced] -- PROGRAM [ARGS...]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "emulated_bridge.h"
#include "vcon/console.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: usbemu_host [--cartridge IMAGE] [--bios N] [--paced] -- PROGRAM [ARGS...]\n"
        "  --cartridge IMAGE  the iNES image in the console's slot\n"
        "  --bios N           the BIOS version the console reports (default 4)\n"
        "  --paced            the console sends at the cost model's rate\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cartridge;
    unsigned bios = 4;
    bool paced = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--cartridge" && i + 1 < argc) {
            cartridge = argv[++i];
        } else if (a == "--bios" && i + 1 < argc) {
            bios = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--paced") {
            paced = true;
        } else {
            return Usage();
        }
    }
    if (i >= argc) return Usage();

    vcon::Console console;
    console.SetBiosVersion(bios);
    console.RecordDataBytes(false);
    if (!cartridge.empty()) {
        std::string error;
        if (!console.LoadCartridge(cartridge, &error)) {
            std::fprintf(stderr, "usbemu_host: %s\n", error.c_str());
            return 2;
        }
    }
    if (paced) {
        // Only the device's own pace: the USB costs are the real stack's.
        vcon::CostModel& costs = console.Costs();
        costs.enabled = true;
        costs.callUs = 0;
        costs.writeUs = 0;
    }
    usbemu::EmulatedBridge bridge(console, nullptr);
    if (!bridge.Ready()) {
        std::fprintf(stderr, "usbemu_host: %s\n", bridge.Error().c_str());
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[i], argv + i);
        std::fprintf(stderr, "usbemu_host: cannot run %s: %s\n", argv[i], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return 2;
    const usbemu::ChipCounters c = bridge.Counters();
    std::fprintf(stderr, "usbemu_host: %llu control, %llu IN, %llu OUT transfers\n",
                 static_cast<unsigned long long>(c.controlTransfers),
                 static_cast<unsigned long long>(c.inTransfers),
                 static_cast<unsigned long long>(c.outTransfers));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
