// A scope that runs in another directory (and goes back at its end), so
// that files a run writes into its working directory, such as the theory
// conflicts of debug.dump_theory_lemmas, are that run's alone.
#ifndef TELD_TESTS_SMT_DIFF_IN_DIRECTORY_H
#define TELD_TESTS_SMT_DIFF_IN_DIRECTORY_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace smt_diff {

class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    if (getcwd(old_, sizeof old_) == nullptr || chdir(dir.c_str()) != 0) {
      ADD_FAILURE() << "cannot enter " << dir;
      old_[0] = 0;
    }
  }
  ~InDirectory() {
    if (old_[0] && chdir(old_) != 0) {
      ADD_FAILURE() << "cannot go back to " << old_;
    }
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  char old_[4096];
};

}  // namespace smt_diff

#endif
