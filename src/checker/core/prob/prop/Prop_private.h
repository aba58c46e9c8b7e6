// Record and helpers of Prop for the property kinds of upper layers (see
// object_private.h for the convention).
#ifndef TELD_CHECKER_CORE_PROB_PROP_PROP_PRIVATE_H
#define TELD_CHECKER_CORE_PROB_PROP_PROP_PRIVATE_H

#include "checker/core/prob/Problem_private.h"
#include "checker/core/prob/prop/Prop.h"

typedef node_ptr (*Prop_get_expr_fun)(const Prop_ptr self);
typedef const char* (*Prop_get_type_as_string_fun)(const Prop_ptr self);
typedef void (*Prop_print_fun)(const Prop_ptr self, OStream_ptr stream);
typedef void (*Prop_verify_fun)(Prop_ptr self);
typedef Prop_ptr (*Prop_convert_to_invar_fun)(Prop_ptr self);
typedef void (*Prop_set_environment_fsms_fun)(MarvoEnv_ptr env, Prop_ptr self);

struct Prop_TAG {
  Problem_TAG parent;

  int index;      // slot in the property database; -1 when not stored
  node_ptr prop;  // usually CONTEXT(context, formula)
  node_ptr name;
  Set_t cone;  // not owned
  // The property's own reference (frozen, shared with its copies) to the
  // cone it computed for its machines; the cone field may point to it.
  Set_t own_cone;
  PropType type;
  Prop_Status status;
  int number;
  int trace;  // 0: none
  SexpFsm_ptr scalar_fsm;
  BoolSexpFsm_ptr bool_fsm;
  BddFsm_ptr bdd_fsm;
  BeFsm_ptr be_fsm;

  Prop_get_expr_fun get_expr;
  Prop_get_type_as_string_fun get_type_as_string;
  Prop_print_fun print;
  Prop_print_fun print_truncated;
  Prop_print_fun print_db_tabular;
  Prop_print_fun print_db_xml;
  Prop_verify_fun verify;
  Prop_convert_to_invar_fun convert_to_invar;
  Prop_set_environment_fsms_fun set_environment_fsms;
};

// The Prop part as Prop_create leaves it, with the base operations.
void prop_init(Prop_ptr self, MarvoEnv_ptr env);
// Destroys the machines, then the Problem part.
void prop_deinit(Prop_ptr self);
// The Prop part of a copy: fields, copies of the machines, operations.
void prop_copy_aux(const Prop_ptr self, Prop_ptr copy);

// The base operations, for derived kinds that extend them.
node_ptr prop_get_expr(const Prop_ptr self);
const char* prop_get_type_as_string(const Prop_ptr self);
void prop_print(const Prop_ptr self, OStream_ptr stream);
void prop_print_truncated(const Prop_ptr self, OStream_ptr stream);
void prop_print_db_tabular(const Prop_ptr self, OStream_ptr stream);
void prop_print_db_xml(const Prop_ptr self, OStream_ptr stream);
void prop_verify(Prop_ptr self);
Prop_ptr prop_convert_to_invar(Prop_ptr self);
void prop_set_environment_fsms(MarvoEnv_ptr env, Prop_ptr self);

// The machine setters that take fsm over as it is (built for the property)
// when duplicate is false.
void prop_set_scalar_sexp_fsm(Prop_ptr self, SexpFsm_ptr fsm, bool duplicate);
void prop_set_bool_sexp_fsm(Prop_ptr self, BoolSexpFsm_ptr fsm, bool duplicate);
void prop_set_bdd_fsm(Prop_ptr self, BddFsm_ptr fsm, bool duplicate);
void prop_set_be_fsm(Prop_ptr self, BeFsm_ptr fsm, bool duplicate);

// Stores a cone the property computed (taken over): the property keeps a
// reference to it until it is rebuilt or the property destroyed.
void prop_keep_cone(Prop_ptr self, Set_t cone);

// The machines' part of finalize and of copy (the BE machine's among them).
void prop_destroy_fsms(Prop_ptr self);
void prop_copy_fsms(const Prop_ptr self, Prop_ptr copy);

#endif
