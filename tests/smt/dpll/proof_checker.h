// A resolution checker for the engine's proofs: replays every chain from
// its leaves and reports the clause a proof derives, with the leaves it
// met, so that tests check an unsat proof down to its hypotheses, theory
// lemmas and assumptions; the same for a proof's compaction, and for the
// records a proof is exported into.
#ifndef TELD_TESTS_SMT_DPLL_PROOF_CHECKER_H
#define TELD_TESTS_SMT_DPLL_PROOF_CHECKER_H

#include "smt/dpll/dpllproof.h"
#include "smt/itp/proofmanager.h"
#include "smt/itp/proofsimplifier.h"
#include "smt/terms/termmanager.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace proof_check {

using zolt::dpll::Lit;
using LitSet = std::set<Lit>;

struct Replay {
  std::string error;  // empty while every step is a valid resolution
  std::vector<LitSet> hyps, assumptions, lemmas, allsat;
  std::map<const zolt::proof::Proof*, LitSet> memo;

  static LitSet lits_of(const zolt::dpll::Clause* c) { return LitSet(c->begin(), c->end()); }

  LitSet derive(const zolt::proof::Proof* p) {
    namespace dp = zolt::dpll::proof;
    if (!p) {
      error = "null proof";
      return {};
    }
    auto it = memo.find(p);
    if (it != memo.end()) {
      return it->second;
    }
    LitSet out;
    if (auto a = dynamic_cast<const dp::AssumptionHyp*>(p)) {
      out = lits_of(a->clause());
      assumptions.push_back(out);
    } else if (auto n = dynamic_cast<const zolt::proof::AllSatNewClause*>(p)) {
      out = lits_of(n->clause());
      allsat.push_back(out);
    } else if (auto h = dynamic_cast<const dp::ClauseHyp*>(p)) {
      out = lits_of(h->clause());
      hyps.push_back(out);
    } else if (auto l = dynamic_cast<const dp::TheoryLemma*>(p)) {
      out = lits_of(l->clause());
      if (!l->theory_proof()) {
        error = "theory lemma without theory proof";
      }
      lemmas.push_back(out);
    } else if (auto c = dynamic_cast<const dp::BooleanResolutionChain*>(p)) {
      out = derive(c->start());
      for (const auto& step : c->steps()) {
        const LitSet ant = derive(step.second);
        const Lit pivot = step.first;
        if (!ant.count(pivot) || !out.count(zolt::dpll::neg(pivot))) {
          error = "bad pivot " + std::to_string(pivot);
          return {};
        }
        out.erase(zolt::dpll::neg(pivot));
        for (Lit q : ant) {
          if (q != pivot) {
            out.insert(q);
          }
        }
      }
    } else {
      error = "unknown proof node";
    }
    memo[p] = out;
    return out;
  }
};

// Replays exported records: a clause record derives its literal leaves (a
// theory lemma's own record, last, is no literal), a chain resolves its
// first premise's clause with each step premise's on the step's atom,
// whichever sign each side holds.
struct RecordReplay {
  zolt::TermManager* m;
  std::string error;
  std::map<const zolt::ExternalProof*, std::set<const zolt::Term_*>> memo;

  std::set<const zolt::Term_*> derive(const zolt::ExternalProof* root) {
    std::vector<const zolt::ExternalProof*> todo{root};
    while (!todo.empty() && error.empty()) {
      const zolt::ExternalProof* x = todo.back();
      if (memo.count(x)) {
        todo.pop_back();
        continue;
      }
      if (x->is_term()) {
        error = "a leaf where a premise belongs";
        break;
      }
      const std::string rule = x->get_name();
      std::set<const zolt::Term_*> clause;
      if (rule == "clause-hyp" || rule == "theory-lemma") {
        for (std::size_t i = 0; i < x->get_arity(); ++i) {
          if (x->get_child(i)->is_term()) {
            clause.insert(x->get_child(i)->get_term());
          }
        }
      } else if (rule == "res-chain") {
        if (x->get_arity() % 2 != 1) {
          error = "a chain of even arity";
          break;
        }
        bool ready = true;
        for (std::size_t i = 0; i < x->get_arity(); i += 2) {
          if (!memo.count(x->get_child(i))) {
            todo.push_back(x->get_child(i));
            ready = false;
          }
        }
        if (!ready) {
          continue;
        }
        clause = memo[x->get_child(0)];
        for (std::size_t i = 1; i < x->get_arity() && error.empty(); i += 2) {
          const zolt::Term_* atom = x->get_child(i)->get_term();
          const zolt::Term_* neg = atom ? m->make_not(atom) : nullptr;
          std::set<const zolt::Term_*> premise = memo[x->get_child(i + 1)];
          const zolt::Term_* mine = clause.count(neg) && premise.count(atom)   ? neg
                                    : clause.count(atom) && premise.count(neg) ? atom
                                                                               : nullptr;
          if (!atom || !mine) {
            error = "a step that is no resolution";
            break;
          }
          clause.erase(mine);
          premise.erase(mine == neg ? atom : neg);
          clause.insert(premise.begin(), premise.end());
        }
      } else {
        error = "unknown rule " + rule;
      }
      memo[x] = clause;
      todo.pop_back();
    }
    return error.empty() ? memo[root] : std::set<const zolt::Term_*>{};
  }
};

// Replays a refutation as made and compacted, and the records of both: each
// must derive the empty clause, and the compaction may only use leaves of
// the proof. The first fault found, or empty.
inline std::string replay_refutation(zolt::proof::Proof* p, zolt::TermManager* m, zolt::DpllSolver* dpll,
                                     zolt::TheoryManager* theories) {
  if (!p) {
    return "no proof";
  }
  zolt::proof::ProofSimplifier simplifier;
  zolt::proof::Proof* q = simplifier.simplify(p);
  struct Release {
    zolt::proof::Proof* q;
    ~Release() { zolt::proof::release(q); }
  } release{q};
  std::set<const zolt::proof::Proof*> leaves[2];
  for (int k = 0; k < 2; ++k) {
    zolt::proof::Proof* r = k == 0 ? p : q;
    const std::string which = k == 0 ? "as made: " : "compacted: ";
    Replay replay;
    if (!replay.derive(r).empty() || !replay.error.empty()) {
      return which + "no refutation " + replay.error;
    }
    for (const auto& entry : replay.memo) {
      if (!dynamic_cast<const zolt::dpll::proof::BooleanResolutionChain*>(entry.first)) {
        leaves[k].insert(entry.first);
      }
    }
    zolt::ProofManager pm(m, dpll, theories, r);
    const zolt::ExternalProof* root = pm.get();
    if (!root) {
      return which + "no records";
    }
    RecordReplay records{m, "", {}};
    if (!records.derive(root).empty() || !records.error.empty()) {
      return which + "records are no refutation " + records.error;
    }
  }
  for (const zolt::proof::Proof* leaf : leaves[1]) {
    if (!leaves[0].count(leaf)) {
      return "compacted: a leaf of its own";
    }
  }
  return "";
}

}  // namespace proof_check

#endif
