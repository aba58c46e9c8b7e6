// What the liveness tests of the IC3 engine ask of z3: the three
// conditions of an invariant of a working model (the model as a prover
// leaves it, k-liveness counters included) against a safety formula.
#ifndef TELD_TESTS_IC3_LIVE_CHECKS_H
#define TELD_TESTS_IC3_LIVE_CHECKS_H

#include "ic3/modelmanager.h"
#include "smt/terms/termvisitor.h"

#include "reference_checker.h"
#include "smt/solver_process.h"

#include <set>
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
    for (const Term_* t : c.parts) script += "(assert " + ic3_test::smt_text(m, t) + ")\n";
    script += "(check-sat)\n";
    const std::vector<std::string> lines = smt_test::run_solver_lines("z3 -T:20", script);
    const std::string a = lines.empty() ? "" : lines.front();
    if (a != "unsat") return std::string(c.name) + " (z3: " + a + ")";
  }
  return "";
}

}  // namespace ic3_live

#endif
