// The EUF interpolator: equality proofs turned into congruence graphs, the
// graphs coloured by the current A/B classifier, interpolants built from
// the single-coloured segments of their paths, and the splitting of proofs
// of mixed disequalities through a shared middle term.

#include "smt/theory/euf/eufinterpolator.h"

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/terms/termvisitor.h"

#include "smt/terms/smtlibtermprinter.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace zolt::euf {

namespace {

// Collects every subterm it enters, leaving the branches of if-then-else
// terms alone: an edge between such branches is no subterm of the conflict.
class SubtermExtractor {
 public:
  SubtermExtractor(TermManager* mgr, hsh::HashSet<const Term_*>& out) : mgr(mgr), out(out) {}
  // A term is recorded on entry, so an if-then-else is itself collected although its branches are
  // not.
  int visit(const Term_* t, bool preorder) {
    if (!preorder) {
      return 2;
    }
    out.insert(t);
    return mgr->is_term_ite(t->get_symbol()) ? 1 : 2;
  }

  TermManager* mgr;
  hsh::HashSet<const Term_*>& out;
};

// Undoes the checkpoint opened in a closure on every way out of a scope,
// so that a failed call leaves no hypotheses asserted for the next one.
class CheckpointGuard {
 public:
  explicit CheckpointGuard(Solver* s) : s_(s) { s_->push_checkpoint(); }
  ~CheckpointGuard() { s_->backtrack(1); }
  CheckpointGuard(const CheckpointGuard&) = delete;
  CheckpointGuard& operator=(const CheckpointGuard&) = delete;

 private:
  Solver* s_;
};

// Drops one proof reference on every way out of a scope.
struct ProofRelease {
  void operator()(proof::Proof* p) const { proof::release(p); }
};
using ProofHolder = std::unique_ptr<proof::Proof, ProofRelease>;

}  // namespace

int Interpolator::counter = 1;

void Interpolator::EufItpGraph::clear() {
  // A path can be the argument of several edges and the main path as well, so the set gathers each
  // once before anything is deleted. Null entries, standing for identical arguments, are skipped.
  hsh::HashSet<Path*> owned;
  if (main_path) {
    owned.insert(main_path);
  }
  main_path = nullptr;
  colors.clear();
  for (auto& e : parents) {
    for (Path* p : e.second) {
      if (p) {
        owned.insert(p);
      }
    }
  }
  parents.clear();
  for (Path* p : owned) {
    delete p;
  }
}

Interpolator::Interpolator(TermManager* mgr, Solver* solver)
    : mgr(mgr), euf_solver(solver), proof_solver(new Solver(mgr)), split_solver(new Solver(mgr)) {
  // proof_solver rederives proofs and split_solver asserts the split halves. Both have to build
  // proofs, because their answers are turned into graphs or handed to the caller.
  for (Solver* s : {proof_solver, split_solver}) {
    // Implied atoms are never read here.
    s->deduction_level = 0;
    s->proofs_enabled = true;
  }
}

Interpolator::~Interpolator() {
  delete split_solver;
  delete proof_solver;
  clear_factorization_cache();
  clear_premise_cache();
}

void Interpolator::tell_unless_known(Solver* s, const Term_* t) {
  // The closure answers an unknown term with its error.
  try {
    s->node_of_term(t, false);
  } catch (const Solver::error&) {
    s->tell_atom(t);
  }
}

// ---- the interpolant of a conflict ----

const Term_* Interpolator::get_interpolant(itp::TheoryAtomClassifier* c, EqProof* proof) {
  // Runs the whole way from proof to formula: the graph of the equality under the conflict, its
  // recoloured copy, then the interpolant read off the main path. The classifier comes first
  // because the later steps ask it for colours. The side of the violated disequality decides
  // between the A and the B form.
  set_classifier(c);
  nosimpl_map.clear();
  bool b_colored = false;
  const Term_* goal = nullptr;
  EqProof* child = nullptr;
  if (auto* n = dynamic_cast<EqNeq*>(proof)) {
    int s = classifier->classify_atom(n->atom);
    // A mixed disequality belongs to neither side. split_mixed_proof turns a mixed equality into
    // one proof for each side.
    if (s == itp::AB_MIXED || s == itp::UNKNOWN) {
      throw error("AB-mixed term in get_interpolant");
    }
    b_colored = classifier->is_B_colorable(s);
    goal = n->atom;
    child = n->proof;
  } else if (auto* v = dynamic_cast<EqNumericNeq*>(proof)) {
    // Two distinct values clash without an atom, so the side follows from the values, and goal
    // stays null.
    b_colored = classifier->is_B_colorable(classifier->classify(v->left, true)) &&
                classifier->is_B_colorable(classifier->classify(v->right, true));
    child = v->proof;
  } else if (dynamic_cast<EqNumericRel*>(proof)) {
    throw error("EqNumericRel unsupported");
  } else {
    throw error("unrecognized proof");
  }
  EufItpGraph g1;
  EufItpGraph g2;
  make_graph(goal, child, &g1);
  make_colored(g1, &g2);
  // The caches are keyed by path addresses. An entry kept beyond the graphs could match a new path
  // at a reused address, so they are emptied before and after, also when an error passes through.
  clear_premise_cache();
  clear_factorization_cache();
  const Term_* itp = nullptr;
  try {
    itp = b_colored ? get_B_interpolant(g2, g2.main_path) : get_A_interpolant(g2);
  } catch (...) {
    clear_premise_cache();
    clear_factorization_cache();
    throw;
  }
  clear_premise_cache();
  clear_factorization_cache();
  if (!nosimpl_map.empty()) {
    // Middle terms were built unsimplified to keep their shape; the
    // interpolant gets their simplified forms.
    std::vector<const Term_*> keys;
    std::vector<const Term_*> values;
    for (const auto& e : nosimpl_map) {
      keys.push_back(e.first);
      values.push_back(e.second);
    }
    itp = mgr->substitute(itp, keys, values, nosimpl_map, mgr->get_visit_marks());
    nosimpl_map.clear();
  }
  return itp;
}

// ---- congruence graphs of proofs ----

void Interpolator::make_graph(const Term_* goal, EqProof* proof, EufItpGraph* g) {
  if (do_make_graph(goal, proof, g, nullptr)) {
    return;
  }
  // The closure may have used congruences over terms the conflict does not
  // contain: derive the conclusion again from the hypotheses alone.
  hsh::HashSet<const Term_*> S;
  ProofHolder p(recompute_proof(goal, proof, S));
  if (!do_make_graph(goal, static_cast<EqProof*>(p.get()), g, &S)) {
    throw error("impossible to build a suitable congruence graph!");
  }
}

bool Interpolator::do_make_graph(const Term_* goal, EqProof* proof, EufItpGraph* g,
                                 const hsh::HashSet<const Term_*>* S) {
  // T gathers the terms the graph may speak of, C the ends of its congruence edges and U the paths
  // the graph has taken over. The proof is turned into paths children first, with the path of each
  // step kept in memo, and the result stands only if C lies within T.
  hsh::HashSet<const Term_*> T;
  hsh::HashSet<const Term_*> C;
  hsh::HashSet<Path*> U;
  hsh::HashMap<EqProof*, Path*> memo;
  SubtermExtractor extractor(mgr, T);
  // One visitor for the whole construction: a shared subterm is entered
  // once.
  TermVisitor<SubtermExtractor> visitor(&extractor, true);
  // Frees what the graph does not own, on every way out.
  struct MemoFree {
    hsh::HashMap<EqProof*, Path*>& memo;
    hsh::HashSet<Path*>& U;
    ~MemoFree() {
      hsh::HashSet<Path*> seen;
      for (auto& e : memo) {
        if (!U.count(e.second) && seen.insert(e.second).second) {
          delete e.second;
        }
      }
    }
  } memo_free{memo, U};

  // In the first attempt the allowed terms come from the goal and from each hypothesis as it is
  // met; in the second S supplies them beforehand.
  if (S) {
    for (const Term_* t : *S) {
      visitor.visit(t, false);
    }
  } else if (goal) {
    visitor.visit(goal, false);
  }
  std::vector<EqProof*> stack{proof};
  while (!stack.empty()) {
    EqProof* p = stack.back();
    if (p && memo.count(p)) {
      stack.pop_back();
      continue;
    }
    if (auto* h = dynamic_cast<EqHyp*>(p)) {
      stack.pop_back();
      auto path = std::make_unique<Path>();
      path->push_back({h->get_left(), h->get_right()});
      if (!S) {
        visitor.visit(h->atom, false);
      }
      int status = classifier->classify_atom(h->atom);
      if (status == itp::AB_MIXED || status == itp::UNKNOWN) {
        throw error("AB-mixed or UNKNOWN basic edge");
      }
      // A hypothesis that is B-colourable is coloured B even if it is A-colourable too; A is left
      // for the rest.
      g->colors[path->front()] = classifier->is_B_colorable(status);
      memo[p] = path.release();
    } else if (auto* t = dynamic_cast<EqTrans*>(p)) {
      bool ready = true;
      for (EqProof* s : t->steps) {
        // A null step is pushed too and ends in the error below, whereas a null argument of a
        // congruence is legal and means identical terms.
        if (!s || !memo.count(s)) {
          stack.push_back(s);
          ready = false;
        }
      }
      if (!ready) {
        continue;
      }
      stack.pop_back();
      auto path = std::make_unique<Path>();
      // The term the chain has reached so far. Steps may be stored in either direction: after a to
      // b, a step path from c to b is added backwards as b to c, and end becomes c. Empty paths of
      // reflexive steps add nothing.
      const Term_* end = t->get_left();
      for (EqProof* s : t->steps) {
        const Path* q = memo[s];
        if (q->empty()) {
          continue;
        }
        if (q->front().first == end) {
          path->insert(path->end(), q->begin(), q->end());
        } else {
          for (auto it = q->rbegin(); it != q->rend(); ++it) {
            path->push_back({it->second, it->first});
          }
        }
        end = path->back().second;
      }
      memo[p] = path.release();
    } else if (auto* c = dynamic_cast<EqCongr*>(p)) {
      bool ready = true;
      for (EqProof* a : c->args) {
        if (a && !memo.count(a)) {
          stack.push_back(a);
          ready = false;
        }
      }
      if (!ready) {
        continue;
      }
      stack.pop_back();
      EufItpEdge e{c->get_left(), c->get_right()};
      C.insert(e.first);
      C.insert(e.second);
      // The first proof met for an edge supplies its argument paths. Those of a later proof of the
      // same edge are not taken over and are freed with the memo unless used elsewhere.
      if (!g->parents.count(e)) {
        std::vector<Path*> args;
        for (EqProof* a : c->args) {
          Path* q = a ? memo[a] : nullptr;
          if (q) {
            U.insert(q);
          }
          args.push_back(q);
        }
        g->parents[e] = std::move(args);
      }
      auto path = std::make_unique<Path>();
      path->push_back(e);
      memo[p] = path.release();
    } else {
      throw error("Unrecognized proof step");
    }
  }
  for (const Term_* t : C) {
    if (!T.count(t)) {
      // The graph owns nothing yet: every path is freed with the memo.
      g->parents.clear();
      g->colors.clear();
      g->main_path = nullptr;
      U.clear();
      return false;
    }
  }
  g->main_path = memo[proof];
  U.insert(g->main_path);
  return true;
}

// Asserts the hypotheses of the old proof anew and asks the closure for the same conclusion. S
// receives the hypotheses and the goal, the only terms told here. The reason is computed before
// the guard backtracks, and the returned proof belongs to the caller.
EqProof* Interpolator::recompute_proof(const Term_* goal, EqProof* proof, hsh::HashSet<const Term_*>& S) {
  CheckpointGuard checkpoint(proof_solver);
  hsh::HashSet<EqProof*> visited;
  std::vector<EqProof*> stack{proof};
  while (!stack.empty()) {
    EqProof* p = stack.back();
    stack.pop_back();
    if (p && !visited.insert(p).second) {
      continue;
    }
    if (auto* h = dynamic_cast<EqHyp*>(p)) {
      proof_solver->tell_atom(h->atom);
      proof_solver->push_constraint(h->atom, true);
      S.insert(h->atom);
    } else if (auto* t = dynamic_cast<EqTrans*>(p)) {
      stack.insert(stack.end(), t->steps.begin(), t->steps.end());
    } else if (auto* c = dynamic_cast<EqCongr*>(p)) {
      for (EqProof* a : c->args) {
        if (a) {
          stack.push_back(a);
        }
      }
    } else {
      throw error("Unrecognized proof step");
    }
  }
  if (goal) {
    tell_unless_known(proof_solver, goal);
    S.insert(goal);
  }
  expl_buf.clear();
  if (proof_solver->check()) {
    return proof_solver->get_congruence_reason(proof->get_left(), proof->get_right(), expl_buf);
  }
  bool negate_first = false;
  // The hypotheses may already clash, as x = 1 and x = 2 do. The inner proof of 1 = 2 is then
  // returned, with a reference of its own since the holder drops the enclosing conflict.
  ProofHolder conflict(proof_solver->get_conflict(expl_buf, negate_first));
  auto* v = dynamic_cast<EqNumericNeq*>(conflict.get());
  if (!v) {
    throw error("unexpected conflict in re-deriving a proof");
  }
  return static_cast<EqProof*>(proof::incref(v->proof));
}

// Adds to out without emptying it. A shared step is expanded once, and only hypotheses, chains and
// congruences may occur below the conflict.
void Interpolator::extract_constraints(EqProof* proof, hsh::HashSet<const Term_*>& out) {
  hsh::HashSet<EqProof*> visited;
  std::vector<EqProof*> stack{proof};
  while (!stack.empty()) {
    EqProof* p = stack.back();
    stack.pop_back();
    if (p && !visited.insert(p).second) {
      continue;
    }
    if (auto* h = dynamic_cast<EqHyp*>(p)) {
      out.insert(h->atom);
    } else if (auto* t = dynamic_cast<EqTrans*>(p)) {
      stack.insert(stack.end(), t->steps.begin(), t->steps.end());
    } else if (auto* c = dynamic_cast<EqCongr*>(p)) {
      for (EqProof* a : c->args) {
        if (a) {
          stack.push_back(a);
        }
      }
    } else {
      throw error("unexpected proof step in extract_constraints");
    }
  }
}

// ---- colouring ----

bool Interpolator::make_colored(EufItpGraph& in, EufItpGraph* out) {
  // Copies the graph children first. A congruence whose ends share no colour is replaced by two
  // edges through a middle term, which needs its argument paths to be copied already. copies maps
  // each path to its copy, and used holds the copies the output takes over.
  hsh::HashMap<Path*, Path*> copies;
  hsh::HashSet<Path*> used;
  // Frees the copies the output graph does not refer to, on every way out.
  struct CopyFree {
    hsh::HashMap<Path*, Path*>& copies;
    hsh::HashSet<Path*>& used;
    ~CopyFree() {
      for (auto& e : copies) {
        if (!used.count(e.second)) {
          delete e.second;
        }
      }
    }
  } copy_free{copies, used};

  std::vector<Path*> stack{in.main_path};
  while (!stack.empty()) {
    Path* q = stack.back();
    if (copies.count(q)) {
      stack.pop_back();
      continue;
    }
    bool pushed = false;
    for (const EufItpEdge& e : *q) {
      if (const std::vector<Path*>* ps = in.parents_of(e)) {
        for (Path* r : *ps) {
          if (r && !copies.count(r)) {
            stack.push_back(r);
            pushed = true;
          }
        }
      }
    }
    if (pushed) {
      continue;
    }
    stack.pop_back();
    auto copy = std::make_unique<Path>();
    for (const EufItpEdge& e : *q) {
      const std::vector<Path*>* ps = in.parents_of(e);
      if (!ps) {
        copy->push_back(e);
        out->colors[e] = in.color(e);
        continue;
      }
      const Term_* t1 = e.first;
      const Term_* t2 = e.second;
      if (are_compatible(t1, t2)) {
        copy->push_back(e);
        if (!out->parents.count(e)) {
          std::vector<Path*> args;
          for (Path* r : *ps) {
            Path* c = r ? copies[r] : nullptr;
            if (c) {
              used.insert(c);
            }
            args.push_back(c);
          }
          out->parents[e] = std::move(args);
        }
        // The edge is B only if both ends are B-colourable; otherwise are_compatible has found
        // both to be A-colourable.
        out->colors[e] = classifier->is_B_colorable(classifier->classify(t1, true)) &&
                         classifier->is_B_colorable(classifier->classify(t2, true));
        continue;
      }
      // Split f(a) = f(b) through f(m), m shared on each argument path.
      std::vector<const Term_*> mids;
      std::vector<std::unique_ptr<Path>> lefts;
      std::vector<std::unique_ptr<Path>> rights;
      for (std::size_t i = 0; i < ps->size(); ++i) {
        Path* r = (*ps)[i];
        if (!r) {
          mids.push_back(t1->get_child(i));
          lefts.emplace_back();
          rights.emplace_back();
          continue;
        }
        // The copy is not marked used here, as only its two halves go into the output; it is freed
        // at the end unless something else refers to it.
        Path* c = copies[r];
        Path* l = nullptr;
        Path* rr = nullptr;
        mids.push_back(split_AB_mixed_path(c, &l, &rr));
        std::unique_ptr<Path> lp(l);
        std::unique_ptr<Path> rp(rr);
        // The path may run from the argument of t2 to that of t1; its halves then change places.
        if (c->front().first == t1->get_child(i)) {
          lefts.push_back(std::move(lp));
          rights.push_back(std::move(rp));
        } else {
          lefts.push_back(std::move(rp));
          rights.push_back(std::move(lp));
        }
      }
      const Term_* mid = make_term_nosimpl(t1->get_symbol(), mids);
      EufItpEdge e1{t1, mid};
      EufItpEdge e2{mid, t2};
      for (auto side : {std::make_pair(&e1, &lefts), std::make_pair(&e2, &rights)}) {
        if (!out->parents.count(*side.first)) {
          std::vector<Path*> args;
          for (auto& p : *side.second) {
            args.push_back(p.release());
          }
          out->parents[*side.first] = std::move(args);
        }
      }
      copy->push_back(e1);
      copy->push_back(e2);
      // The outer end decides the colour of each half; the middle term is not asked.
      out->colors[e1] = classifier->is_B_colorable(classifier->classify(t1, true));
      out->colors[e2] = classifier->is_B_colorable(classifier->classify(t2, true));
    }
    copies[q] = copy.release();
  }
  out->main_path = copies[in.main_path];
  used.insert(out->main_path);
  return true;
}

// An A-only and a shared term are compatible through A, an A-only and a B-only term are not. A
// mixed term is compatible with nothing, which makes make_colored split its congruence edges.
bool Interpolator::are_compatible(const Term_* a, const Term_* b) {
  int sa = classifier->classify(a, true);
  int sb = classifier->classify(b, true);
  if (sa == itp::UNKNOWN || sb == itp::UNKNOWN) {
    throw error("UKNOWN reported by the classifier");
  }
  if (sa == itp::AB_MIXED || sb == itp::AB_MIXED) {
    return false;
  }
  if (classifier->is_B_colorable(sa) && classifier->is_B_colorable(sb)) {
    return true;
  }
  return classifier->is_A_colorable(sa) && classifier->is_A_colorable(sb);
}

const Term_* Interpolator::split_AB_mixed_path(Path* path, Path** left, Path** right) {
  *left = nullptr;
  *right = nullptr;
  // Cuts at the first edge that starts at a shared term. For the edges a to s and s to b with s
  // shared, k is 1, left gets the first edge and right the second. A part that would be empty
  // stays null, and the caller owns both. The path needs at least one edge.
  for (std::size_t k = 0; k < path->size(); ++k) {
    const Term_* t = (*path)[k].first;
    int s = classifier->classify(t, true);
    // A numeral neither side mentions is still common to both.
    if (s == itp::AB_COMMON || (s == itp::UNKNOWN && mgr->is_number(t->get_symbol()))) {
      if (k > 0) {
        *left = new Path(path->begin(), path->begin() + static_cast<std::ptrdiff_t>(k));
      }
      *right = new Path(path->begin() + static_cast<std::ptrdiff_t>(k), path->end());
      return t;
    }
  }
  *left = new Path(*path);
  // No edge starts at a shared term, so the whole path is the left part and its last term serves
  // as the cut.
  return path->back().second;
}

const Term_* Interpolator::make_term_nosimpl(const Symbol* f, const std::vector<const Term_*>& args) {
  auto type_of = [](const Term_* t) { return t->get_symbol()->get_output_type(); };
  // A shared argument may be rational where the edge's own was integer:
  // the operator over the rationals keeps the middle term well typed.
  switch (mgr->get_tag(f)) {
    case SymbolTag::PLUS:
    case SymbolTag::TIMES:
    case SymbolTag::LEQ:
      if (args.size() >= 2 && type_of(args[0]) != type_of(args[1])) {
        SymbolTag::tag tag = mgr->get_tag(f);
        f = tag == SymbolTag::PLUS    ? mgr->get_rat_plus_symbol()
            : tag == SymbolTag::TIMES ? mgr->get_rat_times_symbol()
                                      : mgr->get_rat_leq_symbol();
      }
      break;
    case SymbolTag::EQ:
      if (args.size() == 2 && type_of(args[0]) != type_of(args[1]) &&
          mgr->is_subtype(type_of(args[0]), mgr->get_real_type())) {
        f = mgr->make_equality_symbol(mgr->get_real_type());
      }
      break;
    case SymbolTag::ITE:
      // Only the two branches are compared; argument 0 is the condition.
      if (args.size() == 3 && type_of(args[1]) != type_of(args[2]) &&
          mgr->is_subtype(type_of(args[1]), mgr->get_real_type())) {
        f = mgr->make_term_ite_symbol(mgr->get_real_type());
      }
      break;
    default:
      break;
  }
  // Built twice: under the current setting, and raw with simplification switched off for the inner
  // scope. The pair is remembered only if the two differ, and get_interpolant replaces the raw
  // term at the end.
  const Term_* simp = mgr->make_term(f, args);
  const Term_* raw = nullptr;
  {
    TermManager::SimplifySwitch off(*mgr, false);
    raw = mgr->make_term(f, args);
  }
  if (raw != simp) {
    nosimpl_map[raw] = simp;
  }
  return raw;
}

// ---- path interpolants ----

const Term_* Interpolator::path_to_term(const Path* p) {
  // A path counts only through its two ends: a to s, s to b gives a = b. The empty path is
  // trivially true, and Boolean ends are joined by iff.
  if (p->empty()) {
    return mgr->get_true_term();
  }
  const Term_* s = p->front().first;
  const Term_* t = p->back().second;
  if (s->get_symbol()->get_output_type() == mgr->get_bool_type()) {
    return mgr->make_iff(s, t);
  }
  return make_interface_equality(mgr, s, t);
}

Interpolator::Factorization* Interpolator::find_in_factorization_cache(const Path* p) {
  auto it = factorization_cache.find(p);
  return it == factorization_cache.end() ? nullptr : it->second;
}

// Returns an empty entry for the caller to fill. The new object is allocated before the slot is
// touched, so a failure there leaves the cache unchanged; an old entry is freed together with its
// segment copies.
Interpolator::Factorization* Interpolator::store_in_factorization_cache(const Path* p) {
  auto owned = std::make_unique<Factorization>();
  Factorization*& slot = factorization_cache[p];
  if (slot) {
    for (auto& s : *slot) {
      delete s.first;
    }
    delete slot;
  }
  slot = owned.release();
  return slot;
}

Interpolator::PremiseSet* Interpolator::find_in_premise_cache(const Path* p) {
  auto it = premise_cache.find(p);
  return it == premise_cache.end() ? nullptr : it->second;
}

Interpolator::PremiseSet* Interpolator::store_in_premise_cache(const Path* p) {
  auto owned = std::make_unique<PremiseSet>();
  PremiseSet*& slot = premise_cache[p];
  delete slot;
  slot = owned.release();
  return slot;
}

void Interpolator::clear_factorization_cache() {
  for (auto& e : factorization_cache) {
    for (auto& s : *e.second) {
      delete s.first;
    }
    delete e.second;
  }
  factorization_cache.clear();
}

// Premise sets may point to segments owned by the factorizations, so this cache is not to be read
// once those are cleared.
void Interpolator::clear_premise_cache() {
  for (auto& e : premise_cache) {
    delete e.second;
  }
  premise_cache.clear();
}

// Cuts a path into maximal runs of one colour: edges coloured A, A, B give an A run of edges 0 and
// 1 and a B run of edge 2. A run covering the whole path has a null pointer instead of a copy, so
// readers test for size one before following it. An empty path has no runs.
const Interpolator::Factorization& Interpolator::get_factorization(EufItpGraph& g, Path* p) {
  if (Factorization* f = find_in_factorization_cache(p)) {
    return *f;
  }
  Factorization* f = store_in_factorization_cache(p);
  if (p->empty()) {
    return *f;
  }
  std::size_t start = 0;
  bool c = g.color((*p)[0]);
  auto run_copy = [p](std::size_t from, std::size_t to) {
    return new Path(p->begin() + static_cast<std::ptrdiff_t>(from), p->begin() + static_cast<std::ptrdiff_t>(to));
  };
  for (std::size_t k = 1; k < p->size(); ++k) {
    bool ck = g.color((*p)[k]);
    if (ck != c) {
      f->push_back({nullptr, c});
      f->back().first = run_copy(start, k);
      start = k;
      c = ck;
    }
  }
  if (start == 0) {
    f->push_back({nullptr, c});
  } else {
    f->push_back({nullptr, c});
    f->back().first = run_copy(start, p->size());
  }
  return *f;
}

// Finds the B paths that p rests on. A B path is its own premise, an A path collects the premises
// of its edges' argument paths, and a mixed path those of its runs. For the A edge f(a) to f(b)
// whose argument path a to b is coloured B, the result is that one path.
const Interpolator::PremiseSet& Interpolator::get_B_premise_set(EufItpGraph& g, Path* p) {
  if (PremiseSet* s = find_in_premise_cache(p)) {
    return *s;
  }
  std::vector<Path*> work{p};
  PremiseSet X;
  while (!work.empty()) {
    Path* q = work.back();
    if (find_in_premise_cache(q)) {
      work.pop_back();
      continue;
    }
    const Factorization& F = get_factorization(g, q);
    if (F.size() == 1 && F[0].second) {
      work.pop_back();
      store_in_premise_cache(q)->insert(q);
      continue;
    }
    X.clear();
    bool ready = true;
    // A missing set is scheduled and q is visited again later. What X has gathered by then is
    // thrown away, so nothing more is added once ready is false.
    auto take = [&](Path* r) {
      if (PremiseSet* s = find_in_premise_cache(r)) {
        if (ready) {
          for (Path* m : *s) {
            X.insert(m);
          }
        }
      } else {
        work.push_back(r);
        ready = false;
      }
    };
    if (F.size() == 1) {
      for (const EufItpEdge& e : *q) {
        if (const std::vector<Path*>* ps = g.parents_of(e)) {
          for (Path* r : *ps) {
            if (r) {
              take(r);
            }
          }
        }
      }
    } else {
      for (const auto& seg : F) {
        take(seg.first);
      }
    }
    if (ready) {
      work.pop_back();
      *store_in_premise_cache(q) = X;
    }
  }
  return *find_in_premise_cache(p);
}

// States what A contributes: the premises taken from B imply that the ends of p are equal. For
// f(a) to f(b) resting on a to b this is not (a = b) or f(a) = f(b).
const Term_* Interpolator::get_A_justification(EufItpGraph& g, Path* p) {
  const Term_* P = mgr->get_true_term();
  for (Path* r : get_B_premise_set(g, p)) {
    P = mgr->make_and(P, path_to_term(r));
  }
  const Term_* neg_P = mgr->make_not(P);
  return mgr->make_or(neg_P, path_to_term(p));
}

// Conjoins what B needs from A to derive p. A B path passes on the interpolants of its argument
// paths, a mixed path those of its runs, and an A path adds its justification to the interpolants
// of its B premises. If B derives f(a) = f(b) by congruence and A asserts a = b, the result
// amounts to a = b.
const Term_* Interpolator::get_B_interpolant(EufItpGraph& g, Path* p) {
  hsh::HashMap<Path*, const Term_*> M;
  std::vector<Path*> work{p};
  std::vector<const Term_*> L;
  while (!work.empty()) {
    Path* q = work.back();
    if (M.count(q)) {
      work.pop_back();
      continue;
    }
    const Factorization& F = get_factorization(g, q);
    L.clear();
    bool ready = true;
    auto take = [&](Path* r) {
      auto it = M.find(r);
      if (it != M.end()) {
        if (ready) {
          L.push_back(it->second);
        }
      } else {
        work.push_back(r);
        ready = false;
      }
    };
    const Term_* start = mgr->get_true_term();
    if (F.size() == 1 && F[0].second) {
      for (const EufItpEdge& e : *q) {
        if (const std::vector<Path*>* ps = g.parents_of(e)) {
          for (Path* r : *ps) {
            if (r) {
              take(r);
            }
          }
        }
      }
    } else if (F.size() == 1) {
      // Copied: computing the premises may add cache entries.
      std::vector<Path*> premises;
      for (Path* r : get_B_premise_set(g, q)) {
        premises.push_back(r);
      }
      for (Path* r : premises) {
        take(r);
      }
      if (ready) {
        start = get_A_justification(g, q);
      }
    } else {
      for (const auto& seg : F) {
        take(seg.first);
      }
    }
    if (ready) {
      work.pop_back();
      const Term_* t = start;
      for (const Term_* x : L) {
        t = mgr->make_and(t, x);
      }
      M[q] = t;
    }
  }
  return M[p];
}

// Used when the violated disequality belongs to A. The main path is cut at its first and last B
// edge: for the colours A, B, A, B, A, i is 1 and b is 3, so the prefix is edge 0, the middle
// edges 1 to 3 and the suffix edge 4.
const Term_* Interpolator::get_A_interpolant(EufItpGraph& g) {
  Path* pi = g.main_path;
  const std::size_t n = pi->size();
  std::size_t i = n;
  long b = -1;
  for (std::size_t k = 0; k < n; ++k) {
    if (g.color((*pi)[k])) {
      if (i == n) {
        i = k;
      }
      b = static_cast<long>(k);
    }
  }
  // The path begins and ends in B, so there is no prefix or suffix. The test of n matters: without
  // edges i is 0 and b is -1, which would equal n - 1.
  if (n > 0 && i == 0 && b == static_cast<long>(n) - 1) {
    return mgr->make_and(get_B_interpolant(g, pi), mgr->make_not(path_to_term(pi)));
  }
  // Without a B edge i and mid_end are both n, and the prefix is the whole path. If it has no B
  // premises either, the result amounts to false: A is contradictory by itself.
  const std::size_t mid_end = b < 0 ? i : static_cast<std::size_t>(b) + 1;
  auto at = [pi](std::size_t k) { return pi->begin() + static_cast<std::ptrdiff_t>(k); };
  // Kept alive until the caller empties the caches that key on them.
  auto prefix = std::make_unique<Path>(at(0), at(i));
  auto middle = std::make_unique<Path>(at(i), at(mid_end));
  auto suffix = std::make_unique<Path>(at(mid_end), at(n));
  const Term_* Bm = middle->empty() ? mgr->get_true_term() : get_B_interpolant(g, middle.get());
  const Term_* C = mgr->get_true_term();
  const Term_* E = mgr->get_true_term();
  for (Path* side : {prefix.get(), suffix.get()}) {
    if (side->empty()) {
      continue;
    }
    std::vector<Path*> premises;
    for (Path* r : get_B_premise_set(g, side)) {
      premises.push_back(r);
    }
    for (Path* r : premises) {
      C = mgr->make_and(C, get_B_interpolant(g, r));
      E = mgr->make_and(E, path_to_term(r));
    }
  }
  // The last part denies that the premises of the outer runs and the equality of the middle hold
  // together, because A could then complete the path and contradict its own disequality.
  const Term_* neg_E = mgr->make_not(E);
  const Term_* result =
      mgr->make_and(Bm, mgr->make_and(C, mgr->make_or(neg_E, mgr->make_not(path_to_term(middle.get())))));
  return result;
}

// ---- splitting mixed proofs ----

std::pair<EqProof*, EqProof*> Interpolator::split_mixed_proof(itp::TheoryAtomClassifier* c, EqProof* proof,
                                                              itp::EqItpMap& map) {
  // Rewrites a conflict proof over the halves of equalities split earlier, and splits its own atom
  // if that is mixed. An equality has to be in map before a proof that uses it as a hypothesis
  // comes in. A mixed atom gives an A and a B proof; otherwise the second is null. The caller owns
  // what is returned.
  set_classifier(c);
  constraints.clear();
  nosimpl_map.clear();
  const Term_* atom = nullptr;
  bool mixed = false;
  if (auto* n = dynamic_cast<EqNeq*>(proof)) {
    atom = n->atom;
    int s = classifier->classify(atom, false);
    if (s == itp::UNKNOWN) {
      throw error("UNKNOWN status returned by the classifier");
    }
    mixed = s == itp::AB_MIXED;
    if (mixed && !mgr->is_equality(atom->get_symbol())) {
      throw error("only equalities can be split");
    }
    // A pure atom that classify_atom does not know yet is registered with a side its term can
    // take, B being tried first.
    if (!mixed && classifier->classify_atom(atom) == itp::UNKNOWN) {
      if (classifier->is_B_colorable(s)) {
        classifier->add_B_atom(atom);
      } else {
        classifier->add_A_atom(atom);
      }
    }
    extract_constraints(n->proof, constraints);
  } else if (auto* v = dynamic_cast<EqNumericNeq*>(proof)) {
    extract_constraints(v->proof, constraints);
  } else {
    throw error("unkown proof step");
  }
  bool any_split = false;
  for (const Term_* k : constraints) {
    if (map.find(k)) {
      any_split = true;
      break;
    }
  }
  // With nothing to rewrite, the caller gets the same proof with one more reference, so it can
  // release the result as it would a new one.
  if (!mixed && !any_split) {
    return {static_cast<EqProof*>(proof::incref(proof)), nullptr};
  }

  CheckpointGuard checkpoint(split_solver);
  for (const Term_* k : constraints) {
    if (const itp::EqItpInfo* info = map.find(k)) {
      tell_unless_known(split_solver, info->A_term);
      tell_unless_known(split_solver, info->B_term);
      tell_unless_known(split_solver, info->C_term);
    } else {
      tell_unless_known(split_solver, k);
    }
  }
  for (const Term_* k : constraints) {
    if (const itp::EqItpInfo* info = map.find(k)) {
      // A hypothesis a = b that was split at m comes in as a = m and b = m.
      split_solver->push_constraint(info->A_term, info->C_term, true);
      split_solver->push_constraint(info->B_term, info->C_term, true);
    } else {
      split_solver->push_constraint(k, true);
    }
  }
  bool consistent = split_solver->check();
  if (atom) {
    tell_unless_known(split_solver, atom);
  }
  if (!consistent) {
    if (mixed) {
      throw error("unexpected conflict in splitting a proof");
    }
    // For a proof about two distinct values a conflict is the expected end: the hypotheses make
    // them equal again. Its proof replaces the given one.
    expl_buf.clear();
    bool negate_first = false;
    ProofHolder conflict(split_solver->get_conflict(expl_buf, negate_first));
    if (!dynamic_cast<EqNumericNeq*>(conflict.get())) {
      throw error("unexpected conflict in splitting a proof");
    }
    return {static_cast<EqProof*>(conflict.release()), nullptr};
  }
  if (!atom) {
    // The hypotheses with the halves of their split equalities no longer
    // make two values equal.
    throw error("unexpected conflict in splitting a proof");
  }
  ProofHolder r(split_solver->get_congruence_reason(proof->get_left(), proof->get_right(), expl_buf));
  if (!mixed) {
    auto* n = static_cast<EqNeq*>(proof);
    return {new EqNeq(atom, static_cast<EqProof*>(r.release()), n->right), nullptr};
  }
  EufItpGraph g1;
  EufItpGraph g2;
  make_graph(atom, static_cast<EqProof*>(r.get()), &g1);
  make_colored(g1, &g2);
  const Term_* u = atom->get_child(0);
  const Term_* v = atom->get_child(1);
  // x is to be the A side and y the B side, so the two change places if u is B-colourable.
  const Term_* x = u;
  const Term_* y = v;
  if (classifier->is_B_colorable(classifier->classify(u, true))) {
    x = v;
    y = u;
  }
  // The B-colourable term nearest to x along the main path: x equals it by
  // A reasoning, y by B reasoning.
  const Term_* m = nullptr;
  const Path& pi = *g2.main_path;
  auto b_colorable = [this](const Term_* t) { return classifier->is_B_colorable(classifier->classify(t, true)); };
  // The main path may run from x or towards x. It is followed from the end at x, so for x, s, y
  // with s shared m is s, and the halves are x = s and y = s.
  if (!pi.empty() && pi.front().first == x) {
    for (const EufItpEdge& e : pi) {
      if (b_colorable(e.second)) {
        m = e.second;
        break;
      }
    }
  } else {
    for (auto it = pi.rbegin(); it != pi.rend(); ++it) {
      if (b_colorable(it->first)) {
        m = it->first;
        break;
      }
    }
  }
  if (!m) {
    throw error("no shared term to split the proof at");
  }
  const Term_* eqA = make_interface_equality(mgr, x, m);
  const Term_* eqB = make_interface_equality(mgr, y, m);
  map.insert(atom, itp::EqItpInfo{x, y, m});
  // The middle term may have been made by make_colored and so be new to the closure; it needs a
  // node before a reason over it can be asked for.
  tell_unless_known(split_solver, m);
  ProofHolder rA(split_solver->get_congruence_reason(x, m, expl_buf));
  ProofHolder rB(split_solver->get_congruence_reason(y, m, expl_buf));
  auto* pa = new EqNeq(eqA, static_cast<EqProof*>(rA.release()), nullptr);
  auto* pb = new EqNeq(eqB, static_cast<EqProof*>(rB.release()), nullptr);
  // The halves may be new atoms. They are registered so that the classifier can place them when
  // they come back in another proof.
  classifier->add_A_atom(eqA);
  classifier->add_B_atom(eqB);
  return {pa, pb};
}

// ---- diagnostics ----

void Interpolator::dump_edge(const EufItpEdge& e, std::ostream& out) {
  out << "(" << mgr->to_shallow_str_literal(e.first) << " -- " << mgr->to_shallow_str_literal(e.second) << ")";
}

std::ostream& Interpolator::dump_path(const Path* p, std::ostream& out) {
  out << "[ ";
  if (p) {
    for (const EufItpEdge& e : *p) {
      dump_edge(e, out);
      out << " ";
    }
  }
  return out << "]";
}

void Interpolator::dump_graph(const EufItpGraph& g, std::ostream& out) {
  out << "BEGIN GRAPH\n";
  dump_path(g.main_path, out);
  out << "\nPARENTS\n";
  for (const auto& e : g.parents) {
    dump_edge(e.first, out);
    out << " := {\n";
    for (const Path* p : e.second) {
      out << "    ";
      dump_path(p, out);
      out << "\n";
    }
    out << "  }\n";
  }
  out << "EDGE COLORS\n";
  for (const auto& e : g.colors) {
    dump_edge(e.first, out);
    out << " " << (e.second ? "B" : "A") << "\n";
  }
  out << "END GRAPH" << std::endl;
}

std::string Interpolator::edge_to_str(const EufItpEdge& e) {
  std::ostringstream s;
  dump_edge(e, s);
  return s.str();
}

std::string Interpolator::path_to_str(const Path* p) {
  std::ostringstream s;
  dump_path(p, s);
  return s.str();
}

std::string Interpolator::graph_to_str(const EufItpGraph& g) {
  std::ostringstream s;
  dump_graph(g, s);
  return s.str();
}

void Interpolator::dump_proof(EqProof* proof, std::ostream& out) {
  do_dump_proof(proof, 0, out);
  out << std::endl;
}

// Prints the proof as a tree, one space deeper for each level. A step shared by several parents is
// written out again under each, so the text can be much larger than the proof.
void Interpolator::do_dump_proof(EqProof* proof, int depth, std::ostream& out) {
  out << std::string(static_cast<std::size_t>(depth > 0 ? depth : 0), ' ');
  if (!proof) {
    out << "(REFL)";
    return;
  }
  auto R = [this](const Term_* t) { return mgr->to_shallow_str_literal(t); };
  auto sides = [&](const char* tag) {
    out << "(" << tag << ": <" << R(proof->get_left()) << " : " << R(proof->get_right()) << ">";
  };
  if (auto* h = dynamic_cast<EqHyp*>(proof)) {
    out << "(EQHYP: (= " << R(h->get_left()) << " " << R(h->get_right()) << "))";
  } else if (auto* t = dynamic_cast<EqTrans*>(proof)) {
    sides("EQTRANS");
    for (EqProof* s : t->steps) {
      out << "\n";
      do_dump_proof(s, depth + 1, out);
    }
    out << ")";
  } else if (auto* c = dynamic_cast<EqCongr*>(proof)) {
    sides("EQCONGR");
    for (EqProof* a : c->args) {
      out << "\n";
      do_dump_proof(a, depth + 1, out);
    }
    out << ")";
  } else if (auto* n = dynamic_cast<EqNeq*>(proof)) {
    sides("EQNEQ");
    out << "\n";
    do_dump_proof(n->proof, depth + 1, out);
    out << ")";
  } else if (auto* v = dynamic_cast<EqNumericNeq*>(proof)) {
    sides("EQNUMNEQ");
    out << "\n";
    do_dump_proof(v->proof, depth + 1, out);
    out << ")";
  } else {
    out << "(UNKNOWN: " << static_cast<const void*>(proof) << ")";
  }
  out.flush();
}

namespace {

// Writes text into a file that must not exist yet; a link in its place is
// refused, not followed.
bool write_new_file(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  std::size_t done = 0;
  // A write may take only part of the text, so the loop goes on from done and repeats a call
  // interrupted by a signal. On failure a partly written file stays in place.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some write errors surface only at close, so its result counts.
  return ::close(fd) == 0;
}

}  // namespace

// Writes one formula joining the A literals with the negated interpolant and one joining the B
// literals with the interpolant; for a correct interpolant both are unsatisfiable. The classifier
// has to be set by an earlier call.
bool Interpolator::debug_dump_interpolation_check(EqProof* proof, const Term_* itp, const std::string& dir) {
  hsh::HashSet<const Term_*> H;
  if (auto* n = dynamic_cast<EqNeq*>(proof)) {
    extract_constraints(n->proof, H);
    H.insert(mgr->make_not(n->atom));
  } else if (auto* v = dynamic_cast<EqNumericNeq*>(proof)) {
    extract_constraints(v->proof, H);
  }
  const Term_* A = mgr->get_true_term();
  const Term_* B = mgr->get_true_term();
  for (const Term_* l : H) {
    const Term_* atom = l;
    while (atom->get_symbol() == mgr->get_not_symbol()) {
      atom = atom->get_child(0);
    }
    int s = classifier->classify_atom(atom);
    // B is tried first, as in the colouring of the graph, so a literal that fits both sides goes
    // to B.
    if (classifier->is_B_colorable(s)) {
      B = mgr->make_and(B, l);
    } else if (classifier->is_A_colorable(s)) {
      A = mgr->make_and(A, l);
    }
  }
  // Both files of one call share the number: 7 gives euf_a_imp_itp.007.smt and
  // euf_b_and_itp.007.smt.
  const int n = counter++;
  char num[16];
  std::snprintf(num, sizeof num, "%03d", n);
  bool ok = true;
  const std::pair<const char*, const Term_*> files[] = {
      {"euf_a_imp_itp.", mgr->make_and(A, mgr->make_not(itp))},
      {"euf_b_and_itp.", mgr->make_and(B, itp)},
  };
  for (const auto& f : files) {
    std::ostringstream text;
    SmtLib1TermPrinter printer(mgr, nullptr, "QF_UF", "");
    printer.print_formula(text, f.second);
    std::string path = dir.empty() ? std::string(".") : dir;
    path.append("/").append(f.first).append(num).append(".smt");
    // The write stands before the old value of ok, so the second file is still written when the
    // first has failed.
    ok = write_new_file(path, text.str()) && ok;
  }
  return ok;
}

}  // namespace zolt::euf
