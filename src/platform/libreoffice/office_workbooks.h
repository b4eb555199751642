// The workbooks in the office, as the launcher finds, reads, loads and
// guards them: shared by the open of the chosen workbook and by the workbook
// loaded ahead while the user chooses (workbook_preload.h).
#pragma once

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/libreoffice/xls_encryption.h"
#include "platform/office_rules/workbook_ahead.h"
#include "platform/posix/end_request.h"
#include "support/status.h"

namespace spc::libreoffice {

// A workbook's file as the launcher reads it before a load: how it is
// encrypted, and which file it is then (nothing: no regular file that can
// be read).
struct WorkbookFile {
  XlsEncryption encryption;
  std::optional<office::FileStamp> stamp;
};

// Reads `filename` on the calling thread, which a stalled share holds.
WorkbookFile ReadWorkbookFile(const std::u16string& filename);

// The same, read so that a share that wakes or reconnects keeps only a
// child process waiting, and a later stall only the reader's thread
// (posix/guarded_read.h). Fails only when the launcher is asked to end
// first.
Expected<WorkbookFile> EncryptionOf(const std::u16string& filename, const posix::EndRequest& end);

// The name of the lock that a launcher holds while it opens, loads ahead or
// closes the workbook at `url` in the office reached through `office`: a
// short, stable tag of both.
std::string OpeningLockName(const std::string& office, const rtl::OUString& url);

// Whether a document was loaded hidden, as the launcher loads, and has not
// been shown since: what a run that gave up in the middle of its load
// leaves, and what a workbook loaded ahead is until it is chosen.
bool LeftHidden(const css::uno::Reference<css::frame::XModel>& document);

// The open spreadsheet document loaded from `url`, if any.
css::uno::Reference<css::frame::XModel> OpenDocument(const css::uno::Reference<css::frame::XDesktop2>& desktop,
                                                     const rtl::OUString& url);

// Loads `url` with `arguments`; on the office's main thread. A file the
// office refuses, or that is no workbook, fails and is not left open.
Expected<css::uno::Reference<css::frame::XModel>> Load(const css::uno::Reference<css::frame::XDesktop2>& desktop,
                                                       const rtl::OUString& url,
                                                       const std::vector<css::beans::PropertyValue>& arguments);

// Builds the bars of a document's window (menu bar, standard and formatting
// toolbars, status bar) while it is hidden, which the office otherwise
// builds as the window first shows and comes to the front: with its GTK
// plugin, the largest part of that show (and, the first time in an office,
// the reading of every command's label and picture). On the office's main
// thread; a help, not a need.
void BuildBars(const css::uno::Reference<css::frame::XModel>& document);

// Closes a document, whatever it holds; false when the office refused.
bool CloseDocument(const css::uno::Reference<css::frame::XModel>& document);

}  // namespace spc::libreoffice
