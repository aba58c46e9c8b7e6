// The pseudo-Boolean manager.

#include "smt/opt/pbmanager.h"

#include "smt/opt/optenvironment.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

namespace zolt::opt {

PBManager::PBManager(OptEnvironment* env) : env(env), term_manager(env->get_term_manager()) {}

PBManager::~PBManager() {
  try {
    PBManager::reset();
  } catch (...) {
    // The instance is going too: nothing is left to restore.
  }
}

template <class F>
void PBManager::quietly(F f) {
  const bool was = env->is_optimizing();
  env->set_optimizing(true);
  try {
    f();
  } catch (...) {
    env->set_optimizing(was);
    throw;
  }
  env->set_optimizing(was);
}

std::unique_ptr<PBSum> PBManager::make_sum(const Term_* t) const {
  const int encoding = env->get_config()->optimization.pb_sum_encoding;
  switch (encoding) {
    case 0:
      return std::make_unique<PBSimpleSum>(env, t);
    case 1:
    case 2:
      return std::make_unique<PBCompositeSum>(env, t);
    default:
      throw Environment::error("assert_soft: unsupported pb_sum_encoding " + std::to_string(encoding));
  }
}

void PBManager::assert_soft_formula(const Term_* formula, const Term_* weight, const std::string& id) {
  for (Entry& e : sums) {
    if (e.id == id) {
      e.sum->assert_soft_formula(formula, weight);
      return;
    }
  }
  std::unique_ptr<PBSum> sum;
  // The sum's constant is an internal symbol of its own: a user's symbol
  // of the same name stays the user's, and is never freed with the sum.
  const Term_* t =
      term_manager->make_constant(term_manager->make_unique_symbol("." + id, term_manager->get_real_type()));
  try {
    sum = make_sum(t);
  } catch (...) {
    term_manager->free_symbol(t->get_symbol());
    throw;
  }
  // Entered before its first soft formula: one that fails its checks
  // leaves the sum in place, empty.
  sums.push_back(Entry{id, t, std::move(sum)});
  sums.back().sum->assert_soft_formula(formula, weight);
}

const Term_* PBManager::get_sum_term(const std::string& id) const {
  for (const Entry& e : sums) {
    if (e.id == id) {
      return e.term;
    }
  }
  return nullptr;
}

const PBSum* PBManager::get_sum(const Term_* t) const {
  for (const Entry& e : sums) {
    if (e.term == t) {
      return e.sum.get();
    }
  }
  return nullptr;
}

bool PBManager::is_tracked_pseudo_boolean(const Term_* t) const {
  if (t->get_symbol()->get_arity() != 0 || sums.empty()) {
    return false;
  }
  return get_sum(t) != nullptr;
}

const PBSum& PBManager::tracked(const Term_* t) const {
  const PBSum* s = get_sum(t);
  if (!s) {
    throw Exception("argument is not a tracked pseudo boolean");
  }
  return *s;
}

PBSum::SoftClauses::const_iterator PBManager::softclauses_begin(const Term_* t) const { return tracked(t).begin(); }

PBSum::SoftClauses::const_iterator PBManager::softclauses_end(const Term_* t) const { return tracked(t).end(); }

PBSum::SoftClauses::const_reverse_iterator PBManager::softclauses_rbegin(const Term_* t) const {
  return tracked(t).rbegin();
}

PBSum::SoftClauses::const_reverse_iterator PBManager::softclauses_rend(const Term_* t) const {
  return tracked(t).rend();
}

const Term_* PBManager::make_circuit(std::vector<const Term_*>& formulas, std::vector<const Term_*>& weights,
                                     const Term_* t) {
  if (formulas.size() != weights.size()) {
    throw Exception("there must be the same number of clauses and weights");
  }
  std::unique_ptr<PBSum> sum = make_sum(t);
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    sum->assert_soft_formula(formulas[i], weights[i]);
  }
  const Term_* out = nullptr;
  sum->has_pending_push(out);
  return out;
}

void PBManager::push() {
  if (pushed) {
    return;
  }
  pop();
  for (Entry& e : sums) {
    const Term_* out = nullptr;
    if (!e.sum->has_pending_push(out)) {
      continue;
    }
    if (!pushed) {
      saved_level = static_cast<int32_t>(env->num_backtrack_points());
      quietly([&] { env->push_backtrack_point(); });
      pushed = true;
    }
    // The definitions tie only the sum's own symbols to the soft
    // formulas: with labelled cores they are assumed after the rest, so
    // that a check whose core lies elsewhere (every unsat check of
    // MaxRes) does not propagate the whole counting circuit.
    env->assume_label_last(out);
    quietly([&] { env->assert_formula(out); });
  }
}

void PBManager::pop() {
  if (!pushed) {
    return;
  }
  while (static_cast<int32_t>(env->num_backtrack_points()) > saved_level) {
    quietly([&] { env->pop_backtrack_point(); });
  }
  pushed = false;
}

void PBManager::notify_push_backtrack_point() {
  for (Entry& e : sums) {
    e.sum->push();
  }
  pop();
}

void PBManager::release(Entry& e) {
  // Only the manager's own symbol: the name goes, and may be declared
  // again.
  term_manager->free_symbol(e.term->get_symbol());
  e.sum.reset();
}

void PBManager::notify_pop_backtrack_point() {
  for (Entry& e : sums) {
    e.sum->pop();
  }
  for (auto it = sums.begin(); it != sums.end();) {
    if (it->sum->is_empty()) {
      release(*it);
      it = sums.erase(it);
    } else {
      ++it;
    }
  }
  pop();
}

void PBManager::reset() {
  pop();
  for (Entry& e : sums) {
    release(e);
  }
  sums.clear();
  pushed = false;
  saved_level = 0;
  term_manager = env->get_term_manager();
}

}  // namespace zolt::opt
