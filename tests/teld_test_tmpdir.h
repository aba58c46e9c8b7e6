// A test's temporary directory: made fresh under the system's temporary
// folder and removed with all it holds when the object goes, also when a
// failed assertion ends the test early.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class TeldTempDir {
 public:
  // prefix names the directory, /tmp/<prefix>_XXXXXX; path() is empty when
  // it could not be made.
  explicit TeldTempDir(const char* prefix = "teld_test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TeldTempDir() { remove(); }
  TeldTempDir(const TeldTempDir&) = delete;
  TeldTempDir& operator=(const TeldTempDir&) = delete;

  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // The path of name inside the directory.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  // Removes the directory now; tests that took permissions away give them
  // back first, so that nothing is left behind.
  void remove() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    }
    std::filesystem::remove_all(path_, ec);
    path_.clear();
  }

 private:
  std::filesystem::path path_;
};
