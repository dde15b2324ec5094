// korvane-cli verify --against: two iNES images compared chip by chip, as Dump Cart compares its
// reads, for dumps of one cartridge made at different times.
#pragma once

#include <string>
#include <vector>

namespace cli {

inline constexpr const char* kAgainstOption = "--against";

enum class ImageComparison { kSame, kDifferent, kUnreadable };

// The lines to print go to `lines`: whether both images hold the same chips, mapper and
// mirroring, or that one of them cannot be read.
ImageComparison CompareImageFiles(const std::string& first, const std::string& second,
                                  std::vector<std::string>* lines);

}  // namespace cli
