// The controls of the Qt backend's windows: one adapter per control kind builds the kind's widget,
// turns what the user does on it into the model's user actions, shows the model's changes on it
// and puts it back to the model's value when the model did not take an action. A change to a kind
// is made in its adapter alone; a new kind brings its adapter and its line in AdapterFor.
#pragma once

#include <QString>
#include <functional>
#include <string_view>

#include "platform/ui/backend.h"
#include "platform/ui/qt/qt_layout.h"

class QObject;
class QWidget;

namespace ui::qt {

// What a control's adapter needs of the window the control lives in.
class ControlHost {
  public:
    virtual Window Handle() const = 0;
    virtual const DialogUnits& Units() const = 0;
    // The object the control's connections live with.
    virtual QObject* Context() = 0;
    // The widget's signals come from showing a change of the model, or the window is gone from
    // the model: they are no user action.
    virtual bool Quiet() const = 0;
    virtual bool Retired() const = 0;
    // One user action on the model; nothing once the window is gone.
    virtual void UserAction(const std::function<void()>& act) = 0;
    // Shows a change of the model on a control; sends no command.
    virtual void Mirror(int id, Change change, std::string_view text, int value) = 0;
    // Puts a control back to the model's value: the model did not take what the user did (its
    // window takes no input now).
    virtual void Restore(int id) = 0;
    // A radio button's click, with the rest of its group cleared first.
    virtual void ClickRadio(int id) = 0;

  protected:
    ~ControlHost() = default;
};

// One control of a window, as its adapter sees it.
struct ControlRef {
    const ControlTemplate& tmpl;
    QWidget* widget;
    ControlHost& host;

    int Id() const { return tmpl.id; }
};

class ControlAdapter {
  public:
    virtual ~ControlAdapter() = default;

    // The widget of a control of this kind, a child of `parent`.
    virtual QWidget* Build(const ControlTemplate& c, ControlHost& host, QWidget* parent) const = 0;
    // Turns the widget's signals into the model's user actions (numbered controls only).
    virtual void Connect(const ControlRef&) const {}
    // Shows the control's text (already in display form).
    virtual void SetText(const ControlRef&, const QString&) const {}
    // Shows a change of the model that belongs to this kind: not the text, nor whether the
    // control is enabled, visible or focused, nor its tooltip, which every kind shows alike.
    virtual void Mirror(const ControlRef&, Change, std::string_view, int) const {}
    // Sliders and progress bars: the model's range and position.
    virtual void MirrorRange(const ControlRef&, int, int, int) const {}
    // Puts the widget back to the model's value where the two differ.
    virtual void Restore(const ControlRef&) const {}
    // Gives a label's mnemonic to the control after it that takes the focus.
    virtual void LendMnemonic(const ControlRef&, QWidget*) const {}

    // Whether the control can have the keyboard focus (and so take a label's mnemonic).
    virtual bool TakesFocus() const { return true; }
    // A control without a caption of its own is named by the label just before it.
    virtual bool NamedByLabel() const { return false; }
    virtual bool NamesTheNext() const { return false; }
    // The control gets the lines its text needs; what lies below it moves down.
    virtual bool GrowsWithText() const { return false; }
};

const ControlAdapter& AdapterFor(ControlKind kind);

// The adapters, each beside its widgets.
const ControlAdapter& LabelControl();
const ControlAdapter& CenteredLabelControl();
const ControlAdapter& ReadOnlyTextControl();
const ControlAdapter& GroupBoxControl();
const ControlAdapter& ButtonControl();
const ControlAdapter& DefaultButtonControl();
const ControlAdapter& CheckBoxControl();
const ControlAdapter& RadioButtonControl();
const ControlAdapter& ListBoxControl();
const ControlAdapter& DropDownListControl();
const ControlAdapter& EditControl();
const ControlAdapter& MultiLineEditControl();
const ControlAdapter& ProgressBarControl();
const ControlAdapter& SliderControl();
const ControlAdapter& CanvasControl();

}  // namespace ui::qt
