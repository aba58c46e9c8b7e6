// Brute-force meanings of PSL nodes, independent of the rewritings and
// automata they check, and seeded random PSL texts to feed them.
//  - SereMatcher: whether a SERE matches a finite word, by the definitions
//    of its operators (concatenation splits the word, fusion overlaps one
//    letter, && matches the same word, & one word and a prefix of it, and
//    so on), memoised per segment of the word.
//  - LassoEval: the value of a PSL formula at the first position of a lasso
//    word u·v^ω, as the set of the lasso's positions where it holds (least
//    and greatest fixpoints over the positions for the temporal operators).
//    A suffix implication reads the matches of its premise as pairs (start,
//    last letter) of positions, composed operator by operator; && and &
//    compare lengths and are not handled there.
// A letter is a bit mask: bit i set when atom i holds.
#ifndef TELD_TESTS_EXTENSION_CORE_SUGAR_PSL_ORACLE_H
#define TELD_TESTS_EXTENSION_CORE_SUGAR_PSL_ORACLE_H

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ustring.h"
#include "sugar_oracle.h"

namespace psl_oracle {

using Word = sugar_oracle::Word;

inline bool is_kind(node_ptr e, int k) { return e != Nil && node_get_type(e) == k; }

// The value of a boolean expression over atoms on one letter. An
// enumeration variable x is a group of atoms "x=v", one per value, of which
// a letter sets exactly one.
inline bool holds(node_ptr e, int letter, const std::vector<std::string>& atoms) {
  if (e == Nil) throw std::runtime_error("null boolean expression");
  switch (node_get_type(e)) {
    case TRUE:
      return true;
    case FALSE:
      return false;
    case NUMBER:
      return node_get_int(e) != 0;
    case ATOM: {
      const std::string name = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(e)));
      for (size_t i = 0; i < atoms.size(); ++i) {
        if (atoms[i] == name) return (letter >> i) & 1;
      }
      throw std::runtime_error("unknown atom " + name);
    }
    case DOT:
      if (car(e) == Nil) return holds(cdr(e), letter, atoms);
      throw std::runtime_error("qualified name");
    case NOT:
      return !holds(car(e), letter, atoms);
    case AND:
      return holds(car(e), letter, atoms) && holds(cdr(e), letter, atoms);
    case OR:
      return holds(car(e), letter, atoms) || holds(cdr(e), letter, atoms);
    case IMPLIES:
      return !holds(car(e), letter, atoms) || holds(cdr(e), letter, atoms);
    case IFF:
      return holds(car(e), letter, atoms) == holds(cdr(e), letter, atoms);
    case XOR:
      return holds(car(e), letter, atoms) != holds(cdr(e), letter, atoms);
    case PSL_SERE_BRACES:
      return holds(car(e), letter, atoms);
    case EQUAL:
    case NOTEQUAL: {
      // x = v over enumerations: the atom "x=v" holds (two variables: some
      // value both have; two constants: equal texts).
      auto text = [](node_ptr x) -> std::string {
        if (is_kind(x, DOT) && car(x) == Nil) x = cdr(x);
        if (is_kind(x, NUMBER)) return std::to_string(node_get_int(x));
        if (is_kind(x, ATOM)) return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(x)));
        throw std::runtime_error("not a name or a number in an equality");
      };
      auto is_var = [&](const std::string& name) {
        for (const std::string& a : atoms) {
          if (a.rfind(name + "=", 0) == 0) return true;
        }
        return false;
      };
      auto value_is = [&](const std::string& var, const std::string& value) {
        for (size_t i = 0; i < atoms.size(); ++i) {
          if (atoms[i] == var + "=" + value) return ((letter >> i) & 1) != 0;
        }
        return false;
      };
      const std::string x = text(car(e)), y = text(cdr(e));
      bool eq = false;
      if (is_var(x) && is_var(y)) {
        for (const std::string& a : atoms) {
          if (a.rfind(x + "=", 0) == 0)
            eq = eq || (value_is(x, a.substr(x.size() + 1)) && value_is(y, a.substr(x.size() + 1)));
        }
      } else if (is_var(x)) {
        eq = value_is(x, y);
      } else if (is_var(y)) {
        eq = value_is(y, x);
      } else {
        eq = x == y;
      }
      return eq == (node_get_type(e) == EQUAL);
    }
    default:
      throw std::runtime_error("not a boolean kind " + std::to_string(node_get_type(e)));
  }
}

// The count bounds of a repetition: a number, a range, or none (def).
inline std::pair<int, int> count_bounds(node_ptr count, int def) {
  if (count == Nil) return {def, def};
  if (is_kind(count, NUMBER)) return {node_get_int(count), node_get_int(count)};
  if (is_kind(count, PSL_RANGE)) return {node_get_int(car(count)), node_get_int(cdr(count))};
  throw std::runtime_error("count that is not a number");
}

// Matches SEREs against every word of a set at once: the words are walked
// as a tree of prefixes, and for each prefix of length j and each node of
// the SEREs, the set of starts i such that the node matches the letters i
// .. j-1 is kept as a bit mask (one column per end j). Appending a letter
// computes the new column of each node from its children's columns.
class SereMatcher {
 public:
  explicit SereMatcher(std::vector<std::string> atoms) : atoms_(std::move(atoms)) {}

  // Calls visit(word, matched) for every word of length up to max_len over
  // letters letters, shortest first within each branch; matched[k] tells
  // whether seres[k] matches the whole word. Stops when visit returns false.
  template <typename Visit>
  void for_each_word(const std::vector<node_ptr>& seres, int letters, int max_len, Visit visit) {
    std::vector<int> roots;
    for (node_ptr s : seres) roots.push_back(add(s));
    cols_.assign(entries_.size(), std::vector<std::uint32_t>(max_len + 1, 0));
    pre_.assign(entries_.size(), std::vector<std::uint32_t>(max_len + 1, 0));
    counts_.assign(entries_.size(), std::vector<int>(max_len + 1, 0));
    Word w;
    std::vector<bool> matched(seres.size());
    bool go = true;
    std::function<void()> walk = [&] {
      const int j = static_cast<int>(w.size());
      for (size_t e = 0; e < entries_.size(); ++e) column(static_cast<int>(e), w, j);
      for (size_t k = 0; k < roots.size(); ++k) matched[k] = cols_[roots[k]][j] & 1u;
      if (!visit(w, matched)) go = false;
      if (j == max_len) return;
      for (int l = 0; go && l < letters; ++l) {
        w.push_back(l);
        walk();
        w.pop_back();
      }
    };
    walk();
  }

  bool matches(node_ptr sere, const Word& word) {
    const int n = static_cast<int>(word.size());
    const int root = add(sere);
    cols_.assign(entries_.size(), std::vector<std::uint32_t>(n + 1, 0));
    pre_.assign(entries_.size(), std::vector<std::uint32_t>(n + 1, 0));
    counts_.assign(entries_.size(), std::vector<int>(n + 1, 0));
    for (int j = 0; j <= n; ++j) {
      for (size_t e = 0; e < entries_.size(); ++e) column(static_cast<int>(e), word, j);
    }
    return cols_[root][n] & 1u;
  }

 private:
  enum Kind { kLetter, kConcat, kFusion, kBoth, kEither, kPrefixed, kStar, kPower, kPlus, kCount };
  struct Entry {
    Kind kind;
    int a = -1, b = -1;
    node_ptr expr = Nil;  // the boolean of a letter or a count, null for TRUE
    int lo = 0, hi = 0;
    bool go = false;  // [-> rather than [=
  };

  // The entry of a node, children first; braces around a SERE are the
  // SERE.
  int add(node_ptr e) {
    if (is_kind(e, PSL_SERE_BRACES) && psl_node_is_sere(car(e))) return add(car(e));
    auto it = index_.find(e);
    if (it != index_.end()) return it->second;
    Entry x{kLetter};
    if (e == Nil || !psl_node_is_sere(e)) {
      x.expr = e;
    } else {
      switch (node_get_type(e)) {
        case PSL_SERE_BRACES:
          x.expr = car(e);
          break;
        case PSL_SERE_CONCAT:
        case PSL_SERE_FUSION:
          x.kind = node_get_type(e) == PSL_SERE_CONCAT ? kConcat : kFusion;
          x.a = add(car(e));
          x.b = add(cdr(e));
          break;
        case PSL_SERE_COMPOUND:
          x.kind = node_get_type(car(e)) == PSL_DOUBLE_AMPERSAND ? kBoth
                   : node_get_type(car(e)) == OR                 ? kEither
                                                                 : kPrefixed;
          x.a = add(car(car(e)));
          x.b = add(cdr(car(e)));
          break;
        case PSL_SERE_REPEAT: {
          node_ptr operand = car(car(e));
          node_ptr count = cdr(e);
          switch (node_get_type(car(e))) {
            case PSL_REPEAT_STAR:
              x.a = add(operand);
              if (count == Nil) {
                x.kind = kStar;
              } else {
                x.kind = kPower;
                std::tie(x.lo, x.hi) = count_bounds(count, 0);
                if (x.hi < x.lo) x.hi = x.lo;
              }
              break;
            case PSL_REPEAT_PLUS:
              x.kind = kPlus;
              x.a = add(operand);
              break;
            default:
              x.kind = kCount;
              x.expr = operand;
              x.go = node_get_type(car(e)) == PSL_REPEAT_GOTO;
              std::tie(x.lo, x.hi) = count_bounds(count, 1);
              break;
          }
          break;
        }
        default:
          throw std::runtime_error("not a SERE kind " + std::to_string(node_get_type(e)));
      }
    }
    entries_.push_back(x);
    const int id = static_cast<int>(entries_.size()) - 1;
    index_[e] = id;
    return id;
  }

  bool letter_holds(node_ptr expr, int letter) const { return expr == Nil || holds(expr, letter, atoms_); }

  // The starts of the matches of a^n ending at j, from those of a^0.
  std::uint32_t power_col(int a, int n, int j) const {
    std::uint32_t ends = 1u << j;  // a^0 matches (j, j)
    for (int m = 0; m < n; ++m) {
      std::uint32_t next = 0;
      for (int k = 0; k <= j; ++k) {
        if ((ends >> k) & 1u) next |= cols_[a][k];
      }
      ends = next;
    }
    return ends;
  }

  std::uint32_t star_col(int a, int j) const {
    // Each step ends where the next starts and is not empty; starts below k
    // only add bits below k, so one descending sweep closes the set.
    std::uint32_t bits = 1u << j;
    for (int k = j; k >= 0; --k) {
      if ((bits >> k) & 1u) bits |= cols_[a][k] & ((1u << k) - 1);
    }
    return bits;
  }

  void column(int e, const Word& w, int j) {
    const Entry& x = entries_[e];
    std::uint32_t c = 0;
    switch (x.kind) {
      case kLetter:
        c = j >= 1 && letter_holds(x.expr, w[j - 1]) ? 1u << (j - 1) : 0;
        break;
      case kConcat:
        for (int k = 0; k <= j; ++k) {
          if ((cols_[x.b][j] >> k) & 1u) c |= cols_[x.a][k];
        }
        break;
      case kFusion:
        // a ends with the letter k, where b starts: a matches (i, k+1), i <= k.
        for (int k = 0; k < j; ++k) {
          if ((cols_[x.b][j] >> k) & 1u) c |= cols_[x.a][k + 1] & ((2u << k) - 1);
        }
        break;
      case kBoth:
        c = cols_[x.a][j] & cols_[x.b][j];
        break;
      case kEither:
        c = cols_[x.a][j] | cols_[x.b][j];
        break;
      case kPrefixed:
        c = (cols_[x.a][j] & pre_[x.b][j]) | (cols_[x.b][j] & pre_[x.a][j]);
        break;
      case kStar:
        c = star_col(x.a, j);
        break;
      case kPower:
        for (int n = x.lo; n <= x.hi; ++n) c |= power_col(x.a, n, j);
        break;
      case kPlus: {
        const std::uint32_t stars = star_col(x.a, j);
        for (int k = 0; k <= j; ++k) {
          if ((stars >> k) & 1u) c |= cols_[x.a][k];
        }
        break;
      }
      case kCount: {
        // counts_[e][j]: the letters before j where the boolean holds.
        counts_[e][j] = j == 0 ? 0 : counts_[e][j - 1] + (letter_holds(x.expr, w[j - 1]) ? 1 : 0);
        for (int i = 0; i <= j; ++i) {
          const int n = counts_[e][j] - counts_[e][i];
          if (n < x.lo || n > x.hi) continue;
          if (x.go && i < j && !letter_holds(x.expr, w[j - 1])) continue;
          c |= 1u << i;
        }
        break;
      }
    }
    cols_[e][j] = c;
    pre_[e][j] = c | (j > 0 ? pre_[e][j - 1] : 0);
  }

  std::vector<std::string> atoms_;
  std::vector<Entry> entries_;
  std::map<node_ptr, int> index_;
  std::vector<std::vector<std::uint32_t>> cols_, pre_;
  std::vector<std::vector<int>> counts_;
};

// Every word up to a length, and the text of a word, as the Sugar
// automaton checks have them.
inline std::vector<Word> all_words(int letters, int max_len) { return sugar_oracle::words(letters, max_len); }
using sugar_oracle::word_text;

// ---------------------------------------------------------------- lassos

class LassoEval {
 public:
  using Set = std::uint32_t;  // positions of the lasso

  LassoEval(std::vector<std::string> atoms, const Word& u, const Word& v) : atoms_(std::move(atoms)) {
    for (int l : u) letters_.push_back(l);
    for (int l : v) letters_.push_back(l);
    n_ = static_cast<int>(letters_.size());
    if (v.empty() || n_ > 31) throw std::runtime_error("bad lasso");
    for (int p = 0; p < n_; ++p) succ_.push_back(p + 1 < n_ ? p + 1 : static_cast<int>(u.size()));
    all_ = (Set{1} << n_) - 1;
  }

  bool holds_at_start(node_ptr f) { return (eval(f) & 1) != 0; }

  Set eval(node_ptr f) {
    auto it = memo_.find(f);
    if (it != memo_.end()) return it->second;
    const Set s = compute(f);
    memo_[f] = s;
    return s;
  }

 private:
  Set pre(Set z) const {
    Set out = 0;
    for (int p = 0; p < n_; ++p) {
      if ((z >> succ_[p]) & 1) out |= Set{1} << p;
    }
    return out;
  }

  Set compute(node_ptr f) {
    if (f == Nil) throw std::runtime_error("null formula");
    node_ptr l = car(f), r = cdr(f);
    switch (node_get_type(f)) {
      case NOT:
        return all_ & ~eval(l);
      case AND:
        return eval(l) & eval(r);
      case OR:
        return eval(l) | eval(r);
      case IMPLIES:
        return (all_ & ~eval(l)) | eval(r);
      case IFF:
        return all_ & ~(eval(l) ^ eval(r));
      case PSL_X_S:
      case PSL_X:
      case PSL_NEXT:
      case PSL_NEXT_S:
      case NEXT:
      case OP_NEXT: {
        // A count (X [n] (f)) takes n steps.
        const int steps = r != Nil && is_kind(car(r), NUMBER) ? node_get_int(car(r)) : 1;
        Set z = eval(l);
        for (int i = 0; i < steps; ++i) z = pre(z);
        return z;
      }
      case PSL_UNTIL_S:
      case UNTIL: {
        const Set a = eval(l), b = eval(r);
        Set z = 0;
        for (Set next = b; next != z;) z = next, next = b | (a & pre(z));
        return z;
      }
      case PSL_UNTIL:
      case PSL_W: {
        const Set a = eval(l), b = eval(r);
        Set z = all_;
        for (Set next = b | (a & pre(z)); next != z;) z = next, next = b | (a & pre(z));
        return z;
      }
      case RELEASES: {
        const Set a = eval(l), b = eval(r);
        Set z = all_;
        for (Set next = b & (a | pre(z)); next != z;) z = next, next = b & (a | pre(z));
        return z;
      }
      case PSL_ALWAYS:
      case OP_GLOBAL: {
        const Set a = eval(l);
        Set z = all_;
        for (Set next = a & pre(z); next != z;) z = next, next = a & pre(z);
        return z;
      }
      case PSL_EVENTUALLY_S:
      case OP_FUTURE: {
        const Set a = eval(l);
        Set z = 0;
        for (Set next = a; next != z;) z = next, next = a | pre(z);
        return z;
      }
      case PSL_NEVER:
        return compute_never(l);
      case PSL_BEFORE_S:
      case PSL_BEFORE:
      case PSL_BEFORE_SU:
      case PSL_BEFORE_U: {
        // a before b: not b until a and not b (before_: until a); strong
        // with "!".
        const int k = node_get_type(f);
        const Set nb = all_ & ~eval(r);
        const Set goal = k == PSL_BEFORE_S || k == PSL_BEFORE ? eval(l) & nb : eval(l);
        return until_sets(nb, goal, k == PSL_BEFORE_S || k == PSL_BEFORE_SU);
      }
      case PSL_UNTIL_SU:
      case PSL_UNTIL_U: {
        // a until_ b: a until a and b.
        const Set a = eval(l);
        return until_sets(a, a & eval(r), node_get_type(f) == PSL_UNTIL_SU);
      }
      case PSL_SERE_BRACES:
      case PSL_SERE_CONCAT:
      case PSL_SERE_FUSION:
      case PSL_SERE_COMPOUND:
      case PSL_SERE_REPEAT: {
        // A SERE as a property, strong: a match starts here.
        const Matches m = matches(f);
        Set out = 0;
        for (int p = 0; p < n_; ++p) {
          if (m.rel[p] != 0) out |= Set{1} << p;
        }
        return out;
      }
      case PSL_SUFFIX_OVERLAP:
      case PSL_SUFFIX_NEXT:
      case PSL_SUFFIX_DIAMOND: {
        const Matches m = matches(car(l));
        // |=> asks for the consequence one letter after the match.
        const Set psi = node_get_type(f) == PSL_SUFFIX_NEXT ? pre(eval(cdr(l))) : eval(cdr(l));
        Set out = 0;
        for (int p = 0; p < n_; ++p) {
          const Set ends = m.rel[p];
          const bool ok = node_get_type(f) != PSL_SUFFIX_DIAMOND ? (ends & ~psi) == 0 : (ends & psi) != 0;
          if (ok) out |= Set{1} << p;
        }
        return out;
      }
      default: {
        Set out = 0;
        for (int p = 0; p < n_; ++p) {
          if (holds(f, letters_[p], atoms_)) out |= Set{1} << p;
        }
        return out;
      }
    }
  }

  // a until b over the positions: least fixpoint when strong, greatest
  // when weak.
  Set until_sets(Set a, Set b, bool strong) const {
    Set z = strong ? 0 : all_;
    for (Set next = b | (a & pre(z)); next != z;) z = next, next = b | (a & pre(z));
    return z;
  }

  Set compute_never(node_ptr l) {
    const Set a = all_ & ~eval(l);
    Set z = all_;
    for (Set next = a & pre(z); next != z;) z = next, next = a & pre(z);
    return z;
  }

  // The nonempty matches of a SERE: rel[p] holds the positions of the last
  // letters of the matches starting at p; empty tells whether it matches
  // the empty word.
  struct Matches {
    std::vector<Set> rel;
    bool empty = false;
  };

  // a then b: the last letter of a, then b from the next position.
  Matches then(const Matches& a, const Matches& b) const {
    Matches out{std::vector<Set>(n_, 0), a.empty && b.empty};
    for (int p = 0; p < n_; ++p) {
      for (int x = 0; x < n_; ++x) {
        if ((a.rel[p] >> x) & 1) out.rel[p] |= b.rel[succ_[x]];
      }
      if (a.empty) out.rel[p] |= b.rel[p];
      if (b.empty) out.rel[p] |= a.rel[p];
    }
    return out;
  }

  Matches none(bool empty) const { return Matches{std::vector<Set>(n_, 0), empty}; }

  Matches letter(node_ptr b) const {
    Matches out = none(false);
    for (int p = 0; p < n_; ++p) {
      if (b == Nil || holds(b, letters_[p], atoms_)) out.rel[p] = Set{1} << p;
    }
    return out;
  }

  Matches star(const Matches& a) const {
    Matches acc = none(true);
    for (;;) {
      Matches next = then(acc, a);
      next.empty = true;
      for (int p = 0; p < n_; ++p) next.rel[p] |= acc.rel[p];
      if (next.rel == acc.rel) return acc;
      acc = next;
    }
  }

  Matches power(const Matches& a, int n) const {
    Matches acc = none(true);
    for (int i = 0; i < n; ++i) acc = then(acc, a);
    return acc;
  }

  Matches unite(const Matches& a, const Matches& b) const {
    Matches out{a.rel, a.empty || b.empty};
    for (int p = 0; p < n_; ++p) out.rel[p] |= b.rel[p];
    return out;
  }

  Matches operand(node_ptr x) { return x == Nil || !psl_node_is_sere(x) ? letter(x) : matches(x); }

  Matches matches(node_ptr e) {
    switch (node_get_type(e)) {
      case PSL_SERE_BRACES:
        return psl_node_is_sere(car(e)) ? matches(car(e)) : letter(car(e));
      case PSL_SERE_CONCAT:
        return then(matches(car(e)), matches(cdr(e)));
      case PSL_SERE_FUSION: {
        const Matches a = matches(car(e)), b = matches(cdr(e));
        Matches out = none(false);
        for (int p = 0; p < n_; ++p) {
          for (int x = 0; x < n_; ++x) {
            if ((a.rel[p] >> x) & 1) out.rel[p] |= b.rel[x];
          }
        }
        return out;
      }
      case PSL_SERE_COMPOUND:
        if (node_get_type(car(e)) != OR) throw std::runtime_error("&& and & are not read on lassos");
        return unite(matches(car(car(e))), matches(cdr(car(e))));
      case PSL_SERE_REPEAT: {
        node_ptr x = car(car(e));
        node_ptr count = cdr(e);
        switch (node_get_type(car(e))) {
          case PSL_REPEAT_STAR: {
            const Matches a = operand(x);
            if (count == Nil) return star(a);
            auto [lo, hi] = count_bounds(count, 0);
            if (hi < lo) return power(a, lo);
            Matches out = none(false);
            for (int n = lo; n <= hi; ++n) out = unite(out, power(a, n));
            return out;
          }
          case PSL_REPEAT_PLUS: {
            const Matches a = operand(x);
            return then(a, star(a));
          }
          case PSL_REPEAT_EQUAL:
          case PSL_REPEAT_GOTO: {
            // {!b[*] ; b}[*n], followed by !b[*] for [=.
            node_ptr b = x;
            Matches notb = none(false), isb = none(false);
            for (int p = 0; p < n_; ++p) {
              if (holds(b, letters_[p], atoms_)) {
                isb.rel[p] = Set{1} << p;
              } else {
                notb.rel[p] = Set{1} << p;
              }
            }
            const Matches step = then(star(notb), isb);
            auto [lo, hi] = count_bounds(count, 1);
            Matches out = none(false);
            for (int n = lo; n <= hi; ++n) out = unite(out, power(step, n));
            return node_get_type(car(e)) == PSL_REPEAT_EQUAL ? then(out, star(notb)) : out;
          }
          default:
            throw std::runtime_error("unknown repetition");
        }
      }
      default:
        throw std::runtime_error("not a SERE kind " + std::to_string(node_get_type(e)));
    }
  }

  std::vector<std::string> atoms_;
  std::vector<int> letters_;
  std::vector<int> succ_;
  int n_ = 0;
  Set all_ = 0;
  std::unordered_map<node_ptr, Set> memo_;
};

// ---------------------------------------------------------------- random texts

class RandomPsl {
 public:
  RandomPsl(unsigned seed, int atoms) : rng_(seed), atoms_(atoms) {}

  int draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::string atom() { return std::string(1, static_cast<char>('a' + draw(0, atoms_ - 1))); }

  std::string boolean(int depth) {
    const int k = draw(0, depth > 0 ? 9 : 5);
    if (k <= 2) return atom();
    if (k == 3) return "!" + atom();
    if (k == 4) return draw(0, 4) == 0 ? "FALSE" : "TRUE";
    if (k == 5) return "!" + atom();
    if (k <= 7) return "(" + boolean(depth - 1) + " & " + boolean(depth - 1) + ")";
    return "(" + boolean(depth - 1) + " | " + boolean(depth - 1) + ")";
  }

  // Without counts, the SEREs have no counted star but [*0], and no [= or
  // [-> (the SEREs that automata are built from).
  void set_counts(bool counts) { counts_ = counts; }

  // A SERE as text ("{...}"); with and_ops the && and & compounds too.
  std::string sere(int depth, bool and_ops = true) {
    if (depth <= 0) return "{" + boolean(1) + "}";
    int k = draw(0, and_ops ? 14 : 12);
    if (!counts_ && (k == 9 || k == 10)) k = 2;
    if (!counts_ && k == 8) return "{" + sere(depth - 1, and_ops) + "[*0]}";
    auto sub = [&] { return sere(depth - 1, and_ops); };
    switch (k) {
      case 0:
      case 1:
        return "{" + boolean(1) + "}";
      case 2:
      case 3:
        return "{" + sub() + " ; " + sub() + "}";
      case 4:
        return "{" + sub() + " : " + sub() + "}";
      case 5:
        return "{" + sub() + " | " + sub() + "}";
      case 6:
        return "{" + sub() + "[*]}";
      case 7:
        return "{" + sub() + "[+]}";
      case 8: {
        const int n = draw(0, 3);
        return "{" + sub() + "[*" + std::to_string(n) + "]}";
      }
      case 9: {
        const int lo = draw(0, 2);
        return "{" + sub() + "[*" + std::to_string(lo) + ":" + std::to_string(lo + draw(0, 2)) + "]}";
      }
      case 10: {
        const bool go = draw(0, 1);
        const int lo = draw(go ? 1 : 0, 2);
        const std::string count = draw(0, 1) ? std::to_string(lo) : std::to_string(lo) + ":" + std::to_string(lo + 1);
        return "{" + atom() + (go ? "[->" : "[=") + count + "]}";
      }
      case 11:
        return draw(0, 1) ? "{[*]}" : "{[+]}";
      case 12:
        return "{" + boolean(1) + "[*]}";
      case 13:
        return "{" + sub() + " && " + sub() + "}";
      default:
        return "{" + sub() + " & " + sub() + "}";
    }
  }

  // An LTL-like formula for consequences.
  std::string formula(int depth) {
    if (depth <= 0) return boolean(1);
    switch (draw(0, 7)) {
      case 0:
        return boolean(1);
      case 1:
        return "X! (" + formula(depth - 1) + ")";
      case 2:
        return "(" + formula(depth - 1) + " until! " + formula(depth - 1) + ")";
      case 3:
        return "(" + formula(depth - 1) + " & " + formula(depth - 1) + ")";
      case 4:
        return "(" + formula(depth - 1) + " | " + formula(depth - 1) + ")";
      case 5:
        return "!(" + formula(depth - 1) + ")";
      case 6:
        return "(" + formula(depth - 1) + " until " + formula(depth - 1) + ")";
      default:
        return "(" + sere(1, false) + "(" + formula(depth - 1) + "))";
    }
  }

 private:
  std::mt19937 rng_;
  int atoms_;
  bool counts_ = true;
};

}  // namespace psl_oracle

#endif
