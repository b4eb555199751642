/*
 * Reads a workbook's file before a load, names the lock held around its open, and finds, loads,
 * prepares and closes spreadsheet documents in the office. The file read can run guarded on
 * another thread, so a stalled share does not hold the caller. Load hands back a document only
 * when it is a spreadsheet, closing anything else it loaded, and OpenDocument finds one already
 * loaded by its URL. Each UNO helper catches the office's exceptions and turns them into false,
 * nothing or a failed status.
 */
#include "platform/libreoffice/office_workbooks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cstdint>
#include <optional>

#include "platform/libreoffice/office_session.h"
#include "platform/libreoffice/uno_text.h"
#include "platform/posix/guarded_read.h"
#include "support/utf.h"

namespace spc::libreoffice {

namespace uno = css::uno;
using css::beans::PropertyValue;
using rtl::OUString;
using uno::Reference;
using uno::Sequence;
using uno::UNO_QUERY;

WorkbookFile ReadWorkbookFile(const std::u16string& filename) {
  const Expected<std::string> path = ToUtf8(filename);
  // A filename that cannot be converted to UTF-8 gives an empty WorkbookFile, with no stamp and
  // default encryption, without touching the disk.
  if (!path) return {};
  WorkbookFile file;
  struct stat status = {};
  // Only a readable regular file gets a stamp; a directory, a missing file or an unreadable one
  // leaves it empty, yet its encryption is still read below.
  if (::stat(path->c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path->c_str(), R_OK) == 0) {
    // modifiedNs folds seconds and nanoseconds into one count, so stamps compare at nanosecond
    // precision: tv_sec 2 and tv_nsec 500 give 2000000500.
    file.stamp = office::FileStamp{
        .device = static_cast<std::uint64_t>(status.st_dev),
        .inode = static_cast<std::uint64_t>(status.st_ino),
        .size = static_cast<std::uint64_t>(status.st_size),
        .modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
  }
  file.encryption = ReadXlsEncryption(*path);
  return file;
}

Expected<WorkbookFile> EncryptionOf(const std::u16string& filename, const posix::EndRequest& end) {
  // The lambda holds its own copy of filename, since the read may go on in the reader's thread
  // after this call returns.
  const std::optional<WorkbookFile> read = posix::GuardedRead<WorkbookFile>(
      filename, posix::ProbeKind::kContent, end, [filename] { return ReadWorkbookFile(filename); });
  // GuardedRead gives nothing only when the end request comes before the read's result.
  if (!read) return Status(code::kFail, "reading the workbook's encryption", "the launcher is ending");
  return *read;
}

std::string OpeningLockName(const std::string& office, const OUString& url) {
  // 64-bit FNV-1a over the office's bytes, a zero byte, then each UTF-16 unit of the url, low byte
  // first.
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  const auto add = [&hash](unsigned char c) {
    hash ^= c;
    hash *= 1099511628211ull;
  };
  for (const char c : office) add(static_cast<unsigned char>(c));
  // The separator keeps the two parts apart, so a different split of the same characters between
  // office and url gives different bytes.
  add(0);
  for (sal_Int32 i = 0; i < url.getLength(); ++i) {
    add(static_cast<unsigned char>(url[i] & 0xFF));
    add(static_cast<unsigned char>(url[i] >> 8));
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = "opening-";
  // Sixteen hex digits, most significant first: a hash of 0x1 gives "opening-0000000000000001".
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return name;
}

bool LeftHidden(const Reference<css::frame::XModel>& document) {
  try {
    bool hidden = false;
    // The last "Hidden" argument decides; a missing or non-boolean one leaves hidden false.
    for (const PropertyValue& argument : document->getArgs()) {
      if (argument.Name == "Hidden") argument.Value >>= hidden;
    }
    if (!hidden) return false;
    const Reference<css::frame::XController> controller = document->getCurrentController();
    // A hidden document with no controller or frame has never been shown, so it counts as left
    // hidden.
    if (!controller.is() || !controller->getFrame().is()) return true;
    const Reference<css::awt::XWindow2> window(controller->getFrame()->getContainerWindow(), UNO_QUERY);
    // A window that offers no visibility query counts as still hidden.
    return !window.is() || !window->isVisible();
  } catch (const uno::Exception&) {
    // A document the office cannot answer about counts as not left hidden.
    return false;
  }
}

Reference<css::frame::XModel> OpenDocument(const Reference<css::frame::XDesktop2>& desktop, const OUString& url) {
  try {
    const Reference<css::container::XEnumeration> all = desktop->getComponents()->createEnumeration();
    while (all->hasMoreElements()) {
      const Reference<css::frame::XModel> model(all->nextElement(), UNO_QUERY);
      // The first model in the desktop's enumeration whose URL matches exactly and that is a
      // spreadsheet wins.
      if (model.is() && model->getURL() == url && IsSpreadsheet(model)) return model;
    }
  } catch (const uno::Exception&) {
  }
  return {};
}

Expected<Reference<css::frame::XModel>> Load(const Reference<css::frame::XDesktop2>& desktop, const OUString& url,
                                             const std::vector<PropertyValue>& arguments) {
  try {
    const Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY);
    const Reference<uno::XInterface> loaded = loader->loadComponentFromURL(
        url, "_default", 0, Sequence<PropertyValue>(arguments.data(), static_cast<sal_Int32>(arguments.size())));
    const Reference<css::frame::XModel> document(loaded, UNO_QUERY);
    // The office refused the file (a wrong password, a lock, a corrupt
    // file: with alerts off, its question was answered "abort").
    if (!document.is()) return Status(code::kFail, "Workbooks.Open", "the office loaded nothing");
    if (!IsSpreadsheet(document)) {
      // Not a workbook (a text file, say): it is not left open.
      (void)CloseDocument(document);
      return Status(code::kFail, "Workbooks.Open", "not a spreadsheet");
    }
    return document;
  } catch (const uno::Exception& e) {
    return Status(code::kFail, "Workbooks.Open", MessageOf(e.Message));
  }
}

void BuildBars(const Reference<css::frame::XModel>& document) {
  try {
    const Reference<css::frame::XController> controller = document->getCurrentController();
    if (!controller.is()) return;
    const Reference<css::beans::XPropertySet> frame(controller->getFrame(), UNO_QUERY);
    if (!frame.is()) return;
    Reference<css::frame::XLayoutManager> layout;
    frame->getPropertyValue("LayoutManager") >>= layout;
    if (!layout.is()) return;
    // The bars a spreadsheet window shows by default; each keeps the
    // visibility its user gave it.
    for (const char* bar : {"private:resource/menubar/menubar", "private:resource/toolbar/standardbar",
                            "private:resource/toolbar/formatobjectbar", "private:resource/statusbar/statusbar"}) {
      layout->createElement(rtl::OUString::createFromAscii(bar));
    }
  } catch (const uno::Exception&) {
  }
}

bool CloseDocument(const Reference<css::frame::XModel>& document) {
  try {
    const Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
    if (!closeable.is()) return false;
    // With true, a listener that vetoes the close takes ownership and closes it itself; the veto
    // still throws, so false is returned.
    closeable->close(true);
    return true;
  } catch (const uno::Exception&) {
    return false;
  }
}

}  // namespace spc::libreoffice
