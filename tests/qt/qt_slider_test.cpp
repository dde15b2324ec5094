// Sliders on the Qt backend: the model's range and position on the widget, and the user's moves
// by key, wheel and mouse drag coming back as one command each with the model at the widget's
// position, also when the dialog answers a move by setting the position itself.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include "qt_test_support.h"

using namespace ui;
using namespace qt_test;
using ui::qt::ControlWidget;

namespace {

// Keeps a slider widget and the model's position in step in both directions. The fixture opens a
// window with two sliders, sets the first to 0..31 at 10 and clears the record of messages. The
// tests then change the model and look at the widget, or send Qt events to the widget and look at
// the model and at the commands the dialog received. Helpers build the key and mouse events and
// work out where the handle is drawn.
constexpr int kVolume = 1160;
// Its range is left alone, so it shows the default 0..100 and proves that changes to the first
// slider do not spill over.
constexpr int kOther = 1161;

DialogTemplate SliderWindow() {
    return {910,
            "Sliders",
            160,
            40,
            "MS Sans Serif",
            8,
            kTitleBar | kSystemMenu,
            {
                {-1, ControlKind::Label, "Volume:", 4, 6, 30, 8},
                {kVolume, ControlKind::Slider, "", 36, 4, 100, 14},
                {kOther, ControlKind::Slider, "", 36, 22, 100, 14},
            }};
}

// sendEvent delivers directly and returns after the widget has handled the event, so callers can
// check the result at once without pumping.
void Key(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

// The style decides where the handle is drawn, and the slider's own function for filling the
// option is protected, so the fields are copied by hand. The rectangle holds for the current
// position only and has to be asked for again after a move.
QRect Handle(QSlider* s) {
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    opt.upsideDown = s->invertedAppearance();
    opt.subControls = QStyle::SC_All;
    return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
}

// A move is not caused by a button, so it names none and passes the held ones in buttons. For a
// release, buttons is what is still held afterwards, hence NoButton at the call.
void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

class QtSlider : public QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        w = Open(SliderWindow());
        ASSERT_NE(w, kNoWindow);
        slider = qobject_cast<QSlider*>(ControlWidget(w, kVolume));
        ASSERT_NE(slider, nullptr);
        SetRange(w, kVolume, 0, 31);
        SetPosition(w, kVolume, 10);
        // Drops what opening and setting up may have recorded, so Moves counts from zero in each
        // test.
        Received().clear();
    }
    // Handlers set by the tests capture by reference, and the test body's locals are gone by now,
    // so the handler is removed before the base class tears down.
    void TearDown() override {
        OnMessage() = nullptr;
        QtTest::TearDown();
    }

    // Each command so far was a move of the volume slider; how many there were.
    size_t Moves() {
        for (const Message& m : Commands()) {
            EXPECT_EQ(m.control, kVolume);
            EXPECT_EQ(m.notification, kSliderMoved);
        }
        // The count runs on, since nothing here clears the record. Callers compare it with a
        // growing total, not with the moves since their last call.
        return Commands().size();
    }

    Window w = kNoWindow;
    QSlider* slider = nullptr;
};

TEST_F(QtSlider, ShowsTheModelsRangeAndPositionAndSendsNothingForThem) {
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 31);
    EXPECT_EQ(slider->value(), 10);
    // A narrower range takes the position with it, on the widget as in the model.
    SetRange(w, kVolume, 0, 7);
    // The position 10 no longer fits 0..7 and is pulled to the nearest end, 7. Further down, 0 is
    // raised to 1 in the same way for the range 1..15.
    EXPECT_EQ(Position(w, kVolume), 7);
    EXPECT_EQ(slider->maximum(), 7);
    EXPECT_EQ(slider->value(), 7);
    SetRange(w, kVolume, 1, 15);
    SetPosition(w, kVolume, 0);
    EXPECT_EQ(Position(w, kVolume), 1);
    EXPECT_EQ(slider->value(), 1);
    SetPosition(w, kVolume, 15);
    EXPECT_EQ(slider->value(), 15);
    // The other slider keeps its own.
    auto* other = qobject_cast<QSlider*>(ControlWidget(w, kOther));
    EXPECT_EQ(other->minimum(), 0);
    EXPECT_EQ(other->maximum(), 100);
    // Gives queued events a chance to arrive before the count, so a late command would be caught
    // too.
    Pump();
    EXPECT_EQ(Moves(), 0u);
    Screenshot(w, "sliders");
}

TEST_F(QtSlider, KeysAndTheWheelMoveItOneCommandEach) {
    slider->setFocus();
    // The rows build on each other: from 10 the position goes 11, 10, 31, 0 and 1, so reordering
    // them changes the expected values.
    struct Case {
        int key;
        int position;
    } cases[] = {{Qt::Key_Right, 11},
                 {Qt::Key_Left, 10},
                 {Qt::Key_End, 31},
                 {Qt::Key_Home, 0},
                 {Qt::Key_Up, 1}};
    size_t moves = 0;
    for (const Case& c : cases) {
        Key(slider, c.key);
        EXPECT_EQ(Moves(), ++moves) << c.key;
        EXPECT_EQ(Position(w, kVolume), c.position) << c.key;
        EXPECT_EQ(slider->value(), c.position) << c.key;
    }
    // At the end of the range a key moves nothing and sends nothing.
    Key(slider, Qt::Key_Home);
    // This Home still moves the slider, from 1 to 0, and counts. The two keys after it start at 0
    // and add nothing.
    EXPECT_EQ(Moves(), ++moves);
    Key(slider, Qt::Key_Down);
    Key(slider, Qt::Key_Home);
    EXPECT_EQ(Position(w, kVolume), 0);
    const size_t atEnd = Moves();
    EXPECT_EQ(atEnd, moves);

    QPoint centre = slider->rect().center();
    // 120 is the angle of one ordinary wheel notch, turned upwards because the slider stands at 0.
    // How far a notch goes depends on Qt's settings, so the test asks for one command and a higher
    // position, not for a number.
    QWheelEvent wheel(QPointF(centre), QPointF(slider->mapToGlobal(centre)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_EQ(Moves(), atEnd + 1);
    EXPECT_GT(Position(w, kVolume), 0);
    EXPECT_EQ(Position(w, kVolume), slider->value());
}

TEST_F(QtSlider, ADragOfTheHandleEndsAtTheFarEndInTheModel) {
    const QRect handle = Handle(slider);
    ASSERT_TRUE(slider->rect().contains(handle.center()));
    Mouse(slider, QEvent::MouseButtonPress, handle.center(), Qt::LeftButton);
    // Lies 20 pixels beyond the right edge, so the drag overshoots and has to stop at the end of
    // the range, 31.
    const QPoint far(slider->width() + 20, handle.center().y());
    for (int x = handle.center().x(); x <= far.x(); x += 8)
        Mouse(slider, QEvent::MouseMove, QPoint(x, far.y()), Qt::LeftButton);
    // Steps of 8 pixels can stop short of the target, so a last move goes there exactly.
    Mouse(slider, QEvent::MouseMove, far, Qt::LeftButton);
    Mouse(slider, QEvent::MouseButtonRelease, far, Qt::NoButton);
    EXPECT_GT(Moves(), 1u) << "a drag reports while it goes";
    EXPECT_EQ(Position(w, kVolume), 31);
    EXPECT_EQ(slider->value(), 31);
    // Every move the dialog saw had the model where the widget was; none repeated a position.
    int last = 10;
    // Runs while a command is being delivered, so it sees the model as the dialog would: the
    // position has to be the new one already, different from the one at the previous command.
    OnMessage() = [&](Window, const Message& m) {
        EXPECT_NE(Position(w, kVolume), last);
        last = Position(w, kVolume);
        return m.kind == MsgKind::Command;
    };
    // The first drag left the handle at the right end, so the old rectangle would miss it.
    const QRect back = Handle(slider);
    Mouse(slider, QEvent::MouseButtonPress, back.center(), Qt::LeftButton);
    for (int x = back.center().x(); x >= -20; x -= 8)
        Mouse(slider, QEvent::MouseMove, QPoint(x, back.center().y()), Qt::LeftButton);
    Mouse(slider, QEvent::MouseButtonRelease, QPoint(-20, back.center().y()), Qt::NoButton);
    EXPECT_EQ(Position(w, kVolume), 0);
    EXPECT_EQ(slider->value(), 0);
}

TEST_F(QtSlider, ADialogThatSetsThePositionInAnswerIsWhatTheWidgetShows) {
    // The dialog keeps the volume even: a move to an odd position is put one lower.
    OnMessage() = [&](Window win, const Message& m) {
        // The handler receives other messages as well, so it reacts to slider moves alone. Setting
        // the position from inside it happens while the widget is still handling the user's key,
        // and the widget has to end up at the corrected value.
        if (m.kind == MsgKind::Command && m.notification == kSliderMoved) {
            const int p = Position(win, kVolume);
            if (p % 2) SetPosition(win, kVolume, p - 1);
        }
        return true;
    };
    slider->setFocus();
    Key(slider, Qt::Key_Right);  // 11, answered with 10
    EXPECT_EQ(Position(w, kVolume), 10);
    EXPECT_EQ(slider->value(), 10);
    Key(slider, Qt::Key_PageUp);
    // The size of a page step is left open: whatever it is, the result has to be even and the same
    // on both sides.
    EXPECT_EQ(Position(w, kVolume) % 2, 0);
    EXPECT_EQ(slider->value(), Position(w, kVolume));
}

TEST_F(QtSlider, ADisabledSliderTakesNoInput) {
    Enable(w, kVolume, false);
    EXPECT_FALSE(slider->isEnabled());
    // On an enabled slider this would go to 31. The drag that follows aims for the right end too,
    // so a position still at 10 shows that neither got through.
    Key(slider, Qt::Key_End);
    const QRect handle = Handle(slider);
    Mouse(slider, QEvent::MouseButtonPress, handle.center(), Qt::LeftButton);
    Mouse(slider, QEvent::MouseMove, QPoint(slider->width(), handle.center().y()), Qt::LeftButton);
    Mouse(slider, QEvent::MouseButtonRelease, QPoint(slider->width(), handle.center().y()),
          Qt::NoButton);
    EXPECT_EQ(Moves(), 0u);
    EXPECT_EQ(Position(w, kVolume), 10);
    // UserSetPosition acts as the user, unlike SetPosition, so the disabled state has to hold it
    // back as well.
    UserSetPosition(w, kVolume, 20);  // nor from the model's side
    EXPECT_EQ(Position(w, kVolume), 10);
}

}  // namespace
