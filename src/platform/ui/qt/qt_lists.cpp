// List boxes and drop-down lists.
#include <QComboBox>
#include <QListWidget>
#include <QMouseEvent>

#include "platform/ui/qt/qt_controls.h"
#include "platform/ui/qt/qt_tab_delegate.h"
#include "platform/ui/qt/qt_text.h"

namespace ui::qt {
namespace {

// Tabs in list lines stop every 32 dialog units, the list boxes' default.
constexpr int kTabIntervalUnits = 32;

// Reads the selection, not the current row, because Qt can keep a current item that is not
// selected. With no selection the result is -1, which callers compare directly with the model's
// ListSelection.
int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.front());
}

// Qt drops a double click whose first click changed the list's lines (the pressed row is gone),
// and lists that a selection change rebuilds are common here: the double click on a line is taken
// before Qt sees it, for the line selected when it arrives, as the window system reports it.
class DoubleClickFilter : public QObject {
  public:
    // The list is the parent, so the filter is deleted with it and list_ stays valid while events
    // arrive.
    DoubleClickFilter(QListWidget* list, std::function<void(int)> onDoubleClick)
        : QObject(list), list_(list), on_(std::move(onDoubleClick)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonDblClick) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        QListWidgetItem* under = list_->itemAt(mouse->position().toPoint());
        // Other buttons and clicks below the last line go on to Qt unchanged.
        if (mouse->button() != Qt::LeftButton || !under) return false;
        const int selected = SelectedRow(list_);
        // The selected row wins over the one under the mouse: if the first click on row 5 rebuilt
        // the list with row 2 selected, row 2 is reported. The row under the mouse counts only
        // when nothing is selected, as in a kNoSelection list.
        on_(selected >= 0 ? selected : list_->row(under));
        // Taking the event keeps Qt from also emitting itemDoubleClicked for it, which Connect
        // would report a second time.
        return true;
    }

  private:
    QListWidget* list_;
    std::function<void(int)> on_;
};

// The model owns the lines and the selection, and the widget follows. A user's selection goes to
// the model through UserSelect, and Restore then brings the widget back to whatever the model
// holds.
class ListBox : public ControlAdapter {
  public:
    QWidget* Build(const ControlTemplate& c, ControlHost& host, QWidget* parent) const override {
        auto* list = new QListWidget(parent);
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
        // A view does not own its delegate, so the list is made its parent. With a charWidth of 7
        // the interval is (32 * 7 + 2) / 4 = 56 pixels.
        list->setItemDelegate(new TabDelegate(host.Units().X(kTabIntervalUnits), list));
        return list;
    }

    void Connect(const ControlRef& c) const override {
        // The handlers outlive this call, so they capture the host, the id and the widget, not `c`
        // itself.
        ControlHost& host = c.host;
        const int id = c.Id();
        auto* list = static_cast<QListWidget*>(c.widget);
        QObject::connect(list, &QListWidget::itemSelectionChanged, host.Context(),
                         [&host, id, list] {
                             if (host.Quiet()) return;
                             const int row = SelectedRow(list);
                             // A cleared selection (-1) and the row the model already has are not
                             // reported; the Restore below still runs for both.
                             if (row >= 0 && row != ListSelection(host.Handle(), id))
                                 host.UserAction([&] { UserSelect(host.Handle(), id, row); });
                             // Needed after a report too: if the model stays on row 1 when the
                             // user picks row 3, this selects row 1 again.
                             host.Restore(id);
                         });
        if (!(c.tmpl.style & kNotifyDoubleClick)) return;
        QObject::connect(list, &QListWidget::itemDoubleClicked, host.Context(),
                         [&host, id, list](QListWidgetItem* item) {
                             const int row = list->row(item);
                             if (row >= 0)
                                 host.UserAction([&] { UserDoubleClick(host.Handle(), id, row); });
                         });
        // Mouse events of an item view arrive at its viewport, and itemAt expects viewport
        // coordinates, so the filter is installed there and not on the list.
        list->viewport()->installEventFilter(new DoubleClickFilter(list, [&host, id](int row) {
            if (host.Quiet()) return;
            host.UserAction([&] { UserDoubleClick(host.Handle(), id, row); });
        }));
    }

    // Called through DialogWindow::Mirror, which blocks the list's signals meanwhile; otherwise
    // these changes would come back as selections by the user. `value` is the row for ListInsert
    // and ListSelect.
    void Mirror(const ControlRef& c, Change change, std::string_view text,
                int value) const override {
        auto* list = static_cast<QListWidget*>(c.widget);
        switch (change) {
            case Change::ListAdd:
                list->addItem(ToDisplay(text));
                break;
            case Change::ListInsert:
                list->insertItem(value, ToDisplay(text));
                break;
            case Change::ListClear:
                list->clear();
                break;
            case Change::ListSelect:
                // A row outside the list means no selection: with 3 lines, 0 to 2 select and -1 or
                // 3 clear. Current row and selection are separate in Qt, so both are dropped.
                if (value < 0 || value >= list->count()) {
                    list->setCurrentRow(-1);
                    list->clearSelection();
                } else {
                    list->setCurrentRow(value);
                    list->scrollToItem(list->item(value));
                }
                break;
            case Change::ListScroll:
                list->scrollToBottom();
                break;
            case Change::TabStops:
                // Stops in dialog units, as the window system takes them for lists.
                if (auto* tabs = dynamic_cast<TabDelegate*>(list->itemDelegate())) {
                    const DialogUnits& units = c.host.Units();
                    QList<qreal> stops;
                    // Each stop is converted by itself from the start of the line, so rounding
                    // errors do not add up across columns.
                    for (int stop : TabStops(c.host.Handle(), c.Id())) stops.append(units.X(stop));
                    tabs->SetStops(stops, units.X(kTabIntervalUnits));
                    // The list does not notice a change inside its delegate, so the repaint is
                    // asked for here.
                    list->viewport()->update();
                }
                break;
            default:
                break;
        }
    }

    // A list without a selection has none to put back.
    void Restore(const ControlRef& c) const override {
        auto* list = static_cast<QListWidget*>(c.widget);
        if (list->selectionMode() == QAbstractItemView::NoSelection) return;
        const int model = ListSelection(c.host.Handle(), c.Id());
        // Goes through the host and not straight to this class's Mirror, so that the list's
        // signals are blocked while the row changes.
        if (SelectedRow(list) != model) c.host.Mirror(c.Id(), Change::ListSelect, {}, model);
    }

    bool NamedByLabel() const override { return true; }
};

// Works like ListBox, with the combo box's current index as the selection and -1 for none.
class DropDownList : public ControlAdapter {
  public:
    QWidget* Build(const ControlTemplate&, ControlHost&, QWidget* parent) const override {
        return new QComboBox(parent);
    }

    void Connect(const ControlRef& c) const override {
        ControlHost& host = c.host;
        const int id = c.Id();
        // activated comes only from the user, not from setCurrentIndex.
        QObject::connect(static_cast<QComboBox*>(c.widget), &QComboBox::activated, host.Context(),
                         [&host, id](int row) {
                             if (host.Quiet()) return;
                             // Qt emits activated even when the user picks the item already shown;
                             // that is no change for the model and is not reported.
                             if (row >= 0 && row != ListSelection(host.Handle(), id))
                                 host.UserAction([&] { UserSelect(host.Handle(), id, row); });
                             host.Restore(id);
                         });
    }

    void Mirror(const ControlRef& c, Change change, std::string_view text,
                int value) const override {
        auto* box = static_cast<QComboBox*>(c.widget);
        switch (change) {
            // A combo box selects its first item by itself; the model's selection stands.
            case Change::ListAdd:
                box->addItem(ToDisplay(text));
                // Example: the first item added to an empty box becomes index 0 in Qt; if the
                // model's selection is -1, this makes the box blank again.
                box->setCurrentIndex(ListSelection(c.host.Handle(), c.Id()));
                break;
            case Change::ListInsert:
                box->insertItem(value, ToDisplay(text));
                // Inserting above the current item also moves Qt's index, say from 2 to 3, so the
                // model is asked again here.
                box->setCurrentIndex(ListSelection(c.host.Handle(), c.Id()));
                break;
            case Change::ListClear:
                box->clear();
                break;
            case Change::ListSelect:
                // An index outside the items becomes -1, which shows no item.
                box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
                break;
            default:
                break;
        }
    }

    void Restore(const ControlRef& c) const override {
        auto* box = static_cast<QComboBox*>(c.widget);
        const int model = ListSelection(c.host.Handle(), c.Id());
        if (box->currentIndex() != model) c.host.Mirror(c.Id(), Change::ListSelect, {}, model);
    }

    bool NamedByLabel() const override { return true; }
};

}  // namespace

// One adapter serves all list boxes: it has no fields, and what differs between controls is in the
// widget, the model and the ControlRef.
const ControlAdapter& ListBoxControl() {
    static const ListBox adapter;
    return adapter;
}

const ControlAdapter& DropDownListControl() {
    static const DropDownList adapter;
    return adapter;
}

}  // namespace ui::qt
