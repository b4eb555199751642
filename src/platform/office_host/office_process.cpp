#include "platform/office_host/office_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/posix/linux_proc.h"

extern char** environ;

namespace spc::libreoffice {

namespace {

std::string AcceptString(const std::string& pipeName) {
  return "pipe,name=" + pipeName + ";urp;StarOffice.ComponentContext";
}

}  // namespace

std::vector<std::string> OfficeArguments(const std::string& pipeName) {
  return {"--accept=" + AcceptString(pipeName), "--norestore", "--nologo", "--nodefault"};
}

std::vector<std::string> WithdrawArguments(const std::string& pipeName) {
  return {"--unaccept=" + AcceptString(pipeName)};
}

// Started with posix_spawnp rather than the office runtime's
// osl_executeProcess, which gives none of what is needed here: its child
// stays in the launcher's session and process group (no group of its own to
// end with kill(-pid), and the terminal's signals reach it), keeps the
// launcher's signal mask and its standard input and output (or pipes the
// caller must drain, never /dev/null), and is reaped by a thread of the
// runtime's own, so that PollChild and WaitChild could no longer learn how it
// ended.
Expected<pid_t> StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment) {
  std::vector<std::string> argv_storage;
  argv_storage.reserve(arguments.size() + 1);
  argv_storage.push_back(program);
  argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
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
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // A session of its own: the office neither receives the launcher's terminal
  // signals nor ends with it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &defaults);

  // The launcher's environment, with `environment`'s variables set over it.
  std::vector<std::string> env_storage = environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    const std::string_view name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& given) {
      return given.size() > name.size() && given.compare(0, name.size(), name) == 0 && given[name.size()] == '=';
    });
    if (!replaced) env_storage.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env_storage) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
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
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildState::kExitedOk : ChildState::kFailed;
}

bool WaitChild(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (PollChild(pid) != ChildState::kRunning) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

// The live processes of session `session`, from /proc (a zombie has ended
// and only waits to be reaped).
std::vector<pid_t> SessionProcesses(pid_t session) {
  std::vector<pid_t> processes;
  for (const pid_t pid : posix::IdsIn("/proc")) {
    const std::optional<std::string> stat = posix::StatFields("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) continue;
    // state ppid pgrp session ...
    std::istringstream fields(*stat);
    char state = 0;
    long parent = 0, group = 0, its_session = 0;
    if (fields >> state >> parent >> group >> its_session && its_session == session && state != 'Z' && state != 'X') {
      processes.push_back(pid);
    }
  }
  return processes;
}

// The folder of a process's program; empty when it cannot be read.
std::string ProgramFolder(pid_t pid) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  return error ? std::string() : program.parent_path().string();
}

// The processes of the office that `started` is: `started` itself, and the
// live processes of its session whose program lies in the folder of its own
// (the office's launcher and its soffice.bin, in the office's program
// folder). Not the programs the office started for its user (a viewer, a
// mail client): they run in the same session, from other folders.
std::vector<pid_t> OfficeProcesses(pid_t started, const std::string& folder) {
  std::vector<pid_t> processes;
  for (const pid_t pid : SessionProcesses(started)) {
    if (pid == started || (!folder.empty() && ProgramFolder(pid) == folder)) processes.push_back(pid);
  }
  return processes;
}

void Signal(const std::vector<pid_t>& processes, int signal) {
  for (const pid_t pid : processes) ::kill(pid, signal);
}

// Whether a process of that id runs (or exists under another user).
bool ProcessExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Each office process keeps its temporary files in a folder of its own,
// "lu" + its process id + a part of its own + ".tmp", in the temporary folder
// of its environment (TMPDIR, else TMP, else /tmp). It removes the folder when
// it closes, not when it is made to end: the folders of `ended` are removed
// here, with what they hold. The part after the id may begin with a digit,
// so a folder is taken for an ended process's only when no live process has
// a longer run of its digits as its id.
void RemoveTemporaryFolders(const std::set<pid_t>& ended) {
  namespace fs = std::filesystem;
  const char* root = std::getenv("TMPDIR");
  if (root == nullptr || *root == '\0') root = std::getenv("TMP");
  if (root == nullptr || *root == '\0') root = "/tmp";
  std::error_code error;
  std::vector<fs::path> folders;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 7 || name.rfind("lu", 0) != 0 || !name.ends_with(".tmp")) continue;
    const std::string_view rest = std::string_view(name).substr(2);
    const std::string_view digits = rest.substr(0, rest.find_first_not_of("0123456789"));
    for (const pid_t pid : ended) {
      const std::string id = std::to_string(pid);
      if (!digits.starts_with(id)) continue;
      bool another = false;
      for (std::size_t length = id.size() + 1; length <= digits.size() && length <= 9 && !another; ++length) {
        const auto longer = static_cast<pid_t>(std::stol(std::string(digits.substr(0, length))));
        another = ended.count(longer) == 0 && ProcessExists(longer);
      }
      struct stat status = {};
      if (!another && ::lstat(it->path().c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
          status.st_uid == ::getuid()) {
        folders.push_back(it->path());
      }
      break;
    }
  }
  for (const fs::path& folder : folders) fs::remove_all(folder, error);
}

}  // namespace

// The inodes of the processes' open sockets, looked up in the kernel's table
// of Unix sockets.
std::vector<std::string> BoundPipeSockets(const std::vector<pid_t>& processes) {
  std::set<unsigned long> inodes;
  for (const pid_t pid : processes) inodes.merge(posix::SocketInodes(pid));
  std::vector<std::string> sockets;
  if (inodes.empty()) return sockets;
  for (const posix::BoundSocket& socket : posix::BoundUnixSockets()) {
    if (inodes.count(socket.inode) != 0 && socket.path.find("/OSL_PIPE_") != std::string::npos) {
      sockets.push_back(socket.path);
    }
  }
  return sockets;
}

void EndDetached(pid_t pid) {
  if (PollChild(pid) != ChildState::kRunning) return;
  // The office's own processes, found by the folder of the started one's
  // program: the started process is the office's launcher by now.
  const std::string folder = ProgramFolder(pid);
  std::vector<pid_t> processes = OfficeProcesses(pid, folder);
  // An office made to end leaves the sockets of its pipes behind: noted
  // now, removed once it is gone.
  const std::vector<std::string> sockets = BoundPipeSockets(processes);
  std::set<pid_t> ended(processes.begin(), processes.end());
  ended.insert(pid);
  Signal(processes, SIGTERM);
  if (!WaitChild(pid, std::chrono::seconds(3))) {
    processes = OfficeProcesses(pid, folder);
    ended.insert(processes.begin(), processes.end());
    Signal(processes, SIGKILL);
    ::kill(pid, SIGKILL);
    (void)WaitChild(pid, std::chrono::seconds(3));
  }
  // The office's own helpers may outlive the started process by a moment.
  for (int i = 0; i < 150; ++i) {
    processes = OfficeProcesses(pid, folder);
    if (processes.empty()) break;
    ended.insert(processes.begin(), processes.end());
    Signal(processes, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (const std::string& socket : sockets) {
    struct stat status = {};
    if (::lstat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == ::getuid()) {
      ::unlink(socket.c_str());
    }
  }
  RemoveTemporaryFolders(ended);
}

}  // namespace spc::libreoffice
