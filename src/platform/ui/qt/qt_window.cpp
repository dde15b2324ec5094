#include "platform/ui/qt/qt_window.h"

#include <qdrawutil.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QValidator>
#include <algorithm>

#include "platform/ui/qt/qt_canvas.h"
#include "platform/ui/qt/qt_tab_delegate.h"
#include "platform/ui/qt/qt_text.h"

namespace ui::qt {

namespace {
constexpr int kCancelCommand = 2;
}  // namespace
namespace {

// Tabs in list lines stop every 32 dialog units, the list boxes' default.
constexpr int kTabIntervalUnits = 32;

// A multi-line field. Without "want return" Enter belongs to the dialog (its default button)
// and Ctrl+Enter makes the new line; Tab always moves on to the next control.
class MultiLineField : public QPlainTextEdit {
  public:
    MultiLineField(bool wantReturn, QWidget* parent)
        : QPlainTextEdit(parent), wantReturn_(wantReturn) {
        setTabChangesFocus(true);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && !wantReturn_) {
            if (event->modifiers() & Qt::ControlModifier) {
                insertPlainText(QStringLiteral("\n"));
                return;
            }
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

  private:
    bool wantReturn_;
};

// Letters typed in lower case become capitals as they are typed or pasted.
class UppercaseValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

Qt::WindowFlags FlagsFor(unsigned style, bool dialog) {
    Qt::WindowFlags flags = dialog ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint;
    if (style & kTitleBar) flags |= Qt::WindowTitleHint;
    if (style & kSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    // Without a title bar the window manager draws nothing; a plain frame is painted by us.
    if (!(style & kTitleBar)) flags |= Qt::FramelessWindowHint;
    return flags;
}

bool TakesFocus(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
        case ControlKind::CenteredLabel:
        case ControlKind::GroupBox:
        case ControlKind::ReadOnlyText:
        case ControlKind::ProgressBar:
        case ControlKind::Canvas:
            return false;
        default:
            return true;
    }
}

bool IsLabel(ControlKind kind) {
    return kind == ControlKind::Label || kind == ControlKind::CenteredLabel ||
           kind == ControlKind::ReadOnlyText;
}

// Controls that show no caption of their own.
bool NamedByLabel(ControlKind kind) {
    switch (kind) {
        case ControlKind::ListBox:
        case ControlKind::DropDownList:
        case ControlKind::Edit:
        case ControlKind::MultiLineEdit:
        case ControlKind::ProgressBar:
        case ControlKind::Slider:
            return true;
        default:
            return false;
    }
}

// A label's text as a name: without mnemonics, on one line, without the closing colon.
QString NameFromLabel(const QString& text) {
    QString name = StripMnemonics(text);
    name.replace(u'\n', u' ');
    name = name.simplified();
    if (name.endsWith(u':')) name.chop(1);
    return name;
}

// Room for a window manager's frame and title bar when a window must fit on the screen.
constexpr int kFrameAllowance = 64;

int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.front());
}

// Qt drops a double click whose first click changed the list's lines (the pressed row is gone),
// and lists that a selection change rebuilds are common here: the double click on a line is taken
// before Qt sees it, for the line selected when it arrives, as the window system reports it.
class DoubleClickFilter : public QObject {
  public:
    DoubleClickFilter(QListWidget* list, std::function<void(int)> onDoubleClick)
        : QObject(list), list_(list), on_(std::move(onDoubleClick)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonDblClick) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        QListWidgetItem* under = list_->itemAt(mouse->position().toPoint());
        if (mouse->button() != Qt::LeftButton || !under) return false;
        const int selected = SelectedRow(list_);
        on_(selected >= 0 ? selected : list_->row(under));
        return true;
    }

  private:
    QListWidget* list_;
    std::function<void(int)> on_;
};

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
        Entry e{c.id, c.kind, c.style, Build(c), &c};
        e.widget->setGeometry(units_.Rect(c.x, c.y, c.w, c.h));
        if (c.kind == ControlKind::GroupBox) e.widget->lower();
        if (c.kind == ControlKind::RadioButton) {
            // A run of radio buttons in template order is one group.
            if (entries_.empty() || entries_.back().kind != ControlKind::RadioButton)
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
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.kind != ControlKind::Label && e.kind != ControlKind::CenteredLabel) continue;
        for (size_t j = i + 1; j < entries_.size(); ++j) {
            if (!TakesFocus(entries_[j].kind)) continue;
            static_cast<QLabel*>(e.widget)->setBuddy(entries_[j].widget);
            e.mnemonicTarget = true;
            break;
        }
    }
    LinkNames();
    for (const Entry& e : entries_) {
        const bool numbered = e.id >= 0;
        SetWidgetText(e, numbered ? GetText(handle_, e.id) : e.tmpl->text);
        e.widget->setEnabled(numbered ? IsEnabled(handle_, e.id) : !(e.style & kDisabled));
        if (!numbered) continue;
        e.widget->setToolTip(ToDisplay(Tooltip(handle_, e.id)));
        Connect(e);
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
        if (!NamedByLabel(e.kind) || i == 0 || !IsLabel(entries_[i - 1].kind)) continue;
        entries_[i - 1].names = static_cast<int>(i);
    }
}

void DialogWindow::Relayout() {
    // Never taller than the screen.
    const int available = screen() ? screen()->availableGeometry().height() : 0;
    int budget = std::max(0, available - units_.Y(tmpl_.h) - kFrameAllowance);
    for (Entry& e : entries_) {
        if (e.kind != ControlKind::ReadOnlyText) continue;
        const ControlTemplate& c = *e.tmpl;
        const int need = static_cast<QLabel*>(e.widget)->heightForWidth(units_.X(c.w));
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
            else if (e.kind == ControlKind::GroupBox && g.tmpl->y >= c.y &&
                     g.tmpl->y + g.tmpl->h <= c.y + c.h)
                grow += g.extra;
        }
        QRect r = units_.Rect(c.x, c.y, c.w, c.h);
        e.widget->setGeometry(r.x(), r.y() + shift, r.width(), r.height() + e.extra + grow);
        added += e.extra;
    }
    setFixedSize(units_.X(tmpl_.w), units_.Y(tmpl_.h) + added);
}

QWidget* DialogWindow::Build(const ControlTemplate& c) {
    switch (c.kind) {
        case ControlKind::Label:
        case ControlKind::CenteredLabel:
        case ControlKind::ReadOnlyText: {
            auto* label = new QLabel(this);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            Qt::Alignment horizontal = Qt::AlignHCenter;
            if (c.kind == ControlKind::Label)
                horizontal = (c.style & kRightAlign) ? Qt::AlignRight : Qt::AlignLeft;
            label->setAlignment(horizontal | Qt::AlignTop);
            if (c.kind == ControlKind::ReadOnlyText) {
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                if (c.style & kBorder) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            }
            return label;
        }
        case ControlKind::GroupBox: {
            auto* group = new QGroupBox(this);
            group->setFocusPolicy(Qt::NoFocus);
            return group;
        }
        case ControlKind::Button:
        case ControlKind::DefaultButton: {
            auto* button = new QPushButton(this);
            button->setAutoDefault(true);
            if (c.kind == ControlKind::DefaultButton) button->setDefault(true);
            return button;
        }
        case ControlKind::CheckBox: {
            if (!(c.style & kPushLike)) return new QCheckBox(this);
            auto* button = new QPushButton(this);
            button->setCheckable(true);
            button->setAutoDefault(false);
            return button;
        }
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(this);
            // Groups follow the template, not the common parent.
            radio->setAutoExclusive(false);
            return radio;
        }
        case ControlKind::ListBox: {
            auto* list = new QListWidget(this);
            list->setSelectionMode((c.style & kNoSelection) ? QAbstractItemView::NoSelection
                                                            : QAbstractItemView::SingleSelection);
            list->setVerticalScrollBarPolicy((c.style & kVScroll) ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
            // A line longer than the list is reached by scrolling sideways; the scroll range
            // follows the widest line, so the lines are measured one by one.
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
            list->setUniformItemSizes(false);
            list->setTextElideMode(Qt::ElideNone);
            if (!(c.style & kBorder)) list->setFrameShape(QFrame::NoFrame);
            list->setItemDelegate(new TabDelegate(units_.X(kTabIntervalUnits), list));
            return list;
        }
        case ControlKind::DropDownList:
            return new QComboBox(this);
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            edit->setFrame((c.style & kBorder) != 0);
            // Read-only: the text still scrolls and can be selected and copied.
            edit->setReadOnly((c.style & kReadOnly) != 0);
            if (c.style & kUppercase) edit->setValidator(new UppercaseValidator(edit));
            return edit;
        }
        case ControlKind::MultiLineEdit: {
            auto* edit = new MultiLineField((c.style & kWantReturn) != 0, this);
            if (!(c.style & kBorder)) edit->setFrameShape(QFrame::NoFrame);
            edit->setVerticalScrollBarPolicy((c.style & kVScroll) ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->setLineWrapMode((c.style & kAutoHScroll) ? QPlainTextEdit::NoWrap
                                                           : QPlainTextEdit::WidgetWidth);
            return edit;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(this);
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(false);
            return bar;
        }
        case ControlKind::Slider: {
            auto* slider = new QSlider(c.w >= c.h ? Qt::Horizontal : Qt::Vertical, this);
            slider->setRange(0, 100);
            slider->setValue(0);
            return slider;
        }
        case ControlKind::Canvas:
            return NewCanvas(handle_, c.id, this);
    }
    return new QWidget(this);
}

void DialogWindow::Connect(const Entry& e) {
    const int id = e.id;
    switch (e.kind) {
        case ControlKind::Button:
        case ControlKind::DefaultButton:
            connect(static_cast<QPushButton*>(e.widget), &QAbstractButton::clicked, this,
                    [this, id] { UserAction([&] { UserClick(handle_, id); }); });
            break;
        // Every change of state the widget reports is the user's (the model's own changes are
        // made with its signals blocked): a click, a key, or an assistive tool's toggle.
        case ControlKind::CheckBox:
            connect(static_cast<QAbstractButton*>(e.widget), &QAbstractButton::toggled, this,
                    [this, id](bool checked) {
                        if (mirroring_ || retired_ || checked == IsChecked(handle_, id)) return;
                        UserAction([&] { UserClick(handle_, id); });
                        SyncChecked(id);
                    });
            break;
        case ControlKind::RadioButton:
            // A click on the checked button unchecks the widget: it still counts as a click.
            connect(static_cast<QRadioButton*>(e.widget), &QAbstractButton::toggled, this,
                    [this, id] {
                        if (mirroring_ || retired_) return;
                        ClickRadio(id);
                    });
            break;
        case ControlKind::ListBox: {
            auto* list = static_cast<QListWidget*>(e.widget);
            connect(list, &QListWidget::itemSelectionChanged, this, [this, id, list] {
                if (mirroring_ || retired_) return;
                const int row = SelectedRow(list);
                if (row >= 0 && row != ListSelection(handle_, id))
                    UserAction([&] { UserSelect(handle_, id, row); });
                SyncSelection(id);
            });
            if (e.style & kNotifyDoubleClick) {
                connect(list, &QListWidget::itemDoubleClicked, this,
                        [this, id, list](QListWidgetItem* item) {
                            const int row = list->row(item);
                            if (row >= 0) UserAction([&] { UserDoubleClick(handle_, id, row); });
                        });
                list->viewport()->installEventFilter(
                    new DoubleClickFilter(list, [this, id](int row) {
                        if (mirroring_ || retired_) return;
                        UserAction([&] { UserDoubleClick(handle_, id, row); });
                    }));
            }
            break;
        }
        case ControlKind::DropDownList: {
            // activated comes only from the user, not from setCurrentIndex.
            auto* box = static_cast<QComboBox*>(e.widget);
            connect(box, &QComboBox::activated, this, [this, id](int row) {
                if (mirroring_ || retired_) return;
                if (row >= 0 && row != ListSelection(handle_, id))
                    UserAction([&] { UserSelect(handle_, id, row); });
                SyncSelection(id);
            });
            break;
        }
        case ControlKind::Edit:
            // textChanged, not textEdited: a text put in by an assistive tool is the user's too.
            connect(static_cast<QLineEdit*>(e.widget), &QLineEdit::textChanged, this,
                    [this, id](const QString& shown) {
                        if (mirroring_ || retired_) return;
                        std::string text = ToModel(shown);
                        if (text == GetText(handle_, id)) return;
                        UserAction([&] { UserSetText(handle_, id, text); });
                        SyncText(id);
                    });
            break;
        case ControlKind::MultiLineEdit: {
            auto* edit = static_cast<QPlainTextEdit*>(e.widget);
            connect(edit, &QPlainTextEdit::textChanged, this, [this, id, edit] {
                if (mirroring_ || retired_) return;
                std::string text = MultiLineToModel(edit->toPlainText());
                // Qt also reports changes that leave the text as it was.
                if (text == GetText(handle_, id)) return;
                UserAction([&] { UserSetText(handle_, id, text); });
                SyncText(id);
            });
            break;
        }
        case ControlKind::Slider: {
            auto* slider = static_cast<QSlider*>(e.widget);
            // actionTriggered comes only from the user (mouse, keys, wheel), not from setValue.
            connect(slider, &QAbstractSlider::actionTriggered, this, [this, id, slider](int act) {
                if (act == QAbstractSlider::SliderNoAction || mirroring_) return;
                const int position = slider->sliderPosition();
                UserAction([&] { UserSetPosition(handle_, id, position); });
                // A move the model did not take (its window takes no input now) is undone.
                if (!retired_ && slider->sliderPosition() != Position(handle_, id)) {
                    QSignalBlocker block(slider);
                    slider->setSliderPosition(Position(handle_, id));
                }
            });
            break;
        }
        default:
            break;
    }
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
        for (int member : radioGroups_[e->radioGroup]) SyncChecked(member);
    }
}

const DialogWindow::Entry* DialogWindow::Find(int id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &entries_[it->second];
}

QWidget* DialogWindow::Control(int id) const {
    const Entry* e = Find(id);
    return e ? e->widget : nullptr;
}

void DialogWindow::UserAction(const std::function<void()>& act) {
    if (retired_) return;
    ++depth_;
    act();
    --depth_;
    if (afterAction_) afterAction_();
}

void DialogWindow::SyncChecked(int id) {
    const Entry* e = Find(id);
    if (!e || retired_) return;
    if (auto* button = qobject_cast<QAbstractButton*>(e->widget)) {
        QSignalBlocker block(button);
        button->setChecked(IsChecked(handle_, id));
    }
}

// A text the model did not take (its window takes no input now) goes back to the model's.
void DialogWindow::SyncText(int id) {
    const Entry* e = Find(id);
    if (!e || retired_) return;
    QString shown;
    if (auto* edit = qobject_cast<QLineEdit*>(e->widget))
        shown = edit->text();
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(e->widget))
        shown = multi->toPlainText();
    else
        return;
    const std::string model = GetText(handle_, id);
    const std::string text =
        e->kind == ControlKind::MultiLineEdit ? MultiLineToModel(shown) : ToModel(shown);
    if (text != model) Mirror(id, Change::Text, model, 0);
}

void DialogWindow::SyncSelection(int id) {
    const Entry* e = Find(id);
    if (!e || retired_) return;
    if (auto* box = qobject_cast<QComboBox*>(e->widget)) {
        if (box->currentIndex() != ListSelection(handle_, id))
            Mirror(id, Change::ListSelect, {}, ListSelection(handle_, id));
        return;
    }
    auto* list = qobject_cast<QListWidget*>(e->widget);
    if (!list || list->selectionMode() == QAbstractItemView::NoSelection) return;
    const int model = ListSelection(handle_, id);
    if (SelectedRow(list) != model) Mirror(id, Change::ListSelect, {}, model);
}

void DialogWindow::SetWidgetText(const Entry& e, std::string_view text) {
    QString shown = ToDisplay(text);
    if (e.names >= 0) entries_[e.names].widget->setAccessibleName(NameFromLabel(shown));
    switch (e.kind) {
        case ControlKind::Label:
        case ControlKind::CenteredLabel:
            static_cast<QLabel*>(e.widget)->setText(e.mnemonicTarget ? shown
                                                                     : StripMnemonics(shown));
            break;
        case ControlKind::ReadOnlyText:
            static_cast<QLabel*>(e.widget)->setText(shown);
            break;
        case ControlKind::GroupBox:
            static_cast<QGroupBox*>(e.widget)->setTitle(shown);
            break;
        case ControlKind::Button:
        case ControlKind::DefaultButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            static_cast<QAbstractButton*>(e.widget)->setText(shown);
            break;
        case ControlKind::Edit: {
            auto* edit = static_cast<QLineEdit*>(e.widget);
            edit->setText(shown);
            // A text to read starts at its beginning; the rest is scrolled to.
            if (edit->isReadOnly()) edit->setCursorPosition(0);
            break;
        }
        case ControlKind::MultiLineEdit:
            static_cast<QPlainTextEdit*>(e.widget)->setPlainText(shown);
            break;
        case ControlKind::ListBox:
        case ControlKind::DropDownList:
        case ControlKind::ProgressBar:
        case ControlKind::Slider:
        case ControlKind::Canvas:
            break;
    }
}

void DialogWindow::Mirror(int id, Change change, std::string_view text, int value) {
    const Entry* e = Find(id);
    if (!e || retired_) return;
    QWidget* widget = e->widget;
    QSignalBlocker block(widget);
    const bool wasMirroring = mirroring_;
    mirroring_ = true;
    auto* list = qobject_cast<QListWidget*>(widget);
    auto* box = qobject_cast<QComboBox*>(widget);
    switch (change) {
        case Change::Text:
            SetWidgetText(*e, text);
            if (e->kind == ControlKind::ReadOnlyText) Relayout();
            break;
        case Change::Checked:
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setChecked(value != 0);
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
            widget->setFocus(Qt::OtherFocusReason);
            break;
        case Change::ListAdd:
            if (list) list->addItem(ToDisplay(text));
            // A combo box selects its first item by itself; the model's selection stands.
            if (box) {
                box->addItem(ToDisplay(text));
                box->setCurrentIndex(ListSelection(handle_, id));
            }
            break;
        case Change::ListInsert:
            if (list) list->insertItem(value, ToDisplay(text));
            if (box) {
                box->insertItem(value, ToDisplay(text));
                box->setCurrentIndex(ListSelection(handle_, id));
            }
            break;
        case Change::ListClear:
            if (list) list->clear();
            if (box) box->clear();
            break;
        case Change::ListSelect:
            if (box) box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
            if (!list) break;
            if (value < 0 || value >= list->count()) {
                list->setCurrentRow(-1);
                list->clearSelection();
            } else {
                list->setCurrentRow(value);
                list->scrollToItem(list->item(value));
            }
            break;
        case Change::ListScroll:
            if (list) list->scrollToBottom();
            break;
        case Change::TabStops:
            // Stops in dialog units, as the window system takes them for lists.
            if (auto* tabs = list ? dynamic_cast<TabDelegate*>(list->itemDelegate()) : nullptr) {
                QList<qreal> stops;
                for (int units : TabStops(handle_, id)) stops.append(units_.X(units));
                tabs->SetStops(stops, units_.X(kTabIntervalUnits));
                list->viewport()->update();
            }
            break;
        case Change::Range:
            break;  // the backend asks the model for both ends: MirrorRange
        case Change::Position:
            if (auto* bar = qobject_cast<QProgressBar*>(widget)) bar->setValue(value);
            if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) slider->setValue(value);
            break;
        case Change::Picture:
            RefreshCanvas(widget);
            break;
    }
    mirroring_ = wasMirroring;
}

void DialogWindow::MirrorRange(int id, int low, int high, int position) {
    const Entry* e = Find(id);
    if (!e || retired_) return;
    QSignalBlocker block(e->widget);
    if (auto* bar = qobject_cast<QProgressBar*>(e->widget)) {
        bar->setRange(low, high);
        bar->setValue(position);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(e->widget)) {
        slider->setRange(low, high);
        slider->setValue(position);
    }
}

void DialogWindow::Retire() {
    retired_ = true;
    hide();
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The window's procedure decides; only DestroyWindow removes the window.
    event->ignore();
    UserAction([&] { UserClose(handle_); });
}

// Escape is the Cancel command (control 2), as dialogs have always had it; the close box is the
// close request. A window without a Cancel button ignores it.
void DialogWindow::reject() {
    UserAction([&] { UserCommand(handle_, kCancelCommand); });
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool plain = mods == Qt::NoModifier || mods == Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
        // Only this window's own default button: owned windows are children of this widget.
        if (defaultButton_ && defaultButton_->isVisibleTo(this) && defaultButton_->isEnabled())
            defaultButton_->click();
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
    qDrawWinPanel(&painter, rect(), palette(), false);
}

}  // namespace ui::qt
