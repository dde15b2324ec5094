// "RAM Cart": an iNES image into a RAM or flash cartridge in the slot, through the loader plugin
// of the chosen cartridge kind, then the game runs until the user's OK.
//
// Every loader runs the same frame: choose the image, check its header, ask what must be asked,
// reset, upload and start the plugin, then a list of steps (bytes, data, erase handshakes, the
// run handshake, the result byte), then the end. What differs between the loaders is data: a
// plan that each one makes from the image's header, and a few fixed values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the RAM cartridge loader asks, or shows while the user is to act, by its text for
// korvane-cli. The mirroring box goes on with the position and " mirroring.".
inline constexpr const char* kAskWrongMapper = "Incorrect iNES mapper detected! Load anyways?";
inline constexpr const char* kTellSetMirroring = "Please set your cartridge to ";
inline constexpr const char* kTellWriteProtect =
    "Write protect your cartridge, then press OK to run program...";
inline constexpr const char* kTellProgramRunning = "Program running - Press OK to exit.";

namespace ramcart {

// The first 16 bytes of the image.
struct Header {
    uint8_t bytes[16] = {};
    bool Magic() const;
    int PrgBanks() const { return bytes[4]; }  // 16 KiB
    int ChrBanks() const { return bytes[5]; }  // 8 KiB
    bool Vertical() const { return bytes[6] & 1; }
    int Mapper() const { return (bytes[7] & 0xF0) | (bytes[6] >> 4); }
};

// What the frame does before the console is touched, in order.
struct Check {
    enum Kind {
        Line,       // a status line
        Refuse,     // a status line, the user's OK, and the load ends
        AskMapper,  // "Incorrect iNES mapper detected! Load anyways?"
        Length,     // the image must hold what the steps send from it
    } kind;
    std::string text;
};

// What the frame does once the plugin runs, in order.
struct Step {
    enum Kind {
        Line,          // a status line
        Byte,          // one byte to the plugin
        Data,          // blocks of 1024 bytes from the image
        Erase,         // the erase handshake: a count n, then n progress bytes
        TimedErase,    // a fixed wait for the erase, then one reply byte
        RunHandshake,  // the image is closed; the user's OK, then 0x55 0xAA
        Result,        // the image is closed; the result byte: 0 when the cartridge was written
    } kind;
    std::string text;  // Line
    int value = 0;     // Byte
    long offset = 0;   // Data: where in the file
    int blocks = 0;    // Data: blocks from `offset` on
    int passes = 1;    // Data: how often those blocks are sent
    // Data: a fixed amount that the image may not fill: the rest is sent as erased flash.
    bool fixed = false;
};

struct Plan {
    std::vector<Check> checks;
    std::vector<Step> steps;

    void Line(std::string text) { checks.push_back({Check::Line, std::move(text)}); }
    void Refuse(std::string text) { checks.push_back({Check::Refuse, std::move(text)}); }
    void AskMapper() { checks.push_back({Check::AskMapper, {}}); }
    void CheckLength() { checks.push_back({Check::Length, {}}); }

    void Say(std::string text) { steps.push_back({Step::Line, std::move(text)}); }
    void Send(int value) { steps.push_back({Step::Byte, {}, value}); }
    void SendData(long offset, int blocks, int passes = 1, bool fixed = false) {
        steps.push_back({Step::Data, {}, 0, offset, blocks, passes, fixed});
    }
    void Then(Step::Kind kind) { steps.push_back({kind, {}}); }
};

struct Loader {
    Plan (*plan)(const Header& header);
    // The file chooser and the line for a file that is no image.
    const char* filter;
    const char* title;
    const char* notAnImage;
    bool mirroringPrompt;
    int resets;         // resets into the BIOS before the upload, and again at the end
    unsigned runFlags;  // how the loaded game is started: 5 (no reset pulse) or 1
};

// The whole load; 1 when the game was loaded and run.
int RunLoader(const Loader& loader, const std::string& plugin);

// printf into a string, for the plans' lines.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ramcart

// The loaders of the built-in "RAM/Flash cartridge programmer" entries, by number 0-6; each takes
// the entry's plugin file and returns 1 when the game was loaded and run, else 0.
int Ketracart(const std::string& plugin);
int Dovettacart(const std::string& plugin);
int Pellancart(const std::string& plugin);
int TrelliqLitecart(const std::string& plugin);
int Trelliqcart(const std::string& plugin);
int Sorvancart(const std::string& plugin);
int Nolletcart(const std::string& plugin);
