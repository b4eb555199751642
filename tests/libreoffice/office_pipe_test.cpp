// Which sockets at the office pipe's path the launcher speaks to, and the
// umask it starts an office with. Real sockets in the temporary folder, no
// office.
#include "platform/office_host/office_pipe.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

namespace spc::libreoffice {
namespace {

// A socket bound at the pipe's path, as the umask makes it or with `mode`
// and owned by the user and `group`; removed when destroyed.
class SocketAtPipe {
 public:
  explicit SocketAtPipe(const std::string& name) : path_(PipeSocketPath(name)) {
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  SocketAtPipe(const std::string& name, mode_t mode, gid_t group) : SocketAtPipe(name) {
    ok_ = ok_ && ::chown(path_.c_str(), ::getuid(), group) == 0 && ::chmod(path_.c_str(), mode) == 0;
  }
  ~SocketAtPipe() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  SocketAtPipe(const SocketAtPipe&) = delete;
  SocketAtPipe& operator=(const SocketAtPipe&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
};

// A group of the system's that is not the user's private one and that the
// user may give a file of theirs (root may give any): "users", Debian's
// shared group, when the user can.
std::optional<gid_t> SharedGroup() {
  const group* users = ::getgrnam("users");
  if (users == nullptr) return std::nullopt;
  if (::getuid() == 0 || users->gr_gid == ::getegid()) return users->gr_gid;
  return std::nullopt;
}

TEST(CheckPipe, OnlyASocketNobodyElseCanWriteToIsSpokenTo) {
  const std::string name = "spc_pipe_test_" + std::to_string(::getpid());
  EXPECT_EQ(CheckPipe(name), PipeState::kAbsent);
  struct Case {
    const char* what;
    mode_t mode;
    PipeState expected;
  };
  const Case cases[] = {
      {"the user's alone", 0700, PipeState::kOwn},
      {"readable by all, writable by the user", 0755, PipeState::kOwn},
      {"writable by others", 0757, PipeState::kForeign},
      {"writable by all", 0777, PipeState::kForeign},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SocketAtPipe socket(name, c.mode, ::getgid());
    ASSERT_TRUE(socket.ok());
    EXPECT_EQ(CheckPipe(name), c.expected);
  }
  if (const std::optional<gid_t> shared = SharedGroup(); shared && *shared != ::getgid()) {
    SCOPED_TRACE("writable by a shared group");
    const SocketAtPipe socket(name, 0770, *shared);
    ASSERT_TRUE(socket.ok());
    EXPECT_EQ(CheckPipe(name), PipeState::kForeign);
  }
  EXPECT_EQ(CheckPipe(name), PipeState::kAbsent);
}

// The office's pipe, bound under the umask it is started with, is spoken to
// whatever the user's umask; the rest of that umask stays.
TEST(PipeUmask, TheOfficesPipeIsSpokenToWhateverTheUsersUmask) {
  const std::string name = "spc_umask_test_" + std::to_string(::getpid());
  constexpr mode_t kWrite = S_IWGRP | S_IWOTH;
  for (const mode_t users : {0000, 0002, 0007, 0022, 0027, 0077}) {
    SCOPED_TRACE(users);
    const mode_t office = PipeUmask(users);
    EXPECT_EQ(office & users, users) << "the user's umask is kept";
    EXPECT_EQ(office & ~kWrite, users & ~kWrite) << "only write permission is taken away";
    const mode_t before = ::umask(office);
    const SocketAtPipe socket(name);
    ::umask(before);
    ASSERT_TRUE(socket.ok());
    EXPECT_EQ(CheckPipe(name), PipeState::kOwn);
  }
}

}  // namespace
}  // namespace spc::libreoffice
