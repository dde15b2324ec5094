// Small file-system services.
#pragma once

#include <string>

namespace sys {

// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path);

bool FileExists(const std::string& path);

struct LocalDate {
    int year;   // e.g. 2005
    int month;  // 1-12
    int day;    // 1-31
};
LocalDate Today();
// Tests fix the date; a zero year removes the override.
void SetTodayOverride(LocalDate date);

}  // namespace sys
