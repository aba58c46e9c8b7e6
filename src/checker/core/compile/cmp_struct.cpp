/*
 * Keeps one int per construction step in a heap record: zero at creation, set to 1 by a setter,
 * and put back to 0 for the few steps that have an unset.
 */
#include "checker/core/compile/cmp_struct.h"

#include "bdd/util.h"

struct cmp_struct {
  int read_model;
  int hrc_built;
  int flatten_hrc;
  int encode_variables;
  int process_selector;
  int build_frames;
  int build_model;
  int build_flat_model;
  int build_bool_model;
  int bmc_init;
  int bmc_setup;
  int fairness;
  int coi;
};

// Null until a caller stores a record here; the functions below work on the record they are given
// and never touch this pointer.
cmp_struct_ptr cmps = nullptr;

cmp_struct_ptr cmp_struct_init() {
  // The value-initialised assignment zeroes every flag, so no getter reads leftover heap contents.
  auto* record = static_cast<cmp_struct_ptr>(MMalloc(sizeof(cmp_struct)));
  *record = cmp_struct{};
  return record;
}

// Leaves cmps as it is, so a caller that frees the current record must repoint it before further
// use.
void cmp_struct_quit(cmp_struct_ptr record) {
  if (record != nullptr) MMfree(record);
}

// The argument is both field name and name suffix: coi yields cmp_struct_get_coi and
// cmp_struct_set_coi. The record must not be null.
#define CMP_STRUCT_FLAG(flag)                                               \
  int cmp_struct_get_##flag(cmp_struct_ptr record) { return record->flag; } \
  void cmp_struct_set_##flag(cmp_struct_ptr record) { record->flag = 1; }

CMP_STRUCT_FLAG(read_model)
CMP_STRUCT_FLAG(hrc_built)
CMP_STRUCT_FLAG(flatten_hrc)
CMP_STRUCT_FLAG(encode_variables)
CMP_STRUCT_FLAG(process_selector)
CMP_STRUCT_FLAG(build_frames)
CMP_STRUCT_FLAG(build_model)
CMP_STRUCT_FLAG(build_flat_model)
CMP_STRUCT_FLAG(build_bool_model)
CMP_STRUCT_FLAG(bmc_init)
CMP_STRUCT_FLAG(bmc_setup)
CMP_STRUCT_FLAG(fairness)
CMP_STRUCT_FLAG(coi)

#undef CMP_STRUCT_FLAG

void cmp_struct_unset_read_model(cmp_struct_ptr record) { record->read_model = 0; }
// Flags are independent: clearing this one leaves flatten_hrc set.
void cmp_struct_unset_hrc_built(cmp_struct_ptr record) { record->hrc_built = 0; }
void cmp_struct_unset_flatten_hrc(cmp_struct_ptr record) { record->flatten_hrc = 0; }
void cmp_struct_unset_bmc_init(cmp_struct_ptr record) { record->bmc_init = 0; }
void cmp_struct_unset_bmc_setup(cmp_struct_ptr record) { record->bmc_setup = 0; }
