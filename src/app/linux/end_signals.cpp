#include "app/linux/end_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QSocketNotifier>
#include <array>
#include <cerrno>

namespace spc::app {

namespace {

constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGINT, SIGHUP};

// What the handler may touch: plain values and a pipe's write end.
volatile sig_atomic_t firstSignal = 0;
int pipeEnds[2] = {-1, -1};
struct sigaction previous[kEndSignals.size()];

void OnEndSignal(int signal) {
  // A second signal: the user will not wait for the end under way.
  if (firstSignal != 0) ::_exit(128 + firstSignal);
  const int savedErrno = errno;
  firstSignal = signal;
  const char byte = 1;
  // The pipe is never read: one byte keeps it readable for good, and a full
  // pipe is as readable as one with a byte in it.
  (void)!::write(pipeEnds[1], &byte, 1);
  errno = savedErrno;
}

// A dialog closed as its Cancel button would, once its own event loop runs:
// closed while it is being shown, before that loop starts, it would never
// return.
void CancelLater(QDialog* dialog) { QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection); }

}  // namespace

EndSignals::EndSignals() {
  firstSignal = 0;
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipeEnds[0] = pipeEnds[1] = -1;
    return;  // the signals keep their default handling: they end the process
  }
  notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Ending(); });

  struct sigaction action = {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) ::sigaction(kEndSignals[i], &action, &previous[i]);

  if (::pipe2(stop_, O_CLOEXEC) != 0) {
    stop_[0] = stop_[1] = -1;
    return;
  }
  watch_ = std::thread([signalled = pipeEnds[0], stop = stop_[0]] {
    // The signals go to the other threads: this one's waits run whole.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : kEndSignals) sigaddset(&blocked, signal);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    // The first signal, or this object's end.
    pollfd first[2] = {{signalled, POLLIN, 0}, {stop, POLLIN, 0}};
    while (::poll(first, 2, -1) < 0 && errno == EINTR) {
    }
    if ((first[1].revents & (POLLIN | POLLHUP)) != 0 || (first[0].revents & POLLIN) == 0) return;
    // Then the end's bound, unless the end comes first.
    pollfd ends = {stop, POLLIN, 0};
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestEnd).count();
    int ready = 0;
    while ((ready = ::poll(&ends, 1, static_cast<int>(bound))) < 0 && errno == EINTR) {
    }
    if (ready == 0) ::_exit(128 + firstSignal);
  });
}

EndSignals::~EndSignals() {
  if (pipeEnds[0] < 0) return;
  if (watch_.joinable()) {
    (void)!::write(stop_[1], "x", 1);
    watch_.join();
  }
  for (const int end : stop_) {
    if (end >= 0) ::close(end);
  }
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) ::sigaction(kEndSignals[i], &previous[i], nullptr);
  notifier_.reset();
  if (ending_) QCoreApplication::instance()->removeEventFilter(this);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

posix::EndRequest EndSignals::request() const { return posix::EndRequest(pipeEnds[0]); }

int EndSignals::received() const { return firstSignal; }

void EndSignals::Ending() {
  if (ending_) return;
  ending_ = true;
  // The pipe stays readable: the notifier has said what it had to say.
  notifier_->setEnabled(false);
  QCoreApplication::instance()->installEventFilter(this);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) CancelLater(dialog);
  }
}

bool EndSignals::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    if (auto* dialog = qobject_cast<QDialog*>(watched); dialog != nullptr && dialog->isWindow()) CancelLater(dialog);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace spc::app
