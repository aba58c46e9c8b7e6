// The walk over formula lists and the fairness filter of bounded model
// checking.
#include "checker/core/bmc/bmcCheck.h"

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/lr/MasterLogicRecognizer.h"

namespace {

// The default number of matches the walk looks for.
constexpr int BMC_WFF_LIST_DEFAULT_MAX_MATCHES = 2047;

bool bmc_is_propositional_formula_aux(MarvoEnv_ptr env, node_ptr wff, int, void*) {
  auto recognizer = MarvoEnv_get_logic_recognizer(env);
  return MasterLogicRecognizer_recognize(recognizer, wff, Nil) == EXP_SIMPLE;
}

// True for the indexes of the -1-terminated, ascending array of offending
// formulas. The walk asks in ascending order, so the array is read once
// through a cursor that stays on the first offending index not below the
// one asked.
bool bmc_check_if_wff_is_valid(MarvoEnv_ptr, node_ptr, int index, void* arg) {
  if (index < -1) return true;
  auto cursor = static_cast<const int**>(arg);
  while (**cursor != -1 && **cursor < index) ++*cursor;
  return **cursor == index;
}

void bmc_add_valid_wff_to_list(MarvoEnv_ptr env, node_ptr wff, int, void* arg) {
  auto list = static_cast<node_ptr*>(arg);
  *list = NodeMgr_cons(MarvoEnv_get_node_mgr(env), wff, *list);
}

}  // namespace

int Bmc_WffListMatchProperty(MarvoEnv_ptr env, node_ptr list, Bmc_WffCheck check, void* check_arg, int max_matches,
                             int* indexes_out, Bmc_WffAnswer answer, void* answer_arg) {
  int matches = 0;
  if (list != Nil && max_matches != 0 && max_matches >= -1) {
    const int limit = max_matches == -1 ? BMC_WFF_LIST_DEFAULT_MAX_MATCHES : max_matches;
    int index = 0;
    for (node_ptr l = list; l != Nil && matches < limit; l = cdr(l), ++index) {
      if (check(env, car(l), index, check_arg)) continue;
      if (indexes_out != nullptr) indexes_out[matches] = index;
      ++matches;
      if (answer != nullptr) answer(env, car(l), index, answer_arg);
    }
  }
  if (indexes_out != nullptr) indexes_out[matches] = -1;
  return matches;
}

node_ptr Bmc_CheckFairnessListForPropositionalFormulae(MarvoEnv_ptr env, node_ptr list) {
  // Every formula of the list is looked at: the walk is told the list's
  // length, not its default limit, and the index text grows as it needs.
  const int length = llength(list);
  std::vector<int> offending(static_cast<std::size_t>(length) + 1, -1);
  const int count = Bmc_WffListMatchProperty(env, list, bmc_is_propositional_formula_aux, nullptr, length,
                                             offending.data(), nullptr, nullptr);
  std::string indexes;
  for (int i = 0; i < count; ++i) {
    if (i > 0) indexes.append(", ");
    indexes.append(std::to_string(offending[static_cast<std::size_t>(i)]));
  }

  // The valid formulas are prepended as they are found: reversed back into
  // their order at the end.
  node_ptr result = Nil;
  const int* cursor = offending.data();
  Bmc_WffListMatchProperty(env, list, bmc_check_if_wff_is_valid, &cursor, length, nullptr, bmc_add_valid_wff_to_list,
                           &result);
  result = reverse(result);

  auto opts = MarvoEnv_get_opts_handler(env);
  if (count > 0 && opt_verbose_level_gt(opts, 0)) {
    auto logger = MarvoEnv_get_logger(env);
    if (count == 1) {
      Logger_log(logger,
                 "Warning!\n  One offending fairness formula contains one or more temporal operators.\n"
                 "  The offending formula has been found at index [%s] into the fairness list.\n"
                 "  (The first formula is located at index zero.)\n"
                 "  The invalid formula will be ignored.\n",
                 indexes.c_str());
    } else {
      Logger_log(logger,
                 "Warning!\n  %d offending fairness formulae contain one or more temporal operators.\n"
                 "  The offending formulae have been found at indexes [%s] into the fairness list.\n"
                 "  (The first formula is located at index zero.)\n"
                 "  All invalid formulae will be ignored.\n",
                 count, indexes.c_str());
    }
  }
  return result;
}
