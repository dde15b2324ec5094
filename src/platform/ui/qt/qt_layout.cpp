#include "platform/ui/qt/qt_layout.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <cctype>

namespace ui::qt {

DialogUnits DialogUnits::Of(const QFont& font) {
    QFontMetrics metrics(font);
    DialogUnits u;
    // The average width of the 52 letters, rounded, as the window system takes it for dialog
    // units: a font's own average (over all its glyphs) runs narrower for text, so that
    // captions laid out for it were cut short.
    static const QString letters =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    u.charWidth = std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
    u.charHeight = std::max(1, metrics.height());
    return u;
}

bool IsWindowsUiFont(const std::string& name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The second test is for a prefix, so "MS Shell Dlg 2" counts too.
    return lower == "ms sans serif" || lower.rfind("ms shell dlg", 0) == 0;
}

QFont TemplateFont(const std::string& name, int pointSize) {
    QFont font = QApplication::font();
    if (!name.empty() && !IsWindowsUiFont(name)) font.setFamilies({QString::fromStdString(name)});
    if (pointSize > 0) font.setPointSize(pointSize);
    return font;
}

}  // namespace ui::qt
