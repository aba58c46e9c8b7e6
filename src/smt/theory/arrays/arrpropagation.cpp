// Lemma searches: write lemmas, constant arrays, read propagation over weak
// equivalence (breadth first over classes linked by writes) and the frugal
// read-over-write instantiation.
#include "smt/theory/arrays/arrsolver.h"
#include "smt/terms/termstream.h"

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/itp/classifier.h"

namespace zolt::arr {

// Pushes the lemma of each write once, as write_lemmas_done remembers the writes already handled.
// The result tells whether anything new was pushed.
bool Solver::generate_write_lemmas() {
  poll();
  bool any = false;
  for (const Term_* w : writes.elements()) {
    if (write_lemmas_done.insert(w).second) {
      push_lemma(write_lemma(w, w->get_child(1)));
      any = true;
    }
  }
  return any;
}

// Searches from each read in a snapshot of all_reads, so reads added while lemmas are built wait
// for a later call. With lazy_lemmas the first lemma ends the round.
bool Solver::generate_row_lemmas() {
  if (array_terms.empty()) {
    return false;
  }
  bool any = false;
  std::vector<const Term_*> rs(all_reads.begin(), all_reads.end());
  for (const Term_* r : rs) {
    if (!check_propagate_read(r)) {
      if (config->lazy_lemmas) {
        return true;
      }
      any = true;
    }
  }
  return any;
}

// Carries r breadth first through the classes linked by writes, looking for a read at the same
// index, or a constant array, with another value. It returns false once a lemma is pushed, and
// true if no conflict gave one. visit_edges serves both as the visited set and as the path that
// add_row_lemma walks back; breadth first order keeps that path, and so the clause, short.
bool Solver::check_propagate_read(const Term_* r) {
  poll();
  if (shown(4)) {
    log(4) << "propagating read: " << outtermtext(r) << endlog;
  }
  const Term_* ra = rep(r->get_child(0));
  const Term_* ri = rep(r->get_child(1));
  const Term_* rr = rep(r);
  // A term without a representative is outside the closure, so there is nothing to compare yet.
  if (!ra || !ri || !rr) {
    return true;
  }
  visit_queue.clear();
  visit_edges.clear();
  visit_edges[ra] = WriteEdge();
  visit_queue.push_back(ra);
  bool first = true;
  std::vector<const Term_*> members;
  while (!visit_queue.empty()) {
    const Term_* cur = visit_queue.front();
    visit_queue.pop_front();
    if (model_builder) {
      model_builder->add_read(r, cur);
    }
    euf->get_congruence_class(cur, members);
    // In the start class, reads at congruent indices are already equal by congruence, and constant
    // arrays are dealt with by generate_const_lemmas.
    if (!first) {
      for (const Term_* t : members) {
        auto rit = reads_by_array.find(t);
        if (rit != reads_by_array.end()) {
          for (const Term_* r2 : rit->second.elements()) {
            if (rep(r2->get_child(1)) == ri && rep(r2) != rr) {
              if (shown(4)) {
                log(4) << "conflict on index: " << outtermtext(r2) << endlog;
              }
              // If no local lemma can be built for this conflict, the search goes on, since
              // another one may allow it.
              if (add_row_lemma(cur, visit_edges, r2, r)) {
                return false;
              }
            }
          }
        }
        if (const_arrays.contains(t) && rep(t->get_child(0)) != rr) {
          if (shown(4)) {
            log(4) << "conflict on const: " << outtermtext(t) << endlog;
          }
          if (add_row_lemma(cur, visit_edges, t, r)) {
            return false;
          }
        }
      }
    }
    for (const Term_* t : members) {
      if (writes.contains(t)) {
        const Term_* rb = rep(t->get_child(0));
        const Term_* rk = rep(t->get_child(1));
        // A write is crossed unless its index is already in the class of r's index. The two need
        // not be known to differ: the lemma carries their equality as a literal, which leaves that
        // choice to the search.
        if (rk != ri && visit_edges.find(rb) == visit_edges.end()) {
          visit_edges[rb] = WriteEdge{cur, t, true};
          visit_queue.push_back(rb);
        }
      }
      // The other direction: from an array up to the writes made on it, under the same index
      // condition.
      auto wit = writes_by_array.find(t);
      if (wit != writes_by_array.end()) {
        for (const Term_* w : wit->second.elements()) {
          const Term_* rw = rep(w);
          const Term_* rk = rep(w->get_child(1));
          if (rk != ri && visit_edges.find(rw) == visit_edges.end()) {
            visit_edges[rw] = WriteEdge{cur, w, false};
            visit_queue.push_back(rw);
          }
        }
      }
    }
    first = false;
  }
  return true;
}

// Works in two stages. First, reads on arrays equal to a constant array must give its value. Then,
// if that pushed nothing, constant arrays linked through writes are compared.
bool Solver::generate_const_lemmas() {
  poll();
  if (const_arrays.empty()) {
    return false;
  }
  bool any = false;
  std::vector<const Term_*> cs = const_arrays.elements();
  std::vector<const Term_*> members;
  for (const Term_* c : cs) {
    const Term_* v = c->get_child(0);
    const Term_* rv = rep(v);
    euf->get_congruence_class(c, members);
    // The constant array itself is a member too: a read taken on it
    // as is (not folded to its value) gets the unit [v = read].
    for (const Term_* t : members) {
      auto rit = reads_by_array.find(t);
      if (rit == reads_by_array.end()) {
        continue;
      }
      for (const Term_* r : rit->second.elements()) {
        // The closure already has this read equal to the constant's value.
        if (rep(r) == rv) {
          continue;
        }
        const Term_* array_eq = t == c ? mgr->get_true_term() : make_interface_equality(mgr, c, t);
        const Term_* value_eq = mgr->make_equal(v, r);
        // No other class member is tried here: a pair that does not fit one partition is skipped.
        if (!only_local_lemmas || (classifier && classifier->are_compatible(array_eq, value_eq, false))) {
          push_lemma(const_lemma(array_eq, value_eq));
          any = true;
        }
      }
    }
  }
  if (any) {
    return true;
  }
  for (const Term_* c : cs) {
    if (!check_propagate_const(c)) {
      any = true;
      if (config->lazy_lemmas) {
        break;
      }
    }
  }
  return any;
}

// Like check_propagate_read, but writes are crossed whatever their index, because a constant array
// has the same value everywhere. Whether the writes could cover a finite index sort is left to
// add_consteq_lemma. Returns false once a lemma is pushed.
bool Solver::check_propagate_const(const Term_* c) {
  poll();
  if (shown(4)) {
    log(4) << "propagating const: " << outtermtext(c) << endlog;
  }
  const Term_* rc = rep(c);
  const Term_* rv = rep(c->get_child(0));
  if (!rc || !rv) {
    return true;
  }
  visit_queue.clear();
  visit_edges.clear();
  visit_edges[rc] = WriteEdge();
  visit_queue.push_back(rc);
  std::vector<const Term_*> members;
  while (!visit_queue.empty()) {
    const Term_* cur = visit_queue.front();
    visit_queue.pop_front();
    if (model_builder) {
      // Records c as the base value for the class reached. If another constant array gets to the
      // same representative later, its entry replaces this one.
      model_builder->add_base_value(c, cur);
    }
    euf->get_congruence_class(cur, members);
    // Unlike reads, two constant arrays of one class are not made to
    // agree by congruence: const(x) = const(y) needs x = y as a lemma, so
    // the first class is searched too.
    for (const Term_* t : members) {
      if (t != c && const_arrays.contains(t) && rep(t->get_child(0)) != rv) {
        if (shown(4)) {
          log(4) << "conflict on const: " << outtermtext(t) << endlog;
        }
        if (add_consteq_lemma(cur, visit_edges, t, c)) {
          return false;
        }
      }
    }
    for (const Term_* t : members) {
      if (writes.contains(t)) {
        const Term_* rb = rep(t->get_child(0));
        if (visit_edges.find(rb) == visit_edges.end()) {
          visit_edges[rb] = WriteEdge{cur, t, true};
          visit_queue.push_back(rb);
        }
      }
      auto wit = writes_by_array.find(t);
      if (wit != writes_by_array.end()) {
        for (const Term_* w : wit->second.elements()) {
          const Term_* rw = rep(w);
          if (visit_edges.find(rw) == visit_edges.end()) {
            visit_edges[rw] = WriteEdge{cur, w, false};
            visit_queue.push_back(rw);
          }
        }
      }
    }
  }
  return true;
}

// Instead of searching paths, this instantiates the read-over-write clause for a write and the
// indices read on its own class or on the class of its base.
bool Solver::generate_row_lemmas_frugal() {
  if (array_terms.empty()) {
    return false;
  }
  hsh::HashSet<const Term_*> done;
  for (const Term_* key : frugal_lemmas_done) {
    const Term_* j2 = key->get_child(1);
    const Term_* rj = rep(j2);
    // Keys of earlier lemmas are restated with the current representative of their index. If a
    // lemma was made for j and j's class is now represented by m, the key read(w, m) counts as
    // done as well.
    done.insert(make_read(mgr, key->get_child(0), rj ? rj : j2));
  }
  bool any = false;
  for (const Term_* w : writes.elements()) {
    poll();
    // Reads on the base are matched first, then reads on the write itself. Both calls share done,
    // so an index found on both sides gives one lemma.
    if (generate_row_lemmas_frugal(w, w->get_child(0), done)) {
      any = true;
    }
    if (generate_row_lemmas_frugal(w, w, done)) {
      any = true;
    }
  }
  return any;
}

bool Solver::generate_row_lemmas_frugal(const Term_* w, const Term_* arr, hsh::HashSet<const Term_*>& done) {
  bool any = false;
  std::vector<const Term_*> members;
  euf->get_congruence_class(arr, members);
  for (const Term_* t : members) {
    auto rit = reads_by_array.find(t);
    if (rit == reads_by_array.end()) {
      continue;
    }
    for (const Term_* r : rit->second.elements()) {
      const Term_* k = rep(r->get_child(1));
      // At the write's own index term the clause would hold trivially through j = i; the write
      // lemma covers that case.
      if (!k || k == w->get_child(1)) {
        continue;
      }
      // Under the locality rule the index must fit together with w. If the representative does
      // not, the first member of its class that does is used, and without one the read is skipped.
      if (only_local_lemmas && !(classifier && classifier->are_compatible(w, k, false))) {
        const Term_* sub = nullptr;
        if (classifier) {
          for (auto it = euf->congruence_class_begin(k), end = euf->congruence_class_end(k); it != end; ++it) {
            if (classifier->are_compatible(w, *it, false)) {
              sub = *it;
              break;
            }
          }
        }
        if (!sub) {
          continue;
        }
        k = sub;
      }
      const Term_* key = make_read(mgr, w, k);
      if (done.insert(key).second) {
        push_lemma(row_lemma(w, k));
        // The key is kept beyond this call, while done is rebuilt from these keys on the next one.
        frugal_lemmas_done.insert(key);
        any = true;
      }
    }
  }
  return any;
}

}  // namespace zolt::arr
