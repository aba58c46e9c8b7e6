// Hreltl: a specification of the hybrid temporal logic. It is a node of
// the module hierarchy that also carries an ordered list of HRELTL
// properties (BRELAN_HRELTLSPEC nodes: formula, name) and the language
// fragment its content falls into. The package around it: node types,
// compilation of parsed texts, the fragment decision, the accepted
// expression check, the rewriting of event clocks, the satisfiability
// status of the environment and the commits of layers to the encodings.
#ifndef TELD_HYBRID_CORE_HRELTL_HRELTL_H
#define TELD_HYBRID_CORE_HRELTL_HRELTL_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "hybrid/core/compile/brelan_type_nodes.h"

typedef struct Hreltl_TAG* Hreltl_ptr;
typedef struct SymbLayer_TAG* SymbLayer_ptr;
#define HRELTL(x) (reinterpret_cast<Hreltl_ptr>(x))

// Language fragments.
enum HreltlFragment {
  HRELTL_FRAGMENT_LTL = 1,
  HRELTL_FRAGMENT_LTL_SMT = 2,
  HRELTL_FRAGMENT_TIME_UNTIL = 3,
  HRELTL_FRAGMENT_HRELTL = 4,
  HRELTL_FRAGMENT_UNDECIDED = 5,
};

// Engines of a satisfiability check (the contract tool uses the same
// numbers for its "-a" choice).
enum HreltlSatAlgorithm {
  HRELTL_SAT_BMC = 0,
  HRELTL_SAT_FAIR_BMC = 1,
  HRELTL_SAT_FAIR_BDD = 2,
  HRELTL_SAT_BDD = 3,
  HRELTL_SAT_UNDEFINED = 4,
  HRELTL_SAT_IC3 = 5,
  HRELTL_SAT_KZENO = 7,
};

// The last satisfiability status of the environment. UNKNOWN is a bounded
// search that found no path up to its bound; UNDECIDED one that found a
// path it could not show to be a run of the model (of the linearised
// model only, or a trivial one with no witness).
enum HreltlStatus {
  HRELTL_STATUS_ERROR = 1,
  HRELTL_STATUS_UNKNOWN = 2,
  HRELTL_STATUS_SAT = 3,
  HRELTL_STATUS_UNSAT = 4,
  HRELTL_STATUS_TRIVIALLY_TRUE = 5,
  HRELTL_STATUS_UNDECIDED = 6,
};

#define ENV_HRELTL_STATUS "_env_hreltl_status"
// The layer of the symbols the HRELTL machinery declares.
#define HRELTL_LAYER_PROBLEM "___HE_RELTL_LAYER_PROBLEM__"

// Bits of Hreltl_isCorrectExp (64 and 128 are carried along untested).
#define HRELTL_EXP_NEXT 1
#define HRELTL_EXP_DER 2
#define HRELTL_EXP_TERM 4
#define HRELTL_EXP_RELATIONS 8
#define HRELTL_EXP_BOOLEAN 16
#define HRELTL_EXP_TEMPORAL 32

// ---- The specification -----------------------------------------------------------
Hreltl_ptr Hreltl_create(MarvoEnv_ptr env);
Hreltl_ptr Hreltl_copy(const Hreltl_ptr self);
void Hreltl_destroy(Hreltl_ptr self);
// Appends a BRELAN_HRELTLSPEC node; Nil is ignored.
void Hreltl_add_hreltl_property_expr(Hreltl_ptr self, node_ptr property);
Oiter Hreltl_get_hreltl_properties_iter(const Hreltl_ptr self);
// Installs list (owned from now on); the old list is not freed here.
void Hreltl_replace_hreltl_properties(Hreltl_ptr self, Olist_ptr list);
int Hreltl_get_language_fragment(const Hreltl_ptr self);
void Hreltl_replace_fragment(Hreltl_ptr self, int fragment);
// A plain HrcNode with the node parts copied and every HRELTL formula
// added as an unnamed LTL property.
HrcNode_ptr Hreltl_ltl_hreltl_to_hrc_node(const Hreltl_ptr self);
// 0 when the specification is sound, non-zero when a property is not a
// BRELAN_HRELTLSPEC node or the fragment lies outside 1..5.
int Hreltl_self_check(const Hreltl_ptr self);

// Builds a specification from a parsed HRELTL tree (normalised first).
Hreltl_ptr Hreltl_compile(MarvoEnv_ptr env, node_ptr tree);

int hreltl_decide_fragment(Hreltl_ptr self);
const char* Hreltl_fragment_to_string(int fragment);
const char* HreltlSatAlgorithm_to_string(int algorithm);

// ---- Expressions -----------------------------------------------------------------
// Whether expr lies in the fragment the flags allow; kinds outside the
// accepted table (Z, CTL and bounded operators, declarations, ...) answer
// false.
bool Hreltl_isCorrectExp(node_ptr expr, int flags);
// Rewrites time_until and time_since into clock variables; returns self.
Hreltl_ptr hreltl_rewrite_event_clock_operators(Hreltl_ptr self, bool add_clock_axioms);
bool hreltl_utils_contains_event_clock(node_ptr expr);
bool Hreltl_is_temporal_op(node_ptr node);
bool hreltl_is_next_present(Hreltl_ptr self, node_ptr expr);
// The same over any node of the hierarchy (its input variables).
bool hreltl_node_is_next_present(HrcNode_ptr self, node_ptr expr);
Set_t hreltl_collect_possible_vars_from_expr_rec(node_ptr expr, Set_t set);
node_ptr hreltl_boolean_name_from_event_name(MarvoEnv_ptr env, node_ptr event);

// ---- Types (type nodes) ----------------------------------------------------------
node_ptr Hreltl_find_event_type(NodeMgr_ptr nodes);
node_ptr Hreltl_find_continuous_type(NodeMgr_ptr nodes);
node_ptr Hreltl_find_pure_symbol_enum_type(NodeMgr_ptr nodes);
node_ptr Hreltl_find_int_symbolic_enum_type(NodeMgr_ptr nodes);
// Nil when the two types have no greater one.
node_ptr Hreltl_get_greater_type(node_ptr type1, node_ptr type2);
node_ptr Hreltl_categorize_scalar_body(MarvoEnv_ptr env, node_ptr scalar);
node_ptr Hreltl_canonize_type(MarvoEnv_ptr env, node_ptr type);

// ---- Status ----------------------------------------------------------------------
int Hreltl_get_status(const Hreltl_ptr self);
void Hreltl_set_status(Hreltl_ptr self, int status);
bool Hreltl_is_sat(const Hreltl_ptr self);

// ---- Encodings -------------------------------------------------------------------
// Commits a layer to the boolean, BDD and SMT encodings present, in that
// order; removal goes the other way (and skips an encoding that does not
// hold the layer).
void hreltl_commit_layer(MarvoEnv_ptr env, SymbLayer_ptr layer);
void hreltl_commit_layer_named(MarvoEnv_ptr env, const char* name);
void hreltl_remove_layer(MarvoEnv_ptr env, SymbLayer_ptr layer);

// ---- Text ------------------------------------------------------------------------
// Parses an HRELTL problem text from line 1 (input file "<command-line>"
// meanwhile); 0 on success, with the section list (last section first) in
// Hreltl_parser_get_parsed(), 1 on a failed read, which leaves no result.
int Hreltl_parser_read_from_string(MarvoEnv_ptr env, const char* text);
node_ptr Hreltl_parser_get_parsed();
// Reads one HRELTL formula and adds it to the property database; its
// index, or -1 after "Parsing error: expected an "HRELTLSPEC" expression."
int Hreltl_parse_prop_str_opt(MarvoEnv_ptr env, const char* text);

// ---- Package ---------------------------------------------------------------------
void Hreltl_Init(MarvoEnv_ptr env);
void Hreltl_Quit(MarvoEnv_ptr env);

#endif
