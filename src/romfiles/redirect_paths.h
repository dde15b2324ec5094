// Make .NES and Make .UNIF point the writers' directory settings at the chosen file's directory
// for one call; the configured directories come back on every way out of the command.
#pragma once

#include <string>

class RedirectedPaths {
  public:
    // Remembers Path_PRG, Path_CHR and Path_NES.
    RedirectedPaths();
    // Puts the remembered values back.
    ~RedirectedPaths();
    RedirectedPaths(const RedirectedPaths&) = delete;
    RedirectedPaths& operator=(const RedirectedPaths&) = delete;

    // Sets all three to `directory`.
    void PointAt(const std::string& directory);

  private:
    std::string prg_;
    std::string chr_;
    std::string nes_;
};

// The chosen PRG file's directory (up to and including its last separator) and base name.
struct ChosenPrg {
    std::string directory;
    std::string base;
};
ChosenPrg DerivePrg(const std::string& path, const std::string& name);
