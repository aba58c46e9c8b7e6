// Model enumeration of an instance: all-SAT over important atoms and
// diversification over terms. Both run inside a private backtrack point,
// so the blocking clauses they add are gone when they return, however they
// return, and later checks see every model of the assertions again.

#include "smt/api/environment.h"
#include "smt/dpll/theorysolver.h"
#include "smt/smtlib/apitracer.h"
#include "smt/terms/termmanager.h"

namespace zolt {

bool ModelFoundHook::operator()(ModelStore::ModelIterator, ModelStore::ModelIterator) const { return true; }

namespace {

// Opens a backtrack point and pops it on every way out; a failure of the
// pop itself must not hide the exception that is already on its way.
class PrivatePoint {
 public:
  explicit PrivatePoint(Environment& env) : env_(env), depth_(env.num_backtrack_points()) {
    env_.push_backtrack_point();
  }
  ~PrivatePoint() {
    try {
      while (env_.num_backtrack_points() > depth_) {
        env_.pop_backtrack_point();
      }
    } catch (...) {
    }
  }
  PrivatePoint(const PrivatePoint&) = delete;
  PrivatePoint& operator=(const PrivatePoint&) = delete;

 private:
  Environment& env_;
  unsigned depth_;
};

}  // namespace

int Environment::allsat(const AllSatModelFoundHook* hook, const std::vector<const Term_*>& important) {
  if (ApiTracer* t = traced()) {
    t->trace_check_allsat(important);
  }
  // The private point and what goes on inside it are the instance's own.
  TraceMute mute(*this);
  TermManager::TypecheckSwitch typecheck(*term_manager, false);
  if (!config.debug.solver_enabled) {
    return -1;
  }
  if (config.proof_generation) {
    throw error("allsat is not compatible with proof generation");
  }
  if (interrupted) {
    reset_after_interrupted();
  }
  do_assert_stack();
  reset_model();
  status = -1;
  release_itp_proof();
  if (unsat_level >= 0) {
    status = 0;
    return 0;
  }
  PrivatePoint point(*this);
  do_assert_stack();
  std::vector<const Term_*> atoms;
  for (const Term_* t : important) {
    while (term_manager->get_tag(t->get_symbol()) == SymbolTag::NOT) {
      t = (*t)[0];
    }
    atoms.push_back(t);
  }
  // An atom the top-level propagation substituted away gets its
  // definition back, or it would be enumerated as unconstrained. Every
  // definition goes in before any atom is looked up: a definition may
  // mention another important atom that no clause held yet, and a fresh
  // variable made for that one first would be a stranger to the
  // definition's own variable for it.
  std::vector<int> vars(atoms.size(), -1);
  if (toplevel_propagator) {
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      vars[i] = assumption_restore_substituted(atoms[i]);
    }
  }
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const Term_* t = atoms[i];
    int v = dpll->proxy_for_term(t);
    if (v < 0) {
      v = vars[i];
    }
    if (v < 0) {
      logger("ENV") << loglevel(1) << "WARNING: unknown allsat important symbol: " << t->to_str()
                    << ", assuming it is unconstrained" << endlog;
      v = dpll->new_var();
    }
    vars[i] = v;
  }
  // Labels stand for backtrack points under shallow incrementality, and
  // the engine's blocking clauses carry none: an engine point of its own
  // takes them away afterwards.
  struct EnginePoint {
    DpllSolver* dpll;
    bool on;
    ~EnginePoint() {
      if (on) {
        try {
          dpll->pop_backtrack_point();
        } catch (...) {
        }
      }
    }
  } engine_point{dpll, config.shallow_incrementality};
  if (engine_point.on) {
    dpll->push_backtrack_point();
  }
  int res = dpll->allsat(hook, vars);
  status = res == -2 ? 1 : 0;
  return res;
}

int Environment::diversify(const ModelFoundHook* hook, const std::vector<const Term_*>& diversifiers) {
  // Not a traced call: its private point and blocking clauses stay out of
  // the trace too.
  TraceMute mute(*this);
  TermManager::TypecheckSwitch typecheck(*term_manager, false);
  if (config.proof_generation) {
    throw error("diversification is not compatible with proof generation");
  }
  if (!config.model_generation) {
    throw error("model generation must be enabled for diversification");
  }
  if (interrupted) {
    reset_after_interrupted();
  }
  PrivatePoint point(*this);
  int count = 0;
  for (;;) {
    do_assert_stack();
    reset_model();
    if (unsat_level >= 0) {
      status = 0;
      return count;
    }
    // Under shallow incrementality the blocking clauses hang on the
    // private point's label, which must hold for them to block.
    std::vector<dpll::Lit> labels;
    if (config.shallow_incrementality) {
      for (const Term_* label : label_stack) {
        labels.push_back(dpll::mk_lit(dpll->proxy_for_term(label), true));
      }
    }
    if (!dpll->solve(labels)) {
      status = 0;
      return count;
    }
    ++count;
    make_model_store();
    compute_model();
    if (!(*hook)(model_store->begin(), model_store->end())) {
      // The model describes the instance with its blocking clauses,
      // which the private point is about to drop.
      reset_model();
      return count;
    }
    const Term_* clause = term_manager->get_false_term();
    for (const Term_* t : diversifiers) {
      const Term_* v = model_store->get_value(t);
      if (t->get_symbol()->get_output_type() == term_manager->get_bool_type()) {
        clause = term_manager->make_or(clause, v == term_manager->get_true_term() ? term_manager->make_not(t) : t);
      } else {
        if (!term_manager->is_number(v->get_symbol())) {
          throw Exception(std::string("bad model value for diversifier: ").append(v->to_str()));
        }
        clause = term_manager->make_or(clause, term_manager->make_not(term_manager->make_equal(v, t)));
      }
    }
    assert_formula(clause);
    status = 1;
  }
}

}  // namespace zolt
