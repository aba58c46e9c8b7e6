// Flat-interface quantifier elimination over the driver in existelim/.
#include "smt/api/zoltrixexistelim.h"

#include "smt/api/existelim/existelim.h"
#include "smt/api/zoltrixrecords.h"

using namespace zolt;
using namespace zolt::flat;

extern "C" {

// Converts the caller's C arrays of handles into the term vectors and maps the elimination driver
// takes, runs the driver on the env's instance and returns its result as a handle. One entry point
// takes an algorithm and options, the other a model. Both do their work inside guarded, so a
// solver exception or a requested stop becomes the error term.
zolt_term zolt_exist_elim(zolt_env e, zolt_term formula, const zolt_term* vars, size_t num_vars,
                          zolt_exist_elim_algorithm algo, zolt_exist_elim_options options) {
  const int algorithm = static_cast<int>(algo);
  // Tested ahead of guarded, so a refused algorithm returns the error term and leaves the env's
  // last_error as it was.
  if (algorithm != existelim::ALLSAT_FM && algorithm != existelim::VTS) {
    return zolt_error_term;
  }
  return guarded(e, zolt_error_term, [&] {
    std::vector<const Term_*> vs;
    for (size_t i = 0; i < num_vars; ++i) {
      vs.push_back(T(vars[i]));
    }
    existelim::ExistElimOptions opts;
    opts.toplevel_propagation = options.toplevel_propagation != 0;
    opts.bool_simplification = options.bool_simplification != 0;
    opts.remove_redundant_constraints = options.remove_redundant_constraints != 0;
    // These two settings are fixed here; the flat options struct has no field for them.
    opts.allsat_minimize_model = true;
    opts.max_models = -1;
    Environment* env = rec(e)->instance.get();
    return H(existelim::exist_elim(env->get_term_manager(), &env->get_logger(), T(formula), vs, algorithm, opts));
  });
}

zolt_term zolt_exist_elim_model(zolt_env e, zolt_term formula, const zolt_term* vars, size_t num_vars,
                                const zolt_term* model_terms, const zolt_term* model_values, size_t model_size) {
  return guarded(e, zolt_error_term, [&] {
    std::vector<const Term_*> vs;
    for (size_t i = 0; i < num_vars; ++i) {
      vs.push_back(T(vars[i]));
    }
    hsh::HashMap<const Term_*, const Term_*> model;
    for (size_t i = 0; i < model_size; ++i) {
      // When a term is listed twice in model_terms, its later value replaces the earlier one.
      model[T(model_terms[i])] = T(model_values[i]);
    }
    Environment* env = rec(e)->instance.get();
    return H(existelim::exist_elim_model(env->get_term_manager(), &env->get_logger(), T(formula), vs, model));
  });
}
}
