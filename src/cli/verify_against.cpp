/*
 * Compares two iNES images by content and describes in words how they differ. CompareImageFiles
 * has both files loaded and parsed, hands the PRG and CHR data to the same readcmp functions that
 * Dump Cart uses for its repeated reads, then compares mapper and mirroring. Text goes to the
 * caller's list, and the verdict is the return value, which is worked out from whether that list
 * grew.
 */
#include "cli/verify_against.h"

#include "dumpdb/dumpdb_verify.h"
#include "dumpdb/read_compare.h"
#include "platform/sys/files.h"

namespace cli {
namespace {

constexpr size_t kMaxImageBytes = size_t{64} << 20;

// Adds one line to the list on failure and none on success, so the caller needs no message of its
// own.
bool Load(const std::string& path, dumpdb::Dumped* image, std::vector<std::string>* lines) {
    std::string bytes;
    std::string problem;
    if (sys::ReadRegularFile(path, kMaxImageBytes, &bytes) != sys::ReadStatus::kOk) {
        lines->push_back("Not compared: " + path + " cannot be read.");
        return false;
    }
    if (!dumpdb::ReadNesImage(bytes, image, &problem)) {
        lines->push_back("Not compared: " + path + ": " + problem + ".");
        return false;
    }
    return true;
}

const char* MirroringName(dumpdb::Mirroring m) {
    switch (m) {
        case dumpdb::Mirroring::kHorizontal:
            return "horizontal";
        case dumpdb::Mirroring::kVertical:
            return "vertical";
        case dumpdb::Mirroring::kFourScreen:
            return "four-screen";
        case dumpdb::Mirroring::kMapperControlled:
            return "mapper-controlled";
        case dumpdb::Mirroring::kUnknown:
            break;
    }
    return "unknown";
}

}  // namespace

ImageComparison CompareImageFiles(const std::string& first, const std::string& second,
                                  std::vector<std::string>* lines) {
    dumpdb::Dumped a, b;
    // Both are tried, so that one run names every image that cannot be read.
    const bool readA = Load(first, &a, lines);
    const bool readB = Load(second, &b, lines);
    if (!readA || !readB) return ImageComparison::kUnreadable;
    // Taken after both loads, because the verdict rests on growth from here: if the list held 2
    // lines and ends with 3, a difference was described. Each difference below must therefore add
    // a line, and nothing else may.
    const size_t before = lines->size();
    std::vector<std::string> present;
    // The members refer into a and b, so the chip data is not copied.
    const struct {
        const char* name;
        const std::string& first;
        const std::string& second;
    } chips[] = {{"PRG", a.prg, b.prg}, {"CHR", a.chr, b.chr}};
    for (const auto& chip : chips) {
        // An image without CHR ROM has none: CHR RAM is not a chip that was dumped.
        const readcmp::ChipComparison c =
            readcmp::Compare(!chip.first.empty(), chip.first, !chip.second.empty(), chip.second);
        if (!chip.first.empty() && !chip.second.empty()) present.push_back(chip.name);
        std::string line = readcmp::DescribeDifference(chip.name, c, "first image", "second image");
        if (!line.empty()) lines->push_back(line);
    }
    if (a.mapper != b.mapper)
        lines->push_back("The mapper differs: " + std::to_string(a.mapper) + " first image, " +
                         std::to_string(b.mapper) + " second image.");
    if (a.mirroring != b.mirroring)
        lines->push_back(std::string("The mirroring differs: ") + MirroringName(a.mirroring) +
                         " first image, " + MirroringName(b.mirroring) + " second image.");
    if (lines->size() != before) return ImageComparison::kDifferent;
    lines->push_back("Compared: " + readcmp::JoinChipNames(present) + " identical.");
    return ImageComparison::kSame;
}

}  // namespace cli
