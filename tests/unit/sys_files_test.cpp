/*
 * Checks the file helpers against a real temporary directory and the date helper against the
 * system clock. Deleting and finding must treat a directory as if no file were there. The date
 * override is shared state, so the date test clears it again before it ends.
 */
#include "platform/sys/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace sys {
namespace {

TEST(Files, DeletesAndFindsFilesButNotDirectories) {
    char tmpl[] = "/tmp/sys_files_XXXXXX";
    // mkdtemp writes the unique name into the array, which is why it is not a string literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string file = dir + "/a.bin";

    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(DeleteFile(file));
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(FileExists(file));

    const std::string sub = dir + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    EXPECT_FALSE(FileExists(sub));
    EXPECT_FALSE(DeleteFile(sub));  // a directory is never removed through this call
    EXPECT_EQ(rmdir(sub.c_str()), 0);
    EXPECT_EQ(rmdir(dir.c_str()), 0);
}

// The local date, read around the call so that a midnight in between cannot fail the test.
LocalDate LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return {0, 0, 0};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool Same(const LocalDate& a, const LocalDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

TEST(Files, TodayIsTheLocalDateUnlessOverridden) {
    LocalDate before = LocalNow();
    LocalDate today = Today();
    LocalDate after = LocalNow();
    EXPECT_TRUE(Same(today, before) || Same(today, after));

    SetTodayOverride({2005, 2, 28});
    EXPECT_TRUE(Same(Today(), {2005, 2, 28}));

    // A date of all zeros removes the override, and Today follows the system clock again.
    SetTodayOverride({0, 0, 0});
    before = LocalNow();
    today = Today();
    after = LocalNow();
    EXPECT_TRUE(Same(today, before) || Same(today, after));
}

}  // namespace
}  // namespace sys
