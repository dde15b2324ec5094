// The model and the widgets: every kind of control shows the model's changes without sending
// commands, and a user's action on it sends exactly one command.
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

#include "platform/ui/qt/qt_layout.h"
#include "platform/ui/qt/qt_tab_delegate.h"
#include "qt_test_support.h"

using namespace ui;
using namespace qt_test;
using ui::qt::ControlWidget;
using ui::qt::WindowWidget;

namespace {

// Opens small windows through the ui calls and then looks at the Qt widgets behind them, and at
// the model again after a user's action. A table holds the steps for one control per row, and a
// single parameterised test runs them in a fixed order. The tests after it cover what needs
// several controls or a whole window: layout, styles, radio groups, keys, focus, scrolling and
// destruction. The fixture records the messages a window receives, so a count of commands holds
// only from an empty or freshly cleared record. The id below is the one that each table row gives
// its control.
constexpr int kId = 100;

// The cast gives null for a widget of another class. The check has to be an EXPECT, because the
// ASSERT macros return without a value and do not compile in a function that returns a pointer.
template <class T>
T* As(QWidget* w) {
    T* t = qobject_cast<T*>(w);
    EXPECT_NE(t, nullptr) << "the control's widget has the wrong class";
    return t;
}

// The test calls change, shown, act and after in that order, all on the same window, so each step
// starts from the state the one before it left.
struct KindCase {
    const char* name;
    // Its id must be kId, since the test finds the widget and checks the command by that id.
    ControlTemplate control;
    std::function<void(Window)> change;   // client code changes the model
    std::function<void(QWidget*)> shown;  // ... and the widget shows it
    std::function<void(QWidget*)> act;    // what a user does (none: nothing to do)
    // Compared only when act is set; rows without a user action carry kClicked just to fill the
    // place.
    int notification = kClicked;
    // May be empty even when act is set, when a click leaves nothing in the model to look at.
    std::function<void(Window)> after;  // the model after the user's action
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

// The name becomes the last part of the test's name, so it must be unique in the table and made of
// letters and digits. The test also uses it for the window's caption and the screenshot's name.
std::string PrintName(const testing::TestParamInfo<KindCase>& info) {
    return info.param.name;
}

// A control's numbers are x, y, width and height in dialog units, followed by style flags where a
// row needs them. Text crosses between two line-end forms: the model holds CR LF, the widgets a
// bare LF. In the MultiLineEdit row "one\r\ntwo" must show as "one\ntwo", and "x\ny" put into the
// widget must come back as "x\r\ny".
const KindCase kKinds[] = {
    {"Label",
     {kId, ControlKind::Label, "First", 4, 4, 120, 20},
     [](Window w) { SetText(w, kId, "Line one\r\nLine <b>two</b>"); },
     [](QWidget* wd) {
         auto* l = As<QLabel>(wd);
         EXPECT_EQ(l->text(), "Line one\nLine <b>two</b>");
         // The text check alone would pass in any format, because text() returns the string as it
         // was set. By default a QLabel guesses the format and would draw the marked word bold
         // instead of showing its tags.
         EXPECT_EQ(l->textFormat(), Qt::PlainText);
         EXPECT_TRUE(l->alignment() & Qt::AlignLeft);
     },
     nullptr,
     kClicked,
     nullptr},
    {"CenteredLabel",
     {kId, ControlKind::CenteredLabel, "", 4, 4, 120, 8},
     [](Window w) { SetText(w, kId, "Upload/Download Progress"); },
     [](QWidget* wd) {
         auto* l = As<QLabel>(wd);
         EXPECT_EQ(l->text(), "Upload/Download Progress");
         EXPECT_TRUE(l->alignment() & Qt::AlignHCenter);
     },
     nullptr,
     kClicked,
     nullptr},
    {"GroupBox",
     {kId, ControlKind::GroupBox, "Old", 4, 4, 120, 60},
     [](Window w) { SetText(w, kId, "&Settings"); },
     [](QWidget* wd) { EXPECT_EQ(As<QGroupBox>(wd)->title(), "&Settings"); },
     nullptr,
     kClicked,
     nullptr},
    {"Button",
     {kId, ControlKind::Button, "Old", 4, 4, 50, 14},
     [](Window w) { SetText(w, kId, "&Go"); },
     [](QWidget* wd) { EXPECT_EQ(As<QPushButton>(wd)->text(), "&Go"); },
     [](QWidget* wd) { As<QPushButton>(wd)->click(); },
     kClicked,
     nullptr},
    {"DefaultButton",
     {kId, ControlKind::DefaultButton, "&OK", 4, 4, 50, 14},
     [](Window w) { SetText(w, kId, "&Done"); },
     [](QWidget* wd) {
         EXPECT_EQ(As<QPushButton>(wd)->text(), "&Done");
         EXPECT_TRUE(As<QPushButton>(wd)->isDefault());
     },
     [](QWidget* wd) { As<QPushButton>(wd)->click(); },
     kClicked,
     nullptr},
    {"CheckBox",
     {kId, ControlKind::CheckBox, "Save &CRC", 4, 4, 80, 10},
     [](Window w) { SetChecked(w, kId, true); },
     [](QWidget* wd) { EXPECT_TRUE(As<QCheckBox>(wd)->isChecked()); },
     [](QWidget* wd) { As<QCheckBox>(wd)->click(); },
     kClicked,
     [](Window w) {
         // The client's change left the box checked, so the click clears it. Model and widget are
         // both read, as either could be left behind.
         EXPECT_FALSE(IsChecked(w, kId));
         EXPECT_FALSE(As<QCheckBox>(ControlWidget(w, kId))->isChecked());
     }},
    {"RadioButton",
     {kId, ControlKind::RadioButton, "Full Sine", 4, 4, 80, 10},
     [](Window w) { SetChecked(w, kId, true); },
     [](QWidget* wd) { EXPECT_TRUE(As<QRadioButton>(wd)->isChecked()); },
     // A click on a selected radio button leaves it selected.
     [](QWidget* wd) { As<QRadioButton>(wd)->click(); },
     kClicked,
     [](Window w) {
         // The click changes no state here, yet the test still expects one command, so the command
         // must not depend on the button being toggled.
         EXPECT_TRUE(IsChecked(w, kId));
         EXPECT_TRUE(As<QRadioButton>(ControlWidget(w, kId))->isChecked());
     }},
    {"ListBox",
     {kId, ControlKind::ListBox, "", 4, 4, 120, 60, kBorder | kVScroll | kNotifySelection},
     [](Window w) {
         // The first line must vanish with the clear. Then "a\tb" and "c" take rows 0 and 1, the
         // insert at 0 moves them to 1 and 2, and the selection of row 2 means "c".
         ListAdd(w, kId, "gone");
         ListClear(w, kId);
         ListAdd(w, kId, "a\tb");
         ListAdd(w, kId, "c");
         ListInsert(w, kId, 0, "z");
         ListSelect(w, kId, 2);
     },
     [](QWidget* wd) {
         auto* l = As<QListWidget>(wd);
         // A failed ASSERT leaves only this lambda, which is enough to keep the item() calls below
         // from using null rows; the test itself goes on.
         ASSERT_EQ(l->count(), 3);
         EXPECT_EQ(l->item(0)->text(), "z");
         EXPECT_EQ(l->item(1)->text(), "a\tb");
         EXPECT_EQ(l->item(2)->text(), "c");
         ASSERT_EQ(l->selectedItems().size(), 1);
         EXPECT_EQ(l->row(l->selectedItems().front()), 2);
     },
     [](QWidget* wd) { As<QListWidget>(wd)->setCurrentRow(0); },
     kSelectionChanged,
     [](Window w) { EXPECT_EQ(ListSelection(w, kId), 0); }},
    {"ListBoxDoubleClick",
     {kId, ControlKind::ListBox, "", 4, 4, 120, 60,
      kBorder | kVScroll | kNotifySelection | kNotifyDoubleClick},
     [](Window w) {
         ListAdd(w, kId, "first");
         ListAdd(w, kId, "second");
     },
     [](QWidget* wd) { EXPECT_EQ(As<QListWidget>(wd)->count(), 2); },
     [](QWidget* wd) {
         auto* l = As<QListWidget>(wd);
         // The signal is raised directly, with no mouse press that would select the row first. The
         // model must still end with row 1 selected, so the selection has to come from the item in
         // the signal. The row also asks for selection notices, but only the double click may
         // arrive as a command.
         emit l->itemDoubleClicked(l->item(1));
     },
     kDoubleClicked,
     [](Window w) { EXPECT_EQ(ListSelection(w, kId), 1); }},
    {"ListBoxNoSelection",
     {kId, ControlKind::ListBox, "", 4, 4, 120, 60, kBorder | kVScroll | kNoSelection},
     [](Window w) {
         ListAdd(w, kId, "Status line");
         // The client asks for a selection that this style rules out: the widget must show the
         // line and leave it unselected.
         ListSelect(w, kId, 0);
     },
     [](QWidget* wd) {
         auto* l = As<QListWidget>(wd);
         EXPECT_EQ(l->selectionMode(), QAbstractItemView::NoSelection);
         EXPECT_EQ(l->count(), 1);
         EXPECT_TRUE(l->selectedItems().isEmpty());
     },
     nullptr,
     kClicked,
     nullptr},
    {"Edit",
     {kId, ControlKind::Edit, "start", 4, 4, 120, 12, kBorder | kAutoHScroll},
     [](Window w) { SetText(w, kId, "C:\\Dumps\\"); },
     [](QWidget* wd) { EXPECT_EQ(As<QLineEdit>(wd)->text(), "C:\\Dumps\\"); },
     [](QWidget* wd) { As<QLineEdit>(wd)->setText("typed"); },
     kTextChanged,
     [](Window w) { EXPECT_EQ(GetText(w, kId), "typed"); }},
    {"MultiLineEdit",
     {kId, ControlKind::MultiLineEdit, "", 4, 4, 120, 40, kBorder | kVScroll | kWantReturn},
     [](Window w) { SetText(w, kId, "one\r\ntwo"); },
     [](QWidget* wd) { EXPECT_EQ(As<QPlainTextEdit>(wd)->toPlainText(), "one\ntwo"); },
     [](QWidget* wd) { As<QPlainTextEdit>(wd)->setPlainText("x\ny"); },
     kTextChanged,
     [](Window w) { EXPECT_EQ(GetText(w, kId), "x\r\ny"); }},
    {"ReadOnlyText",
     {kId, ControlKind::ReadOnlyText, "", 4, 4, 120, 32},
     [](Window w) { SetText(w, kId, "Enter the size\r\n<in KB>"); },
     [](QWidget* wd) {
         auto* l = As<QLabel>(wd);
         EXPECT_EQ(l->text(), "Enter the size\n<in KB>");
         EXPECT_EQ(l->textFormat(), Qt::PlainText);
         EXPECT_TRUE(l->alignment() & Qt::AlignHCenter);
         EXPECT_TRUE(l->wordWrap());
     },
     nullptr,
     kClicked,
     nullptr},
    {"ProgressBar",
     {kId, ControlKind::ProgressBar, "", 4, 4, 120, 14, kSmooth},
     [](Window w) {
         // 150 lies outside the 0 to 100 that a QProgressBar starts with, so the value checked
         // below also depends on the range having reached the widget.
         SetRange(w, kId, 0, 200);
         SetPosition(w, kId, 150);
     },
     [](QWidget* wd) {
         auto* p = As<QProgressBar>(wd);
         EXPECT_EQ(p->minimum(), 0);
         EXPECT_EQ(p->maximum(), 200);
         EXPECT_EQ(p->value(), 150);
     },
     nullptr,
     kClicked,
     nullptr},
    {"Slider",
     {kId, ControlKind::Slider, "", 4, 4, 120, 14},
     [](Window w) {
         SetRange(w, kId, 1, 15);
         SetPosition(w, kId, 4);
     },
     [](QWidget* wd) {
         // The user's action after this is one single step, which is 1 by default in Qt, so
         // position 4 becomes 5 in the model.
         auto* s = As<QSlider>(wd);
         EXPECT_EQ(s->minimum(), 1);
         EXPECT_EQ(s->maximum(), 15);
         EXPECT_EQ(s->value(), 4);
     },
     [](QWidget* wd) { As<QSlider>(wd)->triggerAction(QAbstractSlider::SliderSingleStepAdd); },
     kSliderMoved,
     [](Window w) { EXPECT_EQ(Position(w, kId), 5); }},
};

class ControlKindTest : public QtTest, public testing::WithParamInterface<KindCase> {};

// Commands are counted over the whole run: none may have arrived by the end of the client's
// changes, and exactly one after the user's action.
TEST_P(ControlKindTest, MirrorsTheModelAndReportsOneCommandPerUserAction) {
    const KindCase& c = GetParam();
    // The window is sized to hold the largest control of the table: 4 + 120 = 124 of 130 units
    // across, and 4 + 60 = 64 of 72 down.
    Window w = Open({900,
                     std::string("Kind ") + c.name,
                     130,
                     72,
                     "MS Sans Serif",
                     8,
                     kTitleBar | kSystemMenu,
                     {c.control}});
    ASSERT_NE(w, kNoWindow);
    QWidget* widget = ControlWidget(w, kId);
    ASSERT_NE(widget, nullptr);

    c.change(w);
    c.shown(widget);
    // Each state is switched and then put back, because the user's action below needs a working
    // control: click() does nothing on a disabled button.
    Enable(w, kId, false);
    EXPECT_FALSE(widget->isEnabled());
    Enable(w, kId, true);
    EXPECT_TRUE(widget->isEnabled());
    SetVisible(w, kId, false);
    // isHidden() tells whether this widget itself was hidden; isVisible() would also depend on the
    // windows around it.
    EXPECT_TRUE(widget->isHidden());
    SetVisible(w, kId, true);
    EXPECT_FALSE(widget->isHidden());
    SetTooltip(w, kId, "Not built yet");
    EXPECT_EQ(widget->toolTip(), "Not built yet");
    // Lets queued events run first, so that a command sent late would be seen by the check below
    // too.
    Pump();
    EXPECT_TRUE(Commands().empty()) << "a change by the client came back as a command";
    Screenshot(w, std::string("kind_") + c.name);

    if (!c.act) return;
    c.act(widget);
    Pump();
    // An ASSERT, since the lines below read the first command. The record was empty before the
    // action, so the count belongs to the action alone.
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].control, kId);
    EXPECT_EQ(Commands()[0].notification, c.notification);
    if (c.after) c.after(w);
}

// Each row becomes a test of its own, for example
// Qt/ControlKindTest.MirrorsTheModelAndReportsOneCommandPerUserAction/Slider.
INSTANTIATE_TEST_SUITE_P(Qt, ControlKindTest, testing::ValuesIn(kKinds), PrintName);

using QtControls = QtTest;

TEST_F(QtControls, PlacesControlsInDialogUnitsOfTheTemplateFont) {
    Window w = Open({901,
                     "Units",
                     160,
                     100,
                     "MS Shell Dlg",
                     8,
                     kTitleBar,
                     {
                         {-1, ControlKind::Label, "&Name:", 4, 6, 40, 8},
                         {10, ControlKind::Edit, "", 48, 4, 100, 12, kBorder},
                         {-1, ControlKind::GroupBox, "Group", 4, 20, 152, 50},
                         {11, ControlKind::Button, "&OK", 10, 80, 50, 14},
                         {-1, ControlKind::Label, "&Alone && free", 70, 82, 80, 8},
                     }});
    QWidget* dialog = WindowWidget(w);
    ASSERT_NE(dialog, nullptr);
    // The template's "MS Shell Dlg" must give the application's own font family, with the point
    // size still taken from the template.
    QFont expected = QApplication::font();
    expected.setPointSize(8);
    EXPECT_EQ(dialog->font().family(), expected.family());
    EXPECT_EQ(dialog->font().pointSize(), 8);

    QFontMetrics metrics(dialog->font());
    // Converts units to pixels, rounding halves up: four units make one letter width across, eight
    // make one font height down. With a letter width of 7, 50 units are (350 + 2) / 4 = 88 pixels.
    auto px = [&](int units, int per, int metric) { return (units * metric + per / 2) / per; };
    // The width unit is the average width of the letters, rounded.
    auto letterWidth = [](const QFontMetrics& m) {
        // Dividing the width of 52 letters by 26 gives twice the average, so adding 1 and halving
        // rounds to the nearest pixel. A total of 338 gives 13, then 14 / 2 = 7 for an average of
        // 6.5.
        return (m.horizontalAdvance(
                    QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) /
                    26 +
                1) /
               2;
    };
    const int cw = letterWidth(metrics), ch = metrics.height();
    // size() leaves out the window frame, so the template's size is that of the area inside it.
    EXPECT_EQ(dialog->size(), QSize(px(160, 4, cw), px(100, 8, ch)));
    EXPECT_EQ(ControlWidget(w, 10)->geometry(),
              QRect(px(48, 4, cw), px(4, 8, ch), px(100, 4, cw), px(12, 8, ch)));
    // Position and size are rounded separately, not the right and bottom edges. With a letter
    // width of 7, x is 18 and the width 88, so the button ends at 106, while converting 60 units
    // at once would give 105.
    EXPECT_EQ(ControlWidget(w, 11)->geometry(),
              QRect(px(10, 4, cw), px(80, 8, ch), px(50, 4, cw), px(14, 8, ch)));

    // Unnumbered controls are built from the template; a label's mnemonic goes to the next
    // control, and a label with no such control shows its text without the marks.
    QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    // The children come in the order they were added, so the indexes below rely on the labels
    // being built in template order.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), "&Name:");
    EXPECT_EQ(labels[0]->buddy(), ControlWidget(w, 10));
    // This label is the last control, so no other can take its mnemonic: the single mark is
    // dropped and the doubled one becomes one ampersand.
    EXPECT_EQ(labels[1]->text(), "Alone & free");
    EXPECT_EQ(dialog->findChild<QGroupBox*>()->title(), "Group");
    Screenshot(w, "layout_units");

    // Another named font is taken as it is, and the units follow its metrics.
    Window mono = Open({902,
                        "Mono",
                        100,
                        40,
                        "DejaVu Sans Mono",
                        10,
                        kTitleBar,
                        {{12, ControlKind::Edit, "", 0, 0, 100, 40}}});
    QWidget* monoDialog = WindowWidget(mono);
    EXPECT_EQ(monoDialog->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(monoDialog->font().pointSize(), 10);
    QFontMetrics monoMetrics(monoDialog->font());
    // 100 and 40 are multiples of 4 and 8, so nothing is rounded here: the size is 25 letter
    // widths by 5 font heights.
    EXPECT_EQ(monoDialog->size(),
              QSize(px(100, 4, letterWidth(monoMetrics)), px(40, 8, monoMetrics.height())));
}

TEST_F(QtControls, WindowStylesCaptionAndOwner) {
    // The flags in present must all be set and those in absent must all be clear; a flag named in
    // neither is not checked.
    struct Row {
        unsigned style;
        Qt::WindowFlags present, absent;
    } rows[] = {
        {kTitleBar | kSystemMenu, Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
         Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint},
        {kTitleBar | kSystemMenu | kMinimizeBox,
         Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint,
         Qt::FramelessWindowHint},
        {kPlainFrame, Qt::FramelessWindowHint, Qt::WindowTitleHint | Qt::WindowCloseButtonHint},
    };
    // Opened first and kept open, as it owns every styled window below; having no owner itself, it
    // must have no parent widget.
    Window main = Open({903,
                        "USB Korvane Win32 Client",
                        100,
                        40,
                        "MS Sans Serif",
                        8,
                        kTitleBar | kSystemMenu | kMinimizeBox,
                        {}});
    EXPECT_EQ(WindowWidget(main)->windowTitle(), "USB Korvane Win32 Client");
    EXPECT_EQ(WindowWidget(main)->parentWidget(), nullptr);
    EXPECT_EQ(WindowWidget(main)->windowType(), Qt::Window);
    for (const Row& r : rows) {
        Window w = Open({904, "Styled", 80, 30, "MS Sans Serif", 8, r.style, {}}, main);
        QWidget* d = WindowWidget(w);
        Qt::WindowFlags flags = d->windowFlags();
        // Compared with the whole mask, because a plain truth test would pass with just one of the
        // flags set.
        EXPECT_EQ(flags & r.present, r.present) << "style " << r.style;
        EXPECT_EQ(flags & r.absent, Qt::WindowFlags()) << "style " << r.style;
        // Owned windows stay over their owner and do not block it.
        EXPECT_EQ(d->parentWidget(), WindowWidget(main));
        EXPECT_EQ(d->windowModality(), Qt::NonModal);
        EXPECT_TRUE(d->isVisible());
        if (r.style & kPlainFrame) Screenshot(w, "style_plain_frame");
        DestroyWindow(w);
    }
}

// The check box between the buttons ends the first group, so 1 and 2 exclude each other, and 4 and
// 5 do so separately.
TEST_F(QtControls, RadioButtonsFormGroupsOfConsecutiveButtons) {
    Window w = Open({905,
                     "Radios",
                     120,
                     80,
                     "MS Sans Serif",
                     8,
                     kTitleBar,
                     {
                         {1, ControlKind::RadioButton, "Full Sine", 4, 4, 60, 10},
                         {2, ControlKind::RadioButton, "Half Sine", 4, 16, 60, 10},
                         {3, ControlKind::CheckBox, "Sustain", 4, 28, 60, 10},
                         {4, ControlKind::RadioButton, "Full Sine", 4, 40, 60, 10},
                         {5, ControlKind::RadioButton, "Half Sine", 4, 52, 60, 10},
                     }});
    SetChecked(w, 1, true);
    SetChecked(w, 4, true);
    As<QRadioButton>(ControlWidget(w, 2))->click();
    // Neither the two SetChecked calls nor the clearing of button 1 by the click on 2 may send a
    // command.
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].control, 2);
    // Ids 1 to 5 in order: the click moved the first group from 1 to 2, and button 4 in the second
    // group keeps its mark.
    const bool expected[] = {false, true, false, true, false};
    for (int id = 1; id <= 5; ++id) {
        EXPECT_EQ(IsChecked(w, id), expected[id - 1]) << "model, control " << id;
        EXPECT_EQ(As<QAbstractButton>(ControlWidget(w, id))->isChecked(), expected[id - 1])
            << "widget, control " << id;
    }
    Screenshot(w, "radio_groups");
}

TEST_F(QtControls, KeysEnterPressesTheDefaultButtonEscapeIsCancel) {
    Window w =
        Open({906,
              "Keys",
              160,
              110,
              "MS Sans Serif",
              8,
              kTitleBar | kSystemMenu,
              {
                  {10, ControlKind::Edit, "", 4, 4, 150, 12, kBorder},
                  {11, ControlKind::MultiLineEdit, "", 4, 20, 150, 30, kBorder},
                  {12, ControlKind::MultiLineEdit, "", 4, 54, 150, 30, kBorder | kWantReturn},
                  {1, ControlKind::DefaultButton, "&OK", 4, 90, 50, 14},
                  {2, ControlKind::Button, "&Cancel", 60, 90, 50, 14},
              }});
    QWidget* dialog = WindowWidget(w);
    // sendEvent delivers at once and straight to the target, so neither keyboard focus nor an
    // active window is needed. A key the target does not accept is passed on to its parent, which
    // is how the dialog comes to see it.
    auto press = [](QWidget* target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &up);
    };
    // Enter in the single-line edit, or in a multi-line edit without kWantReturn, must click
    // button 1. With kWantReturn the edit keeps the key and reports its own text change.
    struct Row {
        int target;
        int control, notification;
    } rows[] = {{10, 1, kClicked}, {11, 1, kClicked}, {12, 12, kTextChanged}};
    for (const Row& r : rows) {
        // The commands are read by index, so each row has to start from an empty record.
        Received().clear();
        press(ControlWidget(w, r.target), Qt::Key_Return);
        ASSERT_EQ(Commands().size(), 1u) << "Enter in control " << r.target;
        EXPECT_EQ(Commands()[0].control, r.control) << "Enter in control " << r.target;
        EXPECT_EQ(Commands()[0].notification, r.notification);
    }
    // Enter that pressed the button must not leave a line break behind in the edit as well.
    EXPECT_EQ(GetText(w, 11), "");
    EXPECT_EQ(GetText(w, 12), "\r\n");

    // A disabled default button is not pressed.
    Received().clear();
    // Enter must not fall through to the other button either, so no command at all is expected.
    Enable(w, 1, false);
    press(ControlWidget(w, 10), Qt::Key_Return);
    EXPECT_TRUE(Commands().empty());

    // Escape is the Cancel command; the close box is a close request. Both only ask: the
    // procedure decides, the window stays.
    Received().clear();
    press(dialog, Qt::Key_Escape);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].control, 2);
    EXPECT_EQ(Commands()[0].notification, kClicked);
    // The two ways out stay apart: Escape arrives as a click on control 2 and does not count as a
    // close request.
    EXPECT_EQ(Closes(), 0);
    // close() returns false when the widget refuses the close event, which shows that the request
    // was passed on without closing the window.
    EXPECT_FALSE(dialog->close());
    EXPECT_EQ(Closes(), 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(IsWindow(w));
}

TEST_F(QtControls, FocusFollowsTheModel) {
    Window w = Open({907,
                     "Focus",
                     120,
                     40,
                     "MS Sans Serif",
                     8,
                     kTitleBar,
                     {
                         {10, ControlKind::Edit, "", 4, 4, 100, 12, kBorder},
                         {1, ControlKind::Button, "&OK", 4, 20, 50, 14},
                     }});
    SetFocus(w, 1);
    // Asks the window for its focus widget, not the application, so the result does not depend on
    // the window being active.
    EXPECT_EQ(WindowWidget(w)->focusWidget(), ControlWidget(w, 1));
    SetFocus(w, 10);
    EXPECT_EQ(WindowWidget(w)->focusWidget(), ControlWidget(w, 10));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(QtControls, ListScrollsToTheEndAndExpandsTabs) {
    Window w = Open({908,
                     "Lines",
                     160,
                     60,
                     "MS Sans Serif",
                     8,
                     kPlainFrame,
                     {{kId, ControlKind::ListBox, "", 4, 4, 152, 52,
                       kBorder | kVScroll | kNoSelection | kTabStops}}});
    auto* list = As<QListWidget>(ControlWidget(w, kId));
    // A line of text is 8 units high, so 60 lines need about 480 units where the list has 52, and
    // it must scroll.
    for (int i = 0; i < 60; ++i)
        ListAdd(w, kId, "$" + std::to_string(8000 + i) + "\tLDA\t#$" + std::to_string(i));
    ListScrollToEnd(w, kId);
    // Item views put off laying out new rows, so the scroll bar is read only after a repaint.
    RepaintNow(w);
    QScrollBar* bar = list->verticalScrollBar();
    // Without this check the next one would also pass on a list that cannot scroll, with 0 equal
    // to 0.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Tabs stop every 32 dialog units of the window's font.
    auto* delegate = dynamic_cast<ui::qt::TabDelegate*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    ui::qt::DialogUnits units = ui::qt::DialogUnits::Of(WindowWidget(w)->font());
    // Four units make one letter width, so the stops lie eight average letters apart.
    EXPECT_EQ(delegate->Interval(), units.X(32));
    Screenshot(w, "list_tabs_scrolled");
}

TEST_F(QtControls, AWindowDestroyedByItsOwnButtonGoesAway) {
    // Set before the window opens, so it is in place for the click. It reports commands as handled
    // and leaves other messages to the default.
    OnMessage() = [](Window w, const Message& m) {
        if (m.kind == MsgKind::Command && m.control == 1) DestroyWindow(w);
        return m.kind == MsgKind::Command;
    };
    Window w = Open({909,
                     "Gone",
                     80,
                     30,
                     "MS Sans Serif",
                     8,
                     kTitleBar,
                     {{1, ControlKind::Button, "&Close", 4, 4, 50, 14}}});
    // A QPointer turns null when its object is deleted, so the test can tell a hidden dialog from
    // a deleted one without touching freed memory.
    QPointer<QWidget> dialog = WindowWidget(w);
    QPointer<QWidget> button = ControlWidget(w, 1);
    // click() runs the handler before it returns, so the window is destroyed while its own button
    // is still sending the signal. Deleting the widgets right there would pull the button away
    // from under Qt.
    As<QPushButton>(button)->click();
    // The model forgets the window at once; only the Qt object lives on for a while, hidden.
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(WindowWidget(w), nullptr);
    ASSERT_FALSE(dialog.isNull());  // deleted once Qt has left the button's signal
    EXPECT_FALSE(dialog->isVisible());
    // Deferred deletions normally wait for the event loop, which does not run here, so they are
    // asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(Commands().size(), 1u);
}

}  // namespace
