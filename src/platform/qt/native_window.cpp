#include "platform/qt/native_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <utility>
#include <vector>

#include "platform/qt/qt_text.h"
#include "platform/qt/skip_taskbar.h"

namespace spc::qt {

namespace {

// Waits, one second at most, until a Wayland compositor has activated the
// window it has just mapped, then answers that configure of the window's
// and has the answer reach the compositor. A dialog mapped before that
// answer can make the compositor place the full-screen window as an
// ordinary one (Weston 14 leaves it below its panel). A compositor without
// a seat activates nothing: the wait ends at its bound there.
void AwaitActivation(QWindow& window) {
  QElapsedTimer waited;
  waited.start();
  while (!window.isActive() && waited.elapsed() < 1000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QGuiApplication::sync();
}

// Where the primary screen's top-left corner stands on the desktop that all
// screens share: the window's position is measured from it.
QPoint PrimaryOrigin() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().topLeft() : QPoint();
}

// The Windows message box's button sets, its answers and its icons.
struct Button {
  QMessageBox::StandardButton standard;  // NoButton: a button of its own
  const char16_t* text;                  // for a button of its own
  std::int32_t answer;
};

constexpr std::int32_t kIdOk = 1;
constexpr std::int32_t kIdCancel = 2;

std::vector<Button> ButtonSet(std::int32_t style) {
  switch (style & 0xF) {
    case 1:
      return {{QMessageBox::Ok, nullptr, kIdOk}, {QMessageBox::Cancel, nullptr, kIdCancel}};
    case 2:
      return {{QMessageBox::Abort, nullptr, 3}, {QMessageBox::Retry, nullptr, 4}, {QMessageBox::Ignore, nullptr, 5}};
    case 3:
      return {{QMessageBox::Yes, nullptr, 6}, {QMessageBox::No, nullptr, 7}, {QMessageBox::Cancel, nullptr, kIdCancel}};
    case 4:
      return {{QMessageBox::Yes, nullptr, 6}, {QMessageBox::No, nullptr, 7}};
    case 5:
      return {{QMessageBox::Retry, nullptr, 4}, {QMessageBox::Cancel, nullptr, kIdCancel}};
    case 6:
      return {{QMessageBox::Cancel, nullptr, kIdCancel},
              {QMessageBox::NoButton, u"Réessayer", 10},
              {QMessageBox::NoButton, u"Continuer", 11}};
    default:
      return {{QMessageBox::Ok, nullptr, kIdOk}};
  }
}

QMessageBox::Icon IconOf(std::int32_t style) {
  switch (style & 0xF0) {
    case 0x10:
      return QMessageBox::Critical;
    case 0x20:
      return QMessageBox::Question;
    case 0x30:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

QtNativeWindow::~QtNativeWindow() = default;

Expected<ScreenMetrics> QtNativeWindow::PrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return Status(code::kFail, "", "Qt has no primary screen");
  const double dpiX = screen->logicalDotsPerInchX();
  const double dpiY = screen->logicalDotsPerInchY();
  if (!(dpiX > 0) || !(dpiY > 0)) return Status(code::kFail, "", "the primary screen reports no density");
  return ScreenMetrics{screen->geometry().width(), screen->geometry().height(), dpiX, dpiY};
}

Status QtNativeWindow::Create(const Form3Definition& definition, const PixelLayout& layout) {
  window_ = std::make_unique<Form3Window>(definition, layout);
  return kOk;
}

Status QtNativeWindow::Destroy() {
  if (!window_) return kOk;
  window_->hide();
  window_.reset();
  // Let the display server see the window go now, not at the process's end.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return kOk;
}

Expected<PixelRect> QtNativeWindow::Rect(ControlId control) {
  SPC_TRY_ASSIGN(QWidget* const widget, window_->Control(control));
  // A top-level window without frame: its outer and inner geometry agree.
  QRect geometry = widget->geometry();
  if (control == ControlId::kForm3) geometry.translate(-PrimaryOrigin());
  return PixelRect{geometry.x(), geometry.y(), geometry.width(), geometry.height()};
}

Status QtNativeWindow::SetRect(ControlId control, const PixelRect& rect) {
  SPC_TRY_ASSIGN(QWidget* const widget, window_->Control(control));
  if (control != ControlId::kForm3) {
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
    return kOk;
  }
  // The user cannot resize the window: its size is fixed to the one the
  // program sets. It is moved only when its position changes, so that the
  // system keeps placing a window whose position was never set.
  widget->setFixedSize(rect.width, rect.height);
  const QPoint position = PrimaryOrigin() + QPoint(rect.left, rect.top);
  if (widget->pos() != position) widget->move(position);
  return kOk;
}

Status QtNativeWindow::SetVisible(ControlId control, bool visible) {
  SPC_TRY_ASSIGN(QWidget* const widget, window_->Control(control));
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
  if (QGuiApplication::platformName() == QLatin1String("wayland") && widget->windowHandle() != nullptr) {
    AwaitActivation(*widget->windowHandle());
  }
  return kOk;
}

Expected<std::u16string> QtNativeWindow::Text(ControlId control) {
  if (control == ControlId::kForm3) return FromQString(window_->windowTitle());
  return FromQString(window_->label1()->text());
}

Status QtNativeWindow::SetText(ControlId control, const std::u16string& text) {
  if (control == ControlId::kForm3) {
    window_->setWindowTitle(ToQString(text));
  } else {
    window_->label1()->setText(ToQString(text));
  }
  return kOk;
}

Expected<int> QtNativeWindow::WrappedTextHeight(ControlId, int width) {
  const QLabel* label = window_->label1();
  return std::max(label->heightForWidth(width), QFontMetrics(label->font()).height());
}

Expected<std::int32_t> QtNativeWindow::MessageBox(const std::u16string& prompt, std::int32_t style,
                                                  const std::u16string& title) {
  QMessageBox box(window_.get());
  box.setObjectName(QStringLiteral("MessageBox"));
  box.setIcon(IconOf(style));
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(ToQString(title));
  box.setText(ToQString(prompt));
  std::vector<std::pair<QPushButton*, std::int32_t>> answers;
  for (const Button& b : ButtonSet(style)) {
    QPushButton* button = b.standard != QMessageBox::NoButton
                              ? box.addButton(b.standard)
                              : box.addButton(QString::fromUtf16(b.text), QMessageBox::AcceptRole);
    answers.emplace_back(button, b.answer);
  }
  // The default button: the first, second, third or fourth.
  const auto byDefault = static_cast<std::size_t>((style & 0xF00) >> 8);
  if (byDefault < answers.size()) box.setDefaultButton(answers[byDefault].first);
  // Escape answers Cancel where there is one and OK in a box with OK alone,
  // as on Windows. (Where Windows ignores it, in a box of Yes and No, Qt
  // takes it for No.)
  for (const auto& [button, answer] : answers) {
    if (answer == kIdCancel || (answers.size() == 1 && answer == kIdOk)) box.setEscapeButton(button);
  }
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  for (const auto& [button, answer] : answers) {
    if (box.clickedButton() == button) return answer;
  }
  return answers.front().second;
}

// The model pairs the calls: one override, then its one restore.
void QtNativeWindow::SetBusy(bool busy) {
  if (!busy) {
    QGuiApplication::restoreOverrideCursor();
    return;
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // The launch that follows blocks the event loop: the display server gets
  // the cursor now.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace spc::qt
