// The system's services on the Linux desktop: the directory search of POSIX
// file systems (posix/dir_search.h), made on a thread of its own so that a
// share that does not answer never keeps the launcher from ending, and Qt's
// collation of the user's locale.
#pragma once

#include "platform/native_system.h"

namespace spc::qt {

class QtNativeSystem final : public NativeSystem {
 public:
  // `endRequest`: a descriptor that becomes readable when the launcher is to
  // end (-1: none); a search still under way then fails.
  explicit QtNativeSystem(int endRequest = -1) : endRequest_(endRequest) {}

  Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes) override;
  // The locale's collation (QCollator, case ignored); in the C locale, the
  // order of the code units with case folded.
  Expected<int> CompareText(const std::u16string& left, const std::u16string& right) override;

 private:
  int endRequest_;
};

}  // namespace spc::qt
