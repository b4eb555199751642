// Work on a thread of its own, waited for until the launcher is asked to
// end, and the request to end itself.
#include "platform/posix/off_thread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace spc::posix {
namespace {

using namespace std::chrono_literals;

// A pipe whose read end stands for the end request.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
  ~Pipe() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  EndRequest request() const { return EndRequest(ends[0]); }
  void Write() const {
    const char byte = 1;
    EXPECT_EQ(::write(ends[1], &byte, 1), 1);
  }
  int ends[2] = {-1, -1};
};

TEST(OffThread, GivesTheWorksResultAndRunsItOnANamedThread) {
  const Pipe end;
  const std::optional<std::string> name = OffThread<std::string>(
      [] {
        char buffer[16] = {};
        ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
        return std::string(buffer);
      },
      end.request());
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(*name, kOffThreadName);
  // Without an end request, on the calling thread.
  EXPECT_EQ(OffThread<std::thread::id>([] { return std::this_thread::get_id(); }, EndRequest()),
            std::this_thread::get_id());
}

// Work that hangs (a share that does not answer) is left once the end is
// asked for; when it returns later, it touches nothing of the caller's.
TEST(OffThread, AnEndRequestStopsTheWaitForWorkThatHangs) {
  const Pipe end;
  const auto release = std::make_shared<std::atomic<bool>>(false);
  const auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread asker([&end] {
    std::this_thread::sleep_for(200ms);
    end.Write();
  });
  const std::optional<int> result = OffThread<int>(
      [release, finished] {
        while (!*release) std::this_thread::sleep_for(10ms);
        *finished = true;
        return 42;
      },
      end.request());
  asker.join();
  EXPECT_FALSE(result.has_value());
  EXPECT_FALSE(*finished) << "the wait went on until the work returned";
  *release = true;
  for (int i = 0; i < 500 && !*finished; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(*finished);
}

// Once the end is asked for, nothing more is waited for.
TEST(OffThread, AnEndAskedForBeforeTheCallWaitsForNothing) {
  const Pipe end;
  end.Write();
  EXPECT_FALSE(OffThread<int>(
                   [] {
                     std::this_thread::sleep_for(5s);
                     return 7;
                   },
                   end.request())
                   .has_value());
}

// The request itself: a sleep ends when it comes, and at once once it has.
TEST(EndRequest, ASleepEndsWhenTheRequestComes) {
  const Pipe end;
  EXPECT_FALSE(end.request().Requested());
  EXPECT_TRUE(end.request().Sleep(10ms));
  std::thread asker([&end] {
    std::this_thread::sleep_for(100ms);
    end.Write();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(end.request().Sleep(60s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  asker.join();
  EXPECT_TRUE(end.request().Requested());
  EXPECT_FALSE(end.request().Sleep(60s));
  EXPECT_FALSE(EndRequest().Requested());
}

}  // namespace
}  // namespace spc::posix
