// Extensionality: the bowtie classes that bound the pairs considered, the
// witness and argument conditions, and the polarity filter.
#include "smt/theory/arrays/arrsolver.h"

#include "smt/terms/polaritychecker.h"

namespace zolt::arr {

// Runs up to two passes over one shared done set: the first stays within bowtie classes, and the
// second, which also pairs arrays across classes, runs when the first pushed no lemma. True means
// that lemmas were pushed.
bool Solver::generate_ext_lemmas() {
  poll();
  if (array_terms.empty() || only_local_lemmas) {
    return false;
  }
  compute_bowtie_relation();
  // Past lemmas are stored under the representatives of their time, so they are mapped to the
  // current ones before being compared. If a lemma was made for (a, b) and a now has
  // representative c, the pair (c, b) counts as done.
  hsh::HashSet<ExtLemma, Hasher<ExtLemma>> done;
  for (const ExtLemma& e : ext_lemmas_done) {
    const Term_* x = rep(e.first);
    const Term_* y = rep(e.second);
    if (!x) {
      x = e.first;
    }
    if (!y) {
      y = e.second;
    }
    // The order by id matches the pairs built in the other overload; otherwise a lookup of (a, b)
    // would miss (b, a).
    if (y->get_id() < x->get_id()) {
      std::swap(x, y);
    }
    done.insert(ExtLemma{x, y});
  }
  if (generate_ext_lemmas(done, false)) {
    return true;
  }
  return generate_ext_lemmas(done, true);
}

bool Solver::generate_ext_lemmas(hsh::HashSet<ExtLemma, Hasher<ExtLemma>>& done, bool cross) {
  const std::size_t limit =
      config->lazy_lemmas && config->max_ext_lemmas > 0 ? static_cast<std::size_t>(config->max_ext_lemmas) : 0;
  // Regroups the recorded uses by current representative for check_ext_arg_condition. When two
  // members of a class occur in the same application, the first position met is kept.
  if (config->enable_ext_arg) {
    array_args_by_class.clear();
    for (auto& e : array_args) {
      const Term_* r = rep(e.first);
      if (!r) {
        continue;
      }
      auto& m = array_args_by_class[r];
      for (auto& ap : e.second) {
        if (m.find(ap.first) == m.end()) {
          m[ap.first] = ap.second;
        }
      }
    }
  }
  std::size_t count = 0;
  std::vector<const Term_*> arrays = array_terms.elements();
  for (std::size_t x = 0; x < arrays.size(); ++x) {
    poll();
    const Term_* a = arrays[x];
    const Term_* ra = rep(a);
    if (!ra) {
      continue;
    }
    for (std::size_t y = x + 1; y < arrays.size(); ++y) {
      const Term_* b = arrays[y];
      if (sort_of(a) != sort_of(b)) {
        continue;
      }
      const Term_* rb = rep(b);
      if (!rb) {
        continue;
      }
      ExtLemma pair = ra->get_id() <= rb->get_id() ? ExtLemma{ra, rb} : ExtLemma{rb, ra};
      const Term_* ba = bowtie_representative(ra);
      if (ba != bowtie_representative(rb)) {
        // Left out before the pair enters done, so that the cross pass can still take it up.
        if (!cross) {
          continue;
        }
        if (!mgr->is_finite_domain_type(sort_of(ba)->get_components()[1]) && !model_computer) {
          continue;
        }
      }
      // Several array terms can share representatives. A pair is entered even if a later test
      // rejects it, so neither pass examines it twice.
      if (!done.insert(pair).second) {
        continue;
      }
      if (config->enable_witness && find_witness(ra, rb)) {
        continue;
      }
      if (euf->unmergeable_terms(ra, rb)) {
        if (can_ignore_ext_lemma(ra, rb)) {
          continue;
        }
        ext_lemmas_done.insert(pair);
        push_lemma(ext_lemma(pair));
        ++count;
      } else {
        if (ra == rb || !check_ext_arg_condition(ra, rb)) {
          continue;
        }
        ext_lemmas_done.insert(pair);
        push_lemma(ext_lemma(pair));
        ++count;
        // The limit bounds the lemmas of this branch: n lets exactly
        // n through in one pass.
        if (limit != 0 && count >= limit) {
          return true;
        }
      }
    }
  }
  return count != 0;
}

// Starts from the congruence classes and joins the class of each write with that of its base
// array, so arrays linked by a chain of writes share a representative. With w1 a write on a and w2
// a write on w1, the terms a, w1 and w2 end in one block.
void Solver::compute_bowtie_relation() {
  bowtie.clear();
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> blocks;
  std::vector<const Term_*> reps;
  euf->get_all_representatives(&reps);
  for (const Term_* r : reps) {
    auto& blk = blocks[r];
    for (auto it = euf->congruence_class_begin(r), end = euf->congruence_class_end(r); it != end; ++it) {
      blk.insert(*it);
      bowtie[*it] = r;
    }
  }
  for (const Term_* w : writes.elements()) {
    auto xa = bowtie.find(w->get_child(0));
    auto yw = bowtie.find(w);
    if (xa == bowtie.end() || yw == bowtie.end()) {
      continue;
    }
    const Term_* x = xa->second;
    const Term_* y = yw->second;
    if (x == y) {
      continue;
    }
    // Relabelling the smaller block at least doubles the block of each moved term, so a term moves
    // at most log2(n) times for n terms.
    if (blocks[x].size() < blocks[y].size()) {
      std::swap(x, y);
    }
    // x's block absorbs y's: the larger, or the base array's on a tie.
    std::vector<const Term_*> moved(blocks[y].begin(), blocks[y].end());
    auto& bx = blocks[x];
    for (const Term_* t : moved) {
      bx.insert(t);
      bowtie[t] = x;
    }
    blocks.erase(y);
  }
}

const Term_* Solver::bowtie_representative(const Term_* t) const {
  auto it = bowtie.find(t);
  return it == bowtie.end() ? t : it->second;
}

// Gathers the reads over every member of both classes, since a read may be recorded under a member
// other than the representative. Two reads at equal indices with values that cannot merge already
// tell the arrays apart, so the caller skips the lemma.
bool Solver::find_witness(const Term_* a, const Term_* b) {
  hsh::HashSet<const Term_*> ra;
  hsh::HashSet<const Term_*> rb;
  for (auto it = euf->congruence_class_begin(a), end = euf->congruence_class_end(a); it != end; ++it) {
    auto rit = reads_by_array.find(*it);
    if (rit != reads_by_array.end()) {
      for (const Term_* r : rit->second.elements()) {
        ra.insert(r);
      }
    }
  }
  for (auto it = euf->congruence_class_begin(b), end = euf->congruence_class_end(b); it != end; ++it) {
    auto rit = reads_by_array.find(*it);
    if (rit != reads_by_array.end()) {
      for (const Term_* r : rit->second.elements()) {
        rb.insert(r);
      }
    }
  }
  bool found = have_different_elem(ra, rb, bowtie_representative(a));
  if (found && shown(5)) {
    log(5) << "Unmergeable indices prevented an instantiation." << endlog;
  }
  return found;
}

bool Solver::have_different_elem(const hsh::HashSet<const Term_*>& ra, const hsh::HashSet<const Term_*>& rb,
                                 const Term_* s) {
  poll();
  for (const Term_* r1 : ra) {
    for (const Term_* r2 : rb) {
      // Without the null test, two indices that both lack a representative would compare equal.
      const Term_* i1 = rep(r1->get_child(1));
      if (!i1 || i1 != rep(r2->get_child(1))) {
        continue;
      }
      if (euf->unmergeable_terms(r1, r2) && !occurs_in_class(s, r1) && !occurs_in_class(s, r2)) {
        return true;
      }
    }
  }
  return false;
}

bool Solver::occurs_in_class(const Term_* t, const Term_* s) {
  for (auto it = euf->congruence_class_begin(s), end = euf->congruence_class_end(s); it != end; ++it) {
    const Term_* u = *it;
    if (u == t) {
      return true;
    }
    // A subterm always has a smaller id than its superterms.
    if (t->get_id() >= u->get_id()) {
      continue;
    }
    hsh::HashSet<const Term_*> seen;
    std::vector<const Term_*> stack{u};
    while (!stack.empty()) {
      const Term_* v = stack.back();
      stack.pop_back();
      if (v == t) {
        return true;
      }
      for (const Term_* c : *v) {
        // The id order prunes the walk: with t at id 10, a child at id 7 cannot contain it and is
        // not pushed.
        if (c->get_id() >= t->get_id() && seen.insert(c).second) {
          stack.push_back(c);
        }
      }
    }
  }
  return false;
}

// Looks for two uses with the same symbol id and argument position, one of a's class and one of
// b's, whose remaining arguments agree up to bowtie. For f(a, i) and f(b, j) that means i and j
// share a bowtie representative. A class with no recorded use fails.
bool Solver::check_ext_arg_condition(const Term_* a, const Term_* b) {
  auto ea = array_args_by_class.find(a);
  auto eb = array_args_by_class.find(b);
  if (ea == array_args_by_class.end() || eb == array_args_by_class.end() || ea->second.empty() || eb->second.empty()) {
    return false;
  }
  for (auto& p1 : ea->second) {
    long f1 = 0;
    if (!euf->get_node_symbol_id(p1.first, f1)) {
      f1 = 0;
    }
    for (auto& p2 : eb->second) {
      long f2 = 0;
      if (!euf->get_node_symbol_id(p2.first, f2)) {
        f2 = 0;
      }
      if (f2 != f1 || p2.second != p1.second) {
        continue;
      }
      bool all = true;
      for (std::size_t q = 0; q < p1.first->get_arity() && all; ++q) {
        if (q != p1.second &&
            bowtie_representative(p1.first->get_child(q)) != bowtie_representative(p2.first->get_child(q))) {
          all = false;
        }
      }
      if (all) {
        return true;
      }
    }
  }
  return false;
}

bool Solver::can_ignore_ext_lemma(const Term_* a, const Term_* b) {
  if (!config->enable_ext_polarity || !polarity_checker) {
    return false;
  }
  std::vector<const Term_*> diseqs;
  euf->collect_disequalities(a, b, diseqs);
  // Nothing collected proves nothing: the lemma stays.
  if (diseqs.empty()) {
    return false;
  }
  // A single disequality of another polarity is enough to keep the lemma.
  for (const Term_* d : diseqs) {
    if ((*polarity_checker)(d) != POLARITY_POSITIVE) {
      return false;
    }
  }
  return true;
}

}  // namespace zolt::arr
