// Random instances of the left side of a generated rewrite rule: the rule
// text read back into a pattern, and instances with free variables,
// numerals, parameters and widths drawn so that most are well typed.
#ifndef TELD_TESTS_SMT_REWRITING_RULE_INSTANCES_H
#define TELD_TESTS_SMT_REWRITING_RULE_INSTANCES_H

#include "bv_test_util.h"

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zolt::testutil {

// Which fields count depends on kind. VAR and NUM use name alone, where NUM keeps the literal as
// text. OP has the operator in name, leading numeric arguments in params and term arguments in
// kids. EQ has two kids and an empty name.
struct Pattern {
  enum Kind { VAR, NUM, OP, EQ } kind = VAR;
  std::string name;
  std::vector<std::string> params;
  std::vector<Pattern> kids;
};

// A recursive descent reader over one string and one position. Separators are matched exactly,
// spaces included, so " == " and ", " must appear in the text in just that form.
class PatternReader {
 public:
  explicit PatternReader(const std::string& s) : s_(s) {}

  // Reads one term and stops behind it; text that follows is left unread. A leading parenthesis
  // can only mean an equality, since operators are written with their name in front.
  Pattern term() {
    Pattern p;
    if (eat("(")) {
      p.kind = Pattern::EQ;
      p.kids.push_back(term());
      expect(" == ");
      p.kids.push_back(term());
      expect(")");
      return p;
    }
    std::string w = word();
    // Numerals are kept as text because their width is not known until an instance is built. "-1"
    // is the one negative literal recognised.
    if (w == "-1" || std::isdigit(static_cast<unsigned char>(w[0]))) {
      p.kind = Pattern::NUM;
      p.name = w;
      return p;
    }
    p.name = w;
    // A word with no parenthesis after it is a variable, which is the default kind.
    if (!eat("(")) {
      return p;
    }
    p.kind = Pattern::OP;
    // Parameters come before the term arguments and have to be counted off, as they look like
    // variables. extract(h, l, x) gives params h and l and the single kid x.
    int params = w == "extract" ? 2 : (w == "bvrol" || w == "bvror" || w == "zext" || w == "sext") ? 1 : 0;
    for (int i = 0; i < params; ++i) {
      p.params.push_back(word());
      expect(", ");
    }
    p.kids.push_back(term());
    while (eat(", ")) {
      p.kids.push_back(term());
    }
    expect(")");
    return p;
  }

 private:
  // Moves on only after a full match, so a failed attempt can be followed by another at the same
  // place. pos_ thus stays within the string, and at its end a comparison simply fails.
  bool eat(const char* t) {
    std::string x(t);
    if (s_.compare(pos_, x.size(), x) == 0) {
      pos_ += x.size();
      return true;
    }
    return false;
  }
  void expect(const char* t) {
    if (!eat(t)) {
      throw std::runtime_error(std::string("expected ") + t + " in " + s_);
    }
  }
  // Takes the longest run of letters, digits, underscores and minus signs, the last for "-1". The
  // run may be empty.
  std::string word() {
    std::size_t b = pos_;
    while (pos_ < s_.size() &&
           (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' || s_[pos_] == '-')) {
      ++pos_;
    }
    return s_.substr(b, pos_ - b);
  }
  std::string s_;
  std::size_t pos_ = 0;
};

// The left side and the identity pairs of a rule text.
inline void read_rule(const std::string& text, Pattern& left, std::map<std::string, std::string>& same) {
  // Drops as many characters as "rewrite(" has, without checking them, so the text must begin with
  // that word.
  PatternReader r(text.substr(std::string("rewrite(").size()));
  left = r.term();
  for (std::size_t p = 0; (p = text.find("identity(", p)) != std::string::npos; ++p) {
    std::size_t comma = text.find(", ", p), close = text.find(')', p);
    // The second name maps to the first. For "identity(a, b)" at p = 0 the comma is at 10 and the
    // parenthesis at 13, which gives same["b"] = "a"; 9 is the length of "identity(".
    same[text.substr(comma + 2, close - comma - 2)] = text.substr(p + 9, comma - p - 9);
  }
}

// Builds random instances of a left side: variables become free variables or
// constants, parameters and widths are drawn so that most instances are well
// typed; an instance that is not throws and is skipped.
class InstanceMaker {
 public:
  // The manager and the generator are held by reference and must outlive this object. With the
  // same seed and the same sequence of calls the same random choices are made.
  InstanceMaker(TermManager& m, std::mt19937& rng, bool wide) : m_(m), rng_(rng), wide_(wide) {}

  // The map is kept by pointer for the duration of the build. Clearing built_ lets the variables
  // be drawn afresh for each instance.
  const Term_* make(const Pattern& p, const std::map<std::string, std::string>& same) {
    same_ = &same;
    built_.clear();
    return build(p, 0);
  }

 private:
  unsigned random_width() {
    static const unsigned wide[] = {8, 16, 64};
    return wide_ ? wide[rng_() % 3] : 1 + rng_() % 4;
  }

  // A value from 0 to 2^w - 1. Four of the six cases pick edges: zero, one, all ones or a single
  // set bit. The rest reduce 31 random bits modulo 2^w, so for w = 4 they are taken modulo 16.
  QNumber random_value(unsigned w) {
    QNumber ones = BVNumber::pow2(w) - 1;
    switch (rng_() % 6) {
      case 0:
        return QNumber(0);
      case 1:
        return QNumber(1);
      case 2:
        return ones;
      case 3:
        return BVNumber::pow2(rng_() % w);
      default: {
        QNumber v(static_cast<long>(rng_() & 0x7fffffff));
        QNumber q, r;
        v.divmod(ones + 1, q, r);
        return r;
      }
    }
  }

  // A third of the draws equal the width, the boundary for shifts and rotations. Otherwise the
  // narrow mode takes 0 to 2w + 2, for w = 4 up to 10, so amounts beyond the width occur too. The
  // 14 in the wide mode is the length of the table.
  unsigned long random_param(unsigned w) {
    static const unsigned long wide[] = {0, 1, 2, 3, 4, 7, 8, 15, 16, 31, 63, 64, 70, 100};
    if (wide_) {
      return rng_() % 3 == 0 ? w : wide[rng_() % 14];
    }
    return rng_() % 3 == 0 ? w : rng_() % (2 * w + 3);
  }

  const Term_* var(const std::string& name, unsigned w) {
    // Names joined by an identity pair share one key and hence one term.
    std::string key = same_->count(name) ? same_->at(name) : name;
    auto it = built_.find(key);
    // A repeated variable keeps the term and width of its first use, whatever w is asked for now.
    if (it != built_.end()) {
      return it->second;
    }
    // Names starting with c become constants in 85 of 100 draws, others in 25.
    bool constant = rng_() % 100 < (name[0] == 'c' ? 85u : 25u);
    const Term_* t = constant
                         ? m_.make_bv_number(random_value(w), w)
                         : m_.make_constant(m_.make_symbol("v_" + key + "_" + std::to_string(w), m_.get_bv_type(w)));
    built_[key] = t;
    return t;
  }

  const Term_* condition(const std::string& name) {
    auto it = built_.find(name);
    if (it != built_.end()) {
      return it->second;
    }
    // One draw in eight gives true and one gives false; the other six leave a free Boolean.
    unsigned pick = rng_() % 8;
    const Term_* t = pick == 0   ? m_.get_true_term()
                     : pick == 1 ? m_.get_false_term()
                                 : m_.make_constant(m_.make_symbol("b_" + name, m_.get_bool_type()));
    built_[name] = t;
    return t;
  }

  // want is the width asked for, with 0 meaning free choice. It is a wish, not a promise: a
  // variable that is already built may have another width, and so callers measure the result with
  // width_of.
  const Term_* build(const Pattern& p, unsigned want) {
    unsigned w = want ? want : random_width();
    switch (p.kind) {
      case Pattern::VAR:
        return var(p.name, w);
      case Pattern::NUM:
        // "-1" stands for all ones at the given width: 16 - 1 = 15 for four bits.
        return m_.make_bv_number(p.name == "-1" ? BVNumber::pow2(w) - 1 : QNumber::from_str(p.name), w);
      case Pattern::EQ: {
        const Term_* a = build(p.kids[0], 0);
        return m_.make_equal(a, build(p.kids[1], width_of(m_, a)));
      }
      case Pattern::OP:
        break;
    }
    const std::string& op = p.name;
    if (op == "extract") {
      const Term_* t = build(p.kids[0], 0);
      unsigned tw = width_of(m_, t);
      // Three times in four the low index is inside the term; otherwise it may be out of range on
      // purpose.
      unsigned long l = rng_() % 4 == 0 ? random_param(tw) : rng_() % tw;
      // The test l >= tw comes before the subtraction, which would wrap or give a modulus of zero.
      // With tw = 4 and l = 1 the regular draw yields 1 to 3.
      unsigned long h = rng_() % 4 == 0 || l >= tw ? random_param(tw) : l + rng_() % (tw - l);
      return m_.make_bv_extract(h, l, t);
    }
    if (op == "concat") {
      const Term_* a = build(p.kids[0], 0);
      unsigned aw = width_of(m_, a);
      // The second part fills up what is missing: want 8 and a first part of 3 bits ask for 5. If
      // nothing is missing the width is free.
      return m_.make_bv_concat(a, build(p.kids[1], want > aw ? want - aw : 0));
    }
    if (op == "zext" || op == "sext") {
      const Term_* t = build(p.kids[0], 0);
      unsigned tw = width_of(m_, t);
      // When the target is wider than the term, half the draws hit it exactly. The others are
      // capped at 64 or 4 added bits to keep widths small.
      unsigned long n = want > tw && rng_() % 2 ? want - tw : random_param(tw) % (wide_ ? 65 : 5);
      return op == "zext" ? m_.make_bv_zero_extend(n, t) : m_.make_bv_sign_extend(n, t);
    }
    if (op == "bvrol" || op == "bvror") {
      const Term_* t = build(p.kids[0], want);
      unsigned long n = random_param(width_of(m_, t));
      return op == "bvrol" ? m_.make_bv_rotate_left(n, t) : m_.make_bv_rotate_right(n, t);
    }
    if (op == "ite") {
      // The condition is Boolean: a free Boolean or one of the
      // constants; the branches share a width.
      const Term_* c = p.kids[0].kind == Pattern::VAR ? condition(p.kids[0].name) : build(p.kids[0], 0);
      const Term_* t = build(p.kids[1], want);
      return m_.make_term_ite(c, t, build(p.kids[2], width_of(m_, t)));
    }
    if (op == "bvneg") return m_.make_bv_neg(build(p.kids[0], want));
    if (op == "bvnot") return m_.make_bv_not(build(p.kids[0], want));
    using Bin = const Term_* (TermManager::*)(const Term_*, const Term_*);
    // The flag marks predicates. Their result is Boolean, so want says nothing about the operands,
    // whose width is then chosen freely.
    static const std::map<std::string, std::pair<Bin, bool>> binary = {
        {"bvult", {&TermManager::make_bv_ult, true}},    {"bvule", {&TermManager::make_bv_ule, true}},
        {"bvslt", {&TermManager::make_bv_slt, true}},    {"bvsle", {&TermManager::make_bv_sle, true}},
        {"bvadd", {&TermManager::make_bv_add, false}},   {"bvsub", {&TermManager::make_bv_sub, false}},
        {"bvmul", {&TermManager::make_bv_mul, false}},   {"bvudiv", {&TermManager::make_bv_udiv, false}},
        {"bvsdiv", {&TermManager::make_bv_sdiv, false}}, {"bvurem", {&TermManager::make_bv_urem, false}},
        {"bvsrem", {&TermManager::make_bv_srem, false}}, {"bvlshl", {&TermManager::make_bv_lshl, false}},
        {"bvlshr", {&TermManager::make_bv_lshr, false}}, {"bvashr", {&TermManager::make_bv_ashr, false}},
        {"bvand", {&TermManager::make_bv_and, false}},   {"bvor", {&TermManager::make_bv_or, false}},
        {"bvxor", {&TermManager::make_bv_xor, false}},
    };
    auto [make, boolean] = binary.at(op);
    // A literal operand takes the width of the other one, so build that
    // one first.
    bool literal_first = p.kids[0].kind == Pattern::NUM;
    const Term_* first = build(p.kids[literal_first ? 1 : 0], boolean ? 0 : want);
    // The operands go back to their written order in the call below: for bvsub(0, x), x is built
    // first, then 0 at the width of x, and the call is still 0 minus x.
    const Term_* second = build(p.kids[literal_first ? 0 : 1], width_of(m_, first));
    return literal_first ? (m_.*make)(second, first) : (m_.*make)(first, second);
  }

  TermManager& m_;
  std::mt19937& rng_;
  bool wide_;
  const std::map<std::string, std::string>* same_ = nullptr;
  std::map<std::string, const Term_*> built_;
};

}  // namespace zolt::testutil

#endif
