// AutomataBddLabel: a label whose letters are the models of a BDD of a BDD
// encoding. It keeps one reference to its BDD and, when known, the
// expression the BDD was made from (otherwise computed from the BDD on
// first request).
#ifndef TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATABDDLABEL_H
#define TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATABDDLABEL_H

#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/dd/dd.h"

AutomataBddLabel_ptr AutomataBddLabel_create(BddEnc_ptr bdd_enc);
AutomataBddLabel_ptr AutomataBddLabel_create_from_expr(BddEnc_ptr bdd_enc, node_ptr expr);
// Takes a reference of its own to bdd.
AutomataBddLabel_ptr AutomataBddLabel_create_from_bdd(BddEnc_ptr bdd_enc, bdd_handle bdd);
void AutomataBddLabel_destroy(AutomataBddLabel_ptr self);
// Releases the previous BDD and keeps a reference to bdd; the expression is
// left as it was.
void AutomataBddLabel_set_bdd(AutomataBddLabel_ptr self, bdd_handle bdd);
// A new reference, which the caller releases (null without a BDD).
bdd_handle AutomataBddLabel_get_bdd(AutomataBddLabel_ptr self);

#endif
