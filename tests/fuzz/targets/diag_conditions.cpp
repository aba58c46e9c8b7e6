// Fuzz target: the conditions file of the diagnosability analysis, read
// against a flattened twin plant (the first byte picks which lines are
// skipped). Every condition read is complete and numbered in order, with
// as many left as right restrictions and both or no LTL contexts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "diag_twin_env.h"
#include "safety/core/diag/diagCondition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  if (!fuzz::diag_twin_plant(core)) std::abort();
  MarvoEnv_ptr env = core.env();
  const bool skip_restrictions = (data[0] & 1) != 0;
  const bool skip_contexts = (data[0] & 2) != 0;
  const char* path = core.write_file(data + 1, size - 1);
  if (path == nullptr) return 0;
  Slist_ptr list = nullptr;
  if (!core.protect([&] { list = Diag_parseConditionsFile(env, path, skip_restrictions, skip_contexts); })) {
    std::abort();
  }
  int expected = list != nullptr ? Slist_get_size(list) : 0;
  for (Siter it = list != nullptr ? Slist_first(list) : Slist_end(); !Siter_is_end(it); it = Siter_next(it)) {
    auto* c = static_cast<Diag_Condition_ptr>(Siter_element(it));
    if (!Diag_Condition_is_complete(c) || c->number != expected--) std::abort();
    if (NodeList_get_length(c->restrictions_left) != NodeList_get_length(c->restrictions_right)) std::abort();
    if ((c->ltl_context_left == Nil) != (c->ltl_context_right == Nil)) std::abort();
    if (skip_restrictions && !NodeList_is_empty(c->restrictions_left)) std::abort();
    if (skip_contexts && (Diag_Condition_get_num_contexts(c) != 0 || c->ltl_context_left != Nil)) std::abort();
  }
  Diag_Condition_destroy_list(list);
  return 0;
}
