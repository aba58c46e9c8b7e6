// Fuzz target: fault libraries read into maps. Every set of maps built has
// a record per listed module, one event set per fault mode, named outputs,
// inputs and connected events, common-cause modes with both names; it is
// listed in full, and its instance patterns are matched against a path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "fuzz_env.h"
#include "safety/core/fault_ext/FeLibDoc.h"
#include "safety/core/fault_ext/FeMaps.h"
#include "safety/core/fault_ext/FeUtils.h"

namespace {

// Aborts at the first broken rule, which is how the fuzzer learns of a failure. Names taken from
// the maps' own lists are looked up again through the getters, so a list and its lookup must
// agree.
void check_maps(FeMaps_ptr maps, StreamMgr_ptr streams) {
  for (Oiter it = Olist_first(FeMaps_get_ncs(maps)); !Oiter_is_end(it); it = Oiter_next(it)) {
    const char* module = UStringMgr_get_string_text(static_cast<string_ptr>(Oiter_element(it)));
    NCinfo* nc = FeMaps_get_nc_info(maps, module);
    // Both lookups must succeed for a listed module, even one without common events to bind: the
    // loop over binds below dereferences the second result without testing it again.
    if (nc == nullptr || FeMaps_get_ce_info(maps, module) == nullptr) std::abort();
    for (FMinfo* fm : nc->fault_models) {
      // Modes and event sets must pair up by count: three fault modes with two event sets abort
      // here.
      if (fm->name == nullptr || fm->event_sets.size() != fm->fault_modes.size()) std::abort();
      if (FeMaps_get_FM_info(maps, nc, UStringMgr_get_string_text(fm->name)) == nullptr) std::abort();
      for (const FaultModeInfo& mode : fm->fault_modes) {
        if (mode.name == nullptr || mode.prob == nullptr) std::abort();
        if (FMinfo_get_fm_info(fm, mode.name) == nullptr) std::abort();
      }
      for (OutputInfo* o : fm->outputs) {
        if (o->binds == nullptr || o->read == nullptr || o->write == nullptr || o->records.empty()) std::abort();
      }
      for (InputInfo* in : fm->inputs) {
        // The sizes are unsigned, so the sum is zero only when both lists are empty; one record of
        // either kind is enough.
        if (in->param == nullptr || in->em_records.size() + in->ldm_records.size() == 0) std::abort();
      }
      for (const std::string& pattern : fm->patterns) {
        // The path is fixed and the patterns vary, so match and no match are both fine; any other
        // return value aborts.
        const int r = Fe_portable_fnmatch(pattern.c_str(), "top.a.sensor1", 0);
        if (r != 0 && r != FE_FNM_NOMATCH) std::abort();
      }
    }
    for (CEbind* b : FeMaps_get_ce_info(maps, module)->binds) {
      if (b->binds == nullptr || b->entries.empty()) std::abort();
      for (CEentry* e : b->entries) {
        if (e->param == nullptr || e->mode_events.size() + e->global_events.size() == 0) std::abort();
      }
    }
  }
  for (Oiter it = Olist_first(FeMaps_get_ccs(maps)); !Oiter_is_end(it); it = Oiter_next(it)) {
    CCinfo* cc = FeMaps_get_cc_info(maps, UStringMgr_get_string_text(static_cast<string_ptr>(Oiter_element(it))));
    if (cc == nullptr) std::abort();
    for (const CCmodule& module : cc->modules) {
      for (const CCmode& mode : module.modes) {
        // Each mode repeats the name of its module, and the copy must equal the name in the
        // enclosing record.
        if (mode.slice == nullptr || mode.mode == nullptr || mode.module != module.name) std::abort();
      }
    }
  }
  // Printing comes last, so the listing only walks maps that passed every check above.
  FeMaps_print(maps, streams);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  MarvoEnv_ptr env = core.env();
  const char* path = core.write_file(data, size);
  if (path == nullptr) return 0;
  FeLibDoc_ptr doc = FeLibDoc_create(path);
  if (doc == nullptr) return 0;
  FeMaps_ptr maps =
      FeMaps_create(doc, MarvoEnv_get_string_mgr(env), MarvoEnv_get_stream_mgr(env), MarvoEnv_get_opts_handler(env));
  // Null maps mean the library was refused, which is a normal end of a run and not a failure.
  if (maps != nullptr) check_maps(maps, MarvoEnv_get_stream_mgr(env));
  FeMaps_destroy(maps);
  return 0;
}
