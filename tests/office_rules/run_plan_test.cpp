// Whole runs on a made-up clock: what the office did, what the run gave up
// on, and what the plan then says to do with the office the run started,
// from the give-up to the last step of the end.
#include "platform/office_rules/run_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace spc::office {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Reason = OfficeStart::Reason;

// Gives the words the expected log strings are written in. The trailing return covers a value
// outside the enumerators, which the switch does not.
const char* Say(RunPlan::OnGiveUp onGiveUp) {
  switch (onGiveUp) {
    case RunPlan::OnGiveUp::kNothing:
      return "nothing";
    case RunPlan::OnGiveUp::kLeave:
      return "leave";
    case RunPlan::OnGiveUp::kEnd:
      return "end";
  }
  return "?";
}

// Does the same for the end's steps: "ask" stands for kAskWhatItHolds and "ask afresh" for
// kAskAfresh.
const char* Say(AtEnd step) {
  switch (step) {
    case AtEnd::kLeave:
      return "leave";
    case AtEnd::kAskWhatItHolds:
      return "ask";
    case AtEnd::kAskAfresh:
      return "ask afresh";
    case AtEnd::kTerminate:
      return "terminate";
    case AtEnd::kEnd:
      return "end";
  }
  return "?";
}

// What the office does at the end when the plan asks it.
struct AtTheEnd {
  // The defaults describe an office that is gone, was neither loading nor opening anything, would
  // reconnect, holds nothing and ends when asked. Each case overrides only what it needs.
  EndSight sight;
  bool loadUnderWay = false;
  bool openedWorkbook = false;
  bool freshConnection = true;
  Holding holding = Holding::kNothing;
  bool endsWhenAsked = true;
};

// A run as the adapter drives the plan, written down as it goes: each
// give-up with what it does to the started soffice, then the end's steps.
class ScriptedRun {
 public:
  ScriptedRun() : now_(Clock::time_point{} + seconds(1000)) {}

  ScriptedRun& Start() {
    plan_.Started(now_);
    return *this;
  }
  // Time passes while the adapter looks at the starting office, as often as
  // it does (each look may spend the budget).
  ScriptedRun& Wait(Clock::duration length) {
    // Advances in steps of 100 ms, clipping the last one to until, and looks at each step.
    // Wait(seconds(61)) thus makes 610 looks, and the give-up is logged at the first look for
    // which Expire reports the budget spent.
    for (const Clock::time_point until = now_ + length; now_ < until;) {
      now_ = std::min(until, now_ + milliseconds(100));
      // Once the run has given up, time still passes but nothing is looked at, so the give-up is
      // logged only once.
      if (plan_.start().givenUp()) continue;
      plan_.start().Look(now_);
      if (plan_.start().Expire(now_)) GiveUp(Reason::kNoAnswerInTime);
    }
    return *this;
  }
  ScriptedRun& Asks(bool asking) {
    // The time goes with the flag so the start can leave the span the question was up out of its
    // budget; the 90 s question case relies on this.
    plan_.start().Asked(asking, now_);
    return *this;
  }
  ScriptedRun& HandsOver() {
    // Exited with success means the started soffice handed over to an office already running.
    plan_.start().Exited(true, now_);
    return *this;
  }
  // false stands for an answer from an office the run did not start.
  ScriptedRun& Answers(bool theStartedOne = true) {
    plan_.Answered(theStartedOne);
    return *this;
  }
  // The dialog names a workbook of the launcher's for a while: whether the
  // plan has it read then (the load ahead's first step), or nothing.
  ScriptedRun& Names() {
    // The path is only something for Ahead to be given; the same one is named on both calls.
    const std::u16string workbook = u"/home/u/a.xls";
    (void)plan_.Ahead(workbook, now_);
    now_ += milliseconds(100);
    const bool read = plan_.Ahead(workbook, now_).kind == WorkbookAhead::Step::Kind::kRead;
    log_ += read ? "ahead: read; " : "ahead: nothing; ";
    return *this;
  }
  ScriptedRun& GiveUp(Reason reason) {
    // The plan's GiveUp tells what to do with the started soffice; the log puts the reason's
    // description beside it.
    log_ += "give up (" + std::string(Describe(reason)) + "): " + Say(plan_.GiveUp(reason)) + "; ";
    return *this;
  }
  // The adapter's end: each step's outcome, as the office gives it, gives
  // the next.
  std::string End(const AtTheEnd& office) {
    // Only loadUnderWay and openedWorkbook are set here; the rest of the office's end is fed in
    // step by step below.
    RunRecord record;
    record.loadUnderWay = office.loadUnderWay;
    record.openedWorkbook = office.openedWorkbook;
    log_ += "end:";
    // Each step asks the office, and its answer taken from AtTheEnd picks the next step, until
    // kLeave or kEnd. With the defaults, kLeftOnASignal runs ask afresh, reconnects, asks, holds
    // nothing, terminates, ends when asked, and leaves.
    for (AtEnd step = plan_.End(office.sight, record);;) {
      log_ += std::string(" ") + Say(step);
      switch (step) {
        case AtEnd::kLeave:
        case AtEnd::kEnd:
          return log_;
        case AtEnd::kAskAfresh:
          step = plan_.AfterFreshConnection(office.freshConnection);
          break;
        case AtEnd::kAskWhatItHolds:
          step = plan_.AfterAsking(office.holding);
          break;
        case AtEnd::kTerminate:
          step = plan_.AfterTerminate(office.endsWhenAsked);
          break;
      }
    }
  }

 private:
  // The cases that wait 61 s, or 16 s after a hand-over, expect these default bounds to be spent
  // by then.
  RunPlan plan_{StartBounds{}};
  Clock::time_point now_;
  std::string log_;
};

TEST(RunPlan, EachRunEndsWithWhatThePlanSaysOfTheOffice) {
  struct Case {
    const char* what;
    std::function<std::string(ScriptedRun&)> run;
    const char* expected;
  };
  // kConnected still has the run's connection. kNotConnected runs without one and is left in every
  // case here. kGone is EndSight{}, with nothing left running.
  constexpr EndSight kConnected{.stillRuns = true, .connected = true};
  // These two differ only in how long the office had been silent when it was given up: after 60 s
  // of silence it is left alone, while after 200 ms it is asked afresh.
  constexpr EndSight kGivenUpInSilence{.stillRuns = true, .silentWhenGivenUp = seconds(60)};
  constexpr EndSight kLeftOnASignal{.stillRuns = true, .silentWhenGivenUp = milliseconds(200)};
  constexpr EndSight kNotConnected{.stillRuns = true};
  constexpr EndSight kGone{};
  const std::vector<Case> cases = {
      // The office the run started, answering.
      {"started, answers, the user's workbook opened",
       [&](ScriptedRun& r) {
         // The user's workbook is open in it, so it is left running without being asked what it
         // holds.
         return r.Start().Wait(seconds(3)).Answers().End({.sight = kConnected, .openedWorkbook = true});
       },
       "end: leave"},
      {"started, answers, the user cancels: it holds nothing and ends when asked",
       [&](ScriptedRun& r) { return r.Start().Wait(seconds(3)).Answers().End({.sight = kConnected}); },
       "end: ask terminate leave"},
      {"started, answers, holds nothing, does not end when asked",
       [&](ScriptedRun& r) { return r.Start().Answers().End({.sight = kConnected, .endsWhenAsked = false}); },
       "end: ask terminate end"},
      {"started, answers, the user opened documents in it meanwhile",
       [&](ScriptedRun& r) { return r.Start().Answers().End({.sight = kConnected, .holding = Holding::kDocuments}); },
       "end: ask leave"},
      {"started, answers, cannot say what it holds when asked",
       [&](ScriptedRun& r) { return r.Start().Answers().End({.sight = kConnected, .holding = Holding::kUnknown}); },
       "end: ask leave"},
      // Before it answered.
      {"started, no answer in the budget: ended at the give-up",
       [&](ScriptedRun& r) { return r.Start().Wait(seconds(61)).End({.sight = kGone}); },
       "give up (no answer on the pipe in time): end; end: leave"},
      {"started, its question on screen 90 s, then answers: its user's time is not the budget's",
       [&](ScriptedRun& r) {
         // 97 s pass in all, yet the question was up for 90 of them, so the budget is not spent
         // and no give-up is logged.
         return r.Start()
             .Wait(seconds(5))
             .Asks(true)
             .Wait(seconds(90))
             .Asks(false)
             .Wait(seconds(2))
             .Answers()
             .End({.sight = kConnected, .openedWorkbook = true});
       },
       "end: leave"},
      {"started, the launcher ends before it answers",
       [&](ScriptedRun& r) { return r.Start().Wait(seconds(2)).GiveUp(Reason::kEnding).End({.sight = kGone}); },
       "give up (the launcher is ending): end; end: leave"},
      {"started, the soffice ends before it answers",
       [&](ScriptedRun& r) { return r.Start().GiveUp(Reason::kEndedBeforeAnswer).End({.sight = kGone}); },
       "give up (the office ended before it answered): end; end: leave"},
      // Given up after it answered: whatever gave up, it is left to the end.
      {"started, answers, frozen while loading the user's workbook",
       [&](ScriptedRun& r) {
         // After an answer, any give-up is kLeave, and the end leaves the office too, loading or
         // not.
         return r.Start()
             .Answers()
             .GiveUp(Reason::kStoppedAnswering)
             .End({.sight = kGivenUpInSilence, .loadUnderWay = true});
       },
       "give up (the office stopped answering): leave; end: leave"},
      {"started, answers, frozen while the user chooses: it cannot say what it holds",
       [&](ScriptedRun& r) {
         return r.Start().Answers().GiveUp(Reason::kStoppedAnswering).End({.sight = kGivenUpInSilence});
       },
       "give up (the office stopped answering): leave; end: leave"},
      {"started, answers, busy without progress",
       [&](ScriptedRun& r) {
         return r.Start()
             .Answers()
             .GiveUp(Reason::kBusy)
             .End({.sight = {.stillRuns = true, .silentWhenGivenUp = seconds(300)}});
       },
       "give up (the office stayed busy without progress): leave; end: leave"},
      {"started, answers, its connection lost, then the launcher ends",
       [&](ScriptedRun& r) { return r.Start().Answers().GiveUp(Reason::kEnding).End({.sight = kNotConnected}); },
       "give up (the launcher is ending): leave; end: leave"},
      {"started, answers, a call left on a signal while it answered: asked afresh, holds nothing",
       [&](ScriptedRun& r) { return r.Start().Answers().GiveUp(Reason::kEnding).End({.sight = kLeftOnASignal}); },
       "give up (the launcher is ending): leave; end: ask afresh ask terminate leave"},
      {"started, answers, a call left on a signal: no new connection in time",
       [&](ScriptedRun& r) {
         // No new connection comes after ask afresh, so the office is left without being asked
         // what it holds.
         return r.Start().Answers().GiveUp(Reason::kEnding).End({.sight = kLeftOnASignal, .freshConnection = false});
       },
       "give up (the launcher is ending): leave; end: ask afresh leave"},
      {"started, answers, then gone by itself",
       [&](ScriptedRun& r) { return r.Start().Answers().End({.sight = kGone}); }, "end: leave"},
      // Offices that are not the run's.
      {"the user's office answers, none started",
       [&](ScriptedRun& r) { return r.Answers(false).GiveUp(Reason::kStoppedAnswering).End({.sight = kConnected}); },
       "give up (the office stopped answering): nothing; end: leave"},
      {"started, hands over to the user's running office, which answers",
       [&](ScriptedRun& r) {
         // After the hand-over the answer is another office's, so the run has nothing of its own
         // to end.
         return r.Start().Wait(seconds(1)).HandsOver().Wait(seconds(1)).Answers(false).End({.sight = kConnected});
       },
       "end: leave"},
      {"started, hands over to an office that never answers",
       [&](ScriptedRun& r) { return r.Start().HandsOver().Wait(seconds(16)).End({.sight = kGone}); },
       "give up (no answer on the pipe in time): nothing; end: leave"},
      {"started, but the user's office took the pipe and answers",
       [&](ScriptedRun& r) {
         // The office was started, yet the answer came from the user's office, so the give-up does
         // nothing to the started soffice.
         return r.Start().Wait(seconds(1)).Answers(false).GiveUp(Reason::kEnding).End({.sight = kConnected});
       },
       "give up (the launcher is ending): nothing; end: leave"},
      {"the user's office would open the pipe to others",
       [&](ScriptedRun& r) { return r.GiveUp(Reason::kUnsafeOffice).End({.sight = kGone}); },
       "give up (the user's running office opens the pipe to others): nothing; end: leave"},
      // The load ahead, only over a connection the run keeps.
      {"started, the dialog names a workbook: nothing loaded ahead until the office answers",
       [&](ScriptedRun& r) { return r.Start().Names().Answers().Names().End({.sight = kConnected}); },
       "ahead: nothing; ahead: read; end: ask terminate leave"},
      {"the user's office answers, none started: the workbook named is loaded ahead in it",
       [&](ScriptedRun& r) { return r.Answers(false).Names().End({.sight = kNotConnected}); },
       "ahead: read; end: leave"},
      {"started, answers, its connection given up in silence: nothing more loaded ahead",
       [&](ScriptedRun& r) {
         // The run gave up before the workbook was named, so Ahead gives no read, even over a
         // connection that had answered.
         return r.Start().Answers().GiveUp(Reason::kStoppedAnswering).Names().End({.sight = kGivenUpInSilence});
       },
       "give up (the office stopped answering): leave; ahead: nothing; end: leave"},
      {"the user's office answers, then the launcher is to end: nothing more loaded ahead",
       [&](ScriptedRun& r) { return r.Answers(false).GiveUp(Reason::kEnding).Names().End({.sight = kNotConnected}); },
       "give up (the launcher is ending): nothing; ahead: nothing; end: leave"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh run, so no log, clock or plan carries over between rows.
    ScriptedRun run;
    EXPECT_EQ(c.run(run), c.expected);
  }
}

// The second GiveUp still returns kLeave, yet the reason kept is the first one given.
TEST(RunPlan, TheFirstReasonToGiveUpIsKept) {
  RunPlan plan;
  plan.Started(Clock::time_point{});
  plan.Answered(true);
  EXPECT_EQ(plan.GiveUp(Reason::kStoppedAnswering), RunPlan::OnGiveUp::kLeave);
  EXPECT_EQ(plan.GiveUp(Reason::kEnding), RunPlan::OnGiveUp::kLeave);
  EXPECT_EQ(plan.start().reason(), Reason::kStoppedAnswering);
}

}  // namespace
}  // namespace spc::office
