// Prop: a property to verify: a temporal formula of one kind (CTL, LTL,
// PSL, invariant or quantitative) with its status, counterexample trace,
// name, cone of influence and the machines it is checked against. It is a
// Problem, stored by the property database; its operations are the points
// where upper layers derive kinds of their own.
#ifndef TELD_CHECKER_CORE_PROB_PROP_PROP_H
#define TELD_CHECKER_CORE_PROB_PROP_PROP_H

#include <cstdio>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/Problem.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/OStream.h"

typedef struct Prop_TAG* Prop_ptr;
#define PROP(x) (reinterpret_cast<Prop_ptr>(x))

typedef enum PropType {
  Prop_NoType = 101,
  Prop_Ctl = 102,
  Prop_Ltl = 103,
  Prop_Psl = 104,
  Prop_Invar = 105,
  Prop_Compute = 106,
  Prop_CompId = 107
} PropType;

typedef enum Prop_Status {
  Prop_NoStatus = 0,
  Prop_Unchecked = 1,
  Prop_True = 2,
  Prop_False = 3,
  Prop_Number = 4
} Prop_Status;

// The values of the option prop_print_method.
enum {
  PROP_PRINT_FMT_FORMULA = 0,
  PROP_PRINT_FMT_FORMULA_TRUNC = 1,
  PROP_PRINT_FMT_INDEX = 2,
  PROP_PRINT_FMT_NAME = 3
};

// The formats of a database row.
enum { PROP_PRINT_FMT_TABULAR = 0, PROP_PRINT_FMT_XML = 1 };

// Values of the number of a quantitative property.
enum { PROP_UNCHECKED = -2, PROP_INFINITE = -1, PROP_UNDEFINED = -3 };

// ---- Life cycle -----------------------------------------------------------------------
// Index 0, no formula, name or type, no status, number unchecked, no trace,
// an empty cone, no machines.
Prop_ptr Prop_create(MarvoEnv_ptr env);
// As Prop_create, then index -1, status unchecked, the formula and type.
Prop_ptr Prop_create_partial(MarvoEnv_ptr env, node_ptr formula, PropType type);
// A new Set of one partial property per formula of the list, in order.
Set_t Prop_set_from_formula_list(MarvoEnv_ptr env, node_ptr list, PropType type);
// Parses text as a formula of the type (index 0, no status, in no
// database); null with a message on the error stream when it does not
// parse.
Prop_ptr Prop_create_from_string(MarvoEnv_ptr env, const char* text, PropType type);
// Same index, formula, cone (the same set), type, status, number, trace,
// name and operations; copies of the machines; owned by no database.
Prop_ptr Prop_copy(const Prop_ptr self);
// Nothing happens while a database owns the property.
void Prop_destroy(Prop_ptr self);

// ---- Fields ---------------------------------------------------------------------------
MarvoEnv_ptr Prop_get_env(const Prop_ptr self);
node_ptr Prop_get_expr(const Prop_ptr self);
PropType Prop_get_type(const Prop_ptr self);
Prop_Status Prop_get_status(const Prop_ptr self);
void Prop_set_status(Prop_ptr self, Prop_Status status);
int Prop_get_number(const Prop_ptr self);
void Prop_set_number(Prop_ptr self, int number);
void Prop_set_number_infinite(Prop_ptr self);
void Prop_set_number_undefined(Prop_ptr self);
int Prop_get_trace(const Prop_ptr self);
void Prop_set_trace(Prop_ptr self, int trace);
int Prop_get_index(const Prop_ptr self);
void Prop_set_index(Prop_ptr self, int index);
node_ptr Prop_get_name(const Prop_ptr self);
void Prop_set_name(Prop_ptr self, node_ptr name);
// The cone is shared, never freed by the property.
Set_t Prop_get_cone(const Prop_ptr self);
void Prop_set_cone(Prop_ptr self, Set_t cone);

// ---- Texts (new strings the caller frees, but the status) -------------------------------
char* Prop_get_name_as_string(const Prop_ptr self);
// The formula without its context.
char* Prop_get_text(const Prop_ptr self);
// The context, or "Main" for the top level.
char* Prop_get_context_text(const Prop_ptr self);
const char* Prop_get_type_as_string(const Prop_ptr self);
const char* Prop_get_status_as_string(const Prop_ptr self);
char* Prop_get_number_as_string(const Prop_ptr self);

// ---- Expression views -----------------------------------------------------------------
// PSL converted to core, bounded LTL operators rewritten, distributive
// operators popped.
node_ptr Prop_get_expr_core(const Prop_ptr self);
node_ptr Prop_get_expr_core_keep_ltl_bop(const Prop_ptr self);
// PSL forall replicators expanded, distributive operators popped.
node_ptr Prop_get_expr_core_for_coi(const Prop_ptr self);
node_ptr Prop_get_flattened_expr(const Prop_ptr self, SymbTable_ptr st);
bool Prop_is_psl_ltl(const Prop_ptr self);
bool Prop_is_psl_obe(const Prop_ptr self);

// ---- Printing -------------------------------------------------------------------------
// method: formula, truncated (40 characters), index or name (the PROP_PRINT_FMT_
// values).
void Prop_print(const Prop_ptr self, OStream_ptr stream, int method);
// The element printer of sets of properties (arg is the method).
void Prop_set_printer(std::FILE* file, void* prop, void* method);
// The tabular (0) or XML (1) row of the property database.
void Prop_print_db(const Prop_ptr self, OStream_ptr stream, int format);

// ---- Kinds ----------------------------------------------------------------------------
const char* PropType_to_string(PropType type);
const char* PropType_to_parsing_string(PropType type);
int PropType_to_node_type(PropType type);
// 0 when the property has the type; otherwise a message on the error
// stream and 1.
int Prop_check_type(const Prop_ptr self, PropType type);

// ---- Verification ---------------------------------------------------------------------
// Unchecked properties only: dispatches to the engine of the type.
void Prop_verify(Prop_ptr self);
// AG p (CTL) or G p (LTL) with p propositional gives a new invariant
// property over p; anything else null.
Prop_ptr Prop_convert_to_invar(Prop_ptr self);

// ---- Machines and cones -------------------------------------------------------------------
// Each setter destroys the machine held and stores a copy of fsm (null
// clears the field).
void Prop_set_scalar_sexp_fsm(Prop_ptr self, SexpFsm_ptr fsm);
void Prop_set_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm_ptr fsm);
void Prop_set_bdd_fsm(Prop_ptr self, BddFsm_ptr fsm);
void Prop_set_be_fsm(Prop_ptr self, BeFsm_ptr fsm);
SexpFsm_ptr Prop_get_scalar_sexp_fsm(const Prop_ptr self);
BoolSexpFsm_ptr Prop_get_bool_sexp_fsm(const Prop_ptr self);
BddFsm_ptr Prop_get_bdd_fsm(const Prop_ptr self);
BeFsm_ptr Prop_get_be_fsm(const Prop_ptr self);
// Copies of the environment's global machines (those it holds).
void Prop_set_environment_fsms(MarvoEnv_ptr env, Prop_ptr self);
// The table of the BDD machine's encoding, else of the BE machine's, else
// of the scalar machine; null without machines.
SymbTable_ptr Prop_get_symb_table(const Prop_ptr self);

// A new set: the cone of influence of the formula and of the hierarchy's
// fairness constraints.
Set_t Prop_compute_cone(const Prop_ptr self, FlatHierarchy_ptr hierarchy, SymbTable_ptr st);
// A scalar machine on the cone, replacing any earlier one.
void Prop_apply_coi_for_scalar(MarvoEnv_ptr env, Prop_ptr self);
// A BDD machine on the cone, unless one exists.
void Prop_apply_coi_for_bdd(MarvoEnv_ptr env, Prop_ptr self);
// Boolean and BE machines on the cone, unless they exist; their
// determinisation variables go to a layer of their own, "determ_" and the
// index in at least three digits, committed to the BE, boolean and BDD
// encodings. Prop_destroy_coi_for_bmc removes that layer again.
void Prop_apply_coi_for_bmc(MarvoEnv_ptr env, Prop_ptr self);
void Prop_destroy_coi_for_bmc(Prop_ptr self);
// The machine the engines check the property against: on the cone when
// cone_of_influence is set, else copies of the environment's.
SexpFsm_ptr Prop_compute_ground_sexp_fsm(MarvoEnv_ptr env, Prop_ptr self);
BddFsm_ptr Prop_compute_ground_bdd_fsm(MarvoEnv_ptr env, Prop_ptr self);
BeFsm_ptr Prop_compute_ground_be_fsm(MarvoEnv_ptr env, Prop_ptr self);

#endif
