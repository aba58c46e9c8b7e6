// Formulas in teld's text read back into the hunts' own formulas.
#include "ltl_read.h"

#include <cctype>

namespace hunt::ltl {

namespace {

// Recursive descent in one pass: each level of binding strength has its own method, which reads
// its operands from the next tighter level and returns a pool index. From loosest to tightest they
// are iff, implies, disjunction, conjunction, temporal and unary, with parentheses in unary
// leading back to iff. The methods share the cursor at_, which only moves forward, and -1 from one
// of them passes up unchanged through its callers.
class Reader {
 public:
  Reader(Pool& pool, const std::string& text, const std::map<std::string, int>& names)
      : pool_(pool), text_(text), names_(names) {}
  int read() {
    const int f = iff();
    skip();
    // Text left after a complete formula is a failure too: "p q" gives -1, not p.
    return at_ == text_.size() ? f : -1;
  }

 private:
  void skip() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool eat(const std::string& s) {
    skip();
    if (text_.compare(at_, s.size(), s) != 0) return false;
    at_ += s.size();
    return true;
  }
  // A one-letter operator, not the start of a name.
  bool keyword(char c) {
    skip();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    // "X p" and "X(p)" use the operator, while "Xp", "X_1" and "X.p" are left for the name lookup.
    // A '[' does not block the match, so "F[1, 2] p" is bounded.
    if (at_ + 1 < text_.size() &&
        (std::isalnum(static_cast<unsigned char>(text_[at_ + 1])) || text_[at_ + 1] == '_' || text_[at_ + 1] == '.'))
      return false;
    ++at_;
    return true;
  }
  int iff() {
    int a = implies();
    while (a >= 0 && eat("<->")) {
      const int b = implies();
      a = b < 0 ? -1 : pool_.binary(Op::Iff, a, b);
    }
    return a;
  }
  int implies() {
    const int a = disjunction();
    if (a < 0 || !eat("->")) return a;
    // Recursing into the same level groups to the right: a -> b -> c is a -> (b -> c). The loops
    // of the other binary levels group to the left.
    const int b = implies();
    return b < 0 ? -1 : pool_.mk_implies(a, b);
  }
  int disjunction() {
    int a = conjunction();
    while (a >= 0 && eat("|")) {
      const int b = conjunction();
      a = b < 0 ? -1 : pool_.mk_or(a, b);
    }
    return a;
  }
  int conjunction() {
    int a = temporal();
    while (a >= 0 && eat("&")) {
      const int b = temporal();
      a = b < 0 ? -1 : pool_.mk_and(a, b);
    }
    return a;
  }
  int temporal() {
    int a = unary();
    for (;;) {
      if (a < 0) return a;
      Op op;
      if (keyword('U')) {
        op = Op::Until;
      } else if (keyword('V')) {
        op = Op::Releases;
      } else if (keyword('S')) {
        op = Op::Since;
      } else if (keyword('T')) {
        op = Op::Triggered;
      } else {
        return a;
      }
      // The four operators share one strength, so p U q S r becomes (p U q) S r.
      const int b = unary();
      a = b < 0 ? -1 : pool_.binary(op, a, b);
    }
  }
  // "[lo, hi]" after a bounded operator; false when there is none.
  bool range(int& lo, int& hi) {
    skip();
    if (!eat("[")) return false;
    lo = number();
    // A malformed range still returns true, with lo at -1, so that unary refuses the formula
    // instead of taking the operator as unbounded.
    if (!eat(",")) lo = -1;
    hi = number();
    if (!eat("]")) lo = -1;
    return true;
  }
  int number() {
    skip();
    int v = 0;
    bool any = false;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      v = v * 10 + (text_[at_++] - '0');
      any = true;
    }
    return any ? v : -1;
  }
  int unary() {
    if (eat("!")) {
      const int a = unary();
      return a < 0 ? -1 : pool_.mk_not(a);
    }
    if (eat("(")) {
      const int a = iff();
      return a >= 0 && eat(")") ? a : -1;
    }
    if (eat("TRUE")) return pool_.constant(true);
    if (eat("FALSE")) return pool_.constant(false);
    static const std::vector<std::pair<char, Op>> ops{
        {'X', Op::Next},          {'F', Op::Future}, {'G', Op::Globally},    {'Y', Op::Yesterday},
        {'Z', Op::WeakYesterday}, {'O', Op::Once},   {'H', Op::Historically}};
    for (const auto& [c, op] : ops) {
      if (!keyword(c)) continue;
      int lo = 0, hi = 0;
      const bool bounded = range(lo, hi);
      // A missing upper number makes hi -1, which is also Pool::kForever; hi < lo stops it here,
      // so an open range is never built.
      if (bounded && (lo < 0 || hi < lo)) return -1;
      // The operand is a unary, so X p U q reads as (X p) U q.
      const int a = unary();
      if (a < 0) return -1;
      if (!bounded) return pool_.unary(op, a);
      switch (op) {
        case Op::Future:
          return pool_.bounded(Op::BoundedFuture, a, lo, hi);
        case Op::Globally:
          return pool_.bounded(Op::BoundedGlobally, a, lo, hi);
        case Op::Once:
          return pool_.bounded(Op::BoundedOnce, a, lo, hi);
        case Op::Historically:
          return pool_.bounded(Op::BoundedHistorically, a, lo, hi);
        // X, Y and Z have no bounded form, so a range after them fails.
        default:
          return -1;
      }
    }
    skip();
    const std::size_t start = at_;
    // Brackets belong to the name, so a[0] is looked up whole.
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_' ||
                                  text_[at_] == '.' || text_[at_] == '[' || text_[at_] == ']'))
      ++at_;
    auto it = names_.find(text_.substr(start, at_ - start));
    return it == names_.end() ? -1 : pool_.var(it->second);
  }

  Pool& pool_;
  const std::string& text_;
  const std::map<std::string, int>& names_;
  std::size_t at_ = 0;
};

}  // namespace

// Subformulas built before a failure are not taken out of the pool.
int read(Pool& pool, const std::string& text, const std::map<std::string, int>& names) {
  return Reader(pool, text, names).read();
}

}  // namespace hunt::ltl
