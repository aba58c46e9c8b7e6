// The certificate checkers: the obligations of an invariant proof and of a
// k-liveness proof, the obligations that simplification leaves, and the two
// ways of discharging them (a SAT solver here, or an SMT-LIB 2 script).
#include "aig/front/proof.h"

#include <iostream>
#include <memory>
#include <sstream>

#include "aig/cnf/cnf.h"
#include "aig/simplification/liveextract.h"
#include "aig/graph/miscutils.h"
#include "aig/sat/satsolver.h"
#include "aig/simplification/seqsimpl.h"
#include "kit/Assert.h"

namespace brenlox {

namespace {

// For a variable's node only: in an AND node `left` holds a child literal instead of an index.
int var_index(Aig v) { return int(int64_t(AigManager::get_node(v)->left)); }

Aig OR(AigManager& m, Aig x, Aig y) {
  return AigManager::aig_not(m.aig_and(AigManager::aig_not(x), AigManager::aig_not(y)));
}

// The highest variable index in the cones of `roots`.
int max_var(const AigList& roots) {
  // Also the result when there are no roots or only constants.
  int best = 0;
  std::unordered_map<Aig, char> seen;
  std::vector<Aig> stack;
  for (const Aig r : roots) {
    // A literal 0 means that there is none, such as the seen latch of a single fairness constraint
    // or the target of a monotonic constraint.
    if (r != 0) stack.push_back(AigManager::positive(r));
  }
  while (!stack.empty()) {
    const Aig n = stack.back();
    stack.pop_back();
    // Shared nodes are expanded once, which keeps the walk linear in the size of the graph.
    if (!seen.emplace(n, 1).second) continue;
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right == 0) {
      best = std::max(best, var_index(n));
    } else {
      stack.push_back(AigManager::positive(node->left));
      stack.push_back(AigManager::positive(node->right));
    }
  }
  return best;
}

// Puts the model's next free variable index back on every exit. The
// fresh names of a check start above every variable the certificate reads,
// so that none of them can stand for a variable of the certificate.
class NextVarGuard {
 public:
  // Raises the index only if needed: with next_var 10 and a highest certificate variable of 12,
  // fresh names start at 13, and the destructor goes back to 10. Must be created before anything
  // that draws new variables from the model.
  NextVarGuard(Model* m, const AigList& roots) : model(m), saved(m->next_var()) {
    const int top = max_var(roots);
    if (top >= model->next_var()) model->set_next_var(top + 1);
  }
  ~NextVarGuard() { model->set_next_var(saved); }
  NextVarGuard(const NextVarGuard&) = delete;
  NextVarGuard& operator=(const NextVarGuard&) = delete;

 private:
  Model* model;
  int32_t saved;
};

}  // namespace

// Receives the obligations "a implies b" of a certificate in order, and the
// named formulas of a script's sections.
class ObligationSink {
 public:
  explicit ObligationSink(Model* m) : model(m) {}
  virtual ~ObligationSink() = default;
  // The sink decides what a failed implication means: SatSink throws at once, while Smt2Sink only
  // writes the question down.
  virtual void prove(Aig a, Aig b, const std::string& message, bool show) = 0;
  virtual void note(const std::string& /*message*/, bool /*show*/) {}
  virtual void comment(const std::string& /*text*/) {}
  virtual void section(const std::string& /*comment*/, const std::string& /*name*/, Aig /*f*/) {}

 protected:
  Model* model;
};

namespace {

// Decides each obligation with one solver and converter: the negated
// implication under a single assumption, a model meaning invalid.
class SatSink : public ObligationSink {
 public:
  // Solver and converter live as long as the sink, so nodes that several obligations share need
  // not be converted again for each.
  SatSink(Model* m, const Options& opts) : ObligationSink(m) {
    SatSolverFactory* factory = SatSolverFactory::get(opts.solver);
    if (factory == nullptr) throw Prover::error("unknown SAT solver `" + opts.solver + "'");
    solver.reset(factory->new_satsolver(false));
    conv = std::make_unique<CnfConv>(m->aigmgr(), solver.get(), false, false);
  }

  // Returns only if the obligation holds. The first one with a counterexample throws, and the
  // obligations after it are not examined.
  void prove(Aig a, Aig b, const std::string& message, bool show) override {
    note(message, show);
    AigManager& m = *model->aigmgr();
    const SatLit l = conv->clausify(AigManager::aig_not(m.aig_and(a, AigManager::aig_not(b))));
    // The negation is assumed, not added as a clause, so it binds this query alone. Were it added,
    // the first valid obligation would leave the solver unsatisfiable and every later one would
    // pass.
    assumps.assign(1, -l);
    if (solver->solve(assumps)) throw ProofChecker::invalid();
  }

  void note(const std::string& message, bool show) override {
    if (show) std::cout << message << std::endl;
  }

 private:
  std::unique_ptr<SatSolver> solver;
  // Declared after the solver it writes into, so that it goes first.
  std::unique_ptr<CnfConv> conv;
  std::vector<SatLit> assumps;
};

// Writes each obligation as a fresh constant equated with its negation and
// checked on its own; every node is declared or defined once per script.
class Smt2Sink : public ObligationSink {
 public:
  Smt2Sink(Model* m, std::ostream& o) : ObligationSink(m), out(o) {}

  // Must run before any obligation: it enters the names that to_smt2() looks up. A latch with
  // index 7 becomes l7 and its next state l7.next; a variable met later without a name becomes v
  // followed by its index.
  void preamble() {
    AigManager& m = *model->aigmgr();
    out << "(set-logic ALL)\n";
    // The constant's node looks like a variable with index 0. Without a name entered here, the
    // walk would declare it as a free v0.
    names[m.aig_true()] = "true";
    names[m.aig_false()] = "false";
    for (const Aig v : model->inputs()) {
      const std::string n = std::string("i").append(std::to_string(var_index(v)));
      names[AigManager::positive(v)] = n;
      out << "(declare-const " << n << " Bool)\n";
    }
    for (const Aig v : model->statevars()) {
      const std::string n = std::string("l").append(std::to_string(var_index(v)));
      names[AigManager::positive(v)] = n;
      out << "(declare-const " << n << " Bool)\n";
      names[AigManager::positive(model->next(v))] = n + ".next";
      out << "(declare-const " << n << ".next Bool)\n";
    }
    section(";; initial states", "init", model->init_relation());
    section(";; transition relation", "trans", model->trans_relation());
  }

  void prove(Aig a, Aig b, const std::string& /*message*/, bool /*show*/) override {
    AigManager& m = *model->aigmgr();
    // Computed before the output below, since it writes the definitions its cone still lacks to
    // the same stream. An `unsat` answer to the check means that the obligation holds.
    const std::string term = to_smt2(AigManager::aig_not(m.aig_and(a, AigManager::aig_not(b))));
    out << "(declare-const proof-obligation-" << counter << " Bool)\n";
    out << "(assert (= proof-obligation-" << counter << " (not " << term << ")))\n";
    out << "(check-sat-assuming (proof-obligation-" << counter << "))\n";
    ++counter;
  }

  void comment(const std::string& text) override { out << text << "\n"; }

  // The name given here is not entered in `names`: it labels the formula in the script, while
  // later terms go on using the node names. As in prove(), the term comes before the line that
  // contains it.
  void section(const std::string& text, const std::string& name, Aig f) override {
    if (!text.empty()) out << text << "\n";
    const std::string term = to_smt2(f);
    out << "(define-fun " << name << " () Bool " << term << ")\n";
  }

  // The term of `lit`, after the declarations and definitions its cone
  // still lacks: post-order, first child's cone first, by an explicit stack
  // so that deep graphs do not exhaust the call stack.
  std::string to_smt2(Aig lit) {
    stack.push_back(AigManager::positive(lit));
    while (!stack.empty()) {
      const Aig n = stack.back();
      // A node can be pushed by two parents before it has a name. The second visit drops it here,
      // so nothing is declared or defined twice.
      if (names.count(n) != 0) {
        stack.pop_back();
        continue;
      }
      const AigManager::Aig_* node = AigManager::get_node(n);
      if (node->right == 0) {
        stack.pop_back();
        const std::string name = "v" + std::to_string(var_index(n));
        names[n] = name;
        out << "(declare-const " << name << " Bool)\n";
        continue;
      }
      const bool right_done = names.count(AigManager::positive(node->right)) != 0;
      const bool left_done = names.count(AigManager::positive(node->left)) != 0;
      // The right child goes in first so that the left one, on top, is written first. The node
      // itself stays below them and is defined on a later visit, when both have names.
      if (!right_done) stack.push_back(AigManager::positive(node->right));
      if (!left_done) stack.push_back(AigManager::positive(node->left));
      if (left_done && right_done) {
        stack.pop_back();
        const std::string name = "a" + std::to_string(node->id);
        names[n] = name;
        out << "(define-fun " << name << " () Bool (and " << term(node->left) << " " << term(node->right) << "))\n";
      }
    }
    return term(lit);
  }

 private:
  std::string term(Aig lit) const {
    // Names belong to positive literals, and the sign is added on the way out. `at` throws for a
    // node without a name, so the cone has to be written first.
    const std::string& n = names.at(AigManager::positive(lit));
    return AigManager::is_negated(lit) ? "(not " + n + ")" : n;
  }

  std::ostream& out;
  std::unordered_map<Aig, std::string> names;
  std::vector<Aig> stack;
  int counter = 0;
};

// The unrolling of the first k steps that temporal decomposition cut off,
// and the obligations of the simplification invariant.
struct SimplChecker {
  // Builds the formulas that the obligations share. For depth 2 and a latch x, step 0 leads from x
  // to a new name w0 and step 1 from w0 to w1, after which step_vars holds w1. Without a
  // simplifier or with depth 0 no step is unrolled, and last_inv is inv over the plain latches.
  SimplChecker(Model* m, SeqSimpl* s, Aig invariant, Aig property)
      : model(m), simpl(s), inv(invariant), prop(property) {
    AigManager& mgr = *model->aigmgr();
    depth = simpl == nullptr ? 0 : std::max(simpl->get_td_depth(), 0);
    step_vars = model->statevars();
    trans_chain = guarded_chain = simpl_invar = simpl_ind_invar = mgr.aig_true();
    prop_chain = prop;
    last_inv = inv;
    const Aig trans = model->trans_relation();
    if (simpl == nullptr) {
      trans_chain = step_trans = trans;
      return;
    }
    simpl_invar = simpl->get_simpl_invariant(false);
    simpl_ind_invar = simpl->get_simpl_invariant(true);
    // The simplification invariant is assumed on both sides of a step here; check_simpl_inv()
    // raises the obligations for it.
    step_trans = mgr.aig_and(trans, mgr.aig_and(simpl_invar, next(model, simpl_invar, {})));
    if (depth <= 0) return;
    const int32_t saved = model->next_var();
    const AigList& latches = model->statevars();
    for (int i = 0; i < depth; ++i) {
      subst.clear();
      for (std::size_t j = 0; j < latches.size(); ++j) {
        const Aig w = mgr.aig_var(model->new_var());
        subst[AigManager::positive(model->next(latches[j]))] = w;
        // Read before the next line replaces it: in the other order the latch and its next state
        // would get the same name.
        subst[latches[j]] = step_vars[j];
        step_vars[j] = w;
      }
      // One copy per call, so that no result depends on what another substitution did to its map.
      AigManager::AigMap m1(subst), m2(subst), m3(subst);
      const Aig r = mgr.apply_subst(trans, m1);
      const Aig s2 = mgr.apply_subst(simpl_invar, m2);
      trans_chain = mgr.aig_and(trans_chain, r);
      guarded_chain = mgr.aig_and(guarded_chain, mgr.aig_and(r, s2));
      prop_chain = mgr.aig_and(prop_chain, mgr.apply_subst(prop, m3));
    }
    // The step names are temporary: they appear in this check's formulas
    // only.
    model->set_next_var(saved);
    last_inv = at_last_step(inv);
    prop_chain = mgr.aig_and(prop_chain, at_last_step(prop));
  }

  // `f` over the state names of step k.
  Aig at_last_step(Aig f) {
    // Overwrites `subst`, which the constructor's loop also fills, so it is called only after that
    // loop. With depth 0 each latch maps to itself.
    subst.clear();
    const AigList& latches = model->statevars();
    for (std::size_t j = 0; j < latches.size(); ++j) subst[latches[j]] = step_vars[j];
    AigManager::AigMap m(subst);
    return model->aigmgr()->apply_subst(f, m);
  }

  // Raises the obligations for what step_trans assumes: the inductive form implies the
  // simplification invariant, holds at step `depth` and is kept by a transition. Without a
  // simplifier there is nothing to show.
  void check_simpl_inv(ObligationSink& sink, int verb) {
    if (simpl == nullptr) return;
    AigManager& mgr = *model->aigmgr();
    const Aig init = model->init_relation();
    sink.section(";; preprocessing simplifications inductive invariant", "simpl_ind_invar", simpl_ind_invar);
    sink.prove(simpl_ind_invar, simpl_invar, "checking simpl_ind_invar -> simpl_invar", verb > 0);
    if (depth > 0) {
      // Uses the plain chain, and the last obligation the plain transition relation. With
      // guarded_chain or step_trans the simplification invariant would be assumed in its own
      // proof.
      Aig aig_and_init = mgr.aig_and(init, trans_chain);
      sink.prove(aig_and_init, at_last_step(simpl_ind_invar),
                 "checking init & /\\_{k=0}^" + std::to_string(depth - 1) + " X^k trans -> X^" + std::to_string(depth) +
                     " simpl_ind_invar",
                 verb > 0);
    } else {
      sink.prove(init, simpl_ind_invar, "checking init -> simpl_ind_invar", verb > 0);
    }
    sink.prove(mgr.aig_and(simpl_ind_invar, model->trans_relation()), next(model, simpl_ind_invar, {}),
               "checking simpl_ind_invar & trans -> X simpl_ind_invar", verb > 0);
  }

  Model* model;
  SeqSimpl* simpl;
  Aig inv;
  Aig prop;
  int depth;
  // The latch names at the step unrolled last, in the order of the model's state variables.
  AigList step_vars;
  AigManager::AigMap subst;
  Aig trans_chain;
  // Like the unrolled trans_chain, but with the simplification invariant added for the state that
  // each step leaves; true when no step is unrolled.
  Aig guarded_chain;
  Aig step_trans;
  Aig prop_chain;
  // The invariant over the latch names of step `depth`, where the induction starts.
  Aig last_inv;
  Aig simpl_invar;
  Aig simpl_ind_invar;
};

// The literals a certificate names, for the guard of fresh names.
AigList certificate_roots(const Certificate& invariant) {
  AigList roots;
  for (const auto& c : invariant) roots.insert(roots.end(), c.begin(), c.end());
  return roots;
}

void check_prop_index(Model* model, int prop_index) {
  if (prop_index < 0 || std::size_t(prop_index) >= model->properties().size()) {
    throw Prover::error("no property " + std::to_string(prop_index) + " in the model");
  }
}

// Induction starts at step k. With k = 2 the first two obligations ask for the property at steps
// 0, 1 and 2 and for the invariant at step 2; from there the step obligation and `inv -> prop`
// take over. With k = 0 the base case is just init -> inv.
void invar_obligations(ObligationSink& sink, SimplChecker& sc, Model* model, int verb) {
  AigManager& m = *model->aigmgr();
  const Aig init = model->init_relation();
  const int k = sc.depth;
  if (sc.simpl != nullptr && k > 0) {
    const std::string head = "checking init & /\\_{k=0}^" + std::to_string(k - 1) + " X^k trans";
    sink.prove(m.aig_and(init, sc.trans_chain), sc.prop_chain,
               head + " -> /\\_{k=0}^" + std::to_string(k) + " X^k prop", verb != 0);
    sink.prove(m.aig_and(init, sc.guarded_chain), sc.last_inv, head + " -> X^" + std::to_string(k) + " inv", verb != 0);
  } else {
    sink.prove(init, sc.inv, "checking init -> inv", verb > 0);
  }
  sink.prove(m.aig_and(sc.inv, sc.step_trans), next(model, sc.inv, {}), "checking inv & trans -> X inv", verb > 0);
  // The property may lean on the simplification invariant as well, which is true when there is no
  // simplifier.
  sink.prove(m.aig_and(sc.inv, sc.simpl_invar), sc.prop, "checking inv -> prop", verb > 0);
  sc.check_simpl_inv(sink, verb);
}

}  // namespace

// Turns the clauses into one conjunction, with each literal rebuilt from its index in the model's
// manager. A certificate without clauses gives true, and a single empty clause makes the whole
// false.
Aig get_inv(Model* model, const Certificate& invariant) {
  AigManager& m = *model->aigmgr();
  Aig r = m.aig_true();
  for (const auto& c : invariant) {
    Aig d = m.aig_false();
    for (const Aig l : c) {
      // Has to come before var_index(), which yields an index only for a variable's node.
      if (l == 0 || AigManager::is_and(l)) throw Prover::error("a certificate literal names no variable");
      const Aig v = m.aig_var(var_index(l));
      d = OR(m, d, AigManager::is_negated(l) ? AigManager::aig_not(v) : v);
    }
    r = m.aig_and(r, d);
  }
  return r;
}

// State variables are entered after `extra` and so win over its entries for the same literal.
// `extra` lets a caller rename inputs in the same pass.
Aig next(Model* model, Aig formula, const AigManager::AigMap& extra) {
  AigManager::AigMap map(extra);
  for (const Aig v : model->statevars()) map[v] = model->next(v);
  return model->aigmgr()->apply_subst(formula, map);
}

// Returns normally if every obligation holds; a refuted one throws out of the sink. The guard
// precedes SimplChecker because that one draws fresh variables from the model.
void InvarProofChecker::check(const Options& opts, Model* model, int prop_index, const Certificate& invariant) {
  TimeKeeper timer(&check_time);
  check_prop_index(model, prop_index);
  NextVarGuard guard(model, certificate_roots(invariant));
  SatSink sink(model, opts);
  const Aig inv = get_inv(model, invariant);
  SimplChecker sc(model, simpl, inv, model->prop_formula(std::size_t(prop_index)));
  if (opts.verb > 0) std::cout << "checking invariant proof" << std::endl;
  invar_obligations(sink, sc, model, opts.verb);
}

// Poses the obligations of check() without deciding them. The preamble goes first so that the
// sections find inputs and latches already named; the step names of an unrolling are declared when
// a term first reaches them.
void InvarProofChecker::dump_smt2(std::ostream& out, const Options& /*opts*/, Model* model, int prop_index,
                                  const Certificate& invariant) {
  TimeKeeper timer(&check_time);
  check_prop_index(model, prop_index);
  NextVarGuard guard(model, certificate_roots(invariant));
  Smt2Sink sink(model, out);
  sink.preamble();
  const Aig prop = model->prop_formula(std::size_t(prop_index));
  sink.section(";; property", "prop", prop);
  const Aig inv = get_inv(model, invariant);
  sink.section(";; inductive invariant", "inv", inv);
  SimplChecker sc(model, simpl, inv, prop);
  sink.section(";; simplification invariant", "simpl-inv", sc.simpl_invar);
  invar_obligations(sink, sc, model, 0);
}

ProverStats InvarProofChecker::get_stats() const {
  ProverStats st;
  add_stat(st, "proof_check_time", check_time);
  return st;
}

KLiveProofChecker::KLiveProofChecker(const KLivenessCounter& c, LiveConstraintExtractor* e, SeqSimpl* s)
    : counter(c), extractor(e), simpl(s) {
  // Kept as indices, since getsubst() builds the variables anew in the manager of the model it is
  // given.
  for (const Aig l : counter.latches) counter_vars.push_back(var_index(l));
}

// Fixes the counter at value i and the seen latches at j constraints seen. With three counter
// latches, two constraints, i = 1 and j = 1, the counter reads false, true, true and the seen
// latches true, false.
void KLiveProofChecker::getsubst(Model* model, unsigned i, std::size_t j, AigManager::AigMap& map) const {
  TELD_ASSERT(j <= fairness.size());
  AigManager& m = *model->aigmgr();
  map.clear();
  for (std::size_t n = 0; n < counter_vars.size(); ++n)
    map[m.aig_var(counter_vars[n])] = n < i ? m.aig_false() : m.aig_true();
  for (std::size_t n = 0; n < fairness.size(); ++n) {
    // A single fairness constraint carries no seen latch.
    if (fairness[n].second == 0) continue;
    map[m.aig_var(var_index(fairness[n].second))] = n < j ? m.aig_true() : m.aig_false();
  }
}

// Replaces the counter and seen latches by constants; all other variables of the formula stay.
// `subst` is shared by all calls, which works because getsubst() clears it first.
Aig KLiveProofChecker::instantiate(Model* model, unsigned i, std::size_t j, Aig formula) {
  getsubst(model, i, j, subst);
  return model->aigmgr()->apply_subst(formula, subst);
}

// Must run before obligations(), which reads `fairness`. With an extractor the pairs are imported
// from its model into this one, and the property index is not consulted.
void KLiveProofChecker::prepare_fairness(Model* model, int prop_index) {
  fairness.clear();
  if (extractor != nullptr) {
    const AigManager& src = *extractor->get_model()->aigmgr();
    AigManager& dst = *model->aigmgr();
    for (const auto& [f, seen] : extractor->get_fairness()) {
      // A statement of its own, because two imports within one call could run in either order.
      // Node ids name the definitions in a script and could vary with that order.
      Aig import_f = dst.import(f, src);
      fairness.emplace_back(import_f, dst.import(seen, src));
    }
  } else {
    check_prop_index(model, prop_index);
    const FairnessList* f = model->properties()[std::size_t(prop_index)].get_fairness();
    if (f != nullptr) fairness = *f;
  }
  // The closing obligation of each counter value reads the last fairness
  // signal: without one there is nothing to check the certificate by.
  if (fairness.empty()) throw Prover::error("k-liveness certificate of a property without fairness constraint");
}

// Walks through the counter values and, within each, the number of constraints seen. With K = 1
// and two constraints the chain is inv[0][0], inv[0][1], inv[0][2], inv[1][0], inv[1][1],
// inv[1][2], false. prepare_fairness() must have run, so that there is at least one constraint.
void KLiveProofChecker::obligations(ObligationSink& sink, Model* model, int /*prop_index*/,
                                    const Certificate& invariant, int verb) {
  AigManager& m = *model->aigmgr();
  AigList roots = certificate_roots(invariant);
  for (const auto& [f, seen] : fairness) {
    roots.push_back(f);
    roots.push_back(seen);
  }
  std::vector<std::pair<Aig, Aig>> stabilizing;
  if (extractor != nullptr) {
    const AigManager& src = *extractor->get_model()->aigmgr();
    for (const auto& c : extractor->get_stabilizing_constraints()) {
      Aig import_lit = m.import(c.lit, src);
      stabilizing.emplace_back(import_lit, c.kind == 0 ? Aig(0) : m.import(c.target, src));
      roots.push_back(stabilizing.back().first);
      roots.push_back(stabilizing.back().second);
    }
  }
  // Created once the imported literals are among the roots and before any fresh variable is drawn,
  // so that fresh names stay clear of those too.
  NextVarGuard guard(model, roots);
  const Aig inv = get_inv(model, invariant);
  const Aig init = model->init_relation();
  const std::size_t nf = fairness.size();
  const unsigned K = counter.count;
  sink.comment(";; fairness constraints");
  for (std::size_t j = 0; j < nf; ++j) sink.section("", "|fair[" + std::to_string(j) + "]|", fairness[j].first);
  // No safety property is unrolled here, so `true` is passed for it. The base case is inv[0][0]:
  // counter at zero, no constraint seen.
  SimplChecker sc(model, simpl, instantiate(model, 0, 0, inv), m.aig_true());
  const Aig T = sc.step_trans;
  const int td = sc.depth;
  sink.note("checking k-liveness proof with bound " + std::to_string(K) + " and " + std::to_string(nf) +
                " fairness constraints",
            verb > 0);
  // At depth 0 the guarded chain is true and last_inv is inv[0][0] itself, so this one call covers
  // both cases.
  sink.prove(m.aig_and(init, sc.guarded_chain), sc.last_inv,
             td > 0 ? "checking init & /\\_{k=0}^" + std::to_string(td - 1) + " X^k trans -> X^" + std::to_string(td) +
                          " inv[0][0]"
                    : std::string("checking init -> inv[0][0]"),
             verb > 0);
  auto name = [](unsigned i, std::size_t j) { return "inv[" + std::to_string(i) + "][" + std::to_string(j) + "]"; };
  for (unsigned i = 0; i <= K; ++i) {
    for (std::size_t j = 0; j < nf; ++j) {
      const Aig F = fairness[j].first;
      const Aig now = instantiate(model, i, j, inv);
      sink.section(std::string(";; ").append(name(i, j)), std::string("|").append(name(i, j)).append("|"), now);
      const Aig now_trans = m.aig_and(now, T);
      // Constraint j gives two cases: without its signal a step stays in inv[i][j], and with it
      // the step leads to inv[i][j+1]. The messages count signals from 1, so their fair[1] is
      // fairness[0], the section named |fair[0]|.
      sink.prove(m.aig_and(now_trans, AigManager::aig_not(F)), next(model, now, {}),
                 "checking " + name(i, j) + " & trans & !fair[" + std::to_string(j + 1) + "] -> X " + name(i, j),
                 verb > 0);
      Aig aig_and_now_trans = m.aig_and(now_trans, F);
      sink.prove(aig_and_now_trans, next(model, instantiate(model, i, j + 1, inv), {}),
                 "checking " + name(i, j) + " & trans & fair[" + std::to_string(j + 1) + "] -> X " + name(i, j + 1),
                 verb > 0);
    }
    // With one fairness constraint the counted event is that constraint
    // itself, and inv[i][1] is inv[i][0]. With several, inv[i][m] is the
    // state in which every constraint has been seen: whatever holds there,
    // the next step counts the event. Asking for the last constraint there
    // too would leave the steps without it unchecked, and a certificate
    // of a violated property could pass.
    const bool single = nf == 1;
    Aig last = m.aig_and(instantiate(model, i, nf, inv), T);
    if (single) last = m.aig_and(last, fairness[0].first);
    const std::string head =
        "checking " + name(i, nf) + " & trans" + (single ? std::string(" & fair[1]") : std::string()) + " -> ";
    // Counting the event moves the counter up by one and sets the seen latches back to none. At
    // the last value K such a step must be impossible, which is what bounds the number of events.
    if (i < K) {
      sink.prove(last, next(model, instantiate(model, i + 1, 0, inv), {}), head + "X " + name(i + 1, 0), verb > 0);
    } else {
      sink.prove(last, m.aig_false(), head + "false", verb > 0);
    }
  }
  if (!stabilizing.empty()) {
    // Fresh inputs for the next step: a constraint's next value reads the
    // inputs of the step after.
    AigManager::AigMap inputs;
    const int32_t saved = model->next_var();
    for (const Aig v : model->inputs()) inputs[AigManager::positive(v)] = m.aig_var(model->new_var());
    // The indices can be handed back at once, since the new inputs occur only in the formulas
    // built below.
    model->set_next_var(saved);
    Aig S = m.aig_true();
    for (std::size_t r = 0; r < stabilizing.size(); ++r) {
      const auto [c, d] = stabilizing[r];
      Aig G, E;
      // Without a target, G says that c stays true once it is true, and E that c does not change
      // over the step. With a target d, G says that d implies c, and E is c itself.
      if (d == 0) {
        const Aig nc = next(model, c, inputs);
        G = OR(m, AigManager::aig_not(c), nc);
        E = m.aig_iff(c, nc);
      } else {
        G = OR(m, AigManager::aig_not(d), c);
        E = c;
      }
      sink.prove(m.aig_and(T, S), G,
                 "checking stabilizing constraint " + std::to_string(r) + " (" + (d == 0 ? "monotonic" : "fixed") + ")",
                 verb > 0);
      // Later constraints may assume that this one has settled, so E is added and not the weaker G
      // just proved. The order of the constraints therefore matters: the first is proved from T
      // alone.
      S = m.aig_and(S, E);
    }
  }
  sc.check_simpl_inv(sink, verb);
}

// Each call is timed by itself, since the time is set back to 0 first. The fairness pairs are
// refilled as well, so one checker can serve several calls.
void KLiveProofChecker::check(const Options& opts, Model* model, int prop_index, const Certificate& invariant) {
  check_time = 0;
  TimeKeeper timer(&check_time);
  prepare_fairness(model, prop_index);
  SatSink sink(model, opts);
  obligations(sink, model, prop_index, invariant, opts.verb);
}

void KLiveProofChecker::dump_smt2(std::ostream& out, const Options& /*opts*/, Model* model, int prop_index,
                                  const Certificate& invariant) {
  dump_time = 0;
  TimeKeeper timer(&dump_time);
  prepare_fairness(model, prop_index);
  Smt2Sink sink(model, out);
  // Written before the obligations, whose terms rely on the names it enters.
  sink.preamble();
  obligations(sink, model, prop_index, invariant, 0);
}

ProverStats KLiveProofChecker::get_stats() const {
  ProverStats st;
  // check() and dump_smt2() each set their own time to 0 on entry, so a time that is still
  // negative belongs to one that has not run, and it is left out.
  if (check_time >= 0) add_stat(st, "proof_check_time", check_time);
  if (dump_time >= 0) add_stat(st, "proof_dump_time", dump_time);
  return st;
}

}  // namespace brenlox
