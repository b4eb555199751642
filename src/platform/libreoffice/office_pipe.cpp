#include "platform/libreoffice/office_pipe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string_view>

namespace spc::libreoffice {

namespace {

// FNV-1a: a short, stable tag for the profile's location.
std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return out;
}

std::string UserPrefix() { return "spc_launcher_" + std::to_string(::getuid()) + "_"; }

}  // namespace

std::string DefaultPipeName() {
  // The office keeps its profile under the user's home folder: the same home
  // means the same office.
  const char* home = std::getenv("HOME");
  return UserPrefix() + Hex(Fnv1a(home ? home : "") >> 16, 12);
}

std::string UnpredictablePipeName() {
  // 128 bits from the system's random source.
  std::random_device random;
  std::string name = UserPrefix() + "run_";
  for (int i = 0; i < 4; ++i) name += Hex(random(), 8);
  return name;
}

std::string PipeSocketPath(const std::string& name) {
  // The office's runtime puts pipes in the first of these folders it may
  // write to.
  const char* folder = ::access("/tmp", W_OK) == 0 ? "/tmp" : "/var/tmp";
  return std::string(folder) + "/OSL_PIPE_" + std::to_string(::getuid()) + "_" + name;
}

PipeState CheckPipe(const std::string& name) {
  struct stat status = {};
  if (::lstat(PipeSocketPath(name).c_str(), &status) != 0) {
    return errno == ENOENT ? PipeState::kAbsent : PipeState::kForeign;
  }
  return S_ISSOCK(status.st_mode) && status.st_uid == ::getuid() ? PipeState::kOwn : PipeState::kForeign;
}

}  // namespace spc::libreoffice
