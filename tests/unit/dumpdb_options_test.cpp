// The dump check's box in Options: where it lies, what it shows before anything was set, and
// that OK stores it in the settings file while Cancel does not.
#include <gtest/gtest.h>

#include "dumpdb/dumpdb_verify.h"
#include "dumpdb_testkit.h"
#include "harness.h"
#include "platform/sys/profile.h"
#include "shell/shell_commands.h"
#include "state/settings.h"

namespace {
constexpr int kOptions = 106;
constexpr int kVerifyBox = 1205;

bool Overlap(const ui::ControlTemplate& a, const ui::ControlTemplate& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
}  // namespace

TEST(DumpCheckOption, TheBoxLiesInTheDialogOverNoOtherControl) {
    dbtest::SettingsReset reset;
    harness::Harness h;
    Path_MAIN = h.Dir();
    h.user().InModal(kOptions, [](ui::Window w) {
        const ui::DialogTemplate* t = ui::TemplateOf(w);
        ASSERT_NE(t, nullptr);
        const ui::ControlTemplate* box = nullptr;
        for (const ui::ControlTemplate& c : t->controls)
            if (c.id == kVerifyBox) box = &c;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->kind, ui::ControlKind::CheckBox);
        EXPECT_EQ(box->text, "Check dumps against the database");
        EXPECT_GE(box->x, 0);
        EXPECT_LE(box->x + box->w, t->w);
        EXPECT_LE(box->y + box->h, t->h);
        for (const ui::ControlTemplate& c : t->controls) {
            if (&c == box) continue;
            EXPECT_FALSE(Overlap(c, *box)) << c.id << " " << c.text;
        }
        ui::UserClick(w, 2);
    });
    ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
}

TEST(DumpCheckOption, OkStoresTheBoxAndCancelDoesNot) {
    dbtest::SettingsReset reset;
    harness::Harness h;
    Path_MAIN = h.Dir();
    h.WriteFile("nes.xml", dbtest::Slurp(dbtest::TestList()));
    struct Case {
        const char* ini;
        bool shown;    // ticked when the dialog opens
        int button;    // 1 OK, 2 Cancel, after one click on the box
        int enabled;   // the setting afterwards
        bool written;  // "Enabled=" is in the file afterwards
    };
    const Case cases[] = {
        // Not set: it follows whether the database is there.
        {"[Verify]\nDatabase=nes.xml\n", true, 1, 0, true},
        {"[Verify]\nDatabase=none.xml\n", false, 1, 1, true},
        {"[Verify]\nDatabase=nes.xml\n", true, 2, 1, false},
        {"[Verify]\nEnabled=0\nDatabase=nes.xml\n", false, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ini) + " button " + std::to_string(c.button));
        h.WriteIni(c.ini);
        ReadVerifySettings(sys::IniFile(h.PathOf("USB Korvane.ini")));
        h.user().InModal(kOptions, [&c](ui::Window w) {
            EXPECT_EQ(ui::IsChecked(w, kVerifyBox), c.shown);
            ui::UserClick(w, kVerifyBox);
            ui::UserClick(w, c.button);
        });
        ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
        EXPECT_EQ(VerifyEnabled, c.enabled);
        sys::IniFile ini(h.PathOf("USB Korvane.ini"));
        EXPECT_EQ(ini.Has("Verify", "Enabled"), c.written);
        if (c.written) {
            EXPECT_EQ(ini.GetInt("Verify", "Enabled", -1), c.enabled);
        }
    }
    // Before the settings were read the box shows what they would say.
    VerifyEnabled = -1;
    VerifyDatabase = "nes.xml";
    h.user().InModal(kOptions, [](ui::Window w) {
        EXPECT_TRUE(ui::IsChecked(w, kVerifyBox));
        ui::UserClick(w, 1);
    });
    ASSERT_TRUE(h.Run([] { CMD_OPTIONS(); }));
    EXPECT_EQ(VerifyEnabled, 1);
}
