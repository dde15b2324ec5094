/*
 * Parses NSF uploads and replays byte by byte and keeps the result in a player state stored on the
 * console. The command given to the NsfReceiver constructor fixes the layout, Take places each
 * byte by its position, and Finish makes the song and banks current once the last byte is in. The
 * caller feeds bytes until Done() is true; an upload byte given after that would still be appended
 * to the data.
 */
#include "vcon/nsf_player.h"

#include <memory>
#include <string>

#include "vcon/console.h"

namespace vcon {
namespace {

constexpr const char* kKey = "nsf player";

// Bytes of the upload before the music data: three addresses, the length, the banks, the song
// count and the starting song.
constexpr size_t kUploadHeader = 6 + 3 + 8 + 2;
// A replay: the banks, the song count and the song.
constexpr size_t kReplayBytes = 8 + 2;

}  // namespace

NsfPlayer& NsfPlayerOf(Console& console) {
    std::shared_ptr<void>& slot = console.Persistent(kKey);
    if (!slot) slot = std::make_shared<NsfPlayer>();
    return *static_cast<NsfPlayer*>(slot.get());
}

bool NsfPlaying(const Console& console) {
    return console.RunningProgram() == kNsfPlayerProgram;
}

NsfReceiver::NsfReceiver(NsfPlayer& player, uint8_t command, uint64_t nowUs)
    : player_(player), upload_(command == 0x8E) {
    // The old upload and its replays go at once, so an upload cut short leaves `complete` false
    // with partial data. The current song and banks keep their old values until Finish.
    if (upload_) {
        ++player_.uploads;
        player_.upload = NsfUpload{};
        player_.upload.startUs = nowUs;
        player_.replays.clear();
    }
    player_.extraBytes = 0;
}

void NsfReceiver::Take(uint8_t byte, uint64_t nowUs) {
    const size_t i = count_++;
    if (!upload_) {
        if (i < 8)
            replay_.banks[i] = byte;
        else if (i == 8)
            replay_.totalSongs = byte;
        else
            replay_.song = byte;
        if (count_ == kReplayBytes) Finish(nowUs);
        return;
    }
    NsfUpload& u = player_.upload;
    if (i < kUploadHeader) {
        switch (i) {
            case 0:
                u.load = byte;
                break;
            case 1:
                // The low byte was assigned and the high byte is merged in, so 0x00 then 0x80
                // gives 0x8000.
                u.load |= static_cast<uint16_t>(byte << 8);
                break;
            case 2:
                u.init = byte;
                break;
            case 3:
                u.init |= static_cast<uint16_t>(byte << 8);
                break;
            case 4:
                u.play = byte;
                break;
            case 5:
                u.play |= static_cast<uint16_t>(byte << 8);
                break;
            case 6:
                u.length = byte;
                break;
            case 7:
                u.length |= uint32_t{byte} << 8;
                break;
            case 8:
                u.length |= uint32_t{byte} << 16;
                break;
            case 17:
                u.totalSongs = byte;
                break;
            case 18:
                u.startSong = byte;
                break;
            default:
                // Positions 9 to 16 land here, as the other cases cover the rest of the 19 header
                // bytes.
                u.banks[i - 9] = byte;
                break;
        }
        if (count_ == kUploadHeader) {
            u.data.reserve(u.length);
            // An empty upload must finish here: the size test below runs only after a data byte is
            // added, so it could never match a length of 0.
            if (u.length == 0) Finish(nowUs);
        }
        return;
    }
    u.data.push_back(byte);
    if (u.data.size() == u.length) Finish(nowUs);
}

void NsfReceiver::Finish(uint64_t nowUs) {
    done_ = true;
    if (upload_) {
        NsfUpload& u = player_.upload;
        u.complete = true;
        u.doneUs = nowUs;
        player_.song = u.startSong;
        player_.totalSongs = u.totalSongs;
        player_.banks = u.banks;
        return;
    }
    replay_.atUs = nowUs;
    player_.replays.push_back(replay_);
    player_.song = replay_.song;
    player_.totalSongs = replay_.totalSongs;
    player_.banks = replay_.banks;
}

}  // namespace vcon
