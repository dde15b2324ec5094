#include "platform/sys/path.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace sys {
namespace {

char Fold(char c, const PathStyle& style) {
    if (style.ignoreCase && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

bool SameChar(char a, char b, const PathStyle& style) {
    return Fold(a, style) == Fold(b, style);
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "X:" at the start of the text, with or without a separator after it.
bool HasDrive(std::string_view path, const PathStyle& style) {
    return style.drives && path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

// Length of the part that ".." can never climb above: "X:\", "\\server\share\", a leading
// separator, or a bare "X:"; 0 for a relative path.
size_t RootLength(std::string_view path, const PathStyle& style) {
    const char sep = style.separator;
    if (HasDrive(path, style)) return path.size() > 2 && path[2] == sep ? 3 : 2;
    if (path.empty() || path[0] != sep) return 0;
    if (style.drives && path.size() > 1 && path[1] == sep) {
        // A network name: the server and the share form the root.
        size_t server = path.find(sep, 2);
        if (server == std::string_view::npos) return path.size();
        size_t share = path.find(sep, server + 1);
        return share == std::string_view::npos ? path.size() : share + 1;
    }
    return 1;
}

// Folds "." and ".." and doubled separators out of a combined path.
std::string Normalize(std::string_view path, const PathStyle& style) {
    const char sep = style.separator;
    const size_t rootLen = RootLength(path, style);
    std::string root(path.substr(0, rootLen));
    std::vector<std::string_view> parts;
    bool trailing = false;
    size_t pos = rootLen;
    while (pos < path.size()) {
        size_t end = path.find(sep, pos);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(pos, end - pos);
        trailing = end < path.size();
        pos = end + 1;
        if (part.empty()) continue;
        if (part == ".") continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (rootLen == 0) {
                parts.push_back(part);  // a relative path keeps the steps it cannot fold
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string out = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out.append(parts[i]);
    }
    if (trailing && !parts.empty()) out += sep;
    if (out.empty() && !path.empty()) out = ".";
    return out;
}

}  // namespace

const PathStyle& NativeStyle() {
#ifdef _WIN32
    return kWindowsStyle;
#else
    return kPosixStyle;
#endif
}

std::string& AddSeparator(std::string& path, const PathStyle& style) {
    if (path.empty() || path.back() != style.separator) path += style.separator;
    return path;
}

bool IsAbsolute(std::string_view path, const PathStyle& style) {
    if (!path.empty() && path[0] == style.separator) return true;
    return HasDrive(path, style) && path.size() > 2 && path[2] == style.separator;
}

std::string FullPath(std::string_view path, std::string_view base, const PathStyle& style) {
    std::string combined;
    if (path.empty()) {
        combined = base;
    } else if (IsAbsolute(path, style)) {
        combined = path;
    } else if (HasDrive(path, style)) {
        // "X:name" is relative to the base when the base is on that drive, else to the drive root.
        std::string_view rest = path.substr(2);
        if (HasDrive(base, style) && SameChar(base[0], path[0], kWindowsStyle)) {
            combined = base;
        } else {
            combined = path.substr(0, 2);
        }
        AddSeparator(combined, style);
        combined += rest;
    } else {
        combined = base;
        if (!combined.empty()) AddSeparator(combined, style);
        combined += path;
    }
    return Normalize(combined, style);
}

std::string& RelativePath(std::string& path, std::string_view base, const PathStyle& style) {
    const char sep = style.separator;
    // A base given without its final separator still names a whole directory: without this,
    // base "C:\App" would share "C:\App" with "C:\App2\" and give "2\".
    std::string dir(base);
    if (!dir.empty()) AddSeparator(dir, style);

    size_t shared = 0;
    const size_t n = path.size() < dir.size() ? path.size() : dir.size();
    for (size_t i = 0; i < n && SameChar(path[i], dir[i], style); ++i) {
        if (path[i] == sep) shared = i + 1;
    }
    // Nothing shared, or only part of a root (as "\\" of two different servers): no relative form.
    if (shared == 0 || shared < RootLength(path, style)) return path;

    std::string result;
    for (size_t i = shared; i < dir.size(); ++i) {
        if (dir[i] == sep) {
            result += "..";
            result += sep;
        }
    }
    result.append(path, shared, std::string::npos);
    if (result.empty()) result = ".";
    path = std::move(result);
    return path;
}

bool PathStartsWith(std::string_view path, std::string_view prefix, const PathStyle& style) {
    if (prefix.size() > path.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (!SameChar(path[i], prefix[i], style)) return false;
    }
    return true;
}

std::string DirectoryOf(std::string_view path, const PathStyle& style) {
    size_t last = path.rfind(style.separator);
    if (last == std::string_view::npos) return std::string();
    return std::string(path.substr(0, last + 1));
}

}  // namespace sys
