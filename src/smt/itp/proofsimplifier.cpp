// Pivot recycling over resolution proofs: binarisation, the cut phase that
// computes each node's safe literals (the intersection over its parents of
// what they resolve away below it) and the rebuild into one-step chains.

#include "smt/itp/proofsimplifier.h"

#include "smt/dpll/dpllproof.h"
#include "smt/terms/utils/exception.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace zolt::proof {

using dpll::Lit;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;

namespace {

// Null for leaves and for null pointers alike, since dynamic_cast passes null through; a cut
// premise therefore needs no separate test in most callers.
ProofSimplifier::BinRes* as_bin(Proof* p) { return dynamic_cast<ProofSimplifier::BinRes*>(p); }

}  // namespace

// created_ is left out because its entries own references: they have to go through
// release_created, not a plain clear.
void ProofSimplifier::reset() {
  counts_.clear();
  processed_.clear();
  node_stack_.clear();
  lit_sets_.clear();
  bin_map_.clear();
  rebuild_map_.clear();
  status_stack_.clear();
}

// Works on its own stack, so a deep proof does not deepen the call stack. A binary node hands its
// premises' references to the stack before it is deleted, and a premise that was cut arrives as
// null, which release ignores.
void ProofSimplifier::release_bin(Proof* p) {
  std::vector<Proof*> stack{p};
  while (!stack.empty()) {
    Proof* q = stack.back();
    stack.pop_back();
    BinRes* b = as_bin(q);
    if (!b) {
      release(q);
    } else if (--b->refcount == 0) {
      stack.push_back(b->neg_premise);
      stack.push_back(b->pos_premise);
      delete b;
    }
  }
}

// Drops the creator's reference of each node made so far. A node that has gained another holder
// survives, so whatever must outlive this call needs its own reference first.
void ProofSimplifier::release_created() {
  std::vector<Proof*> made;
  made.swap(created_);
  for (Proof* p : made) {
    release_bin(p);
  }
}

Proof* ProofSimplifier::simplify(Proof* proof) {
  // Whatever happens, the binary graph goes and the simplifier is left
  // empty for the next call.
  struct Cleanup {
    ProofSimplifier& s;
    Proof* bin = nullptr;
    // Runs on return and on an exception alike. A returned proof is unaffected, because every
    // return path of simplify has already taken a separate reference for the caller.
    ~Cleanup() {
      s.release_created();
      release_bin(bin);
      s.reset();
    }
  } cleanup{*this};
  cleanup.bin = make_bin(proof);
  if (!cleanup.bin) {
    return incref(proof);
  }
  if (do_simplify(cleanup.bin)) {
    return rebuild_proof(cleanup.bin);
  }
  return incref(proof);
}

ProofSimplifier::BinRes* ProofSimplifier::new_binres(Proof* neg, Lit pivot, Proof* pos) {
  // The slot is reserved before the node exists: if growing the vector throws there is no node to
  // lose, and if new throws the null entry is ignored on release.
  created_.push_back(nullptr);
  BinRes* b = new BinRes(neg, pivot, pos);
  created_.back() = b;
  incref(neg);
  incref(pos);
  // num_parents counts edges from binary nodes, so a node used as both premises gets two.
  // References held elsewhere raise only refcount, which is why the cut phase compares visits with
  // this count instead.
  for (Proof* p : {neg, pos}) {
    if (BinRes* q = as_bin(p)) {
      ++q->num_parents;
    }
  }
  return b;
}

// Post-order walk in which bin_map_ gives each engine node one image, so shared premises stay
// shared. Leaves map to themselves, and the map's entries are borrowed pointers.
Proof* ProofSimplifier::make_bin(Proof* proof) {
  node_stack_.assign(1, proof);
  while (!node_stack_.empty()) {
    Proof* n = node_stack_.back();
    if (bin_map_.find(n) != bin_map_.end()) {
      node_stack_.pop_back();
      continue;
    }
    auto* chain = dynamic_cast<BooleanResolutionChain*>(n);
    if (!chain) {
      bin_map_.insert({n, n});
      node_stack_.pop_back();
      continue;
    }
    // If the height is unchanged after the pushes, all premises have images and the chain can be
    // folded; otherwise it stays on the stack and is looked at again.
    const std::size_t height = node_stack_.size();
    if (bin_map_.find(chain->start()) == bin_map_.end()) {
      node_stack_.push_back(chain->start());
    }
    for (const auto& step : chain->steps()) {
      if (bin_map_.find(step.second) == bin_map_.end()) {
        node_stack_.push_back(step.second);
      }
    }
    if (node_stack_.size() != height) {
      continue;
    }
    node_stack_.pop_back();
    Proof* cur = bin_map_.find(chain->start())->second;
    for (const auto& step : chain->steps()) {
      Proof* val = bin_map_.find(step.second)->second;
      // The step premise holds the step literal; the pivot kept is the
      // variable's positive literal.
      if (!dpll::sign(step.first)) {
        // From start {-x, a}, the step x with premise {x, b} makes the running result the negative
        // premise and b's clause the positive one.
        cur = new_binres(cur, step.first, val);
      } else {
        // From start {x, a}, the step -x with premise {-x, b} swaps the sides: the step premise
        // becomes the negative one and the pivot is still x.
        cur = new_binres(val, dpll::neg(step.first), cur);
      }
    }
    bin_map_.insert({n, cur});
  }
  if (!dynamic_cast<BooleanResolutionChain*>(proof)) {
    bin_map_.clear();
    return nullptr;
  }
  Proof* image = incref(bin_map_.find(proof)->second);
  // Each binary node is now held once by each binary parent, the image
  // once more for the caller.
  release_created();
  bin_map_.clear();
  return image;
}

// The root gets no entry from a parent, so its safe set is empty and its own clause is never
// weakened.
bool ProofSimplifier::do_simplify(Proof* root) {
  node_stack_.assign(1, root);
  status_stack_.assign(1, CHECK_POSITIVE);
  processed_.insert(root);
  changed_ = false;
  while (!node_stack_.empty()) {
    do_step(node_stack_.size() - 1);
  }
  return changed_;
}

// Intersects the node's set with set plus lit, without building that union. If the first parent
// gives {p} and q, the node has {p, q}; if a second gives {r} and q, only q is left, as p is not
// resolved away on that path.
void ProofSimplifier::update_recycled(Proof* node, const ProofLitSet& set, Lit lit, bool visited) {
  ProofLitSet& t = lit_sets_[node];
  if (!visited) {
    t = set;
    t.insert(lit);
  } else {
    t.intersect(set, lit);
  }
}

void ProofSimplifier::do_step(std::size_t top) {
  Proof* n = node_stack_[top];
  BinRes* b = as_bin(n);
  switch (status_stack_[top]) {
    case CHECK_POSITIVE: {
      if (!b) {
        node_stack_.pop_back();
        status_stack_.pop_back();
        return;
      }
      status_stack_[top] = CHECK_NEGATIVE;
      if (b->neg_premise && lit_sets_[n].find(b->pivot)) {
        // The pivot is resolved away below anyway: the positive premise
        // alone will do.
        Proof* cut = b->neg_premise;
        // The edge's reference is not dropped but moves to the DISCARD entry. num_parents falls at
        // once, so the cut node no longer waits for a visit from this parent.
        b->neg_premise = nullptr;
        if (BinRes* c = as_bin(cut)) {
          --c->num_parents;
        }
        node_stack_.push_back(cut);
        status_stack_.push_back(DISCARD);
      }
      return;
    }
    case CHECK_NEGATIVE: {
      status_stack_[top] = PROPAGATE;
      // Both premises must still be present: after the negative one was cut, cutting this one too
      // would leave the node with nothing to stand for.
      if (b->pos_premise && b->neg_premise && lit_sets_[n].find(dpll::neg(b->pivot))) {
        Proof* cut = b->pos_premise;
        b->pos_premise = nullptr;
        if (BinRes* c = as_bin(cut)) {
          --c->num_parents;
        }
        node_stack_.push_back(cut);
        status_stack_.push_back(DISCARD);
      }
      return;
    }
    case PROPAGATE: {
      // A copy: handing the set on may add entries to the map.
      const ProofLitSet safe = lit_sets_[n];
      const Lit v = b->pivot;
      Proof* neg = b->neg_premise;
      Proof* pos = b->pos_premise;
      node_stack_.pop_back();
      status_stack_.pop_back();
      // Leaves are never processed, so only binary premises get a set.
      if (neg && as_bin(neg)) {
        // In this phase counts_ holds the visits by parents so far; zero means the premise has no
        // safe set yet and must copy one, not intersect.
        uint32_t& visits = counts_[neg];
        update_recycled(neg, safe, dpll::neg(v), visits != 0);
        ++visits;
      }
      if (pos && as_bin(pos)) {
        uint32_t& visits = counts_[pos];
        update_recycled(pos, safe, v, visits != 0);
        ++visits;
      }
      for (Proof* p : {neg, pos}) {
        BinRes* q = as_bin(p);
        // A safe set is final only when all remaining parents have contributed, so a premise waits
        // until then. processed_ stops a node that is both premises from being pushed twice.
        if (q && counts_[p] == q->num_parents && processed_.insert(p).second) {
          node_stack_.push_back(p);
          status_stack_.push_back(CHECK_POSITIVE);
        }
      }
      return;
    }
    case DISCARD: {
      changed_ = true;
      if (!b) {
        node_stack_.pop_back();
        status_stack_.pop_back();
        release(n);
        return;
      }
      // No parent is left, but refcount also counts the DISCARD entries that each carry a
      // reference to this node.
      if (b->num_parents == 0) {
        if (b->refcount > 1) {
          // A cascade left another entry for it further down: the
          // last one holds the last reference and frees it.
          --b->refcount;
          node_stack_.pop_back();
          status_stack_.pop_back();
          return;
        }
        // No one needs it any more: its premises' references go on the
        // stack with them and are returned there.
        for (Proof* p : {b->neg_premise, b->pos_premise}) {
          // Both counts are lowered before either premise is handled. If one node is both premises
          // and has no other parent, it drops from two to zero here; its first entry then gives
          // back one reference and its second frees it.
          if (BinRes* q = as_bin(p)) {
            --q->num_parents;
          }
        }
        Proof* neg = b->neg_premise;
        Proof* pos = b->pos_premise;
        node_stack_[top] = neg;
        status_stack_[top] = DISCARD;
        node_stack_.push_back(pos);
        status_stack_.push_back(DISCARD);
        --b->refcount;
        delete b;
        return;
      }
      // The parent just cut may have been the last one awaited. No later PROPAGATE would push the
      // node then, so it has to be started from here.
      if (counts_[n] == b->num_parents && processed_.insert(n).second) {
        // Every surviving parent has passed: process it now, once (a
        // node may meet several entries of its own).
        status_stack_[top] = CHECK_POSITIVE;
      } else {
        node_stack_.pop_back();
        status_stack_.pop_back();
      }
      // Returns the reference this entry carried. It cannot be the last, since num_parents is
      // above zero and each surviving parent holds its own.
      --b->refcount;
      return;
    }
  }
}

void ProofSimplifier::init_lit_set(Proof* leaf) {
  const dpll::Clause* c = nullptr;
  if (auto* h = dynamic_cast<ClauseHyp*>(leaf)) {
    c = h->clause();
  } else if (auto* l = dynamic_cast<TheoryLemma*>(leaf)) {
    c = l->clause();
  } else {
    throw Exception("unknown proof node");
  }
  ProofLitSet& s = lit_sets_[leaf];
  for (Lit l : *c) {
    s.insert(l);
  }
}

// A negative mode takes the negative premise's set, a positive mode the positive one's, and zero
// forms the resolvent by uniting both and erasing the pivot in both signs.
void ProofSimplifier::update_lit_set(BinRes* node, int mode) {
  Proof* neg = mode <= 0 ? node->neg_premise : nullptr;
  Proof* pos = mode >= 0 ? node->pos_premise : nullptr;
  auto single = [](Proof* p) {
    BinRes* q = as_bin(p);
    return q && q->num_parents == 1;
  };
  ProofLitSet out;
  // A premise no one else reads hands its set over.
  Proof* first = single(neg) ? neg : single(pos) ? pos : nullptr;
  if (first) {
    // Leaves the premise's set empty, so this has to run after the last read of it. The sole
    // parent is this node, and rebuild_proof tests both premises for the pivot before calling
    // here.
    out.swap(lit_sets_[first]);
  }
  for (Proof* p : {neg, pos}) {
    if (p && p != first) {
      out.insert(lit_sets_[p]);
    }
  }
  if (mode == 0) {
    out.erase(node->pivot);
    out.erase(dpll::neg(node->pivot));
  }
  lit_sets_[node].swap(out);
}

Proof* ProofSimplifier::rebuild_proof(Proof* root) {
  // From here lit_sets_ holds the literals of each rebuilt clause and counts_ holds tree sizes, so
  // the safe sets and visit counts of the cut phase must not leak in.
  clear_lit_sets();
  counts_.clear();
  node_stack_.assign(1, root);
  while (!node_stack_.empty()) {
    Proof* n = node_stack_.back();
    if (rebuild_map_.find(n) != rebuild_map_.end()) {
      node_stack_.pop_back();
      continue;
    }
    BinRes* b = as_bin(n);
    if (!b) {
      init_lit_set(n);
      counts_[n] = 1;
      rebuild_map_.insert({n, n});
      node_stack_.pop_back();
      continue;
    }
    const std::size_t height = node_stack_.size();
    for (Proof* p : {b->neg_premise, b->pos_premise}) {
      if (p && rebuild_map_.find(p) == rebuild_map_.end()) {
        node_stack_.push_back(p);
      }
    }
    if (node_stack_.size() != height) {
      continue;
    }
    node_stack_.pop_back();
    Proof* neg = b->neg_premise;
    Proof* pos = b->pos_premise;
    const uint32_t neg_size = neg ? counts_[neg] : 0;
    const uint32_t pos_size = pos ? counts_[pos] : 0;
    // Size of the proof read as a tree, shared parts counted at each use: a leaf is 1, a node over
    // two leaves 3.
    counts_[n] = 1 + neg_size + pos_size;
    Proof* left = neg ? rebuild_map_.find(neg)->second : nullptr;
    Proof* right = pos ? rebuild_map_.find(pos)->second : nullptr;
    const Lit v = b->pivot;
    // Tested on the rebuilt clauses, not the original ones: replacing a node by one premise can
    // add literals or lose them, so the pivot may be gone from a side that once held it.
    const bool neg_has = neg && lit_sets_[neg].find(dpll::neg(v));
    const bool pos_has = pos && lit_sets_[pos].find(v);
    Proof* image;
    int mode;
    if (!neg) {
      image = right;
      mode = 1;
    } else if (!pos) {
      image = left;
      mode = -1;
    } else if (neg_has && pos_has) {
      auto* chain = new BooleanResolutionChain(incref(left));
      created_.push_back(chain);
      // Same convention as in make_bin: the step premise holds the step literal, here the positive
      // pivot.
      chain->add_to_chain(v, incref(right));
      image = chain;
      mode = 0;
    } else if (pos_has) {
      // The negative side no longer holds the pivot: it proves a
      // stronger clause by itself.
      image = left;
      mode = -1;
    } else if (neg_has) {
      image = right;
      mode = 1;
    } else if (neg_size < pos_size) {
      // Neither clause holds the pivot, so either can stand for the node; the smaller tree wins,
      // and a tie goes to the positive side.
      image = left;
      mode = -1;
    } else {
      image = right;
      mode = 1;
    }
    rebuild_map_.insert({n, image});
    update_lit_set(b, mode);
  }
  // Taken before release_created, which would otherwise free a root chain held only by its
  // creation reference. Chains that the result does not use go there.
  Proof* image = incref(rebuild_map_.find(root)->second);
  release_created();
  rebuild_map_.clear();
  return image;
}

namespace {

// Prints recursively with k as the indentation. A shared node is written out again under each
// parent, and a cut premise shows as <NULL>.
void proofsimpl_dump(std::ostream& out, Proof* p, int k) {
  const std::string pad(static_cast<std::size_t>(k), ' ');
  // The added one lets variable 0 carry a sign: it prints as 1, and its negation as -1.
  auto lit = [](Lit l) { return dpll::sign(l) ? -(dpll::var(l) + 1) : dpll::var(l) + 1; };
  out << pad;
  if (!p) {
    out << "<NULL>";
  } else if (auto* b = dynamic_cast<ProofSimplifier::BinRes*>(p)) {
    out << "(res\n";
    proofsimpl_dump(out, b->neg_premise, k + 2);
    out << " " << lit(b->pivot) << "\n";
    proofsimpl_dump(out, b->pos_premise, k + 2);
    out << ")";
  } else if (auto* c = dynamic_cast<BooleanResolutionChain*>(p)) {
    out << "(res\n";
    proofsimpl_dump(out, c->start(), k + 2);
    for (const auto& step : c->steps()) {
      out << " " << lit(step.first) << "\n";
      proofsimpl_dump(out, step.second, k + 2);
    }
    out << ")";
  } else {
    const dpll::Clause* cl = nullptr;
    if (auto* h = dynamic_cast<ClauseHyp*>(p)) {
      cl = h->clause();
    } else if (auto* l = dynamic_cast<TheoryLemma*>(p)) {
      cl = l->clause();
    }
    out << "(leaf";
    if (cl) {
      for (Lit l : *cl) {
        out << " " << lit(l);
      }
    }
    out << ")";
  }
}

}  // namespace

void ProofSimplifier::debug_dump(Proof* proof) {
  proofsimpl_dump(std::cout, proof, 0);
  std::cout << "\n";
  std::cout.flush();
}

}  // namespace zolt::proof
