// INI files with the behaviour of the Windows private-profile functions that the settings
// file was written for.
//
// Sections and keys are matched without regard to letter case. An integer is read from its
// leading decimal digits (no digits: 0). A string value ends at a CR or NUL inside its line and is
// cut at `maxChars`. A write replaces the value in place, or adds the key at the end of its
// section, or adds the section at the end of the file; every other line stays byte for byte, and a
// file with CRLF line ends keeps them. A value written reads back as it was written, except that
// it ends at its first CR, LF or NUL: values with outer blanks or quotes are written quoted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/files.h"

namespace sys {

// Larger files are not settings files; they are neither read nor replaced.
inline constexpr size_t kMaxIniBytes = size_t{1} << 20;

class IniFile {
  public:
    // Reads the file; a missing or unreadable file, one that is not a regular file, or one
    // larger than kMaxIniBytes gives an empty document (LoadStatus tells which).
    explicit IniFile(std::string path);

    ReadStatus LoadStatus() const { return status_; }

    bool Has(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                          size_t maxChars = 259) const;
    int GetInt(std::string_view section, std::string_view key, int fallback) const;

    void SetString(std::string_view section, std::string_view key, std::string_view value);
    void SetInt(std::string_view section, std::string_view key, int value);

    // Writes the document back; false when the file cannot be written, or when the file there
    // is one that could not be loaded (the old file is kept).
    bool Save() const;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    std::vector<std::string> lines_;  // without their line ends
    std::string eol_ = "\n";          // new files get the platform's line end
    bool finalEol_ = true;
    ReadStatus status_ = ReadStatus::kMissing;
};

}  // namespace sys
