// The ACDCL engine of the interval search: trail with reasons and levels,
// propagation, marking and conflict analysis with its proof DAG.

#include "smt/theory/fpacdcl/acdcl.h"

#include "kit/Assert.h"
#include "smt/terms/termmanager.h"

#include <algorithm>

namespace zolt::acdcl {

namespace {

// Runs conflict-driven search over bounds instead of Boolean literals. enqueue puts an element and
// its reason on the trail, propagate asks the deduction manager for consequences of one
// constraint, and a failure there sets conflict, which analyze then explains backwards along the
// trail until one element of the current level is left. trail and reasons grow and shrink
// together, and level_starts holds the trail length at which each level above 0 began. marking
// maps trail positions to the generalized elements still to be explained, and build_unsat_proof
// explains all of them when the conflict needs no decision.
void print(Logger& l, const fp::FpBoundElement* e) { l << fp::Shown{e}; }

void print(Logger& l, const fp::FpConstraint* c) {
  if (c) {
    l << fp::Shown{c};
  } else {
    l << "NULL";
  }
}

void print(Logger& l, const std::vector<Acdcl::Element>& v) {
  l << "[";
  for (Acdcl::Element e : v) {
    l << " " << fp::Shown{e};
  }
  l << " ]";
}

// Drops the proof under construction when an analysis leaves early (a
// stopped search); a finished analysis has handed it out and cleared it.
struct ProofRelease {
  // A reference to the analysis's own pointer, so setting that pointer to null after handing the
  // proof out turns the destructor into a no-op.
  Acdcl::InternalProof*& p;
  ~ProofRelease() {
    if (p) {
      p->unref();
    }
  }
};

}  // namespace

Acdcl::InternalProof* Acdcl::InternalProof::leaf(const Constraint* c) {
  InternalProof* p = new InternalProof();
  p->leaf_ = true;
  p->hyp_ = c;
  return p;
}

Acdcl::InternalProof* Acdcl::InternalProof::inner() { return new InternalProof(); }

// The last release also gives up the references held on the children, so a subproof shared by
// several parents lives until the last of them goes.
void Acdcl::InternalProof::unref() {
  TELD_ASSERT(count_ > 0);
  if (--count_ > 0) {
    return;
  }
  for (InternalProof* c : children_) {
    c->unref();
  }
  delete this;
}

// Takes a reference of its own; the caller keeps the one it had.
void Acdcl::InternalProof::add_child(InternalProof* p) {
  TELD_ASSERT(!leaf_);
  p->ref();
  children_.push_back(p);
}

Acdcl::Acdcl(Logger* l, fp::FpIntervalDomain& d, fp::FpIntervalDeductionManager& ded, fp::FpBoundsTrail& t,
             fp::FpIntervalConstraintDepManager& deps, fp::FpIntervalDecisionHeuristic& dh,
             fp::FpIntervalAbductionManager& abd, fp::FpIntervalChoiceHeuristic& ch, fp::FpIntervalProofManager* pm)
    : logger(l),
      domain(d),
      deduction(ded),
      trail(t),
      dep_manager(deps),
      decision_heuristic(dh),
      abduction(abd),
      choice_heuristic(ch),
      proof_manager(pm),
      processed(0),
      conflict(nullptr),
      unsat_proof(nullptr),
      no_generalization(false),
      stats_target(nullptr) {
  // Lets log return a usable stream when no logger was given.
  quiet_.set_verbosity(-1);
}

Acdcl::~Acdcl() {
  if (unsat_proof) {
    unsat_proof->unref();
  }
  for (auto& entry : proofs) {
    if (entry.second) {
      entry.second->unref();
    }
  }
  for (std::size_t i = constraints.size(); i-- > 0;) {
    delete constraints[i];
  }
}

Logger& Acdcl::log(int level) {
  Logger& l = logger ? *logger : quiet_;
  return l("ACDCL") << loglevel(level) << "ACDCL - ";
}

// A null reason has no entry, so it yields null and adds no child to a proof.
Acdcl::InternalProof* Acdcl::proof_of(const Constraint* c) {
  auto it = proofs.find(c);
  return it == proofs.end() ? nullptr : it->second;
}

void Acdcl::enqueue(Element const& e, const Constraint* reason) {
  Logger& l = log(4) << "enqueuing: ";
  print(l, e);
  l << " with reason: ";
  print(l, reason);
  l << endlog;
  trail.push(e);
  reasons.push_back(reason);
  // While no level is open, root_size follows the trail length; later it stays put, so positions
  // below it are those of level 0.
  if (level_starts.empty()) {
    choice_heuristic.root_size = trail.size();
  }
}

bool Acdcl::propagate(const Constraint* c) {
  Logger& l = log(4) << "examining: ";
  print(l, c);
  l << endlog;
  scratch.clear();
  // Consequences are collected in scratch and enqueued only after deduce succeeds, so a conflict
  // leaves the trail as it was. Setting processed to the trail's end then leaves no element
  // pending.
  if (!deduction.deduce(trail, c, scratch)) {
    log(4) << "conflict found" << endlog;
    conflict = c;
    processed = trail.size();
    return false;
  }
  for (Element e : scratch) {
    enqueue(e, c);
    ++counters.propagations;
  }
  return true;
}

// Entry k of level_starts is where level k + 1 begins. With starts 3 and 7 and ten elements,
// backtrack(1) pops down to seven elements and keeps only the start 3. A level at or above the
// current one changes nothing.
void Acdcl::backtrack(unsigned long level) {
  log(2) << "backtracking to level: " << level << endlog;
  if (level >= decision_level()) {
    return;
  }
  while (trail.size() > level_starts[level]) {
    pop_trail();
  }
  processed = trail.size();
  level_starts.resize(level);
}

// Analysis calls this directly and leaves level_starts alone, so levels computed while it pops
// still refer to the old boundaries.
void Acdcl::pop_trail() {
  // Elements stay in the domain's pool: explanations and markings may still
  // point at them, and the pool frees everything with the domain.
  reasons.pop_back();
  trail.pop();
}

void Acdcl::do_add_constraint(Constraint* c, InternalProof* p, std::vector<Constraint*>& v) {
  v.push_back(c);
  InternalProof*& slot = proofs[c];
  // The map takes over the caller's reference to p. Without the second test, storing the same
  // proof again could delete it just before it is kept.
  if (slot && slot != p) {
    slot->unref();
  }
  slot = p;
  dep_manager.register_constraint(c);
  if (proof_manager) {
    proof_manager->set_proof(*c);
  }
  Logger& l = log(4) << "added constraint: ";
  print(l, c);
  l << endlog;
}

// Replaces e by elements that suffice for reason to derive it. position is the last trail index
// before what is being explained: callers pass 6 for the element at 7, and the trail's last index
// for a conflict.
void Acdcl::generalize(unsigned long position, Element const& e, const Constraint* reason, bool flag,
                       std::vector<Element>& out) {
  Logger& l = log(2) << "updating marking from deduction: ";
  print(l, e);
  l << ", reason: ";
  print(l, reason);
  l << endlog;
  abduction.abduce(choice_heuristic, trail, position, e, reason, flag, out);
  Logger& g = log(2) << "generalized to ";
  print(g, out);
  g << endlog;
}

// Maps each element to the oldest trail position that implies it and marks that position. count
// grows with newly marked positions of the current level, and level rises to the highest lower
// level seen, which becomes the backjump target.
void Acdcl::update_marking(std::vector<Element>& v, int& count, unsigned long& level) {
  Logger& l = log(4) << "decomposed: ";
  print(l, v);
  l << endlog;
  for (Element e : v) {
    Logger& k = log(4) << "looking at: ";
    print(k, e);
    k << endlog;
    unsigned long j = 0, jl = 0;
    bool found = false;
    std::size_t next_start = 0;
    for (std::size_t p = 0; p < trail.elements.size(); ++p) {
      // jl counts the levels begun at or before p. With starts 3 and 7, position 5 is at level 1
      // and position 7 at level 2; a loop is needed because two levels may share a start.
      while (next_start < level_starts.size() && level_starts[next_start] == p) {
        ++jl;
        ++next_start;
      }
      Element t = trail.elements[p];
      if (domain.leq(t, e)) {
        j = p;
        found = true;
        break;
      }
    }
    if (!found) {
      j = 0;
      jl = 0;
    }
    auto it = marking.find(j);
    if (it == marking.end()) {
      if (jl < decision_level()) {
        if (jl > level) {
          log(4) << "updated backtrack level from " << level << " to " << jl << endlog;
          level = jl;
        }
      } else {
        ++count;
      }
      Logger& m = log(4) << "marking " << j << " with ";
      print(m, e);
      m << endlog;
      marking[j] = e;
    } else {
      Element m = it->second;
      Logger& u = log(4) << "updating marking of " << j << " from ";
      print(u, m);
      u << endlog;
      // Keep the stronger of the two demands, since it implies the other. If the position holds x
      // >= 5 and is marked x >= 1, a request for x >= 3 changes the mark to x >= 3. The position
      // was counted before, so count and level stay.
      if (domain.leq(e, m)) {
        it->second = e;
        if (proof_manager) {
          proof_manager->add_marking_proof(j, e, m);
        }
      } else if (proof_manager) {
        proof_manager->add_marking_proof(j, m, e);
      }
      Logger& w = log(4) << "   updated to ";
      print(w, it->second);
      w << endlog;
    }
  }
}

// Fills learnt with the elements that together cause the conflict and returns the level to go back
// to, or -1 when the conflict holds without decisions. It pops the trail as it goes, and conflict
// must be set beforehand.
int Acdcl::analyze(std::vector<Element>& learnt, InternalProof** proof) {
  ++counters.conflicts;
  if (no_generalization) {
    *proof = nullptr;
    // Without generalization the first element of each level, newest first, is the whole
    // explanation.
    for (std::size_t k = level_starts.size(); k-- > 0;) {
      Element d = trail.elements[level_starts[k]];
      if (d == &domain.top || d == &domain.bottom) {
        learnt.push_back(d);
      } else {
        learnt.push_back(domain.new_element(d->get_term(), d->is_lower(), d->value));
      }
    }
    // With learnt empty on entry, three levels give 3 - 1 = 2, one level gives 0, and no level
    // gives -1 as for any level-0 conflict.
    return learnt.size() == 1 ? 0 : static_cast<int>(decision_level()) - 1;
  }
  // A conflict at level 0 resolves every marked position, as the level-0
  // proof does: stopping at a unique implication point there would leave the
  // last reason out of the proof.
  if (decision_level() == 0) {
    *proof = build_unsat_proof();
    return -1;
  }
  if (proof_manager) {
    proof_manager->begin_proof();
  }
  marking.clear();
  int count = 0;
  unsigned long level = 0;
  explanation.clear();
  const fp::FpBoundElement* bottom = &domain.bottom;
  generalize(trail.size() - 1, bottom, conflict, false, explanation);
  update_marking(explanation, count, level);
  // The conflict does not involve the current level. If at level 5 it needs only levels 1 and 3,
  // go back to 3 and mark again: the level-3 positions now count as current and level becomes 1.
  // marking must be empty for this, as positions already marked are not counted.
  if (count == 0) {
    marking.clear();
    backtrack(level);
    level = 0;
    if (decision_level() == 0) {
      *proof = build_unsat_proof();
      return -1;
    }
    update_marking(explanation, count, level);
  }
  InternalProof* P = InternalProof::inner();
  if (InternalProof* cp = proof_of(conflict)) {
    P->add_child(cp);
  }
  if (proof_manager) {
    proof_manager->add_res_proof(trail.size(), bottom, bottom, *conflict, explanation);
  }
  std::size_t n = trail.size();
  // A stopped analysis hands out no proof.
  ProofRelease release{P};
  while (count >= 1 && n > 0) {
    if (termination) {
      (*termination)();
    }
    const std::size_t i = n - 1;
    auto it = marking.find(i);
    if (it == marking.end()) {
      pop_trail();
      n = i;
      continue;
    }
    // The walk runs from the newest position down, so this mark is the last one of the current
    // level and all others lie below that level. It stays in marking and is learnt.
    if (count == 1) {
      break;
    }
    --count;
    Element e = it->second;
    // The reason and the element must be read before pop_trail removes them. Popping before
    // update_marking means new marks land below i, so the walk always moves down.
    const Constraint* r = reasons[i];
    Element aside = trail.elements[i];
    pop_trail();
    explanation.clear();
    generalize(i == 0 ? 0 : i - 1, e, r, false, explanation);
    update_marking(explanation, count, level);
    if (InternalProof* rp = proof_of(r)) {
      P->add_child(rp);
    }
    if (proof_manager && r) {
      proof_manager->add_res_proof(i, aside, e, *r, explanation);
    }
    marking.erase(i);
    n = i;
  }
  marked.clear();
  for (const auto& entry : marking) {
    marked.push_back(entry);
  }
  // Puts the newest position first, so learnt starts with the element of the current level and
  // does not depend on the map's iteration order.
  std::sort(marked.begin(), marked.end(), pos_lt);
  for (const auto& entry : marked) {
    learnt.push_back(entry.second);
  }
  if (proof_manager) {
    proof_manager->end_proof();
  }
  marking.clear();
  *proof = P;
  P = nullptr;
  // Marks at level 3 and level 1 return 1; a single learnt element holds without decisions, hence
  // 0.
  return learnt.size() > 1 ? static_cast<int>(level) : 0;
}

Acdcl::InternalProof* Acdcl::build_unsat_proof() {
  if (no_generalization) {
    return nullptr;
  }
  marking.clear();
  explanation.clear();
  // update_marking needs these two, but here their results are not used: every marked position is
  // resolved, whatever its level.
  int count = 0;
  unsigned long level = 0;
  const fp::FpBoundElement* bottom = &domain.bottom;
  // The sizes are unsigned, so an empty trail would wrap around without this test.
  generalize(trail.size() == 0 ? 0 : trail.size() - 1, bottom, conflict, true, explanation);
  update_marking(explanation, count, level);
  InternalProof* P = InternalProof::inner();
  if (InternalProof* cp = proof_of(conflict)) {
    P->add_child(cp);
  }
  if (proof_manager) {
    proof_manager->begin_proof();
    proof_manager->add_res_proof(trail.size(), bottom, bottom, *conflict, explanation);
  }
  ProofRelease release{P};
  for (std::size_t i = trail.size(); i-- > 0;) {
    auto it = marking.find(i);
    if (it == marking.end()) {
      pop_trail();
      continue;
    }
    if (termination) {
      (*termination)();
    }
    Element e = it->second;
    const Constraint* r = reasons[i];
    Element aside = trail.elements[i];
    // Nothing precedes position 0, so it is resolved with an empty explanation and stays on the
    // trail.
    if (i != 0) {
      pop_trail();
      explanation.clear();
      generalize(i - 1, e, r, true, explanation);
      update_marking(explanation, count, level);
    } else {
      explanation.clear();
    }
    if (InternalProof* rp = proof_of(r)) {
      P->add_child(rp);
    }
    if (proof_manager && r) {
      proof_manager->add_res_proof(i, aside, e, *r, explanation);
    }
  }
  if (proof_manager) {
    proof_manager->end_proof();
    proof_manager->set_unsat_proof();
  }
  // The engine keeps one unsatisfiability proof at a time; a later one replaces it.
  if (unsat_proof) {
    unsat_proof->unref();
  }
  unsat_proof = P;
  P->ref();  // one reference for the engine, one for the caller
  InternalProof* out = P;
  P = nullptr;
  return out;
}

// Ranks literals, lower first: positive equalities, then NaN tests, other class tests and
// comparisons. A negated isNaN scores 3 and so precedes x <= y with 10. Negated equalities and
// tags not listed share 1000 and come last.
int AcdclConstr_lt::get_score(TheoryLit l) const {
  const Term_* atom = tlit_atom(l);
  const bool neg = tlit_negated(l);
  switch (mgr->get_tag(atom->get_symbol())) {
    case SymbolTag::EQ:
      return neg ? 1000 : 1;
    case SymbolTag::FP_EQ:
      return neg ? 1000 : 2;
    case SymbolTag::FP_ISNAN:
      return neg ? 3 : 4;
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL:
      return neg ? 6 : 5;
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE:
      return neg ? 11 : 10;
    default:
      return 1000;
  }
}

bool AcdclConstr_lt::check(const std::pair<TheoryLit, std::size_t>& a,
                           const std::pair<TheoryLit, std::size_t>& b) const {
  const int sa = get_score(a.first), sb = get_score(b.first);
  // Equal scores fall back to the paired number, so of two comparisons numbered 4 and 2 the one
  // with 2 comes first.
  return sa != sb ? sa < sb : a.second < b.second;
}

// Despite the name, the larger position sorts first. Keys from marking are distinct, so the
// comparison of elements only completes the order.
bool pos_lt(const std::pair<unsigned long, Acdcl::Element>& a, const std::pair<unsigned long, Acdcl::Element>& b) {
  if (a.first != b.first) {
    return a.first > b.first;
  }
  return std::less<Acdcl::Element>()(a.second, b.second);
}

}  // namespace zolt::acdcl
