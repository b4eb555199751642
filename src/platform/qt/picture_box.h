// A picture box without border: its picture at the picture's own size in its
// top-left corner, never scaled, and its background colour in the part the
// picture leaves free.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace spc::qt {

class PictureBox final : public QWidget {
 public:
  PictureBox(QWidget* parent, const QColor& backColor, QImage picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor backColor_;
  QImage picture_;
};

}  // namespace spc::qt
