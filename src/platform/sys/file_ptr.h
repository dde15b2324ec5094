// A C stdio file that is closed on every way out of the code that opened it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(FILE* file) const {
        if (file) fclose(file);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// fopen; null when the file cannot be opened.
inline FilePtr OpenFile(const std::string& path, const char* mode) {
    return FilePtr(fopen(path.c_str(), mode));
}
