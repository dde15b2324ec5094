// Dialog units and fonts: how a template's sizes and font become pixels and a QFont.
#pragma once

#include <QFont>
#include <QRect>
#include <string>

namespace ui::qt {

// Converts dialog units by the font's metrics: an x unit is a quarter of the average character
// width (of the letters), a y unit an eighth of the character height.
struct DialogUnits {
    int charWidth = 4;
    int charHeight = 8;

    static DialogUnits Of(const QFont& font);
    int X(int units) const { return (units * charWidth + 2) / 4; }
    int Y(int units) const { return (units * charHeight + 4) / 8; }
    QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }
};

// Whether a font name is one of the Windows dialog fonts that stand for the desktop's UI font.
bool IsWindowsUiFont(const std::string& name);
// The font of a template: the desktop's UI font for the Windows dialog fonts (and for no name),
// otherwise the named family; at the template's point size.
QFont TemplateFont(const std::string& name, int pointSize);

}  // namespace ui::qt
