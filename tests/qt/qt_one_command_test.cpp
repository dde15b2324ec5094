// The Qt backend's side of one command at a time: a window that takes no input now ignores the
// pointer and the keys (its widgets do not change), a change made to a widget by other means
// (an assistive tool) is put back, and a window that a command opens stays above its owner.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "qt_test_support.h"

using namespace ui;
using namespace qt_test;
using ui::qt::ControlWidget;
using ui::qt::WindowWidget;

namespace {

enum : int { kBox = 10, kField = 11 };

const DialogTemplate kTemplate{
    908,
    "Controls",
    120,
    40,
    "MS Sans Serif",
    8,
    kTitleBar,
    {
        {kBox, ControlKind::CheckBox, "&Box", 4, 4, 100, 10},
        {kField, ControlKind::Edit, "", 4, 20, 100, 12, kBorder},
    },
};

void ClickWidget(QWidget* w) {
    // On the check box's square (its far side is not part of the box).
    const QPointF at(6, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void Key(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}

using QtOneCommand = QtTest;

TEST_F(QtOneCommand, AWindowOpenBeforeTheCommandTakesNoInputAndKeepsWhatTheModelSays) {
    const Window before = Open(kTemplate);
    auto* box = qobject_cast<QCheckBox*>(ControlWidget(before, kBox));
    auto* field = qobject_cast<QLineEdit*>(ControlWidget(before, kField));
    ASSERT_TRUE(box && field);
    {
        BusyScope command;
        const Window opened = Open(kTemplate, before);
        ClickWidget(box);
        Key(box, Qt::Key_Space, " ");
        Key(field, Qt::Key_A, "a");
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(field->text(), "");
        // Changes that come by other ways than input (an assistive tool) are put back.
        box->setChecked(true);
        field->setText("set");
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(field->text(), "");
        EXPECT_FALSE(IsChecked(before, kBox));
        EXPECT_EQ(GetText(before, kField), "");
        EXPECT_TRUE(Commands().empty());

        // The command's own window takes the same click, and stays above its owner.
        auto* ownBox = qobject_cast<QCheckBox*>(ControlWidget(opened, kBox));
        ClickWidget(ownBox);
        EXPECT_TRUE(ownBox->isChecked());
        EXPECT_TRUE(IsChecked(opened, kBox));
        EXPECT_EQ(Commands().size(), 1u);
        EXPECT_EQ(WindowWidget(opened)->windowModality(), Qt::WindowModal);
        DestroyWindow(opened);
    }
    // Once the command is over, the window takes input again.
    ClickWidget(box);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(IsChecked(before, kBox));
    // A window opened with no command running is not held above its owner.
    const Window later = Open(kTemplate, before);
    EXPECT_EQ(WindowWidget(later)->windowModality(), Qt::NonModal);
}

}  // namespace
