// Fault-tree analysis of contract refinements: every contract gets an
// output and an input failure event, each refinement step is weakened with
// them and handed to the fault-dependency engines, and the conditions of
// all levels are printed and written as one hierarchical fault tree.
#ifndef TELD_TOOL_CORE_SA_TELDFTA_H
#define TELD_TOOL_CORE_SA_TELDFTA_H

#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/checks/TeldEngine.h"
#include "tool/core/dumpers/CheckRefinementDumper.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/results/CheckRefinementResult.h"

// What one command's analysis keeps beside the result map.
struct TeldFtaCache {
  // The condition the engines gave for one obligation, by (parent instance
  // path, component type, contract, failure event): two instances of one
  // type under one parent share it. The contract is part of the key because
  // the environment obligation of a subcontract shared by two contracts of
  // the component differs between them.
  std::map<std::tuple<node_ptr, node_ptr, node_ptr, node_ptr>, node_ptr> conditions;
  // Per (instance path, contract) analysed, the (event, component,
  // condition) entries its obligations stored, the condition null where the
  // engines could not decide it. The tree of a system
  // contract is made of the entries of the contracts its refinement
  // reaches: two contracts of one component refined by one subcontract
  // both store the subcontract's environment event, each with its own
  // condition, and a tree reads the one of the contracts it reaches.
  std::map<std::pair<node_ptr, TeldContract_ptr>, std::vector<std::tuple<node_ptr, TeldComponent_ptr, node_ptr>>>
      stored;
};

// (not G inF(contract)) -> assumption; with global or without a contract
// the event is the bare FAILURE_I.
node_ptr assumption_add_faults(MarvoEnv_ptr env, node_ptr assumption, TeldContract_ptr contract, bool global);
// (not G outF(contract)) -> guarantee (FAILURE_O likewise); keep returns
// the guarantee as it is.
node_ptr guarantee_add_faults(MarvoEnv_ptr env, node_ptr guarantee, TeldContract_ptr contract, bool keep, bool global);

// The obligations the analysis decides below component: per refined
// contract its refining members plus one, per instance reached.
int teld_compute_PO_count(TeldSpec_ptr spec, TeldComponent_ptr component, TeldContract_ptr contract);

// The condition on the failure events under which the obligation of
// component can be violated, from the region search of the engine's row;
// null when the engine could not decide it (its warning says why). An
// engine failure fails the running command; dynamic reordering and
// teld_old_duz_format come back on every way out.
node_ptr TeldSpec_fault_tree_analysis(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr obligation,
                                      const TeldEngineRow& algorithm, int bound);

// The recursive worker: fills results (normalised failure event -> Pair of
// the component and its condition, both prefixed with the instance path)
// for component and everything below it; returns the updated count of
// obligations done. Verdicts go to the dumper's result and report.
// impl_map and fault_library may be null.
int TeldSpec_compute_fault_tree_int(TeldSpec_ptr spec, TeldComponent_ptr component, TeldContract_ptr contract,
                                    hash_ptr results, int total_POs, int done_POs, node_ptr instance_path,
                                    TeldFtaCache& cache, hash_ptr impl_map, const char* fault_library,
                                    CheckRefinementDumper_ptr dumper, const TeldEngineRow& algorithm, int bound);

// Runs the analysis on the system component and prints the fault tree of
// each of its contracts (only contract_name's with one), writing the files
// under output_dir; a tree that reaches a condition the engines could not
// decide is printed as UNKNOWN, and no file is written for it. Returns the result holding the verdicts of refinements
// that fail whatever the faults, or null when nothing was analysed (a
// warning says why). mapping_file, fault_library and xml_output_file may be
// null; an xml_output_file "-" prints the XML trees on the output stream,
// after the reports, and writes no file. Without text_report nothing but
// those XML trees goes to the output stream (warnings and errors still go
// to the error stream).
CheckRefinementResult_ptr TeldFTA_generate_fault_tree(TeldSpec_ptr spec, const char* contract_name,
                                                      const TeldEngineRow& algorithm, int bound, bool pass_through,
                                                      const char* output_dir, TeldOutputMgr_ptr output_mgr,
                                                      const char* mapping_file, const char* fault_library,
                                                      const char* xml_output_file, bool text_report = true);

#endif
