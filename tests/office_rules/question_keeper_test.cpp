// Where the keyboard goes while the starting office asks its user something,
// look by look on a made-up clock.
#include "platform/office_rules/question_keeper.h"

#include <gtest/gtest.h>

#include <vector>

namespace spc::office {
namespace {

using namespace std::chrono_literals;
using Move = KeyboardMove;

// Any two distinct nonzero ids will do. A scene with question 0 shows none, and the looks expect
// asking to be false there. The second id lets a test show a different question taking the first
// one's place.
constexpr WindowId kQuestion = 7;
constexpr WindowId kOtherQuestion = 8;

// One look of a played sequence: when it happens after t0, what the desktop shows then, and the
// decision expected from the keeper.
struct Look {
  Clock::duration at;
  QuestionScene scene;  // lastKey: relative to t0
  bool asking;
  Move move;
};

void Play(const char* what, const std::vector<Look>& looks) {
  SCOPED_TRACE(what);
  // t0 sits an hour past the clock's zero. The default lastKey of -1h in Scene, shifted by t0,
  // therefore lands at the zero point rather than before it.
  const Clock::time_point t0 = Clock::time_point{} + 1h;
  // A single keeper sees the looks in the listed order, so each expected move depends on the looks
  // before it.
  QuestionKeeper keeper;
  for (const Look& look : looks) {
    SCOPED_TRACE(testing::Message() << "the look at "
                                    << std::chrono::duration_cast<std::chrono::milliseconds>(look.at).count() << " ms");
    QuestionScene scene = look.scene;
    // Rebases the scene's lastKey, built from the clock's zero point, onto t0: a key at 900ms
    // becomes t0 + 900ms.
    scene.lastKey = t0 + (look.scene.lastKey - Clock::time_point{});
    const QuestionKeeper::Decision decision = keeper.Look(t0 + look.at, scene);
    EXPECT_EQ(decision.asking, look.asking);
    EXPECT_EQ(decision.move, look.move);
  }
}

// A scene: the question shown (or not), the dialog up (or not), where the
// keyboard is, and the user's last key, relative to the first look.
QuestionScene Scene(WindowId question, bool choosing, Keyboard keyboard, Clock::duration lastKey = -1h) {
  // This is aggregate initialization, so the order here must follow QuestionScene's members,
  // ending with lastKey.
  return {question, choosing, keyboard, Clock::time_point{} + lastKey};
}

constexpr Keyboard kLauncher = Keyboard::kLauncher;
constexpr Keyboard kInQuestion = Keyboard::kQuestion;
constexpr Keyboard kElsewhere = Keyboard::kElsewhere;
constexpr Keyboard kNowhere = Keyboard::kNowhere;

// While the dialog is up, a question that takes the keyboard as it shows is sent kToDialog: the
// first one at 0 ms, again at 600 ms, or another window at 5000 ms. One the user brings forward
// seconds later keeps the keyboard.
TEST(QuestionKeeper, WhileTheUserChoosesOnlyTheWindowManagersFocusOnTheQuestionIsUndone) {
  Play("the question shows under the dialog", {{0ms, Scene(0, true, kLauncher), false, Move::kStay},
                                               {100ms, Scene(kQuestion, true, kLauncher), true, Move::kStay},
                                               {200ms, Scene(kQuestion, true, kLauncher), true, Move::kStay}});
  Play("the window manager gives the new question the keyboard, again and again as it shows",
       {{0ms, Scene(kQuestion, true, kInQuestion), true, Move::kToDialog},
        {100ms, Scene(kQuestion, true, kLauncher), true, Move::kStay},
        {600ms, Scene(kQuestion, true, kInQuestion), true, Move::kToDialog},
        {700ms, Scene(kQuestion, true, kLauncher), true, Move::kStay}});
  // After the answer the keyboard shows nowhere at 9000 ms and goes kBack once. At 9100 ms it is
  // already in the launcher, so nothing more moves.
  Play("the user brings the question forward, answers it, and is back in the dialog",
       {{0ms, Scene(kQuestion, true, kLauncher), true, Move::kStay},
        {5000ms, Scene(kQuestion, true, kInQuestion), true, Move::kStay},
        {5100ms, Scene(kQuestion, true, kInQuestion), true, Move::kStay},
        {9000ms, Scene(0, true, kNowhere), false, Move::kBack},
        {9100ms, Scene(0, true, kLauncher), false, Move::kStay}});
  Play("the user brings it forward, then clicks back into the dialog, then into it again",
       {{0ms, Scene(kQuestion, true, kLauncher), true, Move::kStay},
        {3000ms, Scene(kQuestion, true, kInQuestion), true, Move::kStay},
        {4000ms, Scene(kQuestion, true, kLauncher), true, Move::kStay},
        {5000ms, Scene(kQuestion, true, kInQuestion), true, Move::kStay}});
  // The keyboard was elsewhere all along, so the answer moves nothing back.
  Play("answered with the mouse while the user writes in another program",
       {{0ms, Scene(kQuestion, true, kElsewhere), true, Move::kStay},
        {4000ms, Scene(0, true, kElsewhere), false, Move::kStay}});
  Play("another window of the office's shows: a question of its own",
       {{0ms, Scene(kQuestion, true, kLauncher), true, Move::kStay},
        {5000ms, Scene(kOtherQuestion, true, kInQuestion), true, Move::kToDialog}});
}

// With the dialog closed, the question comes forward one second after the later of the last key
// and the first look without the dialog. Closed at 500 ms gives 1500 ms, closed at 9100 ms gives
// 10100 ms, and a key at 900 ms gives 1900 ms.
TEST(QuestionKeeper, OnceChosenTheQuestionComesForwardWhenTheUserHasPausedASecond) {
  Play("chosen while it was up, no key since", {{0ms, Scene(kQuestion, true, kLauncher), true, Move::kStay},
                                                {500ms, Scene(kQuestion, false, kLauncher), true, Move::kStay},
                                                {1400ms, Scene(kQuestion, false, kLauncher), true, Move::kStay},
                                                {1500ms, Scene(kQuestion, false, kLauncher), true, Move::kToQuestion},
                                                {1600ms, Scene(kQuestion, false, kInQuestion), true, Move::kStay}});
  Play("up long before the dialog closed: a second after the dialog",
       {{0ms, Scene(kQuestion, true, kLauncher), true, Move::kStay},
        {9000ms, Scene(kQuestion, true, kLauncher), true, Move::kStay},
        {9100ms, Scene(kQuestion, false, kNowhere), true, Move::kStay},
        {10000ms, Scene(kQuestion, false, kNowhere), true, Move::kStay},
        {10100ms, Scene(kQuestion, false, kNowhere), true, Move::kToQuestion}});
  Play("the user types on after the choice",
       {{0ms, Scene(kQuestion, false, kLauncher, 0ms), true, Move::kStay},
        {1000ms, Scene(kQuestion, false, kLauncher, 900ms), true, Move::kStay},
        {1800ms, Scene(kQuestion, false, kLauncher, 900ms), true, Move::kStay},
        {1900ms, Scene(kQuestion, false, kLauncher, 900ms), true, Move::kToQuestion}});
  // A question that already holds the keyboard as it first shows is left there, with no move up to
  // 2000 ms.
  Play("the question takes the keyboard as it shows after the choice: it keeps it",
       {{0ms, Scene(0, false, kLauncher), false, Move::kStay},
        {100ms, Scene(kQuestion, false, kInQuestion), true, Move::kStay},
        {2000ms, Scene(kQuestion, false, kInQuestion), true, Move::kStay}});
  Play("answered: the keyboard goes back", {{0ms, Scene(kQuestion, false, kLauncher), true, Move::kStay},
                                            {1000ms, Scene(kQuestion, false, kLauncher), true, Move::kToQuestion},
                                            {1100ms, Scene(kQuestion, false, kInQuestion), true, Move::kStay},
                                            {5000ms, Scene(0, false, kNowhere), false, Move::kBack}});
}

// When another program has the keyboard, the question gets kAskForAttention once and then kStay.
// If the question grabs that keyboard as it shows, even through a short spell of nowhere, the move
// is kToOtherProgram.
TEST(QuestionKeeper, AnotherProgramsKeyboardIsNeverTaken) {
  Play("the user writes in another program when the question shows",
       {{0ms, Scene(0, false, kElsewhere), false, Move::kStay},
        {100ms, Scene(kQuestion, false, kElsewhere), true, Move::kAskForAttention},
        {5000ms, Scene(kQuestion, false, kElsewhere), true, Move::kStay},
        {9000ms, Scene(0, false, kElsewhere), false, Move::kStay}});
  Play("the question takes the other program's keyboard as it shows",
       {{0ms, Scene(0, false, kElsewhere), false, Move::kStay},
        {100ms, Scene(kQuestion, false, kInQuestion), true, Move::kToOtherProgram},
        {200ms, Scene(kQuestion, false, kElsewhere), true, Move::kAskForAttention}});
  Play("the question takes it, the desktop showing the keyboard nowhere for a moment between",
       {{0ms, Scene(0, false, kElsewhere), false, Move::kStay},
        {100ms, Scene(kQuestion, false, kNowhere), true, Move::kStay},
        {200ms, Scene(kQuestion, false, kInQuestion), true, Move::kToOtherProgram},
        {300ms, Scene(kQuestion, false, kElsewhere), true, Move::kAskForAttention}});
  Play("asking for attention, then taken by the window manager through a moment of nowhere",
       {{0ms, Scene(kQuestion, false, kElsewhere), true, Move::kAskForAttention},
        {100ms, Scene(kQuestion, false, kNowhere), true, Move::kStay},
        {200ms, Scene(kQuestion, false, kInQuestion), true, Move::kToOtherProgram}});
  // The keyboard is nowhere from 100 ms to 1200 ms, longer than the one-second pause. It then no
  // longer counts as the other program's, so the question keeps it.
  Play("the keyboard nowhere for longer than a pause: the question took it from nobody",
       {{0ms, Scene(0, false, kElsewhere), false, Move::kStay},
        {100ms, Scene(0, false, kNowhere), false, Move::kStay},
        {1200ms, Scene(kQuestion, false, kInQuestion), true, Move::kStay}});
  // Coming back to the launcher while the question is up brings the question forward at once.
  Play("the user comes back to the launcher: the question comes forward",
       {{0ms, Scene(kQuestion, false, kElsewhere), true, Move::kAskForAttention},
        {5000ms, Scene(kQuestion, false, kLauncher), true, Move::kToQuestion}});
  Play("the user goes from the question to another program, which keeps the keyboard",
       {{0ms, Scene(kQuestion, false, kLauncher), true, Move::kStay},
        {1000ms, Scene(kQuestion, false, kLauncher), true, Move::kToQuestion},
        {3000ms, Scene(kQuestion, false, kElsewhere), true, Move::kAskForAttention},
        {9000ms, Scene(kQuestion, false, kElsewhere), true, Move::kStay}});
}

// Nothing is watched before the first look. 500 ms after a look with no question the keyboard is
// still watched; 1500 ms after it, it no longer is.
TEST(QuestionKeeper, ALostKeyboardIsLookedAtAtOnceOnlyWhileTheOfficeIsLookedAt) {
  QuestionKeeper keeper;
  const Clock::time_point t0 = Clock::time_point{} + 1h;
  EXPECT_FALSE(keeper.Watching(t0));
  (void)keeper.Look(t0, Scene(0, true, kLauncher));
  EXPECT_TRUE(keeper.Watching(t0 + 500ms));
  EXPECT_FALSE(keeper.Watching(t0 + 1500ms)) << "the office has answered: nobody looks any more";
}

}  // namespace
}  // namespace spc::office
