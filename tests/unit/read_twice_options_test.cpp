// "Read twice and compare" in Options and in the settings file: off by default, its box beside
// the dump check, stored by OK only, and kept in section [Dump] across a start.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/dump_settings.h"
#include "harness.h"
#include "platform/sys/profile.h"
#include "shell/shell_commands.h"
#include "startup/config.h"
#include "state/settings.h"

namespace {
constexpr int kOptions = 106;
constexpr int kVerifyBox = 1205;
constexpr int kReadTwiceBox = 1206;

bool Overlap(const ui::ControlTemplate& a, const ui::ControlTemplate& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct ReadTwiceReset {
    ~ReadTwiceReset() { ReadTwice = 0; }
};
}  // namespace

TEST(ReadTwiceOption, TheBoxLiesBelowTheDumpCheckOverNoOtherControl) {
    ReadTwiceReset reset;
    harness::Harness h;
    Path_MAIN = h.Dir();
    h.user().InModal(kOptions, [](ui::Window w) {
        const ui::DialogTemplate* t = ui::TemplateOf(w);
        ASSERT_NE(t, nullptr);
        const ui::ControlTemplate* box = nullptr;
        const ui::ControlTemplate* verify = nullptr;
        for (const ui::ControlTemplate& c : t->controls) {
            if (c.id == kReadTwiceBox) box = &c;
            if (c.id == kVerifyBox) verify = &c;
        }
        ASSERT_NE(box, nullptr);
        ASSERT_NE(verify, nullptr);
        EXPECT_EQ(box->kind, ui::ControlKind::CheckBox);
        EXPECT_EQ(box->text, "Read twice and compare (each dump takes twice as long)");
        EXPECT_EQ(box->x, verify->x);
        EXPECT_GT(box->y, verify->y);
        EXPECT_LE(box->x + box->w, t->w);
        for (const ui::ControlTemplate& c : t->controls) {
            EXPECT_LE(c.y + c.h, t->h) << c.id;
            if (&c != box) {
                EXPECT_FALSE(Overlap(c, *box)) << c.id << " " << c.text;
            }
        }
        EXPECT_FALSE(ui::IsChecked(w, kReadTwiceBox));  // off by default
        ui::UserClick(w, 2);
    });
    ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
}

TEST(ReadTwiceOption, OkStoresItCancelDoesNotAndAStartReadsItBack) {
    ReadTwiceReset reset;
    harness::Harness h;
    Path_MAIN = h.Dir();
    struct Case {
        const char* ini;
        bool shown;          // ticked when the dialog opens
        int button;          // after one click on the box
        int after;           // the setting afterwards
        const char* stored;  // the line in the file afterwards; empty: no key
    };
    const Case cases[] = {
        {"", false, 2, 0, ""},
        {"", false, 1, 1, "ReadTwice=1"},
        {"[Dump]\nReadTwice=1\n", true, 1, 0, "ReadTwice=0"},
        {"[Dump]\nReadTwice=1\n", true, 2, 1, "ReadTwice=1"},
        {"[Dump]\nReadTwice=2\n", false, 2, 0, "ReadTwice=2"},  // only 1 is on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + " button " + std::to_string(c.button));
        std::filesystem::remove(h.PathOf("USB Korvane.ini"));
        if (*c.ini) h.WriteIni(c.ini);
        ASSERT_TRUE(h.Run([] { GetConfig(); }));
        h.user().InModal(kOptions, [&c](ui::Window w) {
            EXPECT_EQ(ui::IsChecked(w, kReadTwiceBox), c.shown);
            ui::UserClick(w, kReadTwiceBox);
            ui::UserClick(w, c.button);
        });
        ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
        EXPECT_EQ(ReadTwice, c.after);
        const std::string file = h.Exists("USB Korvane.ini") ? h.ReadFile("USB Korvane.ini") : "";
        if (*c.stored) {
            EXPECT_NE(file.find(std::string("[Dump]")), std::string::npos) << file;
            EXPECT_NE(file.find(c.stored), std::string::npos) << file;
        } else {
            EXPECT_EQ(file.find("ReadTwice"), std::string::npos) << file;
        }
        // The next start reads what was stored.
        ReadTwice = -1;
        ASSERT_TRUE(h.Run([] { GetConfig(); }));
        EXPECT_EQ(ReadTwice, c.after);
    }
}
