#include "platform/qt/toolkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "launcher/twips.h"
#include "platform/posix/dir_search.h"
#include "platform/qt/primary_screen.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/skip_taskbar.h"

namespace spc::qt {

namespace {

// The message box answer for its OK button.
constexpr std::int32_t kAnswerOk = 1;

// The word-wrapped, auto-sized label keeps its width; its height follows the
// caption.
void AutoSizeLabel(QLabel* label) {
  const int height = label->heightForWidth(label->width());
  if (height > 0) label->resize(label->width(), height);
}

}  // namespace

QtToolkit::QtToolkit() { (void)LoadWindow(); }

QtToolkit::~QtToolkit() { ClearBusy(); }

Status QtToolkit::LoadWindow() {
  if (window_) return kOk;
  // Without a screen to measure, the common 96 dots per inch.
  const Expected<Screen> measured = PrimaryScreen();
  window_ = std::make_unique<Form3Window>(measured.ok() ? *measured : Screen{96, 96, QPoint()});
  return kOk;
}

Status QtToolkit::UnloadWindow() {
  ClearBusy();
  if (!window_) return kOk;
  window_->hide();
  window_.reset();
  // Let the display server see the window go now, not at the process's end.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return kOk;
}

void QtToolkit::ShowBusy() {
  if (busy_ || !window_) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  busy_ = true;
  // The launch that follows blocks the event loop: the display server gets
  // the cursor now.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtToolkit::ClearBusy() {
  if (!busy_) return;
  QGuiApplication::restoreOverrideCursor();
  busy_ = false;
}

Expected<QWidget*> QtToolkit::Widget(ControlId control) const {
  // Once unloaded, the window and its controls are gone.
  if (!window_) return Status(code::kInvalidOperation);
  return window_->Control(control);
}

Expected<float> QtToolkit::ScreenWidth() {
  SPC_TRY_ASSIGN(const Screen screen, PrimaryScreen());
  return PixelsToTwips(QGuiApplication::primaryScreen()->geometry().width(), screen.dpiX);
}

Expected<float> QtToolkit::ScreenHeight() {
  SPC_TRY_ASSIGN(const Screen screen, PrimaryScreen());
  return PixelsToTwips(QGuiApplication::primaryScreen()->geometry().height(), screen.dpiY);
}

Expected<float> QtToolkit::Get(ControlId control, Dimension dimension) {
  SPC_TRY_ASSIGN(QWidget* const widget, Widget(control));
  SPC_TRY_ASSIGN(const Screen screen, PrimaryScreen());
  // A top-level window without frame: its outer and inner geometry agree.
  // Its position is measured from the primary screen's corner (Qt gives it
  // on the desktop that all screens share); a control's in the client area.
  QRect geometry = widget->geometry();
  if (control == ControlId::kForm3) geometry.translate(-screen.origin);
  int pixels = 0;
  switch (dimension) {
    case Dimension::kWidth:
      pixels = geometry.width();
      break;
    case Dimension::kHeight:
      pixels = geometry.height();
      break;
    case Dimension::kLeft:
      pixels = geometry.x();
      break;
    case Dimension::kTop:
      pixels = geometry.y();
      break;
  }
  return PixelsToTwips(pixels, Along(screen, dimension));
}

Status QtToolkit::Set(ControlId control, Dimension dimension, float twips) {
  SPC_TRY_ASSIGN(QWidget* const widget, Widget(control));
  SPC_TRY_ASSIGN(const Screen screen, PrimaryScreen());
  SPC_TRY_ASSIGN(const int pixels, TwipsToPixels(twips, Along(screen, dimension)));
  const bool size = dimension == Dimension::kWidth || dimension == Dimension::kHeight;
  if (size && pixels < 0) return Status(code::kInvalidArgument);

  if (control == ControlId::kForm3) {
    // The window cannot be resized by the user: its size is fixed to the one
    // the program sets. Its position goes from the primary screen's corner
    // to the desktop's coordinates.
    switch (dimension) {
      case Dimension::kWidth:
        widget->setFixedWidth(pixels);
        break;
      case Dimension::kHeight:
        widget->setFixedHeight(pixels);
        break;
      case Dimension::kLeft:
        widget->move(screen.origin.x() + pixels, widget->y());
        break;
      case Dimension::kTop:
        widget->move(widget->x(), screen.origin.y() + pixels);
        break;
    }
    return kOk;
  }

  QRect geometry = widget->geometry();
  switch (dimension) {
    case Dimension::kWidth:
      geometry.setWidth(pixels);
      break;
    case Dimension::kHeight:
      geometry.setHeight(pixels);
      break;
    case Dimension::kLeft:
      geometry.moveLeft(pixels);
      break;
    case Dimension::kTop:
      geometry.moveTop(pixels);
      break;
  }
  widget->setGeometry(geometry);
  if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && dimension == Dimension::kWidth) {
    AutoSizeLabel(label);
  }
  return kOk;
}

Status QtToolkit::SetVisible(ControlId control, bool visible) {
  SPC_TRY_ASSIGN(QWidget* const widget, Widget(control));
  if (control != ControlId::kForm3 || !visible) {
    widget->setVisible(visible);
    return kOk;
  }
  if (widget->isVisible()) return kOk;
  if (QGuiApplication::platformName() == QLatin1String("wayland")) {
    // A Wayland client can neither place its window nor keep it off the
    // taskbar: the compositor shows it full screen on its output, which the
    // window's size already matches.
    widget->showFullScreen();
  } else {
    // The window appears at once: its state stays normal (sized to the
    // screen, neither maximised nor full screen).
    widget->setWindowState(Qt::WindowNoState);
    SkipTaskbar(widget);
    widget->show();
  }
  // Mapped and painted before this returns, so that the dialog that follows
  // comes after it (a Wayland compositor gives the keyboard to the window it
  // maps last). A display server that never exposes it is not waited for
  // longer than two seconds.
  QElapsedTimer waited;
  waited.start();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  while (widget->windowHandle() != nullptr && !widget->windowHandle()->isExposed() && waited.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The painted window has reached the display server, and the server has
  // handled it, before anything else is shown.
  QGuiApplication::sync();
  return kOk;
}

Expected<std::u16string> QtToolkit::Caption(ControlId control) {
  SPC_TRY_ASSIGN(QWidget* const widget, Widget(control));
  if (control == ControlId::kForm3) return FromQString(widget->windowTitle());
  if (auto* label = qobject_cast<QLabel*>(widget)) return FromQString(label->text());
  return Status(code::kMemberNotFound);
}

Status QtToolkit::SetCaption(ControlId control, const std::u16string& caption) {
  SPC_TRY_ASSIGN(QWidget* const widget, Widget(control));
  if (control == ControlId::kForm3) {
    widget->setWindowTitle(ToQString(caption));
    return kOk;
  }
  auto* label = qobject_cast<QLabel*>(widget);
  if (label == nullptr) return Status(code::kMemberNotFound);
  label->setText(ToQString(caption));
  AutoSizeLabel(label);
  return kOk;
}

Expected<std::int32_t> QtToolkit::MessageBox(const std::u16string& prompt, std::int32_t buttons,
                                             const std::u16string& title) {
  // The launcher asks only for the single OK button without icon.
  if (buttons != kOkOnly) return Status(code::kInvalidArgument);
  // The wait is over: the message box and the window under it show the
  // normal cursor.
  ClearBusy();
  QMessageBox box(window_ && window_->isVisible() ? window_.get() : nullptr);
  box.setObjectName(QStringLiteral("MessageBox"));
  box.setIcon(QMessageBox::NoIcon);
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(ToQString(title));
  box.setText(ToQString(prompt));
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return kAnswerOk;
}

Expected<std::u16string> QtToolkit::DirectorySearch(const std::u16string& path, std::int32_t attributes) {
  return posix::DirectorySearch(path, attributes);
}

Expected<std::int32_t> QtToolkit::TextCompare(const std::u16string& left, const std::u16string& right) {
  const int order = QString::compare(ToQString(left), ToQString(right), Qt::CaseInsensitive);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool QtToolkit::ExactEqual(const std::u16string& left, const std::u16string& right) { return left == right; }

}  // namespace spc::qt
