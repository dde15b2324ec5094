/*
 * Turns typed prompt answers into numbers: the scanning itself is left to the sys helpers, while
 * the walk over list items and the bit limit are added here.
 */
#include "romfiles/answers.h"

#include "platform/sys/number.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

int ParseMapperNumber(std::string_view answer) {
    long long value = 0;
    sys::LeadingNumber(answer, sys::Notation::Decimal, &value);
    return sys::ClampToInt(value);
}

bool ParseBankSize(std::string_view answer, long long* size) {
    return sys::LeadingNumber(answer, sys::Notation::C, size);
}

uint32_t ParseControllerMask(std::string_view answer) {
    uint32_t mask = 0;
    size_t i = 0;
    while (i < answer.size()) {
        while (i < answer.size() && IsBlank(answer[i])) ++i;
        if (i >= answer.size()) break;
        sys::NumberScan item = sys::ScanNumber(answer, i, sys::Notation::Decimal, sys::Sign::None);
        // Shifting a 32-bit value by 32 or more is undefined, hence the limit: "0 3 40" gives 9.
        if (item.found && item.value <= 31) mask |= uint32_t{1} << item.value;
        while (i < answer.size() && !IsBlank(answer[i])) ++i;
    }
    return mask;
}
