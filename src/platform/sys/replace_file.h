// Replacing a file's whole contents so that readers see either the old file or the new one.
#pragma once

#include <string>
#include <string_view>

namespace sys {

// Writes `data` to a fresh temporary file of a unique name in the same folder (created
// exclusively, so nothing planted under a fixed name is followed), then renames it over `path`.
// False, with `path` as it was and no temporary file left, when any step fails.
bool ReplaceFileContents(const std::string& path, std::string_view data);

}  // namespace sys
