// The canvas control: shows the model's picture of its control at one screen pixel per picture
// pixel from its top-left corner, copied in one piece whenever it paints.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/ui/qt/qt_controls.h"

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

class Canvas : public ControlAdapter {
  public:
    QWidget* Build(const ControlTemplate& c, ControlHost& host, QWidget* parent) const override {
        return new CanvasWidget(host.Handle(), c.id, parent);
    }
    // After a present: paints the picture as it now is, and is at least as large as the picture.
    void Mirror(const ControlRef& c, Change change, std::string_view, int) const override {
        if (change == Change::Picture) static_cast<CanvasWidget*>(c.widget)->Refresh();
    }
    bool TakesFocus() const override { return false; }
};

}  // namespace

const ControlAdapter& CanvasControl() {
    static const Canvas adapter;
    return adapter;
}

}  // namespace ui::qt
