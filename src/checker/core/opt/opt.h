// The options of the model-checker core: their names, the package start-up
// and shutdown that register them in the environment's registry, and the
// accessors through which the rest of the system reads and writes them.
//
// Boolean option X: set_X / unset_X / opt_X. Other options: set_X / reset_X
// / get_X. Enumerated options are set by code and read as codes.
#ifndef TELD_CHECKER_CORE_OPT_OPT_H
#define TELD_CHECKER_CORE_OPT_OPT_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/opt/OptsHandler.h"

// ---- Option names ----------------------------------------------------------
#define OPT_OPEN_PATH "open_path"
// These strings are the keys under which the registry holds the options, so changing one renames
// the option for everyone who looks it up by text. Two options must not share a key.
#define OPT_PROGRAM_NAME "program_name"
#define OPT_PROGRAM_PATH "program_path"
#define OPT_INPUT_FILE "input_file"
#define OPT_PP_CPP_PATH "pp_cpp_path"
#define OPT_PP_M4_PATH "pp_m4_path"
#define OPT_SCRIPT_FILE "script_file"
#define OPT_QUIET_MODE "quiet_mode"
#define OPT_INPUT_ORDER_FILE "input_order_file"
#define OPT_OUTPUT_ORDER_FILE "output_order_file"
#define OPT_TRANS_ORDER_FILE "trans_order_file"
#define OPT_OUTPUT_FLATTEN_MODEL_FILE "output_flatten_model_file"
#define OPT_OUTPUT_BOOLEAN_MODEL_FILE "output_boolean_model_file"
#define OPT_OUTPUT_WORD_FORMAT "output_word_format"
#define OPT_BACKWARD_COMPATIBILITY "backward_compatibility"
#define OPT_TYPE_CHECKING_WARNING_ON "type_checking_warning_on"
#define OPT_VERBOSE_LEVEL "verbose_level"
#define OPT_DEFAULT_TRACE_PLUGIN "default_trace_plugin"
#define OPT_RUN_CPP "run_cpp"
#define OPT_PP_LIST "pp_list"
#define OPT_SHOWN_STATES "shown_states"
#define OPT_CHECK_FSM "check_fsm"
#define OPT_IGNORE_SPEC "ignore_spec"
#define OPT_IGNORE_COMPUTE "ignore_compute"
#define OPT_IGNORE_LTLSPEC "ignore_ltlspec"
#define OPT_IGNORE_PSLSPEC "ignore_pslspec"
#define OPT_IGNORE_INVAR "ignore_invar"
#define OPT_FORWARD_SEARCH "forward_search"
#define OPT_LTL_TABLEAU_FORWARD_SEARCH "ltl_tableau_forward_search"
#define OPT_USE_REACHABLE_STATES "use_reachable_states"
#define OPT_PRINT_REACHABLE "print_reachable"
#define OPT_ENABLE_REORDER "enable_reorder"
#define OPT_REORDER_METHOD "reorder_method"
#define OPT_DYNAMIC_REORDER "dynamic_reorder"
#define OPT_ENABLE_SEXP2BDD_CACHING "enable_sexp2bdd_caching"
#define OPT_BATCH "batch"
#define OPT_PARTITION_METHOD "partition_method"
#define OPT_CONJ_PART_THRESHOLD "conj_part_threshold"
#define OPT_IMAGE_CLUSTER_SIZE "image_cluster_size"
// Not every key is its macro in lower case: here the text has no underscore before "preorder".
// Search for the string as well as the macro when tracing an option.
#define OPT_IWLS95_PREORDER "iwls95preorder"
#define OPT_AFFINITY "affinity"
#define OPT_APPEND_CLUSTERS "append_clusters"
#define OPT_IGNORE_INIT_FILE "ignore_init_file"
#define OPT_AG_ONLY_SEARCH "ag_only_search"
#define OPT_CONE_OF_INFLUENCE "cone_of_influence"
#define OPT_LIST_PROPERTIES "list_properties"
#define OPT_PROP_PRINT_METHOD "prop_print_method"
#define OPT_PROP_NO "prop_no"
#define OPT_USE_FAIR_STATES "use_fair_states"
#define OPT_COUNTER_EXAMPLES "counter_examples"
#define OPT_TRACES_HIDING_PREFIX "traces_hiding_prefix"
#define OPT_BDD_ENCODE_WORD_BITS "bdd_encode_word_bits"
#define OPT_TRACES_REGEXP "traces_regexp"
#define OPT_ON_FAILURE_SCRIPT_QUITS "on_failure_script_quits"
#define OPT_WRITE_ORDER_DUMPS_BITS "write_order_dumps_bits"
#define OPT_USE_ANSI_C_DIV_OP "use_ansi_c_div_op"
#define OPT_VARS_ORDER_TYPE "vars_order_type"
#define OPT_BDD_STATIC_ORDER_HEURISTICS "bdd_static_order_heuristics"
// The macro says SYMB but the key says "sexp", so code that goes by name must use "sexp_inlining",
// while the accessors further down say symb_inlining.
#define OPT_SYMB_INLINING "sexp_inlining"
#define OPT_RBC_RBC2CNF_ALGORITHM "rbc_rbc2cnf_algorithm"
#define OPT_RBC_INLINING "rbc_inlining"
#define OPT_RBC_INLINING_LAZY "rbc_inlining_lazy"
#define OPT_SAT_SOLVER "sat_solver"
// In this key and the next the word "traces" comes first, unlike in the macro and the accessors,
// which are named show_defines_in_traces and show_defines_with_next.
#define OPT_SHOW_DEFINES_IN_TRACES "traces_show_defines"
#define OPT_SHOW_DEFINES_WITH_NEXT "traces_show_defines_with_next"
#define OPT_CHECK_INVAR_STRATEGY "check_invar_strategy"
#define OPT_CHECK_INVAR_FB_HEURISTIC "check_invar_forward_backward_heuristic"
#define OPT_CHECK_INVAR_BDDBMC_HEURISTIC "check_invar_bddbmc_heuristic"
#define OPT_CHECK_INVAR_BDDBMC_THRESHOLD "check_invar_bddbmc_threshold"
#define OPT_DAGGIFIER_ENABLED "daggifier_enabled"
#define OPT_DAGGIFIER_COUNTER_THRESHOLD "daggifier_counter_threshold"
#define OPT_DAGGIFIER_DEPTH_THRESHOLD "daggifier_depth_threshold"
#define OPT_DAGGIFIER_STATISTICS "daggifier_statistics"
#define OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM "oreg_justice_emptiness_bdd_algorithm"
#define OPT_USE_COI_SIZE_SORTING "use_coi_size_sorting"
#define OPT_DISABLE_SYNTACTIC_CHECKS "disable_syntactic_checks"
#define OPT_KEEP_SINGLE_VALUE_VARS "keep_single_value_vars"
#define OPT_DEFAULT_SIMULATION_STEPS "default_simulation_steps"
#define OPT_LTL2DUZ_SINGLE_JUSTICE "ltl2duz_single_justice"
// The macro and its accessors shorten the words that the key spells out in full; text that names
// the option needs the long form.
#define OPT_BOOLCONV_USES_PREDNORM "boolean_conversion_uses_predicate_normalization"
#define OPT_EXPAND_WORDARRAYS "expand_wordarrays"

// A file name, not an option key, in spite of the shared prefix. is_default_order_file looks for
// exactly this text, so "./temp.ord" does not count as the default even though it can name the
// same file.
#define OPT_DEFAULT_ORDER_FILE "temp.ord"
// A number, not a key: 65535 is 2^16 - 1, the largest value that fits in 16 unsigned bits.
#define OPT_MAX_SHOWN_STATES 65535

// ---- Package ---------------------------------------------------------------
// Creates the registry under ENV_OPTS_HANDLER and registers the core
// options (and the preprocessor table right after the preprocessor paths).
void Opt_Pkg_init(MarvoEnv_ptr env);
// Releases the preprocessor table, removes and destroys the registry.
void Opt_Pkg_deinit(MarvoEnv_ptr env);
// The environment's registry (null before Opt_Pkg_init).
OptsHandler_ptr OptsHandler_get_instance(MarvoEnv_ptr env);

// The number in base 10 when strtol reads the whole (non-empty) text, else
// OPTS_ERROR_CODE.
int opt_get_integer(OptsHandler_ptr opts, const char* text);

// The text with every preprocessor that cannot be found left out; the
// caller frees the result (MMfree).
char* remove_non_existant_pps(OptsHandler_ptr opts, const char* text, MarvoEnv_ptr env);

// ---- Accessors ---------------------------------------------------------------
#define OPT_DECLARE_BOOL(set, unset, get) \
  void set(OptsHandler_ptr opts);         \
  void unset(OptsHandler_ptr opts);       \
  bool get(OptsHandler_ptr opts);
// The setter takes the new text and the way back is a reset rather than an unset. The three names
// are passed whole and nothing is pasted together, so a search for an accessor's name finds its
// declaration. The semicolons are part of the expansion, which is why the uses below end without
// one.
#define OPT_DECLARE_TEXT(set, reset, get)            \
  void set(OptsHandler_ptr opts, const char* value); \
  void reset(OptsHandler_ptr opts);                  \
  const char* get(OptsHandler_ptr opts);

// Expands to void set_pgm_name(OptsHandler_ptr opts, const char* value), void
// reset_pgm_name(OptsHandler_ptr opts) and const char* get_pgm_name(OptsHandler_ptr opts). The
// accessors say pgm where the keys say program.
OPT_DECLARE_TEXT(set_pgm_name, reset_pgm_name, get_pgm_name)
OPT_DECLARE_TEXT(set_script_file, reset_script_file, get_script_file)
OPT_DECLARE_TEXT(set_pgm_path, reset_pgm_path, get_pgm_path)
OPT_DECLARE_TEXT(set_input_file, reset_input_file, get_input_file)
OPT_DECLARE_TEXT(set_input_order_file, reset_input_order_file, get_input_order_file)
OPT_DECLARE_TEXT(set_output_order_file, reset_output_order_file, get_output_order_file)
OPT_DECLARE_TEXT(set_trans_order_file, reset_trans_order_file, get_trans_order_file)
OPT_DECLARE_TEXT(set_output_flatten_model_file, reset_output_flatten_model_file, get_output_flatten_model_file)
OPT_DECLARE_TEXT(set_output_boolean_model_file, reset_output_boolean_model_file, get_output_boolean_model_file)
OPT_DECLARE_TEXT(set_pp_cpp_path, reset_pp_cpp_path, get_pp_cpp_path)
OPT_DECLARE_TEXT(set_pp_m4_path, reset_pp_m4_path, get_pp_m4_path)
// True when the output order file is exactly "temp.ord".
bool is_default_order_file(OptsHandler_ptr opts);
// True when a cluster order file is named.
bool opt_trans_order_file(OptsHandler_ptr opts);

// Declared by hand because the value is an int, which neither macro covers. There is no reset
// beside it, so a caller that changes the format for a while must read the old value first and set
// it again afterwards.
void set_output_word_format(OptsHandler_ptr opts, int format);
int get_output_word_format(OptsHandler_ptr opts);

// Neither setter takes a value: a caller that holds a bool has to branch between set_backward_comp
// and unset_backward_comp. The accessors shorten the key "backward_compatibility".
OPT_DECLARE_BOOL(set_backward_comp, unset_backward_comp, opt_backward_comp)
OPT_DECLARE_BOOL(set_type_checking_warning_on, unset_type_checking_warning_on, opt_type_checking_warning_on)

void set_verbose_level(OptsHandler_ptr opts, int level);
int get_verbose_level(OptsHandler_ptr opts);
// The comparisons take the level to compare with as second argument and answer with a bool, so a
// caller that only has to decide whether to print need not fetch the number.
bool opt_verbose_level_eq(OptsHandler_ptr opts, int level);
bool opt_verbose_level_gt(OptsHandler_ptr opts, int level);
bool opt_verbose_level_ge(OptsHandler_ptr opts, int level);
bool opt_verbose_level_lt(OptsHandler_ptr opts, int level);
bool opt_verbose_level_le(OptsHandler_ptr opts, int level);

// Stores the text without the preprocessors that cannot be found.
void set_pp_list(OptsHandler_ptr opts, const char* text, MarvoEnv_ptr env);
// May differ from the text given to set_pp_list: if that named two preprocessors and one was not
// found, only the other comes back. The result is const, unlike the char* of
// remove_non_existant_pps, which its caller must free.
const char* get_pp_list(OptsHandler_ptr opts);

// The setter returns nothing, so a caller that needs to know which level is in force has to read
// it back. The getter starts with opt_ although it returns a number, not a bool.
void set_shown_states_level(OptsHandler_ptr opts, int level);
int opt_shown_states_level(OptsHandler_ptr opts);

// The ignore options are negative: after set_ignore_spec the getter answers true, so code that
// asks whether to do the work must test !opt_ignore_spec(opts).
OPT_DECLARE_BOOL(set_ignore_spec, unset_ignore_spec, opt_ignore_spec)
OPT_DECLARE_BOOL(set_ignore_compute, unset_ignore_compute, opt_ignore_compute)
OPT_DECLARE_BOOL(set_ignore_ltlspec, unset_ignore_ltlspec, opt_ignore_ltlspec)
OPT_DECLARE_BOOL(set_ignore_pslspec, unset_ignore_pslspec, opt_ignore_pslspec)
OPT_DECLARE_BOOL(set_ignore_invar, unset_ignore_invar, opt_ignore_invar)
OPT_DECLARE_BOOL(set_check_fsm, unset_check_fsm, opt_check_fsm)
OPT_DECLARE_BOOL(set_forward_search, unset_forward_search, opt_forward_search)
OPT_DECLARE_BOOL(set_ltl_tableau_forward_search, unset_ltl_tableau_forward_search, opt_ltl_tableau_forward_search)
OPT_DECLARE_BOOL(set_print_reachable, unset_print_reachable, opt_print_reachable)
OPT_DECLARE_BOOL(set_enable_sexp2bdd_caching, unset_enable_sexp2bdd_caching, opt_enable_sexp2bdd_caching)
OPT_DECLARE_BOOL(set_batch, unset_batch, opt_batch)
OPT_DECLARE_BOOL(set_ignore_init_file, unset_ignore_init_file, opt_ignore_init_file)
OPT_DECLARE_BOOL(set_list_properties, unset_list_properties, opt_list_properties)
OPT_DECLARE_BOOL(set_counter_examples, unset_counter_examples, opt_counter_examples)
OPT_DECLARE_BOOL(set_on_failure_script_quits, unset_on_failure_script_quits, opt_on_failure_script_quits)
OPT_DECLARE_BOOL(set_write_order_dumps_bits, unset_write_order_dumps_bits, opt_write_order_dumps_bits)
OPT_DECLARE_BOOL(set_use_fair_states, unset_use_fair_states, opt_use_fair_states)
OPT_DECLARE_BOOL(set_use_reachable_states, unset_use_reachable_states, opt_use_reachable_states)
OPT_DECLARE_BOOL(set_rbc_inlining, unset_rbc_inlining, opt_rbc_inlining)
OPT_DECLARE_BOOL(set_rbc_inlining_lazy, unset_rbc_inlining_lazy, opt_rbc_inlining_lazy)
OPT_DECLARE_BOOL(set_use_coi_size_sorting, unset_use_coi_size_sorting, opt_use_coi_size_sorting)
OPT_DECLARE_BOOL(set_keep_single_value_vars, unset_keep_single_value_vars, opt_keep_single_value_vars)
OPT_DECLARE_BOOL(set_reorder, unset_reorder, opt_reorder)
OPT_DECLARE_BOOL(set_dynamic_reorder, unset_dynamic_reorder, opt_dynamic_reorder)

// Reordering method by number of the decision-diagram package.
void set_reorder_method(OptsHandler_ptr opts, int method);
// The number has a meaning only in the numbering of the decision-diagram package, so it should be
// compared with that package's constants and not with literals.
int get_reorder_method(OptsHandler_ptr opts);

// Partitioning: 0 Monolithic, 1 Threshold, 2 Iwls95CP (any other code ends
// the process).
void set_partition_method(OptsHandler_ptr opts, int method);
// Returns one of the codes 0, 1 or 2, so a value saved from here can later be handed back to
// set_partition_method without reaching the branch that ends the process. A code of 3 would reach
// it.
int get_partition_method(OptsHandler_ptr opts);
// These setters name the method instead of taking a code, so they leave no room for a number out
// of range. By elimination, the conj pair stands for the method listed above as Threshold, code 1.
void set_monolithic(OptsHandler_ptr opts);
void set_conj_partitioning(OptsHandler_ptr opts);
void set_iwls95cp_partitioning(OptsHandler_ptr opts);
void reset_partitioning_method(OptsHandler_ptr opts);
bool opt_monolithic(OptsHandler_ptr opts);
bool opt_conj_partitioning(OptsHandler_ptr opts);
bool opt_iwls95cp_partitioning(OptsHandler_ptr opts);
// Takes no registry, unlike the accessors around it, so its arguments do not tell it which method
// is currently chosen.
void print_partition_method(std::FILE* file);

// The threshold and the cluster size are options of their own, separate from the partition method:
// a caller that wants a method with a given size makes both calls. Each has a reset of its own.
void set_conj_part_threshold(OptsHandler_ptr opts, int threshold);
void reset_conj_part_threshold(OptsHandler_ptr opts);
int get_conj_part_threshold(OptsHandler_ptr opts);
void set_image_cluster_size(OptsHandler_ptr opts, int size);
void reset_image_cluster_size(OptsHandler_ptr opts);
int get_image_cluster_size(OptsHandler_ptr opts);

OPT_DECLARE_BOOL(set_ag_only, unset_ag_only, opt_ag_only)
OPT_DECLARE_BOOL(set_cone_of_influence, unset_cone_of_influence, opt_cone_of_influence)

// Takes the method's name ("formula", "truncated", "index", "name").
void set_prop_print_method(OptsHandler_ptr opts, const char* name);
void reset_prop_print_method(OptsHandler_ptr opts);
// Reads back a code although the setter takes a name, so the result cannot be passed to
// set_prop_print_method. To restore an earlier method, a caller has to turn the code into its name
// first.
int get_prop_print_method(OptsHandler_ptr opts);

// The property is chosen by number, as an int. With no reset in this group, undoing a choice means
// keeping the earlier number and setting it again.
void set_prop_no(OptsHandler_ptr opts, int number);
int get_prop_no(OptsHandler_ptr opts);

// The name stored can differ in spelling from the one passed, because it is normalised. Compare
// solver names with the result of get_sat_solver, not with the text that was given here.
void set_sat_solver(OptsHandler_ptr opts, const char* name);
// The normalised name ("TinSat").
const char* get_sat_solver(OptsHandler_ptr opts);

void set_default_trace_plugin(OptsHandler_ptr opts, int plugin);
int get_default_trace_plugin(OptsHandler_ptr opts);

OPT_DECLARE_BOOL(set_iwls95_preorder, unset_iwls95_preorder, opt_iwls95_preorder)
OPT_DECLARE_BOOL(set_affinity, unset_affinity, opt_affinity)
OPT_DECLARE_BOOL(set_append_clusters, unset_append_clusters, opt_append_clusters)

void set_traces_hiding_prefix(OptsHandler_ptr opts, const char* prefix);
// A text getter with the opt_ prefix, like opt_traces_regexp below; the prefix alone does not mean
// that the result is a bool.
const char* opt_traces_hiding_prefix(OptsHandler_ptr opts);

// Has a reset on top of the usual three. Unset makes the option false, while reset goes back to
// its default, so the two differ whenever that default is true.
OPT_DECLARE_BOOL(set_bdd_encoding_word_bits, unset_bdd_encoding_word_bits, opt_bdd_encoding_word_bits)
void reset_bdd_encoding_word_bits(OptsHandler_ptr opts);

void set_traces_regexp(OptsHandler_ptr opts, const char* regexp);
const char* opt_traces_regexp(OptsHandler_ptr opts);

// This pair turns the option off or reads it; no accessor in this header turns it on.
void unset_use_ansi_c_div_op(OptsHandler_ptr opts);
bool opt_use_ansi_c_div_op(OptsHandler_ptr opts);

void set_vars_order_type(OptsHandler_ptr opts, int type);
int get_vars_order_type(OptsHandler_ptr opts);
void set_bdd_static_order_heuristics(OptsHandler_ptr opts, int value);
int get_bdd_static_order_heuristics(OptsHandler_ptr opts);

// 1 tseitin, 2 sheridan (any other code ends the process).
void set_rbc2cnf_algorithm(OptsHandler_ptr opts, int algorithm);
// The codes of this option start at 1, unlike the partition codes, which start at 0. A variable
// left at 0 and passed to set_rbc2cnf_algorithm therefore ends the process.
void unset_rbc2cnf_algorithm(OptsHandler_ptr opts);
int get_rbc2cnf_algorithm(OptsHandler_ptr opts);

OPT_DECLARE_BOOL(set_symb_inlining, unset_symb_inlining, opt_symb_inlining)
OPT_DECLARE_BOOL(set_show_defines_in_traces, unset_show_defines_in_traces, opt_show_defines_in_traces)
OPT_DECLARE_BOOL(set_show_defines_with_next, unset_show_defines_with_next, opt_show_defines_with_next)

// Invariant checking: 0 forward, 1 backward, 2 forward-backward, 3 bdd-bmc.
void set_check_invar_strategy(OptsHandler_ptr opts, int strategy);
// Three ways to read the strategy: this one gives the code, the _as_string form the text for the
// registry's current code, and the _to_string form the text for a code the caller supplies. So a
// caller can name code 2, forward-backward, without changing the option or having a registry at
// hand.
int opt_check_invar_strategy(OptsHandler_ptr opts);
const char* opt_check_invar_strategy_as_string(OptsHandler_ptr opts);
const char* opt_check_invar_strategy_to_string(int strategy);
// 0 zigzag, 1 smallest.
void set_check_invar_fb_heuristic(OptsHandler_ptr opts, int heuristic);
// The same three forms as for the strategy. The codes of the two options overlap, since 1 is
// backward there and smallest here, so each code must go to the _to_string function of its own
// option.
int opt_check_invar_fb_heuristic(OptsHandler_ptr opts);
const char* opt_check_invar_fb_heuristic_as_string(OptsHandler_ptr opts);
const char* opt_check_invar_fb_heuristic_to_string(int heuristic);
// 0 steps, 1 size.
void set_check_invar_bddbmc_heuristic(OptsHandler_ptr opts, int heuristic);
int opt_check_invar_bddbmc_heuristic(OptsHandler_ptr opts);
const char* opt_check_invar_bddbmc_heuristic_as_string(OptsHandler_ptr opts);
const char* opt_check_invar_bddbmc_heuristic_to_string(int heuristic);
// There is one threshold, not one for each heuristic. A caller that switches from steps (0) to
// size (1) should also reconsider this number, as it was chosen for the other measure.
void set_check_invar_bddbmc_heuristic_threshold(OptsHandler_ptr opts, int threshold);
int opt_check_invar_bddbmc_heuristic_threshold(OptsHandler_ptr opts);

void opt_enable_daggifier(OptsHandler_ptr opts);
void opt_disable_daggifier(OptsHandler_ptr opts);
bool opt_is_daggifier_enabled(OptsHandler_ptr opts);
// The two thresholds are independent ints, each with its own key, and neither setter takes the
// on/off state, which is changed only by the enable and disable calls above.
void opt_set_daggifier_counter_threshold(OptsHandler_ptr opts, int threshold);
int opt_get_daggifier_counter_threshold(OptsHandler_ptr opts);
void opt_set_daggifier_depth_threshold(OptsHandler_ptr opts, int threshold);
int opt_get_daggifier_depth_threshold(OptsHandler_ptr opts);
void set_daggifier_statistics(OptsHandler_ptr opts);
void unset_daggifier_statistics(OptsHandler_ptr opts);
bool opt_get_daggifier_statistics(OptsHandler_ptr opts);

// 0 EL_bwd, 1 EL_fwd.
void set_oreg_justice_emptiness_bdd_algorithm(OptsHandler_ptr opts, int algorithm);
void reset_oreg_justice_emptiness_bdd_algorithm(OptsHandler_ptr opts);
// An int code even though there are just two algorithms: 0, EL_bwd, would read as false in a
// condition, so compare it with the code instead of testing it like a bool.
int get_oreg_justice_emptiness_bdd_algorithm(OptsHandler_ptr opts);

// The option records that the checks are off, so the sense is reversed: disabling turns the option
// on, and after opt_enable_syntactic_checks the getter answers false.
void opt_disable_syntactic_checks(OptsHandler_ptr opts);
void opt_enable_syntactic_checks(OptsHandler_ptr opts);
bool opt_syntactic_checks_disabled(OptsHandler_ptr opts);

void set_quiet_mode(OptsHandler_ptr opts);
void unset_quiet_mode(OptsHandler_ptr opts);
bool opt_get_quiet_mode(OptsHandler_ptr opts);

// A plain int with its own reset, so a caller can go back to the default without knowing the
// number.
void set_default_simulation_steps(OptsHandler_ptr opts, int steps);
void reset_default_simulation_steps(OptsHandler_ptr opts);
int get_default_simulation_steps(OptsHandler_ptr opts);

// New macro declarations have to stay above the two #undef lines below, which keep the helpers
// from leaking into the files that include this header.
OPT_DECLARE_BOOL(set_ltl2duz_single_justice, unset_ltl2duz_single_justice, opt_ltl2duz_single_justice)
OPT_DECLARE_BOOL(set_boolconv_uses_prednorm, unset_boolconv_uses_prednorm, opt_boolconv_uses_prednorm)
OPT_DECLARE_BOOL(set_expand_wordarrays, unset_expand_wordarrays, opt_expand_wordarrays)

#undef OPT_DECLARE_BOOL
#undef OPT_DECLARE_TEXT

#endif
