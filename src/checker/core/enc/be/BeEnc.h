// BeEnc: the BE encoding. Every committed boolean variable gets variables of
// an owned BE manager: one untimed variable per state, frozen and input
// variable, an untimed next copy per state variable, and one variable per
// time step for unrolling. Logical indices keep every kind in one contiguous
// range (untimed current, frozen, input and next blocks, then one block of
// state, frozen and input variables per time step), so that shifting an
// untimed expression to time t is a constant offset; two arrays translate
// logical indices to the manager's (physical) indices and back.
#ifndef TELD_CHECKER_CORE_ENC_BE_BEENC_H
#define TELD_CHECKER_CORE_ENC_BE_BEENC_H

#include "checker/core/be/be.h"
#include "checker/core/enc/BoolEncClient.h"

typedef struct BeEnc_TAG* BeEnc_ptr;
#define BE_ENC(x) (reinterpret_cast<BeEnc_ptr>(x))

// Kinds of variables, combined as a filter of the index queries.
enum BeVarType {
  BE_VAR_TYPE_CURR = 1,
  BE_VAR_TYPE_FROZEN = 2,
  BE_VAR_TYPE_INPUT = 4,
  BE_VAR_TYPE_NEXT = 8,
  BE_VAR_TYPE_TIMED = 16,
  BE_VAR_TYPE_ALL = 31,
};

// ---- Life cycle ---------------------------------------------------------------------
// Layers are committed and removed through BaseEnc_commit_layer and
// BaseEnc_remove_layer.
BeEnc_ptr BeEnc_create(SymbTable_ptr symb_table, BoolEnc_ptr bool_enc);
void BeEnc_destroy(BeEnc_ptr self);

Be_Manager_ptr BeEnc_get_be_manager(const BeEnc_ptr self);
int BeEnc_get_state_vars_num(const BeEnc_ptr self);
int BeEnc_get_frozen_vars_num(const BeEnc_ptr self);
int BeEnc_get_input_vars_num(const BeEnc_ptr self);
int BeEnc_get_vars_num(const BeEnc_ptr self);
// The highest time step with variables, -1 before the first.
int BeEnc_get_max_time(const BeEnc_ptr self);
// The name of the symbol table's hash that memoises this encoding's
// conversions of expressions; emptied when the encoding goes, so that a
// later encoding never reads BEs of a manager that is gone.
const char* BeEnc_get_conversion_cache_name(const BeEnc_ptr self);

// ---- Names and variables ---------------------------------------------------------------
// Null for a name without a variable; NEXT(v) names the next copy of v.
be_ptr BeEnc_name_to_untimed(const BeEnc_ptr self, node_ptr name);
int BeEnc_name_to_index(const BeEnc_ptr self, node_ptr name);
// The name of an untimed index; Nil for a timed one.
node_ptr BeEnc_index_to_name(const BeEnc_ptr self, int index);
node_ptr BeEnc_var_to_name(const BeEnc_ptr self, be_ptr var);
be_ptr BeEnc_index_to_var(const BeEnc_ptr self, int index);
int BeEnc_var_to_index(const BeEnc_ptr self, be_ptr var);

// ---- Timed access ------------------------------------------------------------------------
// The variable of the same kind and position at time t; a next-state index
// gives the state variable at time t + 1. Timed blocks are made on demand.
be_ptr BeEnc_index_to_timed(BeEnc_ptr self, int index, int time);
be_ptr BeEnc_name_to_timed(BeEnc_ptr self, node_ptr name, int time);
be_ptr BeEnc_var_to_timed(BeEnc_ptr self, be_ptr var, int time);
// The untimed current-state, frozen or input variable an index stands for.
int BeEnc_index_to_untimed_index(const BeEnc_ptr self, int index);
be_ptr BeEnc_var_to_untimed(const BeEnc_ptr self, be_ptr var);
// -1 for an untimed index (frozen variables are untimed).
int BeEnc_index_to_time(const BeEnc_ptr self, int index);
be_ptr BeEnc_var_curr_to_next(const BeEnc_ptr self, be_ptr var);
be_ptr BeEnc_var_next_to_curr(const BeEnc_ptr self, be_ptr var);

// ---- Kind tests on a physical index ---------------------------------------------------
bool BeEnc_is_index_state_var(const BeEnc_ptr self, int index);
bool BeEnc_is_index_frozen_var(const BeEnc_ptr self, int index);
bool BeEnc_is_index_input_var(const BeEnc_ptr self, int index);
bool BeEnc_is_index_untimed(const BeEnc_ptr self, int index);
bool BeEnc_is_index_untimed_curr(const BeEnc_ptr self, int index);
bool BeEnc_is_index_untimed_frozen(const BeEnc_ptr self, int index);
bool BeEnc_is_index_untimed_input(const BeEnc_ptr self, int index);
bool BeEnc_is_index_untimed_curr_frozen_input(const BeEnc_ptr self, int index);
bool BeEnc_is_index_untimed_next(const BeEnc_ptr self, int index);

// ---- Iteration over variables -----------------------------------------------------------
// The first variable of the first non-empty kind in kinds (order: current,
// frozen, input, next), or -1.
int BeEnc_get_first_untimed_var_index(const BeEnc_ptr self, int kinds);
int BeEnc_get_next_var_index(const BeEnc_ptr self, int index, int kinds);
int BeEnc_get_var_index_with_offset(const BeEnc_ptr self, int from_index, int offset, int kinds);
bool BeEnc_is_var_index_valid(const BeEnc_ptr self, int index);

// ---- Shifts (memoised until the next commit or removal) -------------------------------
be_ptr BeEnc_untimed_expr_to_timed(BeEnc_ptr self, be_ptr expr, int time);
// Current, frozen, input and next-state variables to the given times; next
// variables go to the state variables of time tn itself.
be_ptr BeEnc_untimed_expr_to_times(BeEnc_ptr self, be_ptr expr, int ctime, int ftime, int itime, int ntime);
be_ptr BeEnc_shift_curr_to_next(BeEnc_ptr self, be_ptr expr);
// TRUE (for and) or FALSE (for or) when to < from.
be_ptr BeEnc_untimed_to_timed_and_interval(BeEnc_ptr self, be_ptr expr, int from, int to);
be_ptr BeEnc_untimed_to_timed_or_interval(BeEnc_ptr self, be_ptr expr, int from, int to);

#endif
