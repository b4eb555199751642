/*
 * Implements NativeSystem on Windows by handing each call unchanged to the free functions
 * DirectorySearch and TextCompare, so their results and errors reach the caller as they are.
 */
#include "platform/win32/native_system.h"

#include "platform/win32/dir_search.h"
#include "platform/win32/text_compare.h"

namespace spc::win32 {

Expected<std::u16string> Win32NativeSystem::DirectorySearch(const std::u16string& path, std::int32_t attributes) {
  return win32::DirectorySearch(path, attributes);
}

Expected<int> Win32NativeSystem::CompareText(const std::u16string& left, const std::u16string& right) {
  return win32::TextCompare(left, right);
}

}  // namespace spc::win32
