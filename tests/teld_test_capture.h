// What a stream received: a temporary file handed to the code under test in
// place of a stream, then read back by the test. The capture closes the file
// unless it was given to an owner that closes it (a stream manager, a
// logger); it reads the file while that owner lives.
#pragma once

#include <cstdio>
#include <string>

#include "teld_test_files.h"

class TeldCapture {
 public:
  TeldCapture() : file_(std::tmpfile()) {}
  ~TeldCapture() {
    if (owned_ && file_ != nullptr) std::fclose(file_);
  }
  TeldCapture(const TeldCapture&) = delete;
  TeldCapture& operator=(const TeldCapture&) = delete;

  std::FILE* file() const { return file_; }
  // The file, for an owner that closes it.
  std::FILE* give() {
    owned_ = false;
    return file_;
  }

  // What was received since the start or the last take() or clear().
  std::string text() const { return file_ != nullptr ? teld_read_back(file_, from_) : std::string(); }
  // The same, forgotten then.
  std::string take() {
    std::string fresh = text();
    from_ += static_cast<long>(fresh.size());
    return fresh;
  }
  // Forgets what was received so far.
  void clear() { take(); }

 private:
  std::FILE* file_;
  bool owned_ = true;
  long from_ = 0;
};

// What a writer to a FILE* writes, as text.
template <typename Writer>
std::string teld_written_text(Writer&& write) {
  TeldCapture capture;
  if (capture.file() == nullptr) return {};
  write(capture.file());
  return capture.text();
}
