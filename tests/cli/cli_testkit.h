// Runs korvane-cli as a process of its own: in a temporary program directory that holds the
// generated plugin set (as scripts/run.sh installs it), with standard input that is not a
// terminal, or under a pseudo-terminal. A run that does not end in time is killed and fails the
// test: nothing here can hang.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace clitest {

struct Result {
    int code = -1;  // the exit code; -1 when the program was killed or did not exit normally
    std::string out;
    std::string err;
};

// A program directory: mappers.dat, Plugdone/ with the plugin files, demo.nes and the output
// folders of the default settings (Parts, Finished, CRC, NSF). Removed at the end.
class ProgramDir {
  public:
    ProgramDir();
    ~ProgramDir();
    ProgramDir(const ProgramDir&) = delete;
    ProgramDir& operator=(const ProgramDir&) = delete;

    // Ends with '/'.
    const std::string& Path() const { return dir_; }
    std::string PathOf(const std::string& relative) const { return dir_ + relative; }
    void Write(const std::string& relative, const std::string& content) const;
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void WriteIni(const std::string& content) const { Write("USB Korvane.ini", content); }
    // Copies the plugin set into another directory (a harness's program directory).
    static void InstallPluginSet(const std::string& dir);

  private:
    std::string dir_;
};

// korvane-cli with `args`, in `cwd`; standard input reads `input` from a pipe.
Result Run(const std::vector<std::string>& args, const std::string& cwd,
           const std::string& input = {});
// Called with the process and what it printed so far, after every piece of output.
using OutputWatch = std::function<void(int pid, const Result& sofar)>;
Result RunWatched(const std::vector<std::string>& args, const std::string& cwd,
                  const OutputWatch& watch);
// Standard output goes to `outFd` (a closed pipe, /dev/full); `out` of the result stays empty.
Result RunWithOutput(const std::vector<std::string>& args, const std::string& cwd, int outFd);
// "--dir DIR" first, then `args`.
Result RunIn(const ProgramDir& dir, std::vector<std::string> args, const std::string& input = {});

// korvane-cli under a pseudo-terminal (standard input, output and error all on it). `react` sees
// everything the program wrote so far and returns what to type next ("" for nothing yet); it is
// called after every piece of output. `out` gets all of the output.
int RunInTerminal(const std::vector<std::string>& args, const std::string& cwd, std::string* out,
                  const std::function<std::string(const std::string&)>& react = {});

// The test data folder's file (tests/data/...).
std::string DataFile(const std::string& relative);
std::string ReadFile(const std::string& path);
std::vector<std::string> Lines(const std::string& text);
// Whether `part` stands anywhere in `text`.
inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace clitest
