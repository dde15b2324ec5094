// How a file chooser completes the name the user typed with its default extension; every
// backend's choosers follow these rules.
#pragma once

#include <string>

namespace ui {

// A file to save: the name gets the extension when it has none (no dot in the name).
std::string SavedName(const std::string& path, const std::string& extension);
// A file to open: the name as typed when that file exists; else, when it has no extension, the
// name with the extension (the chooser then requires that file to exist).
std::string OpenedName(const std::string& path, const std::string& extension);

}  // namespace ui
