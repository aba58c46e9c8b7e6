// The options of the hybrid-to-discrete translation, an option object of
// the translation framework with its copy.
#include "hybrid/core/translate/BrelanHyb2DiscOpt.h"

#include "checker/core/utils/object_private.h"
#include "hybrid/core/translate/BrelanTranslate_private.h"

// Keeps ten translation settings in one heap object that is managed through the hooks of its base
// object. Creation runs the parent's init, installs the finalize and copy hooks and then stores
// the settings; copying goes back through creation, and destruction goes through the base. The
// accessors read and write the fields directly, with no checking and no link between one setting
// and another.
struct BrelanHyb2DiscOpt_TAG {
  // Stays the first member so that the struct and its parent begin at the same address, which
  // pointer casts between the two types depend on.
  BrelanTranslateOpt_TAG parent;
  int untime_mode;         // 1 global time, 2 local times, else neither construction
  bool avoid_cons_timed;   // timed and untimed steps alternate
  bool add_time_var;       // clocks are declared
  bool merge_time_vars;    // one clock and one delta shared by all processes
  bool invar_add_lemmas;   // carried along; the translation does not read it
  bool use_rel_abs;        // linear systems with constants are abstracted
  int rel_abs_l;           // lowest exponent of the logarithm bounds
  int rel_abs_m;           // highest exponent of the logarithm bounds
  int rel_abs_n;           // full turns of the phase abstraction
  bool rel_abs_num_sound;  // handed to the eigen-system computation
};

namespace {

// The parent is embedded in the same allocation, so it has to be torn down before the delete
// releases the memory. The second argument is ignored.
void hyb2disc_opt_finalize(Object_ptr object, void*) {
  BrelanHyb2DiscOpt_ptr self = BRELAN_HYB2DISC_OPT(object);
  brelan_translate_opt_deinit(BRELAN_TRANSLATE_OPT(self));
  delete self;
}

// Rebuilds through the constructor function, so the copy gets its own parent init and the same
// hooks. A new field must be added to this call as well. Order matters: int and bool convert
// silently, so two swapped arguments would still compile.
Object_ptr hyb2disc_opt_copy(const Object_ptr object) {
  BrelanHyb2DiscOpt_ptr self = BRELAN_HYB2DISC_OPT(object);
  return OBJECT(BrelanHyb2DiscOpt_create(self->untime_mode, self->avoid_cons_timed, self->add_time_var,
                                         self->merge_time_vars, self->invar_add_lemmas, self->use_rel_abs,
                                         self->rel_abs_l, self->rel_abs_m, self->rel_abs_n, self->rel_abs_num_sound));
}

}  // namespace

// Values are stored as given: an untime_mode of 7 is kept and selects neither construction, and a
// lowest exponent above the highest is accepted too. The caller owns the result.
BrelanHyb2DiscOpt_ptr BrelanHyb2DiscOpt_create(int untime_mode, bool avoid_cons_timed, bool add_time_var,
                                               bool merge_time_vars, bool invar_add_lemmas, bool use_rel_abs,
                                               int rel_abs_l, int rel_abs_m, int rel_abs_n, bool rel_abs_num_sound) {
  BrelanHyb2DiscOpt_ptr self = new BrelanHyb2DiscOpt_TAG();
  brelan_translate_opt_init(BRELAN_TRANSLATE_OPT(self));
  // Set after the parent's init, so that these hooks replace whatever init may have put there.
  OBJECT(self)->finalize = hyb2disc_opt_finalize;
  OBJECT(self)->copy = hyb2disc_opt_copy;
  self->untime_mode = untime_mode;
  self->avoid_cons_timed = avoid_cons_timed;
  self->add_time_var = add_time_var;
  self->merge_time_vars = merge_time_vars;
  self->invar_add_lemmas = invar_add_lemmas;
  self->use_rel_abs = use_rel_abs;
  self->rel_abs_l = rel_abs_l;
  self->rel_abs_m = rel_abs_m;
  self->rel_abs_n = rel_abs_n;
  self->rel_abs_num_sound = rel_abs_num_sound;
  return self;
}

void BrelanHyb2DiscOpt_destroy(BrelanHyb2DiscOpt_ptr self) { Object_destroy(OBJECT(self), nullptr); }

int BrelanHyb2DiscOpt_get_untime_mode(BrelanHyb2DiscOpt_ptr self) { return self->untime_mode; }
bool BrelanHyb2DiscOpt_is_avoid_cons_timed(BrelanHyb2DiscOpt_ptr self) { return self->avoid_cons_timed; }
bool BrelanHyb2DiscOpt_is_add_time_var(BrelanHyb2DiscOpt_ptr self) { return self->add_time_var; }
bool BrelanHyb2DiscOpt_is_merge_time_vars(BrelanHyb2DiscOpt_ptr self) { return self->merge_time_vars; }
bool BrelanHyb2DiscOpt_is_invar_add_lemmas(BrelanHyb2DiscOpt_ptr self) { return self->invar_add_lemmas; }
bool BrelanHyb2DiscOpt_is_use_rel_abs(BrelanHyb2DiscOpt_ptr self) { return self->use_rel_abs; }
int BrelanHyb2DiscOpt_get_rel_abs_l(BrelanHyb2DiscOpt_ptr self) { return self->rel_abs_l; }
int BrelanHyb2DiscOpt_get_rel_abs_m(BrelanHyb2DiscOpt_ptr self) { return self->rel_abs_m; }
int BrelanHyb2DiscOpt_get_rel_abs_n(BrelanHyb2DiscOpt_ptr self) { return self->rel_abs_n; }
bool BrelanHyb2DiscOpt_is_rel_abs_num_sound(BrelanHyb2DiscOpt_ptr self) { return self->rel_abs_num_sound; }

// Setters change this object in place. If a copy is taken at mode 1 and the original is then set
// to 2, the copy still reads 1.
void BrelanHyb2DiscOpt_set_untime_mode(BrelanHyb2DiscOpt_ptr self, int untime_mode) { self->untime_mode = untime_mode; }
void BrelanHyb2DiscOpt_set_avoid_cons_timed(BrelanHyb2DiscOpt_ptr self, bool value) { self->avoid_cons_timed = value; }
void BrelanHyb2DiscOpt_set_add_time_var(BrelanHyb2DiscOpt_ptr self, bool value) { self->add_time_var = value; }
void BrelanHyb2DiscOpt_set_merge_time_vars(BrelanHyb2DiscOpt_ptr self, bool value) { self->merge_time_vars = value; }
// Flips the flag alone; the exponents, turns and num_sound keep the values given at creation.
void BrelanHyb2DiscOpt_set_use_rel_abs(BrelanHyb2DiscOpt_ptr self, bool value) { self->use_rel_abs = value; }
void BrelanHyb2DiscOpt_set_invar_add_lemmas(BrelanHyb2DiscOpt_ptr self, bool value) { self->invar_add_lemmas = value; }
