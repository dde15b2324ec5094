// Dump verification: which cartridge a dump or an image is, and whether it is good (the same
// bytes as the known dumps of that cartridge, the board and mirroring the list gives, no
// overdump), told in a few lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dumpdb/dumpdb.h"
#include "platform/sys/profile.h"

// --- the settings: section "Verify" of the settings file ---
// 1: every dump and every Make .NES image is checked; 0: not. -1 until the settings are read:
// nothing is checked then, and nothing of it is written back.
extern int VerifyEnabled;
// The database file as the settings give it; empty: the file of the packaged list.
extern std::string VerifyDatabase;

inline constexpr const char* kVerifySection = "Verify";
inline constexpr const char* kPackagedDumpDatabase = "/usr/share/games/mame/hash/nes.xml";
// The cache of the database, in the program directory.
inline constexpr const char* kDumpDatabaseCache = "dumpdb.cache";

// The database file to read: VerifyDatabase as a full path (relative to the program directory),
// or the packaged list's file.
std::string DumpDatabasePath();
// What Enabled is without a key in the settings: 1 when the database file is there.
int VerifyEnabledByDefault();
// Enabled and Database from the settings file.
void ReadVerifySettings(const sys::IniFile& ini);
// Writes the keys that are in the file already or that differ from their defaults, so that an
// untouched setting keeps following whether the database is installed.
void WriteVerifySettings(sys::IniFile& ini);

namespace dumpdb {

enum class Mirroring { kUnknown, kHorizontal, kVertical, kFourScreen, kMapperControlled };
// The mirroring byte of the dump stream: bit 0 horizontal, bit 1 four-screen, bit 2 mapper.
Mirroring MirroringOfDumpByte(uint8_t byte);

struct Dumped {
    std::string prg;
    std::string chr;  // empty: no CHR ROM
    Mirroring mirroring = Mirroring::kUnknown;
    int mapper = -1;            // iNES mapper number; -1 when not known
    const char* what = "dump";  // how the notes name it: "the dump", "the image"
};

enum class Outcome {
    kMatch,     // every chip matches one known cartridge
    kNotKnown,  // no chip is in the database
    kMismatch,  // a chip matches a cartridge whose other chip the dump does not
};
struct Verdict {
    Outcome outcome = Outcome::kNotKnown;
    // With kMatch: the chips are known, but the header disagrees with the database (board,
    // mirroring) or a chip is overdumped.
    bool flawed = false;
    std::vector<std::string> lines;
};
Verdict Verify(const Database& db, const Dumped& dumped);

// PRG, CHR, mapper and mirroring of an iNES image held in memory; false with a reason when it is
// not one or is shorter than its header says.
bool ReadNesImage(const std::string& bytes, Dumped* out, std::string* problem);

}  // namespace dumpdb

// After a dump: the raw PRG and CHR files (an empty path: none was written) and the stream's
// mirroring byte, with the plugin's mapper number, checked against the database. The lines are
// shown in the status window and returned. No lines while the check is off; one line when the
// database cannot be used.
std::vector<std::string> CheckDumpFiles(const std::string& prgPath, const std::string& chrPath,
                                        uint8_t mirroring, int mapper);

// After Make .NES: the image just written, checked; the lines in an information box with this
// caption when the database knows the image or one of its chips (a match, a mismatch, an
// overdump). Nothing while the check is off, for an image it does not know, or when it could not
// be checked.
void CheckMadeImage(const std::string& imagePath, const char* caption);

// The exit codes of an image check, one per outcome a script acts on (2 is the command line's).
inline constexpr int kVerifyMatch = 0;  // every chip matches and the header agrees
// A chip differs, the header disagrees with the database, or a chip is overdumped.
inline constexpr int kVerifyFailed = 1;
inline constexpr int kVerifyNotKnown = 3;    // no chip is in the database
inline constexpr int kVerifyNotChecked = 4;  // the database or the image cannot be used
// Checks an iNES image file against `databasePath` (empty: DumpDatabasePath()); the lines to
// print go to `lines`. Returns one of the exit codes above; a database or an image that cannot
// be read gives kVerifyNotChecked with its one line.
int VerifyImageFile(const std::string& imagePath, const std::string& databasePath,
                    std::vector<std::string>* lines);
