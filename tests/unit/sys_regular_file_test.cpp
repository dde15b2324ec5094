// Reading a file that must be a regular file of bounded size: what stands in its place instead.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "harness.h"
#include "platform/sys/files.h"

namespace sys {
namespace {

namespace fs = std::filesystem;

// The members are public because the case table's functions reach them through a RegularFileTest
// reference, which protected access would not allow from the derived test class.
class RegularFileTest : public ::testing::Test {
  public:
    void SetUp() override {
        char pattern[] = "/tmp/sys_regular_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The trailing slash lets tests append a file name directly.
        dir_ = std::string(pattern) + "/";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Write(const std::string& name, const std::string& data) const {
        // The temporary stream is closed at the end of this statement, so the data is in the file
        // before the path is returned.
        std::ofstream(dir_ + name, std::ios::binary) << data;
        return dir_ + name;
    }
    std::string dir_;
};

TEST_F(RegularFileTest, OnlyARegularFileWithinTheLimitIsRead) {
    struct Case {
        const char* name;
        // Runs inside the loop below, so each entry is created just before its own check.
        std::function<std::string(RegularFileTest&)> make;  // returns the path
        ReadStatus status;
        std::string content;
    } cases[] = {
        {"regular", [](RegularFileTest& t) { return t.Write("f", "abc"); }, ReadStatus::kOk, "abc"},
        {"empty", [](RegularFileTest& t) { return t.Write("e", ""); }, ReadStatus::kOk, ""},
        {"exactly at the limit", [](RegularFileTest& t) { return t.Write("l", "12345678"); },
         ReadStatus::kOk, "12345678"},
        {"one byte over", [](RegularFileTest& t) { return t.Write("o", "123456789"); },
         ReadStatus::kTooLarge, ""},
        {"link to a regular file",
         [](RegularFileTest& t) {
             // Write runs first as an argument, so the target exists when the link is made. Links
             // are followed: the status and content are those of the target.
             fs::create_symlink(t.Write("target", "via link"), t.dir_ + "link");
             return t.dir_ + "link";
         },
         ReadStatus::kOk, "via link"},
        {"missing", [](RegularFileTest& t) { return t.dir_ + "none"; }, ReadStatus::kMissing, ""},
        {"under a file", [](RegularFileTest& t) { return t.Write("plain", "x") + "/below"; },
         ReadStatus::kMissing, ""},
        {"dangling link",
         [](RegularFileTest& t) {
             // The target is never created. The link itself exists, yet the result is the same as
             // for a missing file.
             fs::create_symlink(t.dir_ + "gone", t.dir_ + "dangling");
             return t.dir_ + "dangling";
         },
         ReadStatus::kMissing, ""},
        {"directory",
         [](RegularFileTest& t) {
             fs::create_directory(t.dir_ + "d");
             return t.dir_ + "d";
         },
         ReadStatus::kNotRegular, ""},
        {"FIFO",
         [](RegularFileTest& t) {
             // An ASSERT would not compile here, because it returns without a value and this
             // function must return a string.
             EXPECT_EQ(mkfifo((t.dir_ + "fifo").c_str(), 0600), 0);
             return t.dir_ + "fifo";
         },
         ReadStatus::kNotRegular, ""},
        {"link to /dev/zero",
         [](RegularFileTest& t) {
             fs::create_symlink("/dev/zero", t.dir_ + "zero");
             return t.dir_ + "zero";
         },
         ReadStatus::kNotRegular, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.make(*this);
        // Old content in the output shows that it is cleared on every failure, not just left
        // alone.
        std::string out = "left over";
        // Tried this way first, since reading a FIFO or /dev/zero might never return. The limit is
        // 8 bytes, so "12345678" just fits and "123456789" does not.
        ASSERT_TRUE(harness::ReturnsInChild([&] { ReadRegularFile(path, 8, &out); }));
        EXPECT_EQ(ReadRegularFile(path, 8, &out), c.status);
        EXPECT_EQ(out, c.content);
        // The output pointer may be null, and the status must be the same without it.
        EXPECT_EQ(ReadRegularFile(path, 8, nullptr), c.status);
        // IsRegularFile takes no limit, so a file that is too large still counts as regular.
        EXPECT_EQ(IsRegularFile(path),
                  c.status == ReadStatus::kOk || c.status == ReadStatus::kTooLarge);
    }
}

}  // namespace
}  // namespace sys
