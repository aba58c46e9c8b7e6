// Horn clauses to a transition system: after rewriting, the transition
// clause R(x) & T => R(y) gives the state variables (x, y) and the
// transition formula, the initial clause and the query are put over x, and
// the query's negation becomes the model's one invariant property.

#include "ic3/horn/hornmanager.h"

#include "ic3/horn/hornclauses.h"
#include "ic3/horn/hornrewriter.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/model/transitionsystem.h"
#include "kit/Assert.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termvisitor.h"

#include <string>

namespace zolt::ic3 {

namespace {

void vars_of(TermManager* tm, const Term_* t, std::vector<const Term_*>& out) {
  VarsCollector<TrueVarsClassifier> collect(tm, &out);
  TermVisitor<VarsCollector<TrueVarsClassifier>> walk(&collect, true, &tm->get_visit_marks());
  walk.visit(t, true);
}

// f with the head arguments of its clause renamed to the state variables,
// and its other variables renamed apart from every variable in taken: a
// clause's variables are its own, and one that the transition clause (or
// another formula of the model) also has would be tied to it.
const Term_* put_over(TermManager* tm, const Term_* f, const Term_* atom, const std::vector<const Term_*>& state,
                      hsh::HashSet<const Term_*>& taken) {
  std::vector<const Term_*> from;
  std::vector<const Term_*> to;
  hsh::HashSet<const Term_*> args;
  if (atom != nullptr) {
    for (std::size_t k = 0; k < atom->get_arity(); ++k) {
      args.insert(atom->get_child(k));
      from.push_back(atom->get_child(k));
      to.push_back(state[k]);
    }
  }
  std::vector<const Term_*> vars;
  vars_of(tm, f, vars);
  VarCache fresh(tm, "x");
  for (const Term_* v : vars) {
    if (args.count(v) == 0 && taken.count(v) != 0) {
      from.push_back(v);
      to.push_back(fresh.mkvar(v->get_symbol()->get_output_type()));
    }
  }
  const Term_* out = from.empty() ? f : tm->substitute(f, from, to);
  vars.clear();
  vars_of(tm, out, vars);
  for (const Term_* v : vars) {
    taken.insert(v);
  }
  return out;
}

// Copies terms of the private manager into the model's, variable by
// variable: a name the model's manager holds with another sort, or that an
// earlier variable took, gets a new spelling.
class Copier {
 public:
  Copier(TermManager* dst, TermManager* src) : dst_(dst), src_(src) {}

  void add_vars(const Term_* t) {
    std::vector<const Term_*> vars;
    vars_of(src_, t, vars);
    for (const Term_* v : vars) {
      if (map_.find(v) != map_.end()) {
        continue;
      }
      std::vector<const Type*> sort;
      dst_->copy_types(src_, {v->get_symbol()->get_output_type()}, sort);
      std::string name = v->get_symbol()->get_name();
      const Symbol* s = dst_->get_signature()->get_symbol(name.c_str());
      if (s != nullptr && (s->get_type() != sort[0] || used_.count(s) != 0)) {
        name = dst_->get_unused_symbol_name(name);
      }
      s = dst_->make_symbol(name, sort[0]);
      used_.insert(s);
      map_[v] = dst_->make_constant(s);
    }
  }

  const Term_* operator()(const Term_* t) {
    add_vars(t);
    return dst_->copy_term_with_subst(src_, t, map_);
  }

 private:
  TermManager* dst_;
  TermManager* src_;
  TermManager::TermMap map_;
  hsh::HashSet<const Symbol*> used_;
};

}  // namespace

void check_horn_constraints(const Smt2HornParser& parser) {
  hsh::HashSet<const Term_*> seen;
  for (const HornClause& c : parser.clauses) {
    std::vector<const Term_*> stack{c.constraint};
    while (!stack.empty()) {
      const Term_* u = stack.back();
      stack.pop_back();
      if (!seen.insert(u).second) {
        continue;
      }
      if (parser.is_relation(u->get_symbol())) {
        throw Exception(std::string("relation applied in the constraint part of a clause: ") +
                        u->get_symbol()->get_name());
      }
      for (const Term_* x : *u) {
        stack.push_back(x);
      }
    }
  }
}

void HornManager::parse(std::istream& in) {
  TermManager priv;
  StdTermSimplifier simplifier(&priv);
  TermManager::SimplifierSwitch use(priv, &simplifier);
  priv.set_simplify_enabled(true);
  priv.set_forbid_bool_arguments(false);
  Smt2HornParser reader(&priv);
  reader.parse(in);
  check_horn_constraints(reader);
  init(&priv, reader.clauses, reader.variable_names);
}

void HornManager::add_extra_init_vars(TermManager* tm, StateVarMap& statevars, const Term_** init, const Term_** trans,
                                      const Term_** bad) {
  add_extra_state_vars(tm, statevars, init, trans, bad, true);
}

void HornManager::add_extra_prop_vars(TermManager* tm, StateVarMap& statevars, const Term_** init, const Term_** trans,
                                      const Term_** bad) {
  add_extra_state_vars(tm, statevars, init, trans, bad, false);
}

void HornManager::add_extra_state_vars(TermManager* tm, StateVarMap& statevars, const Term_** init,
                                       const Term_** /*trans*/, const Term_** bad, bool from_init) {
  // A local variable of the initial formula or of the query is existential
  // there: as a state variable with a free next-state copy, every value
  // of it is reachable in the first state and none is kept after.
  std::vector<const Term_*> vars;
  vars_of(tm, from_init ? *init : *bad, vars);
  VarCache fresh(tm, from_init ? "xiv" : "xpv");
  for (const Term_* v : vars) {
    if (!statevars.contains(v)) {
      statevars.add(v, fresh.mkvar(v->get_symbol()->get_output_type()));
    }
  }
}

void HornManager::encode_constraints(TermManager* tm, const Term_** init, const Term_** trans, const Term_** bad) {
  ConstraintEncoder::config cfg;
  cfg.eliminate_encoded = true;
  cfg.ite_simplification = tm->simplify_enabled();
  cfg.ite_minimization = false;
  cfg.ite_minimization_call_limit = 0;
  cfg.bv_div_by_zero_uf = false;
  cfg.fp_minmax_zero_uf = false;
  cfg.times_zero_line = false;
  cfg.na_div_by_zero_uf = true;
  cfg.fp_to_bv_overflow_uf = true;
  ConstraintEncoder encoder(tm, cfg, nullptr);
  std::vector<const Term_*> side;
  *bad = encoder.encode(*bad, &side);
  *init = encoder.encode(*init, &side);
  *trans = encoder(*trans);
  if (side.empty()) {
    return;
  }
  const Term_* defs = tm->get_true_term();
  for (const Term_* s : side) {
    defs = tm->make_and(defs, s);
  }
  *init = tm->make_and(*init, defs);
  *trans = tm->make_and(*trans, defs);
  *bad = tm->make_and(*bad, defs);
}

void HornManager::init(TermManager* src, const std::vector<HornClause>& clauses,
                       const hsh::HashMap<const Term_*, const Term_*>& variable_names) {
  (*logger)("IC3") << loglevel(3) << "initializing from " << clauses.size() << " horn clauses" << endlog;
  HornRewriter::Options opts;
  opts.use_binary = true;
  opts.use_collapse = true;
  opts.use_single = true;
  opts.use_coi = true;
  opts.opt_level = options != nullptr ? options->horn().optimization_level : 2;
  HornRewriter rewriter(logger, src, opts, variable_names);
  rewriter(clauses);
  convert(src, rewriter.result);
}

void HornManager::convert(TermManager* src, const std::vector<HornClause>& result) {
  const Symbol* rel = nullptr;
  for (const HornClause& c : result) {
    if (c.body.size() > 1) {
      throw Exception("non-unary clause found");
    }
    for (const Term_* a : c.body) {
      if (rel != nullptr && a->get_symbol() != rel) {
        throw Exception("multiple relations found");
      }
      rel = a->get_symbol();
    }
    if (c.head != nullptr) {
      if (rel != nullptr && c.head->get_symbol() != rel) {
        throw Exception("multiple relations found");
      }
      rel = c.head->get_symbol();
    }
  }
  const HornClause* init_clause = nullptr;
  const HornClause* trans_clause = nullptr;
  const HornClause* query = nullptr;
  for (const HornClause& c : result) {
    if (c.head == nullptr) {
      if (query != nullptr) {
        throw Exception("multiple bad not collapsed");
      }
      query = &c;
    } else if (c.body.empty()) {
      if (init_clause != nullptr) {
        throw Exception("multiple init not collapsed");
      }
      init_clause = &c;
    } else {
      if (trans_clause != nullptr) {
        throw Exception("multiple trans not collapsed");
      }
      trans_clause = &c;
    }
  }

  // Everything is built over the clauses' manager, then copied.
  StateVarMap statevars;
  const Term_* init = src->get_true_term();
  const Term_* trans = src->get_true_term();
  const Term_* bad = src->get_false_term();
  hsh::HashSet<const Term_*> taken;
  auto no_init = [&] {
    init = src->get_false_term();
    (*logger)("IC3") << loglevel(3) << "initial states not found, assuming FALSE" << endlog;
  };
  if (query != nullptr && query->body.empty()) {
    (*logger)("IC3") << loglevel(3) << "combinational problem detected "
                     << "(bad state does not involve unknown relations)" << endlog;
    bad = query->constraint;
  } else if (trans_clause != nullptr) {
    const Term_* from = trans_clause->body[0];
    const Term_* to = trans_clause->head;
    std::vector<const Term_*> state(from->begin(), from->end());
    for (std::size_t k = 0; k < state.size(); ++k) {
      // The reader and the passes keep relation arguments variables.
      TELD_ASSERT(state[k]->get_arity() == 0 && to->get_child(k)->get_arity() == 0);
      statevars.add(state[k], to->get_child(k));
      taken.insert(state[k]);
      taken.insert(to->get_child(k));
    }
    trans = trans_clause->constraint;
    std::vector<const Term_*> tvars;
    vars_of(src, trans, tvars);
    for (const Term_* v : tvars) {
      taken.insert(v);
    }
    if (init_clause != nullptr) {
      init = put_over(src, init_clause->constraint, init_clause->head, state, taken);
    } else {
      no_init();
    }
    if (query != nullptr) {
      bad = put_over(src, query->constraint, query->body[0], state, taken);
    }
  } else if (!result.empty()) {
    trans = src->get_false_term();
    (*logger)("IC3") << loglevel(3) << "transition relation not found, assuming FALSE" << endlog;
    if (query != nullptr) {
      // No step is ever taken: the query's own arguments are the state,
      // and the initial clause is put over them.
      const Term_* atom = query->body[0];
      std::vector<const Term_*> state(atom->begin(), atom->end());
      VarCache next(src, "xpv");
      for (const Term_* v : state) {
        statevars.add(v, next.mkvar(v->get_symbol()->get_output_type()));
        taken.insert(v);
      }
      bad = put_over(src, query->constraint, atom, state, taken);
      if (init_clause != nullptr) {
        init = put_over(src, init_clause->constraint, init_clause->head, state, taken);
      } else {
        no_init();
      }
    }
  }

  const std::size_t original = statevars.size();
  add_extra_init_vars(src, statevars, &init, &trans, &bad);
  add_extra_prop_vars(src, statevars, &init, &trans, &bad);
  (*logger)("IC3") << loglevel(3) << "converting to model with " << statevars.size() << " state vars (" << original
                   << " original, " << statevars.size() - original << " extra)" << endlog;

  TermManager* dst = model->term_manager();
  Copier copy(dst, src);
  TransitionSystem ts(dst);
  for (const auto& [cur, next] : statevars.pairs()) {
    ts.add_state_var(copy(cur), copy(next));
  }
  ts.set_init(copy(init));
  ts.set_trans(copy(trans));
  ts.add_property(dst->make_not(copy(bad)), Property::KIND_INVAR);
  model->init(ts);
}

}  // namespace zolt::ic3
