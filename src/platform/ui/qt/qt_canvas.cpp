/*
 * Shows the model's picture in a widget that keeps only the window and control id and looks the
 * picture up again for each refresh and paint. A refresh adjusts the minimum size and schedules a
 * paint; the pixels are copied later, in paintEvent.
 */
#include "platform/ui/qt/qt_canvas.h"

#include <QImage>
#include <QPainter>

namespace ui::qt {
namespace {

class CanvasWidget : public QWidget {
  public:
    CanvasWidget(Window handle, int id, QWidget* parent)
        : QWidget(parent), handle_(handle), id_(id) {
        setFocusPolicy(Qt::NoFocus);
    }

    void Refresh() {
        if (const Picture* picture = CanvasPicture(handle_, id_)) {
            const QSize wanted(picture->Width(), picture->Height());
            if (minimumSize() != wanted) setMinimumSize(wanted);
        }
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const Picture* picture = CanvasPicture(handle_, id_);
        if (!picture || picture->Width() == 0 || picture->Height() == 0) return;
        QImage image(picture->Width(), picture->Height(), QImage::Format_RGB32);
        const Rgb* source = picture->Pixels().data();
        for (int y = 0; y < image.height(); ++y) {
            // The source rows follow each other without gaps, while image rows may be padded, so
            // each row's start is fetched anew.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Sets the unused top byte to opaque: 0x102030 becomes 0xFF102030.
            for (int x = 0; x < image.width(); ++x) line[x] = 0xFF000000u | *source++;
        }
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }

  private:
    Window handle_;
    int id_;
};

}  // namespace

QWidget* NewCanvas(Window handle, int id, QWidget* parent) {
    return new CanvasWidget(handle, id, parent);
}

void RefreshCanvas(QWidget* canvas) {
    // A null pointer or another kind of widget is ignored.
    if (auto* c = dynamic_cast<CanvasWidget*>(canvas)) c->Refresh();
}

}  // namespace ui::qt
