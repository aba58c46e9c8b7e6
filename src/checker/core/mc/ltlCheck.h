// BDD checking of LTL properties: the negated formula becomes a tableau
// module in a layer of its own, composed with the model's BDD machine; a
// fair path of the product from an initial state is a counterexample.
// Fair paths are found by Emerson-Lei (backward or forward) or, under
// compassion, by `feasible` and `witness`.
#ifndef TELD_CHECKER_CORE_MC_LTLCHECK_H
#define TELD_CHECKER_CORE_MC_LTLCHECK_H

#include <utility>
#include <vector>

#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/mc/mc.h"

typedef struct Ltl_StructCheckLtlSpec_TAG* Ltl_StructCheckLtlSpec_ptr;

// On the property's ground machines.
Ltl_StructCheckLtlSpec_ptr Ltl_StructCheckLtlSpec_create(MarvoEnv_ptr env, Prop_ptr prop);
// On given machines (not owned) and a formula, with spec for its printing
// and verdict: for callers without a property.
Ltl_StructCheckLtlSpec_ptr Ltl_StructCheckLtlSpec_create_on(MarvoEnv_ptr env, BddFsm_ptr fsm, SexpFsm_ptr sexp,
                                                            McSpec* spec);
void Ltl_StructCheckLtlSpec_destroy(Ltl_StructCheckLtlSpec_ptr self);

void Ltl_StructCheckLtlSpec_set_oreg2duz(Ltl_StructCheckLtlSpec_ptr self, Ltl2duzTranslator translator);
void Ltl_StructCheckLtlSpec_set_ltl2duz(Ltl_StructCheckLtlSpec_ptr self, Ltl2duzTranslator translator);
void Ltl_StructCheckLtlSpec_set_negate_formula(Ltl_StructCheckLtlSpec_ptr self, bool negate);
void Ltl_StructCheckLtlSpec_set_do_rewriting(Ltl_StructCheckLtlSpec_ptr self, bool rewrite);
// With place, the build moves each tableau variable next to the model
// variables its transition reads (the order, and so the states a trace
// picks, change; the verdict does not). Off by default.
void Ltl_StructCheckLtlSpec_set_place_tableau(Ltl_StructCheckLtlSpec_ptr self, bool place);
// With first (and place), the placed order also starts with the model's
// frozen variables: parameters that select among the model's stages (a
// formula reading s[n - 1].y, n frozen) are linear above the variables they
// select and exponential below them. Off by default.
void Ltl_StructCheckLtlSpec_set_place_frozen_first(Ltl_StructCheckLtlSpec_ptr self, bool first);

// Environment flag: while it is set and true, Ltl_CheckLtlSpec places the
// tableau with the frozen variables first, and a requirements proxy holds
// its manager's first dynamic reordering back until the diagrams are large,
// so that a check is built in that order as it stands. The traces such a
// check finds are not those of the unplaced one; its verdict is the same.
#define LTL_PLACED_ORDER_FLAG "ltl_placed_order"

// Environment value (the caller's, read while LTL_PLACED_ORDER_FLAG is
// set): frozen booleans that the placed order puts among the model's
// variables instead of first, each right above the deepest of the model
// variables it is read with. A threshold k < n of a parameter n, read
// with stage k, selects the stages below it the way n's bits do from the
// top, but with one node per stage where n's bits need one per value.
struct LtlPlacedCompanions {
  // In placing order: a frozen boolean, the model variables it is read with.
  std::vector<std::pair<node_ptr, std::vector<node_ptr>>> of;
};
#define LTL_PLACED_COMPANIONS_KEY "ltl_placed_companions"

// Builds the tableau and the product; a failure removes the layer and
// leaves through the error manager with status 1.
int Ltl_StructCheckLtlSpec_build(Ltl_StructCheckLtlSpec_ptr self, bool safety);
void Ltl_StructCheckLtlSpec_check(Ltl_StructCheckLtlSpec_ptr self);
void Ltl_StructCheckLtlSpec_print_result(Ltl_StructCheckLtlSpec_ptr self);
// A new unregistered trace, or null when the check found nothing.
Trace_ptr Ltl_StructCheckLtlSpec_build_counter_example(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols);
// Builds, registers and prints the counterexample; its id.
int Ltl_StructCheckLtlSpec_explain(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols);

// Not referenced again.
bdd_handle Ltl_StructCheckLtlSpec_get_s0(Ltl_StructCheckLtlSpec_ptr self);
// New reference: s0 without the tableau's variables.
bdd_handle Ltl_StructCheckLtlSpec_get_clean_s0(Ltl_StructCheckLtlSpec_ptr self);
node_ptr Ltl_StructCheckLtlSpec_get_outspec(Ltl_StructCheckLtlSpec_ptr self);
BddFsm_ptr Ltl_StructCheckLtlSpec_get_fsm(Ltl_StructCheckLtlSpec_ptr self);
BoolSexpFsm_ptr Ltl_StructCheckLtlSpec_get_sexp_fsm(Ltl_StructCheckLtlSpec_ptr self);
BddEnc_ptr Ltl_StructCheckLtlSpec_get_bdd_enc(Ltl_StructCheckLtlSpec_ptr self);
SymbTable_ptr Ltl_StructCheckLtlSpec_get_symb_table(Ltl_StructCheckLtlSpec_ptr self);
// The name of the tableau layer (null once removed).
const char* Ltl_StructCheckLtlSpec_get_layer_name(Ltl_StructCheckLtlSpec_ptr self);

// The whole check of a property, with printing.
void Ltl_CheckLtlSpec(MarvoEnv_ptr env, Prop_ptr prop);
// The same on given machines (the environment's main hierarchy decides
// on forward Emerson-Lei as for a property).
void Ltl_check_ltl_spec_on(MarvoEnv_ptr env, BddFsm_ptr fsm, SexpFsm_ptr sexp, McSpec* spec);

// "LTL specification ", the property.
void print_ltlspec(OStream_ptr out, Prop_ptr prop, int method);

// The fair states under justice and compassion of a product machine.
bdd_handle feasible(BddFsm_ptr fsm, BddEnc_ptr enc);
// A fair lasso through the fair states, oldest first: state, input, ...,
// state, its last state met before.
node_ptr witness(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_handle fair_states);

#endif
