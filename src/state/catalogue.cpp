// Reads "mappers.dat" into the plugin catalogue. The file is a header line (boundary count and
// field columns), the boundary values that size each category, then fixed-column data lines.
// The file is written by hand, so every count and column in it is treated as untrusted: nothing
// is allocated from them, and each break of the file's own limits is reported while reading goes
// on with what can still be read.
#include "state/catalogue.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/sys/number.h"

std::vector<PluginCategory*> Plugins;
PluginInfo custplug{"CUSTOM", "custom.bin", 998, "User-Defined Mapper"};

namespace {

// The records behind Plugins; the raw pointers there stay valid while these live.
struct Catalogue {
    std::vector<std::unique_ptr<PluginCategory>> categories;
    std::vector<std::unique_ptr<PluginInfo>> entries;
};
Catalogue g_catalogue;

struct BuiltinEntry {
    int num;
    const char* name;
    const char* file;
    const char* desc;
};

// The loaders for the RAM and flash cartridges, always offered after the file's categories.
constexpr BuiltinEntry kBuiltinEntries[] = {
    {0, "Ketra", "ketra.bin", "NROM cart with 32K PRG RAM and 8K CHR RAM"},
    {1, "Dovetta", "dovetta.bin", "CNROM cart with 32K PRG RAM and 32KB CHR RAM"},
    {2, "Pellan", "pellan.bin", "Zarvel's flash cart for UNROM"},
    {3, "Trelliq Lite", "tqlite.bin", "Trelliq Lite RAM Cart loader"},
    {4, "Trelliq Boot", "tq.bin", "Trelliq Boot Flasher"},
    {5, "Sorvan Flasher", "sorvan.bin", "Sorvan House Flasher"},
    {6, "nollet2017 Flasher", "nollet17.bin", "nollet2017 Flasher"},
};
constexpr int kBuiltinType = -1;
constexpr const char* kBuiltinName = "RAM/Flash cartridge programmer";

// Columns beyond this are taken as a broken header; they are still used, just reported.
constexpr std::int64_t kMaxColumn = 4096;

constexpr int kFieldCount = 4;

int SaturateToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads an integer at `pos` in C notation (optional sign, "0x" hexadecimal, leading "0" octal,
// else decimal), saturated to int. On success `pos` moves past it.
bool ScanInteger(std::string_view text, std::size_t& pos, int& value) {
    sys::NumberScan scan = sys::ScanNumber(text, pos, sys::Notation::C);
    if (!scan.found) return false;
    value = sys::ClampToInt(scan.value);
    pos = scan.end;
    return true;
}

// The number a text starts with, as atoi reads it, but saturated instead of overflowing;
// 0 when it starts with none.
int LeadingDecimal(std::string_view text) {
    long long value = 0;
    sys::LeadingNumber(text, sys::Notation::Decimal, &value);
    return sys::ClampToInt(value);
}

// Collects problems and hands them over in file order, one per line at most (the first found
// there), so a broken line cannot flood the list. Some are found after later lines have been
// read: a boundary value that is missing shows where the data lines already begin.
class ProblemLog {
  public:
    explicit ProblemLog(std::vector<CatalogueProblem>* out) : out_(out) {}

    void Add(int line, std::string what) {
        if (out_ != nullptr) found_.push_back({line, std::move(what)});
    }

    void Finish() {
        if (out_ == nullptr) return;
        std::stable_sort(
            found_.begin(), found_.end(),
            [](const CatalogueProblem& a, const CatalogueProblem& b) { return a.line < b.line; });
        for (CatalogueProblem& problem : found_) {
            if (!out_->empty() && out_->back().line == problem.line) continue;
            out_->push_back(std::move(problem));
        }
        found_.clear();
    }

  private:
    std::vector<CatalogueProblem>* out_;
    std::vector<CatalogueProblem> found_;
};

// A read position in the file text that knows its 1-based line number.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    std::size_t pos() const { return pos_; }
    int line() const { return line_; }
    std::string_view rest() const { return text_.substr(pos_); }

    // The line of the file's last character, for problems found at the end of the file.
    int LastLine() const { return !text_.empty() && text_.back() == '\n' ? line_ - 1 : line_; }

    void SkipSpace() {
        while (!AtEnd() && IsSpace(text_[pos_])) Step();
    }

    // Moves past the next line break; false (at the end) when there is none.
    bool SkipLine() {
        while (!AtEnd()) {
            char c = text_[pos_];
            Step();
            if (c == '\n') return true;
        }
        return false;
    }

    // Takes the text up to the next line break and moves past the break. The CR of a CRLF is
    // not part of the line; `ended` tells whether a line break followed.
    std::string_view TakeLine(bool& ended) {
        std::size_t end = text_.find('\n', pos_);
        ended = end != std::string_view::npos;
        if (!ended) end = text_.size();
        std::string_view line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = ended ? end + 1 : end;
        if (ended) NextLine();
        return line;
    }

    void Advance(std::size_t count) {
        while (count-- > 0 && !AtEnd()) Step();
    }

  private:
    void Step() {
        if (text_[pos_] == '\n') NextLine();
        ++pos_;
    }

    // Saturates, so that even an absurd file cannot overflow the count.
    void NextLine() {
        if (line_ < INT_MAX) ++line_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

struct Header {
    int count = 0;  // the boundary count field
    int columns[kFieldCount + 1] = {};
};

bool ColumnsUsable(const Header& header) {
    if (header.columns[0] < 1 || header.columns[kFieldCount] > kMaxColumn) return false;
    for (int i = 0; i < kFieldCount; ++i) {
        if (header.columns[i + 1] < header.columns[i]) return false;
    }
    return true;
}

std::string JoinIssues(const std::vector<std::string>& issues) {
    std::string text;
    for (const std::string& issue : issues) {
        if (!text.empty()) text += "; ";
        text += issue;
    }
    return text;
}

bool HoldsControlCharacters(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

// The text of a line in 1-based columns first..last_plus_one-1; columns the line does not
// reach read as blanks, so they add nothing once trailing blanks are trimmed.
std::string Field(std::string_view line, int first, int last_plus_one) {
    std::int64_t lo = std::max<std::int64_t>(std::int64_t{first} - 1, 0);
    std::int64_t hi = std::min<std::int64_t>(std::int64_t{last_plus_one} - 1,
                                             static_cast<std::int64_t>(line.size()));
    if (lo >= hi) return {};
    std::string text(line.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo)));
    return trim(text);
}

class Reader {
  public:
    Reader(std::string_view text, Catalogue& out, std::vector<PluginCategory*>& order,
           std::vector<CatalogueProblem>* problems)
        : cursor_(text), out_(out), order_(order), log_(problems) {}

    void Read() {
        ReadParts();
        log_.Finish();
    }

  private:
    void ReadParts() {
        if (cursor_.AtEnd()) {
            log_.Add(1, "the file is empty");
            return;
        }
        if (!ReadHeader()) return;
        if (!ReadBoundaries()) return;
        ReadDataLines();
    }

    // False when no data line can be read after it.
    bool ReadHeader() {
        bool ended = false;
        std::string_view line = cursor_.TakeLine(ended);
        int* fields[] = {&header_.count,      &header_.columns[0], &header_.columns[1],
                         &header_.columns[2], &header_.columns[3], &header_.columns[4]};
        std::size_t pos = 0;
        int found = 0;
        for (int* field : fields) {
            while (pos < line.size() && IsBlank(line[pos])) ++pos;
            if (!ScanInteger(line, pos, *field)) break;
            ++found;
        }
        if (found < static_cast<int>(std::size(fields))) {
            log_.Add(1, "the header line holds " + std::to_string(found) +
                            " of its 6 numbers (boundary count and 5 columns); nothing is read");
            return false;
        }

        std::vector<std::string> issues;
        boundary_count_ = header_.count / 4 - 7;
        if (boundary_count_ < 1) {
            issues.push_back("the boundary count " + std::to_string(header_.count) +
                             " announces no boundary values");
        }
        columns_usable_ = ColumnsUsable(header_);
        if (!columns_usable_) {
            issues.push_back("the field columns must rise from 1 and stay below " +
                             std::to_string(kMaxColumn + 1) +
                             "; fields outside a line read as blank");
        }
        if (!ended) issues.push_back("the file ends after the header line");
        if (!issues.empty()) log_.Add(1, JoinIssues(issues));
        return ended;
    }

    // Reads the boundary values and turns them into category rooms; leaves the cursor on the
    // first data line. False when no data line follows.
    bool ReadBoundaries() {
        // Data lines begin on the line after the last boundary value read, or after the header
        // when none was read.
        Cursor after_last_value = cursor_;
        bool any_value = false;
        int value_line = 1;
        int previous = 0;
        int read = 0;
        // The count is untrusted: values are taken one by one as long as the file holds them.
        while (read < boundary_count_) {
            cursor_.SkipSpace();
            if (cursor_.AtEnd()) {
                log_.Add(cursor_.LastLine(), "the file ends after " + std::to_string(read) +
                                                 " of " + std::to_string(boundary_count_) +
                                                 " boundary values");
                return false;
            }
            std::size_t length = 0;
            int value = 0;
            if (!ScanInteger(cursor_.rest(), length, value)) {
                log_.Add(cursor_.line(), "boundary value " + std::to_string(read + 1) + " of " +
                                             std::to_string(boundary_count_) +
                                             " is not a number; the boundary values end there");
                break;
            }
            value_line = cursor_.line();
            if (any_value) {
                if (value <= previous) {
                    log_.Add(value_line,
                             "boundary value " + std::to_string(read + 1) + " (" +
                                 std::to_string(value) + ") is not above the one before (" +
                                 std::to_string(previous) + "); that category gets room 0");
                }
                std::int64_t room = std::int64_t{value} - previous - 1;
                rooms_.push_back(SaturateToInt(std::max<std::int64_t>(room, 0)));
            }
            cursor_.Advance(length);
            after_last_value = cursor_;
            previous = value;
            any_value = true;
            ++read;
        }
        cursor_ = after_last_value;
        if (!any_value) return true;
        // Whatever follows the last value on its line is skipped, line break included.
        if (!cursor_.SkipLine()) {
            if (read == boundary_count_) {
                log_.Add(value_line, "no line break after the boundary values");
            }
            return false;
        }
        return true;
    }

    void ReadDataLines() {
        bool first = true;
        while (true) {
            // Every data line but the first starts at its first non-blank character.
            if (!first) cursor_.SkipSpace();
            first = false;
            if (cursor_.AtEnd()) return;
            const int line_number = cursor_.line();
            bool ended = false;
            std::string_view line = cursor_.TakeLine(ended);
            CheckLine(line_number, line);

            std::string fields[kFieldCount];
            for (int i = 0; i < kFieldCount; ++i) {
                fields[i] = Field(line, header_.columns[i], header_.columns[i + 1]);
            }
            if (fields[0] == "*") {
                if (fields[3] == "end") return;
                AddCategory(line_number, fields);
            } else {
                AddPlugin(line_number, fields);
            }
        }
    }

    void CheckLine(int line_number, std::string_view line) {
        if (HoldsControlCharacters(line)) {
            log_.Add(line_number, "the line holds NUL or other control characters");
        }
        if (columns_usable_ && static_cast<std::int64_t>(line.size()) >
                                   std::int64_t{header_.columns[kFieldCount]} - 1) {
            log_.Add(line_number, "the line is longer than " +
                                      std::to_string(header_.columns[kFieldCount] - 1) +
                                      " characters; the rest is ignored");
        }
    }

    void AddCategory(int line_number, std::string (&fields)[kFieldCount]) {
        const std::size_t index = order_.size();
        int room = 0;
        const bool beyond_boundaries = index >= rooms_.size();
        if (!beyond_boundaries) {
            room = rooms_[index];
        } else if (!extra_categories_reported_) {
            extra_categories_reported_ = true;
            log_.Add(line_number, "more category lines than the boundary values make room for (" +
                                      std::to_string(rooms_.size()) +
                                      "); the extra ones get room 0");
        }
        auto category = std::make_unique<PluginCategory>();
        category->room = room;
        category->type = LeadingDecimal(fields[2]);
        category->name = std::move(fields[3]);
        current_ = category.get();
        // An extra category's room 0 is not the file's word, so its plugins are not reported.
        current_over_room_reported_ = beyond_boundaries;
        order_.push_back(current_);
        out_.categories.push_back(std::move(category));
    }

    void AddPlugin(int line_number, std::string (&fields)[kFieldCount]) {
        if (current_ == nullptr) {
            if (!orphans_reported_) {
                orphans_reported_ = true;
                log_.Add(line_number,
                         "expected a category line; lines before the first one are dropped");
            }
            return;
        }
        auto entry = std::make_unique<PluginInfo>();
        entry->name = std::move(fields[0]);
        entry->file = std::move(fields[1]);
        entry->num = LeadingDecimal(fields[2]);
        entry->desc = std::move(fields[3]);
        current_->list.push_back(entry.get());
        out_.entries.push_back(std::move(entry));
        if (static_cast<std::int64_t>(current_->list.size()) > current_->room &&
            !current_over_room_reported_) {
            current_over_room_reported_ = true;
            log_.Add(line_number, "the category holds more plugins than its room (" +
                                      std::to_string(current_->room) + "); all are kept");
        }
    }

    Cursor cursor_;
    Catalogue& out_;
    std::vector<PluginCategory*>& order_;
    ProblemLog log_;

    Header header_;
    int boundary_count_ = 0;
    bool columns_usable_ = false;
    std::vector<int> rooms_;

    PluginCategory* current_ = nullptr;
    bool current_over_room_reported_ = false;
    bool extra_categories_reported_ = false;
    bool orphans_reported_ = false;
};

void AddBuiltinCategory(Catalogue& out, std::vector<PluginCategory*>& order) {
    auto category = std::make_unique<PluginCategory>();
    category->type = kBuiltinType;
    category->name = kBuiltinName;
    category->room = static_cast<int>(std::size(kBuiltinEntries));
    for (const BuiltinEntry& builtin : kBuiltinEntries) {
        auto entry = std::make_unique<PluginInfo>();
        entry->num = builtin.num;
        entry->name = builtin.name;
        entry->file = builtin.file;
        entry->desc = builtin.desc;
        category->list.push_back(entry.get());
        out.entries.push_back(std::move(entry));
    }
    order.push_back(category.get());
    out.categories.push_back(std::move(category));
}

}  // namespace

bool BuildCatalogue(const std::string& path, std::vector<CatalogueProblem>* problems,
                    sys::ReadStatus* status) {
    FreeCatalogue();
    if (problems != nullptr) problems->clear();
    std::string text;
    sys::ReadStatus read = sys::ReadRegularFile(path, kCatalogueMaxBytes, &text);
    if (status != nullptr) *status = read;
    if (read != sys::ReadStatus::kOk) return false;

    Catalogue catalogue;
    std::vector<PluginCategory*> order;
    Reader(text, catalogue, order, problems).Read();
    AddBuiltinCategory(catalogue, order);
    for (PluginCategory* category : order) category->list.push_back(nullptr);
    order.push_back(nullptr);

    g_catalogue = std::move(catalogue);
    Plugins = std::move(order);
    return true;
}

void FreeCatalogue() {
    Plugins.clear();
    g_catalogue.categories.clear();
    g_catalogue.entries.clear();
}

bool CatalogueBuilt() {
    return !Plugins.empty();
}

std::string& trim(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int CategoryCount() {
    int n = 0;
    while (n < static_cast<int>(Plugins.size()) && Plugins[n]) ++n;
    return n;
}

int PluginCount(const PluginCategory* category) {
    int n = 0;
    while (n < static_cast<int>(category->list.size()) && category->list[n]) ++n;
    return n;
}
