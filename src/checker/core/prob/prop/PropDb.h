// PropDbAccessor: the property database, the view of the problem database
// tagged "_tags_properties" (untagged problems are seen too). It fills
// itself from a flat model or from text, prints tabular or XML lists,
// orders properties by the size of their cone of influence and verifies
// them. One lives in every environment under "+/_prop_dba".
#ifndef TELD_CHECKER_CORE_PROB_PROP_PROPDB_H
#define TELD_CHECKER_CORE_PROB_PROP_PROPDB_H

#include <cstdio>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"

typedef struct PropDbAccessor_TAG* PropDbAccessor_ptr;
#define PROP_DB_ACCESSOR(x) (reinterpret_cast<PropDbAccessor_ptr>(x))

// The tag name of the properties' view.
#define PROP_DB_TAGS_NAME "_tags_properties"

PropDbAccessor_ptr PropDbAccessor_create(ProblemDb_ptr db);
// The properties stay in the problem database.
void PropDbAccessor_destroy(PropDbAccessor_ptr self);

// ---- Adding -------------------------------------------------------------------------------
// Appends the property (the database takes an owner reference), sets an
// index of -1 to the slot, tags it with the view's mask; the slot.
int PropDbAccessor_add(PropDbAccessor_ptr self, Prop_ptr prop);
// Type-checks and adds a formula (usually a CONTEXT node) of the type; the
// new index, or -1 when it is ill typed.
int PropDbAccessor_prop_create_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr formula, PropType type);
// Parses text as a formula of the type and adds it with the name (may be
// null); the index or -1.
int PropDbAccessor_prop_parse_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, const char* text, PropType type,
                                      node_ptr name);
// The specifications of a flat model, kind by kind: CTL, quantitative,
// LTL, PSL, invariant; each list of (formula . name) pairs. 1 at the
// first formula that is not added, else 0.
int PropDbAccessor_fill(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr ctl, node_ptr compute, node_ptr ltl,
                        node_ptr psl, node_ptr invar);

// ---- Looking up (null or -1 when the view sees none) -----------------------------------------
Prop_ptr PropDbAccessor_get_prop_at_index(PropDbAccessor_ptr self, int index);
Prop_ptr PropDbAccessor_get_prop_at_iter(PropDbAccessor_ptr self, const ProblemDbIter* iter);
Prop_ptr PropDbAccessor_get_last(PropDbAccessor_ptr self);
// A new Set of the properties of an index list ("0,2-3").
Set_t PropDbAccessor_get_props_at_indices(PropDbAccessor_ptr self, const char* indices);
// The first property whose name is that very (hash-consed) node.
int PropDbAccessor_get_prop_name_index(PropDbAccessor_ptr self, node_ptr name);
int PropDbAccessor_prop_parse_name(PropDbAccessor_ptr self, const char* text);
// The first property whose trace number is trace_index + 1.
int PropDbAccessor_get_prop_index_from_trace_index(PropDbAccessor_ptr self, int trace_index);
// A new list of the properties of the type, in index order.
NodeList_ptr PropDbAccessor_get_props_of_type(PropDbAccessor_ptr self, PropType type);
bool PropDbAccessor_is_prop_registered(PropDbAccessor_ptr self, Prop_ptr prop);

// ---- Printing -------------------------------------------------------------------------------
int PropDbAccessor_get_print_fmt(PropDbAccessor_ptr self);
// The previous format.
int PropDbAccessor_set_print_fmt(PropDbAccessor_ptr self, int format);
void PropDbAccessor_print_list_header(PropDbAccessor_ptr self, OStream_ptr stream);
void PropDbAccessor_print_list_footer(PropDbAccessor_ptr self, OStream_ptr stream);
// 1 when the view has no property at index, else 0.
int PropDbAccessor_print_prop_at_index(PropDbAccessor_ptr self, OStream_ptr stream, int index);
// Status 0 and type Prop_NoType leave that filter open.
void PropDbAccessor_print_all_status_type(PropDbAccessor_ptr self, OStream_ptr stream, Prop_Status status,
                                          PropType type);
void PropDbAccessor_print_all_type(PropDbAccessor_ptr self, OStream_ptr stream, PropType type);
void PropDbAccessor_print_all_status(PropDbAccessor_ptr self, OStream_ptr stream, Prop_Status status);
void PropDbAccessor_print_all(PropDbAccessor_ptr self, OStream_ptr stream);
// The count alone, or header, rows (by type and status, else the index,
// else all) and footer on file; 1 when an asked index has no property.
int PropDbAccessor_show_property(PropDbAccessor_ptr self, bool count_only, int format, PropType type,
                                 Prop_Status status, int index, std::FILE* file);

// ---- Cones of influence ---------------------------------------------------------------------
// A new list of fresh cells (property . cone) by increasing cone size,
// equal sizes in index order; the caller releases the cones and frees the
// cells.
NodeList_ptr PropDbAccessor_get_ordered_properties(PropDbAccessor_ptr self, FlatHierarchy_ptr hierarchy);
NodeList_ptr PropDbAccessor_get_ordered_props_of_type(PropDbAccessor_ptr self, FlatHierarchy_ptr hierarchy,
                                                      PropType type);
// A new list of fresh cells (cone . set of properties) with equal cones.
NodeList_ptr PropDbAccessor_get_coi_grouped_properties(PropDbAccessor_ptr self, FlatHierarchy_ptr hierarchy);
// Ordered by cone size under use_coi_size_sorting, else in index order.
NodeList_ptr PropDbAccessor_prepare_prop_list(PropDbAccessor_ptr self, PropType type);

// ---- Verification ---------------------------------------------------------------------------
void PropDbAccessor_verify_prop_at_index(PropDbAccessor_ptr self, int index);
void PropDbAccessor_verify_all_type(PropDbAccessor_ptr self, PropType type);
void PropDbAccessor_verify_all(PropDbAccessor_ptr self);
// Type Prop_NoType: every type.
void PropDbAccessor_ordered_verify_all_type(PropDbAccessor_ptr self, FlatHierarchy_ptr hierarchy, PropType type);
void PropDbAccessor_ordered_verify_all(PropDbAccessor_ptr self, FlatHierarchy_ptr hierarchy);
void PropDbAccessor_verify_all_type_wrapper(PropDbAccessor_ptr self, PropType type);
// Verifies all, one index, a new formula of the type or all of the type;
// 1 when that fails (an error during verification is caught), else 0.
int PropDbAccessor_check_property(PropDbAccessor_ptr self, PropType type, const char* formula, int index);

// Reports that the property reads input variables, fatally.
[[noreturn]] void ErrorMgr_error_property_contains_input_vars(ErrorMgr_ptr errmgr, Prop_ptr prop);

#endif
