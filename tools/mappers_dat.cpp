#include "mappers_dat.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace {

// First column (counting from 1) of each of the four fields, then the column after the last:
// name 1-16, file 17-32, number 33-38, description 39-79. No line is longer than 79.
constexpr int kColumns[] = {1, 17, 33, 39, 80};
constexpr int kFieldCount = 4;

// A field's text must read back unchanged: the reader trims trailing blanks, starts every line
// at its first non-blank character, and cuts each field at its columns. The first three fields
// also keep a blank before the next one, so the file stays readable by eye.
void CheckField(std::string_view text, int field) {
    const std::size_t width = static_cast<std::size_t>(kColumns[field + 1] - kColumns[field]);
    const std::size_t limit = field + 1 < kFieldCount ? width - 1 : width;
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    const bool blank_edges =
        !text.empty() && (text.back() == ' ' || (field == 0 && text.front() == ' '));
    if (text.size() > limit || !printable || blank_edges || (field == 0 && text.empty())) {
        throw std::runtime_error("catalogue field does not fit its columns: \"" +
                                 std::string(text) + "\"");
    }
}

std::string DataLine(const std::string (&fields)[kFieldCount]) {
    std::string line;
    for (int field = 0; field < kFieldCount; ++field) {
        CheckField(fields[field], field);
        line.resize(static_cast<std::size_t>(kColumns[field] - 1), ' ');
        line += fields[field];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

std::string CategoryLine(int type, const std::string& name) {
    return DataLine({"*", "-", std::to_string(type), name});
}

}  // namespace

std::string MakeMappersDat(const std::vector<CatalogueCategory>& categories) {
    // The data lines are numbered from 1; the numbers of the category lines and of the end line
    // are the boundary values, which gives every category room for exactly its plugins.
    std::vector<int> boundaries;
    std::string data;
    int line_number = 1;
    for (const CatalogueCategory& category : categories) {
        if (category.entries.empty()) {
            throw std::runtime_error("catalogue category without plugins: " + category.name);
        }
        boundaries.push_back(line_number++);
        data += CategoryLine(category.type, category.name);
        for (const CatalogueEntry& entry : category.entries) {
            if (entry.name == "*") throw std::runtime_error("plugin named \"*\"");
            data += DataLine({entry.name, entry.file, std::to_string(entry.num), entry.desc});
            ++line_number;
        }
    }
    boundaries.push_back(line_number);
    data += DataLine({"*", "-", "0", "end"});

    // The header's first number announces the boundary values: count = H1 / 4 - 7.
    const int boundary_count = static_cast<int>(boundaries.size());
    std::string text = std::to_string((boundary_count + 7) * 4);
    for (int column : kColumns) text += " " + std::to_string(column);
    text += "\n";
    for (std::size_t i = 0; i < boundaries.size(); ++i) {
        text += (i == 0 ? "" : " ") + std::to_string(boundaries[i]);
    }
    text += "\n";
    return text + data;
}
