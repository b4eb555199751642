// The lock two launchers take in turns while they open one workbook.
#include "platform/posix/named_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "temp_folder.h"

namespace spc::posix {
namespace {

using namespace std::chrono_literals;

// The session's runtime folder, a test's own while the object lives.
struct RuntimeFolder {
  RuntimeFolder() {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  }
  ~RuntimeFolder() {
    if (saved.empty()) {
      ::unsetenv("XDG_RUNTIME_DIR");
    } else {
      ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
  }
  bool Empty() const { return std::filesystem::is_empty(dir.path()); }
  TempFolder dir{"spc-runtime"};
  std::string saved;
};

TEST(NamedLock, ATakerWaitsForTheHolderAndNothingIsLeft) {
  const RuntimeFolder runtime;
  std::optional<NamedLock> first = NamedLock::Take("opening-book", EndRequest());
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(first->waited());
  EXPECT_FALSE(runtime.Empty());
  std::atomic<bool> released{false};
  std::thread holder([&] {
    std::this_thread::sleep_for(300ms);
    released = true;
    first.reset();
  });
  int waits = 0;
  std::optional<NamedLock> second = NamedLock::Take("opening-book", EndRequest(), [&] { ++waits; });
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
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  EXPECT_FALSE(NamedLock::Take("opening-book", EndRequest(ends[0])).has_value());
  ::close(ends[0]);
  ::close(ends[1]);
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

}  // namespace
}  // namespace spc::posix
