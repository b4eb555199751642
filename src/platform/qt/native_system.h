// The system's services on the Linux desktop: the directory search of POSIX
// file systems (posix/dir_search.h), made on a thread of its own so that a
// share that does not answer never keeps the launcher from ending, and Qt's
// collation of the user's locale.
#pragma once

#include "platform/native_system.h"
#include "platform/posix/end_request.h"

namespace spc::qt {

class QtNativeSystem final : public NativeSystem {
 public:
  // A search still under way when the launcher is asked to end (`end`)
  // fails.
  explicit QtNativeSystem(posix::EndRequest end = {}) : end_(end) {}

  Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes) override;
  // The locale's collation (QCollator, case ignored); in the C locale, the
  // order of the code units with case folded.
  Expected<int> CompareText(const std::u16string& left, const std::u16string& right) override;

 private:
  posix::EndRequest end_;
};

}  // namespace spc::qt
