// Rewriting a refutation into ie-local form: the chains that resolve on a
// mixed atom are split into binary resolutions, each mixed resolution is
// raised past its premises' resolutions towards the leaves, and the proof
// above the rewritten chains is rebuilt over their replacements.

#include "smt/itp/ielocalproof.h"

#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/itp/classifier.h"
#include "smt/terms/termstream.h"

#include <iostream>
#include <utility>

namespace zolt::itp {

using dpll::Lit;
using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;
using dpll::proof::TheoryLemma;
using proof::Proof;

namespace {

// A chain with at least one step: only those take part in raising; a chain
// without steps counts as a leaf there.
BooleanResolutionChain* as_binary(Proof* p) {
  // Moves resolutions on mixed atoms towards the leaves of a refutation. make_ie_local collects
  // the chains with a mixed pivot, do_make_ie_local turns each into binary form and raises its
  // mixed resolutions from the leaves up, and rebuild then renews the chains above. The steps
  // share maps keyed by node: lit_sets (the literals of the clause a node proves), binary, raised
  // and rewritten. Nodes made on the way are kept alive through created until reset, so the
  // pointers passed between methods are mostly borrowed. The proof walks use explicit stacks,
  // revisiting a node once its premises are done.
  auto* c = dynamic_cast<BooleanResolutionChain*>(p);
  return c && !c->steps().empty() ? c : nullptr;
}

const dpll::Clause* clause_of(Proof* p) {
  if (auto* h = dynamic_cast<ClauseHyp*>(p)) {
    return h->clause();
  }
  if (auto* l = dynamic_cast<TheoryLemma*>(p)) {
    return l->clause();
  }
  return nullptr;
}

}  // namespace

IeLocalProofBuilder::IeLocalProofBuilder(AtomClassifier* classifier) : classifier(classifier) {}

// Normally empty here (every query ends with reset); resetting again keeps a
// builder left by an unexpected exit from leaking its nodes.
IeLocalProofBuilder::~IeLocalProofBuilder() { reset(); }

// The maps hold bare pointers, so they go together with the nodes; a stale entry would otherwise
// be taken for a new node allocated at the same address.
void IeLocalProofBuilder::reset() {
  rewritten.clear();
  lit_sets.clear();
  raised.clear();
  binary.clear();
  // Later nodes hold references on earlier ones, so releasing from the
  // back frees each node without recursing down a chain of them.
  while (!created.empty()) {
    Proof* p = created.back();
    created.pop_back();
    proof::release(p);
  }
}

bool IeLocalProofBuilder::must_raise(Lit l) const {
  const Term_* atom = classifier->get_dpll()->term_of_var(dpll::var(l));
  return atom && classifier->term_is_mixed(atom);
}

// The lookup makes an empty set for a node that has none, which then reads as the empty clause and
// makes build_lit_set skip the node. Build the set before asking.
bool IeLocalProofBuilder::has_lit(Proof* p, Lit l) { return lit_sets[p].find(l); }

void IeLocalProofBuilder::update_lit_set(Proof* from, Proof* to) {
  // Copied because the lookup of the target may insert an entry and move the one being read.
  const proof::ProofLitSet src = lit_sets[from];
  lit_sets[to].insert(src);
}

void IeLocalProofBuilder::update_lit_set(Proof* p, const dpll::Clause& clause) {
  proof::ProofLitSet& s = lit_sets[p];
  for (Lit l : clause) {
    s.insert(l);
  }
}

void IeLocalProofBuilder::remove_pivot_from_lit_set(Proof* p, Lit l) {
  proof::ProofLitSet& s = lit_sets[p];
  s.erase(l);
  s.erase(dpll::neg(l));
}

proof::Proof* IeLocalProofBuilder::get_raised(Proof* p) const {
  auto it = raised.find(p);
  return it == raised.end() ? p : it->second;
}

// A node that was recorded as its own raised form may still get another one; replacing a real
// result by a different one is an error, as nodes built earlier may rest on the first.
void IeLocalProofBuilder::set_raised(Proof* p, Proof* q) {
  auto it = raised.find(p);
  if (it != raised.end() && it->second != q && it->second != p) {
    throw error("set_raised on an already-raised proof");
  }
  raised[p] = q;
}

// Takes over the caller's reference on p, which is why callers pass an incref. The creation
// reference of the new node goes to created, so the returned pointer is borrowed and lasts until
// reset.
IeLocalProofBuilder::Chain* IeLocalProofBuilder::new_res(Proof* p) {
  auto* c = new BooleanResolutionChain(p);
  try {
    created.push_back(c);
  } catch (...) {
    proof::release(c);
    throw;
  }
  return c;
}

void IeLocalProofBuilder::find_subproofs_to_rewrite(Proof* root, std::vector<Chain*>& out) {
  std::vector<Proof*> stack{root};
  while (!stack.empty()) {
    Proof* p = stack.back();
    if (rewritten.find(p) != rewritten.end()) {
      stack.pop_back();
      continue;
    }
    auto* chain = dynamic_cast<BooleanResolutionChain*>(p);
    if (!chain) {
      rewritten[p] = p;
      stack.pop_back();
      continue;
    }
    const std::size_t before = stack.size();
    if (rewritten.find(chain->start()) == rewritten.end()) {
      stack.push_back(chain->start());
    }
    for (const auto& step : chain->steps()) {
      if (rewritten.find(step.second) == rewritten.end()) {
        stack.push_back(step.second);
      }
    }
    // Something was pushed, so p stays on the stack and is looked at again after its premises.
    // Chains therefore enter out after the chains they rest on.
    if (stack.size() != before) {
      continue;
    }
    stack.pop_back();
    rewritten[p] = p;
    for (const auto& step : chain->steps()) {
      if (must_raise(step.first)) {
        out.push_back(chain);
        break;
      }
    }
  }
  // The entries served only as visited marks; left in place, rebuild would take them as finished
  // replacements and change nothing.
  rewritten.clear();
}

// A chain from c0 with steps p1 and p2 becomes a chain over c0 with the step p1, wrapped by a
// second chain whose one step is p2. Literal sets are filled in along the way, and the caller gets
// a reference of its own.
proof::Proof* IeLocalProofBuilder::make_binary(Proof* root) {
  std::vector<Proof*> stack{root};
  while (!stack.empty()) {
    Proof* p = stack.back();
    if (binary.find(p) != binary.end()) {
      stack.pop_back();
      continue;
    }
    auto* chain = dynamic_cast<BooleanResolutionChain*>(p);
    if (!chain) {
      stack.pop_back();
      if (const dpll::Clause* c = clause_of(p)) {
        update_lit_set(p, *c);
      }
      binary[p] = p;
      continue;
    }
    const std::size_t before = stack.size();
    if (binary.find(chain->start()) == binary.end()) {
      stack.push_back(chain->start());
    }
    for (const auto& step : chain->steps()) {
      if (binary.find(step.second) == binary.end()) {
        stack.push_back(step.second);
      }
    }
    if (stack.size() != before) {
      continue;
    }
    stack.pop_back();
    Proof* w = binary[chain->start()];
    auto* cur = new BooleanResolutionChain(proof::incref(w));
    // Until it is registered, cur is owned here.
    try {
      lit_sets[cur] = lit_sets[w];
      const auto& steps = chain->steps();
      for (std::size_t i = 0; i < steps.size(); ++i) {
        Proof* pi = binary[steps[i].second];
        cur->add_to_chain(steps[i].first, proof::incref(pi));
        // Both premises are merged before the pivot goes: {a, -b} and {b, c} give {a, -b, b, c}
        // and then {a, c}.
        update_lit_set(pi, cur);
        remove_pivot_from_lit_set(cur, steps[i].first);
        // A wrapper is opened only when another step follows, so no chain made here has more than
        // one step. A source chain without steps yields one without steps, which as_binary treats
        // as a leaf.
        if (i + 1 < steps.size()) {
          // The wrapper takes over cur's creation reference.
          auto* outer = new BooleanResolutionChain(cur);
          cur = outer;
          lit_sets[cur] = lit_sets[outer->start()];
        }
      }
    } catch (...) {
      proof::release(cur);
      throw;
    }
    // Only the outermost chain is registered; the inner ones live by the reference their wrapper
    // holds.
    created.push_back(cur);
    binary[p] = cur;
  }
  return proof::incref(binary[root]);
}

// Walks the three sets in their common order, passing over the pivot, and says yes only if each
// literal of R is met at one of the two cursors. It may say no although R is contained: with A =
// {2, 5}, B = {2, 7} and R = {2, 5, 7}, the 2 advances only a, so b still stands at 2 when 7 is
// sought. A no merely makes stitch compute the set itself.
bool IeLocalProofBuilder::lit_set_contained(Proof* r, Proof* p1, Lit l, Proof* p2) {
  const proof::ProofLitSet R = lit_sets[r];
  const proof::ProofLitSet A = lit_sets[p1];
  const proof::ProofLitSet B = lit_sets[p2];
  const Lit* a = A.begin();
  const Lit* b = B.begin();
  const Lit nl = dpll::neg(l);
  for (Lit x : R) {
    if (a != A.end() && *a == nl) {
      ++a;
    }
    if (b != B.end() && *b == l) {
      ++b;
    }
    if (a != A.end() && *a == x) {
      ++a;
    } else if (b != B.end() && *b == x) {
      ++b;
    } else {
      return false;
    }
  }
  return true;
}

proof::Proof* IeLocalProofBuilder::stitch(Proof* p1, Lit l, Proof* p2, Proof* orig) {
  // A premise that lacks the literal it is resolved on already proves a
  // clause inside the resolvent, so it stands for the resolution.
  for (Proof* shortcut : {has_lit(p1, dpll::neg(l)) ? nullptr : p1, has_lit(p2, l) ? nullptr : p2}) {
    if (shortcut) {
      // The extra reference keeps the premise alive until reset, as for a new node. Callers can
      // recognize this case because the result is one of their own premises.
      created.push_back(proof::incref(shortcut));
      return shortcut;
    }
  }
  Chain* r = new_res(proof::incref(p1));
  r->add_to_chain(l, proof::incref(p2));
  if (orig) {
    lit_sets[r] = lit_sets[orig];
    if (lit_set_contained(r, p1, l, p2)) {
      return r;
    }
    // The set copied from orig did not fit; without clearing it, its literals would survive the
    // unions below.
    lit_sets[r].clear();
  }
  update_lit_set(p1, r);
  update_lit_set(p2, r);
  remove_pivot_from_lit_set(r, l);
  return r;
}

// Pushes the resolution r0 past the resolutions that derived its premises. A frame is first
// planned: it builds a resolution one level nearer the leaves and pushes it. When that one
// finishes, value holds its raised form and the frame completes according to its kind. BOTH comes
// round once more for its second half.
proof::Proof* IeLocalProofBuilder::do_raise(Proof* r0) {
  // What is left to do once a raised subresolution is known: take it as the
  // result, resolve it with a fixed premise, or raise a second one and
  // resolve the two.
  enum Kind { TAIL, LEFT, BOTH };
  struct Frame {
    Proof* r;
    bool planned = false;
    Kind kind = TAIL;
    Proof* second = nullptr;
    Lit lit = 0;
    Proof* first_raised = nullptr;
    bool have_first = false;
  };
  // The recursion of the raising follows the proof's depth, so it runs on
  // this stack of frames rather than on the call stack.
  std::vector<Frame> stack;
  stack.push_back(Frame{r0});
  Proof* value = nullptr;
  // Records the result for the node of the top frame and hands it to the frame below through
  // value.
  auto finish = [&](Proof* result) {
    set_raised(stack.back().r, result);
    value = result;
    stack.pop_back();
  };
  while (!stack.empty()) {
    const std::size_t top = stack.size() - 1;
    if (stack[top].planned) {
      Frame& f = stack[top];
      switch (f.kind) {
        case TAIL:
          finish(value);
          break;
        case LEFT:
          finish(stitch(value, f.lit, f.second, f.r));
          break;
        case BOTH:
          if (!f.have_first) {
            f.have_first = true;
            f.first_raised = value;
            // push_back may move the frames and leave f dangling, so f is read and written before
            // it.
            Proof* q2 = f.second;
            stack.push_back(Frame{q2});
          } else {
            finish(stitch(f.first_raised, f.lit, value, f.r));
          }
          break;
      }
      continue;
    }
    Proof* r = stack[top].r;
    BooleanResolutionChain* chain = as_binary(r);
    if (!chain) {
      finish(r);
      continue;
    }
    const Lit pivot = chain->steps()[0].first;
    const Lit x = dpll::mk_lit(dpll::var(pivot));
    const Lit nx = dpll::neg(x);
    // A step's premise holds the step's literal and the chain's start its negation. So for a
    // negative pivot the premise holds -x and becomes N, otherwise the start does; P is the one
    // with x.
    Proof* N = dpll::sign(pivot) ? chain->steps()[0].second : chain->start();
    Proof* P = dpll::sign(pivot) ? chain->start() : chain->steps()[0].second;
    BooleanResolutionChain* nchain = as_binary(N);
    BooleanResolutionChain* pchain = as_binary(P);
    if (!nchain && !pchain) {
      // With two leaves there is nothing left to pass. The resolution is only put in the order N
      // first, P second, so that its pivot is the positive literal.
      if (N == chain->start()) {
        finish(r);
      } else {
        Chain* c = new_res(proof::incref(N));
        c->add_to_chain(x, proof::incref(P));
        lit_sets[c] = lit_sets[r];
        finish(c);
      }
      continue;
    }
    Frame plan{r, true};
    // x passes N's resolution only if that one is not itself on a mixed atom; otherwise P's
    // resolution is tried, if P has one.
    if (nchain && !must_raise(nchain->steps()[0].first)) {
      // x moves into the resolution that derived N, on y.
      const Lit y = nchain->steps()[0].first;
      const Lit ny = dpll::neg(y);
      Proof* N1 = nchain->start();
      Proof* N2 = nchain->steps()[0].second;
      if (!has_lit(N1, nx)) {
        // N1 holds -y and N2 holds y. If P also has y, then y stays in the resolvent and N1 is not
        // needed: N1 = {-y, a}, N2 = {y, -x} and P = {x, y} prove {a, y}, while N2 with P alone
        // proves {y}.
        if (has_lit(P, y)) {
          plan.second = stitch(N2, x, P, nullptr);
        } else if (has_lit(P, ny)) {
          // Here -y is in the resolvent through P, so N1, which has no -x, already proves a
          // subclause of it.
          plan.second = N1;
        } else {
          // The general case swaps the two resolutions: N1 = {-y, a}, N2 = {y, -x} and P = {x, b}
          // first give {y, b} on x, and then {a, b} on y. The literal is -y because the fixed
          // premise N1 comes second and holds -y.
          plan = Frame{r, true, LEFT, N1, ny, stitch(N2, x, P, nullptr)};
        }
      } else if (!has_lit(N2, nx)) {
        if (has_lit(P, ny)) {
          plan.second = stitch(N1, x, P, nullptr);
        } else if (has_lit(P, y)) {
          plan.second = N2;
        } else {
          plan = Frame{r, true, LEFT, N2, y, stitch(N1, x, P, nullptr)};
        }
      } else if (has_lit(P, ny)) {
        // Both N1 and N2 hold -x, but P brings -y into the resolvent anyway, so the half with N1
        // suffices; the next case is its mirror with y and N2.
        plan.second = stitch(N1, x, P, nullptr);
      } else if (has_lit(P, y)) {
        plan.second = stitch(N2, x, P, nullptr);
      } else {
        // x has to be resolved away in both halves, so P is used twice and the proof can grow. q1
        // keeps -y and q2 keeps y, which is what the final stitch on y expects.
        Proof* q1 = stitch(N1, x, P, nullptr);
        Proof* q2 = stitch(N2, x, P, nullptr);
        plan = Frame{r, true, BOTH, q2, y, q1};
      }
    } else if (!pchain) {
      finish(r);
      continue;
    } else {
      // x moves into the resolution that derived P, on z.
      const Lit z = pchain->steps()[0].first;
      const Lit nz = dpll::neg(z);
      Proof* P1 = pchain->start();
      Proof* P2 = pchain->steps()[0].second;
      // The same cases as for N with the roles exchanged: P1 holds -z, P2 holds z, and N is the
      // premise carried into the halves that contain x.
      if (!has_lit(P1, x)) {
        if (has_lit(N, z)) {
          plan.second = stitch(N, x, P2, nullptr);
        } else if (has_lit(N, nz)) {
          plan.second = P1;
        } else {
          plan = Frame{r, true, LEFT, P1, nz, stitch(N, x, P2, nullptr)};
        }
      } else if (!has_lit(P2, x)) {
        if (has_lit(N, nz)) {
          plan.second = stitch(N, x, P1, nullptr);
        } else if (has_lit(N, z)) {
          plan.second = P2;
        } else {
          plan = Frame{r, true, LEFT, P2, z, stitch(N, x, P1, nullptr)};
        }
      } else if (has_lit(N, nz)) {
        plan.second = stitch(N, x, P1, nullptr);
      } else if (has_lit(N, z)) {
        plan.second = stitch(N, x, P2, nullptr);
      } else {
        Proof* q1 = stitch(N, x, P1, nullptr);
        Proof* q2 = stitch(N, x, P2, nullptr);
        plan = Frame{r, true, BOTH, q2, z, q1};
      }
    }
    // The node to raise first: for TAIL it is kept in second, for LEFT and
    // BOTH in first_raised until its raised form comes back.
    Proof* next = nullptr;
    if (plan.kind == TAIL) {
      next = plan.second;
      plan.second = nullptr;
    } else {
      next = plan.first_raised;
      plan.first_raised = nullptr;
    }
    // Stored before the push, so that the frame finds its plan when the pushed node is finished.
    stack[top] = plan;
    stack.push_back(Frame{next});
  }
  return value;
}

void IeLocalProofBuilder::do_make_ie_local(Chain* p) {
  Proof* b = make_binary(p);
  // make_binary's reference is not needed: b stays registered until reset.
  proof::release(b);
  std::vector<Proof*> stack{b};
  while (!stack.empty()) {
    Proof* n = stack.back();
    // raised outlives a single call, so a subproof shared by several collected chains is handled
    // once.
    if (raised.find(n) != raised.end()) {
      stack.pop_back();
      continue;
    }
    BooleanResolutionChain* chain = as_binary(n);
    if (!chain) {
      stack.pop_back();
      set_raised(n, n);
      continue;
    }
    Proof* first = chain->start();
    Proof* second = chain->steps()[0].second;
    const std::size_t before = stack.size();
    for (Proof* q : {first, second}) {
      if (raised.find(q) == raised.end()) {
        stack.push_back(q);
      }
    }
    if (stack.size() != before) {
      continue;
    }
    stack.pop_back();
    Proof* r1 = raised[first];
    Proof* r2 = raised[second];
    const Lit x = chain->steps()[0].first;
    Proof* e = nullptr;
    if (must_raise(x)) {
      e = stitch(r1, x, r2, n);
      // If stitch returned a premise, that one is already in raised form and no resolution on x is
      // left to move.
      if (e != r1 && e != r2) {
        e = do_raise(e);
      }
    } else if (r1 == first && r2 == second) {
      e = n;
    } else {
      // The pivot is not mixed, but a premise changed and may have lost its literal; stitch covers
      // that, and n offers its literal set for reuse.
      e = stitch(r1, x, r2, n);
    }
    set_raised(n, e);
  }
  // Stored under the original chain rather than its binary form, because rebuild walks the
  // original proof.
  rewritten[p] = get_raised(b);
}

void IeLocalProofBuilder::build_lit_set(Proof* root) {
  std::vector<Proof*> stack{root};
  while (!stack.empty()) {
    Proof* p = stack.back();
    if (lit_sets.find(p) != lit_sets.end()) {
      stack.pop_back();
      continue;
    }
    if (const dpll::Clause* c = clause_of(p)) {
      stack.pop_back();
      update_lit_set(p, *c);
      continue;
    }
    auto* chain = dynamic_cast<BooleanResolutionChain*>(p);
    if (!chain) {
      throw error("unrecognized proof step");
    }
    const std::size_t before = stack.size();
    if (lit_sets.find(chain->start()) == lit_sets.end()) {
      stack.push_back(chain->start());
    }
    for (const auto& step : chain->steps()) {
      if (lit_sets.find(step.second) == lit_sets.end()) {
        stack.push_back(step.second);
      }
    }
    if (stack.size() != before) {
      continue;
    }
    stack.pop_back();
    update_lit_set(chain->start(), p);
    for (const auto& step : chain->steps()) {
      // The pivot goes right after its own step, not at the end: a later premise may bring the
      // same literal back, and then it belongs to the clause.
      update_lit_set(step.second, p);
      remove_pivot_from_lit_set(p, step.first);
    }
  }
}

// Renews the proof over the replacements already in rewritten, where the walk stops. A chain whose
// premises are all unchanged is kept as it is. The result is borrowed.
proof::Proof* IeLocalProofBuilder::rebuild(Proof* root) {
  std::vector<Proof*> stack{root};
  while (!stack.empty()) {
    Proof* p = stack.back();
    if (rewritten.find(p) != rewritten.end()) {
      stack.pop_back();
      continue;
    }
    if (clause_of(p)) {
      stack.pop_back();
      rewritten[p] = p;
      continue;
    }
    auto* chain = dynamic_cast<BooleanResolutionChain*>(p);
    if (!chain) {
      throw error("unrecognized proof rule");
    }
    const std::size_t before = stack.size();
    if (rewritten.find(chain->start()) == rewritten.end()) {
      stack.push_back(chain->start());
    }
    for (const auto& step : chain->steps()) {
      if (rewritten.find(step.second) == rewritten.end()) {
        stack.push_back(step.second);
      }
    }
    if (stack.size() != before) {
      continue;
    }
    stack.pop_back();
    Proof* np0 = rewritten[chain->start()];
    bool same = np0 == chain->start();
    bool any_set = lit_sets.find(np0) != lit_sets.end();
    for (const auto& step : chain->steps()) {
      Proof* np = rewritten[step.second];
      same = same && np == step.second;
      any_set = any_set || lit_sets.find(np) != lit_sets.end();
    }
    if (same) {
      rewritten[p] = p;
      continue;
    }
    Chain* cur = new_res(proof::incref(np0));
    // No replacement has a literal set to test pivots against, so the steps are copied as they
    // stand.
    if (!any_set) {
      for (const auto& step : chain->steps()) {
        cur->add_to_chain(step.first, proof::incref(rewritten[step.second]));
      }
      rewritten[p] = cur;
      continue;
    }
    // has_lit would take a node without a set for the empty clause, and the loop below would then
    // drop steps wrongly.
    build_lit_set(np0);
    for (const auto& step : chain->steps()) {
      build_lit_set(rewritten[step.second]);
    }
    lit_sets[cur] = lit_sets[np0];
    for (const auto& [l, premise] : chain->steps()) {
      Proof* np = rewritten[premise];
      // Suppose the start proved {a, -b} and its replacement proves {a}: the step on b with {b, c}
      // is skipped, and {a} still implies the old {a, c}.
      if (!has_lit(cur, dpll::neg(l))) {
        // The running clause lost the pivot: the step is dropped.
        continue;
      }
      if (!has_lit(np, l)) {
        // The premise lost the pivot: it proves a subclause of everything
        // resolved so far, so it starts the chain afresh.
        cur = new_res(proof::incref(np));
        lit_sets[cur] = lit_sets[np];
        continue;
      }
      cur->add_to_chain(l, proof::incref(np));
      update_lit_set(np, cur);
      remove_pivot_from_lit_set(cur, l);
    }
    // When no step is left, the chain adds nothing to its start, which is used directly.
    rewritten[p] = cur->steps().empty() ? cur->start() : cur;
  }
  return rewritten[root];
}

proof::Proof* IeLocalProofBuilder::make_ie_local(Proof* root) {
  reset();
  try {
    std::vector<Chain*> todo;
    find_subproofs_to_rewrite(root, todo);
    if (todo.empty()) {
      return proof::incref(root);
    }
    // Lower chains come first, so a chain that contains an earlier one finds its nodes in binary
    // and raised.
    for (Chain* p : todo) {
      do_make_ie_local(p);
    }
    // The reference must be taken before reset, which releases the nodes that out may be made of.
    // In both outcomes the caller owns one reference.
    Proof* out = proof::incref(rebuild(root));
    reset();
    return out;
  } catch (...) {
    // Nothing made before the failure survives it; the next query starts
    // afresh.
    reset();
    throw;
  }
}

void IeLocalProofBuilder::log_proof(Proof* p, int depth) { log_proof(p, depth, std::cout); }

void IeLocalProofBuilder::log_proof(Proof* p, int depth, std::ostream& out) {
  hsh::HashMap<Proof*, int> ids;
  // The counter is raised before use, so the first node prints as @2; later visits to a node print
  // # and its number instead of its subproof.
  int counter = 1;
  do_log_proof(p, depth, ids, counter, out);
  out << "\n";
  out.flush();
}

void IeLocalProofBuilder::log_lit(Lit l, bool with_sign, std::ostream& out) const {
  DpllSolver* d = classifier->get_dpll();
  const Term_* atom = d ? d->term_of_var(dpll::var(l)) : nullptr;
  if (atom) {
    if (with_sign && dpll::sign(l)) {
      out << "!";
    }
    out << outshallowterm(d->get_term_manager(), atom);
  } else {
    // A variable without a term prints by number, so negated variable 7 appears as <~7>.
    out << "<" << (dpll::sign(l) ? "~" : "") << dpll::var(l) << ">";
  }
}

void IeLocalProofBuilder::do_log_proof(Proof* p, int depth, hsh::HashMap<Proof*, int>& ids, int& counter,
                                       std::ostream& out) {
  // A debugging aid on small proofs only: it recurses along the proof.
  out << std::string(static_cast<std::size_t>(depth), ' ');
  auto it = ids.find(p);
  if (it != ids.end()) {
    out << "#" << it->second;
    out.flush();
    return;
  }
  ids[p] = ++counter;
  out << "@" << counter;
  if (auto* lemma = dynamic_cast<TheoryLemma*>(p)) {
    out << "(TLEMMA: ";
    for (Lit l : *lemma->clause()) {
      log_lit(l, true, out);
      out << " ";
    }
    out << ")";
  } else if (auto* hyp = dynamic_cast<ClauseHyp*>(p)) {
    out << "(HYP: ";
    for (Lit l : *hyp->clause()) {
      log_lit(l, true, out);
      out << " ";
    }
    out << ")";
  } else if (auto* chain = dynamic_cast<BooleanResolutionChain*>(p)) {
    out << "(RES:\n";
    do_log_proof(chain->start(), depth + 1, ids, counter, out);
    for (const auto& [l, premise] : chain->steps()) {
      out << " [";
      DpllSolver* d = classifier->get_dpll();
      // A pivot with a term is shown as its plain atom whatever its sign; without one, the sign is
      // kept.
      if (d && d->term_of_var(dpll::var(l))) {
        log_lit(dpll::mk_lit(dpll::var(l)), false, out);
      } else {
        log_lit(l, true, out);
      }
      out << "]\n";
      do_log_proof(premise, depth + 1, ids, counter, out);
    }
    out << ")";
  } else {
    out << "(PROOF: " << static_cast<const void*>(p) << ")";
  }
  out.flush();
}

}  // namespace zolt::itp
