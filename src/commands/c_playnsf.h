// "Play NSF": the file's addresses, banks, song numbers and music data go to the BIOS's NSF player,
// then the player window steps through the songs; each change resets the console and replays.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui.h"

// What Play NSF asks, answered by korvane-cli by its text.
inline constexpr const char* kAskNsf = "Select an NSF";

namespace nsf {
// The tune last uploaded: texts of at most 32 characters, the header's bank bytes, the song count
// and the current song (1-based).
extern std::string NSF_name;
extern std::string NSF_artist;
extern std::string NSF_copyright;
extern uint8_t NSF_banks[8];
extern uint8_t NSF_totalsongs;
extern uint8_t NSF_cursong;
// Back to the state before the first upload.
void ResetState();
}  // namespace nsf

// Uploads the file and runs the player window; 0 on every failure, else the window's result.
int LoadNSF(const std::string& path);
bool DLG_PlayNSF(ui::Window window, const ui::Message& message);
// Makes `song` the player's current song as Previous and Next do: the console is reset and plays
// it. False when that failed; the player window has then ended (its box was shown).
bool PlaySong(ui::Window window, uint8_t song);
const ui::DialogTemplate& PlayNsfTemplate();

// The song after or before `song` among `total`, wrapping at both ends.
uint8_t NextSong(uint8_t song, uint8_t total);
uint8_t PreviousSong(uint8_t song, uint8_t total);

namespace nsf_ids {
enum : int {
    kResource = 104,
    kName = 1045,
    kArtist = 1046,
    kCopyright = 1047,
    kSong = 1048,
    kTotal = 1049,
    kPrevious = 1050,
    kNext = 1051,
    kReplay = 1052,
    kExit = 1,
};
}
