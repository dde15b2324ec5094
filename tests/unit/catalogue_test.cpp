/*
 * Tests how a column-based text file becomes the global Plugins list, and what is reported when
 * the file is damaged. A test puts a file together from the header, boundary and data strings, and
 * Build writes it to a temporary directory, reads it with BuildCatalogue and checks the rules that
 * hold for any content. The test then compares the text from Describe, or the problems found, with
 * what it expects. Plugins holds the categories of the file, then the built-in one, then a null.
 * It is shared by all tests, so TearDown frees it.
 */
#include "state/catalogue.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <climits>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

// Fields in columns 1-10, 11-23, 24-29 and 30-79; five boundary values, four categories.
const std::string kHeader = "48 1 11 24 30 80\n";
// Neighbouring values give the room of one category, as their difference less one: 6 - 1 - 1 = 4,
// 9 - 6 - 1 = 2, 20 - 9 - 1 = 10 and 23 - 20 - 1 = 2. The first header number decides how many
// values are read: 48 goes with five, and 40, in a case below, with three.
const std::string kBounds = "1 6 9 20 23\n";

// Lines 3 to 13 of a file that starts with a header line and one line of boundary values.
const std::string kLayoutData =
    "*         -            0     Dump plugins\n"
    "NROM      nrom.bin     0     32K PRG, 8K CHR\n"
    "UNROM     unrom.bin    2     Switchable 16K PRG banks\n"
    "*         -            1     Save-RAM writers\n"
    "SRAMW     sramw.bin    0     Battery RAM writer\n"
    "*         -            2     Run plugins\n"
    "RUNA      runa.bin     1     Runs from RAM\n"
    "RUNB      runb.bin     2\n"
    "RUNC      runc.bin     3     Third loader\n"
    "*         -            3     Spare\n"
    "*         -            0     end\n";

const std::string kLayoutFile = kHeader + kBounds + kLayoutData;

// What kLayoutFile holds, in the form Describe() writes.
const std::string kLayoutCatalogue =
    "[Dump plugins] type 0 room 4\n"
    "  NROM|nrom.bin|0|32K PRG, 8K CHR\n"
    "  UNROM|unrom.bin|2|Switchable 16K PRG banks\n"
    "[Save-RAM writers] type 1 room 2\n"
    "  SRAMW|sramw.bin|0|Battery RAM writer\n"
    "[Run plugins] type 2 room 10\n"
    "  RUNA|runa.bin|1|Runs from RAM\n"
    "  RUNB|runb.bin|2|\n"
    "  RUNC|runc.bin|3|Third loader\n"
    "[Spare] type 3 room 2\n";

// Its type is -1 and it comes after the categories of the file. ExpectSoundCatalogue compares it
// in full after each build, so a change to the built-in plugins must be made here too.
const std::string kBuiltinCatalogue =
    "[RAM/Flash cartridge programmer] type -1 room 7\n"
    "  Ketra|ketra.bin|0|NROM cart with 32K PRG RAM and 8K CHR RAM\n"
    "  Dovetta|dovetta.bin|1|CNROM cart with 32K PRG RAM and 32KB CHR RAM\n"
    "  Pellan|pellan.bin|2|Zarvel's flash cart for UNROM\n"
    "  Trelliq Lite|tqlite.bin|3|Trelliq Lite RAM Cart loader\n"
    "  Trelliq Boot|tq.bin|4|Trelliq Boot Flasher\n"
    "  Sorvan Flasher|sorvan.bin|5|Sorvan House Flasher\n"
    "  nollet2017 Flasher|nollet17.bin|6|nollet2017 Flasher\n";

// One data line with each field padded to the width its columns give.
std::string Row(const std::vector<std::string>& fields,
                const std::vector<int>& widths = {10, 13, 6}) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        line += fields[i];
        // A field as wide as its column or wider gets no padding and pushes the later ones to the
        // right. With the default widths the fourth field starts at column 10 + 13 + 6 + 1 = 30,
        // as kHeader says, and is not padded itself.
        if (i < widths.size() && fields[i].size() < static_cast<std::size_t>(widths[i])) {
            line.append(widths[i] - fields[i].size(), ' ');
        }
    }
    return line + "\n";
}

std::string Describe(const PluginCategory& category) {
    std::string text = "[" + category.name + "] type " + std::to_string(category.type) + " room " +
                       std::to_string(category.room) + "\n";
    for (const PluginInfo* plugin : category.list) {
        // The list ends with a null, which has no text. Other nulls would be passed over here as
        // well, so it is ExpectSoundCatalogue that checks for them.
        if (plugin == nullptr) continue;
        text += "  " + plugin->name + "|" + plugin->file + "|" + std::to_string(plugin->num) + "|" +
                plugin->desc + "\n";
    }
    return text;
}

// The categories read from the file: all of Plugins but the built-in one and the null.
std::vector<const PluginCategory*> FileCategories() {
    std::vector<const PluginCategory*> categories;
    // Written as i + 2 < size() because size() - 2 would wrap round to a huge number for an empty
    // list. With six entries the loop takes 0 to 3.
    for (std::size_t i = 0; i + 2 < Plugins.size(); ++i) categories.push_back(Plugins[i]);
    return categories;
}

std::string DescribeFileCategories() {
    std::string text;
    for (const PluginCategory* category : FileCategories()) text += Describe(*category);
    return text;
}

std::string ToCrlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Adds a carriage return before every line feed, so the text passed in must not hold CRLF
        // already.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class CatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "catalogue.XXXXXX").string();
        // mkdtemp replaces the X characters within pattern itself, so dir_ can only be set from it
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }

    void TearDown() override {
        // The catalogue is global and would otherwise still be there when the next test starts.
        FreeCatalogue();
        std::filesystem::remove_all(dir_);
    }

    std::string Write(const std::string& content, const std::string& name = "mappers.dat") {
        std::string path = dir_ + "/" + name;
        // Binary mode keeps control characters and line endings as given. The stream is a
        // temporary, so the file is flushed and closed at the end of this statement, before
        // anybody reads it. A second call with the same name replaces the content, which lets the
        // loops reuse one file.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Builds from `content` and checks what every catalogue must be, whatever the file held.
    std::vector<CatalogueProblem> Build(const std::string& content) {
        std::vector<CatalogueProblem> problems;
        // The build must succeed even for a damaged file; damage shows only in the problems. A
        // failed ASSERT in the two helpers below leaves just the helper, so tests check sizes
        // again before they index Plugins.
        EXPECT_TRUE(BuildCatalogue(Write(content), &problems));
        ExpectSoundCatalogue();
        ExpectOnePerLineInOrder(problems);
        return problems;
    }

    static void ExpectSoundCatalogue() {
        EXPECT_TRUE(CatalogueBuilt());
        // The smallest catalogue is the built-in category and the null. Stopping here also
        // protects back() and the size() - 2 at the end.
        ASSERT_GE(Plugins.size(), 2u);
        EXPECT_EQ(Plugins.back(), nullptr);
        for (std::size_t i = 0; i + 1 < Plugins.size(); ++i) {
            ASSERT_NE(Plugins[i], nullptr) << "slot " << i;
            const std::vector<PluginInfo*>& list = Plugins[i]->list;
            // Even a category without plugins has its closing null, so its list has one entry.
            // back() on an empty list would be undefined.
            ASSERT_FALSE(list.empty());
            EXPECT_EQ(list.back(), nullptr);
            for (std::size_t j = 0; j + 1 < list.size(); ++j) EXPECT_NE(list[j], nullptr);
        }
        EXPECT_EQ(Describe(*Plugins[Plugins.size() - 2]), kBuiltinCatalogue);
    }

    static void ExpectOnePerLineInOrder(const std::vector<CatalogueProblem>& problems) {
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_GE(problems[i].line, 1);
            EXPECT_FALSE(problems[i].what.empty());
            if (i > 0) {
                // Strictly rising numbers mean that a line is reported at most once; several
                // faults in one line have to share one text.
                EXPECT_LT(problems[i - 1].line, problems[i].line);
            }
        }
    }

    std::string dir_;
};

std::string ListProblems(const std::vector<CatalogueProblem>& problems) {
    std::string text;
    for (const CatalogueProblem& problem : problems) {
        text += std::to_string(problem.line) + ": " + problem.what + "\n";
    }
    return text;
}

TEST_F(CatalogueTest, ReadsTheColumnLayout) {
    std::vector<CatalogueProblem> problems = Build(kLayoutFile);
    EXPECT_TRUE(problems.empty()) << ListProblems(problems);
    ASSERT_EQ(Plugins.size(), 6u);  // four file categories, the built-in one, the null
    EXPECT_EQ(DescribeFileCategories(), kLayoutCatalogue);
    EXPECT_EQ(Plugins[4]->type, -1);
}

TEST_F(CatalogueTest, BuiltinCategoryFollowsTheCategoriesActuallyRead) {
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> categories;
    };
    // The boundary values always announce four categories here, but the data holds two or none.
    // The cut falls just before the third category line, so the built-in category must stand at
    // index 2, not 4.
    const Case cases[] = {
        {"two of four",
         kLayoutData.substr(0, kLayoutData.find("*         -            2")) +
             "*         -            0     end\n",
         {"Dump plugins", "Save-RAM writers"}},
        {"two of four, no end line",
         kLayoutData.substr(0, kLayoutData.find("*         -            2")),
         {"Dump plugins", "Save-RAM writers"}},
        {"none of four", "*         -            0     end\n", {}},
        {"nothing after the boundary values", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CatalogueProblem> problems = Build(kHeader + kBounds + c.data);
        EXPECT_TRUE(problems.empty()) << ListProblems(problems);
        // The two extra entries are the built-in category and the null, so the built-in one is
        // found at index categories.size().
        ASSERT_EQ(Plugins.size(), c.categories.size() + 2);
        for (std::size_t i = 0; i < c.categories.size(); ++i) {
            EXPECT_EQ(Plugins[i]->name, c.categories[i]);
        }
        EXPECT_EQ(Plugins[c.categories.size()]->type, -1);
    }
}

TEST_F(CatalogueTest, NumberFieldReadsLikeAtoiWithoutOverflow) {
    // A wide third field (columns 24-59) so that overflowing numbers fit.
    const std::string header = "48 1 11 24 60 100\n";
    // These follow the header above: 10 + 13 + 36 = 59 characters, so the fourth field starts at
    // column 60.
    const std::vector<int> widths = {10, 13, 36};
    struct Case {
        std::string field;
        int value;
    };
    // Reading is decimal only: "012" is 12 and "0x1F" stops at the x and gives 0, unlike the
    // header and boundary numbers, which take octal and hexadecimal. Numbers out of range end at
    // INT_MAX or INT_MIN, and none of these fields counts as a problem.
    const Case cases[] = {
        {"12", 12},
        {"  12", 12},
        {"x", 0},
        {"", 0},
        {"-1", -1},
        {"+7", 7},
        {"12ab", 12},
        {"012", 12},
        {"0x1F", 0},
        {"- 5", 0},
        {"\t 3", 3},
        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("field 3 \"" + c.field + "\"");
        // The same field stands in a category line and in a plugin line, so both the type and the
        // num are checked.
        std::string file = header + kBounds + Row({"*", "-", c.field, "Category"}, widths) +
                           Row({"P", "p.bin", c.field, "Plugin"}, widths);
        std::vector<CatalogueProblem> problems = Build(file);
        EXPECT_TRUE(problems.empty()) << ListProblems(problems);
        ASSERT_EQ(Plugins.size(), 3u);
        EXPECT_EQ(Plugins[0]->type, c.value);
        // Were the plugin line dropped, the first entry would be the closing null, and reading num
        // through it would crash the test.
        ASSERT_NE(Plugins[0]->list[0], nullptr);
        EXPECT_EQ(Plugins[0]->list[0]->num, c.value);
    }
}

TEST_F(CatalogueTest, FieldsMissingFromAShortLineAreBlank) {
    struct Case {
        std::string line;
        std::string expected;  // name|file|num|desc
    };
    // The second line ends within column 24, the third in column 14 and the fourth in column 2;
    // fields not reached become empty text or 0. In the line with a tab, P2, the tab and seven
    // spaces fill the ten columns of the first field, so the tab belongs to the name. Leading
    // blanks stay in text fields but are skipped in the number.
    const Case cases[] = {
        {Row({"P2", "p2.bin", "5", std::string(50, ' ')}), "P2|p2.bin|5|"},
        {"P2        p2.bin       5\n", "P2|p2.bin|5|"},
        {"P2        p2.b\n", "P2|p2.b|0|"},
        {"P2\n", "P2||0|"},
        {"P2\t       p2.bin\n", "P2\t|p2.bin|0|"},  // only spaces are trimmed
        {Row({"P2", "  p2.bin", "  5", "  text  "}), "P2|  p2.bin|5|  text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The line before holds text in every field; none of it may carry over.
        std::string file = kHeader + kBounds + Row({"*", "-", "0", "Dump plugins"}) +
                           Row({"PREVIOUS", "previous.bin", "77", "A long description"}) + c.line;
        std::vector<CatalogueProblem> problems = Build(file);
        EXPECT_TRUE(problems.empty()) << ListProblems(problems);
        ASSERT_EQ(Plugins.size(), 3u);
        // The entries are the PREVIOUS plugin, the line under test and the null, so the plugin to
        // look at is at index 1.
        ASSERT_EQ(Plugins[0]->list.size(), 3u);
        const PluginInfo& plugin = *Plugins[0]->list[1];
        EXPECT_EQ(
            plugin.name + "|" + plugin.file + "|" + std::to_string(plugin.num) + "|" + plugin.desc,
            c.expected);
    }
}

TEST_F(CatalogueTest, ReadingStopsAtTheEndLineOrTheEndOfTheFile) {
    // The last line that starts like a category is the end line, so the cut removes just that one.
    const std::string without_end =
        kHeader + kBounds + kLayoutData.substr(0, kLayoutData.rfind("*         -"));
    struct Case {
        const char* name;
        std::string file;
    };
    // Whatever follows the end line must have no effect and cause no report, be it a well-formed
    // plugin, control characters, an overlong line or another category. The byte string needs its
    // length because it starts with a NUL.
    const Case cases[] = {
        {"junk after the end line", kLayoutFile + "LATE      late.bin     9     Not read\n" +
                                        std::string("\0\xff\x01\x7f", 4) + "\n" +
                                        std::string(500, 'x') +
                                        "\n*         -            0     Late category\n"},
        {"no end line", without_end},
        {"no end line, blank lines and blanks at the end", without_end + "\n\n   \n\t \r\n  "},
        {"no line break after the last line", without_end.substr(0, without_end.size() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CatalogueProblem> problems = Build(c.file);
        EXPECT_TRUE(problems.empty()) << ListProblems(problems);
        EXPECT_EQ(DescribeFileCategories(), kLayoutCatalogue);
    }
}

TEST_F(CatalogueTest, LineEndingsAndSpacingBetweenLinesDoNotMatter) {
    // Blank lines and leading blanks before every data line but the first.
    std::string spaced = kHeader + kBounds;
    // The first data line has to follow the boundary values directly. A blank line there is read
    // as a data line and reported, as the case "blank first data line" below shows.
    std::size_t first_end = kLayoutData.find('\n') + 1;
    spaced += kLayoutData.substr(0, first_end);
    for (std::size_t pos = first_end; pos < kLayoutData.size();) {
        // The search cannot fail, since kLayoutData ends with a line feed and pos is before its
        // end. Adding 1 keeps the line feed with its line.
        std::size_t end = kLayoutData.find('\n', pos) + 1;
        spaced += "\n \t\n   \t" + kLayoutData.substr(pos, end - pos);
        pos = end;
    }
    struct Case {
        const char* name;
        std::string file;
    };
    // The boundary values may be spread over lines, with blank ones between them. After the last
    // value the rest of its line is skipped, so the data starts on the line after "23 skipped
    // text".
    const Case cases[] = {
        {"CRLF", ToCrlf(kLayoutFile)},
        {"blank lines and leading blanks", spaced},
        {"blank lines and leading blanks, CRLF", ToCrlf(spaced)},
        {"boundary values over several lines",
         kHeader + "1 6\n\n   9\t20\n23 skipped text\n" + kLayoutData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CatalogueProblem> problems = Build(c.file);
        EXPECT_TRUE(problems.empty()) << ListProblems(problems);
        EXPECT_EQ(DescribeFileCategories(), kLayoutCatalogue);
    }
}

TEST_F(CatalogueTest, HeaderAndBoundaryNumbersTakeEveryBase) {
    // Each header comes to 48 1 11 24 30 80: 0x30 and 060 are 48, 0xb is 11, 030 is 24, 036 is 30
    // and 0x50 is 80. Signs, leading blanks and words after the sixth number change nothing.
    const char* headers[] = {
        "0x30 1 11 24 30 80",  "060 1 11 24 30 80",   "0X30 0x1 0xb 030 036 0x50",
        "+48 +01 11 24 30 80", "  48\t1 11 24 30 80", "48 1 11 24 30 80 trailing words",
    };
    for (const char* header : headers) {
        SCOPED_TRACE(header);
        std::vector<CatalogueProblem> problems =
            Build(std::string(header) + "\n" + kBounds + kLayoutData);
        EXPECT_TRUE(problems.empty()) << ListProblems(problems);
        EXPECT_EQ(DescribeFileCategories(), kLayoutCatalogue);
    }
    // The first row is 1 6 9 20 23 again. The second is -1 4 7 18 21, where each value is two
    // lower; the differences, and so the rooms 4, 2, 10 and 2, stay the same.
    const char* bounds[] = {"0x1 06 011 0x14 027", "-0x1 04 07 0x12 025"};
    for (const char* values : bounds) {
        SCOPED_TRACE(values);
        std::vector<CatalogueProblem> problems = Build(kHeader + values + "\n" + kLayoutData);
        EXPECT_TRUE(problems.empty()) << ListProblems(problems);
        EXPECT_EQ(DescribeFileCategories(), kLayoutCatalogue);
    }
}

// Lines of kLayoutData in a file: 3 Dump, 4-5 its plugins, 6 Save-RAM, 7 its plugin, 8 Run,
// 9-11 its plugins, 12 Spare, 13 end.
TEST_F(CatalogueTest, BrokenFilesKeepWhatCanBeRead) {
    // The problems must match in number, line and a part of their text. Where rooms is empty,
    // nothing but the built-in category may be left.
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::pair<int, const char*>> problems;  // line and a word of its text
        std::vector<int> rooms;                             // of the file categories
        std::vector<std::size_t> plugins;                   // in each file category
    };
    // Plugins under each category of kLayoutData, without the closing null. Most damage leaves
    // these counts alone, because plugins beyond the room, or in a category that has none, are
    // still kept.
    const std::vector<std::size_t> layout_plugins = {2, 1, 3, 0};
    const std::string nrom_line = "NROM      nrom.bin     0     32K PRG, 8K CHR\n";
    std::string with_nul = kLayoutFile;
    // The length is given because the literal has a NUL in it, where the string would otherwise
    // end: 29 characters of padded fields, 32K, the NUL, PRG and the line feed make 37.
    with_nul.replace(with_nul.find(nrom_line), nrom_line.size(),
                     std::string("NROM      nrom.bin     0     32K\0PRG\n", 37));

    const Case cases[] = {
        {"empty file", "", {{1, "empty"}}, {}, {}},
        {"missing header", kLayoutData, {{1, "header"}}, {}, {}},
        {"header of five numbers",
         "48 1 11 24 30\n" + kBounds + kLayoutData,
         {{1, "header"}},
         {},
         {}},
        {"binary header",
         std::string("\0\x01\xfe\xff\n", 5) + kBounds + kLayoutData,
         {{1, "header"}},
         {},
         {}},
        {"header only, no line break", "48 1 11 24 30 80", {{1, "ends after the header"}}, {}, {}},
        {"header only", kHeader, {{1, "0 of 5"}}, {}, {}},
        {"file ends in the boundary values", kHeader + "1 6 9\n", {{2, "3 of 5"}}, {}, {}},
        {"file ends in the boundary values, no line break",
         kHeader + "1 6 9",
         {{2, "3 of 5"}},
         {},
         {}},
        {"no line break after the boundary values",
         kHeader + "1 6 9 20 23  ",
         {{2, "no line break"}},
         {},
         {}},
        {"negative boundary count",
         "-48 1 11 24 30 80\n" + kBounds + kLayoutData,
         {{1, "no boundary values"}, {2, "expected a category line"}, {3, "more category"}},
         {0, 0, 0, 0},
         layout_plugins},
        {"zero boundary count",
         "0 1 11 24 30 80\n" + kBounds + kLayoutData,
         {{1, "no boundary values"}, {2, "expected a category line"}, {3, "more category"}},
         {0, 0, 0, 0},
         layout_plugins},
        {"absurd boundary count",
         "0x7FFFFFFF 1 11 24 30 80\n" + kBounds + kLayoutData,
         {{3, "not a number"}},
         {4, 2, 10, 2},
         layout_plugins},
        {"overflowing boundary count",
         "99999999999999999999 1 11 24 30 80\n" + kBounds + kLayoutData,
         {{3, "not a number"}},
         {4, 2, 10, 2},
         layout_plugins},
        {"boundary value not a number",
         kHeader + "1 6 x 20 23\n" + kLayoutData,
         {{2, "not a number"}, {6, "more category"}},
         {4, 0, 0, 0},
         layout_plugins},
        {"boundary values out of order",
         kHeader + "1 6 5 20 23\n" + kLayoutData,
         {{2, "not above"}, {7, "more plugins"}},
         {4, 0, 14, 2},
         layout_plugins},
        {"huge boundary value",
         kHeader + "1 6 9 20 99999999999999\n" + kLayoutData,
         {},
         {4, 2, 10, INT_MAX - 21},
         layout_plugins},
        {"more category lines than announced",
         "40 1 11 24 30 80\n1 6 9\n" + kLayoutData,
         {{8, "more category"}},
         {4, 2, 0, 0},
         layout_plugins},
        {"more plugins than room",
         kHeader + "1 3 9 20 23\n" + kLayoutData,
         {{5, "more plugins"}},
         {1, 5, 10, 2},
         layout_plugins},
        {"plugin line first",
         kHeader + kBounds + nrom_line + nrom_line + kLayoutData,
         {{3, "expected a category line"}},
         {4, 2, 10, 2},
         layout_plugins},
        // The missing fifth value is looked for, and reported, on line 4; the data lines
        // begin on line 3, whose problem still comes first.
        {"boundary values end early before a blank line",
         kHeader + "1 6 9 20\n\n" + kLayoutData,
         {{3, "expected a category line"}, {4, "not a number"}, {13, "more category"}},
         {4, 2, 10, 0},
         layout_plugins},
        {"blank first data line",
         kHeader + kBounds + "\n" + kLayoutData,
         {{3, "expected a category line"}},
         {4, 2, 10, 2},
         layout_plugins},
        {"end line first",
         kHeader + kBounds + "*         -            0     end\n" + kLayoutData,
         {},
         {},
         {}},
        {"zero column",
         "48 0 11 24 30 80\n" + kBounds + kLayoutData,
         {{1, "columns"}},
         {4, 2, 10, 2},
         layout_plugins},
        {"negative column",
         "48 -5 11 24 30 80\n" + kBounds + kLayoutData,
         {{1, "columns"}},
         {4, 2, 10, 2},
         layout_plugins},
        // Field 4 then spans columns 24-79, so the end line reads as one more category.
        {"columns out of order",
         "48 1 11 30 24 80\n" + kBounds + kLayoutData,
         {{1, "columns"}, {13, "more category"}},
         {4, 2, 10, 2, 0},
         {2, 1, 3, 0, 0}},
        {"absurd last column",
         "48 1 11 24 30 0x7FFFFFFF\n" + kBounds + kLayoutData,
         {{1, "columns"}},
         {4, 2, 10, 2},
         layout_plugins},
        {"absurd columns and count",
         "-2147483648 2147483647 -2147483648 0 99 -1\n" + kBounds + kLayoutData,
         {{1, "no boundary values; the field columns"}, {2, "expected a category line"}},
         {},
         {}},
        {"NUL in a plugin line",
         with_nul,
         {{4, "control characters"}},
         {4, 2, 10, 2},
         layout_plugins},
        {"binary junk for data",
         kHeader + kBounds + std::string("\0\xff\x01junk\n\x02\x03\n", 11) + kLayoutData,
         {{3, "control characters"}, {4, "control characters"}},
         {4, 2, 10, 2},
         layout_plugins},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CatalogueProblem> problems = Build(c.file);
        // Fatal, because the loop indexes both lists with the same i. The full problem list is
        // printed, since a count alone would not tell which line is at fault.
        ASSERT_EQ(problems.size(), c.problems.size()) << ListProblems(problems);
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].line, c.problems[i].first) << ListProblems(problems);
            EXPECT_NE(problems[i].what.find(c.problems[i].second), std::string::npos)
                << ListProblems(problems);
        }
        std::vector<const PluginCategory*> categories = FileCategories();
        ASSERT_EQ(categories.size(), c.rooms.size());
        for (std::size_t i = 0; i < categories.size(); ++i) {
            EXPECT_EQ(categories[i]->room, c.rooms[i]) << "category " << i;
            // The 1 is for the null that closes each list.
            EXPECT_EQ(categories[i]->list.size(), c.plugins[i] + 1) << "category " << i;
        }
    }
}

TEST_F(CatalogueTest, TooLongLineUsesItsColumnsOnly) {
    const std::string desc50 = "Fifty characters of description, to the last colu.";
    // The text has to fill columns 30 to 79 exactly. Only then does SPILL begin at column 80, the
    // first one past the layout, and the expected description equals desc50.
    ASSERT_EQ(desc50.size(), 50u);
    std::string file = kHeader + kBounds + Row({"*", "-", "0", "Dump plugins"}) +
                       Row({"LONG", "long.bin", "4", desc50 + "SPILL  over"}) +
                       Row({"NEXT", "next.bin", "5", "Next line"});
    std::vector<CatalogueProblem> problems = Build(file);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 4);
    EXPECT_NE(problems[0].what.find("longer than 79"), std::string::npos);
    EXPECT_EQ(DescribeFileCategories(),
              "[Dump plugins] type 0 room 4\n"
              "  LONG|long.bin|4|" +
                  desc50 +
                  "\n"
                  "  NEXT|next.bin|5|Next line\n");
}

// Random damage to a good file must never crash or break the catalogue's shape.
TEST_F(CatalogueTest, SurvivesRandomDamage) {
    // The seed is fixed, so a round that fails comes back when the same program is run again.
    std::mt19937 random(20240601);
    const std::string path = Write("");
    for (int round = 0; round < 400; ++round) {
        // Each round starts from an undamaged file, with LF line ends in even rounds and CRLF in
        // odd ones, so damage does not build up between rounds.
        std::string text = (round % 2 == 0) ? kLayoutFile : ToCrlf(kLayoutFile);
        int edits = 1 + static_cast<int>(random() % 6);
        // An edit can leave the text empty, for example a cut at position 0. The check then ends
        // the loop before the remainder by size() would divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            std::size_t at = random() % text.size();
            switch (random() % 5) {
                case 0:
                    text[at] = static_cast<char>(random() % 256);
                    break;
                case 1:
                    // The count may be 0 or reach past the end; erase stops at the end of the
                    // text.
                    text.erase(at, random() % 20);
                    break;
                case 2:
                    text.insert(at, std::string(1 + random() % 8, static_cast<char>(random())));
                    break;
                case 3:
                    // Puts extreme numbers anywhere, also among the counts, columns and boundary
                    // values, where careless arithmetic would overflow.
                    text.insert(at, (random() % 2) ? " 0x7FFFFFFF " : " -2147483648 ");
                    break;
                default:
                    text.resize(at);
                    break;
            }
        }
        // The temporary stream closes the file before BuildCatalogue opens it, as in Write.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        std::vector<CatalogueProblem> problems;
        ASSERT_TRUE(BuildCatalogue(path, &problems));
        ExpectSoundCatalogue();
        ExpectOnePerLineInOrder(problems);
        // The ASSERTs in the helpers do not end this test, so failures are looked for here.
        // Stopping at the first bad round names it and avoids hundreds of further reports.
        if (HasFatalFailure() || HasNonfatalFailure()) {
            ADD_FAILURE() << "round " << round;
            return;
        }
    }
}

TEST_F(CatalogueTest, FreeAndRebuild) {
    FreeCatalogue();  // harmless when none exists
    EXPECT_FALSE(CatalogueBuilt());
    EXPECT_TRUE(Plugins.empty());

    const std::string path = Write(kLayoutFile);
    ASSERT_TRUE(BuildCatalogue(path, nullptr));
    ASSERT_TRUE(BuildCatalogue(path, nullptr));  // replaces, does not add to, the first one
    // Four file categories, the built-in one and the null; a build that added to the earlier
    // catalogue would give more.
    EXPECT_EQ(Plugins.size(), 6u);

    FreeCatalogue();
    EXPECT_FALSE(CatalogueBuilt());
    EXPECT_TRUE(Plugins.empty());

    // The entry put in beforehand must be gone afterwards, which shows that a build clears the
    // caller's list even when it has nothing to report.
    std::vector<CatalogueProblem> problems = {{99, "left from before"}};
    ASSERT_TRUE(BuildCatalogue(path, &problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(DescribeFileCategories(), kLayoutCatalogue);
    ExpectSoundCatalogue();
}

TEST_F(CatalogueTest, UnreadableFileLeavesNoCatalogue) {
    const std::string good = Write(kLayoutFile);
    // A valid file padded past the end line to the size limit, and one byte more.
    std::string full = kLayoutFile + std::string(kCatalogueMaxBytes - kLayoutFile.size(), 'x');
    // The padding comes after the end line, so this file must still give the complete catalogue.
    // Together with the file one byte longer it pins down the limit: exactly kCatalogueMaxBytes is
    // accepted.
    const std::string atLimit = Write(full, "full.dat");
    const std::string overLimit = Write(full + "x", "over.dat");
    // Opening a FIFO for reading normally blocks until there is a writer, and /dev/zero has no
    // end. A build that simply opened and read these two would hang.
    ASSERT_EQ(mkfifo((dir_ + "/fifo.dat").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir_ + "/zero.dat");
    const std::pair<std::string, sys::ReadStatus> cases[] = {
        {dir_ + "/missing.dat", sys::ReadStatus::kMissing},
        {dir_, sys::ReadStatus::kNotRegular},
        {dir_ + "/fifo.dat", sys::ReadStatus::kNotRegular},
        {dir_ + "/zero.dat", sys::ReadStatus::kNotRegular},
        {overLimit, sys::ReadStatus::kTooLarge},
    };
    for (const auto& [path, status] : cases) {
        SCOPED_TRACE(path);
        // Each case starts with a good catalogue in place, so the checks below show that a failed
        // build also removes the earlier one.
        ASSERT_TRUE(BuildCatalogue(good, nullptr));
        // Tried by way of the harness before the direct call, with a fatal check, so that the
        // direct call is made only after this one has succeeded. The path is copied into file
        // because a structured binding cannot be captured by reference before C++20.
        ASSERT_TRUE(harness::ReturnsInChild([&, file = path] { BuildCatalogue(file, nullptr); }));
        std::vector<CatalogueProblem> problems;
        // Starts as kOk, which no case expects, so a status that was never written fails the
        // comparison.
        sys::ReadStatus read = sys::ReadStatus::kOk;
        EXPECT_FALSE(BuildCatalogue(path, &problems, &read));
        EXPECT_EQ(read, status);
        EXPECT_FALSE(CatalogueBuilt());
        EXPECT_TRUE(Plugins.empty());
    }
    // Starts with a wrong value for the same reason: only the build itself can turn it into kOk.
    sys::ReadStatus read = sys::ReadStatus::kMissing;
    ASSERT_TRUE(BuildCatalogue(atLimit, nullptr, &read));
    EXPECT_EQ(read, sys::ReadStatus::kOk);
    EXPECT_EQ(DescribeFileCategories(), kLayoutCatalogue);
}

TEST_F(CatalogueTest, ProblemsAreOptional) {
    // Content that does give problems, passed without a list to put them in. The length of 10
    // counts the leading NUL, the word and two line feeds. As there is no usable header, just the
    // built-in category and the null remain.
    ASSERT_TRUE(BuildCatalogue(Write(std::string("\0garbage\n\n", 10)), nullptr));
    ExpectSoundCatalogue();
    EXPECT_EQ(Plugins.size(), 2u);
}

TEST(CatalogueTrim, RemovesTrailingSpacesOnly) {
    // Only the space character is removed, and only at the end: a tab or a NUL stops the trimming,
    // so spaces in front of one would stay. Text of nothing but spaces becomes empty.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"   ", ""},
        {"abc", "abc"},
        {"abc  ", "abc"},
        {"  a b  ", "  a b"},
        {"tab\t", "tab\t"},
        {"tab\t ", "tab\t"},
        {std::string("nul\0 ", 5), std::string("nul\0", 4)},
    };
    for (const auto& [input, expected] : cases) {
        std::string text = input;
        std::string& result = trim(text);
        // trim works on its argument and returns a reference to it, so the addresses must be
        // equal. That is why the constant input is copied first.
        EXPECT_EQ(&result, &text);
        EXPECT_EQ(text, expected) << '"' << input << '"';
    }
}

}  // namespace
