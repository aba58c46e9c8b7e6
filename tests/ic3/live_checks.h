// What the liveness tests of the IC3 engine ask of z3: the three
// conditions of an invariant of a working model (the model as a prover
// leaves it, k-liveness counters included) against a safety formula.
#ifndef TELD_TESTS_IC3_LIVE_CHECKS_H
#define TELD_TESTS_IC3_LIVE_CHECKS_H

#include "ic3/model/modelmanager.h"
#include "smt/terms/termvisitor.h"

#include "reference_checker.h"
#include "smt/solver_process.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ic3_live {

using zolt::Term_;
using zolt::TermManager;
using zolt::TheoryLit;
using Clauses = std::vector<std::vector<TheoryLit>>;

inline const Term_* lit_term(TermManager& m, TheoryLit l) {
  return zolt::tlit_negated(l) ? m.make_not(zolt::tlit_atom(l)) : zolt::tlit_atom(l);
}

inline std::string sort_of(TermManager& m, const Term_* v) {
  const zolt::Type* t = v->get_symbol()->get_output_type();
  return t == m.get_bool_type() ? "Bool" : t == m.get_int_type() ? "Int" : "Real";
}

// The constants of terms, each once, in the order met.
struct Constants {
  explicit Constants(TermManager& m) : m(m) {}
  int visit(const Term_* t, bool pre) {
    if (pre && t->get_arity() == 0 && m.is_constant(t->get_symbol()) && seen.insert(t).second) found.push_back(t);
    return 2;
  }
  TermManager& m;
  std::set<const Term_*> seen;
  std::vector<const Term_*> found;
};

// The states of a trace restricted to the literals over `vars` alone: the
// working model's counters and monitors are no variables of the system.
inline Clauses restrict_to(TermManager& m, const std::vector<const Term_*>& vars, const Clauses& trace) {
  const std::set<const Term_*> own(vars.begin(), vars.end());
  Clauses out;
  for (const auto& state : trace) {
    out.emplace_back();
    for (TheoryLit l : state) {
      Constants c(m);
      zolt::TermVisitor<Constants> walk(&c, true);
      walk.visit(zolt::tlit_atom(l), true);
      bool mine = true;
      for (const Term_* v : c.found) mine = mine && own.count(v) > 0;
      if (mine) out.back().push_back(l);
    }
  }
  return out;
}

inline std::string declare_all(TermManager& m, const std::vector<const Term_*>& terms) {
  Constants c(m);
  for (const Term_* t : terms) {
    zolt::TermVisitor<Constants> walk(&c, true);
    walk.visit(t, true);
  }
  std::string out = "(set-option :produce-models false)\n";
  for (const Term_* v : c.found) {
    out += "(declare-fun |" + std::string(v->get_symbol()->get_name()) + "| () " + sort_of(m, v) + ")\n";
  }
  return out;
}

// SMT-LIB text of an engine term for z3, which takes integers where a
// rational is expected: floor as to_int, rationals as quotients,
// congruences through mod.
inline std::string smt(TermManager& m, const Term_* t) {
  const zolt::Symbol* sym = t->get_symbol();
  zolt::QNumber q;
  if (t == m.get_true_term()) return "true";
  if (t == m.get_false_term()) return "false";
  if (t->get_arity() == 0) {
    if (m.is_number(sym, &q)) {
      const bool neg = q.sign() < 0;
      const zolt::QNumber a = neg ? -q : q;
      const std::string body =
          a.is_integer() ? a.to_str() : "(/ " + a.get_num().to_str() + " " + a.get_den().to_str() + ")";
      return neg ? "(- " + body + ")" : body;
    }
    return "|" + std::string(sym->get_name()) + "|";
  }
  std::string args;
  for (std::size_t k = 0; k < t->get_arity(); ++k) args += " " + smt(m, t->get_child(k));
  if (m.is_int_modular_congruence(sym, &q)) {
    return "(= (mod (- " + smt(m, t->get_child(0)) + " " + smt(m, t->get_child(1)) + ") " + q.to_str() + ") 0)";
  }
  std::string op;
  if (sym == m.get_and_symbol()) {
    op = "and";
  } else if (sym == m.get_or_symbol()) {
    op = "or";
  } else if (sym == m.get_not_symbol()) {
    op = "not";
  } else if (sym == m.get_iff_symbol() || m.is_equality(sym)) {
    op = "=";
  } else if (sym == m.get_int_leq_symbol() || sym == m.get_rat_leq_symbol()) {
    op = "<=";
  } else if (sym == m.get_int_plus_symbol() || sym == m.get_rat_plus_symbol()) {
    op = "+";
  } else if (sym == m.get_int_times_symbol() || sym == m.get_rat_times_symbol()) {
    op = "*";
  } else if (m.is_term_ite(sym)) {
    op = "ite";
  } else if (sym == m.get_floor_symbol()) {
    op = "to_int";
  } else {
    throw std::runtime_error("no SMT-LIB text for " + t->to_str());
  }
  return "(" + op + args + ")";
}

inline const Term_* conj(TermManager& m, const Clauses& clauses) {
  const Term_* inv = m.get_true_term();
  for (const auto& c : clauses) {
    const Term_* d = m.get_false_term();
    for (TheoryLit l : c) d = m.make_or(d, lit_term(m, l));
    inv = m.make_and(inv, d);
  }
  return inv;
}

// Empty when z3 proves initiation, consecution and safety of the clauses
// on the model's formulas; else the condition that failed.
inline std::string invariant_fails(TermManager& m, zolt::ic3::ModelManager& mm, const Clauses& clauses,
                                   const Term_* safe) {
  const Term_* inv = conj(m, clauses);
  const Term_* inv_next = mm.next(inv);
  const struct {
    const char* name;
    std::vector<const Term_*> parts;
  } checks[] = {
      {"initiation", {mm.init_formula(), m.make_not(inv)}},
      {"consecution", {inv, mm.trans_formula(), m.make_not(inv_next)}},
      {"safety", {inv, m.make_not(safe)}},
  };
  for (const auto& c : checks) {
    std::string script = declare_all(m, c.parts);
    for (const Term_* t : c.parts) script += "(assert " + smt(m, t) + ")\n";
    script += "(check-sat)\n";
    const std::vector<std::string> lines = smt_test::run_solver_lines("z3 -T:20", script);
    const std::string a = lines.empty() ? "" : lines.front();
    if (a != "unsat") return std::string(c.name) + " (z3: " + a + ")";
  }
  return "";
}

}  // namespace ic3_live

#endif
