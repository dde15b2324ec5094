// The BIOS's NSF player mode. Byte 0x8E starts an upload: load, init and play address (low byte
// first), the music data's length in three bytes (low first), the eight bank-switch bytes, the
// song count, the starting song, then exactly that many bytes of music data; the player then
// plays the starting song. Byte 0x9F replays the data kept from the last upload: eight bank bytes,
// the song count and the song number follow. Either way the player owns the link until the next
// reset, which stops the music; the uploaded data stays for later replays.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcon {

class Console;

// RunningProgram() while the player plays.
inline constexpr const char* kNsfPlayerProgram = "nsf player";

struct NsfUpload {
    uint16_t load = 0, init = 0, play = 0;
    uint32_t length = 0;  // as announced
    std::array<uint8_t, 8> banks{};
    uint8_t totalSongs = 0;
    uint8_t startSong = 0;
    std::vector<uint8_t> data;  // the music data received, in order
    bool complete = false;      // every announced byte of music data arrived
    uint64_t startUs = 0;       // when 0x8E arrived
    uint64_t doneUs = 0;        // when the last byte of the upload arrived
};

struct NsfReplay {
    std::array<uint8_t, 8> banks{};
    uint8_t totalSongs = 0;
    uint8_t song = 0;
    uint64_t atUs = 0;
};

struct NsfPlayer {
    int uploads = 0;
    NsfUpload upload;                // the last upload
    std::vector<NsfReplay> replays;  // every replay since that upload, in order
    // What was started last (the upload's starting song, or a replay's song), with its banks.
    uint8_t song = 0;
    uint8_t totalSongs = 0;
    std::array<uint8_t, 8> banks{};
    // Bytes that came while the player played, after its upload or replay was complete.
    uint64_t extraBytes = 0;
};

// The console's player state, made on first use; it lasts as long as the console.
NsfPlayer& NsfPlayerOf(Console& console);
// Whether the player is playing now (no reset since its upload or replay ended).
bool NsfPlaying(const Console& console);

// Takes the bytes that follow 0x8E or 0x9F, one at a time, for the BIOS.
class NsfReceiver {
  public:
    NsfReceiver(NsfPlayer& player, uint8_t command, uint64_t nowUs);
    bool Done() const { return done_; }
    void Take(uint8_t byte, uint64_t nowUs);

  private:
    void Finish(uint64_t nowUs);

    NsfPlayer& player_;
    bool upload_;
    NsfReplay replay_;
    std::size_t count_ = 0;  // bytes taken
    bool done_ = false;
};

}  // namespace vcon
