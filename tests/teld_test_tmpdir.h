// A test's temporary directory: made fresh under the system's temporary
// folder and removed with all it holds when the object goes, also when a
// failed assertion ends the test early. The child of a death test in the
// "threadsafe" style runs the test again from its start and ends in exit()
// without unwinding: a directory made there goes when that child exits.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class TeldTempDir {
 public:
  // prefix names the directory, /tmp/<prefix>_XXXXXX; path() is empty when
  // it could not be made.
  explicit TeldTempDir(const char* prefix = "teld_test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    if (made() && !GTEST_FLAG_GET(internal_run_death_test).empty()) remove_at_exit(path_);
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
    remove_tree(path_);
    path_.clear();
  }

 private:
  static void remove_tree(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    }
    std::filesystem::remove_all(path, ec);
  }
  // The directories of a death test's child, removed by exit().
  static void remove_at_exit(const std::filesystem::path& path) {
    static std::vector<std::filesystem::path>* pending = nullptr;
    if (pending == nullptr) {
      pending = new std::vector<std::filesystem::path>();
      std::atexit([] {
        for (const auto& p : *pending) remove_tree(p);
      });
    }
    pending->push_back(path);
  }

  std::filesystem::path path_;
};
