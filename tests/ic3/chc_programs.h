// Random constrained Horn clauses of several relations, as text: programs
// of two to four relations over one or two integer arguments, with a fact,
// rules that step from relation to relation (loops inside loops and back
// edges), self loops, local variables, now and then a rule of two body
// applications or a relation met only in queries, and one or two queries.
// Whether a program is satisfiable is left to the oracle (z3's Horn
// engine); the generator only fixes the shapes.
#ifndef TELD_TESTS_IC3_CHC_PROGRAMS_H
#define TELD_TESTS_IC3_CHC_PROGRAMS_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ic3_chc {

class ProgramGenerator {
 public:
  explicit ProgramGenerator(uint32_t seed) : rng_(seed) {}

  std::string make() {
    const int n = 2 + draw(3);
    arity_.clear();
    for (int i = 0; i < n; ++i) arity_.push_back(1 + draw(2));
    std::string out = "(set-logic HORN)\n";
    for (int i = 0; i < n; ++i) {
      out += "(declare-fun " + rel(i) + " (";
      for (int k = 0; k < arity_[i]; ++k) out += k ? " Int" : "Int";
      out += ") Bool)\n";
    }
    const bool orphan = draw(5) == 0;
    if (orphan) out += "(declare-fun Orphan (Int) Bool)\n";
    // The fact of the first relation; sometimes a second one.
    out += fact(0);
    if (draw(3) == 0) out += fact(1 + draw(n - 1));
    // A chain through every relation and a way back: nested loops.
    for (int i = 0; i + 1 < n; ++i) out += rule(i, i + 1);
    out += rule(n - 1, draw(n));
    for (int k = draw(3); k > 0; --k) out += rule(draw(n), draw(n));
    if (draw(6) == 0) out += binary_rule(draw(n), draw(n), draw(n));
    out += query(draw(n));
    if (draw(3) == 0) out += query(draw(n));
    if (orphan) out += "(assert (forall ((a Int)) (=> (and (Orphan a) (> a 0)) false)))\n";
    return out + "(check-sat)\n";
  }

 private:
  int draw(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  static std::string rel(int i) { return "R" + std::to_string(i); }
  static std::string num(int c) { return c < 0 ? "(- " + std::to_string(-c) + ")" : std::to_string(c); }
  std::string vars(const std::string& p, int n) const {
    std::string out;
    for (int k = 0; k < n; ++k) out += " " + p + std::to_string(k);
    return out;
  }
  std::string binders(const std::string& p, int n) const {
    std::string out;
    for (int k = 0; k < n; ++k) out += "(" + p + std::to_string(k) + " Int)";
    return out;
  }
  std::string app(int r, const std::string& p) const { return "(" + rel(r) + vars(p, arity_[r]) + ")"; }

  std::string fact(int r) {
    std::string c = "(and true";
    for (int k = 0; k < arity_[r]; ++k) {
      const std::string v = "y" + std::to_string(k);
      c += draw(2) ? " (= " + v + " " + num(draw(3)) + ")" : " (<= 0 " + v + ") (<= " + v + " " + num(draw(3)) + ")";
    }
    return "(assert (forall (" + binders("y", arity_[r]) + ") (=> " + c + ") " + app(r, "y") + ")))\n";
  }

  // An update of the target's argument k from the source's arguments.
  std::string update(int from, int k) {
    const std::string y = "y" + std::to_string(k);
    const std::string x = "x" + std::to_string(draw(arity_[from]));
    switch (draw(6)) {
      case 0:
        return "(= " + y + " " + x + ")";
      case 1:
        return "(= " + y + " (+ " + x + " " + num(1 + draw(3)) + "))";
      case 2:
        return "(= " + y + " (- " + x + " " + num(1 + draw(2)) + "))";
      case 3:
        return "(= " + y + " (* 2 " + x + "))";
      case 4:
        // A local step: y = x + z for some z in [0, 2].
        return "(and (<= 0 z) (<= z 2) (= " + y + " (+ " + x + " z)))";
      default:
        return "(= " + y + " " + num(draw(4)) + ")";
    }
  }
  std::string guard(int from) {
    const std::string x = "x" + std::to_string(draw(arity_[from]));
    return draw(2) ? "(< " + x + " " + num(3 + draw(8)) + ")" : "(>= " + x + " " + num(draw(3) - 1) + ")";
  }

  std::string rule(int from, int to) {
    std::string c = "(and " + app(from, "x");
    if (draw(2)) c += " " + guard(from);
    for (int k = 0; k < arity_[to]; ++k) c += " " + update(from, k);
    c += ")";
    return "(assert (forall (" + binders("x", arity_[from]) + binders("y", arity_[to]) + "(z Int)) (=> " + c + " " +
           app(to, "y") + ")))\n";
  }

  std::string binary_rule(int a, int b, int to) {
    std::string c = "(and " + app(a, "x") + " " + app(b, "w");
    for (int k = 0; k < arity_[to]; ++k) {
      c += " (= y" + std::to_string(k) + " (+ x0 w" + std::to_string(draw(arity_[b])) + "))";
    }
    c += ")";
    return "(assert (forall (" + binders("x", arity_[a]) + binders("w", arity_[b]) + binders("y", arity_[to]) +
           ") (=> " + c + " " + app(to, "y") + ")))\n";
  }

  std::string query(int r) {
    const std::string x = "x" + std::to_string(draw(arity_[r]));
    const std::string bad = draw(2) ? "(= " + x + " " + num(draw(12)) + ")" : "(< " + x + " " + num(-draw(3)) + ")";
    return "(assert (forall (" + binders("x", arity_[r]) + ") (=> (and " + app(r, "x") + " " + bad + ") false)))\n";
  }

  std::mt19937 rng_;
  std::vector<int> arity_;
};

}  // namespace ic3_chc

#endif
