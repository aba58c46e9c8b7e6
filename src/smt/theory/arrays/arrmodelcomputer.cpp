// The array model builder: array classes of the congruence closure, their
// base values, and the write chains that carry the reads recorded on them.
#include "smt/theory/arrays/arrmodelcomputer.h"

#include "smt/terms/symboltag.h"
#include "smt/terms/utils/sort.h"

#include <utility>

namespace zolt::arr {

const Type* sort_of(const Term_* t) { return t->get_symbol()->get_output_type(); }

bool is_array_sort(TermManager* mgr, const Type* t) {
  const auto& c = t->get_components();
  return c.size() == 3 && c[0] == mgr->get_array_marker_type();
}

ModelBuilder::ModelBuilder(TermManager* m, ModelComputer* c, euf::Solver* e) : mgr(m), computer(c), euf(e) {}

void ModelBuilder::add_read(const Term_* read, const Term_* array) { reads_of[array].push_back(read); }

void ModelBuilder::add_base_value(const Term_* base, const Term_* array) { base_of[array] = base; }

const Term_* ModelBuilder::get_base_value(const std::vector<const Term_*>& members) {
  for (const Term_* t : members) {
    auto it = base_of.find(t);
    if (it != base_of.end()) {
      return it->second;
    }
    SymbolTag::tag tag = mgr->get_tag(t->get_symbol());
    if (tag == SymbolTag::ARRAY_WRITE) {
      const Term_* b = t->get_child(0);
      while (mgr->get_tag(b->get_symbol()) == SymbolTag::ARRAY_WRITE) {
        b = b->get_child(0);
      }
      if (mgr->get_tag(b->get_symbol()) == SymbolTag::ARRAY_CONST) {
        return b;
      }
    } else if (tag == SymbolTag::ARRAY_CONST) {
      return t;
    }
  }
  return nullptr;
}

void ModelBuilder::add_class(std::vector<const Term_*> members) {
  std::size_t idx = classes.size();
  for (const Term_* t : members) {
    class_index[t] = idx;
  }
  base_values.push_back(get_base_value(members));
  classes.push_back(std::move(members));
}

void ModelBuilder::build_model() {
  class_index.clear();
  classes.clear();
  base_values.clear();
  std::vector<const Term_*> reps;
  euf->get_all_representatives(&reps);
  std::vector<const Term_*> members;
  for (const Term_* r : reps) {
    if (is_array_sort(mgr, sort_of(r))) {
      euf->get_congruence_class(r, members);
      add_class(members);
    }
  }
  std::vector<const Term_*> lone;
  for (auto& e : reads_of) {
    if (class_index.find(e.first) == class_index.end()) {
      lone.push_back(e.first);
    }
  }
  for (const Term_* t : lone) {
    add_class({t});
  }
}

namespace {

bool read_idx_lt(const std::pair<const Term_*, const Term_*>& x, const std::pair<const Term_*, const Term_*>& y) {
  return x.first->get_symbol()->get_id() < y.first->get_symbol()->get_id();
}

}  // namespace

const Term_* ModelBuilder::get_value(const Term_* t) {
  if (!computer || !is_array_sort(mgr, sort_of(t)) || class_index.empty()) {
    return nullptr;
  }
  auto ci = class_index.find(t);
  if (ci == class_index.end()) {
    return nullptr;
  }
  std::size_t c = ci->second;
  std::vector<const Term_*> reads;
  for (const Term_* m : classes[c]) {
    auto it = reads_of.find(m);
    if (it != reads_of.end()) {
      reads.insert(reads.end(), it->second.begin(), it->second.end());
    }
  }
  const Term_* value = base_values[c];
  if (!value) {
    value = computer->get_base_array_value(sort_of(t));
  }
  const Term_* deflt = nullptr;
  if (value && mgr->get_tag(value->get_symbol()) == SymbolTag::ARRAY_CONST) {
    deflt = value->get_child(0);
  }
  std::vector<std::pair<const Term_*, const Term_*>> pairs;
  for (const Term_* r : reads) {
    const Term_* iv = (*computer)(r->get_child(1));
    const Term_* ev = is_array_sort(mgr, sort_of(r)) ? get_value(r) : (*computer)(r);
    if (ev && ev != deflt && iv) {
      pairs.emplace_back(iv, ev);
    }
  }
  if (!pairs.empty()) {
    zolt::sortimpl::sort(pairs.data(), pairs.size(), read_idx_lt);
  }
  // Walking from the back puts the smallest index outermost; a repeated
  // index value adds no second write.
  const Term_* prev = nullptr;
  for (std::size_t k = pairs.size(); k-- > 0;) {
    if (k + 1 == pairs.size() || pairs[k].first != prev) {
      value = mgr->make_array_write(value, pairs[k].first, pairs[k].second);
    }
    prev = pairs[k].first;
  }
  return value;
}

ModelEvaluator::ModelEvaluator(TermManager* m, hsh::HashMap<const Term_*, const Term_*>& c, ModelComputer& mc)
    : mgr(m), cache(c), computer(mc) {}

int ModelEvaluator::visit(const Term_* t, bool pre) {
  if (cache.find(t) != cache.end()) {
    return 1;
  }
  const Symbol* s = t->get_symbol();
  if (pre) {
    // The branches of an if-then-else are never evaluated here.
    return mgr->is_term_ite(s) ? 1 : 2;
  }
  const Term_* value = nullptr;
  if (mgr->is_number(s) || t == mgr->get_true_term() || t == mgr->get_false_term()) {
    value = t;
  } else if (const Term_* v = computer(t); v && (v != t || !is_array_sort(mgr, sort_of(t)))) {
    // A term the owning solver gives as its own value (a class of the
    // EUF closure over an uninterpreted sort) is a value: built again from
    // its arguments' values, a read of a write would be rewritten by the
    // very axiom the solver is checking, and two reads the closure keeps
    // apart could come out equal.
    value = v;
  } else if (mgr->is_term_ite(s)) {
    value = t;
  } else {
    args.clear();
    bool complete = true;
    for (const Term_* c : *t) {
      auto it = cache.find(c);
      if (it == cache.end()) {
        cache[c] = nullptr;
      }
      const Term_* cv = it == cache.end() ? nullptr : it->second;
      complete = complete && cv;
      args.push_back(cv);
    }
    // A child without a value leaves the term without one.
    if (complete) {
      std::vector<const Term_*> a(args);
      value = mgr->make_term(s, a);
    }
  }
  cache[t] = value;
  return 2;
}

}  // namespace zolt::arr
