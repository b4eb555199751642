// The lock two launchers take in turns while they open one workbook, and the
// folder it is taken in: the user's alone, or none.
#include "platform/posix/named_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace spc::posix {
namespace {

namespace fs = std::filesystem;

// An environment variable set (or unset, for nullptr) while the object
// lives; what was there before is given back.
class Setting {
 public:
  Setting(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Setting() {
    if (before_) {
      ::setenv(name_, before_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// A folder of the test's own, the user's alone as a session's folders are.
struct OwnFolder {
  explicit OwnFolder(const char* prefix) : dir(prefix) { fs::permissions(dir.path(), fs::perms::owner_all); }
  const fs::path& path() const { return dir.path(); }
  bool Empty() const { return fs::is_empty(dir.path()); }
  TempFolder dir;
};

// The session's runtime folder, a test's own while the object lives.
struct RuntimeFolder {
  OwnFolder dir{"spc-runtime"};
  Setting runtime{"XDG_RUNTIME_DIR", dir.path().c_str()};
  bool Empty() const { return dir.Empty(); }
};

// A request to end that has already come: a take that would wait gives up
// at once instead.
class EndAlreadyAsked {
 public:
  EndAlreadyAsked() {
    if (::pipe(ends_) == 0) (void)!::write(ends_[1], "x", 1);
  }
  ~EndAlreadyAsked() {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  EndAlreadyAsked(const EndAlreadyAsked&) = delete;
  EndAlreadyAsked& operator=(const EndAlreadyAsked&) = delete;
  EndRequest request() const { return EndRequest(ends_[0]); }

 private:
  int ends_[2] = {-1, -1};
};

TEST(NamedLock, ATakerWaitsForTheHolderAndNothingIsLeft) {
  const RuntimeFolder runtime;
  std::optional<NamedLock> first = NamedLock::Take("opening-book", EndRequest());
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(first->waited());
  EXPECT_FALSE(runtime.Empty());
  // The holder lets go once the second taker has been found waiting, and
  // only then: the order is the callbacks', whatever the machine's load.
  std::promise<void> seenWaiting;
  std::atomic<bool> released{false};
  std::thread holder([&] {
    seenWaiting.get_future().wait();
    released = true;
    first.reset();
  });
  int waits = 0;
  std::optional<NamedLock> second = NamedLock::Take("opening-book", EndRequest(), [&] {
    if (waits++ == 0) seenWaiting.set_value();
  });
  holder.join();
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(released) << "taken while the first held it";
  EXPECT_TRUE(second->waited());
  EXPECT_GT(waits, 0);
  // Another name is had at once.
  EXPECT_FALSE(NamedLock::Take("opening-other", EndRequest())->waited());
  second.reset();
  EXPECT_TRUE(runtime.Empty()) << "a lock file was left";
}

TEST(NamedLock, AnEndRequestStopsTheWait) {
  const RuntimeFolder runtime;
  const std::optional<NamedLock> held = NamedLock::Take("opening-book", EndRequest());
  ASSERT_TRUE(held.has_value());
  const EndAlreadyAsked end;
  EXPECT_FALSE(NamedLock::Take("opening-book", end.request()).has_value());
}

TEST(NamedLock, ATryGivesUpAtOnceWhileAnotherHoldsItAndTakesItOnceFree) {
  const RuntimeFolder runtime;
  std::optional<NamedLock> held = NamedLock::Take("opening-book", EndRequest());
  ASSERT_TRUE(held.has_value());
  EXPECT_FALSE(NamedLock::TryTake("opening-book").has_value());
  EXPECT_TRUE(NamedLock::TryTake("opening-other").has_value());
  held.reset();
  std::optional<NamedLock> tried = NamedLock::TryTake("opening-book");
  ASSERT_TRUE(tried.has_value());
  EXPECT_FALSE(tried->waited());
  tried.reset();
  EXPECT_TRUE(runtime.Empty()) << "a lock file was left";
}

TEST(NamedLock, WithoutARuntimeFolderTheLocksAreInAFolderOfTheUsersCacheThatStays) {
  const Setting noRuntime("XDG_RUNTIME_DIR", nullptr);
  const OwnFolder home("spc-home");
  // The cache folder itself is made where it is missing.
  const fs::path cache = home.path() / "cache";
  const Setting cacheHome("XDG_CACHE_HOME", cache.c_str());
  std::optional<NamedLock> held = NamedLock::Take("opening-book", EndRequest());
  ASSERT_TRUE(held.has_value());
  EXPECT_FALSE(NamedLock::TryTake("opening-book").has_value()) << "the lock holds nothing";
  const fs::path folder = cache / "spc-launcher";
  struct stat status = {};
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0) << "no folder in the user's cache";
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_uid, ::geteuid());
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(folder / "opening-book.lock"));
  held.reset();
  EXPECT_TRUE(fs::is_directory(folder)) << "the folder went with its last lock";
  EXPECT_TRUE(fs::is_empty(folder)) << "a lock file was left";
}

// How a lock folder can be found that is not the user's alone.
enum class Spoilt { kAnotherOwner, kLink, kGroupMayWrite, kOthersMayWrite };

// Makes `folder` so, as another user with a hand in its parent could have
// made it first; `elsewhere` is theirs, where a link points. False where the
// test cannot: only root gives a folder to another user.
bool MakeSpoilt(const fs::path& folder, Spoilt how, const fs::path& elsewhere) {
  // An account that is not the test's (nobody's, when the test runs as
  // root).
  constexpr uid_t kAnother = 65534;
  switch (how) {
    case Spoilt::kAnotherOwner:
      if (::geteuid() != 0) return false;
      fs::create_directory(folder);
      fs::permissions(folder, static_cast<fs::perms>(0755));
      return ::chown(folder.c_str(), kAnother, kAnother) == 0;
    case Spoilt::kLink:
      fs::permissions(elsewhere, static_cast<fs::perms>(0700));
      if (::geteuid() == 0 && ::chown(elsewhere.c_str(), kAnother, kAnother) != 0) return false;
      fs::create_directory_symlink(elsewhere, folder);
      return true;
    case Spoilt::kGroupMayWrite:
      fs::create_directory(folder);
      fs::permissions(folder, static_cast<fs::perms>(0770));
      return true;
    case Spoilt::kOthersMayWrite:
      fs::create_directory(folder);
      // As /tmp is: anyone may add a name.
      fs::permissions(folder, static_cast<fs::perms>(01777));
      return true;
  }
  return false;
}

TEST(NamedLock, AFolderNotTheUsersAloneMakesNoLauncherWaitNorLosesTheOneOpenAtATime) {
  enum class Where {
    kRuntime,  // $XDG_RUNTIME_DIR names it
    kCache,    // no runtime folder; the launcher's folder in the cache
  };
  struct Case {
    const char* what;
    Where where;
    Spoilt how;
  };
  const Case cases[] = {
      {"runtime folder of another user", Where::kRuntime, Spoilt::kAnotherOwner},
      {"runtime folder a link to another's", Where::kRuntime, Spoilt::kLink},
      {"runtime folder its group may write to", Where::kRuntime, Spoilt::kGroupMayWrite},
      {"runtime folder anyone may write to", Where::kRuntime, Spoilt::kOthersMayWrite},
      {"cache folder of another user", Where::kCache, Spoilt::kAnotherOwner},
      {"cache folder a link to another's", Where::kCache, Spoilt::kLink},
      {"cache folder its group may write to", Where::kCache, Spoilt::kGroupMayWrite},
      {"cache folder anyone may write to", Where::kCache, Spoilt::kOthersMayWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OwnFolder base("spc-spoilt");
    const fs::path cache = base.path() / "cache";
    fs::create_directory(cache);
    fs::permissions(cache, fs::perms::owner_all);
    const fs::path elsewhere = base.path() / "theirs";
    fs::create_directory(elsewhere);
    const fs::path spoilt = c.where == Where::kRuntime ? base.path() / "runtime" : cache / "spc-launcher";
    if (!MakeSpoilt(spoilt, c.how, elsewhere)) {
      std::cout << "skipped (needs root): " << c.what << "\n";
      continue;
    }
    const Setting runtime("XDG_RUNTIME_DIR", c.where == Where::kRuntime ? spoilt.c_str() : nullptr);
    const Setting cacheHome("XDG_CACHE_HOME", cache.c_str());

    // The other user holds the lock of that name in the folder they made.
    const fs::path theirs = spoilt / "opening-book.lock";
    const int theirLock = ::open(theirs.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(theirLock, 0);
    ASSERT_EQ(::flock(theirLock, LOCK_EX | LOCK_NB), 0);
    struct stat theirFile = {};
    ASSERT_EQ(::stat(theirs.c_str(), &theirFile), 0);

    // A launcher that would wait gives up at once on this request.
    const EndAlreadyAsked end;
    const Setting diagnostics("SPC_LAUNCHER_DEBUG", "1");
    ::testing::internal::CaptureStderr();
    std::optional<NamedLock> held = NamedLock::Take("opening-book", end.request());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(spoilt.string()), std::string::npos) << "not said: " << said;
    ASSERT_TRUE(held.has_value()) << "the other user's lock made the launcher wait";
    EXPECT_FALSE(held->waited());
    EXPECT_FALSE(NamedLock::TryTake("opening-book").has_value()) << "a second launcher opens the workbook too";
    held.reset();
    EXPECT_TRUE(NamedLock::TryTake("opening-book").has_value());

    // Nothing of the user's was made in the other's folder, and their file
    // is as they left it.
    struct stat now = {};
    EXPECT_EQ(::stat(theirs.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, theirFile.st_ino);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(spoilt)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"opening-book.lock"});
    ::close(theirLock);
  }
}

TEST(NamedLock, ACacheFolderOthersMayWriteToGivesLocksThatHoldNothingAndNeverWait) {
  const Setting noRuntime("XDG_RUNTIME_DIR", nullptr);
  const OwnFolder base("spc-spoilt");
  const fs::path cache = base.path() / "cache";
  fs::create_directory(cache);
  fs::permissions(cache, static_cast<fs::perms>(01777));
  const Setting cacheHome("XDG_CACHE_HOME", cache.c_str());
  const EndAlreadyAsked end;
  const std::optional<NamedLock> first = NamedLock::Take("opening-book", end.request());
  ASSERT_TRUE(first.has_value());
  const std::optional<NamedLock> second = NamedLock::Take("opening-book", end.request());
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->waited());
  EXPECT_TRUE(fs::is_empty(cache)) << "a folder was made where others may swap it";
}

}  // namespace
}  // namespace spc::posix
