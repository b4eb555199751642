// The system's services on Windows: the directory search and the text
// comparison of the user's locale (dir_search.h, text_compare.h).
#pragma once

#include "platform/native_system.h"

namespace spc::win32 {

class Win32NativeSystem final : public NativeSystem {
 public:
  Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes) override;
  Expected<int> CompareText(const std::u16string& left, const std::u16string& right) override;
};

}  // namespace spc::win32
