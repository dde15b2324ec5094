/*
 * Maps a control kind to the one shared adapter that serves it, so callers work through the
 * ControlAdapter interface without naming a concrete class.
 */
#include "platform/ui/qt/qt_controls.h"

namespace ui::qt {

const ControlAdapter& AdapterFor(ControlKind kind) {
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // without its line here.
    switch (kind) {
        case ControlKind::Label:
            return LabelControl();
        case ControlKind::CenteredLabel:
            return CenteredLabelControl();
        case ControlKind::ReadOnlyText:
            return ReadOnlyTextControl();
        case ControlKind::GroupBox:
            return GroupBoxControl();
        case ControlKind::Button:
            return ButtonControl();
        case ControlKind::DefaultButton:
            return DefaultButtonControl();
        case ControlKind::CheckBox:
            return CheckBoxControl();
        case ControlKind::RadioButton:
            return RadioButtonControl();
        case ControlKind::ListBox:
            return ListBoxControl();
        case ControlKind::DropDownList:
            return DropDownListControl();
        case ControlKind::Edit:
            return EditControl();
        case ControlKind::MultiLineEdit:
            return MultiLineEditControl();
        case ControlKind::ProgressBar:
            return ProgressBarControl();
        case ControlKind::Slider:
            return SliderControl();
        case ControlKind::Canvas:
            return CanvasControl();
    }
    // Reached only by a value that matches no case, such as an integer cast to ControlKind; it
    // gets the label adapter, since running off the end of a function that returns a reference
    // would be undefined behaviour.
    return LabelControl();
}

}  // namespace ui::qt
