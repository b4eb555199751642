// The signs of work of a process, as the launcher reads them of a busy office
// whose main loop does not turn; and the process behind an office's pipe.
// Real processes, no office.
#include "platform/libreoffice/office_activity.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/posix/linux_proc.h"

namespace spc::libreoffice {
namespace {

using namespace std::chrono_literals;

// Keeps the processor busy for ever.
[[noreturn]] void Spin() {
  volatile unsigned long n = 0;
  for (;;) n = n + 1;
}

// The state letter of a process, from its stat line.
char StateOf(pid_t pid) {
  const std::optional<std::string> fields = posix::StatFields("/proc/" + std::to_string(pid) + "/stat");
  return fields && fields->size() > 1 ? (*fields)[1] : '?';
}

// A child process that works as told until the test ends it: `busy` spins
// its main thread, `busyThread` spins another thread while the main thread
// sleeps, otherwise it sleeps. Ready once constructed.
class Child {
 public:
  enum class Kind { kAsleep, kBusy, kBusyOtherThread };
  explicit Child(Kind kind) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      if (kind == Kind::kBusyOtherThread) {
        std::thread(Spin).detach();
      }
      (void)!::write(ready[1], "x", 1);
      if (kind == Kind::kBusy) Spin();
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Whether the process worked over half a second, looked at from now on.
bool WorkedOverAWhile(pid_t pid) {
  ProcessActivity activity(pid);
  std::this_thread::sleep_for(500ms);
  return activity.Worked();
}

TEST(ProcessActivity, OnlyWorkOfTheMainThreadCounts) {
  struct Case {
    const char* what;
    Child::Kind kind;
    bool stopped;
    bool worked;
  };
  const Case cases[] = {
      {"main thread spinning (a long macro statement)", Child::Kind::kBusy, false, true},
      {"asleep (a deadlock)", Child::Kind::kAsleep, false, false},
      {"another thread spinning, the main one asleep", Child::Kind::kBusyOtherThread, false, false},
      {"stopped while spinning (SIGSTOP)", Child::Kind::kBusy, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Child child(c.kind);
    ASSERT_GT(child.pid(), 0);
    if (c.stopped) {
      ::kill(child.pid(), SIGSTOP);
      for (int i = 0; i < 500 && StateOf(child.pid()) != 'T'; ++i) std::this_thread::sleep_for(10ms);
      ASSERT_EQ(StateOf(child.pid()), 'T');
    }
    EXPECT_EQ(WorkedOverAWhile(child.pid()), c.worked);
  }
}

TEST(ProcessActivity, AProcessThatIsGoneHasNotWorked) {
  pid_t pid;
  {
    Child child(Child::Kind::kBusy);
    pid = child.pid();
  }
  EXPECT_FALSE(WorkedOverAWhile(pid));
}

TEST(ListenerOf, TheProcessListeningOnASocketPathIsFoundAndNothingElse) {
  const std::string path = "/tmp/spc_activity_test_" + std::to_string(::getpid());
  ::unlink(path.c_str());
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Bound, not yet listening: nobody answers there.
  EXPECT_EQ(ListenerOf(path), std::nullopt);
  ASSERT_EQ(::listen(listening, 1), 0);
  EXPECT_EQ(ListenerOf(path), std::optional<pid_t>(::getpid()));
  EXPECT_EQ(ListenerOf(path + "_other"), std::nullopt);
  ::close(listening);
  ::unlink(path.c_str());
  EXPECT_EQ(ListenerOf(path), std::nullopt);
}

}  // namespace
}  // namespace spc::libreoffice
