// Record and slots of AutomataLabel for derived label types (see
// object_private.h for the convention).
#ifndef TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATALABEL_PRIVATE_H
#define TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATALABEL_PRIVATE_H

#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/utils/object_private.h"

typedef void (*AutomataLabel_set_expr_fn)(AutomataLabel_ptr self, node_ptr expr);
typedef node_ptr (*AutomataLabel_get_expr_fn)(AutomataLabel_ptr self);
typedef int (*AutomataLabel_get_label_type_fn)(AutomataLabel_ptr self);
typedef bool (*AutomataLabel_test_fn)(AutomataLabel_ptr self);
typedef bool (*AutomataLabel_is_model_fn)(AutomataLabel_ptr self, node_ptr expr);
typedef bool (*AutomataLabel_relation_fn)(AutomataLabel_ptr self, AutomataLabel_ptr other);
typedef AutomataLabel_ptr (*AutomataLabel_binary_fn)(AutomataLabel_ptr self, AutomataLabel_ptr other);
typedef AutomataLabel_ptr (*AutomataLabel_unary_fn)(AutomataLabel_ptr self);
typedef Set_t (*AutomataLabel_get_support_fn)(AutomataLabel_ptr self);
typedef void (*AutomataLabel_print_label_fn)(AutomataLabel_ptr self, MarvoEnv_ptr env, std::FILE* file);

struct AutomataLabel_TAG {
  Object_TAG parent;
  int label_type;  // AutomataLabelType, set by the derived type's init
  node_ptr expr;   // null until set or computed

  AutomataLabel_set_expr_fn set_expr;
  AutomataLabel_get_expr_fn get_expr;
  AutomataLabel_get_label_type_fn get_label_type;
  AutomataLabel_test_fn is_sat;
  AutomataLabel_is_model_fn is_model;
  AutomataLabel_test_fn is_true;
  AutomataLabel_relation_fn is_equivalent;
  AutomataLabel_relation_fn is_contained;
  AutomataLabel_binary_fn intersection;
  AutomataLabel_binary_fn union_labels;
  AutomataLabel_unary_fn complement;
  AutomataLabel_get_support_fn get_support;
  AutomataLabel_unary_fn copy;
  AutomataLabel_print_label_fn print_label;
};

// Object base, null expression, the base slots (the abstract ones stop as
// unreachable); the label type is left to the derived type (-1 here).
void automata_label_init(AutomataLabel_ptr self);
void automata_label_deinit(AutomataLabel_ptr self);
void automata_label_set_label_type(AutomataLabel_ptr self, int label_type);

// The base behaviour of the slots, for derived types to chain to.
void automata_label_set_expr(AutomataLabel_ptr self, node_ptr expr);
node_ptr automata_label_get_expr(AutomataLabel_ptr self);
int automata_label_get_label_type(AutomataLabel_ptr self);
void automata_label_print_label(AutomataLabel_ptr self, MarvoEnv_ptr env, std::FILE* file);

#endif
