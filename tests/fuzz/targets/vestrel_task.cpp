// Fuzz target: the Vestrel task-file reader. Every record it builds, from a
// file accepted or not, has named fault modes with their history entries,
// common causes naming a fault mode, and cc modes with both bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_env.h"
#include "safety/core/sa/vestrel/vestrel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  MarvoEnv_ptr env = core.env();
  const char* path = core.write_file(data, size);
  if (path == nullptr) return 0;
  VestrelTask_ptr task = VESTREL_task_create(env);
  const int status = VESTREL_task_load(task, path);
  if (status != 0 && status != 1) std::abort();
  for (VestrelFaultMode* fm : task->fault_modes) {
    if (fm->name == nullptr || *UStringMgr_get_string_text(fm->name) == '\0') std::abort();
    if (VESTREL_get_fm_struct_from_fm(task, fm->name) == nullptr) std::abort();
    if (fm->probability < 0.0 || fm->probability > 1.0) std::abort();
  }
  for (VestrelCommonCause* cc : task->common_causes) {
    if (cc->name == nullptr || cc->fm == nullptr) std::abort();
    for (const VestrelCcMode& m : cc->modes) {
      if (m.name == nullptr || m.low == -1 || m.high == -1) std::abort();
    }
  }
  VESTREL_task_free(task);
  return 0;
}
