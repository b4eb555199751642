// The directory search on Windows.
#pragma once

#include <cstdint>
#include <string>

#include "support/status.h"

namespace spc::win32 {

// Name of the first entry, in the order the file system lists them, that
// matches `path` (the platform's own wildcards, `*` and `?`, in its last
// component) and the attribute mask; empty text when none does. The mask adds
// hidden (2), system (4) and directory (16) entries to the normal files that
// always match. A missing file or folder is no match; a name the file system
// rejects (an invalid name, a drive that is not ready) is a failure. The path
// is neither empty nor holds a NUL (the window model refuses those).
Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes);

}  // namespace spc::win32
