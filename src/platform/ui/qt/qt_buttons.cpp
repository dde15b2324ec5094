// Push buttons, check boxes and radio buttons.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "platform/ui/qt/qt_controls.h"

namespace ui::qt {
namespace {

// What every button shows alike: its caption and, for those that have one, its check mark.
class AnyButton : public ControlAdapter {
  public:
    void SetText(const ControlRef& c, const QString& text) const override {
        static_cast<QAbstractButton*>(c.widget)->setText(text);
    }
    void Mirror(const ControlRef& c, Change change, std::string_view, int value) const override {
        if (change == Change::Checked)
            static_cast<QAbstractButton*>(c.widget)->setChecked(value != 0);
    }
    void Restore(const ControlRef& c) const override {
        QSignalBlocker block(c.widget);
        static_cast<QAbstractButton*>(c.widget)->setChecked(IsChecked(c.host.Handle(), c.Id()));
    }
};

class PushButton : public AnyButton {
  public:
    explicit PushButton(bool isDefault) : isDefault_(isDefault) {}

    QWidget* Build(const ControlTemplate&, ControlHost&, QWidget* parent) const override {
        auto* button = new QPushButton(parent);
        button->setAutoDefault(true);
        if (isDefault_) button->setDefault(true);
        return button;
    }
    void Connect(const ControlRef& c) const override {
        ControlHost& host = c.host;
        const int id = c.Id();
        QObject::connect(static_cast<QPushButton*>(c.widget), &QAbstractButton::clicked,
                         host.Context(),
                         [&host, id] { host.UserAction([&] { UserClick(host.Handle(), id); }); });
    }

  private:
    bool isDefault_;
};

class CheckBox : public AnyButton {
  public:
    QWidget* Build(const ControlTemplate& c, ControlHost&, QWidget* parent) const override {
        if (!(c.style & kPushLike)) return new QCheckBox(parent);
        auto* button = new QPushButton(parent);
        button->setCheckable(true);
        button->setAutoDefault(false);
        return button;
    }
    // Every change of state the widget reports is the user's (the model's own changes are shown
    // with its signals blocked): a click, a key, or an assistive tool's toggle.
    void Connect(const ControlRef& c) const override {
        ControlHost& host = c.host;
        const int id = c.Id();
        QObject::connect(static_cast<QAbstractButton*>(c.widget), &QAbstractButton::toggled,
                         host.Context(), [&host, id](bool checked) {
                             if (host.Quiet() || checked == IsChecked(host.Handle(), id)) return;
                             host.UserAction([&] { UserClick(host.Handle(), id); });
                             host.Restore(id);
                         });
    }
};

class RadioButton : public AnyButton {
  public:
    QWidget* Build(const ControlTemplate&, ControlHost&, QWidget* parent) const override {
        auto* radio = new QRadioButton(parent);
        // Groups follow the template, not the common parent.
        radio->setAutoExclusive(false);
        return radio;
    }
    // A click on the checked button unchecks the widget: it still counts as a click.
    void Connect(const ControlRef& c) const override {
        ControlHost& host = c.host;
        const int id = c.Id();
        QObject::connect(static_cast<QRadioButton*>(c.widget), &QAbstractButton::toggled,
                         host.Context(), [&host, id] {
                             if (host.Quiet()) return;
                             host.ClickRadio(id);
                         });
    }
};

}  // namespace

const ControlAdapter& ButtonControl() {
    static const PushButton adapter(false);
    return adapter;
}

const ControlAdapter& DefaultButtonControl() {
    static const PushButton adapter(true);
    return adapter;
}

const ControlAdapter& CheckBoxControl() {
    static const CheckBox adapter;
    return adapter;
}

const ControlAdapter& RadioButtonControl() {
    static const RadioButton adapter;
    return adapter;
}

}  // namespace ui::qt
