// The workbook loaded ahead: while the user is still in the Open dialog, the
// workbook that the dialog names (selected in its list, or typed in full) is
// loaded hidden, with its macros off, so that the choice only has to show it.
// One that is not chosen in the end is closed again, without a trace.
//
// This class says what to do, given what the dialog names and what the
// steps gave; its adapter (libreoffice/workbook_preload.h) reads the file,
// loads and closes the workbook, and reports back. One step at a time: a read
// of the file (its presence and its encryption, off the launcher's thread),
// the load, or the close of a workbook loaded ahead that is named no more.
#pragma once

#include <chrono>
#include <string>

namespace spc::office {

class WorkbookAhead {
 public:
  using Clock = std::chrono::steady_clock;

  struct Step {
    enum class Kind {
      kNone,
      kRead,     // read `path`: is it a workbook, and how is it encrypted
      kLoad,     // load `path`, read just now, hidden and with macros off
      kDiscard,  // close `path`, loaded ahead, unless somebody has shown it
    };
    Kind kind = Kind::kNone;
    std::u16string path;
    bool operator==(const Step&) const = default;
  };

  // How long the dialog must name the same file before it is read: a user
  // who walks through the list with the arrow keys held down loads nothing
  // on the way.
  static constexpr std::chrono::milliseconds kSettle{50};

  explicit WorkbookAhead(Clock::duration settle = kSettle) : settle_(settle) {}

  // Whether `path` names a workbook that is worth loading ahead: a full
  // path that ends in ".xls" (in any case), as the dialog's filter lists.
  static bool Candidate(const std::u16string& path);

  // The dialog names `named` now (empty: nothing, or a folder). What to do;
  // nothing while a step is under way.
  Step Tick(const std::u16string& named, Clock::time_point now);

  // The read of the step's path ended: `workbook` when it is a file that
  // could be loaded.
  void Read(bool workbook);
  // The load ended: `loaded` when a workbook was loaded hidden (not when it
  // failed, or when the office already had it open).
  void Loaded(bool loaded);
  // The workbook loaded ahead was closed, or left to whoever showed it; or,
  // `held` when another launcher was opening it then, it is still there.
  void Discarded(bool held = false);

  // Whether a step is under way: its end is waited for before the choice.
  bool busy() const { return busy_ != Step::Kind::kNone; }
  // The path loaded ahead, if any.
  const std::u16string& loaded() const { return loaded_; }

  // Once the user has chosen `chosen` (empty: nothing) and no step is under
  // way: the workbook loaded ahead is kept when it is the one chosen, else
  // closed (a kDiscard step); nothing more is loaded ahead.
  Step Choose(const std::u16string& chosen);

 private:
  Clock::duration settle_;
  std::u16string named_;
  Clock::time_point namedSince_{};
  Step::Kind busy_ = Step::Kind::kNone;
  std::u16string busyPath_;
  // Read, waiting for its load.
  std::u16string read_;
  std::u16string loaded_;
  // Tried and not loaded: not tried again while it stays named.
  std::u16string refused_;
  bool chosen_ = false;
};

}  // namespace spc::office
