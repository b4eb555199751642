#include "platform/qt/picture_box.h"

#include <QPaintEvent>
#include <QPainter>
#include <utility>

namespace spc::qt {

PictureBox::PictureBox(QWidget* parent, const QColor& backColor, QImage picture)
    : QWidget(parent), backColor_(backColor), picture_(std::move(picture)) {}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), backColor_);
  // One picture pixel to one device pixel, whatever the screen's scaling.
  picture_.setDevicePixelRatio(devicePixelRatioF());
  painter.drawImage(QPointF(0, 0), picture_);
}

}  // namespace spc::qt
