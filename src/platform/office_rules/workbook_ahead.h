// The workbook loaded ahead: while the user is still in the Open dialog, the
// workbook that the dialog names (selected in its list, or typed in full) is
// loaded hidden, with its macros off, so that the choice only has to show it.
// One that is not chosen in the end is closed again, without a trace.
//
// Only a workbook that is this launcher's own is loaded before it is chosen:
// one encrypted with the launcher's password, of a size that loads in a
// moment. Any other file the user merely walks past in the dialog (a
// colleague's workbook on a share, a file that only looks like a workbook,
// a large one) is never handed to the office unless it is chosen: the
// office's import filters do not meet it, and nobody else finds it locked
// meanwhile.
//
// This class, a part of the run's plan (run_plan.h), says what to do, given
// what the dialog names and what the steps gave; its adapter
// (libreoffice/workbook_preload.h) reads the file, loads and closes the
// workbook, and reports back. One step at a time: a read
// of the file (its presence and its encryption, off the launcher's thread),
// the load, or the close of a workbook loaded ahead that is named no more.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace spc::office {

// A file as the disk shows it: which file it is, how large, and when it was
// last written. A workbook whose stamp changed since it was loaded ahead is
// another workbook.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// What the read of a named file found (nothing at all: no regular file that
// can be read).
struct FileRead {
  // A compound file whose Workbook stream is a BIFF8 workbook's.
  bool workbook = false;
  // Encrypted with RC4, in either scheme.
  bool encrypted = false;
  // ...and the launcher's password opens it (its verifier says so).
  bool launchersPassword = false;
  FileStamp stamp;
};

class WorkbookAhead {
 public:
  using Clock = std::chrono::steady_clock;

  struct Step {
    enum class Kind {
      kNone,
      kRead,     // read `path`: is it a workbook, and how is it encrypted
      kLoad,     // load `path`, read just now, hidden and with macros off
      kDiscard,  // close `path`, loaded ahead, unless somebody has shown it
      // At the choice, for the step under way:
      kWait,     // it is the chosen workbook's: wait for its end, then Choose again
      kAbandon,  // it is another file's: not waited for; a read is given up,
                 // what a load loads is closed once it has (unless somebody
                 // has shown it), a close goes on; its outcome is not taken in
    };
    Kind kind = Kind::kNone;
    std::u16string path;
    bool operator==(const Step&) const = default;
  };

  // How long the dialog must name the same file before it is read: a user
  // who walks through the list with the arrow keys held down loads nothing
  // on the way.
  static constexpr std::chrono::milliseconds kSettle{50};

  // The largest workbook loaded ahead: one larger keeps the office busy for
  // longer than the user takes to choose.
  static constexpr std::uint64_t kLargest = std::uint64_t{32} << 20;

  explicit WorkbookAhead(Clock::duration settle = kSettle) : settle_(settle) {}

  // Whether a file so read is loaded before it is chosen: a workbook
  // encrypted with the launcher's password, no larger than kLargest.
  static bool WorthLoading(const std::optional<FileRead>& read);

  // Whether `path` names a workbook that is worth loading ahead: a full
  // path that ends in ".xls" (in any case), as the dialog's filter lists.
  static bool Candidate(const std::u16string& path);

  // The dialog names `named` now (empty: nothing, or a folder). What to do;
  // nothing while a step is under way.
  Step Tick(const std::u16string& named, Clock::time_point now);

  // The read of the step's path ended with `read` (nothing: no file).
  void Read(const std::optional<FileRead>& read);
  // The load ended: `loaded` when a workbook was loaded hidden (not when it
  // failed, or when the office already had it open).
  void Loaded(bool loaded);
  // The workbook loaded ahead was closed, or left to whoever showed it; or,
  // `held` when another launcher was opening it then, it is still there.
  void Discarded(bool held = false);

  // Whether a step is under way.
  bool busy() const { return busy_ != Step::Kind::kNone; }
  // The path loaded ahead, if any.
  const std::u16string& loaded() const { return loaded_; }

  // Once the user has chosen `chosen` (empty: nothing), whose file is now
  // `stamp` (nothing: not known): the workbook loaded ahead is kept when it
  // is the one chosen and its file has not changed since it was read, else
  // closed (a kDiscard step), and then loaded afresh by the open; nothing
  // more is loaded ahead. A step under way for the chosen workbook is waited
  // for (kWait, then Choose again once it has ended); one for another file
  // never holds the chosen open up, nor fails it (kAbandon).
  Step Choose(const std::u16string& chosen, const std::optional<FileStamp>& stamp = std::nullopt);

 private:
  Clock::duration settle_;
  std::u16string named_;
  Clock::time_point namedSince_{};
  Step::Kind busy_ = Step::Kind::kNone;
  std::u16string busyPath_;
  // Read, waiting for its load, and its file then.
  std::u16string read_;
  FileStamp readStamp_;
  FileStamp busyStamp_;
  std::u16string loaded_;
  FileStamp loadedStamp_;
  // Tried and not loaded: not tried again while it stays named.
  std::u16string refused_;
  bool chosen_ = false;
};

}  // namespace spc::office
