// PSL properties as model-language models an LTL checker decides: the
// suffix-operator normal form (SONF), in which every suffix implication
// is a property always(b -> {r} op c) with propositional b and c, reached
// by rewriting over fresh "__date07_P" variables; and the two writers that
// print a property as such a model (the LTL part as tableau modules or as
// INIT, INVAR and TRANS, each suffix property as an automaton module).
//
// The writers print to the environment's output stream and return 0, or 1
// when the formula is rejected.
#ifndef TELD_EXTENSION_CORE_SUGAR_PSLSONF_H
#define TELD_EXTENSION_CORE_SUGAR_PSLSONF_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/list.h"

// ---- SONF rewriting --------------------------------------------------------
// A fresh identifier "__date07_P" and the next value of the process-wide
// counter (the first is __date07_P1), skipping names the environment's
// symbol table holds; a PSL identifier.
PslNode_ptr PslNormalize_date_make_new_variable(MarvoEnv_ptr env);
// Whether f is G or always (b -> S) with b propositional and S a suffix
// implication whose consequence is propositional.
bool psl_node_is_sonf_property(PslNode_ptr f);
// One rewriting step; clears *changed on entry and sets it when a rule
// fired. Every fresh variable a rule uses goes to the end of new_vars (a
// list of core identifiers), again each time it is used.
PslNode_ptr PSL_sonf_rewrite_1(MarvoEnv_ptr env, PslNode_ptr formula, lsList new_vars, bool* changed);
// Splits a conjunction: SONF properties to the end of sonfs, other G or
// always formulas, as core LTL, to the end of ltls. Anything else is
// unreachable code.
void PSL_sonf_extract_sonf_ltl(MarvoEnv_ptr env, PslNode_ptr formula, lsList ltls, lsList sonfs);
// The identifiers of formula as core identifiers (the caller releases the
// set).
Set_t psl_SONFextract_atoms_date07(MarvoEnv_ptr env, PslNode_ptr formula);
Set_t psl_SONFextract_atoms(MarvoEnv_ptr env, PslNode_ptr formula);

// ---- Writers ---------------------------------------------------------------------
// The SONF layout: LTL part as INIT, INVAR, TRANS and one LTLSPEC, each
// suffix property as an automaton module. core_automata picks the core
// automata package for the premises (over encoding's symbol table).
int psl_print_SONF_DATE_internal(BaseEnc_ptr encoding, PslNode_ptr formula, int negate, int print_main,
                                 int shared_fairness, int list_mode, int core_automata);
// The environment's symbol table stands for the encoding the plain variant
// lacks.
int psl_print_SONF_DATE(MarvoEnv_ptr env, PslNode_ptr formula, int negate, int print_main, int shared_fairness,
                        int list_mode);
int psl_print_SONF_DATE_automata_addon(BaseEnc_ptr encoding, PslNode_ptr formula, int negate, int print_main,
                                       int shared_fairness, int list_mode);

// The normalised layout: flags negate body, with main, shared fairness,
// automata option, normalise, LTL modules.
int psl_print_SONF(MarvoEnv_ptr env, PslNode_ptr formula, int negate, int with_main, int shared_fairness,
                   int automata_option, int normalise, int ltl_modules);
int psl_print_SONF_automata_addon(MarvoEnv_ptr env, PslNode_ptr formula, int negate, int with_main, int shared_fairness,
                                  int automata_option, int normalise, int ltl_modules);

// The sections of a module node tree; with_header first "MODULE name".
// Section kinds other than TRANS, INIT, JUSTICE, DEFINE and VAR are
// unreachable code.
void psl_SONF_print_module(std::FILE* file, MasterPrinter_ptr printer, node_ptr module, int with_header);
// The tableau module of an LTL formula, numbered by the process-wide LTL
// module counter (the first is 0); its name goes to the end of names (a
// list of identifiers), null for none.
node_ptr Psl_SONFBuildLTLModule_fmcad_old(MarvoEnv_ptr env, node_ptr formula, lsList names);

#endif
