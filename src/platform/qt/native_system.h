// The system's services on the Linux desktop: the directory search of POSIX
// file systems (posix/dir_search.h) and Qt's collation of the user's locale.
#pragma once

#include "platform/native_system.h"

namespace spc::qt {

class QtNativeSystem final : public NativeSystem {
 public:
  Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes) override;
  // The locale's collation (QCollator, case ignored); in the C locale, the
  // order of the code units with case folded.
  Expected<int> CompareText(const std::u16string& left, const std::u16string& right) override;
};

}  // namespace spc::qt
