// Proof logging of the CDCL engine: the map from clauses to their proofs,
// assumption hypotheses, the resolution proof of a top-level conflict and
// the unsat proof with its optional simplification.
#include "kit/Owned.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/itp/proofsimplifier.h"

namespace zolt {

using namespace dpll;
using dpll::proof::AssumptionHyp;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;

// The hypothesis takes over one clause reference, so one is added for it first and given back if
// the node cannot be allocated.
void DpllSolver::store_hyp_proof(Clause* c) {
  c->inc_ref();
  ClauseHyp* h;
  try {
    h = new ClauseHyp(c);
  } catch (...) {
    Clause_release(c);
    throw;
  }
  store_proof(c, h);
}

// Takes over the caller's reference to p on every path: it is stored, replaces and releases the
// clause's earlier proof, or is released when the insertion throws.
void DpllSolver::store_proof(Clause* c, zolt::proof::Proof* p) {
  auto it = proofs.find(c->id());
  if (it != proofs.end()) {
    zolt::proof::Proof* old = it->second;
    it->second = p;
    zolt::proof::release(old);
    return;
  }
  try {
    proofs.insert(std::make_pair(c->id(), p));
  } catch (...) {
    zolt::proof::release(p);
    throw;
  }
}

// Returns a borrowed pointer, null when no proof is recorded; a caller that keeps it must add its
// own reference.
zolt::proof::Proof* DpllSolver::get_proof_of(const Clause* c) {
  auto it = proofs.find(c->id());
  return it == proofs.end() ? nullptr : it->second;
}

void DpllSolver::delete_proof(const Clause* c) {
  auto it = proofs.find(c->id());
  if (it == proofs.end()) {
    return;
  }
  zolt::proof::Proof* p = it->second;
  // The entry goes before the release because the proof may hold the last reference to c, whose id
  // is still read here.
  proofs.erase(c->id());
  zolt::proof::release(p);
}

// The clause ends up with two owners, proof_clauses and the hypothesis. Recording it as the reason
// makes the decided literal look implied, so the trail walk can resolve it away.
void DpllSolver::create_assumption_proof(Lit lit) {
  Clause* c = make_clause(std::vector<Lit>{lit}, false, false);
  try {
    proof_clauses.push_back(c);
  } catch (...) {
    Clause_release(c);
    throw;
  }
  c->inc_ref();
  AssumptionHyp* h;
  try {
    h = new AssumptionHyp(c);
  } catch (...) {
    Clause_release(c);
    throw;
  }
  store_proof(c, h);
  reason[var(lit)] = c;
}

void DpllSolver::release_unsat_proof() {
  zolt::proof::release(unsat_proof);
  unsat_proof = nullptr;
  unsat_proof_simplified = false;
}

void DpllSolver::build_toplevel_conflict_proof(Clause* conflict) {
  if ((!proof_logging && !config->store_tlemmas) || !conflict) {
    return;
  }
  // The point literals are decisions: as unit hypotheses they let the
  // chain resolve them away like any implied literal. They are taken back
  // at the end, newest first, whatever happens on the way.
  std::size_t hyps = 0;
  struct UndoHyps {
    DpllSolver& s;
    std::size_t& n;
    ~UndoHyps() {
      for (; n > 0; --n) {
        Clause* c = s.proof_clauses.back();
        s.proof_clauses.pop_back();
        s.reason[var((*c)[0])] = nullptr;
        // A finished chain holds its own references to these hypotheses, so it outlives their
        // removal from the map.
        s.delete_proof(c);
        Clause_release(c);
      }
    }
  } undo{*this, hyps};
  if (proof_logging) {
    for (Lit b : btpoint_lits) {
      if (value_lit(b) == l_True && reason[var(b)] == nullptr) {
        create_assumption_proof(b);
        ++hyps;
      }
    }
  }
  BooleanResolutionChain* chain = nullptr;
  if (proof_logging) {
    chain = new BooleanResolutionChain(zolt::proof::incref(get_proof_of(conflict)));
  }
  struct Cleanup {
    DpllSolver& s;
    BooleanResolutionChain*& chain;
    ~Cleanup() {
      std::fill(s.seen.begin(), s.seen.end(), 0);
      zolt::proof::release(chain);
    }
  } cleanup{*this, chain};
  for (Lit p : *conflict) {
    seen[var(p)] = 1;
  }
  // Reasons only mention literals assigned earlier, so one backward pass is enough. With trail a,
  // b, reasons (a) and (b ∨ ~a), and conflict (~a ∨ ~b), resolving on b leaves ~a, and resolving
  // on a leaves the empty clause.
  for (std::size_t i = trail.size(); i-- > 0;) {
    const Lit b = trail[i];
    const int x = var(b);
    if (!seen[x]) {
      continue;
    }
    seen[x] = 0;
    Clause* r = reason[x];
    if (r == theory_reason_placeholder) {
      r = reason[x] = lazy_theory_reason(b);
    }
    if (!r) {
      continue;
    }
    // The marking loop below skips position 0. With (~a ∨ b) as the reason of b left unswapped, it
    // would mark b again and miss a.
    if (r->size() == 2 && (*r)[0] != b) {
      std::swap((*r)[0], (*r)[1]);
    }
    if (chain) {
      chain->add_to_chain(b, zolt::proof::incref(get_proof_of(r)));
    }
    for (uint32_t k = 1; k < r->size(); ++k) {
      seen[var((*r)[k])] = 1;
    }
  }
  if (proof_logging) {
    release_unsat_proof();
    unsat_proof = chain;
    // Ownership has moved to unsat_proof; a pointer left here would be released by the cleanup.
    chain = nullptr;
  }
}

// Treats the false literal as a unit conflict. Its reason entry is left alone, since the walk
// needs the one that implied the negation.
void DpllSolver::build_toplevel_conflict_proof(Lit lit) {
  Clause* c = make_clause(std::vector<Lit>{lit}, false, false);
  if (!proof_logging) {
    teld::Owned<Clause_release> release(c);
    build_toplevel_conflict_proof(c);
    return;
  }
  try {
    proof_clauses.push_back(c);
  } catch (...) {
    Clause_release(c);
    throw;
  }
  c->inc_ref();
  AssumptionHyp* h;
  try {
    h = new AssumptionHyp(c);
  } catch (...) {
    Clause_release(c);
    throw;
  }
  store_proof(c, h);
  build_toplevel_conflict_proof(c);
}

// Simplifies on the first request and keeps the result, so later calls return the same node. The
// solver retains ownership, and the pointer lasts only until the proof is released or replaced.
zolt::proof::Proof* DpllSolver::get_unsat_proof() {
  if (unsat_proof && config->proof_simplification && !unsat_proof_simplified) {
    zolt::proof::ProofSimplifier simplifier;
    zolt::proof::Proof* simpler = simplifier.simplify(unsat_proof);
    zolt::proof::release(unsat_proof);
    unsat_proof = simpler;
    unsat_proof_simplified = true;
  }
  return unsat_proof;
}

void DpllSolver::print_proof(std::ostream& out) const {
  out << (unsat_proof ? "TODO" : "ERROR, NO UNSAT PROOF!") << "\n";
  out.flush();
}

}  // namespace zolt
