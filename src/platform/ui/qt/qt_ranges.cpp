// Progress bars and sliders: a position in the model's range.
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>

#include "platform/ui/qt/qt_controls.h"

namespace ui::qt {
namespace {

// Shows the model's position only: there is no Connect here, so nothing goes back to the model.
class ProgressBar : public ControlAdapter {
  public:
    QWidget* Build(const ControlTemplate&, ControlHost&, QWidget* parent) const override {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    void Mirror(const ControlRef& c, Change change, std::string_view, int value) const override {
        if (change == Change::Position) static_cast<QProgressBar*>(c.widget)->setValue(value);
    }
    void MirrorRange(const ControlRef& c, int low, int high, int position) const override {
        auto* bar = static_cast<QProgressBar*>(c.widget);
        // The range comes first because QProgressBar ignores a value outside it: going from 0-100
        // to 0-500 with position 300, the value set first would be lost.
        bar->setRange(low, high);
        bar->setValue(position);
    }
    bool TakesFocus() const override { return false; }
    bool NamedByLabel() const override { return true; }
};

class Slider : public ControlAdapter {
  public:
    QWidget* Build(const ControlTemplate& c, ControlHost&, QWidget* parent) const override {
        // The longer side of the template's rectangle gives the direction; a square one is
        // horizontal.
        auto* slider = new QSlider(c.w >= c.h ? Qt::Horizontal : Qt::Vertical, parent);
        slider->setRange(0, 100);
        slider->setValue(0);
        return slider;
    }
    // actionTriggered comes only from the user (mouse, keys, wheel), not from setValue.
    void Connect(const ControlRef& c) const override {
        ControlHost& host = c.host;
        const int id = c.Id();
        auto* slider = static_cast<QSlider*>(c.widget);
        QObject::connect(slider, &QAbstractSlider::actionTriggered, host.Context(),
                         [&host, id, slider](int act) {
                             if (act == QAbstractSlider::SliderNoAction || host.Quiet()) return;
                             // When actionTriggered arrives, sliderPosition has already moved but
                             // value() is still the old one, so value() would report the position
                             // before the move.
                             const int position = slider->sliderPosition();
                             host.UserAction([&] { UserSetPosition(host.Handle(), id, position); });
                             // Qt copies sliderPosition into the value after this handler, so a
                             // move the model refused must be undone here, before it becomes the
                             // value.
                             host.Restore(id);
                         });
    }
    void Mirror(const ControlRef& c, Change change, std::string_view, int value) const override {
        if (change == Change::Position) static_cast<QSlider*>(c.widget)->setValue(value);
    }
    void MirrorRange(const ControlRef& c, int low, int high, int position) const override {
        auto* slider = static_cast<QSlider*>(c.widget);
        // Range before value, since the slider clamps a value to its present range: 300 would
        // become 100 while the range is still 0-100.
        slider->setRange(low, high);
        slider->setValue(position);
    }
    // A move the model did not take is undone.
    void Restore(const ControlRef& c) const override {
        auto* slider = static_cast<QSlider*>(c.widget);
        const int model = Position(c.host.Handle(), c.Id());
        if (slider->sliderPosition() == model) return;
        // With tracking on, setSliderPosition itself emits actionTriggered; unblocked, the
        // correction would be reported as another move by the user.
        QSignalBlocker block(slider);
        slider->setSliderPosition(model);
    }
    bool NamedByLabel() const override { return true; }
};

}  // namespace

const ControlAdapter& ProgressBarControl() {
    static const ProgressBar adapter;
    return adapter;
}

const ControlAdapter& SliderControl() {
    static const Slider adapter;
    return adapter;
}

}  // namespace ui::qt
