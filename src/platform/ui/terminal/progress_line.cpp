/*
 * Builds the one-line text of a transfer display and prints nothing itself. FormatProgressLine
 * draws the bar and the percentage, then appends what FormatRate and FormatDuration return, each
 * only when its optional holds a value. No state is kept between calls.
 */
#include "platform/ui/terminal/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui::terminal {

std::string FormatRate(double bytesPerSecond) {
    char text[32];
    if (bytesPerSecond < 1024) {
        snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    } else if (bytesPerSecond < 1024.0 * 1024) {
        snprintf(text, sizeof text, "%.1f KB/s", bytesPerSecond / 1024);
    } else {
        snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / (1024.0 * 1024));
    }
    return text;
}

std::string FormatDuration(double seconds) {
    // Days of waiting are not shown more precisely than this.
    const double capped = std::min(std::max(seconds, 0.0), 359999.0);
    // Rounding up keeps 0.2 s at 0:01, so 0:00 appears only when nothing is left. The cap comes
    // out as 99:59:59, and 3723 gives 1:02:03.
    const long total = static_cast<long>(std::ceil(capped));
    char text[32];
    if (total >= 3600) {
        snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

std::string FormatProgressLine(int percent, std::optional<double> bytesPerSecond,
                               std::optional<double> secondsLeft) {
    percent = std::clamp(percent, 0, 100);
    // Integer division rounds down: 99 gives 2970 / 100 = 29 of the 30 places, so the bar is full
    // only at 100.
    const int filled = percent * kBarWidth / 100;
    std::string line = "[";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kBarWidth - filled), '-');
    char number[8];
    snprintf(number, sizeof number, "] %3d%%", percent);
    line += number;
    if (bytesPerSecond) line += "  " + FormatRate(*bytesPerSecond);
    if (secondsLeft) line += "  " + FormatDuration(*secondsLeft) + " left";
    return line;
}

}  // namespace ui::terminal
