#include "platform/libreoffice/main_thread_call.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <condition_variable>
#include <cppuhelper/implbase1.hxx>
#include <mutex>
#include <optional>

namespace spc::libreoffice {

namespace uno = css::uno;
using uno::Reference;
using Clock = std::chrono::steady_clock;

namespace {

// How long after a sign of life the office is asked for the next one.
constexpr std::chrono::milliseconds kProbeInterval{200};
// How often CallLimits::waiting is called while a call waits.
constexpr std::chrono::milliseconds kWaitingInterval{50};

// A callback of the launcher's, which the office's main loop calls once.
// What the work holds (proxies of the office's objects among it) goes as
// soon as it has run, not when the office lets the callback go: that comes
// later, and never once the launcher has closed the connection, and a proxy
// kept past its connection would be handed to the next one made in this
// process, dead.
class Callback final : public cppu::WeakImplHelper1<css::awt::XCallback> {
 public:
  explicit Callback(std::function<void()> run) : run_(std::move(run)) {}
  void SAL_CALL notify(const uno::Any&) override {
    const std::function<void()> run = std::move(run_);
    run_ = nullptr;
    if (run) run();
  }

 private:
  std::function<void()> run_;
};

// What the waiting thread, the thread that hands work and probes over, and
// the office's callbacks share. Held by each of them, so that a callback the
// office makes late finds it still there.
struct Shared {
  enum class Work { kPending, kRunning, kDone, kCancelled };

  Shared() : wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Shared() {
    if (wake >= 0) ::close(wake);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // Wakes the waiting thread; called with the mutex held.
  void Wake() {
    changed.notify_all();
    const std::uint64_t one = 1;
    if (wake >= 0) (void)!::write(wake, &one, sizeof one);
  }

  std::mutex mutex;
  std::condition_variable changed;
  Work work = Work::kPending;
  // The work could not be handed over: the office is gone.
  bool officeGone = false;
  // The waiting is over: no more probes.
  bool stop = false;
  bool posterDone = false;
  // The connection was closed under the poster: nothing will answer.
  bool abandoned = false;
  bool probeAnswered = false;
  // The office's signs of life, and how long they let the wait go on.
  std::optional<office::CallWatch> watch;
  int wake;
};

Reference<css::awt::XRequestCallback> MainLoopOf(const Reference<uno::XComponentContext>& context) {
  return css::awt::AsyncCallback::create(context);
}

// Whether `wake` has become readable, or the end was asked for, within
// `timeout` (or now).
enum class Woken { kTimeout, kWake, kEnd };
Woken WaitFor(int wake, const posix::EndRequest& end, Clock::duration timeout) {
  pollfd fds[2] = {{wake, POLLIN, 0}, end.PollEntry()};
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  const int ready = ::poll(fds, 2, static_cast<int>(std::clamp<decltype(milliseconds)>(milliseconds, 0, 1000)));
  if (ready <= 0) return Woken::kTimeout;
  if (posix::EndRequest::Came(fds[1])) return Woken::kEnd;
  std::uint64_t count = 0;
  (void)!::read(wake, &count, sizeof count);
  return Woken::kWake;
}

}  // namespace

OfficeMainThread::OfficeMainThread(Reference<uno::XComponentContext> context) : context_(std::move(context)) {}

OfficeMainThread::~OfficeMainThread() {
  {
    std::lock_guard lock(posting_->mutex);
    posting_->closing = true;
    posting_->changed.notify_all();
  }
  if (poster_.joinable()) poster_.join();
}

void OfficeMainThread::Post(std::function<void()> work) {
  {
    std::lock_guard lock(posting_->mutex);
    posting_->queue.push_back(std::move(work));
    ++posting_->posted;
    posting_->changed.notify_all();
  }
  if (poster_.joinable()) return;
  poster_ = std::thread([posting = posting_, context = context_, lastSign = lastSign_] {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(posting->mutex);
        posting->changed.wait(lock, [&] { return posting->closing || !posting->queue.empty(); });
        if (posting->queue.empty()) return;
        work = std::move(posting->queue.front());
        posting->queue.pop_front();
      }
      try {
        MainLoopOf(context)->addCallback(new Callback([lastSign, work = std::move(work)] {
                                           lastSign->store(Clock::now().time_since_epoch().count());
                                           work();
                                         }),
                                         uno::Any());
      } catch (const uno::Exception&) {
        // The office is gone, or its connection was closed: the work is not
        // done, and nothing waits for it.
      }
      std::lock_guard lock(posting->mutex);
      ++posting->handed;
      posting->changed.notify_all();
    }
  });
}

std::optional<Clock::time_point> OfficeMainThread::LastSignOfLife() const {
  const Clock::rep ticks = lastSign_->load();
  if (ticks == 0) return std::nullopt;
  return Clock::time_point(Clock::duration(ticks));
}

bool OfficeMainThread::HandedOverWithin(Clock::duration bound, const posix::EndRequest& end) {
  const Clock::time_point until = Clock::now() + bound;
  std::unique_lock lock(posting_->mutex);
  // The end request is a descriptor, not a condition: looked at between
  // short waits.
  while (posting_->handed != posting_->posted) {
    if (end.Requested() || Clock::now() >= until) return false;
    posting_->changed.wait_for(lock, std::min<Clock::duration>(kWaitingInterval, until - Clock::now()));
  }
  return true;
}

CallOutcome OfficeMainThread::Run(const std::function<void()>& work, const CallLimits& limits,
                                  const std::function<void()>& abandon, const std::function<office::Work()>& working) {
  const auto shared = std::make_shared<Shared>();
  shared->watch.emplace(limits.bounds, Clock::now());

  // The work itself, as the office's main loop calls it. It runs only while
  // the waiting thread waits for it: a call that comes once the waiting has
  // given up does nothing.
  auto task = [shared, &work, lastSign = lastSign_] {
    lastSign->store(Clock::now().time_since_epoch().count());
    {
      std::lock_guard lock(shared->mutex);
      if (shared->work != Shared::Work::kPending) return;
      shared->work = Shared::Work::kRunning;
      shared->watch->SignOfLife(Clock::now());
    }
    try {
      work();
    } catch (const uno::Exception&) {
      // The work handles what it expects; whatever else is the end of it.
    }
    std::lock_guard lock(shared->mutex);
    shared->work = Shared::Work::kDone;
    shared->Wake();
  };
  auto probe = [shared, lastSign = lastSign_] {
    lastSign->store(Clock::now().time_since_epoch().count());
    std::lock_guard lock(shared->mutex);
    shared->watch->SignOfLife(Clock::now());
    shared->probeAnswered = true;
    shared->changed.notify_all();
  };

  // Hands the work over, then asks for a sign of life, again and again,
  // each once the last one has come. Every call here is a remote call that a
  // stuck office may never answer: the waiting thread then closes the
  // connection under it.
  std::uint64_t postedBefore = 0;
  {
    std::lock_guard lock(posting_->mutex);
    postedBefore = posting_->posted;
  }
  std::thread poster(
      [shared, posting = posting_, postedBefore, context = context_, task = std::move(task), probe]() mutable {
        // Posted work goes first, in the order it was posted: its hand-over is
        // waited for here, as long as the call waits. An office that does not
        // take it gives no sign of life either, and the call gives up as it
        // would on any silence.
        for (;;) {
          {
            std::lock_guard lock(shared->mutex);
            if (shared->stop) {
              shared->posterDone = true;
              shared->Wake();
              return;
            }
          }
          std::unique_lock lock(posting->mutex);
          if (posting->changed.wait_for(lock, kWaitingInterval, [&] { return posting->handed >= postedBefore; })) break;
        }
        try {
          const Reference<css::awt::XRequestCallback> loop = MainLoopOf(context);
          loop->addCallback(new Callback(std::move(task)), uno::Any());
          for (;;) {
            {
              std::lock_guard lock(shared->mutex);
              if (shared->stop || shared->work == Shared::Work::kDone) break;
              shared->probeAnswered = false;
            }
            loop->addCallback(new Callback(probe), uno::Any());
            std::unique_lock lock(shared->mutex);
            // The probe handed over is waited for even once the work is done:
            // none is left for the office to call once nothing waits for it.
            shared->changed.wait(lock, [&] { return shared->stop || shared->probeAnswered; });
            if (shared->stop && !shared->probeAnswered) {
              shared->changed.wait(lock, [&] { return shared->probeAnswered || shared->abandoned; });
              break;
            }
            shared->changed.wait_for(lock, kProbeInterval,
                                     [&] { return shared->stop || shared->work == Shared::Work::kDone; });
            if (shared->stop) break;
          }
        } catch (const uno::Exception&) {
          std::lock_guard lock(shared->mutex);
          shared->officeGone = true;
        }
        std::lock_guard lock(shared->mutex);
        shared->posterDone = true;
        shared->Wake();
      });

  CallOutcome outcome = CallOutcome::kDone;
  for (;;) {
    Clock::duration left{};
    // A busy office is alive, though its main loop does not turn.
    bool lookForWork = false;
    {
      std::lock_guard lock(shared->mutex);
      lookForWork = working && shared->watch->WorkLookDue(Clock::now());
    }
    const office::Work worked = lookForWork ? working() : office::Work{};
    office::CallWatch::Verdict verdict = office::CallWatch::Verdict::kWait;
    {
      std::lock_guard lock(shared->mutex);
      if (lookForWork) shared->watch->Worked(worked, Clock::now());
      if (shared->work == Shared::Work::kDone) break;
      if (shared->officeGone && shared->work == Shared::Work::kPending) {
        outcome = CallOutcome::kOfficeGone;
        break;
      }
      verdict = shared->watch->Judge(Clock::now());
      left = shared->watch->Left(Clock::now());
    }
    if (verdict != office::CallWatch::Verdict::kWait) {
      outcome = verdict == office::CallWatch::Verdict::kBusy ? CallOutcome::kBusy : CallOutcome::kSilent;
      break;
    }
    if (limits.waiting) {
      limits.waiting();
      left = std::min<Clock::duration>(left, kWaitingInterval);
    }
    if (WaitFor(shared->wake, limits.end, left) == Woken::kEnd) {
      outcome = CallOutcome::kEnding;
      break;
    }
  }

  const bool giveUp =
      outcome == CallOutcome::kSilent || outcome == CallOutcome::kBusy || outcome == CallOutcome::kEnding;
  auto closeConnection = [&] {
    abandon();
    std::lock_guard lock(shared->mutex);
    shared->abandoned = true;
    shared->changed.notify_all();
  };
  if (giveUp) closeConnection();
  {
    std::unique_lock lock(shared->mutex);
    shared->stop = true;
    if (shared->work == Shared::Work::kPending) shared->work = Shared::Work::kCancelled;
    shared->changed.notify_all();
    // Work under way ends soon once its connection is closed.
    shared->changed.wait(lock, [&] { return shared->work != Shared::Work::kRunning; });
    // An office that runs answers the last probe at once; one that has just
    // got stuck is left, with its connection closed under the poster.
    if (!shared->changed.wait_for(lock, limits.bounds.silence, [&] { return shared->posterDone; })) {
      lock.unlock();
      closeConnection();
    }
  }
  poster.join();
  return outcome;
}

}  // namespace spc::libreoffice
