// The text of the terminal's progress bar: the bar, the percentage, the transfer rate and the time
// left, in one line that is redrawn in place.
#pragma once

#include <optional>
#include <string>

namespace ui::terminal {

// Characters of the bar between its brackets.
inline constexpr int kBarWidth = 30;

// "[##########--------------------]  33%  12.5 KB/s  0:04 left"; the rate and the time left are
// left out when unknown. `percent` is held to 0-100.
std::string FormatProgressLine(int percent, std::optional<double> bytesPerSecond,
                               std::optional<double> secondsLeft);

// "512 B/s", "12.5 KB/s", "1.2 MB/s" (units of 1024).
std::string FormatRate(double bytesPerSecond);
// "0:04", "12:30", "1:02:03"; rounded up to whole seconds.
std::string FormatDuration(double seconds);

}  // namespace ui::terminal
