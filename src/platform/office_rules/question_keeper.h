// Who has the keyboard while the starting office asks its user a question (a
// profile locked elsewhere, a warning): the rule, fed with what the desktop
// shows and the time, answering where the keyboard goes. No X11 here:
// qt/office_questions_x11.h looks at the display and moves the keyboard as
// this says.
//
// While the launcher's Open dialog is up, the user may be typing without
// looking: the question stays under the dialog, and should it take the
// keyboard (a window manager gives a new window the keyboard), the keyboard
// goes straight back to the dialog. Once the dialog is closed, the question
// comes forward with the keyboard, but not before it has been up for
// `typingPause` and the user has typed nothing into the launcher's windows
// for as long: keys typed right after the choice are not to answer it. Once
// the question is gone, the keyboard goes back where it was.
#pragma once

#include <chrono>
#include <cstdint>

namespace spc::office {

using Clock = std::chrono::steady_clock;

// A top-level window of the desktop; 0 for none.
using WindowId = std::uint32_t;

// Where the keyboard is.
enum class Keyboard {
  kLauncher,   // a window of the launcher's (its full-screen window, the Open dialog)
  kQuestion,   // a window of the office's
  kElsewhere,  // another program's window
  kNowhere,    // no window has it
};

// What the desktop shows at one look.
struct QuestionScene {
  // The office's top-most shown top-level window: its question.
  WindowId question = 0;
  // The launcher's Open dialog is up.
  bool choosing = false;
  Keyboard keyboard = Keyboard::kLauncher;
  // When the user last typed into the launcher's windows.
  Clock::time_point lastKey{};
};

// Where the keyboard goes after a look.
enum class KeyboardMove {
  kStay,
  kToDialog,    // back to the Open dialog, at once
  kToQuestion,  // the question raised above the launcher's window, with the keyboard
  kBack,        // the question is gone: to the dialog if it is up, else to the launcher's widget that had it
};

class QuestionKeeper {
 public:
  static constexpr Clock::duration kTypingPause = std::chrono::seconds(1);

  explicit QuestionKeeper(Clock::duration typingPause = kTypingPause) : typingPause_(typingPause) {}

  struct Decision {
    // Whether the office asks its user something now.
    bool asking = false;
    KeyboardMove move = KeyboardMove::kStay;
  };
  Decision Look(Clock::time_point now, const QuestionScene& scene);

  // Whether a launcher's window that loses the keyboard now is to be looked
  // at at once (rather than at the next look): while the office starts,
  // which it does while it is looked at.
  bool Watching(Clock::time_point now) const { return looked_ && now - lastLook_ <= typingPause_; }

 private:
  Clock::duration typingPause_;
  bool looked_ = false;
  Clock::time_point lastLook_{};
  // Whether a question was up at the last look.
  bool asked_ = false;
  // The question last brought forward, and the one waiting to be, since when.
  WindowId shown_ = 0;
  WindowId pending_ = 0;
  Clock::time_point pendingSince_{};
};

}  // namespace spc::office
