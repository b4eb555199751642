#include "platform/office_rules/question_keeper.h"

namespace spc::office {

QuestionKeeper::Decision QuestionKeeper::Look(Clock::time_point now, const QuestionScene& scene) {
  looked_ = true;
  lastLook_ = now;
  // The first look after the dialog closed.
  if (!scene.choosing && wasChoosing_) closedAt_ = now;
  wasChoosing_ = scene.choosing;
  // Who held the keyboard before this look.
  const Keyboard holder = nowhereSince_ && now - *nowhereSince_ >= typingPause_ ? Keyboard::kNowhere : holder_;
  Decision decision;
  if (scene.question == 0) {
    // Gone: the keyboard goes back, unless the user was in another
    // program's window.
    if (question_ != 0 && holder != Keyboard::kElsewhere) decision.move = KeyboardMove::kBack;
    question_ = 0;
  } else {
    decision = Asked(now, scene, holder);
  }
  if (scene.keyboard != Keyboard::kNowhere) {
    holder_ = scene.keyboard;
    nowhereSince_.reset();
  } else if (!nowhereSince_) {
    nowhereSince_ = now;
  }
  return decision;
}

QuestionKeeper::Decision QuestionKeeper::Asked(Clock::time_point now, const QuestionScene& scene, Keyboard holder) {
  if (scene.question != question_) {
    // A new question (or another window of the office's) shows.
    question_ = scene.question;
    since_ = now;
    userTookIt_ = broughtForward_ = attention_ = false;
  }
  const bool appearing = now - since_ <= typingPause_;
  const bool tookKeyboard = scene.keyboard == Keyboard::kQuestion && holder != Keyboard::kQuestion;

  if (scene.choosing) {
    // The question stays shown, under the dialog, so that a user who looks
    // sees that the office asks something.
    if (scene.keyboard != Keyboard::kQuestion || userTookIt_) return {true, KeyboardMove::kStay};
    if (appearing && !userTookIt_) return {true, KeyboardMove::kToDialog};
    // Not as it showed: the user brought it forward.
    userTookIt_ = true;
    return {true, KeyboardMove::kStay};
  }

  switch (scene.keyboard) {
    case Keyboard::kQuestion:
      // It took the keyboard from another program's window as it showed.
      if (appearing && tookKeyboard && holder == Keyboard::kElsewhere) {
        return {true, KeyboardMove::kToOtherProgram};
      }
      return {true, KeyboardMove::kStay};
    case Keyboard::kElsewhere:
      // The user works in another program: the question waits for them.
      if (attention_) return {true, KeyboardMove::kStay};
      attention_ = true;
      return {true, KeyboardMove::kAskForAttention};
    case Keyboard::kLauncher:
    case Keyboard::kNowhere:
      break;
  }
  if (broughtForward_) return {true, KeyboardMove::kStay};
  // Not as soon as it shows or the dialog closes, nor while the user types
  // on.
  if (now - since_ < typingPause_ || now - closedAt_ < typingPause_ || now - scene.lastKey < typingPause_) {
    return {true, KeyboardMove::kStay};
  }
  broughtForward_ = true;
  return {true, KeyboardMove::kToQuestion};
}

}  // namespace spc::office
