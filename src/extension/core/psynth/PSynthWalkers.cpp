// The printer and flattener of the parameter-synthesis declarations.
#include "extension/core/psynth/PSynthWalkers.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/node_env.h"

namespace {

// parent has to stay the first member: printer_psynth_print_node receives a PrinterBase_ptr and
// casts it back to this struct to read sexp.
struct PrinterPSynth_TAG {
  PrinterBase_TAG parent;
  bool sexp;
};

// Takes an untyped pointer so that the printer and the flattener can share it; it must point to an
// object that ENV_OBJECT can view.
MarvoEnv_ptr psynth_walker_env(const void* walker) {
  return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(walker)));
}

const char* mono_name(int kind) {
  switch (kind) {
    case PSYNTH_MONONONE:
      return "MONONONE";
    case PSYNTH_MONOPOS:
      return "MONOPOS";
    // Stands for PSYNTH_MONONEG: the one caller passes only the three monotonicity kinds.
    default:
      return "MONONEG";
  }
}

void flattener_psynth_finalize(Object_ptr object, void*) {
  flattener_base_deinit(FLATTENER_BASE(object));
  MMfree(object);
}

}  // namespace

int printer_psynth_print_node(PrinterBase_ptr self, node_ptr n, int) {
  const bool sexp = reinterpret_cast<PrinterPSynth_TAG*>(self)->sexp;
  // Nil and the no-value marker must not reach node_get_type; as kind 0 they match no case and end
  // in the internal error below.
  const int kind = n == Nil || n == NODE_NO_VALUE ? 0 : node_get_type(n);
  // Both helpers hand on the base printer's result, so the && chains below stop at the first part
  // that fails to print.
  auto s = [&](const char* text) { return printer_base_print_string(self, text); };
  auto p = [&](node_ptr x) { return printer_base_throw_print_node(self, x, 0); };
  switch (kind) {
    case PSYNTH_PROBLEM:
      if (sexp) return s("(PSYNTH_PROB_BODY ") && p(car(n)) && p(cdr(n)) && s(")\n");
      // A problem is ((body : options), name). The name comes first here, while the s-expression
      // form prints the colon node whole and the name last.
      return p(cdr(n)) && s(" := { ") && p(car(car(n))) && p(cdr(car(n))) && s(" }");
    case PSYNTH_VALID:
    case PSYNTH_SAT: {
      const bool valid = kind == PSYNTH_VALID;
      if (sexp) {
        return s("\n ") && s(valid ? "(PSYNTH_PROB_VALID " : "(PSYNTH_PROB_SAT ") && p(car(n)) && p(cdr(n)) && s(")\n");
      }
      return p(car(n)) && s(" | ") && s(valid ? "VALID" : "SAT") && p(cdr(n));
    }
    case PSYNTH_MONONONE:
    case PSYNTH_MONOPOS:
    case PSYNTH_MONONEG:
      return s(mono_name(kind));
    default:
      node_env_internal_error(psynth_walker_env(self), "printer_psynth_print_node: not supported type = %d", kind);
  }
}

node_ptr flattener_psynth_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr e, node_ptr ctx,
                                  MasterCompileFlattener_def_mode mode) {
  if (e == Nil) return Nil;
  MarvoEnv_ptr env = psynth_walker_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  auto flat = [&](node_ptr x) { return flattener_base_throw_flatten(self, st, cache, x, ctx, mode); };
  switch (node_get_type(e)) {
    case PSYNTH_PROBLEM: {
      // The VALID or SAT node is taken apart here and rebuilt below with its own kind, so the
      // quantifier survives flattening.
      node_ptr quantifier = car(car(e));
      // The name is qualified with the context, not flattened as an expression: it declares the
      // problem.
      node_ptr name = CompileFlatten_concat_contexts(env, ctx, cdr(e));
      node_ptr params = flat(car(quantifier));
      node_ptr property = flat(cdr(quantifier));
      node_ptr options = flat(cdr(car(e)));
      node_ptr body = NodeMgr_find_node(nodes, node_get_type(quantifier), params, property);
      return NodeMgr_find_node(nodes, PSYNTH_PROBLEM, NodeMgr_find_node(nodes, COLON, body, options), name);
    }
    case PSYNTH_MONONONE:
    case PSYNTH_MONOPOS:
    case PSYNTH_MONONEG:
      return NodeMgr_new_node(nodes, node_get_type(e), Nil, Nil);
    // VALID and SAT nodes passed in directly also end here, since they are flattened only as part
    // of their problem.
    default:
      return Nil;
  }
}

PrinterBase_ptr PrinterPSynth_create(MarvoEnv_ptr env, const char* name, bool sexp) {
  auto* self = static_cast<PrinterPSynth_TAG*>(MMalloc(sizeof(PrinterPSynth_TAG)));
  printer_base_init(PRINTER_BASE(self), env, name, PSYNTH_KIND_FIRST, PSYNTH_KIND_COUNT, false);
  PRINTER_BASE(self)->print_node = printer_psynth_print_node;
  // printer_base_init knows only the base part, so the mode is set here, before the printer is
  // handed out.
  self->sexp = sexp;
  return PRINTER_BASE(self);
}

PrinterBase_ptr PrinterPSynth_create_wff(MarvoEnv_ptr env, const char* name) {
  return PrinterPSynth_create(env, name, false);
}

PrinterBase_ptr PrinterPSynth_create_sexp(MarvoEnv_ptr env, const char* name) {
  return PrinterPSynth_create(env, name, true);
}

FlattenerBase_ptr FlattenerPSynth_create(MarvoEnv_ptr env, const char* name) {
  // The flattener adds no fields to the base, so its finalizer only has to deinitialize the base
  // and free the memory.
  auto* self = static_cast<FlattenerBase_ptr>(MMalloc(sizeof(FlattenerBase_TAG)));
  flattener_base_init(self, env, name, PSYNTH_KIND_FIRST, PSYNTH_KIND_COUNT, false);
  self->flatten = flattener_psynth_flatten;
  OBJECT(self)->finalize = flattener_psynth_finalize;
  return self;
}
