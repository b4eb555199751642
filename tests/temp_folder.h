// A folder of a test's own under the system's temporary folder: made new and
// empty, and removed with all it holds when the object goes, also entries
// the test made read-only or closed to their owner.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace spc {

class TempFolder {
 public:
  // Empty path() when no folder could be made.
  explicit TempFolder(const std::string& prefix = "spc-test") {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::filesystem::path candidate = base / (prefix + "-" + std::to_string(seed()));
      std::error_code error;
      // Made here, not found: another test's folder of that name is never
      // taken over.
      if (std::filesystem::create_directory(candidate, error)) path_ = std::move(candidate);
    }
  }
  ~TempFolder() {
    if (path_.empty()) return;
    OpenToOwner(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  // Gives the owner every right on `folder` and what it holds (on Windows,
  // clears the read-only attribute), so that all of it can be removed.
  static void OpenToOwner(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    std::error_code listing;
    for (fs::directory_iterator entry(folder, listing), end; !listing && entry != end; entry.increment(listing)) {
      if (entry->is_symlink(ignored)) continue;
      if (entry->is_directory(ignored)) {
        OpenToOwner(entry->path());
      } else {
        fs::permissions(entry->path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ignored);
      }
    }
  }

  std::filesystem::path path_;
};

}  // namespace spc
