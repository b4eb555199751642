// The workbook loaded ahead while the user is still in the Open dialog: the
// adapter of office_rules/workbook_ahead.h. The file the dialog names is read
// off the launcher's thread (is it there, how is it encrypted), then loaded
// by the office, hidden and with its macros off, as the launcher loads every
// workbook; nothing of it shows. When the user chooses it, the open finds it
// loaded and left hidden, and only shows it, allows its macros and runs its
// open event (office_rules/workbook_open.h). One the user does not choose is
// closed again: no document, no lock file and no entry among the office's
// recent documents is left of it.
//
// What to do is the run's plan's (office_rules/run_plan.h, its load ahead);
// this carries its steps out and reports their ends back.
//
// Nothing here waits while the dialog is up: the read runs on a thread of
// its own, the load and the close are handed to the office's main loop, and
// their ends are looked at on the next call. The choice waits only for a
// step that is the chosen workbook's; one for another file is left to end by
// itself, the close of what it loaded handed to the office after it.
#pragma once

#include <com/sun/star/frame/XModel.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/libreoffice/office_session.h"
#include "platform/libreoffice/xls_encryption.h"
#include "platform/office_rules/run_plan.h"
#include "platform/posix/end_request.h"
#include "support/status.h"

namespace spc::libreoffice {

class WorkbookPreload {
 public:
  // `office` names the office's pipe (the workbooks' locks are per office);
  // `password` is the one the launcher opens its workbooks with; `plan` is
  // the run's, which outlives this.
  WorkbookPreload(std::string office, std::u16string password, office::RunPlan& plan);
  // A read under way is given up; the workbook loaded ahead must have been
  // dealt with by Choose.
  ~WorkbookPreload();
  WorkbookPreload(const WorkbookPreload&) = delete;
  WorkbookPreload& operator=(const WorkbookPreload&) = delete;

  // The dialog names `named` now (empty: nothing): moves the workbook ahead
  // on by one step, over `session`. Never waits.
  void Offer(OfficeSession& session, const std::u16string& named);

  // The user chose `chosen`, to be opened with `password`, whose file the
  // open found as `stamp`: closes the workbook loaded ahead unless it is the
  // one chosen with the same password, unchanged since it was read, which
  // the open then finds left hidden. Waits only for a step under way that
  // is the chosen workbook's (its load, or its close); gives way to `end`;
  // the session's own waits call its waiting hook.
  // Fails as that wait for the office failed (given up, busy, ending): the
  // open fails the same way then, as it would have waited for the office
  // too.
  Status Choose(OfficeSession& session, const std::u16string& chosen, const std::optional<std::u16string>& password,
                const std::optional<office::FileStamp>& stamp, const posix::EndRequest& end);

  // The run ends without having chosen (a cancel, a signal): the step under
  // way is waited for and the workbook loaded ahead closed, within the
  // session's own bounds and whatever the launcher's end request (which a
  // signal has made), unless another launcher is opening it then.
  void Leave(OfficeSession& session);

 private:
  struct Pending;
  // Takes in the end of the step under way, if it has ended.
  void Poll();
  void StartRead(const std::u16string& path);
  void PostLoad(OfficeSession& session, const std::u16string& path);
  // How a close is made: handed to the office with the lock taken only if
  // free (while the user chooses), made now with the lock waited for (at the
  // choice), or made now with the lock taken only if free (at the run's end).
  enum class Closing { kPosted, kNowWaitingForTheLock, kNowIfFree };
  // Closes the workbook loaded ahead, unless somebody has shown it, under
  // the workbook's lock.
  void Discard(OfficeSession& session, const std::u16string& path, Closing closing, const posix::EndRequest& end);
  // Leaves the step under way, for another file than the chosen one, to end
  // by itself: a read is given up; a load is followed in the office by the
  // close of what it loads; a close goes on. The run's end waits for what
  // was so handed to the office.
  void Abandon(OfficeSession& session);
  // Waits for the step under way, if any; fails as the office's wait failed.
  Status Settle(OfficeSession& session, const posix::EndRequest& end);

  std::string office_;
  std::u16string password_;
  office::RunPlan& plan_;
  // The read's own end request: made readable when the read is given up.
  int cancel_[2] = {-1, -1};
  std::thread reader_;
  std::shared_ptr<Pending> pending_;
  // Read for the next load.
  XlsEncryption encryption_;
  // The workbook loaded ahead.
  css::uno::Reference<css::frame::XModel> document_;
};

}  // namespace spc::libreoffice
