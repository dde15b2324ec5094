// INI files with the behaviour of the Windows private-profile functions that the settings
// file was written for.
//
// Sections and keys are matched without regard to letter case. An integer is read from its
// leading decimal digits (no digits: 0). A string value is cut at `maxChars`. A write replaces the
// value in place, or adds the key at the end of its section, or adds the section at the end of the
// file; every other line stays byte for byte, and a file with CRLF line ends keeps them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sys {

class IniFile {
  public:
    // Reads the file; a missing or unreadable file gives an empty document.
    explicit IniFile(std::string path);

    bool Has(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                          size_t maxChars = 259) const;
    int GetInt(std::string_view section, std::string_view key, int fallback) const;

    void SetString(std::string_view section, std::string_view key, std::string_view value);
    void SetInt(std::string_view section, std::string_view key, int value);

    // Writes the document back; false when the file cannot be written (the old file is kept).
    bool Save() const;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    std::vector<std::string> lines_;  // without their line ends
    std::string eol_ = "\n";          // new files get the platform's line end
    bool finalEol_ = true;
};

}  // namespace sys
