// The theory manager's proof services for interpolation and export: a
// theory proof is split into A and B parts, interpolated and exported by
// its solver, or, for a combination chain, equality by equality with the
// chain's conflict (the Nelson-Oppen rule).
#include "smt/dpll/cardinalitychecker.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorycombinationproof.h"
#include "smt/dpll/theorymanager.h"
#include "smt/itp/classifier.h"
#include "smt/itp/proofmanager.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/terms/termmanager.h"

namespace zolt {

using dpll::proof::TheoryProof;
using proof::TheoryCombinationChain;

namespace {

// Proof nodes made on the way, released on every path out.
struct ProofRefs {
  std::vector<zolt::proof::Proof*> held;
  ~ProofRefs() {
    for (zolt::proof::Proof* p : held) {
      zolt::proof::release(p);
    }
  }
};

// Equalities with their proofs not yet handed to a chain.
struct PendingEntries {
  std::vector<std::pair<TheoryEq*, TheoryProof*>> items;
  ~PendingEntries() {
    for (auto& e : items) {
      if (e.first) {
        e.first->destroy();
      }
      zolt::proof::release(e.second);
    }
  }
};

// Returns a heap copy that the caller owns: it must be handed to a chain, which destroys it, or
// destroyed directly. The equality built here on the stack serves only as the source of the copy.
TheoryEq* ordered_eq(const Term_* a, const Term_* b) {
  TheoryEq plain(a, b);
  return plain.new_copy();
}

}  // namespace

// Makes c know the equality's atom before any proof over it is split, and returns the interface
// equality that serves as the key into the split records. An atom that already has a proxy
// variable is added by that variable; otherwise the term's status decides, 1 for B and 0 for A.
const Term_* TheoryManager::classify_chain_eq(itp::TheoryAtomClassifier* c, const TheoryEq* eq) {
  const Term_* e = make_interface_equality(mgr_, eq->lhs(), eq->rhs());
  const int v = dpll_->proxy_for_term(e);
  if (v >= 0) {
    c->add_atom(v);
    return e;
  }
  auto add = [this, c](const Term_* t) {
    const int status = classifier_->get_term_status(t);
    if (status == 1) {
      c->add_B_atom(t);
    } else if (status == 0) {
      c->add_A_atom(t);
    }
    return status;
  };
  const int status = add(e);
  // With any other status the equality was added to neither side, so its two arguments are
  // classified one at a time, and each may still land in A or B.
  if (status != 0 && status != 1) {
    for (const Term_* arg : *e) {
      add(arg);
    }
  }
  return e;
}

// Splits one theory proof and wraps the parts again under the same solver. It recurses with
// split_theory_combination_mixed_proof, since the links and the conflict of a chain are theory
// proofs themselves. The caller gets one reference on each part; a null second part means that the
// proof was not divided.
std::pair<TheoryProof*, TheoryProof*> TheoryManager::split_mixed_proof(itp::TheoryAtomClassifier* c, TheoryProof* p,
                                                                       itp::EqItpMap& eqs) {
  if (!classifier_) {
    throw error("no AtomClassifier available");
  }
  if (!p) {
    throw error("a theory proof split without its A part");
  }
  TheorySolver* s = p->solver();
  std::pair<zolt::proof::Proof*, zolt::proof::Proof*> parts;
  if (auto chain = dynamic_cast<TheoryCombinationChain*>(p->proof())) {
    parts = split_theory_combination_mixed_proof(c, chain, eqs);
  } else if (s) {
    parts = s->split_mixed_proof(c, p->proof(), eqs);
  } else {
    throw error("no theory solver to split the proof");
  }
  zolt::proof::Proof* pa = parts.first;
  zolt::proof::Proof* pb = parts.second;
  TheoryProof* a = nullptr;
  TheoryProof* b = nullptr;
  try {
    // Each raw pointer is cleared once its wrapper has taken the reference over. If making the
    // second wrapper throws, the handler thus releases the first wrapper and the still unwrapped
    // pb, and never pa a second time.
    if (pa) {
      a = new TheoryProof(s, pa);
      pa = nullptr;
    }
    if (pb) {
      b = new TheoryProof(s, pb);
      pb = nullptr;
    }
  } catch (...) {
    zolt::proof::release(pa);
    zolt::proof::release(pb);
    zolt::proof::release(a);
    throw;
  }
  return {a, b};
}

std::pair<TheoryCombinationChain*, TheoryCombinationChain*> TheoryManager::split_theory_combination_mixed_proof(
    itp::TheoryAtomClassifier* c, TheoryCombinationChain* chain, itp::EqItpMap& eqs) {
  // Only split records made by this call may be found for the chain's
  // own equalities.
  itp::EqItpMap local(mgr_);
  local.set_classifier(eqs.get_classifier());
  for (const auto& e : eqs) {
    local.insert(e.first, e.second);
  }
  // The working copy starts with the caller's records minus those for this chain's equalities. A
  // stale record would otherwise satisfy the look-up below and pair new proofs with the terms of
  // an earlier split.
  for (const auto& link : chain->chain()) {
    local.erase(make_interface_equality(mgr_, link.first->lhs(), link.first->rhs()));
  }
  PendingEntries entries;
  for (const auto& link : chain->chain()) {
    const Term_* e = classify_chain_eq(c, link.first);
    // The split writes its record for e into local, so the look-up has to follow it. Links are
    // handled in chain order, and later links and the conflict are split with the records of the
    // earlier ones at hand.
    std::pair<TheoryProof*, TheoryProof*> ab = split_mixed_proof(c, link.second, local);
    ProofRefs guard;
    guard.held = {ab.first, ab.second};
    if (ab.second) {
      const itp::EqItpInfo* info = local.find(e);
      if (!info) {
        throw error("AB-mixed TheoryEq has not been split");
      }
      // The proof is stored with a null equality first, and only then does the guard let go of it.
      // If the push throws, the guard still owns the proof; if making the equality throws, entries
      // owns it. The equality is filled in last.
      entries.items.push_back({nullptr, ab.first});
      guard.held[0] = nullptr;
      entries.items.back().first = ordered_eq(info->A_term, info->C_term);
      entries.items.push_back({nullptr, ab.second});
      guard.held[1] = nullptr;
      entries.items.back().first = ordered_eq(info->B_term, info->C_term);
    } else {
      entries.items.push_back({nullptr, ab.first});
      guard.held[0] = nullptr;
      entries.items.back().first = link.first->new_copy();
    }
  }
  std::pair<TheoryProof*, TheoryProof*> conf = split_mixed_proof(c, chain->conflict(), local);
  ProofRefs conf_guard;
  conf_guard.held = {conf.first, conf.second};

  // The new chain takes over the reference on the conflict part, so the guard's slot is switched
  // from that part to the chain. Leaving the old pointer there would release the conflict twice on
  // a later throw.
  TheoryCombinationChain* a = new TheoryCombinationChain(conf.first);
  conf_guard.held[0] = a;
  TheoryCombinationChain* b = nullptr;
  if (conf.second) {
    b = new TheoryCombinationChain(conf.second);
    conf_guard.held[1] = b;
    // Both chains carry the full list of entries, not just those of their own side. With three
    // links of which one was split, each chain gets four entries. B takes copies and extra
    // references, and must do so before the loop below empties the list.
    for (const auto& e : entries.items) {
      b->add_to_chain(e.first->new_copy(), static_cast<TheoryProof*>(zolt::proof::incref(e.second)));
    }
  }
  for (auto& e : entries.items) {
    TheoryEq* q = e.first;
    TheoryProof* r = e.second;
    // The entry is cleared before the call because add_to_chain owns both pointers even when it
    // fails, and destroys them itself; entries must not do so again.
    e.first = nullptr;
    e.second = nullptr;
    a->add_to_chain(q, r);
  }
  // New split records are passed up to the caller. A key the caller already has keeps its old
  // record, even where this call made a different one for a chain equality.
  for (const auto& e : local) {
    if (!eqs.find(e.first)) {
      eqs.insert(e.first, e.second);
    }
  }
  conf_guard.held.clear();
  return {a, b};
}

const Term_* TheoryManager::get_theory_interpolant(itp::TheoryAtomClassifier* c, TheoryProof* p) {
  if (!classifier_) {
    throw error("no AtomClassifier available");
  }
  // A split that left a part of a combination chain without its A part
  // has nothing to interpolate: the interpolant is refused.
  if (!p) {
    throw error("a theory proof split without its A part");
  }
  if (auto chain = dynamic_cast<TheoryCombinationChain*>(p->proof())) {
    return get_theory_combination_interpolant(c, chain);
  }
  if (!p->solver()) {
    // Proofs without a solver come from the cardinality checker.
    if (!card_checker_) {
      throw error("no cardinality checker available");
    }
    return card_checker_->get_theory_interpolant(c, p->proof());
  }
  return p->solver()->get_theory_interpolant(c, p->proof());
}

// Computes a partial interpolant for each part of each link, then folds them into the interpolant
// of the conflict's A part. Unlike the chain split, it starts from an empty record map, so the
// records found here come from this call's own splits. The parts are held until return because
// they are needed only while their interpolants are computed.
const Term_* TheoryManager::get_theory_combination_interpolant(itp::TheoryAtomClassifier* c,
                                                               TheoryCombinationChain* chain) {
  itp::EqItpMap local(mgr_);
  local.set_classifier(c);
  ProofRefs parts;
  std::vector<std::pair<const Term_*, const Term_*>> items;
  for (const auto& link : chain->chain()) {
    const Term_* e = classify_chain_eq(c, link.first);
    std::pair<TheoryProof*, TheoryProof*> ab = split_mixed_proof(c, link.second, local);
    parts.held.push_back(ab.first);
    parts.held.push_back(ab.second);
    const Term_* ia = get_theory_interpolant(c, ab.first);
    // For a split equality the A part is paired with A_term = C_term, and the B part below with
    // B_term = C_term; an undivided one is paired with e itself.
    if (const itp::EqItpInfo* info = local.find(e)) {
      items.push_back({make_interface_equality(mgr_, info->A_term, info->C_term), ia});
    } else {
      items.push_back({e, ia});
    }
    if (ab.second) {
      const Term_* ib = get_theory_interpolant(c, ab.second);
      const itp::EqItpInfo* info = local.find(e);
      if (!info) {
        throw error("AB-mixed TheoryEq has not been split");
      }
      items.push_back({make_interface_equality(mgr_, info->B_term, info->C_term), ib});
    }
  }
  std::pair<TheoryProof*, TheoryProof*> conf = split_mixed_proof(c, chain->conflict(), local);
  parts.held.push_back(conf.first);
  parts.held.push_back(conf.second);
  // The conflict's interpolant is taken from its A part.
  const Term_* itp = get_theory_interpolant(c, conf.first);
  for (const auto& item : items) {
    const int status = c->classify_atom(item.first);
    if (c->is_B_colorable(status)) {
      itp = mgr_->make_and(itp, item.second);
    } else if (c->is_A_colorable(status)) {
      itp = mgr_->make_or(itp, item.second);
    } else {
      throw error("AB-mixed TheoryEq has not been split");
    }
  }
  return itp;
}

// Exports a proof through its solver, or a chain as one node whose children are the conflict
// followed by an equality and its derivation for each link: two links make five children. Null
// means that some part cannot be exported; it is passed up through every enclosing chain, and no
// node is cached for those.
ExternalProof* TheoryManager::get_external_proof(ProofManager* pm, TheoryProof* p) {
  zolt::proof::Proof* q = p->proof();
  if (ExternalProof* cached = pm->find_in_cache(q)) {
    return cached;
  }
  if (auto chain = dynamic_cast<TheoryCombinationChain*>(q)) {
    std::vector<ExternalProof*> children;
    ExternalProof* first = get_external_proof(pm, chain->conflict());
    if (!first) {
      return nullptr;
    }
    children.push_back(first);
    for (const auto& link : chain->chain()) {
      children.push_back(pm->get_term_proof(make_interface_equality(mgr_, link.first->lhs(), link.first->rhs())));
      ExternalProof* x = get_external_proof(pm, link.second);
      if (!x) {
        return nullptr;
      }
      children.push_back(x);
    }
    ExternalProof* x = pm->new_ExternalProof("nelson-oppen", children.size(), children.data());
    pm->store_in_cache(q, x);
    return x;
  }
  return p->solver() ? p->solver()->get_external_proof(pm, q) : nullptr;
}

}  // namespace zolt
