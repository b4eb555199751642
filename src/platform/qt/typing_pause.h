// When the user last typed into the launcher's own windows: a window of
// another program that comes forward while the user types would take the
// rest of what they type.
#pragma once

#include <QObject>
#include <chrono>

namespace spc::qt {

class TypingPause final : public QObject {
 public:
  // Watches every key the application receives. Needs a QGuiApplication.
  TypingPause();
  ~TypingPause() override;
  TypingPause(const TypingPause&) = delete;
  TypingPause& operator=(const TypingPause&) = delete;

  // When the user last typed into the launcher's windows (the clock's
  // epoch before the first key).
  std::chrono::steady_clock::time_point LastKey() const { return lastKey_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::chrono::steady_clock::time_point lastKey_{};
};

}  // namespace spc::qt
