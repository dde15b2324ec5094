// Draws list lines with their tab characters expanded at fixed tab stops, as the client's lists
// use tabs between columns.
#pragma once

#include <QStyledItemDelegate>

namespace ui::qt {

class TabDelegate : public QStyledItemDelegate {
  public:
    // `interval`: pixels between tab stops.
    TabDelegate(qreal interval, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    qreal Interval() const { return interval_; }

  private:
    qreal interval_;
};

}  // namespace ui::qt
