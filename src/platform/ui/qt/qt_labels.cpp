// Labels, read-only texts and group boxes: controls that show a text and take no input.
#include <QGroupBox>
#include <QLabel>

#include "platform/ui/qt/qt_controls.h"
#include "platform/ui/qt/qt_text.h"

namespace ui::qt {
namespace {

QLabel* NewLabel(Qt::Alignment horizontal, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(horizontal | Qt::AlignTop);
    return label;
}

// A static text. Its mnemonic moves the focus to the control after it; without such a control
// the mnemonic is not shown.
class TextLabel : public ControlAdapter {
  public:
    explicit TextLabel(bool centred) : centred_(centred) {}

    QWidget* Build(const ControlTemplate& c, ControlHost&, QWidget* parent) const override {
        Qt::Alignment horizontal = Qt::AlignHCenter;
        if (!centred_) horizontal = (c.style & kRightAlign) ? Qt::AlignRight : Qt::AlignLeft;
        return NewLabel(horizontal, parent);
    }
    void SetText(const ControlRef& c, const QString& text) const override {
        auto* label = static_cast<QLabel*>(c.widget);
        label->setText(label->buddy() ? text : StripMnemonics(text));
    }
    void LendMnemonic(const ControlRef& c, QWidget* target) const override {
        static_cast<QLabel*>(c.widget)->setBuddy(target);
    }
    bool TakesFocus() const override { return false; }
    bool NamesTheNext() const override { return true; }

  private:
    bool centred_;
};

// A centred text the user can select and copy; it gets the lines its text needs.
class ReadOnlyText : public ControlAdapter {
  public:
    QWidget* Build(const ControlTemplate& c, ControlHost&, QWidget* parent) const override {
        QLabel* label = NewLabel(Qt::AlignHCenter, parent);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (c.style & kBorder) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return label;
    }
    void SetText(const ControlRef& c, const QString& text) const override {
        static_cast<QLabel*>(c.widget)->setText(text);
    }
    bool TakesFocus() const override { return false; }
    bool NamesTheNext() const override { return true; }
    bool GrowsWithText() const override { return true; }
};

class GroupBox : public ControlAdapter {
  public:
    QWidget* Build(const ControlTemplate&, ControlHost&, QWidget* parent) const override {
        auto* group = new QGroupBox(parent);
        group->setFocusPolicy(Qt::NoFocus);
        // Beneath the controls before it in the template; those after it are made above it.
        group->lower();
        return group;
    }
    void SetText(const ControlRef& c, const QString& text) const override {
        static_cast<QGroupBox*>(c.widget)->setTitle(text);
    }
    bool TakesFocus() const override { return false; }
};

}  // namespace

const ControlAdapter& LabelControl() {
    static const TextLabel adapter(false);
    return adapter;
}

const ControlAdapter& CenteredLabelControl() {
    static const TextLabel adapter(true);
    return adapter;
}

const ControlAdapter& ReadOnlyTextControl() {
    static const ReadOnlyText adapter;
    return adapter;
}

const ControlAdapter& GroupBoxControl() {
    static const GroupBox adapter;
    return adapter;
}

}  // namespace ui::qt
