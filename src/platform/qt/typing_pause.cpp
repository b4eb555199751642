#include "platform/qt/typing_pause.h"

#include <QCoreApplication>
#include <QEvent>

namespace spc::qt {

TypingPause::TypingPause() { QCoreApplication::instance()->installEventFilter(this); }

TypingPause::~TypingPause() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

bool TypingPause::eventFilter(QObject* watched, QEvent* event) {
  // A key goes to several objects on its way (the window, then the widget
  // with the keyboard): each passage is the same key.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    lastKey_ = std::chrono::steady_clock::now();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace spc::qt
