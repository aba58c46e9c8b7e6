// The quantifier-elimination driver: encoding, top-level propagation and
// equality splitting, then all-SAT enumeration with Fourier-Motzkin
// projection or virtual term substitution in a private solver instance.
#include "smt/api/existelim/existelim.h"

#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/api/existelim/vtselim.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termvisitor.h"
#include "kit/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

namespace zolt::existelim {

namespace {

// Eliminates quantified variables from a formula, either in general or around one given model. The
// formula is encoded first, and constants the encoding adds join the variables to eliminate. The
// general path may finish early through propagation; otherwise a private solver instance runs
// virtual term substitution or enumerates cubes over the formula's atoms. In the enumeration the
// callback projects each cube, adds it to a growing disjunction and queues a clause that blocks
// it. The model-based path first completes the model for the added constants, then runs the
// substitution on it.
ConstraintEncoder::config encoder_config() {
  ConstraintEncoder::config c;
  c.eliminate_encoded = true;
  c.ite_simplification = true;
  c.ite_minimization = false;
  c.ite_minimization_call_limit = 0;
  c.bv_div_by_zero_uf = false;
  c.fp_minmax_zero_uf = false;
  c.times_zero_line = false;
  c.na_div_by_zero_uf = true;
  c.fp_to_bv_overflow_uf = true;
  return c;
}

// The theory atoms and Boolean constants under the Boolean structure of a
// formula.
struct AtomCollector {
  TermManager* mgr;
  std::vector<const Term_*> atoms;
  // Acts on the way down only. Boolean connectives and the two truth constants are passed through,
  // while other Boolean terms are recorded and not entered: (p or x <= 3) and not p yields p and x
  // <= 3, but neither x nor 3.
  int visit(const Term_* t, bool pre) {
    if (!pre) {
      return 2;
    }
    if (t->get_symbol()->get_output_type() != mgr->get_bool_type()) {
      return 1;
    }
    switch (mgr->get_tag(t->get_symbol())) {
      case SymbolTag::AND:
      case SymbolTag::OR:
      case SymbolTag::NOT:
      case SymbolTag::IFF:
      case SymbolTag::ITE:
      case SymbolTag::TRUE:
      case SymbolTag::FALSE:
        return 2;
      default:
        atoms.push_back(t);
        return 1;
    }
  }
};

// A literal is a term pointer whose low bit marks negation, so the bit must be masked off before
// the pointer is used.
const Term_* lit_atom(TheoryLit l) { return reinterpret_cast<const Term_*>(l & ~TheoryLit(1)); }

}  // namespace

// The result starts at false, the neutral element of a disjunction, so an enumeration that finds
// no model leaves false.
ExistElimCallback::ExistElimCallback(TermManager* mgr, Logger* l, Projection& p, BoolSimplifier* s, int32_t max)
    : term_manager(mgr), logger(l), result(mgr->get_false_term()), projection(p), bool_simplifier(s), max_models(max) {}

bool ExistElimCallback::operator()(const std::vector<TheoryLit>& cube) const {
  ++num_models;
  (*logger)("EXISTELIM") << loglevel(4) << "; projecting model: " << num_models << "..." << endlog;
  // The projection writes straight into the queue entry, which the loop below then negates in
  // place; the reference must stay valid until that is done.
  pending_clauses.emplace_back();
  std::vector<TheoryLit>& projected = pending_clauses.back();
  projection(cube, projected);
  // The queued vector turns into the clause that blocks the projected
  // cube, so the engine never reports a model inside it again.
  const Term_* conj = term_manager->get_true_term();
  // Each literal is added to the conjunction before its low bit is flipped. For a projected cube
  // {p, not q}, the result gains (p and not q) while the queued clause becomes {not p, q}.
  for (TheoryLit& l : projected) {
    const Term_* a = lit_atom(l);
    conj = term_manager->make_and(conj, (l & 1) ? term_manager->make_not(a) : a);
    l ^= 1;
  }
  result = term_manager->make_or(result, conj);
  if (bool_simplifier) {
    result = (*bool_simplifier)(result);
  }
  // A limit of zero or less means no limit. Returning false asks the enumeration to stop, and the
  // cube just projected is already part of the result.
  if (max_models > 0 && num_models == max_models) {
    return false;
  }
  // Once the disjunction is true, further cubes cannot change it, so the enumeration stops early.
  return result != term_manager->get_true_term();
}

bool ExistElimCallback::has_new_clauses() const { return !pending_clauses.empty(); }

// Clauses leave in the order they were queued. The queue must not be empty, so has_new_clauses()
// has to be asked first.
void ExistElimCallback::get_new_clause(std::vector<TheoryLit>& clause) const {
  clause = pending_clauses.front();
  pending_clauses.pop_front();
}

void ExistElimCallback::dump_proj(const std::string& dir, const std::vector<TheoryLit>& cube,
                                  const Term_* projected) const {
  if (::mkdir(dir.c_str(), 0700) != 0) {
    throw Exception(std::string("cannot create directory ").append(dir).append(": ").append(std::strerror(errno)));
  }
  // The counter was already raised for the current model, so the first model is written to
  // proj_model_0.txt.
  const std::string path =
      std::string(dir).append("/proj_model_").append(std::to_string(num_models - 1)).append(".txt");
  // The text is moved into place whole, never through a symbolic link.
  std::ostringstream out;
  out << ";; original model\n(and\n";
  {
    SmtLibTermPrinter printer(false, term_manager, nullptr, "", "");
    for (TheoryLit l : cube) {
      const Term_* a = lit_atom(l);
      printer.print_atom(out, (l & 1) ? term_manager->make_not(a) : a, true);
      out << "\n";
    }
  }
  out << ")\n\n;; projection\n";
  SmtLibTermPrinter printer(false, term_manager, nullptr, "", "");
  printer.print_formula(out, projected);
  teld::write_whole_file(path.c_str(), out.str(), teld::OutputMode::kReplace);
}

// Without a polarity checker every equality counts as occurring negatively and gets split, which
// costs extra clauses but does not change the meaning.
bool EqSplitter::occurs_negatively(const Term_* t) { return !polarity_checker || (*polarity_checker)(t) != 2; }

int EqSplitter::visit(const Term_* t, bool pre) {
  if (!pre) {
    return 2;
  }
  const Symbol* s = t->get_symbol();
  if (s->get_output_type() != term_manager->get_bool_type()) {
    return 1;
  }
  if (term_manager->is_equality(s) && t->get_arity() == 2) {
    const Type* arg = t->get_child(0)->get_symbol()->get_output_type();
    if (term_manager->is_subtype(arg, term_manager->get_real_type()) && occurs_negatively(t)) {
      const Term_* a = t->get_child(0);
      const Term_* b = t->get_child(1);
      // The clause (a = b) or not (b <= a) or not (a <= b) holds for all numbers, so adding it
      // keeps the formula equivalent. Its use is to turn a false equality into a strict order:
      // with a = 3 and b = 5, b <= a fails, which leaves a < b as a linear bound.
      const Term_* neg_b = term_manager->make_not(term_manager->make_leq(b, a));
      clauses.push_back(
          term_manager->make_or(t, term_manager->make_or(neg_b, term_manager->make_not(term_manager->make_leq(a, b)))));
    }
  }
  return 2;
}

const Term_* exist_elim(TermManager* mgr, Logger* logger, const Term_* formula, std::vector<const Term_*> vars,
                        int algorithm, ExistElimOptions options) {
  ConstraintEncoder encoder(mgr, encoder_config(), nullptr);
  const Term_* phi = encoder(formula);
  // Constants introduced by the encoding are not in the caller's formula, so they have to be
  // eliminated as well or they would show up in the result.
  for (const Term_* c : encoder.get_added_constants()) {
    vars.push_back(c);
  }

  const Term_* substituted_result = nullptr;
  if (options.toplevel_propagation) {
    hsh::HashSet<const Term_*> kept;
    VarsCollector collector(mgr, &kept);
    TermVisitor<VarsCollector> walk(&collector, true);
    walk.visit(phi, true);
    // What remains in the set are the free constants of the result. They are protected below, so
    // that propagation solves for the variables to eliminate and does not substitute these away.
    for (const Term_* v : vars) {
      kept.erase(v);
    }
    ToplevelPropagator propagator(mgr, nullptr, false, true, true);
    for (const Term_* c : kept) {
      propagator.set_protected(c);
    }
    phi = propagator(phi, -1);
    // If each variable was substituted, nothing is left to eliminate and the propagated formula is
    // the answer. An empty variable list also counts as done.
    bool all = true;
    for (const Term_* v : vars) {
      all = all && propagator.is_substituted(v);
    }
    if (all) {
      substituted_result = phi;
    }
  }

  // The split clauses serve the cube enumeration, so virtual term substitution works without them.
  // The early answer was saved above and therefore does not contain them.
  if (algorithm != VTS) {
    EqSplitter splitter(mgr, nullptr);
    TermVisitor<EqSplitter> walk(&splitter, true);
    walk.visit(phi, true);
    for (const Term_* clause : splitter.get_result()) {
      phi = mgr->make_and(phi, clause);
    }
  }

  // Trivial and fully substituted formulas return before the algorithm is examined, so an unknown
  // algorithm value throws only when there is real work left.
  if (phi == mgr->get_true_term() || phi == mgr->get_false_term()) {
    return phi;
  }
  if (substituted_result) {
    return substituted_result;
  }

  Configuration config;
  config.theory.la.split_rat_eq = true;
  if (options.allsat_minimize_model) {
    config.dpll.allsat_minimize_model = true;
  }
  // Propagation, where requested, has already run above with the free constants protected; the
  // instance must not repeat it without that protection.
  config.preprocessor.toplevel_propagation = false;
  config.theory.euf.enabled = false;
  config.theory.arr.enabled = false;
  config.theory.bv.enabled = false;
  config.theory.fp.enabled = false;
  // Keeps the engine from dropping satisfied input clauses and from making
  // unit input clauses permanent, which the blocking clauses rely on.
  config.dpll.engine_flag = false;
  Environment instance(&config, mgr, true);
  AigBoolSimplifier aig(instance.get_term_manager());
  // A null simplifier turns off Boolean simplification both for the growing disjunction and in the
  // final redundancy removal.
  BoolSimplifier* simplifier = options.bool_simplification ? &aig : nullptr;

  const Term_* result = nullptr;
  if (algorithm == VTS) {
    VtsExistElim vts(&instance, logger, phi, vars, simplifier);
    result = vts();
  } else if (algorithm != ALLSAT_FM) {
    throw Exception("unknown algorithm!");
  } else {
    FMElim fm(instance.get_term_manager(), logger, phi, vars, false, options.split_equalities);
    instance.assert_formula(phi);
    ExistElimCallback hook(instance.get_term_manager(), logger, fm, simplifier, options.max_models);
    // The enumeration runs over the formula's theory atoms and Boolean
    // constants: the engine's variables also stand for the connectives
    // of the clause form, which the projector has no meaning for.
    AtomCollector atoms{instance.get_term_manager(), {}};
    TermVisitor<AtomCollector> walk(&atoms, true);
    walk.visit(phi, true);
    try {
      instance.allsat(&hook, atoms.atoms);
    } catch (const DpllSolver::interrupted&) {
      // The hook asked to stop: the disjunction so far is the result.
    }
    // Each projected cube implies the quantified formula, so a result cut short by max_models is
    // still implied by none but correct cubes, though it may miss solutions.
    result = hook.get_result();
  }
  // Runs on the result of either algorithm, after the enumeration has ended.
  if (options.remove_redundant_constraints) {
    result = FormulaSimplifier(instance.get_term_manager(), logger, simplifier)(result);
  }
  return result;
}

const Term_* exist_elim_model(TermManager* mgr, Logger* logger, const Term_* formula, std::vector<const Term_*>& vars,
                              const hsh::HashMap<const Term_*, const Term_*>& model) {
  ConstraintEncoder encoder(mgr, encoder_config(), nullptr);
  const Term_* phi = encoder(formula);

  Configuration config;
  config.preprocessor.toplevel_propagation = false;
  config.theory.euf.enabled = false;
  config.theory.arr.enabled = false;
  config.theory.bv.enabled = false;
  config.theory.fp.enabled = false;
  // The values of the added constants are read with get_model_value below, which throws when the
  // instance keeps no model store.
  config.model_generation = true;
  Environment instance(&config, mgr, true);

  std::vector<const Term_*> all_vars = vars;
  VtsExistElim::Model full;
  for (const auto& [t, v] : model) {
    full[t] = v;
  }
  // The caller's model says nothing about constants the encoding added. Its values are substituted
  // into the formula and the instance solves for the rest. Without added constants this step is
  // skipped, and the given model is not checked here.
  if (!encoder.get_added_constants().empty()) {
    for (const Term_* c : encoder.get_added_constants()) {
      all_vars.push_back(c);
    }
    // The substitution keeps its memo entries in the map it is given,
    // hence a scratch copy of the model.
    TermManager::TermMap scratch;
    for (const auto& [t, v] : model) {
      scratch[t] = v;
    }
    std::vector<bool> marks;
    const Term_* grounded = mgr->substitute(phi, scratch, marks, false);
    instance.assert_formula(grounded);
    // A result of 1 means satisfiable. Anything else means the given values cannot be extended to
    // the encoded formula, so the model is rejected.
    if (instance.check() != 1) {
      throw Exception("bad model for formula");
    }
    for (const Term_* c : encoder.get_added_constants()) {
      full[c] = instance.get_model_value(c);
    }
    // The grounded formula holds for this one model only, so it is removed before the same
    // instance is handed to the substitution. The values have to be read before that.
    instance.reset_assertions();
  }
  VtsExistElim vts(&instance, logger, phi, all_vars, nullptr);
  return vts(full);
}

}  // namespace zolt::existelim
