/*
 * Reads Linux's /proc files and its table of Unix sockets, each reader giving empty results or
 * nothing where the file cannot be read. The inodes SocketInodes collects from a process's
 * descriptor links can be compared with those of BoundUnixSockets to tie a process to a bound
 * socket's path.
 */
#include "platform/posix/linux_proc.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "support/unique_resource.h"

namespace spc::posix {

namespace {

using Folder = UniqueResource<DIR, ::closedir>;

std::optional<unsigned long> Number(std::string_view text) {
  // Only plain digits pass, so a sign or blanks that strtoul would take are refused, and names
  // such as "self" are skipped.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return std::strtoul(std::string(text).c_str(), nullptr, 10);
}

}  // namespace

std::vector<pid_t> IdsIn(const std::string& folder) {
  std::vector<pid_t> ids;
  const Folder entries(::opendir(folder.c_str()));
  if (!entries) return ids;
  while (const dirent* entry = ::readdir(entries.get())) {
    // Zero is refused as an id.
    if (const std::optional<unsigned long> id = Number(entry->d_name); id && *id > 0) {
      ids.push_back(static_cast<pid_t>(*id));
    }
  }
  return ids;
}

std::optional<std::string> StatFields(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  // rfind is used because the name itself may hold ')'. Example: "12 (a) b) S 1" gives " S 1",
  // with its leading blank kept.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  return line.substr(close + 1);
}

std::vector<std::string> NulSeparated(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> entries;
  // A trailing NUL ends the last entry without adding an empty one: "a\0b\0" gives {"a", "b"}.
  for (std::string entry; std::getline(file, entry, '\0');) entries.push_back(entry);
  return entries;
}

std::set<unsigned long> SocketInodes(pid_t pid) {
  std::set<unsigned long> inodes;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  const Folder fds(::opendir(folder.c_str()));
  if (!fds) return inodes;
  while (const dirent* entry = ::readdir(fds.get())) {
    char target[64];
    const ssize_t length = ::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target);
    // readlink does not end the text with a NUL, so the length bounds the view. "." and ".." are
    // not links and fail here.
    if (length <= 0) continue;
    // "socket:[INODE]"
    const std::string_view link(target, static_cast<std::size_t>(length));
    if (link.rfind("socket:[", 0) != 0 || link.back() != ']') continue;
    // This takes the digits between the brackets: "socket:[1234]" has size 13, so substr(8, 4)
    // gives "1234".
    if (const std::optional<unsigned long> inode = Number(link.substr(8, link.size() - 9))) inodes.insert(*inode);
  }
  return inodes;
}

std::vector<BoundSocket> BoundUnixSockets() {
  std::vector<BoundSocket> sockets;
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    // Num RefCount Protocol Flags Type St Inode Path
    std::istringstream fields(line);
    std::string num, references, protocol, flags, type, state, inode, path;
    // An unbound socket's line has no path field, so extraction fails and the line is skipped.
    if (!(fields >> num >> references >> protocol >> flags >> type >> state >> inode >> path)) continue;
    // A listening socket has the accepting flag (__SO_ACCEPTCON).
    sockets.push_back(
        {std::strtoul(inode.c_str(), nullptr, 10), (std::strtoul(flags.c_str(), nullptr, 16) & 0x10000) != 0, path});
  }
  return sockets;
}

}  // namespace spc::posix
