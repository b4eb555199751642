#include "platform/qt/native_system.h"

#include <QCollator>
#include <optional>
#include <utility>

#include "platform/posix/dir_search.h"
#include "platform/posix/off_thread.h"
#include "platform/posix/share_probe.h"
#include "platform/qt/qt_text.h"
#include "support/utf.h"

namespace spc::qt {

Expected<std::u16string> QtNativeSystem::DirectorySearch(const std::u16string& path, std::int32_t attributes) {
  const Status ending(code::kFail, "", "the launcher is ending");
  // A share that wakes or reconnects keeps only a child process waiting
  // (posix/share_probe.h), and a later stall only the search's own thread.
  if (const Expected<std::string> bytes = ToUtf8(path);
      bytes && !posix::ShareAnswers(*bytes, posix::ProbeKind::kAttributes, endRequest_)) {
    return ending;
  }
  std::optional<Expected<std::u16string>> found = posix::OffThread<Expected<std::u16string>>(
      [path, attributes] { return posix::DirectorySearch(path, attributes); }, endRequest_);
  if (!found) return ending;
  return std::move(*found);
}

Expected<int> QtNativeSystem::CompareText(const std::u16string& left, const std::u16string& right) {
  QCollator collator;  // the default locale: the user's
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator.compare(ToQString(left), ToQString(right));
}

}  // namespace spc::qt
