// Parameter-synthesis problems: construction, print form, semantic check,
// and the option record's defaults.
#include "extension/core/psynth/PSynthProblem.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/Problem_private.h"
#include "checker/core/utils/StreamMgr.h"

// Keeps one parameter-synthesis problem as a heap record that starts with the base problem, so the
// same pointer can be cast between the two. Creation initialises the base and then installs the
// finalize, copy and print handlers, through which generic object code reaches the derived fields.
// The region starts as Nil, which marks the problem as unsolved, and the resolver later stores it
// through the setters together with its completeness. The semantic check is meant to run before
// solving: it reads the record, reports the first failure and leaves the problem unchanged. The
// parameter list belongs to the record, while the property belongs to it only once ownership has
// been handed over.
struct PSynthProblem_TAG {
  Problem_TAG parent;
  node_ptr name;
  node_ptr context;
  Olist_ptr params;  // owned copy
  int quantifier;
  Prop_ptr property;  // referenced, owned when owns_property is set
  // Records come from MMalloc, which runs no constructor, so this initialiser has no effect on
  // them: creation and copying each write the flag themselves.
  bool owns_property = false;
  int opt_kind;
  // Read by the print form and the semantic check only when opt_kind is not PSYNTH_OPT_NONE.
  node_ptr opt_function;
  int monotonicity;
  node_ptr region;
  // Stored separately from the region; changing the region does not reset it.
  bool region_complete;
};

namespace {

// Releases the derived parts first, then the base, then the memory, because the later steps leave
// nothing to read the fields from. Nodes such as the name, context and region are not freed here.
void psynth_problem_finalize(Object_ptr object, void*) {
  PSynthProblem_ptr self = PSYNTH_PROBLEM(object);
  Olist_destroy(self->params);
  if (self->owns_property && self->property != nullptr) Prop_destroy(self->property);
  problem_deinit(PROBLEM(self));
  MMfree(self);
}

// A copy of the whole record: the base copy would allocate only the base.
Object_ptr psynth_problem_copy(const Object_ptr object) {
  // Every derived field is carried over by hand, so a field added to the struct must be added here
  // too, or the copy holds an indeterminate value. The region comes along as well, so a copy of a
  // solved problem counts as solved.
  const PSynthProblem_ptr self = PSYNTH_PROBLEM(object);
  auto* copy = static_cast<PSynthProblem_ptr>(MMalloc(sizeof(PSynthProblem_TAG)));
  problem_copy_aux(PROBLEM(self), PROBLEM(copy));
  copy->name = self->name;
  copy->context = self->context;
  // Each record needs its own list, since finalize destroys the list of whichever record goes
  // away.
  copy->params = Olist_copy(self->params);
  copy->quantifier = self->quantifier;
  // If the original owns its property, the copy must not use it after the original is destroyed.
  copy->property = self->property;
  // A copy refers to the original's property and never owns it.
  copy->owns_property = false;
  copy->opt_kind = self->opt_kind;
  copy->opt_function = self->opt_function;
  copy->monotonicity = self->monotonicity;
  copy->region = self->region;
  copy->region_complete = self->region_complete;
  return OBJECT(copy);
}

// Writes the problem on one line. With parameters a and b, a universal quantifier, property p, a
// maximised f and positive monotonicity, the result before solving is "SYNTH n := { a, b | VALID
// p, MAX(f), MONOPOS }, region: [N/A]", followed by " IN " and the context if there is one.
void psynth_problem_print(const Problem_ptr problem, OStream_ptr stream) {
  const PSynthProblem_ptr self = PSYNTH_PROBLEM(problem);
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
  OStream_nprintf(stream, wff, "SYNTH %N := { ", self->name);
  bool first = true;
  for (node_ptr param : Olist_range<node_ptr>(self->params)) {
    if (!first) OStream_printf(stream, ", ");
    OStream_nprintf(stream, wff, "%N", param);
    first = false;
  }
  // Any code other than the universal one prints as SAT; likewise below, a kind that is neither
  // NONE nor MAX prints as MIN.
  OStream_printf(stream, self->quantifier == PSYNTH_QUANT_UNIVERSAL ? " | VALID " : " | SAT ");
  OStream_nprintf(stream, wff, "%N", self->property != nullptr ? Prop_get_expr(self->property) : Nil);
  if (self->opt_kind != PSYNTH_OPT_NONE) {
    OStream_nprintf(stream, wff, ", %s(%N)", self->opt_kind == PSYNTH_OPT_MAX ? "MAX" : "MIN", self->opt_function);
  }
  if (self->monotonicity != PSYNTH_MONO_NONE) {
    OStream_printf(stream, ", %s", self->monotonicity == PSYNTH_MONO_POS ? "MONOPOS" : "MONONEG");
  }
  OStream_printf(stream, " }");
  if (self->region != Nil) {
    OStream_nprintf(stream, wff, ", region: %N", self->region);
  } else {
    OStream_printf(stream, ", region: [N/A]");
  }
  if (self->context != Nil) OStream_nprintf(stream, wff, " IN %N", self->context);
}

}  // namespace

// Writes every field, so the caller may pass an uninitialised record and then change single
// options.
void PSynth_init_options(PSynthOptions_ptr options) {
  options->engine = PSYNTH_ENGINE_IC3;
  options->complete = true;
  options->atmost = -1;
  options->layer_check = false;
  options->layering = true;
  options->rewrite = true;
  options->bdd_simplify = false;
  options->bound = -1;
}

int PSynthOptions_get_engine(const PSynthOptions* options) { return options->engine; }

// The name, context and function nodes are stored as given, not copied.
PSynthProblem_ptr PSynthProblem_create(MarvoEnv_ptr env, node_ptr name, node_ptr context, Olist_ptr params,
                                       int quantifier, int monotonicity, Prop_ptr property, int opt_kind,
                                       node_ptr opt_function) {
  auto* self = static_cast<PSynthProblem_ptr>(MMalloc(sizeof(PSynthProblem_TAG)));
  problem_init(PROBLEM(self), env);
  self->name = name;
  self->context = context;
  // A null list becomes an empty one, so the loops over the parameters and finalize need no null
  // test.
  self->params = params != nullptr ? Olist_copy(params) : Olist_create();
  self->quantifier = quantifier;
  self->property = property;
  self->owns_property = false;
  self->opt_kind = opt_kind;
  self->opt_function = opt_function;
  self->monotonicity = monotonicity;
  self->region = Nil;
  self->region_complete = false;
  // The handlers are set after problem_init so that these are the ones that remain in place.
  OBJECT(self)->finalize = psynth_problem_finalize;
  OBJECT(self)->copy = psynth_problem_copy;
  PROBLEM(self)->print = psynth_problem_print;
  return self;
}

// Goes through the object's finalize handler, so a property handed over with
// PSynthProblem_own_property is destroyed here as well.
void PSynthProblem_destroy(PSynthProblem_ptr self) { Object_destroy(OBJECT(self), nullptr); }

node_ptr PSynthProblem_get_name(const PSynthProblem_ptr self) { return self->name; }
node_ptr PSynthProblem_get_context(const PSynthProblem_ptr self) { return self->context; }
// Returns the problem's own list: the caller must neither destroy it nor keep it beyond the
// problem.
Olist_ptr PSynthProblem_get_params(const PSynthProblem_ptr self) { return self->params; }
int PSynthProblem_get_monotonicity(const PSynthProblem_ptr self) { return self->monotonicity; }
Prop_ptr PSynthProblem_get_property(const PSynthProblem_ptr self) { return self->property; }
node_ptr PSynthProblem_get_region(const PSynthProblem_ptr self) { return self->region; }
// Setting Nil makes the problem unsolved again, so that the resolver will search anew.
void PSynthProblem_set_region(PSynthProblem_ptr self, node_ptr region) { self->region = region; }
bool PSynthProblem_is_region_complete(const PSynthProblem_ptr self) { return self->region_complete; }
void PSynthProblem_set_region_complete(PSynthProblem_ptr self, bool complete) { self->region_complete = complete; }

bool PSynthProblem_is_quantifier_universal(const PSynthProblem_ptr self) {
  return self->quantifier == PSYNTH_QUANT_UNIVERSAL;
}

bool PSynthProblem_is_quantifier_existential(const PSynthProblem_ptr self) {
  return self->quantifier == PSYNTH_QUANT_EXISTENTIAL;
}

void PSynthProblem_get_opt_function(const PSynthProblem_ptr self, node_ptr* function, int* kind) {
  if (function != nullptr) *function = self->opt_function;
  if (kind != nullptr) *kind = self->opt_kind;
}

// Checks the parameters, then the property, then the optimisation function, and stops at the first
// failure. An empty parameter list passes the first stage.
bool PSynthProblem_check_semantics(const PSynthProblem_ptr self, TypeChecker_ptr type_checker) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
  SymbTable_ptr st = TypeChecker_get_symb_table(type_checker);

  for (node_ptr param : Olist_range<node_ptr>(self->params)) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, param, self->context);
    if (ResolveSymbol_is_error(rs)) {
      ResolveSymbol_print_error_message(rs, wff, StreamMgr_get_error_stream(streams));
      return false;
    }
    node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
    // A parameter must keep one value along a whole path, which is what a frozen variable
    // guarantees; a state or input variable is refused.
    if (!SymbTable_is_symbol_frozen_var(st, resolved)) {
      StreamMgr_nprint_error(streams, wff,
                             "ERROR: In param synth problem '%N': symbol '%N' does not refer a frozen variable\n",
                             self->name, resolved);
      return false;
    }
  }

  // A missing property fails like an ill-typed one, and the null test also keeps the type checker
  // from receiving it.
  if (self->property == nullptr || !TypeChecker_check_property(type_checker, self->property)) {
    StreamMgr_nprint_error(streams, wff, "ERROR: In param synth problem '%N': property \"", self->name);
    if (self->property != nullptr) {
      Prop_print(self->property, StreamMgr_get_error_ostream(streams),
                 get_prop_print_method(MarvoEnv_get_opts_handler(env)));
    }
    // On a terminal the backspace puts the closing quote over the last character written before
    // it.
    StreamMgr_print_error(streams, "\b\" is not correct or not well typed.\n");
    return false;
  }

  if (self->opt_kind == PSYNTH_OPT_NONE) return true;
  // Flattening resolves the names in the problem's context and expands the defines, so the type
  // can then be asked for with a Nil context.
  node_ptr flat = Compile_FlattenSexpExpandDefine(st, self->opt_function, self->context);
  SymbType_ptr type = TypeChecker_get_expression_type(type_checker, flat, Nil);
  // An enumeration of integers such as {1, 3} is numerical, while one with a symbol such as {1,
  // low} is not. A null type fails too, and the message then ends without naming a type.
  if (type != nullptr &&
      (SymbType_is_infinite_precision(type) || SymbType_is_word(type) || SymbType_is_pure_int_enum(type))) {
    return true;
  }
  StreamMgr_nprint_error(
      streams, wff, "ERROR: In param synth problem '%N': optimization function must be numerical, not ", self->name);
  if (type != nullptr) SymbType_print(type, wff, StreamMgr_get_error_stream(streams));
  StreamMgr_print_error(streams, "\n");
  return false;
}

// Call this for one problem only per property: two owners would each destroy it.
void PSynthProblem_own_property(PSynthProblem_ptr self) { self->owns_property = true; }
