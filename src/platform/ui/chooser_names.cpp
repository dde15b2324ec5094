/*
 * Completes typed names from their text alone when saving, and after a look at the disk when
 * opening.
 */
#include "platform/ui/chooser_names.h"

#include <filesystem>
#include <system_error>

namespace ui {
namespace {

// Only the last path component counts: "maps.v2/town" has no extension, while ".town" and "town."
// have one.
bool HasExtension(const std::string& path) {
    return std::filesystem::path(path).filename().string().find('.') != std::string::npos;
}

// A pattern such as "*" stands for any extension: there is nothing to add.
bool IsWildcard(const std::string& extension) {
    return extension.find_first_of("*?") != std::string::npos;
}

}  // namespace

std::string SavedName(const std::string& path, const std::string& extension) {
    if (path.empty() || extension.empty() || HasExtension(path)) return path;
    return path + "." + extension;
}

std::string OpenedName(const std::string& path, const std::string& extension) {
    if (path.empty() || extension.empty() || IsWildcard(extension)) return path;
    // With the error code, a lookup that fails counts as a missing file instead of throwing.
    std::error_code error;
    if (std::filesystem::exists(path, error)) return path;
    return SavedName(path, extension);
}

}  // namespace ui
