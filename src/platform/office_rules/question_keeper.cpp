#include "platform/office_rules/question_keeper.h"

namespace spc::office {

QuestionKeeper::Decision QuestionKeeper::Look(Clock::time_point now, const QuestionScene& scene) {
  looked_ = true;
  lastLook_ = now;
  if (scene.question == 0) {
    const bool wasAsked = asked_;
    asked_ = false;
    shown_ = pending_ = 0;
    return {false, wasAsked ? KeyboardMove::kBack : KeyboardMove::kStay};
  }
  asked_ = true;
  if (scene.choosing) {
    // The question waits under the dialog; it stays shown, so that a user
    // who looks sees that the office asks something.
    shown_ = pending_ = 0;
    return {true, scene.keyboard == Keyboard::kQuestion ? KeyboardMove::kToDialog : KeyboardMove::kStay};
  }
  if (scene.question == shown_) return {true, KeyboardMove::kStay};
  if (scene.question != pending_) {
    pending_ = scene.question;
    pendingSince_ = now;
  }
  // Not as soon as the dialog closes, nor while the user types on.
  if (now - pendingSince_ < typingPause_ || now - scene.lastKey < typingPause_) return {true, KeyboardMove::kStay};
  shown_ = scene.question;
  return {true, KeyboardMove::kToQuestion};
}

}  // namespace spc::office
