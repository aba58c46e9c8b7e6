// Incremental SBMC over the SMT solver: an LTL property (past operators
// included) checked with the zigzag scheme, one solver instance for the
// whole run, the bound raised one step at a time, and optionally proved by
// the completeness of simple paths; the symbol-table layer of the check's
// bookkeeping variables, set up and shut down.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_SBMC_SBMCBMCINC_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_SBMC_SBMCBMCINC_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/list.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcStructs.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

#include <memory>

#include "extension/core/zoltrix/enc/ZoltPropRewriter.h"

// The zigzag unrolling of one LTL property on an encoder, for the drivers
// that raise the bound themselves. Made, it holds the rewritten property,
// the layer ZOLT_SBMC_LAYER_NAME with the check's state variables, the
// initial condition and the base of the formula (the encoder's assertions
// are reset first); extend(k) asserts for good what bound k adds, and
// open_bound(k) the constraints that close the path at k, inside a
// backtrack point that close_bound() pops. Everything goes again (the
// backtrack point, the layer, the rewriter) on every way out, a report
// that unwinds included; finish() first copies status and trace back (a
// driver that leaves without calling it hands the status back unchanged).
class ZoltSbmcIncUnrolling {
 public:
  ZoltSbmcIncUnrolling(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, bool virtual_unrolling,
                       bool completeness_check);
  ZoltSbmcIncUnrolling(const ZoltSbmcIncUnrolling&) = delete;
  ZoltSbmcIncUnrolling& operator=(const ZoltSbmcIncUnrolling&) = delete;
  ~ZoltSbmcIncUnrolling();

  Prop_ptr rewritten() const { return rewritten_; }
  SexpFsm_ptr fsm() const { return fsm_; }
  node_ptr l_var() const;
  // Bounds are extended one at a time, from 0 up.
  void extend(int k);
  // The simple-path constraints of the steps the last extend added.
  void assert_simple_paths(int k);
  void open_bound(int k);
  void close_bound();
  void finish();

 private:
  struct Held;
  MarvoEnv_ptr env_;
  ZoltEnc_ptr enc_;
  ZoltPropRewriterGuard rewriter_;
  Prop_ptr rewritten_ = nullptr;
  SexpFsm_ptr fsm_ = nullptr;
  node_ptr formula_ = nullptr;
  std::unique_ptr<Held> held_;  // declared after the rewriter: the layer goes first
  int prev_ = -1000;            // the last bound extended
  int start_ = 0;               // the first step the last extend added
  bool first_ = true;           // no bound extended yet
  bool finished_ = false;       // finish() has run
};

// Looks for a counterexample of the LTL property prop with bounds
// 0 .. max_k on enc (the caller's, built over the environment's BDD
// encoding; its assertions are reset first). virtual_unrolling gives past
// operators their past depths; completeness_check proves the property at
// the first bound with no simple path. Returns 0; the verdict is the
// property's status (True, False with its trace, or Unchecked when the
// bound is exhausted or max_k is negative) and the verdict lines on the
// output stream. A property that is not Unchecked is left alone. Errors,
// an undecided solver among them, are fatal reports; the check's layer,
// records and rewriter are gone again on every way out, and the property
// keeps the status it had.
int Zolt_Sbmc_zigzag_incr(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k, bool virtual_unrolling,
                          bool completeness_check);
// The same check of an LTL property, and where that leaves it unchecked
// and its counterexamples all show in finite prefixes, a second one: the
// step constraints of its negation restrict the machine
// (LtlSafety_take_step_constraints), and the rest is refuted on it by a
// path of the bound without loop (or a lasso). A path without loop counts
// when its last state has a successor; otherwise it is dropped with a note
// on the error stream. A machine with fairness gets the first check only.
int Zolt_Sbmc_zigzag_incr_prefixes(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k, bool virtual_unrolling,
                                   bool completeness_check);
// The check under assumptions on the initial state is not provided: the
// internal error "currently not implemented".
int Zolt_Sbmc_zigzag_incr_assume(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k, bool virtual_unrolling,
                                 bool completeness_check, Slist_ptr assumptions, Slist_ptr* conflicts);

// The check on an encoder of its own over "+:_bdd_enc", inside a protected
// region: the driver's result, or 1 after a fatal report (the encoder goes
// in both cases). With finite_prefixes, Zolt_Sbmc_zigzag_incr_prefixes.
int Zoltrix_sbmc_check_zigzag_inc(MarvoEnv_ptr env, Prop_ptr prop, int max_k, bool virtual_unrolling,
                                  bool completeness_check, bool finite_prefixes = false);
// Each property of the list in order; the first non-zero result at once,
// 0 when every check gave 0.
int Zoltrix_sbmc_check_props_zigzag_inc(MarvoEnv_ptr env, lsList props, int max_k, bool virtual_unrolling,
                                        bool completeness_check);

// Creates layer_name at the bottom of fsm's symbol table with "#LTL_l",
// "#LTL_LoopExists", "#LTL_ass_SimplePath" (handed back through
// simple_path_var) and "#LTL_LastState" (the first, second and fourth go
// into state_vars) and the LTL information of formula (the map, also
// stored through info_map; a map held there first shuts the layer down),
// adds the layer to the artifacts class and commits it to enc's boolean
// encoding and to enc. completeness_check is not read.
hash_ptr Zolt_Sbmc_inc_setup_layer(SexpFsm_ptr fsm, ZoltEnc_ptr enc, const char* layer_name,
                                   zolt_sbmc_state_vars state_vars, node_ptr formula, bool virtual_unrolling,
                                   bool completeness_check, bool all_trans_vars, node_ptr* simple_path_var,
                                   hash_ptr* info_map);
// Frees the map (*info_map becomes null) and takes the layer out of enc,
// the BDD and boolean encodings, the artifacts class and the symbol table;
// what was never made is skipped, so it undoes a set-up cut short too.
void Zolt_Sbmc_inc_shutdown_layer(SexpFsm_ptr fsm, ZoltEnc_ptr enc, const char* layer_name, hash_ptr* info_map);

#endif
