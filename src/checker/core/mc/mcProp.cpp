// The verifiers as the property verifier calls them: a property's ground
// BDD machine and trace symbols, its printing, and its verdict.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/prob/prop/Prop.h"

namespace {

// Adapter for the print callback of McSpec: arg must point to the McPropPrint that Mc_spec_of_prop
// stored as print_arg.
void print_prop(OStream_ptr out, void* arg) {
  const McPropPrint* p = static_cast<const McPropPrint*>(arg);
  Prop_print(p->prop, out, p->method);
}

// Prefers the symbols of the property's own scalar machine and falls back to the environment's.
// The result is null when neither machine exists.
NodeList_ptr trace_symbols(MarvoEnv_ptr env, Prop_ptr prop) {
  SexpFsm_ptr sexp = Prop_get_scalar_sexp_fsm(prop);
  if (sexp == nullptr) sexp = MarvoEnv_get_sexp_fsm(env);
  return sexp != nullptr ? SexpFsm_get_symbols_list(sexp) : nullptr;
}

// The property's ground machine; without one (no model built) the check
// stops with the compiler's hint instead of reading a null machine.
BddFsm_ptr ground_fsm(MarvoEnv_ptr env, Prop_ptr prop) {
  BddFsm_ptr fsm = Prop_compute_ground_bdd_fsm(env, prop);
  if (fsm == nullptr) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "A model must be built before. Use the \"build_model\" command.\n");
  }
  return fsm;
}

}  // namespace

// The spec keeps a pointer to printing, so printing must outlive it; the callers here hold both as
// locals of one function. The caller chooses the print method, while the property is filled in
// here.
McSpec Mc_spec_of_prop(Prop_ptr prop, McPropPrint* printing) {
  printing->prop = prop;
  McSpec spec{};
  spec.formula = Prop_get_expr_core(prop);
  spec.kind = Prop_get_type_as_string(prop);
  spec.print = &print_prop;
  spec.print_arg = printing;
  return spec;
}

// Carries a verdict back to the property. An unchecked spec changes nothing, so a skipped formula
// keeps the status it had.
void Mc_spec_to_prop(const McSpec* spec, Prop_ptr prop) {
  if (!spec->checked) return;
  if (spec->status == Prop_Number) {
    // Undoes the coding of Mc_check_compute_on: an eval_compute result of -2 was stored as -3 and
    // ends as undefined here, while 7 is set as the number 7.
    if (spec->number == -1) {
      Prop_set_number_infinite(prop);
    } else if (spec->number == -3) {
      Prop_set_number_undefined(prop);
    } else {
      Prop_set_number(prop, spec->number);
    }
  }
  Prop_set_status(prop, static_cast<Prop_Status>(spec->status));
  // A trace id is recorded only if positive, so a property without a counterexample keeps its
  // trace field as it was.
  if (spec->trace > 0) Prop_set_trace(prop, spec->trace);
}

// Only the printing half of the spec is used, so no machine has to be built.
void print_spec(OStream_ptr out, Prop_ptr prop, int method) {
  McPropPrint printing{prop, method};
  McSpec spec = Mc_spec_of_prop(prop, &printing);
  mc_print_spec(out, &spec);
}

void print_invar(OStream_ptr out, Prop_ptr prop, int method) {
  McPropPrint printing{prop, method};
  McSpec spec = Mc_spec_of_prop(prop, &printing);
  mc_print_invar(out, &spec);
}

void print_compute(OStream_ptr out, Prop_ptr prop, int method) {
  McPropPrint printing{prop, method};
  McSpec spec = Mc_spec_of_prop(prop, &printing);
  mc_print_compute(out, &spec);
}

void Mc_CheckCTLSpec(MarvoEnv_ptr env, Prop_ptr prop) {
  McPropPrint printing{prop, get_prop_print_method(OptsHandler_get_instance(env))};
  McSpec spec = Mc_spec_of_prop(prop, &printing);
  BddFsm_ptr fsm = ground_fsm(env, prop);
  Mc_check_ctl_spec_on(env, fsm, trace_symbols(env, prop), &spec);
  Mc_spec_to_prop(&spec, prop);
}

void Mc_CheckCompute(MarvoEnv_ptr env, Prop_ptr prop) {
  McPropPrint printing{prop, get_prop_print_method(OptsHandler_get_instance(env))};
  McSpec spec = Mc_spec_of_prop(prop, &printing);
  BddFsm_ptr fsm = ground_fsm(env, prop);
  // No trace symbols are passed, because a computed number comes without a counterexample.
  Mc_check_compute_on(env, fsm, &spec);
  Mc_spec_to_prop(&spec, prop);
}

void Mc_CheckAGOnlySpec(MarvoEnv_ptr env, Prop_ptr prop) {
  McPropPrint printing{prop, get_prop_print_method(OptsHandler_get_instance(env))};
  McSpec spec = Mc_spec_of_prop(prop, &printing);
  BddFsm_ptr fsm = ground_fsm(env, prop);
  // May come back unchecked when the formula is not AG-only; the next call then does nothing.
  Mc_check_ag_only_spec_on(env, fsm, trace_symbols(env, prop), &spec);
  Mc_spec_to_prop(&spec, prop);
}
