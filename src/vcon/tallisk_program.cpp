/*
 * Answers one-byte commands that read, write and summarize the console's address space, and
 * separately runs cartridge code on an emulated 6502. Each of the two coroutines makes its own
 * NesBus over the same RAM and cartridge slot, so RAM carries over between them but PPU and
 * controller state does not. The command loop keeps its bus for the whole run, so a PPU address
 * set by store commands holds for later reads. Call counts, custom data and code start addresses
 * live in persistent console slots.
 */
#include "vcon/tallisk_program.h"

#include <array>
#include <memory>

#include "vcon/cartridge.h"
#include "vcon/console.h"
#include "vcon/cpu/cpu6502.h"
#include "vcon/nes_bus.h"

namespace vcon {
namespace {

constexpr int kChrWindows = 8;
constexpr uint16_t kChrWindowBytes = 0x400;
constexpr int kPrgSlots = 10;
constexpr uint16_t kPrgFirstSlot = 0x6000;
constexpr int kRecordBytes = 32;
// The bank count less one is sent as a single byte, so 256 is the most it can express.
constexpr uint32_t kMaxBanks = 256;

constexpr uint64_t kCpuHz = 1789773;
constexpr uint64_t kSliceCycles = 2000;

// Callers receive the low byte in a statement of its own, because C++ leaves the order of argument
// evaluation open and two receives in one call could swap the bytes.
uint16_t Word(uint8_t low, uint8_t high) {
    return static_cast<uint16_t>(low | high << 8);
}

// The standard reflected CRC-32, as in zlib: the ASCII digits 1 to 9 give 0xCBF43926.
uint32_t Crc32(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A 32-byte record of 4 KiB: its first 32 bytes, or its CRC-32 (low byte first) and its first
// 28 bytes.
std::array<uint8_t, kRecordBytes> Record(const uint8_t* bytes, bool crc) {
    std::array<uint8_t, kRecordBytes> r{};
    int at = 0;
    if (crc) {
        const uint32_t sum = Crc32(bytes, kTalliskBankBytes);
        for (int k = 0; k < 4; ++k) r[at++] = static_cast<uint8_t>(sum >> (8 * k));
    }
    for (int k = 0; at < kRecordBytes; ++k) r[at++] = bytes[k];
    return r;
}

// The result is from 1 to 256, even without a cartridge, so callers can divide by it and subtract
// one from it. A partial bank at the end is not counted.
uint32_t BankCount(const Cartridge* cart) {
    if (!cart) return 1;
    const uint32_t banks = static_cast<uint32_t>(cart->Prg().size() / kTalliskBankBytes);
    return banks == 0 ? 1 : banks > kMaxBanks ? kMaxBanks : banks;
}

template <class T>
T& Kept(Console& console, const char* key) {
    std::shared_ptr<void>& slot = console.Persistent(key);
    if (!slot) slot = std::make_shared<T>();
    return *std::static_pointer_cast<T>(slot);
}

DeviceTask Tallisk(Console& console) {
    Device& d = console.AsDevice();
    NesBus bus(d.Ram(), [&console] { return console.Cart(); });
    bool crcRecords = false;  // the form of the slot records last asked for
    for (;;) {
        const uint8_t command = co_await d.Receive();
        switch (command) {
            case 0x01: {
                const uint8_t low = co_await d.Receive();
                const uint16_t address = Word(low, co_await d.Receive());
                const uint8_t value = co_await d.Receive();
                // These two bytes go unused but must be taken, or they would be read as the next
                // commands.
                co_await d.Receive();
                co_await d.Receive();
                bus.Poke(address, value);  // one store of the plugin's, never back to back
                break;
            }
            case 0x02: {
                const uint8_t low = co_await d.Receive();
                d.Send(bus.Read(Word(low, co_await d.Receive())));
                break;
            }
            case 0x03:
            case 0x04: {
                const bool high = command == 0x04;
                crcRecords = (co_await d.Receive()) != 0;
                // The slot is asked after the last receive, and nothing suspends before the
                // pointer's final use.
                Cartridge* cart = console.Cart();
                const uint16_t tileBytes = high ? 512 : 256;
                for (int window = 0; window < kChrWindows; ++window) {
                    const uint16_t at = static_cast<uint16_t>(window * kChrWindowBytes);
                    for (uint16_t k = 0; k < tileBytes; ++k)
                        d.Send(cart ? cart->PpuRead(static_cast<uint16_t>(at + k)) : 0);
                }
                std::array<uint8_t, kTalliskBankBytes> slot;
                // Command 0x03 samples every other 4 KiB slot ($6000, $8000, up to $E000), 0x04
                // all ten. With the CHR bytes and the nametable byte the replies are 2048 + 160 +
                // 1 = 2209 and 4096 + 320 + 1 = 4417 bytes.
                for (int s = 0; s < kPrgSlots; s += high ? 1 : 2) {
                    const uint16_t at = static_cast<uint16_t>(kPrgFirstSlot + s * 0x1000);
                    for (uint16_t k = 0; k < kTalliskBankBytes; ++k)
                        slot[k] = bus.Peek(static_cast<uint16_t>(at + k));
                    for (uint8_t b : Record(slot.data(), crcRecords)) d.Send(b);
                }
                d.Send(cart ? cart->NametablePages() : 0);
                break;
            }
            case 0x05: {
                const uint8_t low = co_await d.Receive();
                const uint16_t start = Word(low, co_await d.Receive());
                const uint8_t sizeLow = co_await d.Receive();
                const uint16_t size = Word(sizeLow, co_await d.Receive());
                const uint32_t count = size == 0 ? 0x10000 : size;
                for (uint32_t k = 0; k < count; ++k)
                    d.Send(bus.Read(static_cast<uint16_t>(start + k)));
                break;
            }
            case 0x06:
            case 0x07:
            case 0x08:
                ++TalliskOf(console).customCalls[command - 0x06];
                break;
            case 0x09:
                d.Send(static_cast<uint8_t>(BankCount(console.Cart()) - 1));
                break;
            case 0x0A: {
                const uint8_t bank = co_await d.Receive();
                const Cartridge* cart = console.Cart();
                std::array<uint8_t, kTalliskBankBytes> bytes{};
                if (cart) {
                    const std::vector<uint8_t>& prg = cart->Prg();
                    // Bank numbers past the end wrap: with 32 banks, 40 reads bank 8. Bytes beyond
                    // the PRG stay zero.
                    const size_t from = (bank % BankCount(cart)) * size_t{kTalliskBankBytes};
                    for (size_t k = 0; k < kTalliskBankBytes && from + k < prg.size(); ++k)
                        bytes[k] = prg[from + k];
                }
                for (uint8_t b : Record(bytes.data(), crcRecords)) d.Send(b);
                break;
            }
            case 0x0B: {
                const std::vector<uint8_t> data = TalliskOf(console).customData;
                const size_t count = data.size() > 0xFFFFFF ? 0xFFFFFF : data.size();
                // The length goes first, low byte first: 0x012345 is sent as 0x45 0x23 0x01, and
                // empty data as three zeros.
                for (int k = 0; k < 3; ++k) d.Send(static_cast<uint8_t>(count >> (8 * k)));
                for (size_t k = 0; k < count; ++k) d.Send(data[k]);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

TalliskRecord& TalliskOf(Console& console) {
    return Kept<TalliskRecord>(console, "tallisk");
}

std::vector<uint16_t>& CodeStartsOf(Console& console) {
    return Kept<std::vector<uint16_t>>(console, "code starts");
}

DeviceTask RunCartridgeCode(Console& console, uint16_t address) {
    CodeStartsOf(console).push_back(address);
    Device& d = console.AsDevice();
    NesBus bus(d.Ram(), [&console] { return console.Cart(); });
    Cpu6502 cpu(bus);
    CpuRegisters r;
    r.pc = address;
    cpu.SetRegisters(r);
    const uint64_t startUs = d.DeviceTimeUs();
    // Slices of instructions at the CPU's speed; what the host sends meanwhile is dropped. A
    // halting opcode stops the CPU until the next reset.
    while (!cpu.Halted()) {
        // Calling the awaiter's functions directly takes the waiting bytes without suspending; a
        // co_await would hold the CPU until the host sent something.
        for (Device::ReceiveAwaiter poll = d.Receive(); poll.await_ready();) poll.await_resume();
        const uint64_t sliceEnd = cpu.Cycles() + kSliceCycles;
        while (!cpu.Halted() && cpu.Cycles() < sliceEnd) {
            // The bus derives the vertical blank and the DMA's odd-cycle wait from this count, so
            // it is set before each instruction.
            bus.SetCycles(cpu.Cycles());
            cpu.Step();
            // Sprite DMA adds 513 or 514 cycles on top of the instruction's own.
            cpu.SetCycles(cpu.Cycles() + bus.TakeStallCycles());
        }
        // Measuring from the start rather than from the last slice keeps rounding from adding up.
        // 2000 cycles are due at 1117 us.
        const uint64_t dueUs = startUs + cpu.Cycles() * 1'000'000 / kCpuHz;
        const uint64_t now = d.DeviceTimeUs();
        // Even when running late it waits 1 us, so each slice gives up control.
        co_await d.Delay(dueUs > now ? dueUs - now : 1);
    }
    // Returning would end the task, so a halted program stays here and discards input.
    for (;;) co_await d.Receive();
}

void RegisterTalliskPrograms() {
    RegisterProgram("tallisk", Tallisk);
}

}  // namespace vcon
