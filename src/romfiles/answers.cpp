#include "romfiles/answers.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Decimal digits from `i` on, held at `cap` so that long runs cannot overflow.
long long ReadDigits(std::string_view text, size_t& i, long long cap) {
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = value > cap ? value : value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

int ParseMapperNumber(std::string_view answer) {
    size_t i = 0;
    while (i < answer.size() && IsBlank(answer[i])) ++i;
    bool negative = false;
    if (i < answer.size() && (answer[i] == '+' || answer[i] == '-')) negative = answer[i++] == '-';
    long long value = ReadDigits(answer, i, static_cast<long long>(INT_MAX) + 1);
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool ParseBankSize(std::string_view answer, long long* size) {
    std::string text(answer);
    const char* start = text.c_str();
    char* end = nullptr;
    long long value = strtoll(start, &end, 0);
    if (end == start) return false;
    *size = value;
    return true;
}

uint32_t ParseControllerMask(std::string_view answer) {
    uint32_t mask = 0;
    size_t i = 0;
    while (i < answer.size()) {
        while (i < answer.size() && IsBlank(answer[i])) ++i;
        if (i >= answer.size()) break;
        if (IsDigit(answer[i])) {
            long long n = ReadDigits(answer, i, 1000);
            if (n <= 31) mask |= uint32_t{1} << n;
        }
        while (i < answer.size() && !IsBlank(answer[i])) ++i;
    }
    return mask;
}
