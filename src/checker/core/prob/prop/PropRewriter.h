// Prop_Rewriter: turns a property that an engine cannot take as it is (an
// invariant or LTL formula over input variables or next(), or an LTL
// property to be checked as an invariant) into an equivalent one over fresh
// boolean monitor variables, with the machines the engine asks for built as
// products of the monitor and the property's own machines, and copies the
// engine's verdict back. Engines use it in one pattern: create, rewrite,
// check the rewritten property, update the original, destroy.
#ifndef TELD_CHECKER_CORE_PROB_PROP_PROPREWRITER_H
#define TELD_CHECKER_CORE_PROB_PROP_PROPREWRITER_H

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "kit/Owned.h"

typedef struct Prop_Rewriter_TAG* Prop_Rewriter_ptr;
#define PROP_REWRITER(x) (reinterpret_cast<Prop_Rewriter_ptr>(x))

// The machines a rewriter builds for the rewritten property (a bit mask).
enum {
  PROP_REWRITER_SEXP_FSM = 1,
  PROP_REWRITER_BOOL_FSM = 2,
  PROP_REWRITER_BDD_FSM = 4,
  PROP_REWRITER_BE_FSM = 8,
};

// method: how monitors stand for their subformulas; kind: rewrite only
// what needs it (WFF_REWRITER_REWRITE_INPUT_NEXT) or always turn an LTL
// property into an invariant (WFF_REWRITER_LTL_2_INVAR); fsm_kinds: the
// PROP_REWRITER_*_FSM bits; enc: the BDD or BE encoding the monitor layer
// goes to. The property gets the machines the bits need first (on its cone
// with cone_of_influence, else copies of the environment's); one left
// without any machine ends the process.
Prop_Rewriter_ptr Prop_Rewriter_create(MarvoEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                                       WffRewriterExpectedProperty kind, int fsm_kinds, BoolEncClient_ptr enc);
// The same with a monitor layer of the caller's (null: one of its own). A
// given layer stays in the table and its encodings when the rewriter goes.
Prop_Rewriter_ptr Prop_Rewriter_create_extended(MarvoEnv_ptr env, Prop_ptr prop, WffRewriteMethod method,
                                                WffRewriterExpectedProperty kind, int fsm_kinds, BoolEncClient_ptr enc,
                                                SymbLayer_ptr layer);

// The rewritten property (owned by the rewriter). A property that is not
// rewritten comes back as a copy with index -1.
Prop_ptr Prop_Rewriter_rewrite(Prop_Rewriter_ptr self);
// The trace and then the status of the rewritten property go to the original
// (nothing goes where no rewrite was made).
void Prop_Rewriter_update_original_property(Prop_Rewriter_ptr self);

Prop_ptr Prop_Rewriter_get_original_property(Prop_Rewriter_ptr self);
// The monitors' declarations, INIT and TRANS (null before a rewrite).
FlatHierarchy_ptr Prop_Rewriter_get_flat_hierarchy(Prop_Rewriter_ptr self);

// Settings for the next rewrite: the monitor layer in "Model Class"
// (visible in traces) or "Artifacts Class" (the default); the initial value
// of delayed monitors (true by default); whether an extracted invariant is
// negated (not by default).
void Prop_Rewriter_make_monitor_vars_visible(Prop_Rewriter_ptr self);
void Prop_Rewriter_make_monitor_vars_invisible(Prop_Rewriter_ptr self);
void Prop_Rewriter_initialize_monitor_vars_to_true(Prop_Rewriter_ptr self);
void Prop_Rewriter_initialize_monitor_vars_to_false(Prop_Rewriter_ptr self);
void Prop_Rewriter_ltl2invar_negate_property_to_true(Prop_Rewriter_ptr self);
void Prop_Rewriter_ltl2invar_negate_property_to_false(Prop_Rewriter_ptr self);

// Removes the monitor layer from every encoding it was committed to and
// from the symbol table, and frees the rewritten property. The original
// must have been updated first, else the process ends; while an error
// report unwinds (the check did not end) that is not asked, so a guard's
// destructor releases everything on the error path too.
void Prop_Rewriter_destroy(Prop_Rewriter_ptr self);

// Holds a rewriter until the end of the scope, on every path; release()
// hands it over.
using Prop_RewriterGuard = teld::Owned<Prop_Rewriter_destroy>;

// False for PSL properties; otherwise whether the formula reads input
// variables or next-state values where an engine cannot take them.
bool Prop_needs_rewriting(SymbTable_ptr st, Prop_ptr prop);

#endif
