// What a run did to the office, kept by the run (not by its connection, which
// may be given up or made anew): the record the objects of the automation
// write as they load and open the user's workbook, and the rule that reads it
// at the end of the run to decide what becomes of the office.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

namespace spc::office {

struct RunRecord {
  // A load of the user's workbook was asked of the office and has not been
  // answered; it stays set when the call was given up in the middle of the
  // load, which goes on in the office. Set on the office's main thread.
  std::atomic<bool> loadUnderWay{false};
  // A workbook was opened (or found open) through the run: the office holds a
  // document of its user's.
  std::atomic<bool> openedWorkbook{false};
};

// What the run knows of the office when it ends.
struct EndFacts {
  // The run started an office, and that soffice stayed to be the office (it
  // did not hand over to one that already ran).
  bool startedIt = false;
  // That office still runs.
  bool stillRuns = false;
  // The run has a connection to it that was not given up.
  bool connected = false;
  // It answered on its pipe during the run (so the user may have opened
  // documents in it meanwhile).
  bool answered = false;
  // How long the office had given no sign of life when the run's connection
  // was given up (nothing: it never gave one). One that still answered then
  // (a signal in the middle of a call) may be reached over a new connection;
  // one that had fallen silent (frozen, or busy) cannot say what it holds.
  std::optional<std::chrono::steady_clock::duration> silentWhenGivenUp = std::nullopt;
};

enum class AtEnd {
  kLeave,           // the office stays as it is
  kAskWhatItHolds,  // asked, over the run's connection, whether it holds any document
  kAskAfresh,       // the same over a new connection, bounded: the run's was given up
  kTerminate,       // asked to end (bounded), and made to end if it does not
  kEnd,             // made to end at once: its own processes, not what it started
};

// An office is ended only when this run started it for the launcher alone
// and it holds none of the user's documents: one that ran before, that holds
// a workbook of the run's or is loading one (also a load given up halfway,
// which goes on in it), that holds any document, or that cannot be asked,
// stays. One that never answered on its pipe holds nothing and is ended.
AtEnd OfficeAtEnd(const EndFacts& facts, const RunRecord& record);

// What the office said it holds: nothing, documents (hidden ones, those
// still loading and those whose window is iconified or on another
// workspace included), or it could not be asked (it does not answer).
enum class Holding { kNothing, kDocuments, kUnknown };
// The same once the office has been asked. One that cannot say is left: it
// may hold documents of its user's that no look at the desktop can see (a
// window iconified or on another workspace, a document still loading).
AtEnd OfficeAtEndHolding(Holding holding);

}  // namespace spc::office
