// The SMT quantifier-elimination engine over the extension's SMT encoder.
#include "extension/core/qe/zolt/QeZolt.h"

#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "smt/api/zoltrixexistelim.h"

namespace {

// Registration, lookup and removal of the options all go through these four names, so a renamed
// key stays consistent across the three.
constexpr const char* kEngine = "qe.zolt.engine";
constexpr const char* kToplevel = "qe.zolt.toplevel_propagation_enabled";
constexpr const char* kBoolSimp = "qe.zolt.boolean_simplifications_enabled";
constexpr const char* kRedundant = "qe.zolt.remove_redundant_constraints_enabled";

MarvoEnv_ptr env_of(ZoltEnc_ptr enc) { return ENV_OBJ_GET_ENV(enc); }

bool verbose_above_1(MarvoEnv_ptr env) { return opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 1); }

// The accumulator of one enumeration: the disjunction of the cubes found.
struct Cubes {
  MarvoEnv_ptr env;      // whose cube timer records a lap per model
  ExprMgr_ptr exprs;     // the builders of the cubes and their disjunction
  node_ptr disjunction;  // the cubes found so far (FALSE before the first)
};

// Declared ahead of its definition because allsmt checks its kept variables with it.
void variable_at(MarvoEnv_ptr env, node_ptr v, node_ptr* var, int* time);

// Called back once per model. It conjoins the model's literals into a cube and ors that into the
// shared disjunction: the models {a, !b} and {!a, b} leave (a & !b) | (!a & b), joined to the
// starting FALSE.
int add_cube(NodeList_ptr model, void* data) {
  auto* cubes = static_cast<Cubes*>(data);
  Qe_utils_lap_mtimer(cubes->env, QE_ZOLT_MTIMER_CUBES);
  node_ptr cube = Nil;
  for (ListIter it = NodeList_get_first_iter(model); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr literal = static_cast<node_ptr>(NodeList_get_elem_at(model, it));
    // Nil marks that no literal has been taken yet, so the first one becomes the cube itself
    // rather than being conjoined with Nil.
    cube = cube == Nil ? literal : ExprMgr_and(cubes->exprs, cube, literal);
  }
  // A model without literals constrains nothing, and an empty conjunction is TRUE.
  if (cube == Nil) cube = ExprMgr_true(cubes->exprs);
  cubes->disjunction = ExprMgr_or(cubes->exprs, cubes->disjunction, cube);
  return 1;
}

// Projects what is already asserted in enc onto the kept variables. The formula is not a
// parameter, so callers must assert it before the call; the result is a disjunction of cubes over
// kept, or a constant. The set stays the caller's.
node_ptr allsmt(ZoltEnc_ptr enc, Set_t kept, bool timed) {
  MarvoEnv_ptr env = env_of(enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  if (!timed && verbose_above_1(env)) {
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "-- calling Qe_Zolt_untimed_allsmt()");
  }
  if (Set_IsEmpty(kept)) {
    return ZoltEnc_solve(enc) == ZOLT_SAT ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
  }
  // The models are enumerated over truth values: a kept variable of another
  // type has no finite disjunction of cubes to stand for it.
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  // This check runs before the backtrack point and the timer are opened, so a rejected variable
  // leaves neither of them pending.
  for (Set_Iterator_t it = Set_GetFirstIter(kept); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(kept, it));
    node_ptr var = v;
    int time = 0;
    // The type belongs to the bare symbol, so next(x), or x at time 3, is looked up in the symbol
    // table as x.
    variable_at(env, v, &var, &time);
    if (!SymbTable_is_symbol_var(st, var) || !SymbTable_is_symbol_bool_var(st, var)) {
      ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), v,
                           "The all-SMT projection keeps boolean variables only, not: ");
    }
  }
  // FALSE is neutral for disjunction, so an enumeration that finds no model returns FALSE. The
  // object lives on this stack frame and is passed to the callback by address, which holds because
  // the enumeration ends before this function returns.
  Cubes cubes{env, exprs, ExprMgr_false(exprs)};
  // Pushed after the caller's assertions: the matching pop drops what the enumeration adds to the
  // solver and keeps the formula itself.
  ZoltEnc_push_backtrack_point(enc);
  Qe_utils_start_mtimer(env, QE_ZOLT_MTIMER_CUBES);
  // Starts at the failure value, so only a completed call can replace it with a success.
  int answer = -1;
  {
    // The backtrack point and the timer are closed however the
    // enumeration ends.
    struct Close {
      ZoltEnc_ptr enc;
      MarvoEnv_ptr env;
      // The timer stops before the pop, which keeps the cost of restoring the solver out of the
      // cube time.
      ~Close() {
        Qe_utils_stop_mtimer(env, QE_ZOLT_MTIMER_CUBES);
        ZoltEnc_pop_backtrack_point(enc);
      }
    } close{enc, env};
    answer =
        timed ? Zolt_timed_all_sat(enc, kept, add_cube, &cubes) : Zolt_untimed_all_sat(enc, kept, add_cube, &cubes);
  }
  // A failed enumeration found only some of the models: their disjunction
  // is no projection.
  if (answer == -1) {
    // Reported after the inner block has closed, so the timer is stopped and the backtrack point
    // popped by the time the error is raised.
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "The all-SMT projection failed: %s\n",
                    zolt_last_error_message(ZoltEnc_get_environment(enc)));
  }
  // This answer stands for TRUE whatever cubes were collected, so the disjunction is ignored.
  if (answer == -2) return ExprMgr_true(exprs);
  return cubes.disjunction;
}

// The variable of a quantifier list entry and the time it stands at.
void variable_at(MarvoEnv_ptr env, node_ptr v, node_ptr* var, int* time) {
  // Splits an entry into symbol and time: next(x) gives x and 1, x at time 3 gives x and 3, and
  // plain x gives x and 0. A plain variable and the same one at time 0 therefore end up as the
  // same pair.
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  if (node_get_type(v) == NEXT) {
    *var = car(v);
    *time = 1;
  } else if (node_get_type(v) == ATTIME) {
    *var = ExprMgr_attime_get_untimed(exprs, v);
    *time = ExprMgr_attime_get_time(exprs, v);
  } else {
    *var = v;
    *time = 0;
  }
}

// Removes vars from formula through the solver's own elimination. Unlike allsmt, it hands the
// formula over as a term instead of asserting it, so it needs no backtrack point.
node_ptr exist_elim(ZoltEnc_ptr enc, node_ptr formula, Set_t vars, QeZoltOpts opts, bool timed) {
  MarvoEnv_ptr env = env_of(enc);
  if (verbose_above_1(env)) {
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), timed ? "-- calling Qe_Zolt_timed_exist_elim()\n"
                                                               : "-- calling Qe_Zolt_untimed_exist_elim()\n");
  }
  // The algorithm choice further down tests only for QE_ZOLT_FM, so without this stop the allsmt
  // engine would silently run as VTS.
  if (opts.engine == QE_ZOLT_ALLSMT) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Qe_Zolt exist elimination: the allsmt engine has none\n");
  }
  zolt_term term = ZoltEnc_expr_to_term(enc, formula);
  std::vector<zolt_term> terms;
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr var = Nil;
    int time = 0;
    variable_at(env, static_cast<node_ptr>(Set_GetMember(vars, it)), &var, &time);
    NodeList_ptr one = NodeList_create_from_element(var);
    // One variable may be encoded by several others, so each entry is expanded and can add more
    // than one term. Both lists belong to this loop and are destroyed in it.
    NodeList_ptr encodable = ZoltEnc_get_encodable_vars(enc, one);
    NodeList_destroy(one);
    // The variables must exist in the encoder up to this time before a term at that time is
    // requested; next(x) needs time 1.
    ZoltEnc_allocates_vars_upto_time(enc, time);
    for (ListIter li = NodeList_get_first_iter(encodable); !ListIter_is_end(li); li = ListIter_get_next(li)) {
      terms.push_back(
          ZoltEnc_term_from_timed_var(enc, static_cast<node_ptr>(NodeList_get_elem_at(encodable, li)), time));
    }
    NodeList_destroy(encodable);
  }
  const zolt_exist_elim_options flags{opts.toplevel_propagation ? 1 : 0, opts.boolean_simplifications ? 1 : 0,
                                      opts.remove_redundant ? 1 : 0};
  const auto algorithm = opts.engine == QE_ZOLT_FM ? ZOLT_EXIST_ELIM_ALLSAT_FM : ZOLT_EXIST_ELIM_VTS;
  zolt_env solver = ZoltEnc_get_environment(enc);
  zolt_term result = zolt_exist_elim(solver, term, terms.data(), terms.size(), algorithm, flags);
  // The error term stands for a failure of the solver, never for a formula.
  if (ZOLT_ERROR_TERM(result)) {
    // The message may be null, and printing a null string through %s is undefined, hence the
    // fallback text below.
    const char* why = zolt_last_error_message(solver);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "The quantifier elimination failed: %s\n",
                    why != nullptr ? why : "the solver gave no reason");
  }
  // The result is read back in the form the input had: with explicit times for a timed formula,
  // without them otherwise.
  return timed ? ZoltEnc_term_to_timed_expr(enc, result) : ZoltEnc_term_to_untimed_expr_optimized(enc, result);
}

// An encoder of the caller's, or a new one that dies with the scope.
class EncoderScope {
 public:
  // Ownership is decided once, from whether an encoder was given. The layers are committed in both
  // cases, since a caller's encoder may lack some of the symbols the formula uses.
  EncoderScope(MarvoEnv_ptr env, ZoltEnc_ptr given) : enc_(given), owned_(given == nullptr) {
    if (owned_) enc_ = ZoltEnc_create(MarvoEnv_get_bdd_enc(env), true);
    qe_commit_language(env, BASE_ENC(enc_));
  }
  ~EncoderScope() {
    // A caller's encoder survives the scope, with the newly committed layers still in it.
    if (owned_) ZoltEnc_destroy(enc_);
  }
  // A copy would carry the same owned flag and destroy the encoder a second time.
  EncoderScope(const EncoderScope&) = delete;
  EncoderScope& operator=(const EncoderScope&) = delete;
  ZoltEnc_ptr get() const { return enc_; }

 private:
  ZoltEnc_ptr enc_;
  bool owned_;
};

// Releases whatever set the member holds when the scope ends, so the member may be reassigned in
// between.
struct SetGuard {
  Set_t set;
  ~SetGuard() { Set_ReleaseSet(set); }
};

}  // namespace

void qe_zolt_init_opts(OptsHandler_ptr opts) {
  // Static, so the table handed to the registry stays valid after this function returns. The count
  // passed with it must follow the number of entries.
  static const Opts_EnumRec engines[] = {{"fm", QE_ZOLT_FM}, {"lw", QE_ZOLT_LW}, {"allsmt", QE_ZOLT_ALLSMT}};
  OptsHandler_register_enum_option(opts, kEngine, "allsmt", engines, 3, true);
  OptsHandler_register_bool_option(opts, kToplevel, false, true);
  OptsHandler_register_bool_option(opts, kBoolSimp, false, true);
  OptsHandler_register_bool_option(opts, kRedundant, false, true);
}

void qe_zolt_quit_opts(OptsHandler_ptr opts) {
  for (const char* name : {kEngine, kToplevel, kBoolSimp, kRedundant}) {
    // The test lets this run when some options were never registered or are already gone.
    if (OptsHandler_is_option_registered(opts, name)) OptsHandler_unregister_option(opts, name);
  }
}

// Repeats by hand the defaults registered in qe_zolt_init_opts and ignores the handler, so a
// change to either place must be made in both.
QeZoltOpts Qe_Zolt_get_default(OptsHandler_ptr) { return QeZoltOpts{QE_ZOLT_ALLSMT, false, false, false}; }

QeZoltOpts Qe_Zolt_get_opts(OptsHandler_ptr opts) {
  // The values are positional and must stay in the field order of QeZoltOpts; three of them are
  // booleans, so a swap would compile unnoticed.
  return QeZoltOpts{
      OptsHandler_get_enum_option_value(opts, kEngine), OptsHandler_get_bool_option_value(opts, kToplevel),
      OptsHandler_get_bool_option_value(opts, kBoolSimp), OptsHandler_get_bool_option_value(opts, kRedundant)};
}

// The enumeration starts, laps and stops this timer by name, so it has to be set up before the
// first all-SMT call.
void qe_zolt_init_benchmark(MarvoEnv_ptr env) { Qe_utils_init_mtimer(env, QE_ZOLT_MTIMER_CUBES); }

void qe_zolt_quit_benchmark(MarvoEnv_ptr env) { Qe_utils_quit_mtimer(env, QE_ZOLT_MTIMER_CUBES); }

void Qe_Zolt_print_benchmark(MarvoEnv_ptr env, std::FILE* file) {
  Qe_utils_print_mtimer(env, QE_ZOLT_MTIMER_CUBES, file);
}

node_ptr Qe_Zolt_quantifier_elimination(QeZoltOpts opts, MarvoEnv_ptr env, node_ptr formula) {
  return Qe_Zolt_quantifier_elimination_extended(opts, env, nullptr, formula);
}

// Expects EXIST with the variable list in car and the body in cdr. For EXIST x over x & y, fm and
// lw eliminate {x}, while allsmt works from the other side and keeps the free variables {y}; both
// describe y.
node_ptr Qe_Zolt_quantifier_elimination_extended(QeZoltOpts opts, MarvoEnv_ptr env, ZoltEnc_ptr encoder,
                                                 node_ptr formula) {
  // Nil is tested first because reading the type dereferences the node.
  if (formula == Nil || node_get_type(formula) != EXIST) {
    // Nothing quantified at the top: a quantifier-free formula is its own
    // elimination; a quantifier below the top is not eliminated here.
    if (qe_is_quantifier_free_formula(env, formula)) return formula;
    ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), formula,
                         "Only an outermost existential quantifier is eliminated, in: ");
  }
  const bool timed = ExprMgr_is_timed(MarvoEnv_get_expr_mgr(env), formula, nullptr);
  // Lives across the whole switch: each return value is computed before the destructor can destroy
  // an owned encoder.
  EncoderScope enc(env, encoder);
  switch (opts.engine) {
    case QE_ZOLT_FM:
    case QE_ZOLT_LW: {
      SetGuard vars{Set_Make(car(formula))};
      return exist_elim(enc.get(), cdr(formula), vars.set, opts, timed);
    }
    case QE_ZOLT_ALLSMT: {
      // If every variable is quantified this set is empty, and allsmt answers with a constant
      // after a single solve.
      SetGuard kept{qe_get_free_variables(env, formula)};
      ZoltEnc_assert_expr(enc.get(), cdr(formula));
      return allsmt(enc.get(), kept.set, timed);
    }
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Qe_Zolt: unknown engine %d\n", opts.engine);
  }
}

// Projects a formula onto kept and returns a BDD. For x & (y | z) with kept {x}, fm and lw
// eliminate the complement {y, z}, while allsmt enumerates over x directly. The kept set is not
// released here.
bdd_handle Qe_Zolt_allsmt(QeZoltOpts opts, MarvoEnv_ptr env, Set_t kept, node_ptr formula) {
  const bool timed = ExprMgr_is_timed(MarvoEnv_get_expr_mgr(env), formula, nullptr);
  node_ptr result = Nil;
  {
    // Given no encoder, the scope creates its own, so the assertion below never reaches one in use
    // elsewhere. The block ends before the BDD is built, so the solver is gone by then.
    EncoderScope enc(env, nullptr);
    switch (opts.engine) {
      case QE_ZOLT_FM:
      case QE_ZOLT_LW: {
        SetGuard vars{qe_get_variables(env, formula)};
        // Stored back into the guard, so the set that remains is the one released.
        vars.set = Set_Difference(vars.set, kept);
        result = exist_elim(enc.get(), formula, vars.set, opts, timed);
        break;
      }
      case QE_ZOLT_ALLSMT:
        ZoltEnc_assert_expr(enc.get(), formula);
        result = allsmt(enc.get(), kept, timed);
        break;
      default:
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Qe_Zolt: unknown engine %d\n", opts.engine);
    }
  }
  return BddEnc_expr_to_bdd(MarvoEnv_get_bdd_enc(env), result, Nil);
}

// Commits no layers and asserts nothing: the encoder must already know the symbols and hold the
// formula.
node_ptr Qe_Zolt_timed_allsmt(ZoltEnc_ptr encoder, Set_t kept) { return allsmt(encoder, kept, true); }

node_ptr Qe_Zolt_untimed_allsmt(ZoltEnc_ptr encoder, Set_t kept) { return allsmt(encoder, kept, false); }

// The formula comes as an argument here and need not be asserted, but the encoder must already
// have its symbols. Since opts comes straight from the caller, the allsmt engine is refused inside
// exist_elim.
node_ptr Qe_Zolt_timed_exist_elim(ZoltEnc_ptr encoder, node_ptr formula, Set_t vars, QeZoltOpts opts) {
  return exist_elim(encoder, formula, vars, opts, true);
}

node_ptr Qe_Zolt_untimed_exist_elim(ZoltEnc_ptr encoder, node_ptr formula, Set_t vars, QeZoltOpts opts) {
  return exist_elim(encoder, formula, vars, opts, false);
}
