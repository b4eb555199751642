#include "platform/qt/form3_window.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPalette>

#include "launcher/form3_definition.h"
#include "launcher/twips.h"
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

// Sets a geometry from twips given at the definition's density.
Status PlaceFromDefinition(QWidget* widget, float left, float top, float width, float height, const Screen& screen) {
  SPC_TRY_ASSIGN(const int x, TwipsToPixels(left, screen.dpiX));
  SPC_TRY_ASSIGN(const int y, TwipsToPixels(top, screen.dpiY));
  SPC_TRY_ASSIGN(const int w, TwipsToPixels(width, screen.dpiX));
  SPC_TRY_ASSIGN(const int h, TwipsToPixels(height, screen.dpiY));
  widget->setGeometry(x, y, w, h);
  return kOk;
}

}  // namespace

Form3Window::Form3Window(const Screen& screen) : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  const WindowDefinition& form = kForm3Definition.window;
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
  const Expected<int> width = TwipsToPixels(form.clientWidth, screen.dpiX);
  const Expected<int> height = TwipsToPixels(form.clientHeight, screen.dpiY);
  if (width.ok() && height.ok()) setFixedSize(*width, *height);

  // Children are stacked in creation order, the last in front: Label1 at the
  // back, Picture5 in front.
  const LabelDefinition& label = kForm3Definition.label1;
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
  (void)PlaceFromDefinition(label1_, label.left, label.top, label.width, label.height, screen);

  for (auto it = kForm3Definition.pictures.rbegin(); it != kForm3Definition.pictures.rend(); ++it) {
    auto* box = new PictureBox(this, ToQColor(it->backColor), QImage(ImageResource(it->picture)));
    box->setObjectName(ControlObjectName(it->id));
    (void)PlaceFromDefinition(box, it->left, it->top, it->width, it->height, screen);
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
