// The sequential simplifier: pass selection, the model copy with latch
// substitution, ternary-simulation, structural-merge and Van Eijk passes,
// temporal decomposition and counterexample completion.
#include "aig/simplification/seqsimpl.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>

#include "aig/engines/bmc/bmc.h"
#include "aig/cnf/cnf.h"
#include "aig/model/coi.h"
#include "aig/graph/miscutils.h"
#include "aig/sat/satsolver.h"
#include "aig/model/tsim.h"
#include "aig/model/unroll.h"

namespace brenlox {

namespace {

// In a variable node the `left` field holds the variable's index, so this is valid for inputs and
// latches but not for AND nodes, whose `left` is a child literal. Callers pass negated literals
// too, and the sign plays no part.
int var_index(Aig v) { return int(int64_t(AigManager::get_node(v)->left)); }

// The map is keyed by positive literals, so the sign is taken off for the lookup and put back on
// the result: with map[a] = !b, translating !a gives b. A result of 0 means the node has no image,
// which callers building nodes must check for.
Aig translate(const SeqSimpl::Subst& map, Aig x) {
  const auto it = map.find(AigManager::positive(x));
  if (it == map.end()) return 0;
  return AigManager::is_negated(x) ? AigManager::aig_not(it->second) : it->second;
}

// Replaces `m` by its cone of influence over all properties and the
// constraint.
void reduce_to_coi(Model& m) {
  // The reduced model is copied out through `fresh` before `m` is overwritten, because `coi` was
  // built on `m` itself.
  Coi coi(&m);
  Model* r = coi.simplify({});
  Model fresh(nullptr);
  r->copy_to(fresh);
  fresh.transfer_to(m);
}

// Orders AIG nodes by id, polarity ignored.
struct AigLess {
  // As the key order of `Classes`, this makes walks over the classes follow node ids.
  bool operator()(Aig a, Aig b) const { return AigManager::get_id(a) < AigManager::get_id(b); }
};

}  // namespace

// Both invariants start as true and live in the loaded model's manager. The passes strengthen them
// by conjunction through add_invariant.
SeqSimpl::SeqSimpl(const Options& o, Model* m)
    : opts(o), model(m), simpl_model(nullptr), verb(o.verb), td_max(o.simpl_td), td_min(o.simpl_td_min) {
  simpl_invar = model->aigmgr()->aig_true();
  simpl_ind_invar = simpl_invar;
}

// `map` is both input and output. On entry it maps latches to replacement literals of `src`; on
// return it maps the positive nodes of `src` to literals of `dst`. A caller that still needs the
// substitution must use it before the call. `init_values`, when given, runs parallel to
// src->statevars() and overrides the stored initial values; `props` likewise overrides the
// properties.
void SeqSimpl::copy_with_subst(Model* src, Model* dst, Subst& map, const AigList* init_values,
                               const std::vector<Property>* props) {
  AigManager& s = *src->aigmgr();
  AigManager& d = *dst->aigmgr();
  const Subst replacements = map;
  map.clear();
  map[s.aig_true()] = d.aig_true();
  for (const Aig x : src->inputs()) {
    const Aig v = d.aig_var(var_index(x));
    // Variables keep their index across the copy. var_index lookups between models, such as those
    // in the Van Eijk pass and in get_trace, depend on this.
    dst->add_aiger_input(v);
    map[x] = v;
  }
  for (const Aig l : src->statevars()) {
    const auto it = replacements.find(l);
    Aig t = d.aig_var(var_index(l));
    if (it != replacements.end()) {
      const Aig r = it->second;
      if (r == s.aig_true()) {
        t = d.aig_true();
      } else if (r == s.aig_false()) {
        t = d.aig_false();
      } else {
        // A replacement is taken as it stands and not looked up again: with b -> a and c -> b,
        // readers of c would get b, not a. Substitutions should therefore point at latches that
        // are not replaced themselves.
        t = d.aig_var(var_index(r));
        if (AigManager::is_negated(r)) t = AigManager::aig_not(t);
      }
    }
    map[l] = t;
  }
  // Carrying the counter over keeps variables created later in `dst` from colliding with the
  // copied indices.
  dst->set_next_var(src->next_var());
  for (const Aig n : s.and_nodes()) {
    const AigManager::Aig_* node = AigManager::get_node(n);
    const Aig a = translate(map, node->left), b = translate(map, node->right);
    // A node over a variable that is neither an input nor a latch has no image and is left out,
    // and so is whatever is built on it. Children must come before their parents in and_nodes()
    // for one pass to be enough.
    if (a != 0 && b != 0) map[n] = d.aig_and(a, b);
  }
  const AigList& sv = src->statevars();
  for (std::size_t i = 0; i < sv.size(); ++i) {
    const Aig init = init_values != nullptr ? (*init_values)[i] : src->init_value(sv[i]);
    Aig aig_var_sv = d.aig_var(var_index(sv[i]));
    Aig translate_map = translate(map, init);
    // A replaced latch is still added under its own variable, with its translated next-state
    // function; just its readers have moved to the replacement. reduce_to_coi can then drop it.
    dst->add_aiger_latch(aig_var_sv, translate_map, translate(map, src->next_value(sv[i])));
  }
  for (const Property& p : props != nullptr ? *props : src->properties()) {
    dst->add_aiger_property(translate(map, p.lit), p.kind);
    if (const FairnessList* f = p.get_fairness()) {
      FairnessList g;
      for (const auto& [fl, seen] : *f) {
        Aig translate_fl = translate(map, fl);
        // A zero second component means it is not set, so it stays 0 rather than being looked up.
        g.emplace_back(translate_fl, seen != 0 ? translate(map, seen) : 0);
      }
      dst->properties().back().set_fairness(g);
    }
  }
  dst->set_aiger_constraint(translate(map, src->constraint()));
}

// `f` belongs to the manager of `src` while the invariant belongs to the loaded model's, so it is
// imported before the two are conjoined.
void SeqSimpl::add_invariant(Aig& invar, Model& src, Aig f) {
  AigManager& m = *model->aigmgr();
  invar = m.aig_and(invar, m.import(f, *src.aigmgr()));
}

// Builds the conjunction of l <-> subst[l] in the manager of `src`. Walking the latches in model
// order, not the map, keeps the order of node creation fixed.
Aig SeqSimpl::equalities(Model& src, const Subst& subst) {
  AigManager& m = *src.aigmgr();
  Aig c = m.aig_true();
  for (const Aig l : src.statevars()) {
    const auto it = subst.find(l);
    if (it != subst.end()) c = m.aig_and(c, m.aig_iff(l, it->second));
  }
  return c;
}

// Bit 1 of opts.simpl selects ternary simulation and bit 2 the Van Eijk pass. A null `depth`, as
// passed by td(), switches Van Eijk off: a value of 3 then runs ternary simulation alone, and 2
// makes a plain copy. `dst` is filled on each path, and the result tells whether it was
// simplified.
bool SeqSimpl::do_model_simplification(Model& src, Model& dst, int* depth) {
  const int s = opts.simpl;
  if (depth != nullptr && (s & 2) != 0) {
    if ((s & 1) != 0) {
      Model tmp(nullptr);
      const bool a = do_simpl_tsim(src, tmp, depth);
      // The second pass is called in its own statement because it fills `dst`; folded into `a ||
      // ...` it would be skipped whenever the first pass succeeded.
      const bool b = do_simpl_vaneijk(tmp, dst);
      return a || b;
    }
    return do_simpl_vaneijk(src, dst);
  }
  if ((s & 1) != 0) return do_simpl_tsim(src, dst, depth);
  src.copy_to(dst);
  return false;
}

Model* SeqSimpl::simplify() {
  // Stays -1 unless ternary simulation finds a substitution, and compute_td_depth then falls back
  // on the minimum depth alone.
  int d = -1;
  Model m(nullptr);
  changed = do_model_simplification(*model, m, &d);
  td_depth = compute_td_depth(d);
  if (changed) {
    m.transfer_to(simpl_model);
  } else {
    Model fresh(nullptr);
    Subst empty;
    copy_with_subst(model, &fresh, empty);
    fresh.transfer_to(simpl_model);
  }
  if (changed && verb > 0) {
    std::cout << "seqsimpl: (" << model->statevars().size() << ", " << model->inputs().size() << ") -> ("
              << simpl_model.statevars().size() << ", " << simpl_model.inputs().size() << ")" << std::endl;
  }
  // The returned model is a member of this object, so it lives no longer than the simplifier does.
  return &simpl_model;
}

// ------------------------------------------------------------ the passes

bool SeqSimpl::do_simpl_tsim(Model& src, Model& dst, int* depth) {
  TSim sim(&src, verb);
  sim.simulate(opts.tsim_abstract_after);
  std::vector<std::vector<bool>> bits;
  sim.extract_concrete_states(&bits);
  Subst subst;
  int constants = 0, equivalences = 0;
  const AigList& sv = src.statevars();
  // Constant latches are handled first and leave the loop even when find_constants is off, so they
  // are not tried as equivalences. Two other latches count as equal when their values agree over
  // all the extracted states.
  for (std::size_t i = 0; i < sv.size(); ++i) {
    const Aig c = sim.is_const(sv[i]);
    if (c != 0) {
      if (find_constants) {
        subst[sv[i]] = c;
        ++constants;
        latches_substituted = true;
      }
      continue;
    }
    if (bits[i].empty() || !find_equivalences) continue;
    for (std::size_t j = 0; j < i; ++j) {
      // The count check keeps replaced latches from serving as representatives. If a, b and c
      // share the bits 0110, b maps to a, and c maps to a as well, not to b.
      if (!bits[j].empty() && bits[j] == bits[i] && subst.count(sv[j]) == 0) {
        subst[sv[i]] = sv[j];
        ++equivalences;
        latches_substituted = true;
        break;
      }
    }
  }
  if (subst.empty()) {
    Subst empty;
    copy_with_subst(&src, &dst, empty);
    return false;
  }
  if (verb > 0) {
    std::cout << "tsim: found " << constants << " constants and " << equivalences << " latch equivalences" << std::endl;
  }
  // Both invariants are taken before copy_with_subst, which overwrites `subst` with the full
  // translation map.
  add_invariant(simpl_ind_invar, src, sim.get_reached(&subst));
  add_invariant(simpl_invar, src, equalities(src, subst));
  Model m(nullptr);
  copy_with_subst(&src, &m, subst);
  // Merging two latches can make the next-state functions of others identical, so this runs until
  // nothing more merges. The cone reduction has to come first in each round: a merged latch left
  // in the model would still have the same next state as its representative and be found again
  // without end.
  while (true) {
    reduce_to_coi(m);
    Model m2(nullptr);
    if (!merge_equivalent_latches(&m, &m2)) break;
    m2.transfer_to(m);
  }
  m.transfer_to(dst);
  if (depth != nullptr) *depth = sim.get_cycle_start();
  return true;
}

// Structural merge: two latches are equal if their next-state literals are identical and their
// initial values agree, and complementary if both are complemented. Latches that start at a
// constant and keep it become that constant. Returns false and leaves `dst` untouched when nothing
// is found.
bool SeqSimpl::merge_equivalent_latches(Model* src, Model* dst) {
  AigManager& g = *src->aigmgr();
  std::unordered_map<Aig, Aig> by_next;
  Subst subst;
  for (const Aig l : src->statevars()) {
    const Aig i = src->init_value(l), n = src->next_value(l);
    if (i == g.aig_true() && n == g.aig_true()) {
      subst[l] = g.aig_true();
      latches_substituted = true;
      continue;
    }
    if (i == g.aig_false() && n == g.aig_false()) {
      subst[l] = g.aig_false();
      latches_substituted = true;
      continue;
    }
    const Aig key = AigManager::positive(n);
    const auto it = by_next.find(key);
    if (it == by_next.end()) {
      // Stored is the latch literal whose next state is the positive key: a latch a with next
      // state !x is entered as !a under x.
      by_next[key] = AigManager::is_negated(n) ? AigManager::aig_not(l) : l;
      continue;
    }
    const Aig c = it->second;
    const Aig cl = AigManager::positive(c);
    const Aig ci = src->init_value(cl);
    // Equal signs mean equal next states, and the initial values must then match too. If a has
    // next state x and starts at 0, while b has !x and starts at 1, the other branch applies and b
    // becomes !a. Without the initial-value test, latches that differ in the first step would be
    // merged.
    if (AigManager::is_negated(c) == AigManager::is_negated(n) && i == ci) {
      subst[l] = cl;
      latches_substituted = true;
    } else if (AigManager::is_negated(c) != AigManager::is_negated(n) && i == AigManager::aig_not(ci)) {
      subst[l] = AigManager::aig_not(cl);
      latches_substituted = true;
    }
  }
  if (subst.empty()) return false;
  if (verb > 0) std::cout << "seqsimpl: found " << subst.size() << " latch equivalences" << std::endl;
  // Built before the copy, while `subst` still holds latch replacements.
  const Aig eq = equalities(*src, subst);
  add_invariant(simpl_invar, *src, eq);
  add_invariant(simpl_ind_invar, *src, eq);
  copy_with_subst(src, dst, subst);
  return true;
}

namespace {

typedef std::map<Aig, AigList, AigLess> Classes;

// Inverts the candidate map into classes keyed by representative, moving the sign onto the member:
// an entry t -> !r puts !t into the class of r, so the members of a class are literals assumed
// equal. Returns true when no class has two members, which leaves nothing to merge.
bool get_equivalence_classes(const std::vector<std::pair<Aig, Aig>>& map, Classes& classes) {
  classes.clear();
  for (const auto& [l, r] : map) {
    classes[AigManager::positive(r)].push_back(AigManager::is_negated(r) ? AigManager::aig_not(l) : l);
  }
  bool trivial = true;
  for (auto& [k, members] : classes) {
    // The first member becomes the representative of its group, so sorting makes that choice
    // independent of insertion order.
    std::sort(members.begin(), members.end(), aig_lt);
    trivial = trivial && members.size() < 2;
  }
  return trivial;
}

// The candidate map as an insertion-ordered list, so that classes are
// rebuilt in a fixed order.
struct Candidates {
  std::vector<std::pair<Aig, Aig>> entries;
  std::unordered_map<Aig, std::size_t> pos;
  void set(Aig l, Aig r) {
    const auto it = pos.find(l);
    if (it == pos.end()) {
      pos[l] = entries.size();
      entries.emplace_back(l, r);
    } else {
      // An update keeps the entry's original position, so refining the classes does not disturb
      // the order.
      entries[it->second].second = r;
    }
  }
};

// Clamped at zero, so that the clock difference is not reported as negative.
double elapsed_since(double start) { return std::max(0.0, get_cpu_time_sec() - start); }

}  // namespace

// Finds latch equivalences by induction. Latches with equal or complementary constant initial
// values start in one class, random simulation splits the classes cheaply, and then rounds of
// next-state comparison refine them until they hold. A class is used once no round splits any
// class, so stopping early proves nothing.
bool SeqSimpl::do_simpl_vaneijk(Model& src, Model& dst) {
  const double start = get_cpu_time_sec();
  // Copying up front means that each early return, and the iteration limit, leaves `dst` as a
  // valid unsimplified model.
  src.copy_to(dst);
  AigManager& g = *dst.aigmgr();
  const AigList& sv = dst.statevars();
  AigList t_latches, f_latches;
  Candidates cand;
  for (const Aig l : sv) {
    const Aig i = dst.init_value(l);
    if (i == g.aig_true()) {
      t_latches.push_back(l);
    } else if (i == g.aig_false()) {
      f_latches.push_back(l);
    } else {
      // A latch without a constant initial value is its own representative and shares its class
      // with no other latch, since there is no base case for an equality.
      cand.set(l, l);
    }
  }
  if (t_latches.empty() && f_latches.empty()) {
    if (verb > 1) std::cout << "vaneijk: no simplification possible" << std::endl;
    return false;
  }
  if (!f_latches.empty()) {
    const Aig r = f_latches[0];
    // The complement makes all members of the class start at 0: with f starting at 0 and t at 1,
    // the class of f holds f and !t.
    for (const Aig l : t_latches) cand.set(l, AigManager::aig_not(r));
    for (const Aig l : f_latches) cand.set(l, r);
  } else {
    for (const Aig l : t_latches) cand.set(l, t_latches[0]);
  }
  Classes classes;
  if (get_equivalence_classes(cand.entries, classes)) {
    if (verb > 1) std::cout << "vaneijk: reached trivial eq classes" << std::endl;
    return false;
  }
  if (verb > 1) std::cout << "vaneijk: refining initial eq classes with random simulation" << std::endl;
  {
    // 64 runs per word; words by node id.
    std::vector<uint64_t> words(std::size_t(g.next_id()) + 1, 0);
    std::vector<uint64_t> state;
    // Each latch starts with the same value in all 64 runs; the runs come apart through their
    // random inputs.
    for (const Aig l : sv) state.push_back(dst.init_value(l) == g.aig_true() ? ~uint64_t(0) : 0);
    uint64_t seed = uint64_t(uint32_t(opts.seed));
    // A 48-bit linear congruential generator that yields the upper 32 bits of its state. Keeping
    // it local makes the refinement depend on opts.seed alone.
    auto draw = [&seed]() {
      seed = (seed * 0x5DEECE66DULL + 11) & ((uint64_t(1) << 48) - 1);
      const uint64_t d = (seed >> 16) & 0xFFFFFFFFULL;
      return d == 0xFFFFFFFFULL ? uint64_t(0) : d;
    };
    auto word = [&words](Aig l) {
      const uint64_t w = words[std::size_t(AigManager::get_id(l))];
      return AigManager::is_negated(l) ? ~w : w;
    };
    const std::vector<Aig> ands = g.and_nodes();
    for (int step = 0; step < 100; ++step) {
      std::vector<uint64_t> in;
      for (std::size_t i = 0; i < dst.inputs().size(); ++i) {
        // The two draws are separate statements because the operands of `|` have no fixed
        // evaluation order, and a seed must give the same words each time.
        const uint64_t d1 = draw(), d2 = draw();
        in.push_back((d1 << 32) | d2);
      }
      words[std::size_t(AigManager::get_id(g.aig_true()))] = ~uint64_t(0);
      for (std::size_t i = 0; i < sv.size(); ++i) words[std::size_t(AigManager::get_id(sv[i]))] = state[i];
      for (std::size_t i = 0; i < in.size(); ++i) words[std::size_t(AigManager::get_id(dst.inputs()[i]))] = in[i];
      for (const Aig n : ands) {
        const AigManager::Aig_* node = AigManager::get_node(n);
        words[std::size_t(AigManager::get_id(n))] = word(node->left) & word(node->right);
      }
      // The next states are all computed before any is written back. In a shift register where b
      // takes a's value, updating in place could hand b the new value of a.
      for (std::size_t i = 0; i < sv.size(); ++i) state[i] = word(dst.next_value(sv[i]));
      for (std::size_t i = 0; i < sv.size(); ++i) words[std::size_t(AigManager::get_id(sv[i]))] = state[i];
      for (const auto& [key, members] : classes) {
        std::map<uint64_t, AigList> groups;
        // Members stay together only if their words agree in all 64 runs; one differing bit is a
        // real counterexample to the equality. `classes` is not changed during this walk, just
        // `cand`, from which the classes are rebuilt afterwards.
        for (const Aig m : members) groups[word(m)].push_back(m);
        for (const auto& [w, grp] : groups) {
          const Aig first = grp[0];
          for (const Aig m : grp) {
            cand.set(AigManager::positive(m), AigManager::is_negated(m) ? AigManager::aig_not(first) : first);
          }
        }
      }
      if (get_equivalence_classes(cand.entries, classes)) {
        if (verb > 1) {
          std::cout << "vaneijk: reached trivial eq classes" << std::endl;
          std::cout << std::fixed << std::setprecision(3) << "vaneijk: init time: " << elapsed_since(start)
                    << std::endl;
        }
        return false;
      }
    }
  }
  if (verb > 1) {
    std::cout << "vaneijk: starting from " << classes.size() << " eq classes" << std::endl;
    std::cout << std::fixed << std::setprecision(3) << "vaneijk: init time = " << elapsed_since(start) << std::endl;
  }
  int pair_checks = 0, good = 0;
  double sat_time = 0;
  bool sat_enabled = opts.simpl_ve_sat != 0;
  bool result = false;
  // One round assumes all candidate equalities in the current state, by merging them in `reduced`,
  // and compares the next states of each class under that assumption. Since members also agree
  // initially, a round without a split completes the induction. After a split the assumption was
  // too strong, and the next round starts again from the finer classes.
  for (int k = 0;; ++k) {
    if (opts.simpl_ve_max_iter > 0 && k == opts.simpl_ve_max_iter) {
      if (verb > 1) std::cout << "vaneijk: reached iteration limit " << k << std::endl;
      break;
    }
    Model reduced(nullptr);
    Subst map;
    for (const auto& [l, r] : cand.entries) map[l] = r;
    copy_with_subst(&dst, &reduced, map);
    // With opts.simpl_ve_sat at 0 or 1 the limit follows the model size up to a cap: 40 inputs and
    // 300 latches give 300, 5000 latches give 1000.
    const unsigned long limit =
        opts.simpl_ve_sat <= 1 ? std::min<unsigned long>(std::max(dst.inputs().size(), dst.statevars().size()), 1000)
                               : 0;
    std::unique_ptr<SatSolver> solver;
    std::unique_ptr<CnfConv> conv;
    if (sat_enabled) {
      solver.reset(SatSolverFactory::get(opts.solver)->new_satsolver(false));
      conv = std::make_unique<CnfConv>(reduced.aigmgr(), solver.get(), false, false);
    }
    AigManager& rg = *reduced.aigmgr();
    bool split = false;
    const Classes current = classes;
    for (const auto& [key, members] : current) {
      // Grouped by the exact next-state literal: members whose next states
      // are complementary must not share a group (they would be merged as
      // equal, and their group would never split again).
      std::vector<std::pair<Aig, AigList>> gl;
      for (const Aig m : members) {
        // The lookup by index works for merged latches too, as copy_with_subst keeps each latch
        // and its next-state function. The sign of the member is applied to the next state, so
        // complemented members compare correctly.
        Aig n = reduced.next_value(rg.aig_var(var_index(m)));
        if (AigManager::is_negated(m)) n = AigManager::aig_not(n);
        auto it = std::find_if(gl.begin(), gl.end(), [n](const std::pair<Aig, AigList>& e) { return e.first == n; });
        if (it == gl.end()) {
          gl.emplace_back(n, AigList{m});
        } else {
          it->second.push_back(m);
        }
      }
      std::stable_sort(gl.begin(), gl.end(), [](const std::pair<Aig, AigList>& a, const std::pair<Aig, AigList>& b) {
        return AigManager::get_id(a.first) < AigManager::get_id(b.first);
      });
      for (std::size_t a = 0; a < gl.size() && sat_enabled; ++a) {
        for (std::size_t b = a + 1; b < gl.size() && sat_enabled; ++b) {
          ++pair_checks;
          if (gl[b].second.empty()) continue;
          const double t0 = get_cpu_time_sec();
          // Both cones are clausified before the push, so their clauses stay outside the scope
          // that the pop discards, while the pair's two clauses live for this query alone.
          const SatLit x = conv->clausify(gl[a].first), y = conv->clausify(gl[b].first);
          solver->push();
          // Together the two clauses say that x and y differ, so an unsatisfiable answer proves
          // the next states equal.
          solver->add_clause({x, y});
          solver->add_clause({-x, -y});
          const SatValue r = solver->solve_approx({}, limit);
          solver->pop();
          sat_time += elapsed_since(t0);
          // Anything but a proof of equality, including a solver that gave up at the limit, leaves
          // the groups apart. That can cost a merge but cannot produce a wrong one.
          if (r == SAT_FALSE) {
            ++good;
            gl[a].second.insert(gl[a].second.end(), gl[b].second.begin(), gl[b].second.end());
            gl[b].second.clear();
          }
          // Once the budget is spent, SAT stays off for this round and all later ones. Refinement
          // goes on with identical next-state literals as the sole evidence of equality, which is
          // weaker but still valid.
          if (opts.simpl_ve_sat_max_calls != 0 && pair_checks >= opts.simpl_ve_sat_max_calls) {
            conv.reset();
            solver.reset();
            sat_enabled = false;
          }
        }
      }
      int nonempty = 0;
      for (const auto& [n, grp] : gl) {
        if (grp.empty()) continue;
        ++nonempty;
        const Aig first = grp[0];
        for (const Aig m : grp) {
          // Each remaining group gets its first member as representative. For a negated member !t
          // the sign moves over, so t maps to the complement of that member.
          cand.set(AigManager::positive(m), AigManager::is_negated(m) ? AigManager::aig_not(first) : first);
        }
      }
      split = split || nonempty > 1;
    }
    conv.reset();
    solver.reset();
    if (!split) {
      // The classes are inductive: the equivalences go into the
      // simplification invariant, then the classes are merged.
      Subst proved;
      for (const auto& [l, r] : cand.entries) {
        if (r != l) proved[l] = r;
      }
      // The equalities are built over the latches of `dst`, so this has to happen before `dst` is
      // replaced below.
      const Aig eq = equalities(dst, proved);
      add_invariant(simpl_invar, dst, eq);
      add_invariant(simpl_ind_invar, dst, eq);
      if (!proved.empty()) latches_substituted = true;
      Model merged(nullptr);
      // `reduced` already has the proved equalities substituted; this pass picks up constants and
      // structural duplicates that the substitution exposed.
      if (merge_equivalent_latches(&reduced, &merged)) merged.transfer_to(reduced);
      reduce_to_coi(reduced);
      Model fresh(nullptr);
      reduced.transfer_to(fresh);
      fresh.transfer_to(dst);
      result = true;
      break;
    }
    if (get_equivalence_classes(cand.entries, classes)) {
      if (verb > 1) std::cout << "vaneijk: reached trivial eq classes" << std::endl;
      break;
    }
    if (verb > 1) std::cout << "vaneijk: refined to " << classes.size() << " eq classes" << std::endl;
  }
  if (verb > 1) {
    std::cout << std::fixed << std::setprecision(3) << "vaneijk: sat_eq_calls/good = " << pair_checks << "/" << good
              << ", time = " << sat_time << std::endl;
    std::cout << "vaneijk: total time = " << elapsed_since(start) << std::endl;
  }
  return result;
}

// ----------------------------------------------- temporal decomposition

int SeqSimpl::compute_td_depth(int d) const {
  // Without an upper bound or a known cycle start, just the minimum can set a depth, and -1 means
  // no decomposition. Otherwise the depth is d capped by td_max and then raised to td_min, which
  // wins over the cap. With td_max 10 and td_min 3, d = 7 gives 7, d = 15 gives 10 and d = 2 gives
  // 3.
  if (td_max <= 0 || d < 0) return td_min > 0 ? td_min : -1;
  const int e = std::min(td_max, d);
  if (td_min > e) return td_min;
  return e > 0 ? e : -1;
}

// Accepts the result when the share of latches left, in percent, is below opts.simpl_td_factor:
// with a factor of 90, going from 200 latches to 150 (75) passes and to 190 (95) does not. A model
// without latches has nothing to gain.
bool SeqSimpl::check_td_factor(const Model& before, const Model& after) const {
  const std::size_t n = before.statevars().size();
  if (n == 0) return false;
  const double r = double(after.statevars().size()) / double(n) * 100.0;
  return double(opts.simpl_td_factor) > r;
}

Model* SeqSimpl::td() {
  if (td_depth <= 0) return &simpl_model;
  Model backup(nullptr);
  Subst empty;
  // do_temporal_decomposition rewrites simpl_model in place, so the state to return to must be
  // saved first.
  copy_with_subst(&simpl_model, &backup, empty);
  // What the re-simplification of the decomposed model adds to the
  // invariants holds only from the cut-off depth on: a revert takes it back.
  const Aig invar = simpl_invar, ind_invar = simpl_ind_invar;
  if (!do_temporal_decomposition(simpl_model, td_depth)) return &simpl_model;
  Model m2(nullptr);
  do_model_simplification(simpl_model, m2, nullptr);
  // Decomposition keeps all latches, so simpl_model still has the latch count from before it, and
  // the comparison measures the whole gain.
  if (check_td_factor(simpl_model, m2)) {
    td_applied = true;
    if (verb > 0) {
      std::cout << "tdecomp: (" << simpl_model.statevars().size() << ", " << simpl_model.inputs().size() << ") -> ("
                << m2.statevars().size() << ", " << m2.inputs().size() << ")" << std::endl;
    }
    m2.transfer_to(simpl_model);
  } else {
    if (verb > 0) std::cout << "tdecomp: no improvement found, reverting original model" << std::endl;
    td_depth = 0;
    simpl_invar = invar;
    simpl_ind_invar = ind_invar;
    backup.transfer_to(simpl_model);
  }
  return &simpl_model;
}

// Moves the start of the model forward by n cycles: the latches get their values at cycle n as
// initial values, expressed over new inputs that stand for the inputs and free initial values of
// the skipped cycles.
bool SeqSimpl::do_temporal_decomposition(Model& m, int depth) {
  const int n = compute_td_depth(depth);
  if (n < 1) return false;
  if (verb > 0) std::cout << "tdecomp: unrolling " << n << " cycles" << std::endl;
  // Variables from this index on are made by the unrolling and are turned into inputs once it is
  // done.
  const int first_new = m.next_var();
  AigList init_values;
  std::vector<Property> props;
  {
    ModelUnroll u(&m, false);
    AigManager& g = *m.aigmgr();
    for (const Aig l : m.statevars()) {
      const Aig iv = m.init_value(l);
      if (iv == g.aig_true() || iv == g.aig_false()) {
        u.seed(l, 0, iv);
      } else {
        // A latch with no constant initial value gets a fresh variable at cycle 0, so that its
        // starting value in the prefix stays free and separate from the latch variable, which now
        // belongs to the shifted model.
        u.seed(l, 0, g.aig_var(m.new_var()));
      }
    }
    for (const Aig x : m.inputs()) u.seed(x, 0, g.aig_var(m.new_var()));
    for (const Aig l : m.statevars()) init_values.push_back(u.unroll(l, n));
    const Aig c = m.constraint();
    // The constraint must also hold in the skipped cycles; otherwise the new initial states would
    // include some that no constrained run reaches.
    for (int k = 0; k <= n; ++k) m.add_aiger_constraint(u.unroll(c, k));
    props = m.properties();
    if (!opts.td_prefix_bmc) {
      for (Property& p : props) {
        Aig lit = p.lit;
        // Folds the skipped cycles into the property, as the shifted model no longer visits them:
        // for n = 2 the literal becomes p & p@0 & p@1 & p@2. With opts.td_prefix_bmc set, the
        // property is left as it is.
        for (int k = 0; k <= n; ++k) lit = g.aig_and(lit, u.unroll(p.lit, k));
        p.lit = lit;
      }
    }
    // copy_with_subst maps just the inputs and latches, so the new variables must be registered
    // before the copy, or the initial values built over them would have no image.
    for (int v = first_new; v < m.next_var(); ++v) m.add_aiger_input(g.aig_var(v));
  }
  Model fresh(nullptr);
  Subst empty;
  copy_with_subst(&m, &fresh, empty, &init_values, &props);
  fresh.transfer_to(m);
  td_depth = n;
  return true;
}

// --------------------------------------------- counterexample completion

void SeqSimpl::get_trace(unsigned long prop_index, const std::vector<std::vector<unsigned long>>& trace, int loop,
                         std::vector<std::vector<unsigned long>>& out, int& out_loop) {
  out.clear();
  int prefix = 0;
  AigManager& g = *model->aigmgr();
  if (td_applied && !trace.empty()) {
    if (verb > 0) std::cout << "tdecomp: completing cex trace with " << td_depth << " initial steps" << std::endl;
    Options o;
    BMC bmc(o, model, 0);
    bmc.max_depth = td_depth;
    // Exactly td_depth steps: the decomposed model starts where the loaded
    // one is after that many, and what its re-simplification removed (a
    // latch constant from then on) holds only there. A shorter path to the
    // same values of the remaining latches can leave the removed ones
    // elsewhere, and the completed trace then goes astray.
    bmc.min_depth = td_depth;
    std::unordered_map<int, Aig> latch_of;
    for (const Aig l : model->statevars()) latch_of[var_index(l)] = l;
    // The target is the cube of latch values in the trace's first step, over the loaded model's
    // variables. Inputs and latches not mentioned there stay unconstrained.
    Aig target = g.aig_true();
    for (const unsigned long x : trace[0]) {
      const auto it = latch_of.find(var_index(x));
      if (it == latch_of.end()) continue;
      target = g.aig_and(target, AigManager::is_negated(x) ? AigManager::aig_not(it->second) : it->second);
    }
    if (bmc.do_prove(target, false) == 0) {
      bmc.get_counterexample_trace(&out);
      // The last step of the prefix is the same moment as trace[0], so it is dropped: a depth of 3
      // gives steps 0 to 3, of which three remain as the prefix.
      out.pop_back();
      prefix = int(out.size());
    }
  }
  // By variable index, without creating nodes in the loaded model's
  // manager: other variables (fresh inputs of the decomposition) drop out.
  std::unordered_map<int, Aig> by_index;
  for (const Aig x : model->inputs()) by_index[var_index(x)] = x;
  for (const Aig l : model->statevars()) by_index[var_index(l)] = l;
  for (const auto& step : trace) {
    out.emplace_back();
    for (const unsigned long x : step) {
      const auto it = by_index.find(var_index(x));
      if (it != by_index.end())
        out.back().push_back(AigManager::is_negated(x) ? AigManager::aig_not(it->second) : it->second);
    }
  }
  // With no decomposition and no substituted latch, and no full trace asked for, the translated
  // steps are returned without simulation.
  if (!td_applied && !latches_substituted && !opts.full_cex) {
    out_loop = loop < 0 ? loop : loop + prefix;
    return;
  }
  if (verb > 0) std::cout << "seqsimpl: completing cex trace with simulation" << std::endl;
  const bool live = model->properties()[prop_index].kind == Property::LIVE;
  // Unknown inputs and initial values are 0 for a lasso (its loop check
  // compares whole states) and with "-full-cex".
  const xbool::value dflt = live || opts.full_cex ? 0 : 2;
  const AigList& sv = model->statevars();
  const AigList& in = model->inputs();
  std::unordered_map<Aig, std::size_t> latch_pos, input_pos;
  for (std::size_t i = 0; i < sv.size(); ++i) latch_pos[sv[i]] = i;
  for (std::size_t i = 0; i < in.size(); ++i) input_pos[in[i]] = i;
  std::vector<xbool::value> latches(sv.size(), dflt);
  for (std::size_t i = 0; i < sv.size(); ++i) {
    const Aig iv = model->init_value(sv[i]);
    if (iv == g.aig_true()) latches[i] = 1;
    if (iv == g.aig_false()) latches[i] = 0;
    // A free initial value the first step leaves open stays unknown; a
    // lasso compares whole states, so there it is 0 like every unknown.
    if (iv == sv[i]) latches[i] = live ? 0 : 2;
  }
  if (!out.empty()) {
    // Applied after the initial values, so the values given in the trace settle the latches whose
    // start is free.
    for (const unsigned long x : out[0]) {
      const auto it = latch_pos.find(AigManager::positive(x));
      if (it != latch_pos.end()) latches[it->second] = AigManager::is_negated(x) ? 0 : 1;
    }
  }
  GenModelSim<xbool::ValueMgr> sim(model);
  sim.init(latches);
  // Unknown latches are written as 0 when `whole` is set and left out otherwise, so that a partial
  // step claims no value it does not have.
  auto latch_part = [&](AigList& step, bool whole) {
    for (std::size_t i = 0; i < sv.size(); ++i) {
      xbool::value v;
      sim.get(sv[i], v);
      if (v == 1) step.push_back(sv[i]);
      if (v == 0 || (whole && v == 2)) step.push_back(AigManager::aig_not(sv[i]));
    }
  };
  auto input_part = [&](const AigList& given, AigList& step, std::vector<xbool::value>& values) {
    values.assign(in.size(), dflt);
    AigList kept;
    for (const unsigned long x : given) {
      const auto it = input_pos.find(AigManager::positive(x));
      if (it == input_pos.end()) continue;
      values[it->second] = AigManager::is_negated(x) ? 0 : 1;
      kept.push_back(x);
    }
    if (live) {
      // A lasso step lists all inputs in model order, followed by all latches from latch_part. The
      // loop check relies on this layout when it reads latch j at position in.size() + j.
      for (std::size_t i = 0; i < in.size(); ++i) step.push_back(values[i] == 0 ? AigManager::aig_not(in[i]) : in[i]);
    } else {
      step = kept;
    }
  };
  std::vector<xbool::value> inputs;
  for (auto& step : out) {
    AigList rebuilt;
    input_part(step, rebuilt, inputs);
    latch_part(rebuilt, live);
    step = rebuilt;
    // The simulator advances after the latches have been recorded, so each step pairs its inputs
    // with the state they are applied to. After the last step it holds the successor state, which
    // is where closing the loop begins.
    sim.step(inputs);
  }
  if (loop >= 0 && live) {
    // Closing the loop: replay the loop's inputs until the loaded model's
    // state equals the state of a step of the loop. States are finite, so
    // the replay repeats within (number of states) passes; it is bounded by
    // the loop's length times 2^latches, capped.
    const std::size_t w = std::size_t(loop + prefix), m = out.size();
    std::size_t r = m;
    const uint64_t bound =
        sv.size() >= 20 ? uint64_t(1) << 20 : std::max<uint64_t>(1, (m - w + 1) * (uint64_t(1) << sv.size()));
    for (uint64_t e = 0; e <= bound && w < m; ++e) {
      std::vector<xbool::value> cur(sv.size());
      for (std::size_t i = 0; i < sv.size(); ++i) {
        sim.get(sv[i], cur[i]);
        if (cur[i] == 2) cur[i] = 0;
      }
      // A loop shorter than the engine's leaves out some of its steps, and
      // with them, maybe, the only step where a fairness condition holds:
      // the loop closes only over at least one whole round of its inputs.
      for (std::size_t i = w; i + (m - w) <= out.size(); ++i) {
        bool same = true;
        const AigList& st = out[i];
        for (std::size_t j = 0; j < sv.size() && same; ++j) {
          const std::size_t at = in.size() + j;
          // Never read beyond the step.
          if (at >= st.size()) {
            same = false;
            break;
          }
          same = (AigManager::is_negated(st[at]) ? 0 : 1) == cur[j];
        }
        if (same) {
          if (verb > 0 && e > 0) {
            std::cout << "extended looping trace from size " << out.size() - e << " to size " << out.size()
                      << std::endl;
          }
          loop = int(i) - prefix;
          out_loop = loop + prefix;
          return;
        }
      }
      if (verb > 0 && e > 0 && e % 10 == 0) std::cout << "extending trace to size " << out.size() << std::endl;
      // Cycles through the original loop steps w to m - 1. Starting at m makes the first replayed
      // step w, so the order for w = 4 and m = 7 is 4, 5, 6, 4 and so on.
      r = r + 1 < m ? r + 1 : w;
      AigList step;
      input_part(out[r], step, inputs);
      // Unknown latch values are fixed to 0, as the unknown inputs.
      for (std::size_t i = 0; i < sv.size(); ++i) {
        xbool::value v;
        sim.get(sv[i], v);
        step.push_back(v == 1 ? sv[i] : AigManager::aig_not(sv[i]));
      }
      std::vector<xbool::value> fixed(sv.size());
      for (std::size_t i = 0; i < sv.size(); ++i) {
        sim.get(sv[i], fixed[i]);
        if (fixed[i] == 2) fixed[i] = 0;
      }
      out.push_back(step);
      // The simulator is restarted from the state just recorded. If unknowns stayed unknown inside
      // it, the following states would not have to agree with the zeros written into the trace.
      sim.init(fixed);
      sim.step(inputs);
    }
  }
  out_loop = loop < 0 ? loop : loop + prefix;
}

}  // namespace brenlox
