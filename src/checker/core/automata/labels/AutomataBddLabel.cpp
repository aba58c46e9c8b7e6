// BDD labels: the label operations of the automata package on the BDDs of
// a BDD encoding, each new label holding its own reference.
#include "checker/core/automata/labels/AutomataBddLabel.h"

#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/automata/labels/AutomataBddLabel_private.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Assert.h"

namespace {

AutomataBddLabel_ptr bdd_label(AutomataLabel_ptr label) {
  TELD_ASSERT(label->label_type == AUTOMATA_LABEL_BDD);
  return AUTOMATA_BDD_LABEL(label);
}

DDMgr_ptr dd_of(AutomataBddLabel_ptr self) { return BddEnc_get_dd_manager(self->bdd_enc); }

void release_bdd(AutomataBddLabel_ptr self) {
  if (self->bdd != nullptr) bdd_free(dd_of(self), self->bdd);
  self->bdd = nullptr;
}

// A new label of self's encoding that takes over the reference to bdd, with
// expr as it stands (null: computed from the BDD when asked).
AutomataLabel_ptr made_label(AutomataBddLabel_ptr self, node_ptr expr, bdd_handle bdd) {
  AutomataBddLabel_ptr label = AutomataBddLabel_create(self->bdd_enc);
  label->bdd = bdd;
  AUTOMATA_LABEL(label)->expr = expr;
  return AUTOMATA_LABEL(label);
}

void automata_bdd_label_finalize(Object_ptr object, void*) {
  AutomataBddLabel_ptr self = AUTOMATA_BDD_LABEL(object);
  automata_bdd_label_deinit(self);
  std::free(self);
}

void bdd_label_set_expr(AutomataLabel_ptr label, node_ptr expr) {
  AutomataBddLabel_ptr self = bdd_label(label);
  label->expr = expr;
  release_bdd(self);
  if (expr != nullptr) self->bdd = BddEnc_expr_to_bdd(self->bdd_enc, expr, Nil);
}

node_ptr bdd_label_get_expr(AutomataLabel_ptr label) {
  AutomataBddLabel_ptr self = bdd_label(label);
  if (label->expr == nullptr && self->bdd != nullptr) label->expr = BddEnc_bdd_to_expr(self->bdd_enc, self->bdd);
  return label->expr;
}

// A label without BDD has no letters.
bool bdd_label_is_sat(AutomataLabel_ptr label) {
  AutomataBddLabel_ptr self = bdd_label(label);
  return self->bdd != nullptr && bdd_isnot_false(dd_of(self), self->bdd);
}

bool bdd_label_is_model(AutomataLabel_ptr label, node_ptr expr) {
  AutomataBddLabel_ptr self = bdd_label(label);
  if (self->bdd == nullptr) return false;
  DDMgr_ptr dd = dd_of(self);
  BddHeld other(dd, BddEnc_expr_to_bdd(self->bdd_enc, expr, Nil));
  BddHeld both(dd, bdd_and(dd, self->bdd, other.get()));
  return bdd_isnot_false(dd, both.get());
}

bool bdd_label_is_true(AutomataLabel_ptr label) {
  AutomataBddLabel_ptr self = bdd_label(label);
  return self->bdd != nullptr && bdd_is_true(dd_of(self), self->bdd);
}

// BDDs are canonical: equivalent labels hold the same node.
bool bdd_label_is_equivalent(AutomataLabel_ptr label, AutomataLabel_ptr other) {
  return bdd_label(label)->bdd == bdd_label(other)->bdd;
}

bool bdd_label_is_contained(AutomataLabel_ptr label, AutomataLabel_ptr other) {
  AutomataBddLabel_ptr self = bdd_label(label);
  return bdd_entailed(dd_of(self), self->bdd, bdd_label(other)->bdd);
}

// The set operations combine the stored expressions only when both are
// known: an operand made from a BDD alone has none, and combining what is
// there would give the result an expression that differs from its BDD.
AutomataLabel_ptr bdd_label_intersection(AutomataLabel_ptr label, AutomataLabel_ptr other) {
  AutomataBddLabel_ptr self = bdd_label(label);
  node_ptr expr = label->expr != nullptr && other->expr != nullptr
                      ? ExprMgr_and(MarvoEnv_get_expr_mgr(EnvObject_get_environment(ENV_OBJECT(self->bdd_enc))),
                                    label->expr, other->expr)
                      : nullptr;
  return made_label(self, expr, bdd_and(dd_of(self), self->bdd, bdd_label(other)->bdd));
}

AutomataLabel_ptr bdd_label_union(AutomataLabel_ptr label, AutomataLabel_ptr other) {
  AutomataBddLabel_ptr self = bdd_label(label);
  node_ptr expr = label->expr != nullptr && other->expr != nullptr
                      ? ExprMgr_or(MarvoEnv_get_expr_mgr(EnvObject_get_environment(ENV_OBJECT(self->bdd_enc))),
                                   label->expr, other->expr)
                      : nullptr;
  return made_label(self, expr, bdd_or(dd_of(self), self->bdd, bdd_label(other)->bdd));
}

AutomataLabel_ptr bdd_label_complement(AutomataLabel_ptr label) {
  AutomataBddLabel_ptr self = bdd_label(label);
  node_ptr expr =
      label->expr != nullptr
          ? ExprMgr_not(MarvoEnv_get_expr_mgr(EnvObject_get_environment(ENV_OBJECT(self->bdd_enc))), label->expr)
          : nullptr;
  return made_label(self, expr, bdd_not(dd_of(self), self->bdd));
}

AutomataLabel_ptr bdd_label_copy(AutomataLabel_ptr label) {
  AutomataBddLabel_ptr self = bdd_label(label);
  return made_label(self, label->expr, self->bdd != nullptr ? bdd_dup(self->bdd) : nullptr);
}

// A variable of the support as the support holds it: a top-level name
// stands for its atom; a name inside a module instance keeps its context,
// which its last component alone would lose.
node_ptr support_member(node_ptr name) {
  if (node_get_type(name) == DOT && car(name) == Nil) return cdr(name);
  return name;
}

// The variables of the support cube, from the top down. The cube is walked
// rather than read back from its expression: the expression builders keep
// a cube as nested if-then-else when they cannot tell the variables' types.
Set_t bdd_label_get_support(AutomataLabel_ptr label) {
  AutomataBddLabel_ptr self = bdd_label(label);
  if (self->bdd == nullptr) return Set_MakeEmpty();
  DDMgr_ptr dd = dd_of(self);
  BddHeld cube(dd, bdd_support(dd, self->bdd));
  Set_t support = Set_MakeEmpty();
  for (bdd_handle b = cube.get(); !bdd_isleaf(b); b = bdd_then(dd, b)) {
    support = Set_AddMember(support, support_member(BddEnc_get_var_name_from_index(self->bdd_enc, bdd_index(dd, b))));
  }
  return support;
}

}  // namespace

void automata_bdd_label_init(AutomataBddLabel_ptr self, BddEnc_ptr bdd_enc) {
  AutomataLabel_ptr label = AUTOMATA_LABEL(self);
  automata_label_init(label);
  automata_label_set_label_type(label, AUTOMATA_LABEL_BDD);
  self->bdd_enc = bdd_enc;
  self->bdd = nullptr;
  OBJECT(self)->finalize = automata_bdd_label_finalize;
  label->set_expr = bdd_label_set_expr;
  label->get_expr = bdd_label_get_expr;
  label->is_sat = bdd_label_is_sat;
  label->is_model = bdd_label_is_model;
  label->is_true = bdd_label_is_true;
  label->is_equivalent = bdd_label_is_equivalent;
  label->is_contained = bdd_label_is_contained;
  label->intersection = bdd_label_intersection;
  label->union_labels = bdd_label_union;
  label->complement = bdd_label_complement;
  label->get_support = bdd_label_get_support;
  label->copy = bdd_label_copy;
}

void automata_bdd_label_deinit(AutomataBddLabel_ptr self) {
  release_bdd(self);
  automata_label_deinit(AUTOMATA_LABEL(self));
}

AutomataBddLabel_ptr AutomataBddLabel_create(BddEnc_ptr bdd_enc) {
  auto self = static_cast<AutomataBddLabel_ptr>(MMalloc(sizeof(AutomataBddLabel_TAG)));
  automata_bdd_label_init(self, bdd_enc);
  return self;
}

AutomataBddLabel_ptr AutomataBddLabel_create_from_expr(BddEnc_ptr bdd_enc, node_ptr expr) {
  AutomataBddLabel_ptr self = AutomataBddLabel_create(bdd_enc);
  AutomataLabel_set_expr(AUTOMATA_LABEL(self), expr);
  return self;
}

AutomataBddLabel_ptr AutomataBddLabel_create_from_bdd(BddEnc_ptr bdd_enc, bdd_handle bdd) {
  AutomataBddLabel_ptr self = AutomataBddLabel_create(bdd_enc);
  AutomataBddLabel_set_bdd(self, bdd);
  return self;
}

void AutomataBddLabel_destroy(AutomataBddLabel_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void AutomataBddLabel_set_bdd(AutomataBddLabel_ptr self, bdd_handle bdd) {
  bdd_handle kept = bdd != nullptr ? bdd_dup(bdd) : nullptr;
  release_bdd(self);
  self->bdd = kept;
}

bdd_handle AutomataBddLabel_get_bdd(AutomataBddLabel_ptr self) {
  return self->bdd != nullptr ? bdd_dup(self->bdd) : nullptr;
}
