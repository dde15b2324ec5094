/*
 * Checks path handling for Windows and POSIX rules on one machine, which works because the style
 * is an argument and the tables treat paths as plain text. RelativePath and FullPath are tested
 * alone and then as a pair: a relative form, resolved against the same base and given its
 * separator back, must return the first path. The last test leaves the tables and looks up the
 * running program on disk, with an override that it removes again.
 */
#include "platform/sys/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/sys/progpath.h"

namespace sys {
namespace {

const char* StyleName(const PathStyle& style) {
    return style.drives ? "windows" : "posix";
}

// One table row for both directions. The round-trip test leaves expected null, because there the
// path itself is the expected result.
struct PathCase {
    const PathStyle* style;
    const char* path;
    const char* base;
    const char* expected;
};

TEST(RelativePath, FollowsTheSettingsRuleInBothStyles) {
    const std::vector<PathCase> cases = {
        {&kWindowsStyle, "C:\\Tools\\App\\Parts\\", "C:\\Tools\\App\\", "Parts\\"},
        {&kWindowsStyle, "C:\\Tools\\App\\", "C:\\Tools\\App\\", "."},
        {&kWindowsStyle, "C:\\Tools\\Other\\", "C:\\Tools\\App\\", "..\\Other\\"},
        {&kWindowsStyle, "C:\\Tools\\App2\\Parts\\", "C:\\Tools\\App\\", "..\\App2\\Parts\\"},
        {&kWindowsStyle, "D:\\Dumps\\", "C:\\Tools\\App\\", "D:\\Dumps\\"},
        {&kWindowsStyle, "c:\\tools\\app\\parts\\", "C:\\Tools\\App\\", "parts\\"},
        {&kWindowsStyle, "C:\\Data\\", "C:\\Tools\\App\\", "..\\..\\Data\\"},
        // A directory one level up without its separator is still reached by whole names.
        {&kWindowsStyle, "C:\\Tools\\App", "C:\\Tools\\App\\", "..\\App"},
        // A base given without its final separator names the same directory.
        {&kWindowsStyle, "C:\\Tools\\App\\Parts\\", "C:\\Tools\\App", "Parts\\"},
        {&kWindowsStyle, "C:\\Tools\\App2\\", "C:\\Tools\\App", "..\\App2\\"},
        // Two servers share "\\" only; no relative form exists between them.
        {&kWindowsStyle, "\\\\srv1\\share\\x\\", "\\\\srv2\\share\\y\\", "\\\\srv1\\share\\x\\"},
        {&kWindowsStyle, "\\\\srv\\share\\x\\", "\\\\srv\\share\\y\\", "..\\x\\"},
        {&kPosixStyle, "/opt/tools/app/Parts/", "/opt/tools/app/", "Parts/"},
        {&kPosixStyle, "/opt/tools/app/", "/opt/tools/app/", "."},
        {&kPosixStyle, "/opt/tools/other/", "/opt/tools/app/", "../other/"},
        {&kPosixStyle, "/opt/tools/app2/Parts/", "/opt/tools/app/", "../app2/Parts/"},
        // The root is a shared part that ends after a separator.
        {&kPosixStyle, "/srv/dumps/", "/opt/tools/app/", "../../../srv/dumps/"},
        // Letter case counts on POSIX.
        {&kPosixStyle, "/opt/Tools/app/x/", "/opt/tools/app/", "../../Tools/app/x/"},
        {&kPosixStyle, "/opt/tools/app2/", "/opt/tools/app", "../app2/"},
        // Windows separators mean nothing to POSIX and the other way round.
        {&kPosixStyle, "C:\\Tools\\App\\Parts\\", "C:\\Tools\\App\\", "C:\\Tools\\App\\Parts\\"},
        {&kWindowsStyle, "/opt/tools/app/x/", "/opt/tools/app/", "/opt/tools/app/x/"},
    };
    for (const PathCase& c : cases) {
        // RelativePath rewrites its argument, so each row works on a copy. It must return that
        // same string by reference, which the address comparison checks; returning a new string
        // would break callers that chain calls.
        std::string path = c.path;
        std::string& result = RelativePath(path, c.base, *c.style);
        EXPECT_EQ(&result, &path);
        EXPECT_EQ(path, c.expected) << StyleName(*c.style) << " " << c.path << " base " << c.base;
    }
}

// The first row goes from "C:\Tools\App\Sub\" up two levels and down into "Other\Deep\", and back
// again. The rows where path and base are equal pass through ".".
TEST(RelativePath, ResolvesBackToTheSameDirectory) {
    const std::vector<PathCase> cases = {
        {&kWindowsStyle, "C:\\Tools\\Other\\Deep\\", "C:\\Tools\\App\\Sub\\", nullptr},
        {&kWindowsStyle, "C:\\Tools\\App\\", "C:\\Tools\\App\\", nullptr},
        {&kPosixStyle, "/srv/dumps/", "/opt/tools/app/", nullptr},
        {&kPosixStyle, "/opt/tools/app/Parts/", "/opt/tools/app/", nullptr},
    };
    for (const PathCase& c : cases) {
        std::string rel = c.path;
        RelativePath(rel, c.base, *c.style);
        std::string back = FullPath(rel, c.base, *c.style);
        // Resolving "." yields the directory without its final separator, so it is added before
        // comparing. Where the separator is already there, this changes nothing.
        AddSeparator(back, *c.style);
        EXPECT_EQ(back, c.path) << StyleName(*c.style) << " via " << rel;
    }
}

// A final separator in the input is kept and none is invented, while an empty path gives the base
// exactly as it was passed. Steps above the top are dropped: four ".." from a base two levels deep
// stop at "C:\". For a network path the top is the server and share together, so ".." cannot
// remove the share.
TEST(FullPath, ResolvesAndFoldsAgainstTheBase) {
    const std::vector<PathCase> cases = {
        {&kWindowsStyle, "Parts", "C:\\Tools\\App\\", "C:\\Tools\\App\\Parts"},
        {&kWindowsStyle, "Parts\\", "C:\\Tools\\App\\", "C:\\Tools\\App\\Parts\\"},
        {&kWindowsStyle, ".", "C:\\Tools\\App\\", "C:\\Tools\\App"},
        {&kWindowsStyle, "", "C:\\Tools\\App\\", "C:\\Tools\\App\\"},
        {&kWindowsStyle, "..\\Other", "C:\\Tools\\App\\", "C:\\Tools\\Other"},
        {&kWindowsStyle, "..\\", "C:\\Tools\\App\\", "C:\\Tools\\"},
        {&kWindowsStyle, "D:\\Dumps\\", "C:\\Tools\\App\\", "D:\\Dumps\\"},
        {&kWindowsStyle, "D:\\a\\.\\b\\..\\c", "C:\\Tools\\App\\", "D:\\a\\c"},
        {&kWindowsStyle, "..\\..\\..\\..\\x", "C:\\Tools\\App\\", "C:\\x"},
        {&kWindowsStyle, "a\\\\b", "C:\\Tools\\App", "C:\\Tools\\App\\a\\b"},
        {&kWindowsStyle, "\\\\srv\\share\\..\\..\\x", "C:\\Tools\\", "\\\\srv\\share\\x"},
        // A drive-relative name: against the base on the same drive, else the drive root.
        {&kWindowsStyle, "c:Parts", "C:\\Tools\\App\\", "C:\\Tools\\App\\Parts"},
        {&kWindowsStyle, "D:Parts", "C:\\Tools\\App\\", "D:\\Parts"},
        {&kPosixStyle, "Parts", "/opt/tools/app/", "/opt/tools/app/Parts"},
        {&kPosixStyle, ".", "/opt/tools/app/", "/opt/tools/app"},
        {&kPosixStyle, "", "/opt/tools/app/", "/opt/tools/app/"},
        {&kPosixStyle, "../other", "/opt/tools/app/", "/opt/tools/other"},
        {&kPosixStyle, "/srv/dumps/", "/opt/tools/app/", "/srv/dumps/"},
        {&kPosixStyle, "../../../../..", "/opt/tools/app/", "/"},
        {&kPosixStyle, "D:Parts", "/opt/tools/app/", "/opt/tools/app/D:Parts"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(FullPath(c.path, c.base, *c.style), c.expected)
            << StyleName(*c.style) << " " << c.path << " base " << c.base;
    }
}

// The two steps together turn the stored "." into the directory form with its final separator, the
// same text as the base.
TEST(FullPath, DotThenSeparatorGivesTheBaseDirectory) {
    std::string win = FullPath(".", "C:\\Tools\\App\\", kWindowsStyle);
    EXPECT_EQ(AddSeparator(win, kWindowsStyle), "C:\\Tools\\App\\");
    std::string posix = FullPath(".", "/opt/tools/app/", kPosixStyle);
    EXPECT_EQ(AddSeparator(posix, kPosixStyle), "/opt/tools/app/");
}

TEST(PathHelpers, SeparatorsAbsolutenessAndDirectories) {
    std::string empty;
    EXPECT_EQ(AddSeparator(empty, kWindowsStyle), "\\");
    std::string dir = "C:\\Tools";
    EXPECT_EQ(AddSeparator(dir, kWindowsStyle), "C:\\Tools\\");
    // The second call on the same string must leave it alone, so that callers need not check for a
    // separator first.
    EXPECT_EQ(AddSeparator(dir, kWindowsStyle), "C:\\Tools\\");
    std::string posix = "/opt";
    EXPECT_EQ(AddSeparator(posix, kPosixStyle), "/opt/");

    EXPECT_TRUE(IsAbsolute("C:\\x", kWindowsStyle));
    EXPECT_TRUE(IsAbsolute("\\\\server\\share", kWindowsStyle));
    EXPECT_TRUE(IsAbsolute("\\x", kWindowsStyle));
    // A drive letter alone is not enough: without a separator after the colon the name depends on
    // a current directory. A leading separator is enough even without a drive.
    EXPECT_FALSE(IsAbsolute("C:x", kWindowsStyle));
    EXPECT_FALSE(IsAbsolute("x\\y", kWindowsStyle));
    EXPECT_FALSE(IsAbsolute("", kWindowsStyle));
    EXPECT_TRUE(IsAbsolute("/opt", kPosixStyle));
    EXPECT_FALSE(IsAbsolute("C:/opt", kPosixStyle));
    EXPECT_FALSE(IsAbsolute("opt/", kPosixStyle));

    // Prefixes follow the letter-case rule of the style, and a path shorter than the prefix, as in
    // the last check, does not match.
    EXPECT_TRUE(PathStartsWith("C:\\TOOLS\\app", "c:\\tools\\", kWindowsStyle));
    EXPECT_FALSE(PathStartsWith("/OPT/app", "/opt/", kPosixStyle));
    EXPECT_TRUE(PathStartsWith("/opt/app", "/opt/", kPosixStyle));
    EXPECT_FALSE(PathStartsWith("/op", "/opt/", kPosixStyle));

    EXPECT_EQ(DirectoryOf("C:\\Tools\\App\\app.exe", kWindowsStyle), "C:\\Tools\\App\\");
    // A bare file name gives an empty directory, not "."; the same happens to a Windows path under
    // POSIX rules, where a backslash is an ordinary character.
    EXPECT_EQ(DirectoryOf("app.exe", kWindowsStyle), "");
    EXPECT_EQ(DirectoryOf("/opt/tools/app", kPosixStyle), "/opt/tools/");
    EXPECT_EQ(DirectoryOf("C:\\Tools\\app", kPosixStyle), "");

    // Compares addresses, so the native style must be the shared constant itself and not a copy.
    EXPECT_EQ(&NativeStyle(), &kPosixStyle);
}

TEST(ProgramFile, NamesTheRunningProgramUnlessOverridden) {
    std::string self = ProgramFile();
    ASSERT_TRUE(IsAbsolute(self, kPosixStyle)) << self;
    // The name must lead to an existing regular file that may be executed, which catches a path
    // that merely looks plausible.
    struct stat st;
    ASSERT_EQ(stat(self.c_str(), &st), 0) << self;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(access(self.c_str(), X_OK), 0);

    SetProgramFileOverride("/tmp/installed/app");
    EXPECT_EQ(ProgramFile(), "/tmp/installed/app");
    // An empty override restores the real name, and nothing set here reaches tests that run later.
    SetProgramFileOverride("");
    EXPECT_EQ(ProgramFile(), self);
}

}  // namespace
}  // namespace sys
