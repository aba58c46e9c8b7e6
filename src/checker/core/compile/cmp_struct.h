// Build state of the compiled model: which construction steps have run.
// One record is current for the whole process (`cmps`); a component that
// brings up the compiler for a private environment saves the pointer
// before and puts it back afterwards.
#ifndef TELD_CHECKER_CORE_COMPILE_CMP_STRUCT_H
#define TELD_CHECKER_CORE_COMPILE_CMP_STRUCT_H

typedef struct cmp_struct* cmp_struct_ptr;

extern cmp_struct_ptr cmps;

// A new record with every flag clear; quit frees it (null is ignored).
cmp_struct_ptr cmp_struct_init();
void cmp_struct_quit(cmp_struct_ptr record);

#define CMP_STRUCT_FLAG(flag)                       \
  int cmp_struct_get_##flag(cmp_struct_ptr record); \
  void cmp_struct_set_##flag(cmp_struct_ptr record);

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

void cmp_struct_unset_read_model(cmp_struct_ptr record);
// For a step that undoes a flattening it made.
void cmp_struct_unset_hrc_built(cmp_struct_ptr record);
void cmp_struct_unset_flatten_hrc(cmp_struct_ptr record);
void cmp_struct_unset_bmc_init(cmp_struct_ptr record);
void cmp_struct_unset_bmc_setup(cmp_struct_ptr record);

#endif
