#include "platform/ui/qt/qt_window.h"

#include "platform/ui/qt/qt_focus.h"

#include <qdrawutil.h>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/ui/qt/qt_text.h"

namespace ui::qt {
namespace {

Qt::WindowFlags FlagsFor(unsigned style, bool dialog) {
    Qt::WindowFlags flags = dialog ? Qt::Dialog : Qt::Window;
    // This hint turns off the frame buttons Qt would add by default, so that the style bits
    // decide. For example kTitleBar with kSystemMenu gives a title, the system menu and a close
    // button, but no minimize button.
    flags |= Qt::CustomizeWindowHint;
    if (style & kTitleBar) flags |= Qt::WindowTitleHint;
    if (style & kSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    // Without a title bar the window manager draws nothing; a plain frame is painted by us.
    if (!(style & kTitleBar)) flags |= Qt::FramelessWindowHint;
    return flags;
}

// A label's text as a name: without mnemonics, on one line, without the closing colon.
QString NameFromLabel(const QString& text) {
    // "&File\nname:" becomes "File\nname:", then "File name:", then "File name". Outer blanks are
    // trimmed before the colon is looked for, so one followed by a space is found too.
    QString name = StripMnemonics(text);
    name.replace(u'\n', u' ');
    name = name.simplified();
    if (name.endsWith(u':')) name.chop(1);
    return name;
}

// Room for a window manager's frame and title bar when a window must fit on the screen.
constexpr int kFrameAllowance = 64;

}  // namespace

DialogWindow::DialogWindow(Window handle, const DialogTemplate& tmpl, QWidget* owner, bool modal,
                           std::function<void()> afterAction)
    : QDialog(owner, FlagsFor(tmpl.style, owner != nullptr || modal)),
      handle_(handle),
      tmpl_(tmpl),
      plainFrame_((tmpl.style & kPlainFrame) != 0),
      afterAction_(std::move(afterAction)) {
    setWindowTitle(ToDisplay(tmpl.caption));
    if (!tmpl.name.empty()) setAccessibleName(ToDisplay(tmpl.name));
    setFont(TemplateFont(tmpl.font, tmpl.pointSize));
    units_ = DialogUnits::Of(font());
    setFixedSize(units_.X(tmpl.w), units_.Y(tmpl.h));
    if (modal) setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);

    for (const ControlTemplate& c : tmpl.controls) {
        const ControlAdapter& adapter = AdapterFor(c.kind);
        Entry e{&c, &adapter, adapter.Build(c, *this, this)};
        e.widget->setGeometry(units_.Rect(c.x, c.y, c.w, c.h));
        if (c.kind == ControlKind::RadioButton) {
            // A run of radio buttons in template order is one group.
            if (entries_.empty() || entries_.back().tmpl->kind != ControlKind::RadioButton)
                radioGroups_.emplace_back();
            e.radioGroup = static_cast<int>(radioGroups_.size()) - 1;
            if (c.id >= 0) radioGroups_.back().push_back(c.id);
        }
        if (c.kind == ControlKind::DefaultButton && !defaultButton_)
            defaultButton_ = static_cast<QPushButton*>(e.widget);
        if (c.id >= 0) byId_[c.id] = entries_.size();
        entries_.push_back(e);
    }
    // A label's mnemonic moves the focus to the next control that takes it.
    QWidget* next = nullptr;
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
        if (next) e->adapter->LendMnemonic(Of(*e), next);
        if (e->adapter->TakesFocus()) next = e->widget;
    }
    LinkNames();
    for (const Entry& e : entries_) {
        const int id = e.tmpl->id;
        const bool numbered = id >= 0;
        SetWidgetText(e, numbered ? GetText(handle_, id) : e.tmpl->text);
        e.widget->setEnabled(numbered ? IsEnabled(handle_, id) : !(e.tmpl->style & kDisabled));
        if (!numbered) continue;
        e.widget->setToolTip(ToDisplay(Tooltip(handle_, id)));
        e.adapter->Connect(Of(e));
    }
    Relayout();
}

// Assistive tools name a control by the template's name for it, else by its own text; a control
// without text (a field, a list, a progress bar) is named by the label just before it, as the
// window system has always done.
void DialogWindow::LinkNames() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (!e.tmpl->name.empty()) {
            e.widget->setAccessibleName(ToDisplay(e.tmpl->name));
            continue;
        }
        if (!e.adapter->NamedByLabel() || i == 0 || !entries_[i - 1].adapter->NamesTheNext())
            continue;
        entries_[i - 1].names = static_cast<int>(i);
    }
}

void DialogWindow::Relayout() {
    // Never taller than the screen.
    const int available = screen() ? screen()->availableGeometry().height() : 0;
    int budget = std::max(0, available - units_.Y(tmpl_.h) - kFrameAllowance);
    for (Entry& e : entries_) {
        if (!e.adapter->GrowsWithText()) continue;
        const ControlTemplate& c = *e.tmpl;
        const int need = e.widget->heightForWidth(units_.X(c.w));
        e.extra = std::clamp(need - units_.Y(c.h), 0, budget);
        budget -= e.extra;
    }
    int added = 0;
    for (Entry& e : entries_) {
        const ControlTemplate& c = *e.tmpl;
        int shift = 0, grow = 0;
        for (const Entry& g : entries_) {
            if (&g == &e || g.extra == 0) continue;
            if (g.tmpl->y + g.tmpl->h <= c.y) shift += g.extra;
            // A group around a text that grows grows with it.
            else if (c.kind == ControlKind::GroupBox && g.tmpl->y >= c.y &&
                     g.tmpl->y + g.tmpl->h <= c.y + c.h)
                grow += g.extra;
        }
        QRect r = units_.Rect(c.x, c.y, c.w, c.h);
        e.widget->setGeometry(r.x(), r.y() + shift, r.width(), r.height() + e.extra + grow);
        added += e.extra;
    }
    setFixedSize(units_.X(tmpl_.w), units_.Y(tmpl_.h) + added);
}

void DialogWindow::ClickRadio(int id) {
    const Entry* e = Find(id);
    if (!e) return;
    UserAction([&] {
        // The others of its group are cleared before the click is reported, as the window
        // system does with automatic radio buttons.
        if (IsEnabled(handle_, id) && TakesInput(handle_) && e->radioGroup >= 0) {
            for (int other : radioGroups_[e->radioGroup])
                if (other != id && IsChecked(handle_, other)) SetChecked(handle_, other, false);
        }
        UserClick(handle_, id);
    });
    if (e->radioGroup >= 0) {
        for (int member : radioGroups_[e->radioGroup]) Restore(member);
    }
}

// Gives null for an id with no entry, including controls with a negative id. The pointer leads
// into entries_, so it would not survive an entry being added.
const DialogWindow::Entry* DialogWindow::Find(int id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &entries_[it->second];
}

QWidget* DialogWindow::Control(int id) const {
    const Entry* e = Find(id);
    return e ? e->widget : nullptr;
}

// The way user input takes to the model. depth_ is above zero while an action runs and counts
// nested ones: an action started inside another brings it to 2. afterAction_ is called once depth_
// is lowered again, after nested actions too, and also when the action itself retired the window.
void DialogWindow::UserAction(const std::function<void()>& act) {
    if (retired_) return;
    ++depth_;
    act();
    --depth_;
    if (afterAction_) afterAction_();
}

void DialogWindow::Restore(int id) {
    const Entry* e = Find(id);
    if (!e || retired_) return;
    e->adapter->Restore(Of(*e));
}

void DialogWindow::SetWidgetText(const Entry& e, std::string_view text) {
    QString shown = ToDisplay(text);
    if (e.names >= 0) entries_[e.names].widget->setAccessibleName(NameFromLabel(shown));
    e.adapter->SetText(Of(e), shown);
}

void DialogWindow::Mirror(int id, Change change, std::string_view text, int value) {
    const Entry* e = Find(id);
    if (!e || retired_) return;
    QWidget* widget = e->widget;
    QSignalBlocker block(widget);
    const bool wasMirroring = mirroring_;
    mirroring_ = true;
    switch (change) {
        case Change::Text:
            SetWidgetText(*e, text);
            if (e->adapter->GrowsWithText()) Relayout();
            break;
        case Change::Enabled:
            widget->setEnabled(value != 0);
            break;
        case Change::Visible:
            widget->setVisible(value != 0);
            break;
        case Change::Tooltip:
            widget->setToolTip(ToDisplay(text));
            break;
        case Change::Focus:
            // The control's window takes the keyboard too: a wait's OK must hear Enter.
            widget->setFocus(Qt::OtherFocusReason);
            ClaimKeyboard(this);
            break;
        case Change::Range:
            break;  // the backend asks the model for both ends: MirrorRange
        default:
            e->adapter->Mirror(Of(*e), change, text, value);
            break;
    }
    mirroring_ = wasMirroring;
}

void DialogWindow::MirrorRange(int id, int low, int high, int position) {
    const Entry* e = Find(id);
    if (!e || retired_) return;
    QSignalBlocker block(e->widget);
    e->adapter->MirrorRange(Of(*e), low, high, position);
}

void DialogWindow::Retire() {
    // Set before hide, so that whatever hiding the window sets off already finds it retired. From
    // here on UserAction, the Sync methods and both Mirror methods return at once.
    retired_ = true;
    hide();
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The window's procedure decides; only DestroyWindow removes the window.
    event->ignore();
    UserAction([&] { UserClose(handle_); });
}

// Escape is the Cancel command, as dialogs have always had it; the close box is the close
// request. A window without a Cancel button ignores it.
void DialogWindow::reject() {
    UserAction([&] { UserCommand(handle_, kCancelCommand); });
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Enter on the keypad carries KeypadModifier and counts as plain; Ctrl+Enter and Shift+Enter
    // do not, so they click nothing.
    const bool plain = mods == Qt::NoModifier || mods == Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
        // Only this window's own default button: owned windows are children of this widget.
        if (defaultButton_ && defaultButton_->isVisibleTo(this) && defaultButton_->isEnabled())
            defaultButton_->click();
        // Enter is used up here even when there is no default button, or it is hidden or disabled.
        return;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        reject();
        return;
    }
    event->ignore();
}

void DialogWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!plainFrame_) return;
    QPainter painter(this);
    // Drawn after the base class has painted, so that the frame lies on top; false makes the panel
    // raised instead of sunken.
    qDrawWinPanel(&painter, rect(), palette(), false);
}

}  // namespace ui::qt
