// The files a command opens, writes and removes: what is refused without waiting, what may be
// removed after a failure, the record of what was written, and whole-file replacement.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_faults.h"
#include "harness.h"
#include "platform/sys/files.h"

namespace {

namespace fs = std::filesystem;
using sys::OpenStatus;

// The comparison is on the exact string and the record holds full paths, so pass a full path: a
// relative name would not be found even if its file was recorded.
bool Recorded(const std::string& path) {
    const std::vector<std::string> written = sys::FilesWritten();
    return std::find(written.begin(), written.end(), path) != written.end();
}

class CommandFiles : public ::testing::Test {
  protected:
    // The record of written files belongs to the process, not to an object, so it is emptied on
    // both sides of a test. Otherwise paths from one test would turn up in the next one's
    // FilesWritten().
    void SetUp() override { sys::ForgetFilesWritten(); }
    void TearDown() override { sys::ForgetFilesWritten(); }
    harness::Harness h;
};

// Each kind of thing an output path can name: whether it opens, whether it counts as written,
// whether a failure may remove it, and that it is still there, unchanged in kind, otherwise.
TEST_F(CommandFiles, OutputsOpenWithoutWaitingAndOnlyTheirOwnNewFileIsRemoved) {
    struct Case {
        const char* what;
        std::function<bool(harness::Harness&, const std::string&)> plant;  // false: skip
        OpenStatus status;
        bool recorded;
        bool removable;
        std::function<bool(const std::string&)> stillThere;  // after RemoveOutput
    } cases[] = {
        {"nothing there", [](harness::Harness&, const std::string&) { return true; },
         OpenStatus::kOk, true, true, nullptr},
        {"an existing file",
         [](harness::Harness& h, const std::string&) {
             h.WriteFile("out", "old");
             return true;
         },
         OpenStatus::kOk, true, false, [](const std::string& p) { return fs::is_regular_file(p); }},
        {"a link to a file",
         [](harness::Harness& h, const std::string& p) {
             h.WriteFile("target", "old");
             fs::create_symlink(h.PathOf("target"), p);
             return true;
         },
         OpenStatus::kOk, true, false, [](const std::string& p) { return fs::is_symlink(p); }},
        {"a link to a device",
         [](harness::Harness&, const std::string& p) {
             fs::create_symlink("/dev/null", p);
             return true;
         },
         OpenStatus::kOk, false, false, [](const std::string& p) { return fs::is_symlink(p); }},
        {"a device node",
         [](harness::Harness&, const std::string& p) { return file_faults::MakeFullDevice(p); },
         OpenStatus::kOk, false, false, file_faults::IsCharDevice},
        {"a FIFO nobody reads",
         [](harness::Harness&, const std::string& p) { return file_faults::MakeFifo(p); },
         OpenStatus::kNotAllowed, false, false, file_faults::IsFifo},
        {"a directory",
         [](harness::Harness& h, const std::string&) {
             h.MakeDir("out");
             return true;
         },
         OpenStatus::kDirectory, false, false,
         [](const std::string& p) { return fs::is_directory(p); }},
        {"a dangling link",
         [](harness::Harness& h, const std::string& p) {
             fs::create_symlink(h.PathOf("nowhere"), p);
             return true;
         },
         OpenStatus::kFailed, false, false, [](const std::string& p) { return fs::is_symlink(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = h.PathOf("out");
        // Clears the place and builds the case's object there. remove_all takes away a link itself
        // and not what it points to, so "target" is removed separately. The error_code overloads
        // keep a failed removal from throwing.
        auto plant = [&] {
            std::error_code ec;
            fs::remove_all(path, ec);
            fs::remove(h.PathOf("target"), ec);
            return c.plant(h, path);
        };
        if (!plant()) continue;  // a device node needs root
        // The first open runs in a child process, so that an open that waits, as one on a FIFO
        // without a reader can, fails this assertion instead of hanging the whole test program.
        ASSERT_TRUE(harness::ReturnsInChild([&] { sys::OpenOutput(path); }, 5));
        plant();  // afresh: the child may have created it
        // The cases share one path. "an existing file" leaves it recorded, and without this reset
        // the later "a link to a device" would seem to be recorded too.
        sys::ForgetFilesWritten();
        OpenStatus status = OpenStatus::kFailed;
        FilePtr file = sys::OpenOutput(path, false, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(file != nullptr, c.status == OpenStatus::kOk);
        if (file) std::fputs("new", file.get());
        // Closing the file flushes "new" to disk, which the look at "target" below depends on.
        file.reset();
        EXPECT_EQ(Recorded(path), c.recorded);
        EXPECT_EQ(sys::RemoveOutput(path), c.removable);
        // A path that was removed must also have left the record. Where the file stays, removable
        // is false and this line asks nothing.
        EXPECT_FALSE(Recorded(path) && c.removable);
        if (c.stillThere) {
            EXPECT_TRUE(c.stillThere(path));
        }
        // Only the "a link to a file" case has a target, since plant() deletes it before the
        // others. There the output must have gone through the link and replaced "old".
        if (fs::exists(h.PathOf("target"))) {
            EXPECT_EQ(h.ReadFile("target"), "new");
        }
    }
    EXPECT_FALSE(fs::exists(h.PathOf("nowhere")));  // a dangling link creates nothing
}

TEST_F(CommandFiles, ALinkPutInPlaceOfItsOwnFileIsNotFollowed) {
    const std::string path = h.PathOf("piece.prg");
    // The returned file is closed at the end of this statement, leaving an empty file that this
    // process created and that RemoveOutput would otherwise be allowed to delete.
    ASSERT_NE(sys::OpenOutput(path), nullptr);
    fs::remove(path);
    h.WriteFile("other", "theirs");
    // The name is still the one that was opened, but it now leads to a file of someone else.
    // RemoveOutput has to judge what is there now, not just the name, and must touch neither the
    // link nor its target.
    fs::create_symlink(h.PathOf("other"), path);
    EXPECT_FALSE(sys::RemoveOutput(path));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(h.ReadFile("other"), "theirs");
}

// The device flag lets in devices and nothing more: the directory and the FIFO are refused even
// with it set, while /dev/zero goes from kNotAllowed to kOk.
TEST_F(CommandFiles, InputsAreRegularFilesOrDevicesAskedFor) {
    h.WriteFile("file", "data");
    h.MakeDir("dir");
    ASSERT_TRUE(file_faults::MakeFifo(h.PathOf("fifo")));
    const struct {
        std::string path;
        bool allowDevice;
        OpenStatus status;
    } cases[] = {
        {h.PathOf("file"), false, OpenStatus::kOk},
        {h.PathOf("missing"), false, OpenStatus::kMissing},
        {h.PathOf("dir"), true, OpenStatus::kDirectory},
        {h.PathOf("fifo"), true, OpenStatus::kNotAllowed},
        {"/dev/zero", false, OpenStatus::kNotAllowed},
        {"/dev/zero", true, OpenStatus::kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // As with outputs, a child tries the open first, so an open that blocks on the FIFO shows
        // up as a failure and not as a hang.
        ASSERT_TRUE(harness::ReturnsInChild([&] { sys::OpenInput(c.path, c.allowDevice); }, 5));
        OpenStatus status = OpenStatus::kFailed;
        FilePtr file = sys::OpenInput(c.path, c.allowDevice, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(file != nullptr, c.status == OpenStatus::kOk);
    }
    // Reading is blocking again once the type is known: a regular file reads whole.
    FilePtr file = sys::OpenInput(h.PathOf("file"));
    char text[8] = {};
    // The buffer has room for 8 bytes and the file holds 4, so a short count of 4 means the read
    // reached the end of the file.
    EXPECT_EQ(std::fread(text, 1, sizeof text, file.get()), 4u);
    EXPECT_TRUE(sys::FilesWritten().empty());  // reading writes nothing
}

TEST_F(CommandFiles, ReplacingAFileNeverFollowsALinkAndLeavesNoTemporaryFile) {
    h.MakeDir("r");
    h.WriteFile("r/victim", "keep");
    // Links planted beside the file and at the file itself.
    fs::create_symlink(h.PathOf("r/victim"), h.PathOf("r/state.new"));
    // With the target itself a link, the replacement must take the link's place. Writing through
    // either link would change "victim".
    fs::create_symlink(h.PathOf("r/victim"), h.PathOf("r/state"));
    ASSERT_TRUE(sys::ReplaceFile(h.PathOf("r/state"), "fresh"));
    EXPECT_EQ(h.ReadFile("r/victim"), "keep");
    EXPECT_FALSE(fs::is_symlink(h.PathOf("r/state")));
    EXPECT_EQ(h.ReadFile("r/state"), "fresh");
    EXPECT_TRUE(fs::is_symlink(h.PathOf("r/state.new")));
    EXPECT_TRUE(Recorded(h.PathOf("r/state")));

    // A write that fails part way keeps the old content and leaves nothing beside it.
    {
        // 65536 bytes cannot fit under a limit of 4096, so the write breaks off after it has
        // begun. The block ends the limit before the checks that follow.
        file_faults::FileSizeLimit limit(4096);
        EXPECT_FALSE(sys::ReplaceFile(h.PathOf("r/state"), std::string(65536, 'x')));
    }
    EXPECT_EQ(h.ReadFile("r/state"), "fresh");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(h.PathOf("r")))
        names.push_back(e.path().filename());
    // Directory order is unspecified, hence the sort. The "state.new" in the expected list is the
    // link planted above, not a leftover.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"state", "state.new", "victim"}));
}

TEST_F(CommandFiles, TheRecordListsWhatWasKeptOnceInTheOrderWritten) {
    sys::OpenOutput(h.PathOf("b"));
    sys::OpenOutput(h.PathOf("a"));
    // The second open of "b" must not add a second entry or move the first: "b" stays ahead of
    // "a".
    sys::OpenOutput(h.PathOf("b"));
    sys::OpenOutput(h.PathOf("gone"));
    EXPECT_TRUE(sys::RemoveOutput(h.PathOf("gone")));
    // A relative name is recorded by its full path.
    h.MakeDir("sub");
    // The working directory is shared by the whole process, so it is put back before the check and
    // later tests are not affected.
    const fs::path here = fs::current_path();
    fs::current_path(h.Dir());
    // From h.Dir() this name resolves to plain "c" in that directory, and that is the form
    // expected in the record. "sub" has to exist for the system to walk through it.
    sys::OpenOutput("./sub/../c");
    fs::current_path(here);
    EXPECT_EQ(sys::FilesWritten(),
              (std::vector<std::string>{h.PathOf("b"), h.PathOf("a"), h.PathOf("c")}));
}

}  // namespace
