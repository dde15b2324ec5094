// Draws list lines with their tab characters expanded at the list's tab stops, as the client's
// lists use tabs between columns.
#pragma once

#include <QList>
#include <QStyledItemDelegate>
#include <QTextOption>

namespace ui::qt {

class TabDelegate : public QStyledItemDelegate {
  public:
    // `interval`: pixels between tab stops.
    TabDelegate(qreal interval, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // As wide as the line is with its tabs expanded, so that a list can scroll to its end.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    qreal Interval() const { return interval_; }
    // The stops a dialog sets, in pixels from the start of the text: one value is the distance
    // between stops, several are the stops themselves; none puts back `defaultInterval`.
    void SetStops(const QList<qreal>& stops, qreal defaultInterval);

  private:
    QTextOption TabbedOption() const;

    qreal interval_;
    QList<qreal> positions_;  // explicit stops; empty: every `interval_`
};

}  // namespace ui::qt
