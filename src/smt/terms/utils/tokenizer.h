#ifndef ZOLT_UTILS_TOKENIZER_H
#define ZOLT_UTILS_TOKENIZER_H

#include <cctype>
#include <cstddef>
#include <string>
#include <utility>

namespace zolt {
namespace str {

// Splits a string at single separator characters; adjacent separators give
// empty tokens. Read tokens as:
//   for (auto h = t.begin(); h != t.end(); h.second = t.next_pos()) use(t.cur_token());
class TokenizerBase {
 public:
  using Position = std::pair<TokenizerBase*, std::size_t>;

  virtual ~TokenizerBase() = default;
  virtual Position begin() = 0;
  virtual Position end() = 0;
  virtual std::size_t next_pos() = 0;
  virtual const std::string& cur_token() const = 0;
};

struct IsSpace {
  bool operator()(char c) const { return std::isspace(static_cast<unsigned char>(c)) != 0; }
};

class Tokenizer {
 public:
  struct IsDelim {
    explicit IsDelim(std::string d) : delims(std::move(d)) {}
    bool operator()(char c) const { return delims.find(c) != std::string::npos; }
    std::string delims;
  };

  template <class Pred>
  class TokenizerImpl : public TokenizerBase {
   public:
    // max_tokens: after that many tokens the rest of the text is the last
    // token; 0 for no limit. The source is not copied.
    TokenizerImpl(const std::string& source, Pred pred, std::size_t max_tokens = 0)
        : source_(&source), pred_(std::move(pred)), max_tokens_(max_tokens), count_(0), pos_(0) {}

    Position begin() override {
      advance();
      return Position(this, 0);
    }
    Position end() override { return Position(this, std::string::npos); }

    std::size_t next_pos() override {
      if (pos_ == std::string::npos) {
        return std::string::npos;
      }
      std::size_t at = pos_;
      advance();
      return at;
    }

    const std::string& cur_token() const override { return token_; }

   private:
    void advance() {
      const std::string& s = *source_;
      if (pos_ >= s.size()) {
        token_.clear();
        pos_ = std::string::npos;
        return;
      }
      if (max_tokens_ != 0 && count_ >= max_tokens_) {
        token_ = s.substr(pos_);
        pos_ = std::string::npos;
        return;
      }
      std::size_t i = pos_;
      while (i < s.size() && !pred_(s[i])) {
        ++i;
      }
      token_ = s.substr(pos_, i - pos_);
      ++count_;
      pos_ = i < s.size() ? i + 1 : std::string::npos;
    }

    const std::string* source_;
    Pred pred_;
    std::size_t max_tokens_;
    std::size_t count_;
    std::string token_;
    std::size_t pos_;
  };
};

}  // namespace str
}  // namespace zolt

#endif
