// The signs of work of a process, as the launcher reads them of a busy office
// whose main loop does not turn; and the process behind an office's pipe.
// Real processes, no office.
#include "platform/office_host/office_activity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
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
    // Time is measured to the nanosecond: a child that sleeps is looked at
    // once it sleeps, not while it goes to.
    if (c.kind != Child::Kind::kBusy) {
      for (int i = 0; i < 500 && StateOf(child.pid()) != 'S'; ++i) std::this_thread::sleep_for(10ms);
      ASSERT_EQ(StateOf(child.pid()), 'S');
    }
    if (c.stopped) {
      ::kill(child.pid(), SIGSTOP);
      for (int i = 0; i < 500 && StateOf(child.pid()) != 'T'; ++i) std::this_thread::sleep_for(10ms);
      ASSERT_EQ(StateOf(child.pid()), 'T');
    }
    EXPECT_EQ(WorkedOverAWhile(child.pid()), c.worked);
  }
}

// A child process that holds a file open and, each time it is told to, does
// one thing and answers: reads or writes the file at a position (pread,
// pwrite, as the office does: no file position moves), or moves bytes
// through a pipe of its own (as a main loop's wake-ups do), or nothing.
class FileChild {
 public:
  enum class Act { kReadAt, kWriteAt, kPipe, kNothing };
  FileChild(const std::string& path, Act act) {
    int command[2];
    int done[2];
    if (::pipe(command) != 0 || ::pipe(done) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int file = ::open(path.c_str(), O_RDWR);
      int chatter[2];
      if (file < 0 || ::pipe(chatter) != 0) ::_exit(1);
      char byte;
      (void)!::write(done[1], "r", 1);
      while (::read(command[0], &byte, 1) == 1) {
        char data[64] = {};
        switch (act) {
          case Act::kReadAt:
            (void)!::pread(file, data, sizeof data, 0);
            break;
          case Act::kWriteAt:
            (void)!::pwrite(file, "x", 1, 10);
            break;
          case Act::kPipe:
            (void)!::write(chatter[1], data, sizeof data);
            (void)!::read(chatter[0], data, sizeof data);
            break;
          case Act::kNothing:
            break;
        }
        (void)!::write(done[1], "d", 1);
      }
      ::_exit(0);
    }
    ::close(command[0]);
    ::close(done[1]);
    command_ = command[1];
    done_ = done[0];
    char ready;
    if (::read(done_, &ready, 1) != 1) pid_ = -1;
  }
  ~FileChild() {
    ::close(command_);
    ::close(done_);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  FileChild(const FileChild&) = delete;
  FileChild& operator=(const FileChild&) = delete;
  pid_t pid() const { return pid_; }
  // Does its thing once, and returns when it has.
  bool DoIt() {
    char byte;
    return ::write(command_, "g", 1) == 1 && ::read(done_, &byte, 1) == 1;
  }

 private:
  pid_t pid_ = -1;
  int command_ = -1;
  int done_ = -1;
};

TEST(ProcessActivity, ReadsAndWritesOfAFileAreProgressWhereverTheyAreMadeAndAPipesTrafficIsNot) {
  struct Case {
    const char* what;
    FileChild::Act act;
    bool progressed;
  };
  const Case cases[] = {
      {"a read at a position (a load from a share)", FileChild::Act::kReadAt, true},
      {"a write at a position", FileChild::Act::kWriteAt, true},
      {"bytes through a pipe (a main loop waking up)", FileChild::Act::kPipe, false},
      {"nothing", FileChild::Act::kNothing, false},
  };
  const std::string path = "/tmp/spc_activity_file_" + std::to_string(::getpid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream file(path, std::ios::trunc);
      file << std::string(64, 'a');
    }
    FileChild child(path, c.act);
    ASSERT_GT(child.pid(), 0);
    ProcessActivity activity(child.pid());
    EXPECT_FALSE(activity.Look().progressed) << "before anything was done";
    ASSERT_TRUE(child.DoIt());
    EXPECT_EQ(activity.Look().progressed, c.progressed);
    EXPECT_FALSE(activity.Look().progressed) << "counted twice";
  }
  ::unlink(path.c_str());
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
