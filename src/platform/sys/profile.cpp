#include "platform/sys/profile.h"

#include <climits>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/sys/files.h"
#include "platform/sys/number.h"

namespace sys {
namespace {

// ---- line parsing -------------------------------------------------------------------------

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

enum class Kind { kOther, kSection, kKey };

struct Line {
    Kind kind = Kind::kOther;
    std::string_view name;   // section name or key, trimmed
    std::string_view value;  // trimmed; keys only
};

Line Parse(std::string_view text) {
    // A CR left in a line of a file with mixed line ends belongs to the line end.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::string_view s = text;
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    Line line;
    if (s.empty() || s.front() == ';' || s.front() == '#') return line;
    if (s.front() == '[') {
        size_t close = s.find(']');
        if (close == std::string_view::npos) return line;  // not a header: junk
        line.kind = Kind::kSection;
        line.name = Trim(s.substr(1, close - 1));
        return line;
    }
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) return line;
    std::string_view key = Trim(s.substr(0, eq));
    if (key.empty()) return line;
    line.kind = Kind::kKey;
    line.name = key;
    // A value ends at a CR or a NUL inside the line: other readers end the line or the text
    // there, and the writer cannot store either, so what is read is what can be written back.
    std::string_view value = s.substr(eq + 1);
    value = value.substr(0, value.find_first_of(std::string_view("\r\0", 2)));
    line.value = Trim(value);
    return line;
}

// Text written into one line must not carry a line end: it would split the line and let a value
// add keys or sections of its own. Everything from the first line end (or NUL, which ends the
// text for the reader) on is dropped.
std::string_view OneLine(std::string_view s) {
    size_t end = s.find_first_of(std::string_view("\r\n\0", 3));
    return end == std::string_view::npos ? s : s.substr(0, end);
}

// A value as it is written into its line: quoted when the reader would otherwise lose its
// leading or trailing blanks or a pair of quotes around it.
std::string Quoted(std::string_view value) {
    bool needs = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    needs = needs || (value.size() >= 2 && value.front() == '"' && value.back() == '"');
    return needs ? "\"" + std::string(value) + "\"" : std::string(value);
}

constexpr size_t kNone = static_cast<size_t>(-1);

// Index of the first header of the section (later headers of the same name are not looked at).
size_t FindSection(const std::vector<std::string>& lines, std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        Line l = Parse(lines[i]);
        if (l.kind == Kind::kSection && SameName(l.name, section)) return i;
    }
    return kNone;
}

// Index of the first line of the key inside the section starting at `header`.
size_t FindKey(const std::vector<std::string>& lines, size_t header, std::string_view key) {
    for (size_t i = header + 1; i < lines.size(); ++i) {
        Line l = Parse(lines[i]);
        if (l.kind == Kind::kSection) break;
        if (l.kind == Kind::kKey && SameName(l.name, key)) return i;
    }
    return kNone;
}

// The value as the reading functions see it: one pair of surrounding double quotes removed.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    std::string data;
    status_ = ReadRegularFile(path_, kMaxIniBytes, &data);

    size_t pos = 0;
    while (pos < data.size()) {
        size_t lf = data.find('\n', pos);
        if (lf == std::string::npos) {
            lines_.emplace_back(data, pos, std::string::npos);
            finalEol_ = false;
            break;
        }
        lines_.emplace_back(data, pos, lf - pos);
        pos = lf + 1;
    }

    // A file whose every line end is CRLF is kept CRLF; the CRs then go with the line ends. In a
    // file with mixed line ends every line keeps its own bytes and new lines get LF.
    size_t ended = finalEol_ ? lines_.size() : lines_.size() - 1;
    bool allCrlf = ended > 0;
    for (size_t i = 0; i < ended && allCrlf; ++i) {
        allCrlf = !lines_[i].empty() && lines_[i].back() == '\r';
    }
    if (allCrlf) {
        eol_ = "\r\n";
        for (size_t i = 0; i < ended; ++i) lines_[i].pop_back();
    }
}

bool IniFile::Has(std::string_view section, std::string_view key) const {
    size_t header = FindSection(lines_, section);
    return header != kNone && FindKey(lines_, header, key) != kNone;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view fallback, size_t maxChars) const {
    std::string_view value = fallback;
    size_t header = FindSection(lines_, section);
    if (header != kNone) {
        size_t at = FindKey(lines_, header, key);
        if (at != kNone) value = Unquote(Parse(lines_[at]).value);
    }
    return std::string(value.substr(0, maxChars));
}

// Leading decimal digits with an optional minus; a value beyond the range of int is clamped.
int IniFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
    size_t header = FindSection(lines_, section);
    if (header == kNone) return fallback;
    size_t at = FindKey(lines_, header, key);
    if (at == kNone) return fallback;

    std::string_view s = Trim(Unquote(Parse(lines_[at]).value));
    NumberScan scan = ScanNumber(s, 0, Notation::Decimal, Sign::MinusOnly);
    return scan.found ? ClampToInt(scan.value) : 0;
}

void IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    section = OneLine(section);
    key = OneLine(key);
    const std::string text = Quoted(OneLine(value));
    const bool atEnd = [&] {
        size_t header = FindSection(lines_, section);
        if (header == kNone) {
            lines_.push_back("[" + std::string(section) + "]");
            lines_.push_back(std::string(key) + "=" + text);
            return true;
        }
        size_t at = FindKey(lines_, header, key);
        if (at != kNone) {
            std::string& line = lines_[at];
            bool cr = !line.empty() && line.back() == '\r';
            line = std::string(Parse(line).name) + "=" + text;
            if (cr) line += '\r';
            return false;
        }
        // After the last key of the section; blank lines and comments after it stay after it.
        size_t insert = header + 1;
        for (size_t i = header + 1; i < lines_.size(); ++i) {
            Line l = Parse(lines_[i]);
            if (l.kind == Kind::kSection) break;
            if (l.kind == Kind::kKey) insert = i + 1;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert),
                      std::string(key) + "=" + text);
        return insert + 1 == lines_.size();
    }();
    // A line added at the end of a file that had no final line end: the old last line gets one.
    if (atEnd) finalEol_ = true;
}

void IniFile::SetInt(std::string_view section, std::string_view key, int value) {
    SetString(section, key, std::to_string(value));
}

bool IniFile::Save() const {
    std::string data;
    for (size_t i = 0; i < lines_.size(); ++i) {
        data += lines_[i];
        if (i + 1 < lines_.size() || finalEol_) data += eol_;
    }

    // A file that exists but cannot be read (or is no regular file, or too large) was loaded as
    // empty; writing that back would throw its contents away.
    ReadStatus now = ReadRegularFile(path_, kMaxIniBytes, nullptr);
    if (now != ReadStatus::kOk && now != ReadStatus::kMissing) return false;

    // The new text replaces the old file in one rename, so a failed write leaves the old
    // settings whole.
    return ReplaceFile(path_, data);
}

}  // namespace sys
