// Path helpers over a path style, so that the Windows conventions the settings were written for
// and their POSIX twins go through the same code.
#pragma once

#include <string>
#include <string_view>

namespace sys {

struct PathStyle {
    char separator;   // '\\' or '/'
    bool ignoreCase;  // comparisons without regard to letter case
    bool drives;      // "C:" prefixes name volumes
};

inline constexpr PathStyle kWindowsStyle{'\\', true, true};
inline constexpr PathStyle kPosixStyle{'/', false, false};
// The style of the platform the program runs on.
const PathStyle& NativeStyle();

// Appends the separator unless the text already ends with one; an empty text becomes one separator.
std::string& AddSeparator(std::string& path, const PathStyle& style);

bool IsAbsolute(std::string_view path, const PathStyle& style);

// Resolves a path against a base directory into a full path; an absolute path stays as it is
// apart from folding. Components "." and ".." are folded; ".." never climbs above the root.
std::string FullPath(std::string_view path, std::string_view base, const PathStyle& style);

// Makes an absolute directory relative to a base directory: the longest shared leading part that
// ends just after a separator (whole names only) is replaced by one parent step per separator left
// in the base; nothing shared leaves the path unchanged; an empty result becomes ".".
std::string& RelativePath(std::string& path, std::string_view base, const PathStyle& style);

// True when `path` begins with `prefix`, compared as the style compares.
bool PathStartsWith(std::string_view path, std::string_view prefix, const PathStyle& style);

// The directory part of a path, separator included ("" when there is none).
std::string DirectoryOf(std::string_view path, const PathStyle& style);

}  // namespace sys
