// Structures of a sensor-configuration search and the printing of sensor
// configurations.
#include "safety/core/diag/diagStructures.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/diag/diag.h"
#include "safety/core/diag/diagCondition.h"
#include "safety/core/diag/diagObservable.h"

namespace {

// Gathers what a sensor-configuration search works on and turns sets of configurations back into
// readable lists of observables. The data record has a fixed life: init_ds_structures sets its
// defaults, init_ds_structures_data fills it from the observables and the BDD encoding, and
// deinit_ds_structures releases it. Diag_printSensorConfigs needs a filled record, since it counts
// and enumerates over the activation variables stored there. An observable belongs to a
// configuration when the configuration implies its activation name. The other functions derive
// events, contexts and state counts from the loaded conditions and the encoding.
Diag_Condition_ptr first_condition(MarvoEnv_ptr env) {
  Diag_ConditionsHolder_ptr holder = Diag_get_conditions_holder(env);
  if (holder == nullptr || holder->conditions == nullptr || Slist_is_empty(holder->conditions)) return nullptr;
  return static_cast<Diag_Condition_ptr>(Slist_top(holder->conditions));
}

// Whether the activation name is TRUE under the configuration: a
// configuration fixes every activation variable, so it lies within the
// name's set or outside it.
bool active_under(BddEnc_ptr enc, bdd_handle configuration, node_ptr name) {
  // Implication decides membership: the configuration a1 & !a2 implies a1 but not a2, so a1 is
  // active and a2 is not. A term that left a2 open would also report a2 as inactive, which is why
  // complete configurations are needed.
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  bdd_handle value = BddEnc_expr_to_bdd(enc, name, Nil);
  // FALSE implies everything, so without the first test an empty set would report each name as
  // active.
  const bool active = bdd_isnot_false(dd, configuration) && bdd_entailed(dd, configuration, value);
  bdd_free(dd, value);
  return active;
}

}  // namespace

// Both records are overwritten by plain assignment. Handles that a data record still owns are not
// released here, so it must own none when it comes in.
void init_ds_structures(MarvoEnv_ptr env, Diag_DsOptions_ptr options, Diag_DsData_ptr data) {
  if (options != nullptr) {
    *options = Diag_DsOptions_TAG{
        1, 2, 1, 1, false, nullptr, 0, false, 0, get_bmc_pb_length(MarvoEnv_get_opts_handler(env)), 1, false};
  }
  if (data != nullptr) *data = Diag_DsData_TAG{Nil, Nil, Nil, nullptr, nullptr, nullptr, nullptr, -1, nullptr};
}

int init_ds_structures_data(MarvoEnv_ptr env, Diag_DsData_ptr data, bool with_events) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const bool verbose = opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 2);
  if (verbose) {
    StreamMgr_print_output(streams, "computing variable lists ");
    StreamMgr_flush_streams(streams);
  }
  auto* enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
  // Consing puts each name in front, so observables 1, 2, 3 give the names in the order 3, 2, 1.
  // Without parameters or observables the list stays Nil, the cube below stays TRUE and the bit
  // count becomes 0.
  node_ptr names = Nil;
  if (params != nullptr && params->observables != nullptr) {
    for (Siter it = Slist_first(params->observables); !Siter_is_end(it); it = Siter_next(it)) {
      names = NodeMgr_cons(
          nodes, Diag_Observable_get_activation_name(static_cast<Diag_Observable_ptr>(Siter_element(it))), names);
    }
  }
  data->activation_names = names;
  add_handle cube = add_true(dd);
  for (node_ptr l = names; l != Nil; l = cdr(l)) {
    // The support of a name's ADD is the cube of the BDD variables it depends on; conjoining the
    // supports gives one cube for all the names.
    add_handle a = BddEnc_expr_to_add(enc, car(l), Nil);
    add_handle support = add_support(dd, a);
    add_and_accumulate(dd, &cube, support);
    add_free(dd, support);
    add_free(dd, a);
  }
  data->activation_cube = add_to_bdd(dd, cube);
  add_free(dd, cube);
  bdd_handle state_frozen = BddEnc_get_state_frozen_vars_cube(enc);
  bdd_handle inputs = BddEnc_get_input_vars_cube(enc);
  bdd_handle all = bdd_and(dd, state_frozen, inputs);
  // Quantifying this cube away from a set over the state, frozen and input variables leaves a set
  // over the activation variables alone.
  data->other_vars_cube = bdd_cube_diff(dd, all, data->activation_cube);
  bdd_free(dd, all);
  bdd_free(dd, inputs);
  bdd_free(dd, state_frozen);
  data->activation_list = NodeList_create_from_list(names);
  // A cube is a chain of its variables, each on the then side of the one
  // before.
  std::vector<int> indices;
  for (bdd_handle n = data->activation_cube; !bdd_isleaf(n); n = bdd_then(dd, n)) indices.push_back(bdd_index(dd, n));
  data->bit_count = static_cast<int>(indices.size());
  // The extra slot keeps the allocation from having size zero and holds a null handle that ends
  // the array.
  data->activation_vars = static_cast<bdd_handle*>(MMalloc(sizeof(bdd_handle) * (indices.size() + 1)));
  for (std::size_t i = 0; i < indices.size(); ++i) data->activation_vars[i] = bdd_new_var_with_index(dd, indices[i]);
  data->activation_vars[indices.size()] = nullptr;
  if (verbose) {
    StreamMgr_print_output(streams, " done\n");
    StreamMgr_flush_streams(streams);
  }
  if (with_events) {
    data->event_disjunction = get_tle_disjunct(env);
    data->context_conjunction = get_ltl_context_conjunct(env);
  }
  return 0;
}

// Each handle is tested before its release and nulled afterwards, so a default record, a filled
// one and a second call are all accepted. The expression fields are not owned and keep their
// values.
void deinit_ds_structures(DDMgr_ptr dd, Diag_DsData_ptr data) {
  if (data->activation_cube != nullptr) bdd_free(dd, data->activation_cube);
  if (data->other_vars_cube != nullptr) bdd_free(dd, data->other_vars_cube);
  if (data->activation_list != nullptr) NodeList_destroy(data->activation_list);
  if (data->activation_vars != nullptr) {
    // The bit count says how many handles to free, so it must not change between filling and
    // release.
    for (int i = 0; i < data->bit_count; ++i) bdd_free(dd, data->activation_vars[i]);
    MMfree(data->activation_vars);
  }
  if (data->result != nullptr) add_free(dd, data->result);
  data->activation_cube = nullptr;
  data->other_vars_cube = nullptr;
  data->activation_list = nullptr;
  data->activation_vars = nullptr;
  data->result = nullptr;
}

node_ptr get_tle_disjunct(MarvoEnv_ptr env) {
  Diag_ConditionsHolder_ptr holder = Diag_get_conditions_holder(env);
  node_ptr result = Nil;
  if (holder == nullptr || holder->conditions == nullptr) return result;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  for (Siter it = Slist_first(holder->conditions); !Siter_is_end(it); it = Siter_next(it)) {
    node_ptr tle = Diag_Condition_get_tle(static_cast<Diag_Condition_ptr>(Siter_element(it)));
    // The first event is taken as it stands: one condition gives its bare event, three give (t1 |
    // t2) | t3.
    result = result == Nil ? tle : NodeMgr_find_node(nodes, OR, result, tle);
  }
  return result;
}

node_ptr get_ltl_context_conjunct(MarvoEnv_ptr env) {
  Diag_Condition_ptr c = first_condition(env);
  if (c == nullptr || !Diag_Condition_has_ltl_context(c)) return Nil;
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), AND, Diag_Condition_get_ltl_context_left(c),
                           Diag_Condition_get_ltl_context_right(c));
}

double count_states(DDMgr_ptr dd, BddEnc_ptr enc, bdd_handle states) {
  // Inputs the set may read are quantified away first: they are not part
  // of a state.
  bdd_handle inputs = BddEnc_get_input_vars_cube(enc);
  // Projection makes a state count once however many inputs go with it: with one boolean state
  // variable s and one boolean input, the set s counts as 1, not 2.
  bdd_handle over_states = bdd_forsome(dd, states, inputs);
  bdd_free(dd, inputs);
  // The mask removes bit patterns that encode no value: a variable with three values takes two
  // bits, and the fourth pattern would otherwise be counted.
  bdd_handle mask = BddEnc_get_state_frozen_vars_mask_bdd(enc);
  bdd_handle masked = bdd_and(dd, over_states, mask);
  bdd_free(dd, over_states);
  const double count = BddEnc_count_states_of_bdd(enc, masked);
  bdd_free(dd, masked);
  bdd_free(dd, mask);
  return count;
}

bool tle_needs_rewriting(MarvoEnv_ptr env, node_ptr event) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  // Defines are expanded first, so that a next operator or an input hidden behind one is found
  // too.
  node_ptr expanded = Compile_FlattenSexpExpandDefine(st, event, Nil);
  Set_t deps =
      Formula_GetDependenciesByType(st, expanded, Nil, DEPENDENCY_FILTER_NEXT | DEPENDENCY_FILTER_INPUT, false);
  const bool needs = !Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  return needs;
}

int get_cutset_size(BddEnc_ptr enc, bdd_handle configuration, node_ptr activation_names) {
  int size = 0;
  for (node_ptr l = activation_names; l != Nil; l = cdr(l)) {
    if (active_under(enc, configuration, car(l))) ++size;
  }
  return size;
}

int Diag_printSensorConfigs(MarvoEnv_ptr env, Diag_DsData_ptr data, bdd_handle configurations) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  auto* enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // The count runs over the activation bits, so the set may read no other variable. With two
  // activation variables, the set a1 has count 2: a1 alone, and a1 with a2.
  const double count = bdd_count_minterm(dd, configurations, data->bit_count);
  // The test is made on the double because converting a value beyond the range of int is
  // undefined.
  if (count > INT_MAX) {
    StreamMgr_print_output(streams, "Integer overflow in function diag_show_sensor_configs\n\n");
    return 1;
  }
  // Exactly 256 configurations are still listed; from 257 on only their number is printed, which
  // is not a failure.
  if (count > 256) {
    StreamMgr_print_output(streams, "num. activations = %.0f\n", count);
    return 0;
  }
  const int n = static_cast<int>(count);
  const bool verbose = opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 1);
  if (verbose) StreamMgr_print_output(streams, "\nComputing Array of Sensor Configurations (dim = %d) ... ", n);
  std::vector<bdd_handle> picked(static_cast<std::size_t>(n) + 1, nullptr);
  // Each picked term fixes all the activation variables, as active_under requires. With no
  // configuration the call is skipped.
  if (n > 0 && bdd_pick_all_terms(dd, configurations, data->activation_vars, data->bit_count, picked.data(), n) != 0) {
    return 0;
  }
  if (verbose) StreamMgr_print_output(streams, "done!\n");
  if (n == 0) StreamMgr_print_output(streams, "\n    [no sensor configuration found]\n");
  Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  for (int i = 0; i < n; ++i) {
    StreamMgr_print_output(streams, "\n%d) -------------------------\n", i + 1);
    // A configuration with no active name is a real result and gets its own line, unlike an empty
    // set of configurations, which is reported before the loop.
    bool any = false;
    for (ListIter it = NodeList_get_first_iter(data->activation_list); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      auto name = static_cast<node_ptr>(NodeList_get_elem_at(data->activation_list, it));
      if (!active_under(enc, picked[static_cast<std::size_t>(i)], name)) continue;
      // When no observable matches, the activation name itself is printed.
      Diag_Observable_ptr o = get_observable_by_name(env, params != nullptr ? params->observables : nullptr, name);
      StreamMgr_nprint_output(streams, printer, "    %N\n", o != nullptr ? Diag_Observable_get_name(o) : name);
      any = true;
    }
    if (!any) StreamMgr_print_output(streams, "    [empty sensor configuration]\n");
  }
  for (int i = 0; i < n; ++i) bdd_free(dd, picked[static_cast<std::size_t>(i)]);
  StreamMgr_print_output(streams, "\n");
  return 0;
}
