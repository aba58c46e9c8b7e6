// The options of the hybrid-to-discrete translation: the time semantics,
// the clock and delta variables it declares, and the precision of the
// relational abstraction of linear systems.
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELANHYB2DISCOPT_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELANHYB2DISCOPT_H

#include "hybrid/core/translate/BrelanTranslate.h"

typedef struct BrelanHyb2DiscOpt_TAG* BrelanHyb2DiscOpt_ptr;
#define BRELAN_HYB2DISC_OPT(x) (reinterpret_cast<BrelanHyb2DiscOpt_ptr>(x))

// untime_mode 1: one global time, the timed steps of all processes taken
// together; 2: local times, every process with its own clock.
BrelanHyb2DiscOpt_ptr BrelanHyb2DiscOpt_create(int untime_mode, bool avoid_cons_timed, bool add_time_var,
                                               bool merge_time_vars, bool invar_add_lemmas, bool use_rel_abs,
                                               int rel_abs_l, int rel_abs_m, int rel_abs_n, bool rel_abs_num_sound);
void BrelanHyb2DiscOpt_destroy(BrelanHyb2DiscOpt_ptr self);

int BrelanHyb2DiscOpt_get_untime_mode(BrelanHyb2DiscOpt_ptr self);
bool BrelanHyb2DiscOpt_is_avoid_cons_timed(BrelanHyb2DiscOpt_ptr self);
bool BrelanHyb2DiscOpt_is_add_time_var(BrelanHyb2DiscOpt_ptr self);
bool BrelanHyb2DiscOpt_is_merge_time_vars(BrelanHyb2DiscOpt_ptr self);
bool BrelanHyb2DiscOpt_is_invar_add_lemmas(BrelanHyb2DiscOpt_ptr self);
bool BrelanHyb2DiscOpt_is_use_rel_abs(BrelanHyb2DiscOpt_ptr self);
int BrelanHyb2DiscOpt_get_rel_abs_l(BrelanHyb2DiscOpt_ptr self);
int BrelanHyb2DiscOpt_get_rel_abs_m(BrelanHyb2DiscOpt_ptr self);
int BrelanHyb2DiscOpt_get_rel_abs_n(BrelanHyb2DiscOpt_ptr self);
bool BrelanHyb2DiscOpt_is_rel_abs_num_sound(BrelanHyb2DiscOpt_ptr self);

void BrelanHyb2DiscOpt_set_untime_mode(BrelanHyb2DiscOpt_ptr self, int untime_mode);
void BrelanHyb2DiscOpt_set_avoid_cons_timed(BrelanHyb2DiscOpt_ptr self, bool value);
void BrelanHyb2DiscOpt_set_add_time_var(BrelanHyb2DiscOpt_ptr self, bool value);
void BrelanHyb2DiscOpt_set_merge_time_vars(BrelanHyb2DiscOpt_ptr self, bool value);
void BrelanHyb2DiscOpt_set_use_rel_abs(BrelanHyb2DiscOpt_ptr self, bool value);
void BrelanHyb2DiscOpt_set_invar_add_lemmas(BrelanHyb2DiscOpt_ptr self, bool value);

#endif
