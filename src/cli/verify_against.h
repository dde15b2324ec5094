// korvane-cli verify --against: two iNES images compared chip by chip, as Dump Cart compares its
// reads, for dumps of one cartridge made at different times.
#pragma once

#include <string>
#include <vector>

namespace cli {

inline constexpr const char* kAgainstOption = "--against";

// The lines to print go to `lines`; true when both images were read and hold the same chips,
// mapper and mirroring.
bool CompareImageFiles(const std::string& first, const std::string& second,
                       std::vector<std::string>* lines);

}  // namespace cli
