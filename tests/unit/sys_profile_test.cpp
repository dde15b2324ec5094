/*
 * Checks how IniFile reads settings files and, above all, that saving changes nothing but the
 * lines it must. Constructing an IniFile loads the file, SetString and SetInt change it in memory,
 * and Save writes it out; the tests then compare the file's bytes or read it through a second
 * IniFile, so that what they see comes from disk. Each test works in a temporary directory of its
 * own, so a listing reveals leftover files. The later tests make loading or saving fail, through
 * odd file types, size limits and permissions, and require that the old file survives.
 */
#include "platform/sys/profile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace sys {
namespace {

class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal. If it fails, dir_ stays empty and gtest skips the test body.
        char tmpl[] = "/tmp/sys_profile_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // One test makes the directory read-only, and a user other than root cannot delete entries
        // from such a directory. The mode therefore has to be restored before remove_all.
        chmod(dir_.c_str(), 0700);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

    // Replaces any earlier content, which lets loops reuse one name. Binary mode keeps CR and LF
    // as given, and the stream is closed on return, so the caller finds the complete file.
    std::string Write(const std::string& name, const std::string& data) const {
        std::string path = PathOf(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << data;
        return path;
    }

    // A file that cannot be opened reads as an empty string, so tests compare against text that is
    // not empty, or check Entries() as well.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Returns bare names in a set, so comparisons do not depend on directory order and a forgotten
    // temporary file shows up as an extra name.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
            names.insert(e.path().filename().string());
        }
        return names;
    }

    std::string dir_;
};

TEST_F(IniFileTest, ReadsValuesAsThePrivateProfileFunctionsDo) {
    const std::string path = Write("s.ini",
                                   "top=before any section\n"
                                   "[Paths]\n"
                                   "RomDir = C:\\Roms\\ \n"
                                   "\tQuoted=\"  padded  \"\n"
                                   "Half=\"open\n"
                                   "Inner=a \"b\" c\n"
                                   "Empty=\n"
                                   "; Hidden=comment\n"
                                   "# Also=comment\n"
                                   "Dup=first\n"
                                   "dup=second\n"
                                   "  [ Link ]  trailing text\n"
                                   "Port = 2\n"
                                   "[paths]\n"
                                   "Later=in a second header of the same section\n");
    IniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"paths", "romdir", "C:\\Roms\\"},
        {"PATHS", "ROMDIR", "C:\\Roms\\"},
        {"Paths", "Quoted", "  padded  "},
        {"Paths", "Half", "\"open"},
        {"Paths", "Inner", "a \"b\" c"},
        {"Paths", "Empty", ""},
        {"Paths", "Hidden", "<none>"},
        {"Paths", "; Hidden", "<none>"},
        {"Paths", "Also", "<none>"},
        {"Paths", "Dup", "first"},
        {"link", "port", "2"},
        {"Link", "RomDir", "<none>"},
        {"Paths", "Port", "<none>"},
        {"", "top", "<none>"},
        // Only the first header of a section counts.
        {"Paths", "Later", "<none>"},
        {"Missing", "RomDir", "<none>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.GetString(c.section, c.key, "<none>"), c.expected)
            << "[" << c.section << "] " << c.key;
        EXPECT_EQ(ini.Has(c.section, c.key), std::string(c.expected) != "<none>")
            << "[" << c.section << "] " << c.key;
    }
}

TEST_F(IniFileTest, ReadsIntegersFromTheirLeadingDigits) {
    struct Case {
        const char* value;
        int expected;
    };
    // An optional minus sign and then decimal digits are read up to the first other character: "7
    // 8" gives 7, and "0x10" gives 0 because it stops at the x. A plus sign is not accepted.
    // Quotes come off first, and numbers out of range stop at INT_MAX or INT_MIN instead of
    // wrapping.
    const std::vector<Case> cases = {
        {"12", 12},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"   42  ", 42},
        {"7 8", 7},
        {"-5", -5},
        {"-", 0},
        {"+5", 0},
        {"0x10", 0},
        {"\"33\"", 33},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
    };
    std::string text = "[N]\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        text += "k" + std::to_string(i) + "=" + cases[i].value + "\n";
    }
    IniFile ini(Write("n.ini", text));
    for (size_t i = 0; i < cases.size(); ++i) {
        // Keys are written as k0, k1 and so on but looked up as K0, K1. The default 77 is no
        // case's expected value, so a lookup that missed its key would be noticed; text without a
        // number gives 0, not the default.
        EXPECT_EQ(ini.GetInt("n", "K" + std::to_string(i), 77), cases[i].expected)
            << "value \"" << cases[i].value << "\"";
    }
    EXPECT_EQ(ini.GetInt("N", "missing", 77), 77);
    EXPECT_EQ(ini.GetInt("missing", "k0", -3), -3);
}

TEST_F(IniFileTest, CutsStringsAtTheBufferSize) {
    const std::string longValue(300, 'v');
    IniFile ini(Write("l.ini", "[S]\nLong=" + longValue + "\n"));
    // Without a size argument at most 259 characters come back, so 41 of the 300 are cut. An
    // explicit size counts characters too: 10 returns ten of them.
    EXPECT_EQ(ini.GetString("S", "Long", ""), std::string(259, 'v'));
    EXPECT_EQ(ini.GetString("S", "Long", "", 10), std::string(10, 'v'));
    EXPECT_EQ(ini.GetString("S", "Long", "", 1000), longValue);
    // The limit applies to the default as well as to values from the file.
    EXPECT_EQ(ini.GetString("S", "Missing", longValue), std::string(259, 'v'));
    EXPECT_EQ(ini.GetString("S", "Long", "", 0), "");
}

// One edit, with the whole file before and after it, so a change anywhere else in the file fails
// the case.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST_F(IniFileTest, WritesChangeOnlyTheLineTheyNeed) {
    // A replaced line is rewritten without blanks but keeps the file's spelling of the key and its
    // own line end. A new key goes right after the section's last key, so "z=3" lands below "x=1"
    // and "; about B" stays next to [B]. New lines use the file's line end, and a last line
    // without one receives it only when something follows.
    const std::vector<WriteCase> cases = {
        {"replace in place keeps the key's spelling", "[Sec]\n  Name = old \n; c\n", "sec", "NAME",
         "new", "[Sec]\nName=new\n; c\n"},
        {"add after the last key, before blanks and comments", "[A]\nx=1\n\n; about B\n[B]\ny=2\n",
         "a", "z", "3", "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
        {"add right after a header with no keys", "[A]\n; note\n\n[B]\n", "A", "k", "v",
         "[A]\nk=v\n; note\n\n[B]\n"},
        {"add a section at the end", "[A]\nx=1\n", "C", "k", "v", "[A]\nx=1\n[C]\nk=v\n"},
        {"add a section after a last line without line end", "[A]\nx=1", "C", "k", "v",
         "[A]\nx=1\n[C]\nk=v\n"},
        {"add a key after a last line without line end", "[A]\nx=1", "A", "y", "2",
         "[A]\nx=1\ny=2\n"},
        {"replace a last line without line end", "[A]\nx=1", "A", "x", "2", "[A]\nx=2"},
        {"empty file", "", "A", "k", "v", "[A]\nk=v\n"},
        {"first of duplicate keys is replaced", "[A]\nx=1\nX=2\n", "a", "X", "9",
         "[A]\nx=9\nX=2\n"},
        {"first of duplicate sections gets the key", "[A]\nx=1\n[B]\n[a]\ny=2\n", "A", "y", "3",
         "[A]\nx=1\ny=3\n[B]\n[a]\ny=2\n"},
        {"keys above the first section belong to none", "x=1\n[A]\n", "A", "x", "2",
         "x=1\n[A]\nx=2\n"},
        {"CRLF file stays CRLF", "[A]\r\nx=1\r\n; c\r\n", "B", "k", "v",
         "[A]\r\nx=1\r\n; c\r\n[B]\r\nk=v\r\n"},
        {"CRLF file without final line end", "[A]\r\nx=1", "B", "k", "v",
         "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"CRLF key added inside", "[A]\r\nx=1\r\n[B]\r\n", "A", "y", "2",
         "[A]\r\nx=1\r\ny=2\r\n[B]\r\n"},
        {"mixed line ends keep each line's own", "[A]\r\nx=1\ny=2\r\n", "A", "y", "3",
         "[A]\r\nx=1\ny=3\r\n"},
        {"a line break cannot smuggle in more settings", "[A]\n", "A", "k", "v\n[Evil]\nk=1",
         "[A]\nk=v\n"},
    };
    for (const WriteCase& c : cases) {
        const std::string path = Write("w.ini", c.before);
        IniFile ini(path);
        ini.SetString(c.section, c.key, c.value);
        ASSERT_TRUE(ini.Save()) << c.name;
        EXPECT_EQ(Read(path), c.after) << c.name;
        // Reads from disk through a new IniFile. The value is expected only up to its first line
        // break; without a break, find returns npos and substr keeps the whole string.
        EXPECT_EQ(IniFile(path).GetString(c.section, c.key, "<none>"),
                  std::string(c.value).substr(0, std::string(c.value).find('\n')))
            << c.name;
    }
}

// Whatever is written reads back the same, and a value read from the file and written back does
// not change on later saves.
TEST_F(IniFileTest, ValuesReadBackAsTheyWereWritten) {
    struct Written {
        std::string value;
        std::string line;  // as it lands in the file
    };
    // Reading strips one pair of quotes, so writing adds a pair wherever that would lose
    // something: around leading or trailing blanks, and around a value that is itself quoted. A
    // lone quote and quotes in the middle are not stripped on reading and are written bare.
    const std::vector<Written> written = {
        {"plain", "k=plain"},
        {"  leading", "k=\"  leading\""},
        {"trailing\t", "k=\"trailing\t\""},
        {"\"quoted\"", "k=\"\"quoted\"\""},
        {"\"", "k=\""},
        {"a \"b\" c", "k=a \"b\" c"},
        {"", "k="},
    };
    for (const Written& w : written) {
        SCOPED_TRACE(w.value);
        const std::string path = Write("v.ini", "");
        IniFile ini(path);
        ini.SetString("S", "k", w.value);
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(Read(path), "[S]\n" + w.line + "\n");
        EXPECT_EQ(IniFile(path).GetString("S", "k", "<none>"), w.value);
    }

    // A value ends at a CR or NUL inside its line: that is what can be written back.
    struct FromFile {
        std::string line;
        std::string value;
    };
    // The cut at CR comes before the quotes are stripped: in the fourth line everything from the
    // CR on goes, leaving \" x \" and then x with its two blanks. The NUL is added through
    // std::string(1, '\0') because a plain literal would end there.
    const std::vector<FromFile> fromFile = {
        {"k=Parts\rX", "Parts"},
        {"k=out/P" + std::string(1, '\0') + "arts", "out/P"},
        {"k=\"  padded  \"", "  padded  "},
        {"k=\" x \"\r y", " x "},
        {"k=\"\"two\"\"", "\"two\""},
    };
    for (const FromFile& f : fromFile) {
        SCOPED_TRACE(f.value);
        const std::string path = Write("f.ini", "[S]\n" + f.line + "\n");
        std::string value = IniFile(path).GetString("S", "k", "<none>");
        EXPECT_EQ(value, f.value);
        // The second pass starts from what the first one saved, so a value that gained or lost a
        // pair of quotes with each save would be caught.
        for (int save = 0; save < 2; ++save) {
            IniFile ini(path);
            ini.SetString("S", "k", ini.GetString("S", "k", "<none>"));
            ASSERT_TRUE(ini.Save());
            EXPECT_EQ(IniFile(path).GetString("S", "k", "<none>"), value) << "save " << save;
        }
    }
}

// A FIFO, a device or an oversized file is no settings file: nothing is read from it, it does
// not block, and it is not replaced.
TEST_F(IniFileTest, OnlyARegularFileOfBoundedSizeIsReadOrReplaced) {
    // The 8 bytes of settings in front of the filling put the file 8 bytes over the limit. They
    // stand first so that a reader that merely cut the file short would find k and fail the test.
    const std::string big = "[S]\nk=v\n" + std::string(kMaxIniBytes, ';');
    ASSERT_EQ(mkfifo(PathOf("fifo.ini").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", PathOf("zero.ini"));
    Write("big.ini", big);
    for (const char* name : {"fifo.ini", "zero.ini", "big.ini"}) {
        SCOPED_TRACE(name);
        const std::string path = PathOf(name);
        // Opening a FIFO without a writer can block and /dev/zero never ends, so a child tries the
        // load first. Save gets the same treatment below.
        ASSERT_TRUE(harness::ReturnsInChild([&] { IniFile{path}; }));
        IniFile ini(path);
        // zero.ini is itself a link, and kNotRegular shows that the type is judged by what the
        // link leads to.
        EXPECT_EQ(ini.LoadStatus(),
                  std::string(name) == "big.ini" ? ReadStatus::kTooLarge : ReadStatus::kNotRegular);
        EXPECT_EQ(ini.GetString("S", "k", "<none>"), "<none>");
        ini.SetString("S", "k", "new");
        ASSERT_TRUE(harness::ReturnsInChild([&] { ini.Save(); }));
        EXPECT_FALSE(ini.Save());
    }
    // These checks come after the saves in both the child and this process, so they would catch a
    // save that reported failure but had already put a regular file at the path.
    EXPECT_TRUE(std::filesystem::is_fifo(PathOf("fifo.ini")));
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("zero.ini")));
    EXPECT_EQ(Read(PathOf("big.ini")), big);

    // At the limit the file is still a settings file.
    const std::string full = "[S]\nk=v\n" + std::string(kMaxIniBytes - 9, ';');
    IniFile atLimit(Write("full.ini", full));
    EXPECT_EQ(atLimit.LoadStatus(), ReadStatus::kOk);
    EXPECT_EQ(atLimit.GetString("S", "k", "<none>"), "v");
}

TEST_F(IniFileTest, CommentsAndForeignSectionsSurviveWritesByteForByte) {
    const std::string before =
        "; settings of the copier client\n"
        "#   written by hand\n"
        "\n"
        "[Other Program]\n"
        "  Spaced Key   =   spaced value\t\n"
        "NoEquals line here\n"
        "[Client]\n"
        "Port=1\n"
        "; keep me\n"
        "Speed=fast\n"
        "\n"
        "[Trailer]\n"
        "z = 0";
    const std::string path = Write("c.ini", before);
    IniFile ini(path);
    // "port" has to find the existing "Port" in [Client] and keep its spelling. Dir then goes
    // below "Speed=fast", ahead of the blank line, and [New] goes to the end, where "z = 0" first
    // needs a line end.
    ini.SetInt("client", "port", 3);
    ini.SetString("Client", "Dir", "D:\\Dumps\\");
    ini.SetInt("New", "Count", -5);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(Read(path),
              "; settings of the copier client\n"
              "#   written by hand\n"
              "\n"
              "[Other Program]\n"
              "  Spaced Key   =   spaced value\t\n"
              "NoEquals line here\n"
              "[Client]\n"
              "Port=3\n"
              "; keep me\n"
              "Speed=fast\n"
              "Dir=D:\\Dumps\\\n"
              "\n"
              "[Trailer]\n"
              "z = 0\n"
              "[New]\n"
              "Count=-5\n");
    IniFile again(path);
    EXPECT_EQ(again.GetInt("New", "Count", 0), -5);
    // Blanks inside a key are part of its name. The tab after the value is dropped on reading even
    // though the file keeps it.
    EXPECT_EQ(again.GetString("other program", "spaced key", ""), "spaced value");
}

TEST_F(IniFileTest, JunkAndBinaryLinesAreKeptAndDoNotConfuseTheReader) {
    std::string junk;
    // Holds every byte value but the line feed, which is swapped for 'n' so that the junk stays on
    // one line.
    for (int i = 0; i < 256; ++i) junk += static_cast<char>(i == '\n' ? 'n' : i);
    const std::string longLine(1 << 18, 'x');
    std::string before = "[A]\n";
    before += junk + "\n";
    // The length 9 is given because the literal contains NULs: without it the string would end
    // after "k".
    before += std::string("k\0ey=v\0al", 9) + "\n";
    before += "[unclosed\n";
    before += "=no key\n";
    before += longLine + "\n";
    before += "real=1\n";
    before += "\r\r\r\n";
    before += std::string("\0\0\0", 3);
    const std::string path = Write("j.ini", before);

    IniFile ini(path);
    EXPECT_EQ(ini.GetInt("A", "real", 0), 1);
    // A value ends at a NUL, as it does for every reader of a C string.
    EXPECT_EQ(ini.GetString("A", std::string("k\0ey", 4), ""), "v");
    // A header without its closing bracket starts no section, so "real" further down still belongs
    // to [A], as the GetInt above shows.
    EXPECT_FALSE(ini.Has("unclosed", "real"));
    EXPECT_FALSE(ini.Has("A", ""));
    ini.SetInt("A", "real", 2);
    ini.SetString("A", "added", "yes");
    ASSERT_TRUE(ini.Save());

    std::string after = before;
    // Makes the same two edits by hand on the original text. "real=2" and its line feed are 7
    // bytes, so the insertion point is the start of the next line.
    after.replace(after.find("real=1"), 6, "real=2");
    after.insert(after.find("real=2\n") + 7, "added=yes\n");
    // The last line had no line end and stays so; the added key went inside the section.
    EXPECT_EQ(Read(path), after);
}

TEST_F(IniFileTest, CreatesAMissingFile) {
    const std::string path = PathOf("new.ini");
    IniFile ini(path);
    // A missing file is no error: reads give the default, and the first save creates the file,
    // with its keys in the order they were set.
    EXPECT_EQ(ini.GetString("S", "k", "fallback"), "fallback");
    ini.SetString("S", "k", "v");
    ini.SetInt("S", "n", 12);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(Read(path), "[S]\nk=v\nn=12\n");
    EXPECT_EQ(Entries(), std::set<std::string>{"new.ini"});
}

TEST_F(IniFileTest, SaveKeepsTheFilePermissions) {
    const std::string path = Write("p.ini", "[S]\nk=1\n");
    // The mode is set explicitly because the one a new file gets depends on the umask. A save that
    // puts a new file in the old one's place has to carry this mode over.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    IniFile ini(path);
    ini.SetInt("S", "k", 2);
    ASSERT_TRUE(ini.Save());
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves only the permission and special
    // bits to compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, UnwritableTargetsFailAndLeaveNothingBehind) {
    // The settings path names a directory.
    const std::string sub = PathOf("settings.ini");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    {
        IniFile ini(sub);
        ini.SetString("S", "k", "v");
        EXPECT_FALSE(ini.Save());
    }
    struct stat st;
    // The directory must still be there as a directory: a failed save may not remove it or put a
    // file in its place.
    ASSERT_EQ(stat(sub.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // The directory of the settings file does not exist.
    IniFile lost(PathOf("nowhere/settings.ini"));
    lost.SetString("S", "k", "v");
    EXPECT_FALSE(lost.Save());
    // The one entry is the directory made above, so the second save created neither "nowhere" nor
    // a temporary file.
    EXPECT_EQ(Entries(), std::set<std::string>{"settings.ini"});
}

TEST_F(IniFileTest, AFailedWriteKeepsTheOldFile) {
    const std::string old = "[S]\nk=old\n";
    const std::string path = Write("s.ini", old);
    IniFile ini(path);
    ini.SetString("S", "k", std::string(64 * 1024, 'n'));

    // A file size limit makes the write fail part way, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered, since an unprivileged process can raise that again up to the
    // hard limit. The value to be saved is 65536 bytes, well past 4096.
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that Save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit is lifted, because the limit holds for
    // the whole process and would also hit gtest's own output to a file. The limit goes back
    // before the signal handler, so the default action never meets the small limit.
    bool saved_ok = ini.Save();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(Entries(), std::set<std::string>{"s.ini"});
}

// Runs `check` where file permissions hold: as root in a child process that has given up root
// (root reads and writes whatever the modes say), else here. The check's result is its exit code.
void WithPermissionsEnforced(const std::function<bool()>& check) {
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    constexpr gid_t kNobody = 65534;
    // The group is changed first, because after setuid the process no longer has the right to do
    // so. Exit code 2 means root could not be given up, 1 that the check failed. Since the check
    // may run in this child, it must report through its return value: an EXPECT failure inside it
    // would not reach the parent, and neither would changes to variables.
    EXPECT_EXIT(
        {
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0) std::_Exit(2);
            std::_Exit(check() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(IniFileTest, ReadOnlyDirectoryFailsAndKeepsTheOldFile) {
    const std::string old = "[S]\nk=old\n";
    const std::string path = Write("s.ini", old);
    // The file itself is writable by everyone, so only the directory's mode stands in the way.
    // Save must then fail, not fall back to overwriting the file in place.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    WithPermissionsEnforced([&] {
        IniFile ini(path);
        ini.SetString("S", "k", "new");
        // The access test confirms that the directory really is closed to this process before the
        // failed save is taken as a result.
        return access(dir_.c_str(), W_OK) != 0 && !ini.Save();
    });
    EXPECT_EQ(Read(path), old);
}

TEST_F(IniFileTest, AnUnreadableFileIsNotOverwritten) {
    const std::string old = "[S]\nk=old\n";
    const std::string path = Write("s.ini", old);
    // 0200 lets the owner write but not read. When run as root the check is made by another user,
    // and 0000 shuts that user out.
    ASSERT_EQ(chmod(path.c_str(), geteuid() == 0 ? 0000 : 0200), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);  // the folder itself may be written
    WithPermissionsEnforced([&] {
        if (access(path.c_str(), R_OK) == 0) return false;
        IniFile ini(path);
        // Falling back to the default shows that nothing was loaded. Saving now would replace
        // settings the object has never seen, so Save must refuse although the folder would allow
        // it.
        if (ini.GetString("S", "k", "<none>") != "<none>") return false;
        ini.SetString("S", "k", "new");
        return !ini.Save();
    });
    // The file has to be readable again before the comparison, or Read would return an empty
    // string.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(Read(path), old);
}

}  // namespace
}  // namespace sys
