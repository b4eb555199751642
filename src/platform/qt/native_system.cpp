#include "platform/qt/native_system.h"

#include <QCollator>

#include "platform/posix/dir_search.h"
#include "platform/qt/qt_text.h"

namespace spc::qt {

Expected<std::u16string> QtNativeSystem::DirectorySearch(const std::u16string& path, std::int32_t attributes) {
  return posix::DirectorySearch(path, attributes);
}

Expected<int> QtNativeSystem::CompareText(const std::u16string& left, const std::u16string& right) {
  QCollator collator;  // the default locale: the user's
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator.compare(ToQString(left), ToQString(right));
}

}  // namespace spc::qt
