// Flat interface: assertions, backtrack points and checks, model
// enumeration, and the results of the last check (models and their
// iterators, cores, failed assumptions, theory lemmas, interpolants).

#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/dpll/theorysolver.h"

#include <algorithm>

using namespace zolt;
using namespace zolt::flat;

namespace {

// Order and duplicates are kept, and with n equal to 0 the array is not read at all, so it may
// then be null.
std::vector<const Term_*> term_vector(const zolt_term* ts, size_t n) {
  std::vector<const Term_*> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(T(ts[i]));
  }
  return out;
}

// Only 1 and 0 are definite answers; every other code, such as -1 or 2, becomes ZOLT_UNKNOWN, so a
// new result code in the solver would be reported as unknown until it is added here.
zolt_result to_result(int r) { return r == 1 ? ZOLT_SAT : r == 0 ? ZOLT_UNSAT : ZOLT_UNKNOWN; }

// Turns a solver literal back into a term. It is the inverse of the split in
// zolt_solve_with_assumptions: there "not p" becomes atom p with the negated flag, and here that
// pair becomes make_not(p) again.
const Term_* lit_term(TermManager* mgr, TheoryLit l) {
  return tlit_negated(l) ? mgr->make_not(tlit_atom(l)) : tlit_atom(l);
}

// Reads the pair at the current position, so that a failure to compute a
// value shows when the iterator is made.
ModelIteratorRecord* new_iterator(ModelStore::ModelIterator b, ModelStore::ModelIterator e) {
  auto* it = new ModelIteratorRecord{b, e};
  if (it->cur != it->end) {
    try {
      (void)*it->cur;
    } catch (...) {
      // The record is not yet in the caller's hands, so it must be freed here before the exception
      // goes on to the guard of the calling function.
      delete it;
      throw;
    }
  }
  return it;
}

// A diversification model handed to the caller's callback as an iterator
// that lives only during the call.
class CModelFoundHook : public ModelFoundHook {
 public:
  CModelFoundHook(zolt_model_callback f, void* d) : func_(f), data_(d) {}
  bool operator()(ModelStore::ModelIterator begin, ModelStore::ModelIterator end) const override {
    // The record is on the stack and dies when this call returns. The callback may step through
    // it, but must not keep the handle or pass it to zolt_destroy_model_iterator, which would
    // delete a stack object.
    ModelIteratorRecord it{begin, end};
    // The first pair is read before the callback runs, as in new_iterator, so a value that cannot
    // be computed throws out of the search instead of reaching the callback.
    if (it.cur != it.end) {
      (void)*it.cur;
    }
    return func_(zolt_model_iterator{&it}, data_) != 0;
  }

 private:
  zolt_model_callback func_;
  void* data_;
};

// An all-SAT model handed to the caller as an array of terms, a negative
// literal as the negation of its atom; one vector serves every model.
class CAllSatModelFoundHook : public AllSatModelFoundHook {
 public:
  CAllSatModelFoundHook(TermManager* mgr, zolt_all_sat_model_callback f, void* d) : mgr_(mgr), func_(f), data_(d) {}
  bool operator()(const std::vector<TheoryLit>& model) const override {
    // Clearing keeps the capacity, so later models of similar size need no new allocation. It also
    // means that the array passed for one model is overwritten by the next, and a callback that
    // wants to keep terms must copy them.
    terms_.clear();
    terms_.reserve(model.size());
    for (TheoryLit l : model) {
      terms_.push_back(H(lit_term(mgr_, l)));
    }
    return func_(terms_.data(), static_cast<int>(terms_.size()), data_) != 0;
  }

 private:
  TermManager* mgr_;
  zolt_all_sat_model_callback func_;
  void* data_;
  // Mutable because the hook's call operator is const, yet refills this buffer for each model.
  mutable std::vector<zolt_term> terms_;
};

}  // namespace

extern "C" {

int zolt_assert_formula(zolt_env e, zolt_term formula) {
  return guarded(e, -1, [&] {
    // The stack holds formulas: a term of another type, or no term, would
    // be read as one by the checks that follow.
    const Term_* t = T(formula);
    if (t == nullptr) throw Exception("zolt_assert_formula: the error term is no formula");
    // Types are compared by pointer, here against the Bool type of this environment's own manager.
    if (t->get_symbol()->get_output_type() != tmgr(e)->get_bool_type()) {
      throw Exception("zolt_assert_formula: the term is not a formula (its type is not Bool): " + t->to_shallow_str());
    }
    rec(e)->instance->assert_formula(t);
    return 0;
  });
}

int zolt_push_backtrack_point(zolt_env e) {
  return guarded(e, -1, [&] {
    rec(e)->instance->push_backtrack_point();
    return 0;
  });
}

int zolt_pop_backtrack_point(zolt_env e) {
  return guarded(e, -1, [&] {
    rec(e)->instance->pop_backtrack_point();
    return 0;
  });
}

size_t zolt_num_backtrack_points(zolt_env e) { return rec(e)->instance->num_backtrack_points(); }

int zolt_reset_env(zolt_env e) {
  return guarded(e, -1, [&] {
    // Models are detached before the assertions go, while the state they were taken from still
    // stands. Model handles can outlive the reset, which is why the model functions below test the
    // record's store before using it.
    rec(e)->detach_models();
    rec(e)->instance->reset_assertions();
    return 0;
  });
}

int zolt_add_preferred_for_branching(zolt_env e, zolt_term tvar, int phase) {
  return guarded(e, -1, [&] {
    // Phase 0 prefers false and 1 prefers true; any other number, such as -1 or 2, names the
    // variable without fixing a phase.
    lbool p = phase == 0 ? l_False : phase == 1 ? l_True : l_Undef;
    rec(e)->instance->add_preferred_for_branching(T(tvar), p);
    return 0;
  });
}

int zolt_clear_preferred_for_branching(zolt_env e) {
  return guarded(e, 0, [&] {
    rec(e)->instance->clear_preferred_for_branching();
    return 0;
  });
}

zolt_result zolt_solve(zolt_env e) {
  return guarded(e, ZOLT_UNKNOWN, [&] { return to_result(rec(e)->instance->check()); });
}

zolt_result zolt_solve_with_assumptions(zolt_env e, const zolt_term* assumptions, size_t num_assumptions) {
  return guarded(e, ZOLT_UNKNOWN, [&] {
    TermManager* mgr = tmgr(e);
    std::vector<TheoryLit> lits;
    for (size_t i = 0; i < num_assumptions; ++i) {
      const Term_* t = T(assumptions[i]);
      // The solver wants an atom and a sign, so one outer negation is peeled off: "not p" gives
      // atom p with sign true, while p itself gives p with the default sign. Just one layer is
      // removed; what lies beneath is taken as the atom.
      if (mgr->get_tag(t->get_symbol()) == SymbolTag::NOT) {
        lits.push_back(mk_tlit((*t)[0], true));
      } else {
        lits.push_back(mk_tlit(t));
      }
    }
    return to_result(rec(e)->instance->check_with_assumptions(lits));
  });
}

int zolt_solve_diversify(zolt_env e, const zolt_term* diversifiers, size_t num, zolt_model_callback func,
                         void* user_data) {
  return guarded(e, -1, [&] {
    // The hook lives on this stack frame, which is enough because it is used during the diversify
    // call. The integer that diversify returns goes to the caller unchanged, with -1 as the
    // failure value.
    CModelFoundHook hook(func, user_data);
    return rec(e)->instance->diversify(&hook, term_vector(diversifiers, num));
  });
}

int zolt_all_sat(zolt_env e, const zolt_term* important, size_t num, zolt_all_sat_model_callback func,
                 void* user_data) {
  return guarded(e, -1, [&] {
    // The hook needs the term manager because negative literals of a model have to be built as new
    // negation terms.
    CAllSatModelFoundHook hook(tmgr(e), func, user_data);
    return rec(e)->instance->allsat(&hook, term_vector(important, num));
  });
}

zolt_term* zolt_get_theory_lemmas(zolt_env e, size_t* out_num) {
  // The result type is spelled out because a bare nullptr does not say which pointer type the
  // guard should return.
  return guarded<zolt_term*>(e, nullptr, [&] {
    Environment* env = rec(e)->instance.get();
    std::vector<const Term_*> lemmas;
    for (auto it = env->theory_lemmas_begin(), end = env->theory_lemmas_end(); it != end; ++it) {
      lemmas.push_back(*it);
    }
    *out_num = lemmas.size();
    return copy_handles<zolt_term>(lemmas);
  });
}

zolt_term zolt_get_model_value(zolt_env e, zolt_term term) {
  return guarded(e, zolt_error_term, [&] { return H(rec(e)->instance->get_model_value(T(term))); });
}

zolt_model_iterator zolt_create_model_iterator(zolt_env e) {
  return guarded(e, zolt_error_model_iterator, [&] {
    Environment* env = rec(e)->instance.get();
    // Fetched in a statement of its own, so that model_begin runs before model_end; as two
    // arguments of one call their order would be unspecified.
    ModelStore::ModelIterator b = env->model_begin();
    return zolt_model_iterator{new_iterator(b, env->model_end())};
  });
}

zolt_model zolt_get_model(zolt_env e) {
  EnvRecord* r = rec(e);
  return guarded(e, zolt_error_model, [&] {
    ModelStore* store = r->instance->get_model_store();
    // The exception turns into zolt_error_model through the guard, so a caller sees a missing
    // model as an error handle.
    if (!store) {
      throw Exception("no model available");
    }
    // A store in mode 0 has the model computed first. If that throws, no record exists yet and
    // there is nothing to undo.
    if (store->get_mode() == 0) {
      r->instance->compute_model();
    }
    // The record remembers its environment, and the environment lists the record: zolt_reset_env
    // needs the list to detach models, and zolt_destroy_model needs the owner to remove the entry.
    auto* m = new ModelRecord{store, r};
    r->models.push_back(m);
    // This reference belongs to the record and is given back by the unref in zolt_destroy_model.
    store->ref();
    return zolt_model{m};
  });
}

zolt_term* zolt_get_unsat_core(zolt_env e, size_t* out_num) {
  return guarded<zolt_term*>(e, nullptr, [&] {
    Environment* env = rec(e)->instance.get();
    std::vector<const Term_*> core;
    for (auto it = env->unsat_core_begin(), end = env->unsat_core_end(); it != end; ++it) {
      core.push_back(*it);
    }
    *out_num = core.size();
    return copy_handles<zolt_term>(core);
  });
}

zolt_term* zolt_get_unsat_assumptions(zolt_env e, size_t* out_num) {
  return guarded<zolt_term*>(e, nullptr, [&] {
    Environment* env = rec(e)->instance.get();
    std::vector<const Term_*> lits;
    for (auto it = env->unsat_assumptions_begin(), end = env->unsat_assumptions_end(); it != end; ++it) {
      // Assumptions are held as literals, so a failed negative one is returned as the negation of
      // its atom, the form in which the caller passed it.
      lits.push_back(lit_term(tmgr(e), *it));
    }
    *out_num = lits.size();
    return copy_handles<zolt_term>(lits);
  });
}

int zolt_create_itp_group(zolt_env e) {
  return guarded(e, -1, [&] { return rec(e)->instance->new_interpolation_group(); });
}

int zolt_set_itp_group(zolt_env e, int group) {
  return guarded(e, -1, [&] {
    rec(e)->instance->set_interpolation_group(group);
    return 0;
  });
}

zolt_term zolt_get_interpolant(zolt_env e, const int* groups_of_a, size_t n) {
  return guarded(e, zolt_error_term, [&] {
    // Copies n group numbers; n equal to 0 gives an empty set of groups.
    std::vector<int> a(groups_of_a, groups_of_a + n);
    return H(rec(e)->instance->get_interpolant(a));
  });
}

// A model handle carries no environment argument, so failures go through the silent guard and the
// error term is the only sign of them.
zolt_term zolt_model_eval(zolt_model m, zolt_term t) {
  auto* r = static_cast<ModelRecord*>(m.impl);
  if (!r || !r->store) {
    return zolt_error_term;
  }
  return guarded_silent(zolt_error_term, [&] { return H(r->store->get_value(T(t))); });
}

zolt_model_iterator zolt_model_create_iterator(zolt_model m) {
  auto* r = static_cast<ModelRecord*>(m.impl);
  if (!r || !r->store) {
    return zolt_error_model_iterator;
  }
  return guarded_silent(zolt_error_model_iterator,
                        [&] { return zolt_model_iterator{new_iterator(r->store->begin(), r->store->end())}; });
}

void zolt_destroy_model(zolt_model m) {
  auto* r = static_cast<ModelRecord*>(m.impl);
  if (!r) {
    return;
  }
  // The entry must leave the owner's list before the record is deleted, or the owner would keep a
  // dangling pointer. The erase relies on the record being listed, as zolt_get_model arranges.
  if (r->owner) {
    auto& ms = r->owner->models;
    ms.erase(std::find(ms.begin(), ms.end(), r));
  }
  if (r->store) {
    r->store->unref();
  }
  delete r;
}

// A null iterator counts as exhausted, so a loop over a failed creation simply does not run.
int zolt_model_iterator_has_next(zolt_model_iterator i) {
  auto* it = static_cast<ModelIteratorRecord*>(i.impl);
  return it && it->cur != it->end ? 1 : 0;
}

// Returns 0 after writing a pair, and -1 at the end, for a null iterator or on failure, so
// has_next is needed to tell the end from an error.
int zolt_model_iterator_next(zolt_model_iterator i, zolt_term* out_term, zolt_term* out_value) {
  auto* it = static_cast<ModelIteratorRecord*>(i.impl);
  if (!it || it->cur == it->end) {
    return -1;
  }
  return guarded_silent(-1, [&] {
    const auto& pair = *it->cur;
    *out_term = H(pair.first);
    *out_value = H(pair.second);
    // The cursor moves last, because the pair is a reference obtained through it; when reading the
    // pair throws, the position stays where it was.
    ++it->cur;
    return 0;
  });
}

// Deleting a null iterator does nothing. This is for iterators made by the two create functions,
// not for the one lent to a diversification callback.
void zolt_destroy_model_iterator(zolt_model_iterator i) { delete static_cast<ModelIteratorRecord*>(i.impl); }

}  // extern "C"
