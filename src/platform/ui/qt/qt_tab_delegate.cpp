/*
 * Measures and draws list lines that contain tabs; lines without tabs are left to the Qt base
 * class. SetStops keeps either a repeating interval or explicit positions, and TabbedOption turns
 * them into a text option. Both sizeHint and paint use that option, so the width a list scrolls
 * over stays in step with the text drawn.
 */
#include "platform/ui/qt/qt_tab_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace ui::qt {

TabDelegate::TabDelegate(qreal interval, QObject* parent)
    : QStyledItemDelegate(parent), interval_(interval) {}

void TabDelegate::SetStops(const QList<qreal>& stops, qreal defaultInterval) {
    positions_.clear();
    if (stops.isEmpty()) {
        interval_ = defaultInterval;
    } else if (stops.size() == 1) {
        // A single stop of zero or less cannot be a distance, so the default is used.
        interval_ = stops.front() > 0 ? stops.front() : defaultInterval;
    } else {
        positions_ = stops;
    }
}

namespace {

qreal NaturalWidth(const QString& text, const QFont& font, const QTextOption& option) {
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line gets far more width than text needs, so that naturalTextWidth is not limited by it.
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    return line.isValid() ? line.naturalTextWidth() : 0;
}

}  // namespace

QTextOption TabDelegate::TabbedOption() const {
    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);
    textOption.setTabStopDistance(interval_);
    if (!positions_.isEmpty()) textOption.setTabArray(positions_);
    return textOption;
}

QSize TabDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (!opt.text.contains(u'\t')) return size;
    // The style measured the tabs at its own stops; the line is drawn at ours.
    QTextOption plain;
    plain.setWrapMode(QTextOption::NoWrap);
    const qreal measured = NaturalWidth(opt.text, opt.font, plain);
    const qreal drawn = NaturalWidth(opt.text, opt.font, TabbedOption());
    // Only the difference is added, which keeps the style's margins: 120 wide, measured 90, drawn
    // 130.4 gives 120 + 41 = 161. Rounding up keeps the last pixel.
    size.setWidth(size.width() + static_cast<int>(std::ceil(drawn - measured)));
    return size;
}

void TabDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (!opt.text.contains(u'\t')) {
        // The base class fills in its own copy, so it gets the untouched option.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = opt.text;
    // The style draws the row (selection, focus) without text; the text follows with our stops.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // The text goes back before the rectangle is asked for, as the style may lay it out by the
    // text.
    opt.text = text;
    QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // The same inset Qt's common style gives item text, so that lines with and without tabs start
    // alike.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    rect.adjust(margin, 0, -margin, 0);

    QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                 : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                      : QPalette::Inactive;
    QPalette::ColorRole role =
        (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    const QTextOption textOption = TabbedOption();
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    // Keeps a long line from painting over what lies beside its text area.
    painter->setClipRect(rect);
    painter->drawText(QRectF(rect), text, textOption);
    painter->restore();
}

}  // namespace ui::qt
