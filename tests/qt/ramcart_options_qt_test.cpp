// The writable cartridge's choice in Options on the Qt backend: a drop-down list inside the
// "Virtual console" group, over no other control, whose choice by the user reaches the setting.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "harness.h"
#include "platform/ui/qt/qt_window.h"
#include "qt_test_support.h"
#include "shell/shell_commands.h"
#include "state/settings.h"

using namespace ui;
using namespace qt_test;
using ui::qt::ControlWidget;
using ui::qt::WindowWidget;

namespace {

constexpr int kOptions = 106;
constexpr int kWritable = 1204;

class RamCartOptionsQt : public QtTest {
  protected:
    harness::Harness h;
};

TEST_F(RamCartOptionsQt, TheWritableChoiceIsADropDownInTheGroupAndItsChoiceIsStored) {
    Path_MAIN = h.Dir();
    h.WriteIni("[Virtual Console]\nEnabled=1\nWritable=ram-nrom\n");
    WhenModal(kOptions, [](Window w) {
        auto* box = qobject_cast<QComboBox*>(ControlWidget(w, kWritable));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->count(), 6);
        EXPECT_EQ(box->currentText().toStdString(), "RAM cartridge, NROM");
        EXPECT_EQ(box->accessibleName().toStdString(), "Writable cartridge in the slot");

        QGroupBox* group = nullptr;
        for (QGroupBox* g : WindowWidget(w)->findChildren<QGroupBox*>())
            if (g->title() == "Virtual console") group = g;
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->geometry().adjusted(1, 1, -1, -1).contains(box->geometry()));
        for (QWidget* other : WindowWidget(w)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == box || other == group || !other->isVisible()) continue;
            EXPECT_FALSE(other->geometry().intersects(box->geometry()))
                << other->metaObject()->className() << " overlaps the drop-down";
        }
        Screenshot(w, "options_writable");

        // The user picks "Flash cartridge, 4 MiB" the way the widget reports it.
        box->setCurrentIndex(4);
        emit box->activated(4);
        EXPECT_EQ(ListSelection(w, kWritable), 4);
        static_cast<QPushButton*>(ControlWidget(w, 1))->click();
    });
    EXPECT_EQ(CMD_OPTIONS(), 1);
    EXPECT_NE(h.ReadFile("USB Korvane.ini").find("Writable=flash-4m\n"), std::string::npos);
}

}  // namespace
