// Bookkeeping variables of asynchronous components (none declared yet) and
// the check that their contracts leave the stutter variable alone.
#include "tool/core/TeldAsync.h"

#include "tool/core/TeldSpec.h"
#include "tool/core/TeldSyntacticCheck.h"

void TeldAsync_teld_declare_stutter_vars(TeldSpec_ptr spec) {
  TeldSpecIter_ptr it = TeldSpecIter_create(spec, 1);
  for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) {
    TeldComponent_ptr comp = TeldSpecIter_get_element(it);
    if (!TeldComponent_is_async(comp)) continue;
    for (Oiter s = Olist_first(TeldComponent_get_sub_list(comp)); !Oiter_is_end(s); s = Oiter_next(s)) {
      TeldComponent_ptr sub = TeldSpec_get_component(
          spec, TeldComponent_get_sub_type_name(comp, car(static_cast<node_ptr>(Oiter_element(s)))));
      if (sub == nullptr) continue;
      try {
        TeldSyntacticCheck_check_for_stutter_var(sub);
      } catch (...) {
        TeldSpecIter_destroy(it);
        throw;
      }
    }
  }
  TeldSpecIter_destroy(it);
}
