// Disassemble: the input is what the user gives the command, as lines: the answer to the offset
// question, the answer to the address question, "y" to enable the invalid opcodes, then the bytes
// of the binary file (missing lines are empty answers).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "debug/c_disasm.h"
#include "fuzz_support.h"
#include "platform/sys/number.h"

namespace {

std::string_view TakeLine(std::string_view& rest) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest = fuzz::AsText(data, size);
    const std::string offsetAnswer(TakeLine(rest));
    const std::string addressAnswer(TakeLine(rest));
    const bool invalidOps = TakeLine(rest) == "y";
    const std::string binary(rest);

    // The command stops after a negative offset, so the rest is answered only when it will be
    // asked for (or, in stage 1, when the command asked for it after all).
    long long offset = 0;
    if (!sys::WholeNumber(offsetAnswer, sys::Notation::C, &offset)) offset = 0;

    fuzz::RunStaged(
        2,
        [&](harness::Harness& h, int stage) {
            h.WriteFile("code.bin", binary);
            h.user().SetDefaultQuestionAnswer(true, invalidOps ? ui::Answer::Yes : ui::Answer::No);
            h.AnswerFile(h.PathOf("code.bin"));
            h.AnswerPrompt(offsetAnswer);
            if (offset >= 0 || stage == 1) {
                h.AnswerPrompt(addressAnswer);
                h.AnswerFile(h.PathOf("listing.asm"));
            }
        },
        [&](harness::Harness& h) {
            const int result = CMD_DISASM();
            FUZZ_CHECK(h.ReadFile("code.bin") == binary, "the binary was changed");
            if (result != 1) return;
            const std::string listing = h.ReadFile("listing.asm");
            FUZZ_CHECK(listing.empty() || listing.back() == '\n',
                       "a listing that ends inside a line");
            FUZZ_CHECK(listing.find('\0') == std::string::npos, "a zero byte in the listing");
            for (size_t start = 0; start < listing.size();) {
                size_t end = listing.find('\n', start);
                FUZZ_CHECK(end - start + 1 <= disasm::kMaxLine,
                           "a listing line longer than the limit");
                start = end + 1;
            }
            // At most one line per byte of the binary.
            FUZZ_CHECK(static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n')) <=
                           binary.size(),
                       "more lines than bytes");
        });
    return 0;
}
