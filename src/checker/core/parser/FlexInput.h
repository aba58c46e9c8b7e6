// The inputs of a flex scanner for the time of one read: a stream through a
// buffer of the reader's own, or a copy of a string. S names one scanner's
// globals and functions (its prefix); whatever an earlier read left in the
// scanner (a start condition, buffers it made itself) goes first, and the
// buffer goes, and the scanner lets go of the stream, on every way out.
#ifndef TELD_CHECKER_CORE_PARSER_FLEXINPUT_H
#define TELD_CHECKER_CORE_PARSER_FLEXINPUT_H

#include <cstdio>

// S: using Buffer; static bool& scanning_string(); static std::FILE*& in();
// static void lex_destroy(); static Buffer create_buffer(std::FILE*, int);
// static void switch_to_buffer(Buffer); static void restart(std::FILE*);
// static Buffer scan_string(const char*); static void delete_buffer(Buffer).
template <typename S>
class FlexStreamInput {
 public:
  // The stream is closed at the end when owned.
  FlexStreamInput(std::FILE* in, bool owned, int buffer_size) : in_(in), owned_(owned) {
    S::scanning_string() = false;
    S::lex_destroy();
    S::in() = in;
    buffer_ = S::create_buffer(in, buffer_size);
    S::switch_to_buffer(buffer_);
    S::restart(in);
  }
  ~FlexStreamInput() {
    S::delete_buffer(buffer_);
    if (S::in() == in_) S::in() = nullptr;
    if (owned_) std::fclose(in_);
  }
  FlexStreamInput(const FlexStreamInput&) = delete;
  FlexStreamInput& operator=(const FlexStreamInput&) = delete;

 private:
  std::FILE* in_;
  bool owned_;
  typename S::Buffer buffer_{};
};

template <typename S>
class FlexStringInput {
 public:
  explicit FlexStringInput(const char* text) {
    S::lex_destroy();
    S::in() = nullptr;
    S::scanning_string() = true;
    buffer_ = S::scan_string(text);
  }
  ~FlexStringInput() {
    S::delete_buffer(buffer_);
    S::scanning_string() = false;
  }
  FlexStringInput(const FlexStringInput&) = delete;
  FlexStringInput& operator=(const FlexStringInput&) = delete;

 private:
  typename S::Buffer buffer_{};
};

#endif
