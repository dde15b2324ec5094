// The text of "mappers.dat", the client's plugin catalogue, written in its fixed-column form.
#pragma once

#include <string>
#include <vector>

struct CatalogueEntry {
    std::string name;  // shown in the selector; for dump plugins the UNIF board name
    std::string file;
    int num;  // mapper number of a dump plugin; 998 is the user-defined entry
    std::string desc;
};

struct CatalogueCategory {
    int type;  // 0 dump, 1 save-RAM writer, 2 stand-alone
    std::string name;
    std::vector<CatalogueEntry> entries;
};

// The whole file: header line, boundary values, one line per category and plugin, end line.
// Throws std::runtime_error when a text does not fit its columns or would read back changed.
std::string MakeMappersDat(const std::vector<CatalogueCategory>& categories);
