#include "platform/qt/form3_window.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPalette>

#include "platform/qt/qt_text.h"

namespace spc::qt {

namespace {

QColor ToQColor(Color color) {
  if (color.kind == Color::Kind::kRgb) return QColor::fromRgb(static_cast<QRgb>(color.value));
  // The user's colour scheme: the window background is the background of
  // text and list views (white in the usual schemes), the window text their
  // text colour.
  const QPalette palette = QApplication::palette();
  switch (color.value) {
    case kSystemWindowBackground:
      return palette.color(QPalette::Active, QPalette::Base);
    case kSystemWindowText:
      return palette.color(QPalette::Active, QPalette::Text);
    default:
      return palette.color(QPalette::Active, QPalette::Window);
  }
}

QString ImageResource(Image image) {
  switch (image) {
    case Image::kCorner:
      return QStringLiteral(":/corner.bmp");
    case Image::kCentre:
      return QStringLiteral(":/centre.bmp");
    case Image::kLauncherIcon:
      return QStringLiteral(":/launcher.ico");
  }
  return {};
}

QString ControlObjectName(ControlId id) { return ToQString(ControlName(id)); }

void Place(QWidget* widget, const PixelRect& rect) {
  widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
}

}  // namespace

Form3Window::Form3Window(const Form3Definition& definition, const PixelLayout& layout)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  const WindowDefinition& form = definition.window;
  // No frame, no title bar, no minimise or maximise command; a tool window
  // has no taskbar button.
  setObjectName(ControlObjectName(ControlId::kForm3));
  setWindowTitle(ToQString(form.caption));
  setWindowIcon(QIcon(ImageResource(form.icon)));
  QPalette windowPalette = palette();
  windowPalette.setColor(QPalette::Window, ToQColor(form.backColor));
  setPalette(windowPalette);
  setAutoFillBackground(true);
  // The defined client size; the system chooses the first position.
  const PixelRect& client = layout[Index(ControlId::kForm3)];
  setFixedSize(client.width, client.height);

  // Children are stacked in creation order, the last in front: Label1 at the
  // back, Picture5 in front.
  const LabelDefinition& label = definition.label1;
  label1_ = new QLabel(this);
  label1_->setObjectName(ControlObjectName(label.id));
  label1_->setTextFormat(Qt::PlainText);
  label1_->setWordWrap(label.wordWrap);
  label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label1_->setAutoFillBackground(true);
  QPalette labelPalette = label1_->palette();
  labelPalette.setColor(QPalette::Window, ToQColor(label.backColor));
  labelPalette.setColor(QPalette::WindowText, ToQColor(label.foreColor));
  label1_->setPalette(labelPalette);
  QFont font(ToQString(label.font.name));
  font.setPointSizeF(label.font.points);
  font.setWeight(static_cast<QFont::Weight>(label.font.weight));
  font.setItalic(label.font.italic);
  font.setUnderline(label.font.underline);
  font.setStrikeOut(label.font.strikethrough);
  label1_->setFont(font);
  Place(label1_, layout[Index(label.id)]);

  for (auto it = definition.pictures.rbegin(); it != definition.pictures.rend(); ++it) {
    auto* box = new PictureBox(this, ToQColor(it->backColor), QImage(ImageResource(it->picture)));
    box->setObjectName(ControlObjectName(it->id));
    Place(box, layout[Index(it->id)]);
    if (const int index = PictureIndex(it->id); index >= 0) pictures_[static_cast<std::size_t>(index)] = box;
  }
}

Expected<QWidget*> Form3Window::Control(ControlId control) {
  if (control == ControlId::kForm3) return this;
  if (control == ControlId::kLabel1) return label1_;
  const int index = PictureIndex(control);
  if (index < 0 || pictures_[static_cast<std::size_t>(index)] == nullptr) return Status(code::kMemberNotFound);
  return pictures_[static_cast<std::size_t>(index)];
}

}  // namespace spc::qt
