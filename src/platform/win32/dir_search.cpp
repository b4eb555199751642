/*
 * Finds the first directory entry that a wildcard path and an attribute mask select, walking
 * FindFirstFileW and FindNextFileW, and turns a missing file, folder or entry into an empty name
 * rather than an error.
 */
#include "platform/win32/dir_search.h"

#include "platform/native_system.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_api.h"
#include "support/unique_resource.h"

namespace spc::win32 {

namespace {

// Each of the three flags shuts out entries that carry it unless the mask admits it; other
// attributes such as read-only play no part, so a plain file always matches, and a folder's `.`
// and `..` entries match only with kDirectories.
bool Matches(DWORD entry, std::int32_t attributes) {
  if ((entry & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & kDirectories)) return false;
  if ((entry & FILE_ATTRIBUTE_HIDDEN) && !(attributes & kHiddenFiles)) return false;
  if ((entry & FILE_ATTRIBUTE_SYSTEM) && !(attributes & kSystemFiles)) return false;
  return true;
}

// Errors that only mean "nothing of that name is there".
bool IsAbsence(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES;
}

// The search handle, closed when the search ends.
using FindHandle = UniqueResource<void, ::FindClose>;

}  // namespace

Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes) {
  const std::wstring wide = Wide(path);

  WIN32_FIND_DATAW entry{};
  const HANDLE first = ::FindFirstFileW(wide.c_str(), &entry);
  if (first == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (IsAbsence(error)) return std::u16string();
    return FromWin32Error(error);
  }
  const FindHandle find(first);
  do {
    if (Matches(entry.dwFileAttributes, attributes)) return Utf16(entry.cFileName);
  } while (::FindNextFileW(find.get(), &entry));
  const DWORD error = ::GetLastError();
  if (error != ERROR_NO_MORE_FILES) return FromWin32Error(error);
  return std::u16string();
}

}  // namespace spc::win32
