// The way back from diagrams to the model's language: assignment lists read
// off a cube, print contexts and the printers of states, inputs, state-input
// pairs and transition models, and formulas equal to a BDD.
#ifndef TELD_CHECKER_CORE_ENC_BDD_BDDENCPRINT_H
#define TELD_CHECKER_CORE_ENC_BDD_BDDENCPRINT_H

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/utils/array.h"

// Prints one assignment in place of "%N = %N\n".
typedef void (*BddEncPrintFun)(BddEnc_ptr enc, std::FILE* out, node_ptr symbol, node_ptr value, void* arg);

// The assignments one cube of states gives the symbols, as a chain of AND
// cells over (symbol = value) nodes, freed with free_list. only_required
// skips the symbols the cube leaves open; resulting_bdd, when given,
// receives the BDD of the listed assignments.
node_ptr BddEnc_assign_symbols(BddEnc_ptr self, bdd_handle states, NodeList_ptr symbols, bool only_required,
                               bdd_handle* resulting_bdd);

// Print contexts nest; the symbol list stays the caller's.
void BddEnc_print_bdd_begin(BddEnc_ptr self, NodeList_ptr symbols, bool changes_only);
void BddEnc_print_bdd_end(BddEnc_ptr self);
// One state of b over the innermost context's symbols; the number printed.
int BddEnc_print_bdd(BddEnc_ptr self, bdd_handle b, BddEncPrintFun fun, std::FILE* out, void* arg);

// Sets of more than 2^16 elements are not listed, with a warning.
void BddEnc_print_set_of_states(BddEnc_ptr self, bdd_handle states, bool changes_only, bool print_defines,
                                BddEncPrintFun fun, std::FILE* out, void* arg);
void BddEnc_print_set_of_inputs(BddEnc_ptr self, bdd_handle inputs, bool changes_only, BddEncPrintFun fun,
                                std::FILE* out, void* arg);
void BddEnc_print_set_of_state_input_pairs(BddEnc_ptr self, bdd_handle pairs, bool changes_only, BddEncPrintFun fun,
                                           std::FILE* out, void* arg);
// The layers of the symbol table's default class; without a class, the
// layers committed to this encoding.
const std::vector<std::string>& BddEnc_get_default_class_layers(BddEnc_ptr self);
// One line per model, over the variables its cube fixes.
void BddEnc_print_set_of_trans_models(BddEnc_ptr self, bdd_handle trans, std::FILE* out);

// A formula over the listed current-state, input and frozen variables
// (words as their bits) equal to b.
node_ptr BddEnc_bdd_to_wff(BddEnc_ptr self, bdd_handle b, NodeList_ptr vars);
// Prints that formula and a newline: with as_dag, shared sub-expressions
// become defines printed after it; indented, from column indent.
void BddEnc_print_bdd_wff(BddEnc_ptr self, bdd_handle b, NodeList_ptr vars, bool as_dag, bool indented, int indent,
                          std::FILE* out);

// An expression equal to the ADD: if-then-else over the variables' names.
// A leaf holding several values becomes, with a determinization layer, a
// choice by fresh boolean variables declared there (simplified by
// add_to_expr, not by add_to_scalar_expr), otherwise their union. Null
// when a variable has no name.
node_ptr BddEnc_add_to_expr(BddEnc_ptr self, add_handle a, SymbLayer_ptr det_layer);
node_ptr BddEnc_add_to_scalar_expr(BddEnc_ptr self, add_handle a, SymbLayer_ptr det_layer);
node_ptr BddEnc_bdd_to_expr(BddEnc_ptr self, bdd_handle b);

// "formula models: N (2^k)" and, as asked, its models or its formula.
void BddEnc_print_formula_info(BddEnc_ptr self, node_ptr formula, bool print_models, bool print_formula,
                               std::FILE* out);
// The same for the left child of constr, framed, on the output stream.
void BddEnc_print_formula(MarvoEnv_ptr env, node_ptr constr, bool print_models, bool print_formula);

// The prime implicants of b (within the legal values), each a list of
// (symbol : value) over the layers' state, frozen and input symbols.
array_t* BddEnc_ComputePrimeImplicants(BddEnc_ptr self, const std::vector<std::string>& layer_names, bdd_handle b);

#endif
