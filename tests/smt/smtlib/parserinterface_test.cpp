// The scanners' input function: it hands over what a stream has ready
// instead of waiting for a full buffer.

#include "smt/smtlib/parserinterface.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace zolt {
namespace {

// A stream that delivers its text in chunks, like a pipe, and never says
// how much more is ready.
class ChunkBuf : public std::streambuf {
 public:
  explicit ChunkBuf(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {}

 protected:
  int_type underflow() override {
    if (next_ == chunks_.size()) {
      return traits_type::eof();
    }
    std::string& c = chunks_[next_++];
    setg(c.data(), c.data(), c.data() + c.size());
    return traits_type::to_int_type(c[0]);
  }
  std::streamsize showmanyc() override { return 0; }

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
};

std::string read(std::istream& in, std::size_t max) {
  std::vector<char> buf(max + 1, '\0');
  std::size_t n = ParserInterface::flex_get_input(&in, buf.data(), max);
  return std::string(buf.data(), n);
}

TEST(FlexGetInput, TakesWhatIsReadyUpToTheRoom) {
  std::istringstream text("(assert x)");
  EXPECT_EQ(read(text, 0), "");
  EXPECT_EQ(read(text, 4), "(ass");
  EXPECT_EQ(read(text, 100), "ert x)");
  EXPECT_EQ(read(text, 100), "");

  ChunkBuf chunks({"(check-sat)\n", "(exit)\n"});
  std::istream piped(&chunks);
  EXPECT_EQ(read(piped, 8192), "(check-sat)\n");
  EXPECT_EQ(read(piped, 3), "(ex");
  EXPECT_EQ(read(piped, 8192), "it)\n");
  EXPECT_EQ(read(piped, 8192), "");
}

}  // namespace
}  // namespace zolt
