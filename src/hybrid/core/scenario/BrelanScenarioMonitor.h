// The feasibility of a scenario on a translated hybrid model (local time):
// monitor processes that follow the first chart of the scenario, one per
// process or one for the whole network, the invariant "_sync_state_ ->
// !accept", and its falsification by SMT bounded model checking up to
// bound 50 (a counterexample is a run through the whole chart, mapped back
// to the discrete network and registered there), or the monitored model
// written with its property.
#ifndef TELD_HYBRID_CORE_SCENARIO_BRELANSCENARIOMONITOR_H
#define TELD_HYBRID_CORE_SCENARIO_BRELANSCENARIOMONITOR_H

#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/prop/Prop.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/scenario/BrelanScenario.h"

// What the monitors added to a network and its "model" layer.
struct BrelanScenarioMonitors {
  std::vector<BrelanNetworkProcess_ptr> processes;
  std::vector<node_ptr> syncs;
  std::vector<node_ptr> symbols;  // variables and constants, in declaration order
};

// Adds the monitors of the first chart of emsc to the network (local or
// global) and gives the feasibility property sync_state -> !accept (the
// caller's), named after the extended chart. A process without a sequence
// in the chart is an error of the scenario.
Prop_ptr brelan_scenario_monitor_compile(MarvoEnv_ptr env, BrelanNetworkDiscAsync_ptr network,
                                         BrelanExtendedMSC_ptr emsc, node_ptr sync_state, bool global);
// The same, recording what was added in *added.
Prop_ptr brelan_scenario_monitor_compile_recorded(MarvoEnv_ptr env, BrelanNetworkDiscAsync_ptr network,
                                                  BrelanExtendedMSC_ptr emsc, node_ptr sync_state, bool global,
                                                  BrelanScenarioMonitors* added);
// Takes what was recorded out of the network and the layer again.
void brelan_scenario_monitor_remove(MarvoEnv_ptr env, BrelanNetworkDiscAsync_ptr network,
                                    BrelanScenarioMonitors* added);

// 0 when done, 1 after a reported failure, -1 when the scenario does not
// parse. The monitors are taken out of the discrete network afterwards, so
// that another check starts from the model as it was; a run through the
// chart stays registered in the discrete environment. With verdict, the
// answer: False when the chart can be completed (a run was found),
// Unchecked when no run was found within the bound or nothing was checked.
int BrelanScenario_check_feasibility_monitor(MarvoEnv_ptr env, bool global, bool stutter, bool sync_encoding,
                                             const char* scenario_file, const char* output_file,
                                             Prop_Status* verdict = nullptr);

#endif
