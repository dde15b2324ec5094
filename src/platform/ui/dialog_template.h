// Dialogs are data: a template per window, with its controls placed in dialog units.
#pragma once

#include <string>
#include <vector>

namespace ui {

enum class ControlKind {
    Label,  // static text
    CenteredLabel,
    GroupBox,
    Button,
    DefaultButton,
    CheckBox,
    RadioButton,
    ListBox,
    Edit,  // single line
    MultiLineEdit,
    ReadOnlyText,  // read-only, multi-line, centred
    ProgressBar,
    Slider,
    Canvas,        // a picture that client code draws (ui.h: CanvasCreate)
    DropDownList,  // one of its list lines, chosen from a list that drops down
};

// Style flags of a control.
enum : unsigned {
    kBorder = 1u << 0,
    kVScroll = 1u << 1,
    kNoSelection = 1u << 2,      // list box without selection
    kNotifySelection = 1u << 3,  // list box reports selection changes
    kNotifyDoubleClick = 1u << 4,
    kDisabled = 1u << 5,
    kWantReturn = 1u << 6,  // Enter starts a new line in a multi-line field
    kAutoHScroll = 1u << 7,
    kTabStops = 1u << 8,
    kSmooth = 1u << 9,       // progress bar
    kRightAlign = 1u << 10,  // labels
    kPushLike = 1u << 11,    // check box drawn as a button that stays pressed while checked
    kReadOnly = 1u << 12,    // edit field the user can scroll and copy from but not change
    kUppercase = 1u << 13,   // edit field: letters typed in lower case are shown as capitals
};

// Style flags of a window.
enum : unsigned {
    kTitleBar = 1u << 0,
    kSystemMenu = 1u << 1,
    kMinimizeBox = 1u << 2,
    kPlainFrame = 1u << 3,
};

struct ControlTemplate {
    int id;  // -1 for controls without a number
    ControlKind kind;
    std::string text;
    int x, y, w, h;  // dialog units
    unsigned style = 0;
    // What assistive tools call the control; empty: its own text, or for a control without one
    // (fields, lists, progress bars) the text of the label just before it.
    std::string name{};
};

struct DialogTemplate {
    int resource;
    std::string caption;
    int w, h;  // dialog units
    std::string font;
    int pointSize;
    unsigned style;
    std::vector<ControlTemplate> controls;
    // What assistive tools call the window; empty: its caption.
    std::string name{};

    const ControlTemplate* Find(int id) const {
        for (const auto& c : controls)
            if (c.id == id) return &c;
        return nullptr;
    }
};

}  // namespace ui
