// Who has the keyboard while the starting office asks its user a question (a
// profile locked elsewhere, a warning): the rule, fed with what the desktop
// shows and the time, answering where the keyboard goes. No X11 here:
// qt/office_questions_x11.h looks at the display and moves the keyboard as
// this says.
//
// The keeper undoes only what the window manager does when the question
// shows, never what the user does:
// - While the launcher's Open dialog is up, the user may be typing without
//   looking. A question that takes the keyboard as it shows (a window
//   manager gives a new window the keyboard) gives it straight back to the
//   dialog. A question the user brings forward later (Alt+Tab, a click)
//   keeps it until it is answered; the keyboard then goes back to the
//   dialog's file name.
// - Once the dialog is closed, the question comes forward with the keyboard
//   when the keyboard is in the launcher's windows or nowhere, but only once
//   the question has been up, the dialog closed, and the user typed nothing
//   into the launcher's windows for `typingPause`: keys typed right after the
//   choice are not to answer it. When the keyboard is in another program's
//   window, it stays there: the question asks for the user's attention the
//   standard way, and is waited for; should it take the keyboard as it
//   shows, the keyboard goes back to that window.
// - Once the question is gone, the keyboard goes back to the dialog if it is
//   up, else to the launcher's window, unless the user was in another
//   program's window then.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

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
  kToDialog,         // back to the Open dialog, at once
  kToQuestion,       // the question raised above the launcher's window, with the keyboard
  kToOtherProgram,   // back to the other program's window that had it before the question took it
  kAskForAttention,  // the question marked as asking for the user's attention; the keyboard stays
  kBack,             // the question is gone: to the dialog if it is up, else to the launcher's widget that had it
};

class QuestionKeeper {
 public:
  static constexpr Clock::duration kTypingPause = std::chrono::seconds(1);

  // `typingPause` also bounds the question's appearance: a question that has
  // the keyboard within it of showing took it as it showed.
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
  Decision Asked(Clock::time_point now, const QuestionScene& scene, Keyboard holder);

  Clock::duration typingPause_;
  bool looked_ = false;
  Clock::time_point lastLook_{};
  // Who held the keyboard at the last looks, and since when it has been
  // nowhere, if it is: a window manager that moves it from one window to
  // another may show it nowhere for a moment, which counts only once it has
  // lasted `typingPause`. Whether the dialog was up at the last look, and
  // when it was first seen closed.
  Keyboard holder_ = Keyboard::kLauncher;
  std::optional<Clock::time_point> nowhereSince_;
  bool wasChoosing_ = false;
  Clock::time_point closedAt_{};
  // The question up, since when, and what became of it.
  WindowId question_ = 0;
  Clock::time_point since_{};
  bool userTookIt_ = false;      // the user brought it forward while the dialog was up
  bool broughtForward_ = false;  // the keeper brought it forward after the choice
  bool attention_ = false;       // it asks for the user's attention
};

}  // namespace spc::office
