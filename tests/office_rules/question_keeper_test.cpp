// Where the keyboard goes while the starting office asks its user something,
// look by look on a made-up clock.
#include "platform/office_rules/question_keeper.h"

#include <gtest/gtest.h>

#include <vector>

namespace spc::office {
namespace {

using namespace std::chrono_literals;
using Move = KeyboardMove;

constexpr WindowId kQuestion = 7;
constexpr WindowId kOtherQuestion = 8;

struct Look {
  Clock::duration at;
  QuestionScene scene;  // lastKey: relative to t0
  bool asking;
  Move move;
};

void Play(const char* what, const std::vector<Look>& looks) {
  SCOPED_TRACE(what);
  const Clock::time_point t0 = Clock::time_point{} + 1h;
  QuestionKeeper keeper;
  for (const Look& look : looks) {
    SCOPED_TRACE(testing::Message() << "the look at "
                                    << std::chrono::duration_cast<std::chrono::milliseconds>(look.at).count() << " ms");
    QuestionScene scene = look.scene;
    scene.lastKey = t0 + (look.scene.lastKey - Clock::time_point{});
    const QuestionKeeper::Decision decision = keeper.Look(t0 + look.at, scene);
    EXPECT_EQ(decision.asking, look.asking);
    EXPECT_EQ(decision.move, look.move);
  }
}

// A scene: the question shown (or not), the dialog up (or not), where the
// keyboard is, and the user's last key, relative to the first look.
QuestionScene Scene(WindowId question, bool choosing, Keyboard keyboard, Clock::duration lastKey = -1h) {
  return {question, choosing, keyboard, Clock::time_point{} + lastKey};
}

TEST(QuestionKeeper, WhileTheUserChoosesTheDialogKeepsTheKeyboard) {
  Play("the question shows under the dialog",
       {{0ms, Scene(0, true, Keyboard::kLauncher), false, Move::kStay},
        {100ms, Scene(kQuestion, true, Keyboard::kLauncher), true, Move::kStay},
        {200ms, Scene(kQuestion, true, Keyboard::kLauncher), true, Move::kStay}});
  Play("the window manager gives the new question the keyboard",
       {{0ms, Scene(kQuestion, true, Keyboard::kQuestion), true, Move::kToDialog},
        {100ms, Scene(kQuestion, true, Keyboard::kLauncher), true, Move::kStay}});
  Play("the question goes while the dialog is up",
       {{0ms, Scene(kQuestion, true, Keyboard::kLauncher), true, Move::kStay},
        {100ms, Scene(0, true, Keyboard::kLauncher), false, Move::kBack},
        {200ms, Scene(0, true, Keyboard::kLauncher), false, Move::kStay}});
}

TEST(QuestionKeeper, OnceChosenTheQuestionComesForwardWhenTheUserHasPausedASecond) {
  Play("chosen while it was up, no key since",
       {{0ms, Scene(kQuestion, true, Keyboard::kLauncher), true, Move::kStay},
        {500ms, Scene(kQuestion, false, Keyboard::kLauncher), true, Move::kStay},
        {1400ms, Scene(kQuestion, false, Keyboard::kLauncher), true, Move::kStay},
        {1500ms, Scene(kQuestion, false, Keyboard::kLauncher), true, Move::kToQuestion},
        {1600ms, Scene(kQuestion, false, Keyboard::kQuestion), true, Move::kStay}});
  Play("the user types on after the choice",
       {{0ms, Scene(kQuestion, false, Keyboard::kLauncher, 0ms), true, Move::kStay},
        {1000ms, Scene(kQuestion, false, Keyboard::kLauncher, 900ms), true, Move::kStay},
        {1800ms, Scene(kQuestion, false, Keyboard::kLauncher, 900ms), true, Move::kStay},
        {1900ms, Scene(kQuestion, false, Keyboard::kLauncher, 900ms), true, Move::kToQuestion}});
  Play("another question replaces the first",
       {{0ms, Scene(kQuestion, false, Keyboard::kLauncher), true, Move::kStay},
        {1000ms, Scene(kQuestion, false, Keyboard::kLauncher), true, Move::kToQuestion},
        {1100ms, Scene(kOtherQuestion, false, Keyboard::kQuestion), true, Move::kStay},
        {2100ms, Scene(kOtherQuestion, false, Keyboard::kQuestion), true, Move::kToQuestion}});
  Play("answered: the keyboard goes back",
       {{0ms, Scene(kQuestion, false, Keyboard::kLauncher), true, Move::kStay},
        {1000ms, Scene(kQuestion, false, Keyboard::kLauncher), true, Move::kToQuestion},
        {5000ms, Scene(0, false, Keyboard::kNowhere), false, Move::kBack}});
}

TEST(QuestionKeeper, ALostKeyboardIsLookedAtAtOnceOnlyWhileTheOfficeIsLookedAt) {
  QuestionKeeper keeper;
  const Clock::time_point t0 = Clock::time_point{} + 1h;
  EXPECT_FALSE(keeper.Watching(t0));
  (void)keeper.Look(t0, Scene(0, true, Keyboard::kLauncher));
  EXPECT_TRUE(keeper.Watching(t0 + 500ms));
  EXPECT_FALSE(keeper.Watching(t0 + 1500ms)) << "the office has answered: nobody looks any more";
}

}  // namespace
}  // namespace spc::office
