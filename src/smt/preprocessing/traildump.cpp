// The trail of the CDCL engine as an SMT-LIB 2 script, for debugging: the
// declarations, then per trail literal a comment line and its assertion,
// the terms encoded as the clause conversion sees them.
#include "smt/preprocessing/traildump.h"

#include "smt/dpll/ghostfilter.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"

#include <iostream>
#include <sstream>

namespace zolt {

using namespace dpll;

// Writes the engine's trail as a script in two passes over the literals. The first turns each
// eligible literal into a formula, encodes it and joins it to one conjunction; printing that
// conjunction yields the declarations, which have to precede the assertions. The second pass
// prints the stored encodings one by one in trail order. Although the engine is const, the dump
// creates terms and fresh symbols in the engine's own term manager.
void dump_trail_smtlib(const DpllSolver& engine, std::ostream& out, bool atoms_only, bool mark_ghosts) {
  TermManager* const term_manager = engine.get_term_manager();
  if (!term_manager) {
    out << "(check-sat)" << '\n';
    return;
  }
  TermManager* mgr = term_manager;
  auto is_atom = [mgr](const Term_* t) {
    const Symbol* s = t->get_symbol();
    return s->get_output_type() == mgr->get_bool_type() && s != mgr->get_true_symbol() &&
           s != mgr->get_false_symbol() && s != mgr->get_and_symbol() && s != mgr->get_or_symbol() &&
           s != mgr->get_not_symbol() && s != mgr->get_iff_symbol();
  };
  hsh::HashMap<const Term_*, const Term_*> replaced;
  // The formula of an eligible literal, null for one left out.
  auto formula_of = [&](Lit l) -> const Term_* {
    const Term_* t = engine.term_of_var(var(l));
    if (!t) {
      return nullptr;
    }
    const Term_* f = t;
    if (is_atom(t)) {
      // An atom without arguments is a plain Boolean constant, which atoms_only leaves out.
      if (atoms_only && t->get_arity() == 0) {
        return nullptr;
      }
    } else {
      if (atoms_only) {
        return nullptr;
      }
      auto it = replaced.find(t);
      if (it == replaced.end()) {
        f = mgr->make_constant(mgr->make_unique_symbol("_v_", mgr->get_bool_type()));
        replaced.insert(std::make_pair(t, f));
      } else {
        f = it->second;
      }
    }
    return sign(l) ? mgr->make_not(f) : f;
  };

  // The dump must not depend on the term manager's ite settings.
  ConstraintEncoder::config enc_config;
  enc_config.ite_simplification = false;
  ConstraintEncoder encoder(mgr, enc_config, nullptr);
  const std::vector<Lit>& trail = engine.get_trail();
  // Runs parallel to the trail; a null entry marks a literal left out, which the second pass
  // skips.
  std::vector<const Term_*> encoded(trail.size(), nullptr);
  const Term_* all = mgr->get_true_term();
  for (std::size_t i = 0; i < trail.size(); ++i) {
    if (const Term_* f = formula_of(trail[i])) {
      encoded[i] = encoder(f);
      all = mgr->make_and(all, encoded[i]);
    }
  }
  SmtLib2TermPrinter printer(mgr, nullptr, std::string(), std::string(), true, nullptr);
  {
    std::ostringstream script;
    printer.print_formula(script, all);
    std::istringstream lines(script.str());
    std::string line;
    while (std::getline(lines, line)) {
      // The printed script also asserts the whole conjunction; only its declaration lines are
      // kept, since each literal gets an assertion of its own below.
      if (line.rfind("(declare-fun ", 0) == 0 || line.rfind("(declare-sort ", 0) == 0) {
        out << line << '\n';
      }
    }
  }
  for (std::size_t i = 0; i < trail.size(); ++i) {
    if (!encoded[i]) {
      continue;
    }
    const Lit l = trail[i];
    const int v = var(l);
    // A literal without a reason clause is not marked as a ghost. The theory placeholder is ruled
    // out before learnt() is asked, so the order of these tests matters.
    const Clause* r = engine.get_reason(v);
    dpll::GhostFilter* ghost_filter = engine.get_ghost_filter();
    const bool ghost = mark_ghosts && engine.get_config()->ghost_filtering && ghost_filter && r &&
                       r != engine.get_theory_reason_placeholder() && r->learnt() && ghost_filter->is_ghost(l, true);
    out << ";; " << (ghost ? "GHOST" : "") << " id: " << engine.term_of_var(v)->get_id()
        << ", lit: " << (sign(l) ? "~" : "") << v << '\n';
    // The prefix turns the assertion into a comment: a ghost stays readable in the script but does
    // not constrain the check.
    if (ghost) {
      out << ";; ";
    }
    out << "(assert ";
    printer.print_atom(out, encoded[i], true);
    out << ")" << '\n';
  }
  out << "(check-sat)" << '\n';
}

void dump_trail_smtlib(const DpllSolver& engine, bool atoms_only, bool mark_ghosts) {
  dump_trail_smtlib(engine, std::cout, atoms_only, mark_ghosts);
}

}  // namespace zolt
