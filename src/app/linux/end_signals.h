// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C in a terminal) end the
// launcher the way its normal end does. The signal handler only notes the
// signal and makes a pipe readable; the event loop and the waits that run
// outside it read that pipe, so no clean-up runs inside a signal handler.
//
// That end is bounded: kLongestEnd after the first signal the launcher ends
// whatever its end is still doing (an office that keeps it waiting). A
// second signal ends it at once; what the first one would have tidied up
// (an office started for nothing, a workbook loaded while the user chose)
// may then be left.
#pragma once

#include <QObject>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/posix/end_request.h"

class QSocketNotifier;

namespace spc::app {

class EndSignals final : public QObject {
 public:
  static constexpr std::chrono::seconds kLongestEnd{15};

  // Takes the three signals over for the process (one instance at a time).
  // Needs a QApplication.
  EndSignals();
  // Gives the signals back their previous handling.
  ~EndSignals() override;
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // The request to end that a signal makes, for the waits that give way to
  // it.
  posix::EndRequest request() const;
  // The first signal that came; 0 while none has.
  int received() const;

 protected:
  // Once a signal has come, every dialog that shows is closed as cancelled.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // In the event loop, once a signal has come: the dialogs and message boxes
  // on screen are closed as cancelled, and those still to come too.
  void Ending();

  std::unique_ptr<QSocketNotifier> notifier_;
  bool ending_ = false;
  // Made readable when this object goes: the watch below ends.
  int stop_[2] = {-1, -1};
  // Waits for the first signal, then for kLongestEnd, and ends the process
  // unless this object has gone by then.
  std::thread watch_;
};

}  // namespace spc::app
