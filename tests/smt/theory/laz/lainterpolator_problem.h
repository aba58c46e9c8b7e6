// Test scaffolding shared by the LA interpolation tests: a term manager with
// the LA term mapper, constraint mapper and a proof-producing simplex, into
// which literals are told and pushed until the simplex finds a conflict;
// SMT-LIB 2 text of terms for the oracles and exact evaluation.
#ifndef TELD_TESTS_LAINTERPOLATOR_PROBLEM_H
#define TELD_TESTS_LAINTERPOLATOR_PROBLEM_H

#include "smt/theory/la/constraintmapper.h"
#include "smt/theory/la/simplex.h"
#include "smt/theory/laz/lainterpolator.h"
#include "smt/theory/laz/laitpmapper.h"
#include "smt/terms/termmanager.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zolt::la::itp_test {

struct Problem {
  Problem() : tm(&m), cm(&tm), s(true, 0), im(&m, &tm, eqs) { cm.set_proof_logging(true); }
  ~Problem() {
    for (auto& e : eqs) {
      e.second->destroy();
    }
  }
  const Term_* var(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_real_type())); }
  const Term_* num(long n, long d = 1) { return m.make_number(QNumber(n, d)); }
  // sum(c * v) over the pairs.
  const Term_* sum(const std::vector<std::pair<long, const Term_*>>& ps) {
    const Term_* r = nullptr;
    for (auto& [c, v] : ps) {
      const Term_* p = c == 1 ? v : m.make_times(num(c), v);
      r = r ? m.make_plus(r, p) : p;
    }
    return r ? r : num(0);
  }
  // Tells both polarities of the atom, as the theory adapter does, and
  // keeps the literal (atom, negated) for the next solve.
  int tell(const Term_* atom, bool negated) {
    int c = 0;
    for (bool neg : {negated, !negated}) {
      LinearTerm lt;
      const int k = tm.map_term(atom, neg, &lt, true);
      cm.tell_constraint(&s, k, lt, false);
      c = c ? c : k;
    }
    pushed.push_back(c);
    return c;
  }
  // The conflict proof of the told literals (one reference for the
  // caller), or null when they are satisfiable.
  proof::Proof* solve() {
    for (int c : pushed) {
      if (!s.push_constraint(c)) {
        return s.get_conflict_proof();
      }
    }
    return s.check(false) ? nullptr : s.get_conflict_proof();
  }

  TermManager m;
  LinearTermMapper tm;
  ConstraintMapper cm;
  Solver s;
  hsh::HashMap<int, TheoryEq*> eqs;
  LaItpMapper im;
  std::vector<int> pushed;
};

// SMT-LIB 2 text of a term for the oracle, numbers written as reals (3.0)
// or, over the integers, as integers (3), with floor as to_int and a
// congruence s = r (mod k) as (= (mod (- s r) k) 0).
inline std::string smt_num(const QNumber& q, bool integers = false) {
  if (integers) {
    const bool neg = q.sign() < 0;
    const QNumber a = abs(q);
    std::string t = a.is_integer() ? a.to_str()
                                   : std::string("(/ ").append(a.get_num().to_str()) + " " + a.get_den().to_str() + ")";
    return neg ? std::string("(- ").append(t) + ")" : t;
  }
  std::string t = q.to_str();
  const bool neg = !t.empty() && t[0] == '-';
  if (neg) {
    t = t.substr(1);
  }
  const auto slash = t.find('/');
  std::string r = slash == std::string::npos
                      ? t + ".0"
                      : std::string("(/ ").append(t.substr(0, slash)) + ".0 " + t.substr(slash + 1) + ".0)";
  return neg ? std::string("(- ").append(r) + ")" : r;
}

inline std::string smt_text(TermManager& m, const Term_* t, bool integers = false) {
  QNumber q;
  if (m.is_number(t->get_symbol(), &q)) {
    return smt_num(q, integers);
  }
  if (t == m.get_true_term()) {
    return "true";
  }
  if (t == m.get_false_term()) {
    return "false";
  }
  if (t->get_arity() == 0) {
    return t->get_symbol()->get_name();
  }
  QNumber k;
  if (integers && m.is_int_modular_congruence(t->get_symbol(), &k)) {
    return std::string("(= (mod (- ").append(smt_text(m, t->get_child(0), true)) + " " +
           smt_text(m, t->get_child(1), true) + ") " + smt_num(k, true) + ") 0)";
  }
  const char* op = "?";
  switch (m.get_tag(t->get_symbol())) {
    case SymbolTag::PLUS:
      op = "+";
      break;
    case SymbolTag::TIMES:
      op = "*";
      break;
    case SymbolTag::LEQ:
      op = "<=";
      break;
    case SymbolTag::EQ:
    case SymbolTag::IFF:
      op = "=";
      break;
    case SymbolTag::NOT:
      op = "not";
      break;
    case SymbolTag::AND:
      op = "and";
      break;
    case SymbolTag::OR:
      op = "or";
      break;
    case SymbolTag::FLOOR:
      op = "to_int";
      break;
    default:
      break;
  }
  std::string r = std::string("(").append(op);
  for (const Term_* a : *t) {
    r.append(" ").append(smt_text(m, a, integers));
  }
  return r + ")";
}

// The uninterpreted constants of t.
inline void constants_of(TermManager& m, const Term_* t, std::set<const Term_*>& out) {
  QNumber q;
  if (t->get_arity() == 0) {
    if (!m.is_number(t->get_symbol(), &q) && t != m.get_true_term() && t != m.get_false_term()) {
      out.insert(t);
    }
    return;
  }
  for (const Term_* a : *t) {
    constants_of(m, a, out);
  }
}

// The value of an arithmetic term and the truth of a formula under env.
inline QNumber value_of(TermManager& m, const Term_* t, const std::map<const Term_*, QNumber>& env) {
  QNumber q;
  if (m.is_number(t->get_symbol(), &q)) {
    return q;
  }
  if (t->get_arity() == 0) {
    return env.at(t);
  }
  QNumber a = value_of(m, t->get_child(0), env);
  const QNumber b = value_of(m, t->get_child(1), env);
  if (m.get_tag(t->get_symbol()) == SymbolTag::PLUS) {
    a += b;
  } else {
    a *= b;
  }
  return a;
}

inline bool holds(TermManager& m, const Term_* t, const std::map<const Term_*, QNumber>& env) {
  if (t == m.get_true_term()) {
    return true;
  }
  if (t == m.get_false_term()) {
    return false;
  }
  switch (m.get_tag(t->get_symbol())) {
    case SymbolTag::NOT:
      return !holds(m, t->get_child(0), env);
    case SymbolTag::AND:
      return holds(m, t->get_child(0), env) && holds(m, t->get_child(1), env);
    case SymbolTag::OR:
      return holds(m, t->get_child(0), env) || holds(m, t->get_child(1), env);
    case SymbolTag::LEQ:
      return value_of(m, t->get_child(0), env) <= value_of(m, t->get_child(1), env);
    default:
      return value_of(m, t->get_child(0), env) == value_of(m, t->get_child(1), env);
  }
}

}  // namespace zolt::la::itp_test

#endif
