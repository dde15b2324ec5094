// Disassembling 64 KiB of code: the decoder alone, the listing written to a file, and the whole
// pass from an input file to a listing file. Random bytes reach every opcode and mode; the
// argument is the invalid-opcode option.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "debug/c_disasm.h"
#include "m6502/opcodes.h"

namespace {

// Three benchmarks time successive amounts of work on the same 64 KiB: decoding in memory, then
// writing the listing, then reading the input from a file as well. Each one builds its input and
// opens its temporary files before the timed loop, so only the repeated work is measured. A file
// that cannot be opened, or a pass that fails, ends that benchmark with an error instead of a
// figure.
struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

constexpr size_t kSize = 0x10000;

// The fixed seed gives the same bytes on every run, so figures from different runs stay
// comparable.
std::vector<unsigned char> RandomCode() {
    std::mt19937 random(6502);
    std::vector<unsigned char> code(kSize);
    for (unsigned char& byte : code) byte = static_cast<unsigned char>(random());
    return code;
}

void BM_Decode64K(benchmark::State& state) {
    std::vector<unsigned char> code = RandomCode();
    bool invalidOps = state.range(0) != 0;
    for (auto _ : state) {
        unsigned sum = 0;
        // Steps by instruction length, so the loop ends only if Decode returns at least 1 for
        // every opcode.
        for (size_t at = 0; at < kSize;) {
            // The operand index wraps: at 0xFFFF the next two bytes come from 0x0000 and 0x0001,
            // not from past the vector.
            Instruction ins = Decode(static_cast<unsigned>(at), code[at], code[(at + 1) % kSize],
                                     code[(at + 2) % kSize], invalidOps);
            sum += ins.value;
            at += ins.length;
        }
        // Uses the sum, so that the compiler cannot drop the decoding as dead work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_Listing64K(benchmark::State& state) {
    std::vector<unsigned char> code = RandomCode();
    bool invalidOps = state.range(0) != 0;
    File out(std::tmpfile());
    if (!out) return state.SkipWithError("no temporary file");
    for (auto _ : state) {
        // Each pass overwrites the last listing, so the file does not grow with the iteration
        // count.
        std::rewind(out.get());
        if (!disasm::WriteListing(out.get(), code.data(), code.size(), 0x0000, invalidOps))
            return state.SkipWithError("writing failed");
    }
    // Counts input bytes, 65536 a pass, not the listing's text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_FileToListing64K(benchmark::State& state) {
    std::vector<unsigned char> code = RandomCode();
    bool invalidOps = state.range(0) != 0;
    File in(std::tmpfile());
    File out(std::tmpfile());
    if (!in || !out) return state.SkipWithError("no temporary file");
    std::fwrite(code.data(), 1, code.size(), in.get());
    for (auto _ : state) {
        // A new vector each pass keeps its allocation within the measured time.
        std::vector<unsigned char> read;
        std::rewind(out.get());
        if (!disasm::ReadCode(in.get(), 0, disasm::BytesWanted(0x0000), &read) ||
            !disasm::WriteListing(out.get(), read.data(), read.size(), 0x0000, invalidOps))
            return state.SkipWithError("reading or writing failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

}  // namespace

BENCHMARK(BM_Decode64K)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Listing64K)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileToListing64K)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
