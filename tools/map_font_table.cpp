// Makes the map font's glyph table (src/platform/ui/map_font.cpp) from the X11 "misc-fixed" 7x13
// font in its ISO 10646 encoding (Debian's xfonts-base: /usr/share/fonts/X11/misc/7x13.pcf.gz,
// public domain). Each byte value 0-255 gets the glyph of the character that code page 437 shows
// for it.
//
//   map_font_table /usr/share/fonts/X11/misc/7x13.pcf.gz > src/platform/ui/map_font.cpp
//
// The PCF file may be gzip-compressed or plain. Exits with 1 and a message when the file is no
// 7x13 PCF font or lacks a glyph the table needs.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Write puts each row out as one byte: column 0 sits in bit 6 and column 6 in bit 0, so bit 7
// stays clear.
constexpr int kWidth = 7;
constexpr int kHeight = 13;

// The character code page 437 shows for each byte value. Byte 0 is blank, as is $FF (no-break
// space).
// clang-format off
constexpr uint16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7E are ASCII; 0x7F is the house.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

std::vector<uint8_t> ReadAll(const char* path) {
    gzFile in = gzopen(path, "rb");  // reads a plain file as it is
    if (!in) throw std::runtime_error(std::string("cannot open ") + path);
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    int n;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
    // gzread gives 0 at the end of the data and a negative value on an error, and both end the
    // loop. The result is kept here so that the file is closed before the throw.
    const bool failed = n < 0;
    gzclose(in);
    if (failed) throw std::runtime_error(std::string("cannot read ") + path);
    return data;
}

// The tables of a PCF file that the glyphs need.
enum : uint32_t {
    // Each table type is a single bit, and ParsePcf looks a type up by equality, not by mask.
    kAccelerators = 1u << 1,
    kMetrics = 1u << 2,
    kBitmaps = 1u << 3,
    kEncodings = 1u << 5,
    kBdfAccelerators = 1u << 8,
};
constexpr uint32_t kCompressedMetrics = 0x100;
// This flag of a table's format word governs both the numbers in the table and the order of bytes
// within a bitmap scan unit; kMsbFirstBits governs the pixels within one byte.
constexpr uint32_t kMsbFirstBytes = 1u << 2;
constexpr uint32_t kMsbFirstBits = 1u << 3;

// A cursor over the file's bytes. Every read checks the bounds, throws on a short file and moves
// on. The byte order stays in force until it is set again, so after seeking to a table Format must
// be the first read. The data is held by reference and must outlive the reader.
class Reader {
  public:
    explicit Reader(const std::vector<uint8_t>& data) : data_(data) {}

    // Takes any offset unchecked; a bad one is caught by the next read.
    void Seek(size_t at) { at_ = at; }
    void SetBigEndian(bool big) { big_ = big; }
    uint32_t Byte() {
        Need(1);
        return data_[at_++];
    }
    uint32_t U16() {
        Need(2);
        uint32_t a = data_[at_], b = data_[at_ + 1];
        at_ += 2;
        // The bytes 12 34 give 0x1234 in big-endian order and 0x3412 otherwise.
        return big_ ? (a << 8 | b) : (b << 8 | a);
    }
    // Narrowing to 16 bits first restores the sign: 0xFFFF becomes -1, not 65535.
    int32_t S16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() {
        Need(4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            // Takes the most significant byte first in either order: offsets 0, 1, 2, 3 for
            // big-endian data and 3, 2, 1, 0 for little-endian.
            uint32_t b = data_[at_ + (big_ ? i : 3 - i)];
            v = v << 8 | b;
        }
        at_ += 4;
        return v;
    }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    // A table's format word, always least significant byte first; it sets the byte order of
    // the rest of the table.
    uint32_t Format() {
        big_ = false;
        uint32_t format = U32();
        big_ = (format & kMsbFirstBytes) != 0;
        return format;
    }
    size_t At() const { return at_; }
    const std::vector<uint8_t>& Data() const { return data_; }

  private:
    void Need(size_t n) const {
        if (at_ + n > data_.size()) throw std::runtime_error("truncated PCF file");
    }
    const std::vector<uint8_t>& data_;
    size_t at_ = 0;
    bool big_ = false;
};

// The ink box of a glyph relative to its origin on the baseline. Left and right are the box's
// edges, so right - left is the ink width, while width is the advance to the next character.
// Ascent counts rows above the baseline and descent rows below it.
struct Metric {
    int left, right, width, ascent, descent;
};

// The vectors metrics, rows and rowBytes run in parallel, indexed by glyph; encoding leads from a
// character code to that index.
struct Font {
    int ascent = 0;
    std::vector<Metric> metrics;
    std::vector<std::vector<uint8_t>> rows;  // per glyph: rows of its ink box, one bit per pixel,
                                             // the leftmost pixel in bit 7 of the first byte
    std::vector<int> rowBytes;
    std::vector<uint16_t> encoding;  // glyph index by code, 0xFFFF for none
    int minByte2 = 0, maxByte2 = 0, minByte1 = 0;
    // Returns the glyph index, or -1 when the font has no such character. The table is a grid with
    // a row per high byte and a column per low byte. With low bytes 0-255 and high bytes from 0,
    // U+2302 is at 0x23 * 256 + 2 = 8962.
    int Index(uint32_t code) const {
        int byte1 = static_cast<int>(code >> 8), byte2 = static_cast<int>(code & 0xFF);
        if (byte2 < minByte2 || byte2 > maxByte2 || byte1 < minByte1) return -1;
        size_t i = static_cast<size_t>((byte1 - minByte1) * (maxByte2 - minByte2 + 1) +
                                       (byte2 - minByte2));
        // A high byte above the table's last row has no test of its own; it runs past the end of
        // the vector and is caught here.
        if (i >= encoding.size() || encoding[i] == 0xFFFF) return -1;
        return encoding[i];
    }
};

// Reads each table by seeking to its offset, so their order in the file does not matter. The order
// here does: the bitmaps need the metrics, because a glyph's row length and height come from its
// ink box.
Font ParsePcf(const std::vector<uint8_t>& data) {
    Reader r(data);
    if (data.size() < 8 || data[0] != 1 || data[1] != 'f' || data[2] != 'c' || data[3] != 'p')
        throw std::runtime_error("not a PCF font");
    // The header and the table of contents are little-endian, which is how a new Reader starts.
    r.Seek(4);
    const uint32_t tables = r.U32();
    struct Entry {
        uint32_t type, format, size, offset;
    };
    std::vector<Entry> toc;
    // The cap keeps a damaged count from growing the list; entries after the 64th are ignored.
    for (uint32_t i = 0; i < tables && i < 64; ++i) {
        Entry e;
        e.type = r.U32();
        e.format = r.U32();
        e.size = r.U32();
        e.offset = r.U32();
        toc.push_back(e);
    }
    // The result points into toc, which must not grow once a lookup has been made.
    auto find = [&](uint32_t type) -> const Entry* {
        for (const Entry& e : toc)
            if (e.type == type) return &e;
        return nullptr;
    };
    Font font;

    const Entry* accel = find(kBdfAccelerators);
    if (!accel) accel = find(kAccelerators);
    if (!accel) throw std::runtime_error("PCF font without accelerators");
    r.Seek(accel->offset);
    r.Format();
    // Eight one-byte fields come before the ascent.
    for (int i = 0; i < 8; ++i) r.Byte();
    font.ascent = r.S32();
    const int descent = r.S32();
    if (font.ascent + descent != kHeight)
        throw std::runtime_error("the font is not 13 pixels high");

    const Entry* metrics = find(kMetrics);
    if (!metrics) throw std::runtime_error("PCF font without metrics");
    r.Seek(metrics->offset);
    const uint32_t metricFormat = r.Format();
    const bool compressed = (metricFormat & kCompressedMetrics) != 0;
    // The compressed form also has a shorter count, 16 bits instead of 32.
    const uint32_t count = compressed ? r.U16() : r.U32();
    for (uint32_t i = 0; i < count; ++i) {
        Metric m;
        if (compressed) {
            // Compressed metrics are bytes with a bias of 0x80: 0x87 means 7 and 0x7E means -2.
            m.left = static_cast<int>(r.Byte()) - 0x80;
            m.right = static_cast<int>(r.Byte()) - 0x80;
            m.width = static_cast<int>(r.Byte()) - 0x80;
            m.ascent = static_cast<int>(r.Byte()) - 0x80;
            m.descent = static_cast<int>(r.Byte()) - 0x80;
        } else {
            m.left = r.S16();
            m.right = r.S16();
            m.width = r.S16();
            m.ascent = r.S16();
            m.descent = r.S16();
            // Must be read even though it is not kept, or the next record would start two bytes
            // early.
            r.U16();  // attributes
        }
        font.metrics.push_back(m);
    }

    const Entry* bitmaps = find(kBitmaps);
    if (!bitmaps) throw std::runtime_error("PCF font without bitmaps");
    r.Seek(bitmaps->offset);
    const uint32_t bitmapFormat = r.Format();
    const uint32_t glyphs = r.U32();
    // One index serves both tables from here on, so their counts must match.
    if (glyphs != count) throw std::runtime_error("metrics and bitmaps disagree");
    std::vector<uint32_t> offsets(glyphs);
    for (uint32_t& o : offsets) o = r.U32();
    uint32_t sizes[4];
    // The bitmap size is given for each of the four possible row paddings. All four are read to
    // reach the bitmap data, and the low two format bits pick the one that applies.
    for (uint32_t& s : sizes) s = r.U32();
    const size_t base = r.At();
    // Rows are padded to a multiple of 1, 2, 4 or 8 bytes; the scan unit below has the same four
    // choices.
    const int pad = 1 << (bitmapFormat & 3);
    const int unit = 1 << ((bitmapFormat >> 4) & 3);
    const bool msbBits = (bitmapFormat & kMsbFirstBits) != 0;
    const bool msbBytes = (bitmapFormat & kMsbFirstBytes) != 0;
    if (base + sizes[bitmapFormat & 3] > data.size()) throw std::runtime_error("truncated bitmaps");
    for (uint32_t g = 0; g < glyphs; ++g) {
        const Metric& m = font.metrics[g];
        const int width = m.right - m.left;
        const int height = m.ascent + m.descent;
        // Rounds the row up to whole padding units: 9 pixels take 2 bytes with a padding of 1 and
        // 4 bytes with a padding of 4.
        const int stride = (width + 8 * pad - 1) / (8 * pad) * pad;
        std::vector<uint8_t> rows;
        for (int y = 0; y < height; ++y) {
            for (int b = 0; b < stride; ++b) {
                // Bytes within a scan unit follow the byte order; bits within a byte the bit
                // order.
                int within = b % unit, unitStart = b - within;
                // With the least significant byte first, each unit is read backwards: in units of
                // 4, byte 0 comes from 3 and byte 5 from 6.
                int source = msbBytes ? b : unitStart + (unit - 1 - within);
                size_t at = base + offsets[g] + static_cast<size_t>(y * stride + source);
                if (at >= data.size()) throw std::runtime_error("truncated glyph");
                uint8_t v = data[at];
                if (!msbBits) {
                    // Mirrors the byte so that the leftmost pixel lands in bit 7: 0x06 becomes
                    // 0x60.
                    uint8_t reversed = 0;
                    for (int k = 0; k < 8; ++k)
                        if (v & (1 << k)) reversed |= static_cast<uint8_t>(0x80 >> k);
                    v = reversed;
                }
                rows.push_back(v);
            }
        }
        // A glyph without ink still adds an empty entry, which keeps the vectors in step.
        font.rows.push_back(std::move(rows));
        font.rowBytes.push_back(stride);
    }

    const Entry* encodings = find(kEncodings);
    if (!encodings) throw std::runtime_error("PCF font without encodings");
    r.Seek(encodings->offset);
    r.Format();
    font.minByte2 = r.S16();
    font.maxByte2 = r.S16();
    font.minByte1 = r.S16();
    const int maxByte1 = r.S16();
    r.S16();  // default character
    const int codes = (font.maxByte2 - font.minByte2 + 1) * (maxByte1 - font.minByte1 + 1);
    if (codes <= 0) throw std::runtime_error("bad encoding table");
    // Stored row by row, all low bytes of one high byte together, as Index expects.
    for (int i = 0; i < codes; ++i) font.encoding.push_back(static_cast<uint16_t>(r.U16()));
    return font;
}

// The 13 rows of a character cell, bit 6 the leftmost of the 7 columns.
std::vector<uint8_t> Cell(const Font& font, uint32_t code) {
    std::vector<uint8_t> cell(kHeight, 0);
    const int g = font.Index(code);
    if (g < 0) {
        char what[64];
        std::snprintf(what, sizeof what, "the font has no glyph for U+%04X", code);
        throw std::runtime_error(what);
    }
    const Metric& m = font.metrics[g];
    // Checked per character used, so glyphs of another width elsewhere in the font do no harm.
    if (m.width != kWidth) throw std::runtime_error("the font is not 7 pixels wide");
    // Lines up the baselines: with a font ascent of 11, a glyph that rises 9 rows starts in row 2.
    const int top = font.ascent - m.ascent;
    for (int y = 0; y < m.ascent + m.descent; ++y) {
        const int cy = top + y;
        // Ink outside the cell is cut off, here by row and below by column, which also keeps the
        // index and the shift in range.
        if (cy < 0 || cy >= kHeight) continue;
        for (int x = 0; x < m.right - m.left; ++x) {
            const int cx = m.left + x;
            if (cx < 0 || cx >= kWidth) continue;
            const uint8_t byte = font.rows[g][static_cast<size_t>(y * font.rowBytes[g] + x / 8)];
            // Pixel 9 of a row is mask 0x40 of its second byte; if it falls in cell column 2, it
            // sets 0x10.
            if (byte & (0x80 >> (x % 8))) cell[cy] |= static_cast<uint8_t>(0x40 >> cx);
        }
    }
    return cell;
}

void Write(const Font& font) {
    // Every glyph first: a missing one must not leave half a table behind.
    std::vector<std::vector<uint8_t>> cells;
    for (int c = 0; c < 256; ++c) cells.push_back(Cell(font, kCp437[c]));
    std::printf(
        "// The map font: a glyph of 7 by 13 pixels for every byte value, in the shapes of code "
        "page\n"
        "// 437. Generated by tools/map_font_table.cpp from the X11 \"misc-fixed\" 7x13 font "
        "(ISO 10646\n"
        "// encoding, 7x13.pcf.gz of Debian's xfonts-base), which is in the public domain. Do not "
        "edit;\n"
        "// run the tool again.\n"
        "#include \"platform/ui/map_font.h\"\n"
        "\n"
        "namespace ui {\n"
        "\n"
        "// clang-format off\n"
        "const uint8_t kMapFont[256][kMapFontHeight] = {\n");
    for (int c = 0; c < 256; ++c) {
        const std::vector<uint8_t>& cell = cells[static_cast<size_t>(c)];
        std::printf("    {");
        for (int y = 0; y < kHeight; ++y) std::printf("%s0x%02X", y ? ", " : "", cell[y]);
        // Labels the row with its byte value and character, as in "41 U+0041".
        std::printf("},  // %02X U+%04X\n", c, kCp437[c]);
    }
    std::printf(
        "};\n"
        "// clang-format on\n"
        "\n"
        "}  // namespace ui\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: map_font_table 7x13.pcf.gz > map_font.cpp\n");
        return 1;
    }
    try {
        // The file's bytes live until this whole expression ends, which covers the Reader's
        // reference to them; the Font holds its own copies. Parsing and glyph lookup finish before
        // the first line is printed, so their errors leave standard output empty.
        Write(ParsePcf(ReadAll(argv[1])));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "map_font_table: %s\n", e.what());
        return 1;
    }
    return 0;
}
