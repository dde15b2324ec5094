/*
 * Compares a dump's PRG and CHR data with the dump database and puts the result into lines for the
 * user. CheckDumpFiles starts from raw files, VerifyImageFile from an iNES image that ReadNesImage
 * takes apart; both fill a Dumped and pass it to Verify. There Look finds cartridges by checksum,
 * halving the data to discover overdumps, ChipMisses searches single chips when that finds
 * nothing, and Best picks among several candidates. The settings decide whether CheckDumpFiles and
 * CheckMadeImage run and which database is used, so they must be read before either is called.
 */
#include "dumpdb/dumpdb_verify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "dialogs/status_window.h"
#include "dumpdb/dumpdb_crc.h"
#include "platform/sys/files.h"
#include "platform/sys/path.h"
#include "state/formats.h"
#include "state/program_files.h"
#include "state/settings.h"

// -1 until the settings are read. The checks run only at 1, and WriteVerifySettings leaves the key
// alone while this is negative.
int VerifyEnabled = -1;
std::string VerifyDatabase;

namespace {
// Largest raw file or image taken.
constexpr size_t kMaxImageBytes = size_t{64} << 20;
}  // namespace

std::string DumpDatabasePath() {
    if (VerifyDatabase.empty()) return kPackagedDumpDatabase;
    return sys::FullPath(VerifyDatabase, Path_MAIN, sys::NativeStyle());
}

// On when the database file can be stamped; its content is not looked at. The answer depends on
// VerifyDatabase and can change between calls as files come and go.
int VerifyEnabledByDefault() {
    sys::FileStamp stamp;
    return sys::GetFileStamp(DumpDatabasePath(), &stamp) ? 1 : 0;
}

void ReadVerifySettings(const sys::IniFile& ini) {
    // Must come before the line below, whose default looks for the database at this path.
    VerifyDatabase = ini.GetString(kVerifySection, "Database", "", 1023);
    // A present key counts as on only when it is 1. Without the key the default decides.
    VerifyEnabled = ini.Has(kVerifySection, "Enabled")
                        ? (ini.GetInt(kVerifySection, "Enabled", 0) == 1 ? 1 : 0)
                        : VerifyEnabledByDefault();
}

void WriteVerifySettings(sys::IniFile& ini) {
    // A setting is written only when the file already has it or it differs from the default. A
    // user who changed nothing thus keeps following the default, for example when a database is
    // installed later.
    if (ini.Has(kVerifySection, "Database") || !VerifyDatabase.empty())
        ini.SetString(kVerifySection, "Database", VerifyDatabase);
    if (VerifyEnabled >= 0 &&
        (ini.Has(kVerifySection, "Enabled") || VerifyEnabled != VerifyEnabledByDefault()))
        ini.SetInt(kVerifySection, "Enabled", VerifyEnabled);
}

namespace dumpdb {
namespace {

// Nothing smaller is taken for the half of an overdumped chip.
constexpr size_t kSmallestChip = 256;
// A dump that repeats a piece smaller than this was most likely not read from a chip at all.
constexpr size_t kSmallestLikelyChip = 2048;

const char* const kAreaName[2] = {"PRG", "CHR"};

// Keeps leading zeros, so 0x1F reads "0000001F". Eight digits and the closing zero fit into the 12
// bytes.
std::string Hex(uint32_t crc) {
    char text[12];
    snprintf(text, sizeof text, "%08X", crc);
    return text;
}

// Whole multiples of 1024 are shortened: 131072 gives "128K", while 1000 gives "1000 bytes".
std::string SizeText(uint64_t bytes) {
    if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + "K";
    return std::to_string(bytes) + " bytes";
}

// The iNES mapper numbers of the list's common board classes.
int MapperOfSlot(const std::string& slot) {
    static const std::map<std::string, int> kMappers = {
        {"nrom", 0},   {"sxrom", 1},         {"sorom", 1},    {"uxrom", 2},
        {"cnrom", 3},  {"txrom", 4},         {"hkrom", 4},    {"exrom", 5},
        {"axrom", 7},  {"pxrom", 9},         {"fxrom", 10},   {"bnrom", 34},
        {"gxrom", 66}, {"sunsoft_fme7", 69}, {"txsrom", 118}, {"tqrom", 119},
    };
    auto it = kMappers.find(slot);
    // -1 means that the board says nothing about the mapper; Best, Notes and HeaderDisagrees then
    // skip the comparison.
    return it == kMappers.end() ? -1 : it->second;
}

Mirroring MirroringOfList(const std::string& text) {
    if (text == "horizontal") return Mirroring::kHorizontal;
    if (text == "vertical") return Mirroring::kVertical;
    if (text == "4screen") return Mirroring::kFourScreen;
    // Other words of the list are not guessed at: unknown never counts as a disagreement.
    return Mirroring::kUnknown;
}

const char* MirroringName(Mirroring m) {
    switch (m) {
        case Mirroring::kHorizontal:
            return "horizontal";
        case Mirroring::kVertical:
            return "vertical";
        case Mirroring::kFourScreen:
            return "four-screen";
        case Mirroring::kMapperControlled:
            return "mapper-controlled";
        case Mirroring::kUnknown:
            break;
    }
    return "unknown";
}

// "Title (1985, Publisher)"
std::string Describe(const Cartridge& c) {
    // Leaves out what the list does not give: without a year it is "Title (Publisher)", without
    // both just the title.
    std::string extra = c.year;
    if (!c.publisher.empty()) extra += (extra.empty() ? "" : ", ") + c.publisher;
    return extra.empty() ? c.title : c.title + " (" + extra + ")";
}

// What one chip kind of the dump looks like to the database.
struct Lookup {
    bool present = false;
    uint64_t dumped = 0;  // bytes dumped
    uint64_t size = 0;    // bytes that matched: less than `dumped` for an overdump
    // Positions in Cartridges(). A candidate found by the CRC-32 goes either here or into
    // shaDiffers, never into both.
    std::vector<uint32_t> cartridges;
    std::vector<uint32_t> shaDiffers;  // the CRC-32 matched, the SHA-1 did not
    uint64_t equalHalvesDown = 0;      // no match, but the halves are equal down to this size
};

// Each chip of the area checked in the dump: CRC-32 and, where the list has one, SHA-1.
bool ChipsAgree(const Area& area, std::string_view data,
                std::map<std::pair<uint32_t, uint32_t>, Sha1Digest>& digests) {
    for (const Chip& chip : area.chips) {
        // Checked before the pointer is made, in 64 bits so that the sum cannot wrap.
        if (uint64_t{chip.offset} + chip.size > data.size()) return false;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data()) + chip.offset;
        // A lone chip needs no CRC here: the area's CRC, by which Find gave this candidate,
        // already covers it.
        if (area.chips.size() > 1 && Crc32(p, chip.size) != chip.crc) return false;
        if (!chip.hasSha1) continue;
        auto key = std::make_pair(chip.offset, chip.size);
        auto it = digests.find(key);
        // Candidates often share chips, so a range is hashed once and reused for the others. The
        // map belongs to one piece of data and must not be shared between different ones.
        if (it == digests.end()) it = digests.emplace(key, Sha1Of(p, chip.size)).first;
        if (it->second != chip.sha1) return false;
    }
    return true;
}

// The lower limit ends the halving in Look: 512 equal bytes still split into two of 256, but 256
// bytes do not split further.
bool HalvesEqual(std::string_view data) {
    const size_t half = data.size() / 2;
    return data.size() % 2 == 0 && half >= kSmallestChip &&
           data.substr(0, half) == data.substr(half);
}

// Tries the full size first, so the largest size that matches wins. For 64K holding a 32K chip
// twice, the first round finds nothing, the halves are equal, and the second round matches: dumped
// is 65536 and size 32768.
Lookup Look(const Database& db, AreaKind kind, const std::string& data) {
    Lookup look;
    look.present = !data.empty();
    look.dumped = data.size();
    // Sizes in the index have 32 bits. Larger data counts as present but matches nothing.
    if (!look.present || data.size() > 0xFFFFFFFFu) return look;
    // An overdump holds the chip two, four, ... times: the halves are tried while they are equal.
    for (std::string_view piece = data;; piece = piece.substr(0, piece.size() / 2)) {
        const size_t size = piece.size();
        std::map<std::pair<uint32_t, uint32_t>, Sha1Digest> digests;
        for (uint32_t i : db.Find(kind, Crc32(piece.data(), size), static_cast<uint32_t>(size))) {
            if (ChipsAgree(db.Cartridges()[i].areas[kind], piece, digests))
                look.cartridges.push_back(i);
            else
                look.shaDiffers.push_back(i);
        }
        // A CRC-32 match with a wrong SHA-1 stops the search too: size is then set although
        // cartridges is empty.
        if (!look.cartridges.empty() || !look.shaDiffers.empty()) {
            look.size = size;
            return look;
        }
        if (!HalvesEqual(piece)) {
            // Set only after at least one halving; data whose halves differed from the start
            // leaves it 0.
            if (size < data.size()) look.equalHalvesDown = size;
            return look;
        }
    }
}

// A cartridge whose area is listed as several chips, of which the dump holds some but not all.
struct ChipMiss {
    uint32_t cartridge = 0;
    size_t chip = 0;      // the first chip that differs
    uint32_t dumped = 0;  // its CRC-32 in the dump
};

// The area's whole checksum finds nothing when one chip of several differs: each listed chip is
// looked at in a dump of the area's size, so that the one that differs can be named.
std::vector<ChipMiss> ChipMisses(const Database& db, AreaKind kind, const std::string& data) {
    std::vector<ChipMiss> misses;
    // CRCs by offset and size, kept across the cartridges, since many lists split the same range
    // the same way.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> crcs;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const auto& carts = db.Cartridges();
    for (uint32_t i = 0; i < carts.size(); ++i) {
        const Area& area = carts[i].areas[kind];
        // With one chip there is no partial match to report. The sizes must be equal because the
        // chips' offsets only make sense in a dump laid out like the area.
        if (area.chips.size() < 2 || area.size != data.size()) continue;
        size_t matching = 0;
        std::optional<ChipMiss> miss;
        for (size_t c = 0; c < area.chips.size(); ++c) {
            const Chip& chip = area.chips[c];
            if (uint64_t{chip.offset} + chip.size > data.size()) break;
            auto key = std::make_pair(chip.offset, chip.size);
            auto it = crcs.find(key);
            if (it == crcs.end())
                it = crcs.emplace(key, Crc32(bytes + chip.offset, chip.size)).first;
            // The SHA-1 is computed only when the CRC-32 agrees, which spares hashing most
            // candidates.
            const bool same =
                it->second == chip.crc &&
                (!chip.hasSha1 || Sha1Of(bytes + chip.offset, chip.size) == chip.sha1);
            if (same)
                ++matching;
            else if (!miss)
                miss = ChipMiss{i, c, it->second};
        }
        // At least one chip must agree, or any other cartridge of the same size would be named.
        // With two chips, one match and one miss is reported; two misses are not.
        if (matching > 0 && miss) misses.push_back(*miss);
    }
    return misses;
}

// "PRG differs from Title in chip 2 of 2 (64K at 64K): 12345678 dumped, 9ABCDEF0 expected."
std::string ChipMissLine(const Database& db, AreaKind kind, const ChipMiss& miss) {
    const Cartridge& c = db.Cartridges()[miss.cartridge];
    const Area& area = c.areas[kind];
    const Chip& chip = area.chips[miss.chip];
    // Chips are counted from 0 inside and from 1 in the text: index 1 of two chips reads "chip 2
    // of 2".
    return std::string(kAreaName[kind]) + " differs from " + Describe(c) + " in chip " +
           std::to_string(miss.chip + 1) + " of " + std::to_string(area.chips.size()) + " (" +
           SizeText(chip.size) + " at " + SizeText(chip.offset) + "): " + Hex(miss.dumped) +
           " dumped, " + Hex(chip.crc) + " expected.";
}

// Of several cartridges with these chips, the one whose board and mirroring agree with the dump.
uint32_t Best(const Database& db, const std::vector<uint32_t>& candidates, const Dumped& dumped) {
    // Starts below the lowest possible score, so the first candidate is always taken. The list
    // must not be empty.
    int bestScore = -1;
    uint32_t best = candidates.front();
    for (uint32_t i : candidates) {
        const Cartridge& c = db.Cartridges()[i];
        int mapper = MapperOfSlot(c.slot);
        Mirroring m = MirroringOfList(c.mirroring);
        // The mapper weighs 2 and the mirroring 1, so a candidate with only the right mapper (2)
        // beats one with only the right mirroring (1). What is unknown on either side counts as
        // agreeing.
        int score = (mapper < 0 || dumped.mapper < 0 || mapper == dumped.mapper ? 2 : 0) +
                    (m == Mirroring::kUnknown || dumped.mirroring == Mirroring::kUnknown ||
                             m == dumped.mirroring
                         ? 1
                         : 0);
        // Strictly greater, so that on a tie the cartridge listed first stays.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

// Adds one line at most. A proven overdump comes first: 65536 bytes dumped with 32768 matched are
// 2 copies. Without a match, equal halves are only a hint, and a very small repeated piece points
// to a bad read instead.
void OverdumpLines(const Lookup& look, AreaKind kind, std::vector<std::string>& lines) {
    const std::string name = kAreaName[kind];
    if (look.size > 0 && look.size < look.dumped)
        lines.push_back(name + " is overdumped: the " + SizeText(look.dumped) + " dumped are " +
                        std::to_string(look.dumped / look.size) + " copies of " +
                        SizeText(look.size) + "; the real size is " + SizeText(look.size) + ".");
    else if (look.equalHalvesDown >= kSmallestLikelyChip)
        lines.push_back(name + "'s halves are equal: it may be overdumped, the real size " +
                        SizeText(look.equalHalvesDown) + ".");
    else if (look.equalHalvesDown > 0)
        lines.push_back(name + " repeats the same " + SizeText(look.equalHalvesDown) +
                        " throughout: the cartridge may not have been read (is it seated well?).");
}

// "5A1B2C3D expected", with the sizes when they differ.
std::string Expected(const Area& area, const Lookup& look) {
    std::string text = Hex(area.crc) + " expected";
    if (!look.present) return text + " (" + SizeText(area.size) + "; none dumped)";
    // The size that matched counts, if there is one, so an overdump whose real size is right gets
    // no remark about sizes here.
    uint64_t got = look.size > 0 ? look.size : look.dumped;
    if (got != area.size)
        text += " (" + SizeText(area.size) + "; " + SizeText(look.dumped) + " dumped)";
    return text;
}

// The other chip of an identified cartridge: what the dump should have held.
std::string OtherChip(const Cartridge& c, AreaKind kind, const Lookup& look) {
    const Area& area = c.areas[kind];
    const std::string name = kAreaName[kind];
    if (!area.Present()) return c.title + " has no " + name + " ROM";
    // A size of 0 means that ComputeContent set no CRC, so there is no expected value to print.
    if (area.size == 0) return "the database has no checksum of the whole " + name;
    return Expected(area, look);
}

void Notes(const Cartridge& c, const Dumped& dumped, const Lookup* looks,
           std::vector<std::string>& lines) {
    const std::string what = dumped.what;
    const int mapper = MapperOfSlot(c.slot);
    // Compared only when both mappers are known; -1 on either side keeps quiet.
    if (mapper >= 0 && dumped.mapper >= 0 && mapper != dumped.mapper)
        lines.push_back("Board differs: the database says " + (c.pcb.empty() ? c.slot : c.pcb) +
                        " (mapper " + std::to_string(mapper) + ") for " + c.title + "; the " +
                        what + " is mapper " + std::to_string(dumped.mapper) + ".");
    const Mirroring listed = MirroringOfList(c.mirroring);
    if (listed != Mirroring::kUnknown && dumped.mirroring != Mirroring::kUnknown &&
        listed != dumped.mirroring)
        lines.push_back(std::string("Mirroring differs: the database says ") +
                        MirroringName(listed) + " for " + c.title + "; the " + what + " has " +
                        MirroringName(dumped.mirroring) + ".");
    for (uint8_t kind : {kPrg, kChr}) {
        // A bad-dump mark matters only for data that was dumped.
        if (!looks[kind].present) continue;
        for (const Chip& chip : c.areas[kind].chips)
            if (chip.badDump) {
                lines.push_back(std::string("The database marks its ") + kAreaName[kind] + " of " +
                                c.title + " as a bad dump.");
                // One line for each kind is enough, however many of its chips are marked.
                break;
            }
    }
}

// The board or the mirroring of the dump is not what the database gives for the cartridge.
bool HeaderDisagrees(const Cartridge& c, const Dumped& dumped) {
    // Makes the same two comparisons as Notes. Keep them in step, so that a flawed verdict comes
    // with the line that explains it.
    const int mapper = MapperOfSlot(c.slot);
    const Mirroring listed = MirroringOfList(c.mirroring);
    return (mapper >= 0 && dumped.mapper >= 0 && mapper != dumped.mapper) ||
           (listed != Mirroring::kUnknown && dumped.mirroring != Mirroring::kUnknown &&
            listed != dumped.mirroring);
}

// Names three others and counts the rest: with five others it gives three titles and "and 2 more".
// Empty when the chosen cartridge is the only one.
std::string AlsoListed(const Database& db, const std::vector<uint32_t>& all, uint32_t chosen) {
    std::string text;
    size_t named = 0, more = 0;
    for (uint32_t i : all) {
        if (i == chosen) continue;
        if (named == 3) {
            ++more;
            continue;
        }
        // The count goes up after it is tested, so the first title gets no separator.
        text += (named++ ? "; " : "") + db.Cartridges()[i].title;
    }
    if (text.empty()) return text;
    if (more > 0) text += "; and " + std::to_string(more) + " more";
    return "Also listed as: " + text + ".";
}

}  // namespace

Mirroring MirroringOfDumpByte(uint8_t byte) {
    // The order of the tests decides when several bits are set: 3 is four-screen and 5 is
    // mapper-controlled. Here bit 0 set means horizontal, whereas in the iNES header the set bit
    // means vertical.
    if (byte & 2) return Mirroring::kFourScreen;
    if (byte & 4) return Mirroring::kMapperControlled;
    return (byte & 1) ? Mirroring::kHorizontal : Mirroring::kVertical;
}

// Goes from the strongest finding to the weakest and returns at the first that holds: both kinds
// match one cartridge, only the PRG matches, only the CHR matches, some chips match, nothing is
// known.
Verdict Verify(const Database& db, const Dumped& dumped) {
    Verdict v;
    // The order must follow AreaKind, since the array is indexed by kPrg and kChr.
    const Lookup looks[2] = {Look(db, kPrg, dumped.prg), Look(db, kChr, dumped.chr)};
    const Lookup& prg = looks[kPrg];
    const Lookup& chr = looks[kChr];
    const auto& carts = db.Cartridges();
    // Told after the first line, which says what the dump is.
    std::vector<std::string> details;
    for (uint8_t kind : {kPrg, kChr}) OverdumpLines(looks[kind], AreaKind(kind), details);
    // A SHA-1 that differs where the CRC-32 agrees is told, whatever else is found.
    for (uint8_t kind : {kPrg, kChr})
        if (!looks[kind].shaDiffers.empty())
            details.push_back(std::string(kAreaName[kind]) + " has the CRC-32 of " +
                              carts[looks[kind].shaDiffers.front()].title + " but not its SHA-1.");
    // Called once on each path, before other lines are added, so that the verdict stands first and
    // the details follow it.
    auto say = [&](std::string first) {
        v.lines.push_back(std::move(first));
        v.lines.insert(v.lines.end(), details.begin(), details.end());
    };

    // The cartridges whose every chip the dump holds.
    std::vector<uint32_t> whole;
    // A PRG match alone is not enough. The same cartridge must be among the CHR matches, or, when
    // no CHR was dumped, it must list no CHR chips.
    for (uint32_t i : prg.cartridges) {
        const Area& area = carts[i].chr();
        if (chr.present
                ? std::find(chr.cartridges.begin(), chr.cartridges.end(), i) != chr.cartridges.end()
                : !area.Present())
            whole.push_back(i);
    }
    if (!whole.empty()) {
        const uint32_t best = Best(db, whole, dumped);
        const Cartridge& c = carts[best];
        v.outcome = Outcome::kMatch;
        say("Known dump: " + Describe(c) + (c.pcb.empty() ? "" : ", board " + c.pcb) +
            ": PRG matches, " + (c.chr().Present() ? "CHR matches." : "no CHR ROM."));
        std::string also = AlsoListed(db, whole, best);
        if (!also.empty()) v.lines.push_back(also);
        Notes(c, dumped, looks, v.lines);
        // The data is right, but the image as a whole is not: a wrong header or repeated data.
        // VerifyImageFile reports this as failed in spite of the match.
        v.flawed = HeaderDisagrees(c, dumped) || prg.size < prg.dumped ||
                   (chr.present && chr.size < chr.dumped);
        return v;
    }
    // Where the whole area is not known, the chips it is listed as.
    std::vector<ChipMiss> misses[2];
    for (uint8_t kind : {kPrg, kChr})
        if (looks[kind].present && looks[kind].cartridges.empty() && looks[kind].shaDiffers.empty())
            misses[kind] = ChipMisses(db, AreaKind(kind), kind == kPrg ? dumped.prg : dumped.chr);
    // The chip that differs, when the cartridge named is one of those it was found in.
    auto missLine = [&](uint8_t kind, uint32_t cartridge) {
        // ChipMisses gives a cartridge one entry at most, so at most one line is added.
        for (const ChipMiss& m : misses[kind])
            if (m.cartridge == cartridge) v.lines.push_back(ChipMissLine(db, AreaKind(kind), m));
    };
    // Reached when no cartridge matches in both kinds. The PRG is tried first and names the
    // cartridge.
    if (!prg.cartridges.empty()) {
        const uint32_t best = Best(db, prg.cartridges, dumped);
        const Cartridge& c = carts[best];
        // A CHR listed without a checksum of the whole cannot be called wrong, so the outcome is
        // not known instead of a mismatch.
        v.outcome =
            c.chr().Present() && c.chr().size == 0 ? Outcome::kNotKnown : Outcome::kMismatch;
        say("PRG matches " + c.title + ", CHR does not: " + OtherChip(c, kChr, chr) + ".");
        missLine(kChr, best);
        if (!chr.cartridges.empty())
            v.lines.push_back("CHR matches " + carts[chr.cartridges.front()].title + ".");
        Notes(c, dumped, looks, v.lines);
        return v;
    }
    if (!chr.cartridges.empty()) {
        const uint32_t best = Best(db, chr.cartridges, dumped);
        const Cartridge& c = carts[best];
        // As above for the PRG: without a size there is nothing to compare with.
        v.outcome = c.prg().size == 0 ? Outcome::kNotKnown : Outcome::kMismatch;
        say("CHR matches " + c.title + ", PRG does not: " + OtherChip(c, kPrg, prg) + ".");
        missLine(kPrg, best);
        Notes(c, dumped, looks, v.lines);
        return v;
    }
    // PRG misses go before CHR misses, and the first in list order is told; the others are not
    // mentioned.
    for (uint8_t kind : {kPrg, kChr}) {
        if (misses[kind].empty()) continue;
        const ChipMiss& m = misses[kind].front();
        v.outcome = Outcome::kMismatch;
        say(ChipMissLine(db, AreaKind(kind), m));
        Notes(carts[m.cartridge], dumped, looks, v.lines);
        return v;
    }
    // A SHA-1 that differs under an equal CRC-32 is a mismatch even though no cartridge matched;
    // its line is already among the details.
    v.outcome =
        prg.shaDiffers.empty() && chr.shaDiffers.empty() ? Outcome::kNotKnown : Outcome::kMismatch;
    say("Not in the dump database (" + std::to_string(carts.size()) +
        (carts.size() == 1 ? " cartridge" : " cartridges") + " known).");
    return v;
}

// Splits the image by its header. *out is filled only after all checks have passed, so a failure
// leaves it unchanged.
bool ReadNesImage(const std::string& bytes, Dumped* out, std::string* problem) {
    const uint8_t* h = reinterpret_cast<const uint8_t*>(bytes.data());
    // The length is tested first, because the header bytes are read without further checks.
    if (bytes.size() < ines::kHeaderBytes || std::memcmp(h, ines::kSignature, 4) != 0) {
        *problem = "not an iNES image";
        return false;
    }
    // Two bits of byte 7 with the value 2 mark a NES 2.0 header, which has larger size and mapper
    // fields.
    const bool nes2 = (h[7] & 0x0C) == 0x08;
    uint64_t prgUnits = h[4], chrUnits = h[5];
    if (nes2) {
        // Sizes in the exponent form are not cartridges of this kind.
        if ((h[9] & 0x0F) == 0x0F || (h[9] >> 4) == 0x0F) {
            *problem = "its header gives a size in a form not supported here";
            return false;
        }
        // Byte 9 gives bits 8 to 11 of both counts: a low byte of 0 with a low nibble of 1 is 256
        // PRG units.
        prgUnits |= static_cast<uint64_t>(h[9] & 0x0F) << 8;
        chrUnits |= static_cast<uint64_t>(h[9] >> 4) << 8;
    }
    // Old headers carry text in bytes 7-15: then only the low half of the mapper is trusted.
    bool tail = false;
    // Nonzero bytes at the end of the header are taken as a sign of such text.
    for (int i = 12; i < 16; ++i) tail = tail || h[i] != 0;
    int mapper = h[6] >> 4;
    // With byte 6 at 0x40 and byte 7 at 0x10 the mapper is 4 + 16 = 20; if the tail holds text, it
    // is just 4.
    if (nes2 || !tail) mapper |= h[7] & 0xF0;
    if (nes2) mapper |= (h[8] & 0x0F) << 8;
    // A trainer of 512 bytes, when flagged, lies between the header and the PRG and must be
    // skipped.
    const uint64_t start = ines::kHeaderBytes + ((h[6] & 0x04) ? 512 : 0);
    const uint64_t prgBytes = prgUnits * ines::kPrgUnit, chrBytes = chrUnits * ines::kChrUnit;
    // Only too few bytes are refused; extra bytes after the CHR are ignored.
    if (bytes.size() < start + prgBytes + chrBytes) {
        *problem = "it is shorter than its header says (" + SizeText(prgBytes) + " PRG, " +
                   SizeText(chrBytes) + " CHR)";
        return false;
    }
    // A CHR size of 0 is allowed, as boards with CHR RAM have no such ROM.
    if (prgBytes == 0) {
        *problem = "it holds no PRG ROM";
        return false;
    }
    out->prg = bytes.substr(start, prgBytes);
    out->chr = bytes.substr(start + prgBytes, chrBytes);
    out->mapper = mapper;
    // The four-screen bit is tested first because it overrides the horizontal or vertical one.
    out->mirroring = (h[6] & ines::kFourScreen) ? Mirroring::kFourScreen
                     : (h[6] & ines::kVertical) ? Mirroring::kVertical
                                                : Mirroring::kHorizontal;
    out->what = "image";
    return true;
}

}  // namespace dumpdb

namespace {

std::string CachePath() {
    return CacheFile(kDumpDatabaseCache);
}

// The database, or null with the one line that says why it cannot be used.
std::shared_ptr<const dumpdb::Database> Database(const std::string& path, const char* lead,
                                                 std::vector<std::string>* lines) {
    dumpdb::LoadInfo info;
    std::shared_ptr<const dumpdb::Database> db = dumpdb::LoadShared(path, CachePath(), &info);
    // LoadInfo's problem has no full stop of its own; it is added here after the caller's lead.
    if (!db) lines->push_back(std::string(lead) + info.problem + ".");
    return db;
}

// Reads a raw file or an image; false with the line that says why.
bool ReadWhole(const std::string& path, const char* lead, std::string* bytes,
               std::vector<std::string>* lines) {
    switch (sys::ReadRegularFile(path, kMaxImageBytes, bytes)) {
        case sys::ReadStatus::kOk:
            return true;
        case sys::ReadStatus::kMissing:
            lines->push_back(std::string(lead) + path + " is not there.");
            break;
        case sys::ReadStatus::kTooLarge:
            lines->push_back(std::string(lead) + path + " is too large.");
            break;
        case sys::ReadStatus::kNotRegular:
        case sys::ReadStatus::kUnreadable:
            lines->push_back(std::string(lead) + path + " cannot be read.");
            break;
    }
    return false;
}

}  // namespace

std::vector<std::string> CheckDumpFiles(const std::string& prgPath, const std::string& chrPath,
                                        uint8_t mirroring, int mapper) {
    std::vector<std::string> lines;
    // Not only 0 but also the unread state, -1, means no check and no lines.
    if (VerifyEnabled != 1) return lines;
    const char* lead = "Dump not checked: ";
    dumpdb::Dumped dumped;
    dumped.mirroring = dumpdb::MirroringOfDumpByte(mirroring);
    // 998 and 999 are the catalogue's own numbers, not boards.
    dumped.mapper = mapper >= 0 && mapper < 4096 && mapper != 998 && mapper != 999 ? mapper : -1;
    // A failed read ends the chain with its own line already added, so neither later reads nor the
    // check run.
    if (!prgPath.empty() && ReadWhole(prgPath, lead, &dumped.prg, &lines) &&
        (chrPath.empty() || ReadWhole(chrPath, lead, &dumped.chr, &lines))) {
        if (dumped.prg.empty())
            lines.push_back(std::string(lead) + "the cartridge sent no PRG data.");
        else if (std::shared_ptr<const dumpdb::Database> db =
                     Database(DumpDatabasePath(), lead, &lines))
            lines = dumpdb::Verify(*db, dumped).lines;
    } else if (prgPath.empty()) {
        // Only for an empty path; a file that could not be read has been told above.
        lines.push_back(std::string(lead) + "the cartridge sent no PRG data.");
    }
    // Passed as an argument, not as the format, because a title or path may contain a percent
    // sign. The lines are also returned, since StatusText drops them when no window is open.
    for (const std::string& line : lines) StatusText("%s", line.c_str());
    return lines;
}

// Runs whatever VerifyEnabled says; CheckMadeImage tests it before calling. The result code sums
// up the verdict and *lines gives the text, or the reason why nothing was checked.
int VerifyImageFile(const std::string& imagePath, const std::string& databasePath,
                    std::vector<std::string>* lines) {
    lines->clear();
    std::string bytes;
    dumpdb::Dumped dumped;
    std::string problem;
    if (!ReadWhole(imagePath, "Not checked: ", &bytes, lines)) return kVerifyNotChecked;
    if (!dumpdb::ReadNesImage(bytes, &dumped, &problem)) {
        lines->push_back("Not checked: " + imagePath + ": " + problem + ".");
        return kVerifyNotChecked;
    }
    std::shared_ptr<const dumpdb::Database> db =
        Database(databasePath.empty() ? DumpDatabasePath() : databasePath, "Not checked: ", lines);
    if (!db) return kVerifyNotChecked;
    dumpdb::Verdict verdict = dumpdb::Verify(*db, dumped);
    *lines = std::move(verdict.lines);
    switch (verdict.outcome) {
        case dumpdb::Outcome::kMatch:
            // Matching data under a wrong header, or with repeated data, still counts as failed.
            return verdict.flawed ? kVerifyFailed : kVerifyMatch;
        case dumpdb::Outcome::kNotKnown:
            return kVerifyNotKnown;
        case dumpdb::Outcome::kMismatch:
            break;
    }
    return kVerifyFailed;
}

void CheckMadeImage(const std::string& imagePath, const char* caption) {
    if (VerifyEnabled != 1) return;
    std::vector<std::string> lines;
    const int code = VerifyImageFile(imagePath, "", &lines);
    // A new image of a homebrew build is no news: only what the database knows is told.
    if (code != kVerifyMatch && code != kVerifyFailed) return;
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    ui::MessageBox(topHWnd, text, caption, ui::BoxKind::Information);
}
