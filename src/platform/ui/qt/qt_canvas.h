// The canvas control of the Qt backend: shows the model's picture of its control at one screen
// pixel per picture pixel from its top-left corner, copied in one piece whenever it paints.
#pragma once

#include <QWidget>

#include "platform/ui/ui.h"

namespace ui::qt {

QWidget* NewCanvas(Window handle, int id, QWidget* parent);
// After a present: paints the picture as it now is, and is at least as large as the picture.
void RefreshCanvas(QWidget* canvas);

}  // namespace ui::qt
