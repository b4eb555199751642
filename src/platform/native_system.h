// The two services of the operating system that the launcher's toolkit
// hands on: the directory search and the text comparison of the user's
// locale. The window model (launcher/window_model.h) names their failures.
#pragma once

#include <cstdint>
#include <string>

#include "support/status.h"

namespace spc {

// Attribute masks of the directory search: 0 matches normal files only (not
// hidden, not system, not directories); each bit adds entries of its kind.
inline constexpr std::int32_t kNormalFiles = 0;
inline constexpr std::int32_t kHiddenFiles = 2;
inline constexpr std::int32_t kSystemFiles = 4;
inline constexpr std::int32_t kDirectories = 16;

class NativeSystem {
 public:
  virtual ~NativeSystem() = default;

  // Name of the first directory entry that matches `path` (`*` and `?` in its
  // last component) and `attributes`; empty text when none does, also when
  // the file or a folder on its path is missing. A name the file system
  // rejects is a failure carrying the system's own error as a Windows status
  // (HRESULT_FROM_WIN32 of the nearest Windows error on other systems) and
  // its message. The model never asks with an empty path or one holding a
  // NUL: it refuses those itself (kBadFileName).
  virtual Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes) = 0;

  // The user's locale's order of two texts, case ignored: negative, zero or
  // positive as `left` sorts before, equal to or after `right`.
  virtual Expected<int> CompareText(const std::u16string& left, const std::u16string& right) = 0;
};

}  // namespace spc
