// A stream buffer over a caller's stdio stream, which it neither opens
// nor closes: the flat interfaces read and write a caller's FILE through
// it.
#ifndef ZOLT_API_STDIOFILEBUF_H
#define ZOLT_API_STDIOFILEBUF_H

#include <cstdio>
#include <streambuf>

namespace zolt {

class StdioFileBuf : public std::streambuf {
 public:
  explicit StdioFileBuf(FILE* f) : f_(f) { setp(out_, out_ + sizeof out_); }
  ~StdioFileBuf() override { flush_out(); }
  // Writes out what is buffered; false when the FILE refused any of it.
  bool flush_out() {
    std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    if (n && std::fwrite(pbase(), 1, n, f_) != n) {
      failed_ = true;
    }
    setp(out_, out_ + sizeof out_);
    if (std::fflush(f_) != 0 || std::ferror(f_)) {
      failed_ = true;
    }
    return !failed_;
  }

 protected:
  int_type overflow(int_type c) override {
    std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    if (n && std::fwrite(pbase(), 1, n, f_) != n) {
      failed_ = true;
    }
    setp(out_, out_ + sizeof out_);
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int_type underflow() override {
    std::size_t n = std::fread(in_, 1, sizeof in_, f_);
    if (n == 0) {
      return traits_type::eof();
    }
    setg(in_, in_, in_ + n);
    return traits_type::to_int_type(in_[0]);
  }

 private:
  FILE* f_;
  bool failed_ = false;
  char out_[8192];
  char in_[8192];
};

}  // namespace zolt

#endif
