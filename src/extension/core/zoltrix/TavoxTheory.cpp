// The theory check of a model's language: finite types need no theory.
#include "extension/core/zoltrix/TavoxTheory.h"

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/utils/NodeList.h"

int Tavox_compile_check_theory_fsm_language(MarvoEnv_ptr env, SexpFsm_ptr fsm, int mask) {
  (void)env;
  (void)mask;
  if (fsm == nullptr) return 0;
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  for (ListIter it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    SymbType_ptr type = SymbTable_get_var_type(st, static_cast<node_ptr>(NodeList_get_elem_at(vars, it)));
    if (type == nullptr) continue;
    if (SymbType_is_infinite_precision(type)) {
      const int tag = static_cast<int>(SymbType_get_tag(type));
      return tag != 0 ? tag : 1;
    }
  }
  return 0;
}
