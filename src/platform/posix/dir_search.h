// The directory search on POSIX file systems.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/status.h"
#include "support/utf.h"

namespace spc::posix {

// Name of the first entry (in byte order of the names) that matches `path` and
// the attribute mask; empty text when none does.
//
// On these file systems a name beginning with a dot is hidden; entries that
// are neither regular files nor directories (devices, pipes, sockets) count
// as system files. Mask 0 therefore matches visible regular files, following
// symbolic links. `*` and `?` are wildcards in the last component only.
//
// A missing entry or folder (ENOENT, ENOTDIR) is no match: empty text. The
// path is neither empty nor holds a NUL (the window model refuses those). A
// path holding an unpaired surrogate, which no UTF-8 name can stand for,
// fails with kBadFileName before the file system is asked. Anything else the
// file system refuses fails with the system's own error and its message (strerror),
// given as the nearest Win32 error in an HRESULT (0x80070000 | error), as the
// Windows search gives it:
//   EACCES, EPERM    ERROR_ACCESS_DENIED          0x80070005
//   ENAMETOOLONG     ERROR_FILENAME_EXCED_RANGE   0x800700CE
//   ELOOP            ERROR_CANT_RESOLVE_FILENAME  0x80070781
//   EIO              ERROR_GEN_FAILURE            0x8007001F
//   ENOMEM           ERROR_NOT_ENOUGH_MEMORY      0x80070008
//   EMFILE, ENFILE   ERROR_TOO_MANY_OPEN_FILES    0x80070004
//   any other        ERROR_INVALID_NAME           0x8007007B
// This holds for the listing of the folder as well as for its opening.
Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes);

// Whether a name (UTF-8) matches a pattern of the last component: `*` matches
// any run of characters, `?` any one character, whole (not one byte of it);
// nothing else is special.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace spc::posix
