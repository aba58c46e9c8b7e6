// Read propagation of the lemmas-on-demand array solver over the current
// model, and the refinement lemmas built when two reads disagree, with the
// rules that keep a lemma inside one interpolation group.
#include "smt/theory/arrays/arrsolverlod.h"

#include "smt/itp/classifier.h"
#include "smt/terms/symboltag.h"
#include "smt/theory/arrays/arrsolver.h"
#include "smt/theory/euf/eufsolverinterface.h"

namespace zolt::arr {

namespace {

std::size_t lod_count(const std::vector<int>& g, const hsh::HashSet<int>& groups) {
  std::size_t n = 0;
  for (int x : g) {
    n += groups.count(x);
  }
  return n;
}

// Keeps in g the members of groups, makes them the new groups, and tells
// whether any is left.
bool lod_intersect(std::vector<int>& g, hsh::HashSet<int>& groups) {
  std::vector<int> kept;
  for (int x : g) {
    if (groups.count(x)) {
      kept.push_back(x);
    }
  }
  g = kept;
  groups.clear();
  for (int x : kept) {
    groups.insert(x);
  }
  return !groups.empty();
}

}  // namespace

// Two elements in one class of the EUF closure are equal in every model
// built from it, whatever values the evaluator gives them: a term that is
// its own model value is evaluated through its arguments and may come out
// different from the other members of its class (or without a value), and
// a refinement lemma that the closure already satisfies would then be
// handed out forever. Arrays are compared by their classes only: the model
// has no array values during the check.
bool ArraySolverLOD::same_element(const Term_* s, const Term_* t) {
  if (s == t) {
    return true;
  }
  euf::Solver* cc = euf_solver->get_solver();
  const Term_* rs = cc->get_representative(s);
  if (rs && rs == cc->get_representative(t)) {
    return true;
  }
  if (is_array_sort(mgr, sort_of(s))) {
    return false;
  }
  const Term_* vs = value(s);
  return vs && vs == value(t);
}

// The value of an index; without one, its class in the EUF closure.
const Term_* ArraySolverLOD::index_value(const Term_* t) {
  if (const Term_* v = value(t)) {
    return v;
  }
  const Term_* r = euf_solver->get_solver()->get_representative(t);
  return r ? r : t;
}

bool ArraySolverLOD::check_queue() {
  std::vector<const Term_*> members;
  while (!queue.empty()) {
    const ToCheck item = queue.front();
    queue.pop_front();
    if (shown(4)) {
      log(4) << "Handling " << item.to_str() << " .." << endlog;
    }
    if (!item.array) {
      // An equality between arrays of the trail: the reads recorded on
      // either side go on to the other.
      const Term_* eq = item.read;
      scratch_cc.tell_atom(eq);
      scratch_cc.push_constraint(eq, true);
      scratch_cc.check();
      const Term_* a = eq->get_child(0);
      const Term_* b = eq->get_child(1);
      for (const auto& [from, to] : {std::make_pair(a, b), std::make_pair(b, a)}) {
        auto it = reached.find(from);
        if (it == reached.end()) {
          continue;
        }
        for (const auto& e : it->second) {
          queue.push_back({e.second.read, to, from, ToCheck::EQ});
        }
      }
      continue;
    }
    const Term_* r = item.read;
    const Term_* c = item.array;
    if (model_builder) {
      model_builder->add_read(r, c);
    }
    const Term_* vi = index_value(r->get_child(1));
    if (is_const(c) && !same_element(c->get_child(0), r)) {
      const_conflict(item);
      return false;
    }
    auto& m = reached[c];
    auto y = m.find(vi);
    if (y != m.end()) {
      if (!same_element(y->second.read, r)) {
        const ToCheck recorded = y->second;
        read_conflict(item, recorded);
        return false;
      }
      continue;
    }
    m[vi] = item;
    if (is_write(c) && vi != index_value(c->get_child(1))) {
      queue.push_back({r, c->get_child(0), c, ToCheck::DOWN});
    }
    auto ws = writes_on.find(c);
    if (ws != writes_on.end()) {
      for (const Term_* w : ws->second) {
        if (index_value(w->get_child(1)) != vi) {
          queue.push_back({r, w, c, ToCheck::UP});
        }
      }
    }
    scratch_cc.get_congruence_class(c, members);
    for (const Term_* x : members) {
      if (x != c) {
        queue.push_back({r, x, c, ToCheck::EQ});
      }
    }
  }
  return true;
}

void ArraySolverLOD::read_conflict(const ToCheck& x, const ToCheck& y) {
  const Term_* r = x.read;
  const Term_* r2 = y.read;
  const Term_* i = r->get_child(1);
  const Term_* j = r2->get_child(1);
  conflict_init_status(r2, r);
  conflict_add_reason(y, i, j);
  conflict_add_reason(x, i, j);
  conflict_add_index_equality(j, i);
  conflict_add_read_equality(r2, r);
}

void ArraySolverLOD::const_conflict(const ToCheck& x) {
  const Term_* v = x.array->get_child(0);
  conflict_init_status(v, x.read);
  conflict_add_reason(x, x.read->get_child(1), nullptr);
  conflict_add_read_equality(v, x.read);
}

void ArraySolverLOD::conflict_init_status(const Term_* s, const Term_* t) {
  local_status = 0;
  // The index equalities chosen for this lemma only: one chosen for an
  // earlier lemma says nothing about this lemma's path.
  premise_eqs.clear();
  groups.clear();
  if (only_local_lemmas && classifier) {
    std::vector<int> gs = classifier->get_compatible_groups(s, false);
    for (int g : classifier->get_compatible_groups(t, false)) {
      if (std::find(gs.begin(), gs.end(), g) != gs.end()) {
        groups.insert(g);
      }
    }
    if (!groups.empty()) {
      local_status = 1;
    }
  }
}

void ArraySolverLOD::conflict_add_reason(const ToCheck& item, const Term_* i, const Term_* j) {
  ToCheck cur = item;
  while (cur.prev) {
    if (cur.kind == ToCheck::UP) {
      conflict_add_index_disequality(cur.array->get_child(1), i, j);
    } else if (cur.kind == ToCheck::DOWN) {
      conflict_add_index_disequality(cur.prev->get_child(1), i, j);
    } else if (cur.kind == ToCheck::EQ) {
      reasons.clear();
      proof::release(scratch_cc.get_congruence_reason(cur.array, cur.prev, reasons));
      conflict_add_array_equalities(reasons);
      reasons.clear();
    }
    auto at = reached.find(cur.prev);
    if (at == reached.end()) {
      break;
    }
    auto it = at->second.find(index_value(cur.read->get_child(1)));
    if (it == at->second.end()) {
      break;
    }
    cur = it->second;
  }
}

void ArraySolverLOD::conflict_add_index_disequality(const Term_* k, const Term_* i, const Term_* j) {
  if (!j) {
    const Term_* e = mgr->make_equal(k, i);
    if (local_status != 0) {
      if (count_groups(e) > 0) {
        narrow_groups(e);
      } else {
        local_status = 2;
        e = mgr->make_equal(k, index_value(i));
      }
    }
    if (e != mgr->get_true_term()) {
      lemma.push_back(mk_tlit(e));
    }
    return;
  }
  const Term_* a = mgr->make_equal(j, k);
  const Term_* b = mgr->make_equal(i, k);
  const Term_* use = nullptr;
  if (local_status != 0) {
    std::vector<int> ga = classifier->get_compatible_groups(a, false);
    std::vector<int> gb = classifier->get_compatible_groups(b, false);
    const std::size_t ca = lod_count(ga, groups), cb = lod_count(gb, groups);
    std::vector<int>& taken = cb > ca ? gb : ga;
    if ((cb > ca ? cb : ca) > 0) {
      lod_intersect(taken, groups);
      use = cb > ca ? b : a;
    } else {
      local_status = 2;
      use = mgr->make_equal(k, index_value(j));
    }
  } else {
    // A false candidate means the indices differ whatever the model:
    // nothing to assume.
    if (a == mgr->get_false_term() || b == mgr->get_false_term()) {
      return;
    }
    // Prefer an atom the search already knows.
    if (!known_atoms.count(a)) {
      use = b;
    } else if (!known_atoms.count(b)) {
      use = a;
    } else {
      use = a->get_id() < b->get_id() ? a : b;
    }
  }
  // The literal is always added: a lemma without it would be stronger
  // than its path justifies. A literal the lemma already holds is not
  // repeated.
  if (premise_eqs.insert(use).second) {
    lemma.push_back(mk_tlit(use));
  }
  known_atoms.insert(use);
}

void ArraySolverLOD::conflict_add_index_equality(const Term_* j, const Term_* i) {
  const Term_* e = mgr->make_equal(j, i);
  if (local_status != 0) {
    if (count_groups(e) > 0) {
      narrow_groups(e);
    } else {
      // Split through the common value, which every group may hold.
      local_status = 2;
      const Term_* u = index_value(j);
      const Term_* ju = mgr->make_equal(j, u);
      if (ju != mgr->get_true_term()) {
        lemma.push_back(mk_tlit(ju, true));
      }
      const Term_* ui = mgr->make_equal(u, i);
      if (ui != mgr->get_true_term()) {
        lemma.push_back(mk_tlit(ui, true));
      }
      e = mgr->get_true_term();
    }
  }
  if (e != mgr->get_true_term()) {
    lemma.push_back(mk_tlit(e, true));
  }
}

void ArraySolverLOD::conflict_add_array_equalities(const std::vector<const Term_*>& eqs) {
  for (const Term_* x : eqs) {
    if (local_status != 0 && !narrow_groups(x)) {
      local_status = 0;
    }
    lemma.push_back(mk_tlit(x, true));
  }
}

void ArraySolverLOD::conflict_add_read_equality(const Term_* s, const Term_* t) {
  const Term_* e = mgr->make_equal(s, t);
  if (e != mgr->get_true_term()) {
    lemma.push_back(mk_tlit(e));
  }
}

std::size_t ArraySolverLOD::count_groups(const Term_* x) {
  return lod_count(classifier->get_compatible_groups(x, false), groups);
}

bool ArraySolverLOD::narrow_groups(const Term_* x) {
  std::vector<int> g = classifier->get_compatible_groups(x, false);
  return lod_intersect(g, groups);
}

}  // namespace zolt::arr
