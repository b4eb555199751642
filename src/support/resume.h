// Statement-level error resumption.
//
// The launcher's procedures are written as a list of statements. A statement
// is a callable returning Status; a call inside it that fails ends the
// statement at that point (the SPC_TRY macros return early), the references
// it held are released by their destructors, and the procedure goes on with
// its next statement. Nothing is shown to the user or retried; the failure,
// which carries the name of the call that failed and the platform's message,
// is written out when diagnostics are on (support/diagnostics.h), here or,
// for a procedure of a single statement such as Exists, by that procedure
// with the same ReportFailure.
//
// Statement() tells whether the statement ran to its end, so that the few
// places where the launcher branches on that do so visibly at the call site.
#pragma once

#include <utility>

#include "support/diagnostics.h"
#include "support/status.h"

namespace spc {

template <class F>
bool Statement(F&& statement) {
  const Status status = std::forward<F>(statement)();
  ReportFailure(status);
  return status.ok();
}

// The same, where the launcher branches on how the statement failed.
template <class F>
Status StatementStatus(F&& statement) {
  Status status = std::forward<F>(statement)();
  ReportFailure(status);
  return status;
}

// The test of a two-way branch. A test that fails has no outcome, and the
// branch for true is taken.
template <class F>
bool BranchTest(F&& test) {
  Expected<bool> outcome = std::forward<F>(test)();
  ReportFailure(outcome.status());
  return !outcome.ok() || *outcome;
}

}  // namespace spc
