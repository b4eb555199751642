#include "platform/office_host/office_pipe.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/posix/linux_proc.h"

namespace spc::libreoffice {

namespace {

// FNV-1a: a short, stable tag for the profile's location.
std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return out;
}

std::string UserPrefix() { return "spc_launcher_" + std::to_string(::getuid()) + "_"; }

// Whether `gid` is the user's private group (Debian gives each user one, of
// the user's name, as primary group): one that nobody else is in, so that
// its write permission gives nobody else access.
bool IsUsersPrivateGroup(gid_t gid) {
  std::vector<char> buffer(16384);
  passwd user{};
  passwd* userFound = nullptr;
  if (::getpwuid_r(::getuid(), &user, buffer.data(), buffer.size(), &userFound) != 0 || userFound == nullptr) {
    return false;
  }
  if (user.pw_gid != gid) return false;
  std::vector<char> groupBuffer(16384);
  group entry{};
  group* groupFound = nullptr;
  if (::getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &groupFound) != 0 || groupFound == nullptr) {
    return false;
  }
  if (std::strcmp(entry.gr_name, user.pw_name) != 0) return false;
  // Members named besides the user: not private.
  for (char** member = entry.gr_mem; *member != nullptr; ++member) {
    if (std::strcmp(*member, user.pw_name) != 0) return false;
  }
  return true;
}

}  // namespace

std::string DefaultPipeName() {
  // The office keeps its profile under the user's home folder: the same home
  // means the same office.
  const char* home = std::getenv("HOME");
  return UserPrefix() + Hex(Fnv1a(home ? home : "") >> 16, 12);
}

std::string UnpredictablePipeName() {
  // 128 bits from the system's random source.
  std::random_device random;
  std::string name = UserPrefix() + "run_";
  for (int i = 0; i < 4; ++i) name += Hex(random(), 8);
  return name;
}

std::string PipeSocketPath(const std::string& name) {
  // The office's runtime puts pipes in the first of these folders it may
  // write to.
  const char* folder = ::access("/tmp", W_OK) == 0 ? "/tmp" : "/var/tmp";
  return std::string(folder) + "/OSL_PIPE_" + std::to_string(::getuid()) + "_" + name;
}

PipeState CheckPipe(const std::string& name) {
  struct stat status = {};
  if (::lstat(PipeSocketPath(name).c_str(), &status) != 0) {
    return errno == ENOENT ? PipeState::kAbsent : PipeState::kForeign;
  }
  if (!S_ISSOCK(status.st_mode) || status.st_uid != ::getuid()) return PipeState::kForeign;
  if ((status.st_mode & S_IWOTH) != 0) return PipeState::kForeign;
  if ((status.st_mode & S_IWGRP) != 0 && !IsUsersPrivateGroup(status.st_gid)) return PipeState::kForeign;
  return PipeState::kOwn;
}

bool PipeWouldBeOwn(mode_t umask, gid_t group) {
  if ((umask & S_IWOTH) == 0) return false;
  return (umask & S_IWGRP) != 0 || IsUsersPrivateGroup(group);
}

std::optional<pid_t> RunningOfficeOf(const std::string& home) {
  const std::string prefix = "OSL_PIPE_" + std::to_string(::getuid()) + "_SingleOfficeIPC_";
  for (const posix::BoundSocket& socket : posix::BoundUnixSockets()) {
    if (!socket.listening || socket.path.find(prefix) == std::string::npos) continue;
    for (const pid_t pid : posix::IdsIn("/proc")) {
      if (posix::SocketInodes(pid).count(socket.inode) == 0) continue;
      const std::string folder = "/proc/" + std::to_string(pid);
      // Its profile: the one of its HOME, unless its command line names
      // another.
      const std::vector<std::string> arguments = posix::NulSeparated(folder + "/cmdline");
      const bool otherProfile = std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument.find("UserInstallation") != std::string::npos;
      });
      const std::vector<std::string> environment = posix::NulSeparated(folder + "/environ");
      const bool sameHome = std::find(environment.begin(), environment.end(), "HOME=" + home) != environment.end();
      if (sameHome && !otherProfile) return pid;
    }
  }
  return std::nullopt;
}

std::optional<Credentials> CredentialsOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::optional<mode_t> umask;
  std::optional<gid_t> group;
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "Umask:") {
      std::string octal;
      if (fields >> octal) umask = static_cast<mode_t>(std::strtoul(octal.c_str(), nullptr, 8));
    } else if (name == "Gid:") {
      // Real, effective, saved, file system: the effective one.
      unsigned long real = 0, effective = 0;
      if (fields >> real >> effective) group = static_cast<gid_t>(effective);
    }
  }
  if (!umask || !group) return std::nullopt;
  return Credentials{*umask, *group};
}

mode_t PipeUmask(mode_t umask) {
  mode_t result = umask | S_IWOTH;
  if (!IsUsersPrivateGroup(::getegid())) result |= S_IWGRP;
  return result;
}

}  // namespace spc::libreoffice
