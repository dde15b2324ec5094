#include "vcon/debugger.h"

#include "m6502/opcodes.h"

#include "vcon/cartridge.h"
#include "vcon/console.h"
#include "vcon/nes_bus.h"

namespace vcon {

using namespace debugger;

namespace {

constexpr int kLines = 8;                // instructions on each side of the pointer
constexpr int kLeadIn = 48;              // how far back the lines before the pointer are looked for
constexpr uint64_t kSliceCycles = 2000;  // a run checks the host and lets time pass this often
constexpr uint64_t kCpuHz = 1789773;

uint16_t Word(uint8_t low, uint8_t high) {
    return static_cast<uint16_t>(low | high << 8);
}
uint8_t Low(unsigned value) {
    return static_cast<uint8_t>(value & 0xFF);
}
uint8_t High(unsigned value) {
    return static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The program under test: its CPU on the NES map, the breakpoint and the memory pointer that the
// disassembly reads from.
struct Session {
    explicit Session(Console& console)
        : bus(console.AsDevice().Ram(), [&console] { return console.Cart(); }), cpu(bus) {}

    // As at power-on: registers clear, S at $FD and I set by the RESET sequence, PC from the
    // reset vector.
    void PowerUp() {
        CpuRegisters r;
        r.s = 0x00;
        r.p = 0x24;
        cpu.SetRegisters(r);
        cpu.SetCycles(0);
        cpu.Reset();
        breakpoint = pointer = cpu.Registers().pc;
    }

    void Step() {
        bus.SetCycles(cpu.Cycles());
        cpu.Step();
        cpu.SetCycles(cpu.Cycles() + bus.TakeStallCycles());
    }

    // One instruction of a run; why the run stops, or 0.
    uint8_t RunOne(bool hostHalted) {
        if (hostHalted) return kHaltedByHost;
        if (cpu.Halted()) return kHaltOpcode;
        Step();
        if (cpu.Halted()) return kHaltOpcode;
        if (cpu.Registers().pc == breakpoint) return kBreakpoint;
        return 0;
    }

    // How many bytes before `end` hold the eight instructions that end just there: the first
    // start, from far back on, whose instructions meet `end` exactly. Code resynchronises after a
    // few instructions, so a far start rarely goes wrong. Eight bytes when none meets it.
    int BytesBefore(uint16_t end, bool invalidOps) const {
        uint8_t lengths[kLeadIn];
        for (int i = 0; i < kLeadIn; ++i)
            lengths[i] = static_cast<uint8_t>(
                InstructionLength(bus.Peek(static_cast<uint16_t>(end - kLeadIn + i)), invalidOps));
        for (int back = kLeadIn; back >= kLines; --back) {
            int starts[kLeadIn];
            int count = 0, position = kLeadIn - back;
            while (position < kLeadIn) {
                starts[count++] = position;
                position += lengths[position];
            }
            if (position == kLeadIn && count >= kLines) return kLeadIn - starts[count - kLines];
        }
        return kLines;
    }

    NesBus bus;
    Cpu6502 cpu;
    uint16_t breakpoint = 0;
    uint16_t pointer = 0;
};

// Whether the host sent the halt byte; anything else that comes during a run is dropped.
bool HaltRequested(Device& d) {
    Device::ReceiveAwaiter poll = d.Receive();
    return poll.await_ready() && poll.await_resume() == kHalt;
}

}  // namespace

DeviceTask RunDebugger(Console& console) {
    Device& d = console.AsDevice();
    Session s(console);
    s.PowerUp();
    for (;;) {
        const uint8_t command = co_await d.Receive();
        switch (command) {
            case kStep:
                s.Step();
                d.Send(s.cpu.Halted() ? kHaltOpcode : 0);
                break;
            case kSetRegisters: {
                CpuRegisters r;
                r.a = co_await d.Receive();
                r.x = co_await d.Receive();
                r.y = co_await d.Receive();
                r.p = co_await d.Receive();
                r.s = co_await d.Receive();
                const uint8_t pcLow = co_await d.Receive();
                r.pc = Word(pcLow, co_await d.Receive());
                const uint8_t breakLow = co_await d.Receive();
                s.breakpoint = Word(breakLow, co_await d.Receive());
                s.cpu.SetRegisters(r);
                break;
            }
            case kGetRegisters: {
                const CpuRegisters& r = s.cpu.Registers();
                s.bus.SetCycles(s.cpu.Cycles());
                const uint32_t left = s.bus.CyclesLeftInPhase();
                for (uint8_t b : {r.a, r.x, r.y, r.p, r.s, Low(r.pc), High(r.pc), Low(s.breakpoint),
                                  High(s.breakpoint), Low(left), High(left),
                                  static_cast<uint8_t>(s.bus.Rendering() ? kRenderBit : 0)})
                    d.Send(b);
                break;
            }
            case kDisassemble:
            case kDisassembleAll: {
                // The memory just before the pointer, then the eight instructions from it, each
                // as its opcode, its length and its operand bytes; then an end byte. The pointer
                // is left after the last instruction.
                const bool all = command == kDisassembleAll;
                const int before = s.BytesBefore(s.pointer, all);
                d.Send(static_cast<uint8_t>(before));
                for (int i = before; i > 0; --i)
                    d.Send(s.bus.Peek(static_cast<uint16_t>(s.pointer - i)));
                for (int line = 0; line < kLines; ++line) {
                    const uint8_t opcode = s.bus.Peek(s.pointer);
                    const int length = InstructionLength(opcode, all);
                    d.Send(opcode);
                    d.Send(static_cast<uint8_t>(length));
                    for (int k = 1; k < length; ++k)
                        d.Send(s.bus.Peek(static_cast<uint16_t>(s.pointer + k)));
                    s.pointer = static_cast<uint16_t>(s.pointer + length);
                }
                d.Send(0);
                break;
            }
            case kDump: {
                const uint8_t low = co_await d.Receive();
                const uint16_t from = Word(low, co_await d.Receive());
                const uint8_t count = co_await d.Receive();
                for (int i = 0; i < count; ++i) d.Send(s.bus.Peek(static_cast<uint16_t>(from + i)));
                break;
            }
            case kGetPointer:
                d.Send(Low(s.pointer));
                d.Send(High(s.pointer));
                break;
            case kSetPointer: {
                const uint8_t low = co_await d.Receive();
                s.pointer = Word(low, co_await d.Receive());
                break;
            }
            case kNmi:
                s.cpu.Nmi();
                break;
            case kReset:
                s.cpu.Reset();
                break;
            case kIrq:
                s.cpu.Irq();
                break;
            case kPoke: {
                const uint8_t low = co_await d.Receive();
                const uint16_t address = Word(low, co_await d.Receive());
                const uint8_t value = co_await d.Receive();
                s.bus.SetCycles(s.cpu.Cycles());
                s.bus.Poke(address, value);
                break;
            }
            case kBanks: {
                // Per 8 KiB PRG window: its bank number (8 KiB units, low byte first) and its
                // first six bytes; per 1 KiB CHR window: its bank number (1 KiB units) and its
                // first two bytes.
                Cartridge* cart = console.Cart();
                for (unsigned window = 0; window < 4; ++window) {
                    const uint16_t at = static_cast<uint16_t>(0x8000 + window * 0x2000);
                    const uint32_t bank = cart ? cart->PrgOffsetOf(at) / 0x2000 : 0;
                    d.Send(Low(bank));
                    d.Send(High(bank));
                    for (int i = 0; i < 6; ++i) d.Send(s.bus.Peek(static_cast<uint16_t>(at + i)));
                }
                for (unsigned window = 0; window < 8; ++window) {
                    const uint16_t at = static_cast<uint16_t>(window * 0x400);
                    const uint32_t bank = cart ? cart->ChrOffsetOf(at) / 0x400 : 0;
                    d.Send(Low(bank));
                    d.Send(High(bank));
                    for (int i = 0; i < 2; ++i)
                        d.Send(cart ? cart->PpuRead(static_cast<uint16_t>(at + i)) : 0);
                }
                break;
            }
            case kRun: {
                // Slices of instructions at the CPU's speed; between two instructions the halt
                // byte is looked for. At least one instruction runs, so a run that stopped at the
                // breakpoint can go on from there.
                const uint64_t startCycles = s.cpu.Cycles();
                const uint64_t startUs = d.DeviceTimeUs();
                uint8_t result = 0;
                for (;;) {
                    const uint64_t sliceEnd = s.cpu.Cycles() + kSliceCycles;
                    while (result == 0 && s.cpu.Cycles() < sliceEnd)
                        result = s.RunOne(HaltRequested(d));
                    if (result != 0) break;
                    const uint64_t dueUs =
                        startUs + (s.cpu.Cycles() - startCycles) * 1'000'000 / kCpuHz;
                    const uint64_t now = d.DeviceTimeUs();
                    co_await d.Delay(dueUs > now ? dueUs - now : 1);
                }
                d.Send(result);
                break;
            }
            default:  // the halt byte outside a run, and anything unknown, are ignored
                break;
        }
    }
}

}  // namespace vcon
