// Flat interface: the instance's services on whole formulas (asserted
// formulas, simplification, substitution, garbage collection, existential
// quantification) and its statistics.

#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"

#include <sstream>

using namespace zolt;
using namespace zolt::flat;

extern "C" {

zolt_term* zolt_get_asserted_formulas(zolt_env e, size_t* out_num) {
  return guarded<zolt_term*>(e, nullptr, [&] {
    std::vector<const Term_*> formulas;
    rec(e)->instance->get_asserted_formulas(formulas);
    // The count is stored only after the copy has been made, so an exception in either earlier
    // step leaves the caller's variable unchanged.
    zolt_term* out = copy_handles<zolt_term>(formulas);
    *out_num = formulas.size();
    return out;
  });
}

char* zolt_get_search_stats(zolt_env e) {
  return guarded<char*>(e, nullptr, [&] {
    std::ostringstream out;
    rec(e)->instance->print_stats(out, "");
    return copy_text(out.str());
  });
}

zolt_term zolt_simplify(zolt_env e, zolt_term formula, const zolt_term* to_protect, size_t num_to_protect) {
  return guarded(e, zolt_error_term, [&] {
    std::vector<const Term_*> protect;
    // A NULL array differs from an empty one: both give an empty list, but the last argument of
    // simplify is false only for NULL. With NULL, num_to_protect is ignored.
    if (to_protect) {
      for (size_t i = 0; i < num_to_protect; ++i) {
        protect.push_back(T(to_protect[i]));
      }
    }
    return H(rec(e)->instance->simplify(T(formula), protect, to_protect != nullptr));
  });
}

zolt_term zolt_apply_substitution(zolt_env e, zolt_term t, size_t num_terms, const zolt_term* to_substitute,
                                  const zolt_term* values) {
  EnvRecord* r = rec(e);
  return guarded(e, zolt_error_term, [&] {
    Environment::TermMap map;
    for (size_t i = 0; i < num_terms; ++i) {
      // A term listed twice keeps its last value: {x, x} with {a, b} maps x to b.
      map[T(to_substitute[i])] = T(values[i]);
    }
    // The mark vector serves one walk at a time. When it is taken, the cast to a const map picks
    // the overload that runs without it, so the outer walk's marks stay intact.
    if (!r->marks_free) {
      // Called from inside a walk that holds the env's vector.
      return H(r->instance->apply_substitution(T(t), static_cast<const Environment::TermMap&>(map)));
    }
    r->marks_free = false;
    // The destructor frees the vector on normal return and on an exception alike; otherwise one
    // failed substitution would send all later ones down the branch above.
    struct GiveBack {
      EnvRecord* r;
      ~GiveBack() { r->marks_free = true; }
    } give_back{r};
    return H(r->instance->apply_substitution(T(t), map, r->marks));
  });
}

int zolt_gc_env(zolt_env e, const zolt_term* tokeep, size_t num_terms) {
  return guarded(e, -1, [&] {
    hsh::HashSet<const Term_*> keep;
    for (size_t i = 0; i < num_terms; ++i) {
      keep.insert(T(tokeep[i]));
    }
    // Models are detached before the collection, so no model handle can still evaluate over terms
    // that gc drops.
    rec(e)->detach_models();
    rec(e)->instance->gc(keep);
    return 0;
  });
}

zolt_term zolt_existentially_quantify(zolt_env e, zolt_term formula, const zolt_term* vars, size_t num_vars) {
  return guarded(e, zolt_error_term, [&] {
    TermManager::TermList xs;
    for (size_t i = 0; i < num_vars; ++i) {
      xs.push_back(T(vars[i]));
    }
    return H(tmgr(e)->existentially_quantify(T(formula), xs));
  });
}

}  // extern "C"
