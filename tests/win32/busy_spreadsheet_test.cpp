// A spreadsheet application that turns the launcher's calls away while busy,
// on a made-up clock: the calls made again and the waits between them, a
// call given up at the end of the patience, and the message filter that
// answers COM's question for calls turned away across processes.
#include "platform/win32/busy_spreadsheet.h"

#include <gtest/gtest.h>

#include <vector>

namespace spc::win32 {
namespace {

using namespace std::chrono_literals;

// A clock that moves only when the code under test waits.
struct MadeUpTime {
  Clock::time_point now{};
  std::vector<Clock::duration> waits;
  BusyPatience::Time time() {
    return {[this] { return now; },
            [this](Clock::duration d) {
              waits.push_back(d);
              now += d;
            }};
  }
};

// A call that the application turns away `turnedAway` times with `code`,
// then answers `answer`.
struct BusyCall {
  int turnedAway;
  HRESULT code;
  HRESULT answer = S_OK;
  int made = 0;
  HRESULT operator()() { return ++made <= turnedAway ? code : answer; }
};

TEST(BusyPatience, ACallTurnedAwayIsMadeAgainUntilTakenOrThePatienceIsOver) {
  struct Case {
    const char* what;
    int turnedAway;
    HRESULT code;
    HRESULT answer;
    HRESULT result;
    int made;
    Clock::duration waited;
  };
  const std::vector<Case> cases = {
      {"taken at once", 0, RPC_E_CALL_REJECTED, S_OK, S_OK, 1, 0s},
      {"turned away 3 times, retry later", 3, RPC_E_SERVERCALL_RETRYLATER, S_OK, S_OK, 4, 300ms},
      {"turned away 3 times, rejected", 3, RPC_E_CALL_REJECTED, S_OK, S_OK, 4, 300ms},
      // A failure of the call's own, once taken, comes back as it is.
      {"turned away, then a failure of its own", 2, RPC_E_CALL_REJECTED, DISP_E_EXCEPTION, DISP_E_EXCEPTION, 3, 200ms},
      // Other failures are not asked again.
      {"a failure is not a busy answer", 0, S_OK, RPC_E_DISCONNECTED, RPC_E_DISCONNECTED, 1, 0s},
      // 10 waits of 100 ms, then waits of a tenth of the time turned away up
      // to 1 s, the last one ending at the ceiling.
      {"turned away for good", 1000000, RPC_E_SERVERCALL_RETRYLATER, S_OK, static_cast<HRESULT>(code::kTurnedAway), 0,
       5min},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MadeUpTime clock;
    BusyPatience patience({}, clock.time());
    BusyCall call{c.turnedAway, c.code, c.answer};
    EXPECT_EQ(patience.Call(call), c.result);
    if (c.made > 0) {
      EXPECT_EQ(call.made, c.made);
    }
    EXPECT_EQ(clock.now - Clock::time_point{}, c.waited);
    for (const Clock::duration wait : clock.waits) {
      EXPECT_GT(wait, 0s);
      EXPECT_LE(wait, 1s);
    }
  }
}

TEST(BusyPatience, OnceThePatienceIsOverTheNextCallTurnedAwayIsGivenUpAtOnceUntilOneIsTaken) {
  MadeUpTime clock;
  BusyPatience patience({}, clock.time());
  BusyCall forGood{1000000, RPC_E_SERVERCALL_RETRYLATER};
  ASSERT_EQ(patience.Call(forGood), static_cast<HRESULT>(code::kTurnedAway));
  const Clock::time_point spent = clock.now;

  BusyCall next{1000000, RPC_E_CALL_REJECTED};
  EXPECT_EQ(patience.Call(next), static_cast<HRESULT>(code::kTurnedAway));
  EXPECT_EQ(next.made, 1);
  EXPECT_EQ(clock.now, spent);

  // A call taken: the application is no longer held busy.
  BusyCall taken{0, RPC_E_CALL_REJECTED};
  EXPECT_EQ(patience.Call(taken), S_OK);
  BusyCall later{2, RPC_E_CALL_REJECTED};
  EXPECT_EQ(patience.Call(later), S_OK);
  EXPECT_EQ(later.made, 3);
}

// COM registers the filter in a single-threaded apartment only.
class Apartment : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { ::CoUninitialize(); }

  // The filter registered in this apartment, if any (left registered).
  static IMessageFilter* Registered() {
    IMessageFilter* filter = nullptr;
    if (FAILED(::CoRegisterMessageFilter(nullptr, &filter))) return nullptr;
    IMessageFilter* none = nullptr;
    if (filter) {
      EXPECT_TRUE(SUCCEEDED(::CoRegisterMessageFilter(filter, &none)));
      EXPECT_EQ(none, nullptr);
      filter->Release();  // the apartment holds its own reference again
    }
    return filter;
  }
};

TEST_F(Apartment, TheFilterIsRegisteredForTheLifeOfItsRegistrationAndAnswersWithThePatience) {
  MadeUpTime clock;
  auto patience = std::make_shared<BusyPatience>(office::CallBounds{}, clock.time());
  {
    const MessageFilterRegistration registration(patience);
    ASSERT_TRUE(registration.registered());
    IMessageFilter* const filter = Registered();
    ASSERT_NE(filter, nullptr);

    EXPECT_EQ(filter->HandleInComingCall(CALLTYPE_TOPLEVEL, nullptr, 0, nullptr), DWORD{SERVERCALL_ISHANDLED});
    EXPECT_EQ(filter->MessagePending(nullptr, 5000, PENDINGTYPE_TOPLEVEL), DWORD{PENDINGMSG_WAITDEFPROCESS});

    // COM's question, with the time since the call was made: the wait in
    // milliseconds, then -1 (cancel) once the call has been turned away for
    // the busy ceiling. Both kinds of refusal are asked again.
    struct Question {
      Clock::duration at;
      DWORD elapsedMs;
      DWORD rejectType;
      DWORD answer;
    };
    const std::vector<Question> questions = {
        {0s, 0, SERVERCALL_RETRYLATER, 100},
        {1s, 1000, SERVERCALL_REJECTED, 100},
        {20s, 20000, SERVERCALL_RETRYLATER, 1000},
        {299700ms, 299700, SERVERCALL_RETRYLATER, 300},
        {300s, 300000, SERVERCALL_RETRYLATER, ~DWORD{0}},
    };
    for (const Question& q : questions) {
      SCOPED_TRACE(q.elapsedMs);
      clock.now = Clock::time_point{} + q.at;
      EXPECT_EQ(filter->RetryRejectedCall(nullptr, q.elapsedMs, q.rejectType), q.answer);
    }
    // The call COM cancelled fails with RPC_E_CALL_REJECTED: given up at
    // once, the patience being over.
    BusyCall cancelled{1, RPC_E_CALL_REJECTED};
    EXPECT_EQ(patience->Call(cancelled), static_cast<HRESULT>(code::kTurnedAway));
    EXPECT_EQ(cancelled.made, 1);
  }
  EXPECT_EQ(Registered(), nullptr);
}

TEST(MessageFilterRegistration, AThreadWithoutASingleThreadedApartmentRegistersNothing) {
  ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  {
    const MessageFilterRegistration registration(std::make_shared<BusyPatience>());
    EXPECT_FALSE(registration.registered());
  }
  ::CoUninitialize();
}

}  // namespace
}  // namespace spc::win32
