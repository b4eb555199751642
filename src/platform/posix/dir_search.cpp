/*
 * Finds the first directory entry that matches a path and an attribute mask. A path with no `*` or
 * `?` in its last component is looked up directly with stat. A pattern is matched against every
 * name in its folder: WildcardMatch filters the names by pattern, stat and Matches filter them by
 * kind, and the least name in byte order is returned. A missing entry or folder gives empty text,
 * and any other system error becomes a Status through FromErrno.
 */
#include "platform/posix/dir_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/native_system.h"
#include "support/unique_resource.h"

namespace spc::posix {

// Greedy match with one backtrack point. On a mismatch after a `*`, the star takes one more
// character and matching resumes just after it. Example: pattern "a*c", name "abc": 'a' matches,
// the star records p=2, n=1, 'c' fails against 'b', the star takes 'b' so n=2, then 'c' matches
// and p reaches 3, which is the pattern's size.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  auto skipCharacter = [](std::string_view s, std::size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
  };
  std::size_t p = 0, n = 0;
  std::optional<std::size_t> starPattern, starName;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = ++p;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n = skipCharacter(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starPattern) {
      p = *starPattern;
      n = *starName = skipCharacter(name, *starName);
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

// The dot test comes first, so a hidden directory needs kHiddenFiles as well as kDirectories. The
// stat is taken on the link's target, so a symbolic link counts as whatever it points to.
bool Matches(std::string_view name, const struct stat& entry, std::int32_t attributes) {
  if (name.front() == '.' && !(attributes & kHiddenFiles)) return false;
  if (S_ISDIR(entry.st_mode)) return (attributes & kDirectories) != 0;
  if (S_ISREG(entry.st_mode)) return true;
  return (attributes & kSystemFiles) != 0;
}

// A missing entry or folder is no match; anything else the system refuses is
// a failure.
bool IsAbsence(int error) { return error == ENOENT || error == ENOTDIR; }

// The failure for a system error: the nearest Win32 error, as the HRESULT
// the Windows search gives for it (FACILITY_WIN32), with the system's own
// message.
Status FromErrno(int error) {
  struct Row {
    int error;
    std::uint32_t win32;
  };
  static constexpr Row kNearest[] = {
      {EACCES, 5},          // ERROR_ACCESS_DENIED
      {EPERM, 5},           // ERROR_ACCESS_DENIED
      {ENAMETOOLONG, 206},  // ERROR_FILENAME_EXCED_RANGE
      {ELOOP, 1921},        // ERROR_CANT_RESOLVE_FILENAME
      {EIO, 31},            // ERROR_GEN_FAILURE
      {ENOMEM, 8},          // ERROR_NOT_ENOUGH_MEMORY
      {EMFILE, 4},          // ERROR_TOO_MANY_OPEN_FILES
      {ENFILE, 4},          // ERROR_TOO_MANY_OPEN_FILES
  };
  constexpr std::uint32_t kInvalidName = 123;  // ERROR_INVALID_NAME
  const auto row =
      std::find_if(std::begin(kNearest), std::end(kNearest), [error](const Row& r) { return r.error == error; });
  // An errno not in the table falls back to ERROR_INVALID_NAME.
  const std::uint32_t win32 = row != std::end(kNearest) ? row->win32 : kInvalidName;
  return Status(static_cast<std::int32_t>(0x80070000u | win32), "", std::strerror(error));
}

using DirPtr = UniqueResource<DIR, ::closedir>;

}  // namespace

Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes) {
  SPC_TRY_ASSIGN(const std::string bytes, ToUtf8(path));

  const std::size_t slash = bytes.rfind('/');
  // Examples: "/a/b*.txt" gives folder "/a" and last "b*.txt"; "x" gives "." and "x"; "/x" gives
  // "/" and "x".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : bytes.substr(0, slash);
  const std::string last = slash == std::string::npos ? bytes : bytes.substr(slash + 1);
  if (last.empty()) return std::u16string();  // a folder's path names no file

  // Without wildcards no listing is needed, and the name is returned exactly as the caller spelled
  // it.
  if (last.find_first_of("*?") == std::string::npos) {
    struct stat entry = {};
    if (::stat(bytes.c_str(), &entry) != 0) {
      if (IsAbsence(errno)) return std::u16string();
      return FromErrno(errno);
    }
    return Matches(last, entry, attributes) ? FromUtf8(last) : std::u16string();
  }

  const DirPtr dir(::opendir(folder.c_str()));
  if (!dir) {
    if (IsAbsence(errno)) return std::u16string();
    return FromErrno(errno);
  }
  std::vector<std::string> matches;
  for (;;) {
    // readdir tells its end from a failure only by errno.
    errno = 0;
    const dirent* e = ::readdir(dir.get());
    if (e == nullptr) {
      if (errno != 0) return FromErrno(errno);
      break;
    }
    const std::string_view name = e->d_name;
    // "." and ".." are dropped before matching, so `*` never yields them.
    if (name == "." || name == ".." || !WildcardMatch(last, name)) continue;
    struct stat entry = {};
    const std::string full = folder + "/" + std::string(name);
    // An entry whose stat fails, for example one removed since readdir, is skipped rather than
    // failing the search.
    if (::stat(full.c_str(), &entry) == 0 && Matches(name, entry, attributes)) matches.emplace_back(name);
  }
  if (matches.empty()) return std::u16string();
  // std::string compares bytes, so the result does not depend on the order readdir gives.
  return FromUtf8(*std::min_element(matches.begin(), matches.end()));
}

}  // namespace spc::posix
