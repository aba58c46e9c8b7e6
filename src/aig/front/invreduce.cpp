// The three phases of invariant reduction: the clauses the property needs,
// the clauses that consecution cannot do without, and the clauses that
// cores add until the kept set is inductive.
#include "aig/front/invreduce.h"

#include <iostream>
#include <memory>

#include "aig/model/card.h"
#include "aig/cnf/cnf.h"
#include "aig/graph/miscutils.h"
#include "kit/Assert.h"

namespace brenlox {

namespace {

// Reads the index from the `left` field of a variable's node. The sign of `v` plays no part, so
// callers carry it over themselves.
int invreduce_var_index(Aig v) { return int(int64_t(AigManager::get_node(v)->left)); }

}  // namespace

InvariantReducer::InvariantReducer(const Options& opts, Model* m)
    : model(m), factory(SatSolverFactory::get(opts.solver)), verb(opts.verb) {
  if (factory == nullptr) throw Prover::error("unknown SAT solver `" + opts.solver + "'");
}

ProverStats InvariantReducer::get_stats() const {
  ProverStats st;
  add_stat(st, "invariant_reduction_time", reduction_time);
  add_stat(st, "invariant_orig_size", orig_size);
  add_stat(st, "invariant_reduced_size", reduced_size);
  return st;
}

// Maps state variables to their next-state literals. The substitution works on a copy, which
// leaves next_map as reduce() filled it.
Aig InvariantReducer::next(Aig lit) {
  AigManager::AigMap map(next_map);
  return model->aigmgr()->apply_subst(lit, map);
}

// Builds the disjunction by De Morgan from AND and NOT. It starts at false, so an empty clause
// comes out as false.
Aig InvariantReducer::clause_aig(const std::vector<unsigned long>& c) {
  AigManager& m = *model->aigmgr();
  Aig r = m.aig_false();
  for (const Aig l : c) r = AigManager::aig_not(m.aig_and(AigManager::aig_not(r), AigManager::aig_not(l)));
  return r;
}

std::vector<SatLit> InvariantReducer::clause_lits(CnfConv& conv, const std::vector<unsigned long>& c) {
  std::vector<SatLit> out;
  for (const Aig l : c) out.push_back(conv.clausify(l));
  return out;
}

// Solves again with only the core's assumptions, in shuffled order, until one literal is left or a
// round no longer shrinks the core: sizes 9, 5, 5 end the loop. The result need not be minimal.
// Must directly follow an unsatisfiable answer, with the solver's clauses and scopes still in
// place.
void InvariantReducer::mus(SatSolver& s, SatLitSet& core) {
  // Reseeded on every call, so that one input gives one result.
  Random rng(42);
  core.clear();
  s.get_unsat_core(core);
  while (core.size() != 1) {
    std::vector<SatLit> assumps;
    // Core literals are the negations of the assumptions that produced them, hence the sign
    // change.
    for (const SatLit l : core) assumps.push_back(-l);
    random_shuffle(rng, assumps);
    const bool sat = s.solve(assumps);
    TELD_ASSERT(!sat);
    (void)sat;
    core.clear();
    s.get_unsat_core(core);
    if (core.size() >= assumps.size()) break;
  }
}

bool InvariantReducer::reduce(int i, Clauses& clauses) {
  reduction_time = 0;
  orig_size = 0;
  reduced_size = 0;
  TimeKeeper timer(&reduction_time);
  if (i < 0 || std::size_t(i) >= model->properties().size()) return false;
  if (model->properties()[std::size_t(i)].kind != Property::INVAR) return false;
  AigManager& m = *model->aigmgr();
  for (auto& c : clauses) {
    for (auto& l : c) {
      const Aig v = m.aig_var(invreduce_var_index(l));
      l = AigManager::is_negated(l) ? AigManager::aig_not(v) : v;
    }
  }
  // nec() and feas() read this map through next(), so it must be filled before they run.
  next_map.clear();
  for (const Aig l : model->statevars()) next_map[l] = model->next(l);
  if (verb > 0) std::cout << "trying to reduce inductive invariant with " << clauses.size() << " clauses" << std::endl;
  IndexSet n0, n, k;
  if (!initial(i, clauses, n0)) return false;
  if (verb > 0) std::cout << "found " << n0.size() << " initial necessary clauses" << std::endl;
  if (!nec(clauses, n0, n)) return false;
  if (verb > 0) std::cout << "found " << n.size() << " necessary clauses" << std::endl;
  if (!feas(clauses, n, k)) return false;
  if (verb > 0) std::cout << "reduced to " << k.size() << " clauses" << std::endl;
  orig_size = int(clauses.size());
  Clauses kept;
  // The index set has no order; walking the input positions is what keeps the clauses in input
  // order.
  for (std::size_t j = 0; j < clauses.size(); ++j) {
    if (k.count(j) != 0) kept.push_back(clauses[j]);
  }
  clauses.swap(kept);
  reduced_size = int(clauses.size());
  return true;
}

// Asserts the negated property and switches each clause on by its own selector, so the core of an
// unsatisfiable answer names the clauses that imply the property. Only the current state matters
// here; no transition is involved.
bool InvariantReducer::initial(int i, const Clauses& clauses, IndexSet& out) {
  AigManager& m = *model->aigmgr();
  std::unique_ptr<SatSolver> s(factory->new_satsolver(false));
  CnfConv conv(&m, s.get(), false, false);
  // The property as the checkers read it: the constraint excuses a state.
  const Aig prop = model->prop_formula(std::size_t(i));
  if (verb > 1) std::cout << "discovering initial necessary clauses from prop: " << m.aig2str(prop) << std::endl;
  s->add_clause(-conv.clausify(prop));
  std::vector<SatLit> assumps;
  std::unordered_map<SatLit, std::size_t> selector_of;
  for (std::size_t j = 0; j < clauses.size(); ++j) {
    const SatLit a = s->new_var();
    std::vector<SatLit> c = clause_lits(conv, clauses[j]);
    c.insert(c.begin(), -a);
    s->add_clause(c);
    assumps.push_back(a);
    // Keyed by the negated selector, because that is the form in which a core reports it.
    selector_of[-a] = j;
  }
  // A model is a state where every clause holds and the property does not.
  if (s->solve(assumps)) return false;
  SatLitSet core;
  mus(*s, core);
  for (const SatLit l : core) {
    const auto it = selector_of.find(l);
    if (it == selector_of.end()) continue;
    out.insert(it->second);
    if (verb > 1) {
      std::cout << "found:";
      for (const Aig x : clauses[it->second]) std::cout << " " << m.aig2str(x);
      std::cout << std::endl;
    }
  }
  return true;
}

// Works backwards from N0: while a step can break a needed clause, the clause that is false before
// that step joins the needed set and is queued in turn. With N0 = {0}, a model where clause 2 is
// false adds 2, and later the steps that break 2 are examined.
bool InvariantReducer::nec(const Clauses& clauses, const IndexSet& n0, IndexSet& out) {
  AigManager& m = *model->aigmgr();
  std::unique_ptr<SatSolver> s(factory->new_satsolver(false));
  CnfConv conv(&m, s.get(), false, false);
  // The clause indicators take indices above the model's without claiming
  // them: they live only in this phase's formulas.
  int fresh = model->next_var();
  AigList soft;
  std::vector<std::pair<std::size_t, SatLit>> not_s;
  for (std::size_t j = 0; j < clauses.size(); ++j) {
    if (n0.count(j) != 0) {
      s->add_clause(clause_lits(conv, clauses[j]));
      continue;
    }
    const Aig sj = m.aig_var(fresh++);
    s->add_clause(conv.clausify(m.aig_iff(sj, clause_aig(clauses[j]))));
    soft.push_back(AigManager::aig_not(sj));
    not_s.push_back({j, conv.clausify(AigManager::aig_not(sj))});
  }
  // At most one clause outside N0 may be false in the current state: the
  // one whose absence lets the successor leave the invariant.
  s->add_clause(conv.clausify(make_atmost(model, soft, 1, false)));
  s->add_clause(conv.clausify(model->trans_relation()));
  out = n0;
  std::vector<std::size_t> queue(n0.begin(), n0.end());
  if (verb > 1) std::cout << "applying NEC" << std::endl;
  std::vector<SatLit> assumps;
  while (!queue.empty()) {
    const std::size_t c = queue.back();
    queue.pop_back();
    // Converted before the scope opens: definitions added inside it would
    // go with the pop while the converter still counts them as written.
    const SatLit succ = conv.clausify(next(clause_aig(clauses[c])));
    s->push();
    s->add_clause(-succ);
    while (s->solve(assumps)) {
      std::size_t d = clauses.size();
      SatLit sd = satLit_Undef;
      for (const auto& [j, lit] : not_s) {
        if (s->get_model_value(lit) == SAT_TRUE) {
          d = j;
          sd = lit;
          break;
        }
      }
      // Every clause holds now and yet one fails after the step, so the set is not inductive.
      if (d == clauses.size()) {
        if (verb != 0) std::cout << "ERROR: no necessary clause found!" << std::endl;
        s->pop();
        return false;
      }
      // `sd` says that clause d is false. Its negation makes d hold in all later queries, also
      // those for other queued clauses, so no d is found twice.
      assumps.push_back(-sd);
      out.insert(d);
      queue.push_back(d);
      if (verb > 1) {
        std::cout << "found:";
        for (const Aig x : clauses[d]) std::cout << " " << m.aig2str(x);
        std::cout << std::endl;
      }
    }
    s->pop();
  }
  return true;
}

// Grows the kept set until it implies, with the transition relation, each of its clauses in the
// next state. Each round asks whether the clauses added last can fail after a step; the core names
// the further clauses that rule this out.
bool InvariantReducer::feas(const Clauses& clauses, const IndexSet& n, IndexSet& out) {
  AigManager& m = *model->aigmgr();
  out = n;
  std::vector<std::size_t> queue(n.begin(), n.end());
  std::unique_ptr<SatSolver> s(factory->new_satsolver(false));
  CnfConv conv(&m, s.get(), false, false);
  s->add_clause(conv.clausify(model->trans_relation()));
  std::vector<SatLit> selector(clauses.size(), satLit_Undef);
  for (std::size_t j = 0; j < clauses.size(); ++j) {
    std::vector<SatLit> c = clause_lits(conv, clauses[j]);
    if (out.count(j) == 0) {
      selector[j] = s->new_var();
      c.push_back(-selector[j]);
    }
    s->add_clause(c);
  }
  while (!queue.empty()) {
    Aig leaves = m.aig_false();
    for (const std::size_t c : queue) {
      const Aig l = AigManager::aig_not(next(clause_aig(clauses[c])));
      leaves = AigManager::aig_not(m.aig_and(AigManager::aig_not(leaves), AigManager::aig_not(l)));
    }
    // Converted before the scope opens, as in nec(), so that its definitions outlive the pop.
    const SatLit leave = conv.clausify(leaves);
    s->push();
    s->add_clause(leave);
    std::vector<SatLit> assumps;
    for (std::size_t j = 0; j < clauses.size(); ++j) {
      if (out.count(j) == 0) assumps.push_back(selector[j]);
    }
    if (s->solve(assumps)) {
      if (verb != 0) std::cout << "ERROR: unexpected sat in feas" << std::endl;
      s->pop();
      return false;
    }
    SatLitSet core;
    // Runs before the pop, since the queries in mus() rely on the `leave` clause still being
    // asserted.
    mus(*s, core);
    s->pop();
    // The old queue is settled for good: clauses kept later only strengthen the premise.
    queue.clear();
    for (std::size_t j = 0; j < clauses.size(); ++j) {
      if (selector[j] == satLit_Undef || out.count(j) != 0 || core.count(-selector[j]) == 0) continue;
      out.insert(j);
      // Added outside the scope, this unit clause keeps the clause switched on in later rounds,
      // where its selector is no longer assumed.
      s->add_clause(selector[j]);
      queue.push_back(j);
    }
  }
  return true;
}

}  // namespace brenlox
