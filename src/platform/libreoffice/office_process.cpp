/*
 * Starts a program detached in a session of its own, with its standard streams on /dev/null, then
 * polls, waits for and ends it by process id. PollChild reaps without blocking. WaitChild repeats
 * that poll every 20 ms until a deadline. EndDetached builds on both: it signals the whole process
 * group, which works only for a pid from StartDetached that is not yet reaped.
 */
#include "platform/libreoffice/office_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace spc::libreoffice {

std::vector<std::string> OfficeArguments(const std::string& pipeName) {
  return {"--accept=pipe,name=" + pipeName + ";urp;StarOffice.ComponentContext", "--norestore", "--nologo",
          "--nodefault"};
}

Expected<pid_t> StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv_storage;
  argv_storage.reserve(arguments.size() + 1);
  argv_storage.push_back(program);
  argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers point into argv_storage, which is complete by now and outlives posix_spawnp.
  for (std::string& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return Status(code::kFail);
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return Status(code::kFail);
  }
  for (int fd = 0; fd <= 2; ++fd) {
    // Descriptor 0 is opened for reading and 1 and 2 for writing.
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // A session of its own: the office neither receives the launcher's terminal
  // signals nor ends with it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // An empty mask unblocks every signal in the child.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Ignored dispositions survive exec, so SIGPIPE and SIGCHLD go back to default for the child.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &defaults);

  pid_t pid = -1;
  const int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Any spawn error reads as kClassNotRegistered.
  if (error != 0) return Status(code::kClassNotRegistered);
  return pid;
}

ChildState PollChild(pid_t pid) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return ChildState::kRunning;
  if (done < 0) return ChildState::kExitedOk;  // not our child any more: reaped elsewhere
  // Exit code 0 gives kExitedOk; a nonzero code or a death by signal gives kFailed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildState::kExitedOk : ChildState::kFailed;
}

bool WaitChild(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // A zero timeout still polls once.
    if (PollChild(pid) != ChildState::kRunning) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void EndDetached(pid_t pid) {
  // The office runs in a session of its own, whose process group has the
  // started process's id: the group holds the office and its helpers.
  if (PollChild(pid) != ChildState::kRunning) return;
  ::kill(-pid, SIGTERM);
  // SIGTERM first, then SIGKILL: at most about 6 s in all.
  if (WaitChild(pid, std::chrono::seconds(3))) return;
  ::kill(-pid, SIGKILL);
  (void)WaitChild(pid, std::chrono::seconds(3));
}

}  // namespace spc::libreoffice
