// The base label of the automata package: its slots, their public
// wrappers, and the creators of labels and combinators by label type.
#include "checker/core/automata/labels/AutomataLabel.h"

#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/automata/automata.h"
#include "checker/core/automata/labels/AutomataBddLabel.h"
#include "checker/core/automata/labels/AutomataHybridLabel.h"
#include "checker/core/automata/labels/AutomataLabelCombinator.h"
#include "checker/core/automata/labels/AutomataLabel_private.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/fatal.h"

namespace {

// Finalizer of a bare label; the concrete types install their own over it, since they have more to
// release.
void automata_label_finalize(Object_ptr object, void*) {
  AutomataLabel_ptr self = AUTOMATA_LABEL(object);
  automata_label_deinit(self);
  std::free(self);
}

// The abstract slots: only a concrete label type answers them.
bool abstract_test(AutomataLabel_ptr) { error_unreachable_code(); }
bool abstract_is_model(AutomataLabel_ptr, node_ptr) { error_unreachable_code(); }
// One stub serves each slot signature: this one fills both is_equivalent and is_contained.
bool abstract_relation(AutomataLabel_ptr, AutomataLabel_ptr) { error_unreachable_code(); }
AutomataLabel_ptr abstract_binary(AutomataLabel_ptr, AutomataLabel_ptr) { error_unreachable_code(); }
// Fills complement and copy, so a bare or hybrid label cannot be copied through
// AutomataLabel_copy.
AutomataLabel_ptr abstract_unary(AutomataLabel_ptr) { error_unreachable_code(); }
Set_t abstract_get_support(AutomataLabel_ptr) { error_unreachable_code(); }

// The error manager of an encoding's environment; none without encoding.
ErrorMgr_ptr errmgr_of(BddEnc_ptr bdd_enc) {
  // The test comes first because the environment is reached through the encoding. Callers take
  // null to mean that they must report without an error manager.
  if (bdd_enc == nullptr) return nullptr;
  return MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(bdd_enc)));
}

// Being noreturn, it lets the default cases of the creators end without a return value. A type
// such as 7, which is neither 0 nor 1, ends up here.
[[noreturn]] void unknown_label_type(BddEnc_ptr bdd_enc, int label_type) {
  ErrorMgr_ptr errmgr = errmgr_of(bdd_enc);
  if (errmgr == nullptr) error_unreachable_code_msg("Unknown type of label: %d \n", label_type);
  automata_error_unknown_label_type(errmgr, label_type);
}

}  // namespace

// ---- Creators ----------------------------------------------------------------------

AutomataLabel_ptr automata_create_label(int label_type, BddEnc_ptr bdd_enc) {
  switch (label_type) {
    case AUTOMATA_LABEL_BDD:
      // The label borrows bdd_enc, which must outlive it. It starts without a BDD and so is not
      // satisfiable until an expression or a BDD is set.
      return AUTOMATA_LABEL(AutomataBddLabel_create(bdd_enc));
    case AUTOMATA_LABEL_HYBRID:
      // The encoding is not used for a hybrid label, so it may be null here.
      return AUTOMATA_LABEL(AutomataHybridLabel_create());
    default:
      unknown_label_type(bdd_enc, label_type);
  }
}

AutomataLabel_ptr automata_create_label_from_expr(int label_type, BddEnc_ptr bdd_enc, node_ptr expr) {
  AutomataLabel_ptr label = automata_create_label(label_type, bdd_enc);
  // Goes through the slot, so a BDD label also builds its BDD from expr and is ready for the set
  // operations. A null expr leaves it without one.
  AutomataLabel_set_expr(label, expr);
  return label;
}

AutomataLabelCombinator_ptr automata_create_combinator(int label_type, BddEnc_ptr bdd_enc) {
  switch (label_type) {
    case AUTOMATA_LABEL_BDD:
      // The combinator is given only the environment: its BDD work goes through the slots of the
      // labels it combines, and each of these knows its encoding. The environment is read from
      // bdd_enc, which must not be null for this type.
      return AUTOMATA_LABEL_COMBINATOR(
          AutomataBddLabelCombinator_create(EnvObject_get_environment(ENV_OBJECT(bdd_enc))));
    case AUTOMATA_LABEL_HYBRID: {
      ErrorMgr_ptr errmgr = errmgr_of(bdd_enc);
      if (errmgr == nullptr) error_unreachable_code_msg("Feature not available.\n");
      automata_error_feature_not_available(errmgr, "Hybrid labels cannot be combined.");
    }
    default:
      unknown_label_type(bdd_enc, label_type);
  }
}

// ---- Base label --------------------------------------------------------------------

void automata_label_init(AutomataLabel_ptr self) {
  // A derived init calls this function first and then replaces the type, the finalizer and the
  // slots it answers itself. In the other order these defaults would overwrite its choices.
  object_init(OBJECT(self));
  // No AutomataLabelType has the value -1, so a label whose type was never set fails the type
  // assertion of the BDD operations.
  self->label_type = -1;
  self->expr = nullptr;
  OBJECT(self)->finalize = automata_label_finalize;
  self->set_expr = automata_label_set_expr;
  self->get_expr = automata_label_get_expr;
  self->get_label_type = automata_label_get_label_type;
  self->is_sat = abstract_test;
  self->is_model = abstract_is_model;
  self->is_true = abstract_test;
  self->is_equivalent = abstract_relation;
  self->is_contained = abstract_relation;
  self->intersection = abstract_binary;
  self->union_labels = abstract_binary;
  self->complement = abstract_unary;
  self->get_support = abstract_get_support;
  self->copy = abstract_unary;
  self->print_label = automata_label_print_label;
}

// The expression is not released: the label only refers to it.
void automata_label_deinit(AutomataLabel_ptr self) { object_deinit(OBJECT(self)); }

// Meant for a derived init after automata_label_init, which would reset the type to -1.
void automata_label_set_label_type(AutomataLabel_ptr self, int label_type) { self->label_type = label_type; }

AutomataLabel_ptr AutomataLabel_create() {
  auto self = static_cast<AutomataLabel_ptr>(MMalloc(sizeof(AutomataLabel_TAG)));
  automata_label_init(self);
  return self;
}

AutomataLabel_ptr AutomataLabel_create_from_expr(node_ptr expr) {
  AutomataLabel_ptr self = AutomataLabel_create();
  // The base slot only stores the expression. Such a label can return and print it, but its set
  // operations still stop.
  AutomataLabel_set_expr(self, expr);
  return self;
}

void AutomataLabel_destroy(AutomataLabel_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void automata_label_set_expr(AutomataLabel_ptr self, node_ptr expr) { self->expr = expr; }
// Hybrid labels keep this slot, so for them it gives null until AutomataHybridLabel_compute_expr
// has run, and again after each change of their parts.
node_ptr automata_label_get_expr(AutomataLabel_ptr self) { return self->expr; }
int automata_label_get_label_type(AutomataLabel_ptr self) { return self->label_type; }

void automata_label_print_label(AutomataLabel_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  if (file == nullptr) automata_error_null_output_file(MarvoEnv_get_error_mgr(env));
  // The expression is asked for through the slot rather than read from the field, because a BDD
  // label made from a BDD alone has a null field until its get_expr computes the expression. A
  // hybrid label prints only what compute_expr has cached.
  print_node(MarvoEnv_get_wff_printer(env), file, AutomataLabel_get_expr(self));
}

// ---- Public wrappers ---------------------------------------------------------------

void AutomataLabel_set_expr(AutomataLabel_ptr self, node_ptr expr) { self->set_expr(self, expr); }
// May write to the label: a BDD label stores the expression it computes here.
node_ptr AutomataLabel_get_expr(AutomataLabel_ptr self) { return self->get_expr(self); }
int AutomataLabel_get_label_type(AutomataLabel_ptr self) { return self->get_label_type(self); }
bool AutomataLabel_is_sat(AutomataLabel_ptr self) { return self->is_sat(self); }
bool AutomataLabel_is_model(AutomataLabel_ptr self, node_ptr expr) { return self->is_model(self, expr); }
bool AutomataLabel_is_true(AutomataLabel_ptr self) { return self->is_true(self); }
bool AutomataLabel_is_equivalent(AutomataLabel_ptr self, AutomataLabel_ptr other) {
  // BDD labels compare their handles, which means something only when both labels belong to the
  // same encoding.
  return self->is_equivalent(self, other);
}
bool AutomataLabel_is_contained(AutomataLabel_ptr self, AutomataLabel_ptr other) {
  return self->is_contained(self, other);
}
AutomataLabel_ptr AutomataLabel_intersection(AutomataLabel_ptr self, AutomataLabel_ptr other) {
  // The slot is chosen by self alone, so other must be of the same concrete type; the BDD
  // operations assert this. The result belongs to the encoding of self.
  return self->intersection(self, other);
}
AutomataLabel_ptr AutomataLabel_union(AutomataLabel_ptr self, AutomataLabel_ptr other) {
  // The slot is called union_labels because union is a C++ keyword.
  return self->union_labels(self, other);
}
AutomataLabel_ptr AutomataLabel_complement(AutomataLabel_ptr self) { return self->complement(self); }
Set_t AutomataLabel_get_support(AutomataLabel_ptr self) { return self->get_support(self); }
// The copy of a BDD label takes its own reference to the BDD, so copy and original can be
// destroyed in either order.
AutomataLabel_ptr AutomataLabel_copy(AutomataLabel_ptr self) { return self->copy(self); }
void AutomataLabel_print_label(AutomataLabel_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  self->print_label(self, env, file);
}
