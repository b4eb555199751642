#include "platform/qt/native_system.h"

#include <QCollator>
#include <optional>
#include <utility>

#include "platform/posix/dir_search.h"
#include "platform/posix/guarded_read.h"
#include "platform/qt/qt_text.h"

namespace spc::qt {

Expected<std::u16string> QtNativeSystem::DirectorySearch(const std::u16string& path, std::int32_t attributes) {
  // A share that wakes or reconnects keeps only a child process waiting, and
  // a later stall only the search's own thread (posix/guarded_read.h).
  std::optional<Expected<std::u16string>> found = posix::GuardedRead<Expected<std::u16string>>(
      path, posix::ProbeKind::kAttributes, end_,
      [path, attributes] { return posix::DirectorySearch(path, attributes); });
  if (!found) return Status(code::kFail, "", "the launcher is ending");
  return std::move(*found);
}

Expected<int> QtNativeSystem::CompareText(const std::u16string& left, const std::u16string& right) {
  QCollator collator;  // the default locale: the user's
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator.compare(ToQString(left), ToQString(right));
}

}  // namespace spc::qt
