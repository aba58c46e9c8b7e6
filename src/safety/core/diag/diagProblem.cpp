// Diagnosability conditions turned into properties of the twin plant.
#include "safety/core/diag/diagProblem.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/diag/diagTwinPlant.h"
#include "safety/core/diag/diagUtils.h"

namespace {

FlatHierarchy_ptr flat_of(MarvoEnv_ptr env) { return MarvoEnv_get_flat_hierarchy(env); }

// Unary operators such as NOT and NEXT leave the right child at its default Nil.
node_ptr op(MarvoEnv_ptr env, int kind, node_ptr l, node_ptr r = Nil) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, l, r);
}

// True for 2.5, whose floor is 2, and false for 3.0.
bool has_fraction(double d) { return d != std::floor(d); }

// The left copy's delta_t name, Nil when the parameters name none.
node_ptr left_delta_t(MarvoEnv_ptr env, Diag_TwinPlantParams_ptr params) {
  if (params == nullptr || params->delta_t == nullptr || *params->delta_t == '\0') return Nil;
  node_ptr name = build_dot_name_from_string(env, params->delta_t);
  // A text that yields no dotted name also ends as Nil, so callers treat it just like an absent
  // delta_t.
  if (name == Nil) return Nil;
  return attach_twin_tag(MarvoEnv_get_node_mgr(env), name, sym_intern(env, DIAG_TWIN_L));
}

// The bound of the counter and of the invariant: the delay as a real
// constant over infinite-precision variables, else truncated.
node_ptr delay_bound(MarvoEnv_ptr env, double delay) {
  if (SymbTable_contains_infinite_precision_variables(MarvoEnv_get_symb_table(env))) {
    return double_to_real_node(env, delay);
  }
  // The cast drops any fraction, so 2.9 would become 2. The precondition check lets a fractional
  // delay through only with a delta_t of type real.
  return ExprMgr_number(MarvoEnv_get_expr_mgr(env), static_cast<int>(delay));
}

}  // namespace

// Condition 2, restriction 0, side L gives have_monitor_2_0_L. The number and index keep monitors
// of differently numbered conditions apart, which matters because they are all declared in the one
// "model" layer.
node_ptr get_monitor_name(MarvoEnv_ptr env, int number, int index, char side) {
  const std::string text = "have_monitor_" + std::to_string(number) + "_" + std::to_string(index) + "_" + side;
  return diag_name(env, text.c_str());
}

node_ptr double_to_real_node(MarvoEnv_ptr env, double value) {
  // The shortest decimal that reads back as the same value, written out
  // without exponent: "%f" would keep six decimals only.
  char text[512];
  const auto [end, ec] = std::to_chars(text, text + sizeof text - 3, value, std::chars_format::fixed);
  // The conversion writes no terminating NUL, so the string is built from the range up to end. If
  // the buffer is too small, the six-decimal form of std::to_string takes its place.
  std::string decimal = ec == std::errc() ? std::string(text, end) : std::to_string(value);
  // A whole value comes out without a point, so 5 gives "5" and becomes "5.0", which keeps the
  // constant written as a real.
  if (decimal.find('.') == std::string::npos) decimal += ".0";
  string_ptr s = UStringMgr_find_string(MarvoEnv_get_string_mgr(env), decimal.c_str());
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NUMBER_REAL, reinterpret_cast<node_ptr>(s), Nil);
}

// The counter made by setup_delay_counter stops at the bound, so reaching the bound is the
// violation. With delay 3 the property fails in a state where the counter is 3 and, when obs_eq is
// given, obs_eq still holds.
node_ptr create_invar_verification_formula(MarvoEnv_ptr env, node_ptr counter, node_ptr obs_eq, double delay) {
  node_ptr below = op(env, LT, counter, delay_bound(env, delay));
  return obs_eq != Nil ? op(env, IMPLIES, obs_eq, below) : below;
}

// Builds G !(tle & p), where p says how long the observations must stay equal after tle. Delay 0
// leaves p as it is, delay 2 gives X X p, and -1.0 gives G p. Without obs_eq, TRUE stands in for
// it.
node_ptr create_ltl_verification_formula(MarvoEnv_ptr env, node_ptr tle, node_ptr obs_eq, double delay) {
  node_ptr p = obs_eq != Nil ? obs_eq : ExprMgr_true(MarvoEnv_get_expr_mgr(env));
  if (delay == -1.0) {
    p = op(env, OP_GLOBAL, p);
  } else if (delay != 0.0) {
    // The first X is laid here and the loop adds the others from 2 on: delay 3 runs it for i = 2
    // and i = 3, which makes three.
    p = op(env, OP_NEXT, p);
    for (int i = 2; delay >= i; ++i) p = op(env, OP_NEXT, p);
  }
  return op(env, OP_GLOBAL, op(env, NOT, op(env, AND, tle, p)));
}

// Adds a counter that is -1 while idle, becomes 0 in the state of a chosen tle occurrence, then
// grows until it stays at the delay. With delay 2 and no delta_t a run can read -1, 0, 1, 2, 2. It
// needs the finished tle, since both of the counter's assignments are built on it.
void setup_delay_counter(MarvoEnv_ptr env, node_ptr tle, node_ptr delta_t, double delay) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  FlatHierarchy_ptr fh = flat_of(env);
  SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
  node_ptr c = diag_name(env, DIAG_DELAY_COUNTER);
  node_ptr r = diag_name(env, DIAG_DELAY_COUNTER_RND);
  // A real counter is used only when a delta_t is added to it and the model has infinite-precision
  // variables; otherwise a finite enumeration is enough.
  const bool real = delta_t != Nil && SymbTable_contains_infinite_precision_variables(st);
  SymbType_ptr type;
  if (real) {
    type = SymbType_create(env, TAG_REAL, Nil);
  } else {
    node_ptr values = Nil;
    // Counts down while putting each value at the front, so the list ends up ascending: delay 2
    // gives -1, 0, 1, 2.
    for (int v = static_cast<int>(delay); v >= -1; --v) values = NodeMgr_cons(nodes, ExprMgr_number(exprs, v), values);
    type = SymbType_create(env, TAG_ENUM, values);
  }
  SymbLayer_declare_state_var(layer, c, type);
  FlatHierarchy_add_var(fh, c);
  // No assignment is given to this variable here, so its value is left open and decides which
  // occurrence of tle starts the counter. Without it only the first occurrence would ever be
  // measured.
  diag_declare_bool(env, layer, fh, r, STT_STATE_VAR);

  node_ptr minus_one = ExprMgr_number(exprs, -1);
  node_ptr zero = ExprMgr_number(exprs, 0);
  // Without a delta_t each transition counts as one unit of delay.
  node_ptr step = delta_t != Nil ? delta_t : ExprMgr_number(exprs, 1);
  // Takes the counter's own type: a real for a real counter, otherwise the integer that is also
  // the last value of the enumeration.
  node_ptr bound = real ? double_to_real_node(env, delay) : ExprMgr_number(exprs, static_cast<int>(delay));
  // The initial state has no predecessor, so an occurrence of tle there has to start the counter
  // through its initial value.
  update_fh_assign(env, fh, op(env, SMALLINIT, c), ExprMgr_ite(exprs, ExprMgr_and(exprs, tle, r), zero, minus_one, st));
  node_ptr idle = ExprMgr_equal(exprs, c, minus_one, st);
  // The start looks at tle in the next state, so the 0 falls on the state where tle holds and not
  // on the one after it.
  node_ptr next_tle = ExprMgr_next(exprs, tle, st);
  node_ptr grown = op(env, PLUS, c, step);
  // The smaller of the grown value and the bound. With bound 5, counter 4 and delta_t 3 the sum 7
  // is cut to 5, which keeps an enumerated counter within its declared values.
  node_ptr otherwise = ExprMgr_ite(exprs, op(env, LT, grown, bound), grown, bound, st);
  // The first three cases cover an idle counter completely: no tle next, tle next but not chosen,
  // tle next and chosen. The growing branch is therefore reached only by a counter that has
  // started, and later occurrences of tle do not restart it.
  node_ptr next_c = ExprMgr_ite(
      exprs, ExprMgr_and(exprs, idle, ExprMgr_not(exprs, next_tle)), minus_one,
      ExprMgr_ite(exprs, ExprMgr_and(exprs, ExprMgr_and(exprs, idle, next_tle), ExprMgr_not(exprs, r)), minus_one,
                  ExprMgr_ite(exprs, ExprMgr_and(exprs, ExprMgr_and(exprs, idle, next_tle), r), zero, otherwise, st),
                  st),
      st);
  update_fh_assign(env, fh, op(env, NEXT, c), next_c);
}

// Works one condition into the flat hierarchy in a fixed order: contexts, then monitors, then tle,
// which needs the last monitors, then the counter and the property, which need tle. Returns 0, or
// 1 when the property cannot be registered; the hierarchy keeps its additions in that case.
int Diag_Condition_process(Diag_Condition_ptr condition, MarvoEnv_ptr env, bool synchronised, bool invariant,
                           double delay) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  FlatHierarchy_ptr fh = flat_of(env);
  Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
  SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
  const int n = condition->number;

  for (ListIter it = NodeList_get_first_iter(condition->contexts); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    // Conjoined to the model's own INVAR, so a context restricts every state of the twin plant,
    // and contexts of several conditions add up.
    FlatHierarchy_set_invar(fh, op(env, AND, FlatHierarchy_get_invar(fh),
                                   static_cast<node_ptr>(NodeList_get_elem_at(condition->contexts, it))));
  }
  node_ptr ml_prev = Nil;
  node_ptr mr_prev = Nil;
  int index = 0;
  ListIter r = NodeList_get_first_iter(condition->restrictions_right);
  // Both lists are walked in step but only the left one ends the loop, so the right list must be
  // at least as long.
  for (ListIter l = NodeList_get_first_iter(condition->restrictions_left); !ListIter_is_end(l);
       l = ListIter_get_next(l), r = ListIter_get_next(r), ++index) {
    node_ptr ml = get_monitor_name(env, n, index, 'L');
    node_ptr mr = get_monitor_name(env, n, index, 'R');
    diag_declare_bool(env, layer, fh, ml, STT_STATE_VAR);
    diag_declare_bool(env, layer, fh, mr, STT_STATE_VAR);
    // Both monitors start false; otherwise a run could begin with a restriction counted as already
    // met.
    FlatHierarchy_set_init(
        fh, op(env, AND, op(env, AND, FlatHierarchy_get_init(fh), ExprMgr_not(exprs, ml)), ExprMgr_not(exprs, mr)));
    node_ptr e = static_cast<node_ptr>(NodeList_get_elem_at(condition->restrictions_left, l));
    node_ptr f = static_cast<node_ptr>(NodeList_get_elem_at(condition->restrictions_right, r));
    // A monitor rises only after the one before it.
    if (index > 0) {
      // The guard reads the earlier monitor's current value, so each monitor rises at least one
      // transition after the one before it, and the restrictions must be met in their listed
      // order.
      e = ExprMgr_and(exprs, e, ml_prev);
      f = ExprMgr_and(exprs, f, mr_prev);
    }
    // Both copies get the same guard and must meet the restriction in the same step. This comes
    // before the stutter guards, which stay separate for each copy.
    if (synchronised) {
      e = ExprMgr_and(exprs, e, f);
      f = e;
    }
    if (params != nullptr && Diag_TwinPlantParams_stutter_mode(params)) {
      // A step in which a copy stutters must not raise that copy's monitor.
      e = ExprMgr_and(exprs, e, ExprMgr_not(exprs, diag_name(env, DIAG_STUTTER_L)));
      f = ExprMgr_and(exprs, f, ExprMgr_not(exprs, diag_name(env, DIAG_STUTTER_R)));
    }
    node_ptr next_ml = ExprMgr_next(exprs, ml, st);
    node_ptr next_mr = ExprMgr_next(exprs, mr, st);
    // Where the guard holds, the next value must be true; elsewhere the monitor keeps its value.
    // Neither branch lowers it, so a monitor that has risen stays true.
    node_ptr keep_l = ExprMgr_ite(exprs, e, next_ml, ExprMgr_equal(exprs, ml, next_ml, st), st);
    node_ptr keep_r = ExprMgr_ite(exprs, f, next_mr, ExprMgr_equal(exprs, mr, next_mr, st), st);
    FlatHierarchy_set_trans(fh, op(env, AND, op(env, AND, FlatHierarchy_get_trans(fh), keep_l), keep_r));
    ml_prev = ml;
    mr_prev = mr;
  }
  node_ptr tle = ExprMgr_and(exprs, condition->condition_left, condition->condition_right);
  // The last pair is enough, because each monitor can rise only after its predecessor and never
  // falls. A condition without restrictions leaves ml_prev at Nil and adds nothing.
  if (ml_prev != Nil) tle = ExprMgr_and(exprs, ExprMgr_and(exprs, tle, ml_prev), mr_prev);
  condition->tle = tle;

  if (invariant) {
    setup_delay_counter(env, tle, left_delta_t(env, params), delay);
    if (params != nullptr) {
      // Recorded in the parameters so that the counter's name and the delay can be read from there
      // after loading.
      params->delay_counter = diag_name(env, DIAG_DELAY_COUNTER);
      params->delay = delay;
    }
  }
  // Under c1c2 synthesis the monitors, tle and any counter are still built, but no property is
  // registered and property_index is left alone.
  if (params == nullptr || !params->c1c2_synthesis) {
    node_ptr h = params != nullptr && params->history ? diag_name(env, DIAG_HISTORY_VAR) : Nil;
    node_ptr formula;
    PropType kind;
    if (invariant) {
      formula = create_invar_verification_formula(env, diag_name(env, DIAG_DELAY_COUNTER), h, delay);
      kind = Prop_Invar;
      if (opt_verbose_level_gt(opts, 2)) StreamMgr_nprint_error(streams, printer, "invar formula: '%N'\n", formula);
    } else {
      formula = create_ltl_verification_formula(env, tle, h, delay);
      kind = Prop_Ltl;
      if (Diag_Condition_has_ltl_context(condition)) {
        if (opt_verbose_level_gt(opts, 2)) {
          StreamMgr_nprint_error(streams, printer, "ltl formula: '%N'\n", formula);
          StreamMgr_nprint_error(streams, printer, "adding context twin_L: '%N'\n", condition->ltl_context_left);
          StreamMgr_nprint_error(streams, printer, "adding context twin_R: '%N'\n\n", condition->ltl_context_right);
        }
        // A run that breaks the context of either copy satisfies the implication at once, so only
        // runs within both contexts can refute the property.
        formula = op(env, IMPLIES, op(env, AND, condition->ltl_context_left, condition->ltl_context_right), formula);
      }
      if (opt_verbose_level_gt(opts, 2)) StreamMgr_nprint_error(streams, printer, "ltl formula: '%N'\n", formula);
    }
    const int index_added = PropDbAccessor_prop_create_and_add(MarvoEnv_get_prop_db(env), st, formula, kind);
    // A negative index signals the failure; the condition then keeps its earlier property_index
    // and is not marked as processed.
    if (index_added < 0) {
      StreamMgr_print_error(streams,
                            "Error while registering diagnosability condition #%d with the property manager.\n", n);
      return 1;
    }
    condition->property_index = index_added;
  }
  condition->processed = true;
  return 0;
}

// Expects preconditions_for_LDC_are_met to have accepted the same options, as the delay is not
// checked again here. Clearing comes first, because the conditions add their properties to that
// same database.
int Diag_load_conditions(MarvoEnv_ptr env, const Diag_LoadOptions_ptr options) {
  if (options->clear_properties) {
    ProblemDbAccessor_clean(PROBLEM_DB_ACCESSOR(MarvoEnv_get_prop_db(env)));
    if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 3)) {
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "Property database has been cleared.\n");
    }
  }
  int result = 0;
  Diag_ConditionsHolder_ptr holder = Diag_get_conditions_holder(env);
  if (holder != nullptr && holder->conditions != nullptr) {
    // Stops at the first condition that fails and returns its result; those before it stay
    // processed.
    for (Siter it = Slist_first(holder->conditions); !Siter_is_end(it) && result == 0; it = Siter_next(it)) {
      result = Diag_Condition_process(static_cast<Diag_Condition_ptr>(Siter_element(it)), env,
                                      options->synchronised_restrictions, options->invariant_encoding, options->delay);
    }
  }
  // Runs after a failure too, since processing may already have changed the hierarchy. The loaded
  // flag below is likewise set in both cases, so a second load is refused.
  refresh_global_flat_hierarchy(env, MarvoEnv_get_symb_table(env));
  if (Diag_Progress_ptr progress = Diag_get_progress(env)) progress->conditions_loaded = true;
  return result;
}

// Prints the reason for the first failed test and returns false; the two warnings at the end do
// not stop the load. Neither the model nor the parameters are changed here.
bool preconditions_for_LDC_are_met(MarvoEnv_ptr env, const char* path, const Diag_LoadOptions_ptr options) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  Diag_Progress_ptr progress = Diag_get_progress(env);
  Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
  if (progress == nullptr || !progress->twin_plant_built) {
    StreamMgr_print_error(streams, "Error: Twin plant must be built first.\n");
    return false;
  }
  if (progress->conditions_loaded) {
    StreamMgr_print_error(streams, "Error: Diagnosability conditions can be loaded only once per session.\n");
    return false;
  }
  // Opened and closed again without reading, just to learn whether the path can be opened.
  std::FILE* file = path != nullptr ? std::fopen(path, "r") : nullptr;
  if (file == nullptr) {
    StreamMgr_print_error(streams, "Error: Diagnosability conditions file '%s' cannot be read.\n",
                          path != nullptr ? path : "");
    return false;
  }
  if (std::fclose(file) != 0) {
    StreamMgr_print_error(streams, "Error: The conditions file can be opened but not be closed.\n");
    return false;
  }
  // Loading declares monitors and possibly a counter as new variables, so it has to come before
  // the variables are encoded.
  if (cmp_struct_get_encode_variables(cmps)) {
    StreamMgr_print_error(streams, "Error: The variables of the model are already encoded.\n");
    return false;
  }
  const double delay = options->delay;
  // Tested ahead of the general range check, so that -1.0, a valid delay for LTL, gets its own
  // message under the invariant encoding.
  if (delay < 0 && options->invariant_encoding) {
    StreamMgr_print_error(streams, "Error: Only fixed-delay properties can be expressed as invariant properties.\n");
    return false;
  }
  // The only negative delay allowed is -1.0. NaN needs its own test, because comparisons such as
  // delay < 0 are false for it and would let it pass.
  if ((delay < 0 && delay != -1.0) || std::isnan(delay)) {
    StreamMgr_print_error(streams, "Error: Invalid diagnosis delay.\n");
    return false;
  }
  // The counter declares every step up to the delay, and the LTL encoding
  // nests one operator per step.
  if (delay > DIAG_MAX_DELAY) {
    StreamMgr_print_error(streams, "Error: Diagnosis delays above %d are not supported.\n", DIAG_MAX_DELAY);
    return false;
  }
  node_ptr delta_t = left_delta_t(env, params);
  if (params != nullptr && params->asynchronous && delay >= 0 && delta_t == Nil) {
    StreamMgr_print_error(streams,
                          "Error: With an asynchronous twin plant and a fixed-delay, delta_t is necessary to "
                          "measure the delay, as counting transition steps in the twin plant doesn't make "
                          "sense in the asynchronous case.\n");
    return false;
  }
  if (delay >= 0 && has_fraction(delay)) {
    if (delta_t == Nil) {
      StreamMgr_print_error(streams,
                            "Error: A fixed delay with a fractional part can only be handled by counting a "
                            "delta_t.\n");
      return false;
    }
    SymbTable_ptr st = MarvoEnv_get_symb_table(env);
    // The type is asked for only once the name is known to be a variable, as the left test decides
    // first.
    if (!SymbTable_is_symbol_var(st, delta_t) || !SymbType_is_real(SymbTable_get_var_type(st, delta_t))) {
      StreamMgr_print_error(streams,
                            "Error: A fixed delay with a fractional part can only be handled by counting a "
                            "delta_t of type real.\n");
      return false;
    }
  }
  const bool synthesis = params != nullptr && params->c1c2_synthesis;
  const bool history = params != nullptr && params->history;
  if (!synthesis && !history && delay >= 0 && !options->invariant_encoding) {
    StreamMgr_print_error(
        streams,
        "Warning: The twin plant is built without history variables, the chosen delay type is fixed delay, but the "
        "diagnosability properties are not encoded as invariant properties. Without history variables critical "
        "pairs for fixed delays that end in deadlock (observations diverge at some point) cannot be discovered by "
        "algorithms that can't deal with finite paths.\n");
  }
  FlatHierarchy_ptr fh = flat_of(env);
  if (options->invariant_encoding && fh != nullptr &&
      (FlatHierarchy_get_justice(fh) != Nil || FlatHierarchy_get_compassion(fh) != Nil)) {
    StreamMgr_print_error(streams,
                          "Warning: It has been chosen to express diagnosability as an invariant checking "
                          "problem, but the model contains fairness conditions. Please take into account "
                          "that invariant checking functions ignore fairness conditions.\n");
  }
  return true;
}

// With check_history, one step that assigns false to the history variable rejects the trace, even
// if it has a loopback. Steps that leave the variable unassigned are passed over.
bool trace_has_loopback(MarvoEnv_ptr env, Trace_ptr trace, bool check_history) {
  node_ptr h = diag_name(env, DIAG_HISTORY_VAR);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  if (check_history) {
    for (TraceIter s = Trace_first_iter(trace); s != TRACE_END_ITER; s = TraceIter_get_next(s)) {
      if (Trace_symbol_is_assigned(trace, s, h) && ExprMgr_is_false(exprs, Trace_step_get_value(trace, s, h))) {
        return false;
      }
    }
  }
  // A single loopback step anywhere in the trace is enough.
  for (TraceIter s = Trace_first_iter(trace); s != TRACE_END_ITER; s = TraceIter_get_next(s)) {
    if (Trace_step_is_loopback(trace, s)) return true;
  }
  return false;
}
