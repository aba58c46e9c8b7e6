// Decision dependencies of the interval search: definitions read off the
// told atoms and the decision order of floating-point leaves.

#include "smt/theory/fpacdcl/fpdecdepmanager.h"

#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"
#include "smt/theory/fp/fpsolverhelpers.h"
#include "smt/theory/fpacdcl/fpictrail.h"

#include <algorithm>
#include <set>
#include <utility>

namespace zolt::fp {

namespace {

// Collects the floating-point leaves of a term without looking below one;
// leaves of other types are looked through.
class TermDepCallback {
 public:
  TermDepCallback(TermManager* m, FpDecDepManager::TermSet* o) : manager(m), out(o) {}

  int visit(const Term_* t, bool entering) {
    if (!entering) {
      return 2;
    }
    const Symbol* s = t->get_symbol();
    const bool leaf = s->get_arity() == 0 ? !manager->is_interpreted(s) : is_terminal(manager, t);
    if (leaf && manager->is_fp_type(s->get_output_type())) {
      out->insert(t);
      return 1;
    }
    return 2;
  }

 private:
  TermManager* manager;
  FpDecDepManager::TermSet* out;
};

void collect_leaves(TermManager* mgr, const Term_* t, FpDecDepManager::TermSet* out) {
  TermDepCallback cb(mgr, out);
  TermVisitor<TermDepCallback> visitor(&cb, true);
  visitor.visit(t, true);
}

}  // namespace

FpDecDepManager::FpDecDepManager(TermManager* mgr) : manager(mgr), split(0) {}

FpDecDepManager::~FpDecDepManager() = default;

void FpDecDepManager::tell_atom(const Term_* atom) {
  const SymbolTag::tag tag = manager->get_tag(atom->get_symbol());
  const bool equation =
      atom->get_arity() == 2 &&
      (tag == SymbolTag::FP_EQ ||
       (tag == SymbolTag::EQ && (*atom)[0]->get_symbol()->get_output_type() != manager->get_fprounding_type()));
  if (equation) {
    const Term_* a = (*atom)[0];
    const Term_* b = (*atom)[1];
    const bool va = is_leaf(manager, a);
    if (va != is_leaf(manager, b)) {
      const Term_* x = va ? a : b;
      const Term_* e = va ? b : a;
      const TheoryLit l = mk_tlit(atom);
      TermSet& s = deps[x][l];
      collect_leaves(manager, e, &s);
      fp_terms.insert(x);
      for (const Term_* t : s) {
        fp_terms.insert(t);
      }
      if (s.count(x)) {
        // A cyclic definition (x = x + y) defines nothing; x stays defined.
        deps[x].erase(l);
      }
      return;
    }
  }
  collect_leaves(manager, atom, &fp_terms);
}

bool FpDecDepManager::depends_on(const Term_* a, const Term_* b) const {
  if (deps.size() == 0) {
    return false;
  }
  auto it = deps.find(a);
  if (it == deps.end()) {
    return false;
  }
  for (const auto& [l, s] : it->second) {
    if (assumed.count(l) && s.count(b)) {
      return true;
    }
  }
  return false;
}

void FpDecDepManager::get_dependencies(const Term_* t, TermSet& out) const {
  out.clear();
  auto it = deps.find(t);
  if (it == deps.end()) {
    return;
  }
  for (const auto& [l, s] : it->second) {
    if (assumed.count(l)) {
      for (const Term_* u : s) {
        out.insert(u);
      }
    }
  }
}

bool FpDecDepManager::Order_lt::operator()(const Term_* a, const Term_* b) const {
  const bool dab = manager->depends_on(a, b);
  const bool dba = manager->depends_on(b, a);
  if (dab == dba) {
    return a->get_id() < b->get_id();
  }
  return dba;
}

void FpDecDepManager::compute_order() {
  order.clear();
  for (const Term_* t : fp_terms) {
    order.push_back(t);
  }
  auto mid = std::partition(order.begin(), order.end(), [this](const Term_* t) { return deps.find(t) == deps.end(); });
  split = static_cast<std::size_t>(mid - order.begin());
  sort_group(0, split);
  sort_group(split, order.size());
}

// Order_lt is no strict weak order on a cycle of definitions, and not even on
// acyclic ones when an unrelated term's id falls between a term and its
// dependency, so a comparison sort could read past its range or misplace a
// dependency. This is Kahn's algorithm instead: a term is free once every
// term of the group it depends on one way is placed; the smallest free id
// goes next. Where Order_lt is a strict weak order this is exactly its order.
void FpDecDepManager::sort_group(std::size_t first, std::size_t last) {
  const std::size_t n = last - first;
  if (n < 2) {
    return;
  }
  std::vector<const Term_*> group(order.begin() + first, order.begin() + last);
  hsh::HashMap<const Term_*, std::size_t> index;
  for (std::size_t i = 0; i < n; ++i) {
    index[group[i]] = i;
  }
  std::vector<std::vector<std::size_t>> dependents(n);
  std::vector<std::size_t> waiting(n, 0);
  TermSet ds;
  for (std::size_t i = 0; i < n; ++i) {
    get_dependencies(group[i], ds);
    for (const Term_* d : ds) {
      auto it = index.find(d);
      // Mutual dependence compares by id, like no dependence at all.
      if (it == index.end() || it->second == i || depends_on(d, group[i])) {
        continue;
      }
      dependents[it->second].push_back(i);
      ++waiting[i];
    }
  }
  using Key = std::pair<uint64_t, std::size_t>;
  std::set<Key> free_terms, left;
  for (std::size_t i = 0; i < n; ++i) {
    left.insert({group[i]->get_id(), i});
    if (waiting[i] == 0) {
      free_terms.insert({group[i]->get_id(), i});
    }
  }
  std::vector<bool> placed(n, false);
  std::size_t out = first;
  while (!left.empty()) {
    // With nothing free the rest waits on a cycle: its smallest id breaks it.
    const Key k = free_terms.empty() ? *left.begin() : *free_terms.begin();
    free_terms.erase(k);
    left.erase(k);
    placed[k.second] = true;
    order[out++] = group[k.second];
    for (std::size_t j : dependents[k.second]) {
      if (!placed[j] && --waiting[j] == 0) {
        free_terms.insert({group[j]->get_id(), j});
      }
    }
  }
}

}  // namespace zolt::fp
