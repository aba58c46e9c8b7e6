/*
 * Checks assigned values against a range of allowed ones and converts between cons lists and the
 * other list types. The range check works in steps: the variable and its range are stored in the
 * environment, the mode may be set there too, and Utils_range_check then reads them back for each
 * value. The state therefore belongs to one environment and stays in force for later checks until
 * it is replaced.
 */
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/utils.h"

#define ENV_RANGE_CHECK_VAR "eucrv"
#define ENV_RANGE_CHECK_RANGE "eucrr"
#define ENV_RANGE_CHECK_IS_ERROR "eucrif"

namespace {

// Reports value when it may not be assigned to var.
void check_one(MarvoEnv_ptr env, node_ptr value, node_ptr var, node_ptr range, bool is_error) {
  // A failure node is left to Utils_failure_node_check and is not compared with the range.
  if (node_is_failure(value) || in_list(value, range)) return;
  // This call does not return, so the warning below is reached only in warning mode.
  if (is_error) ErrorMgr_range_error(MarvoEnv_get_error_mgr(env), value, var);
  ErrorMgr_range_warning(MarvoEnv_get_error_mgr(env), value, var);
}

}  // namespace

void Utils_set_data_for_range_check(MarvoEnv_ptr env, node_ptr var, node_ptr range) {
  MarvoEnv_set_value(env, ENV_RANGE_CHECK_VAR, var);
  MarvoEnv_set_value(env, ENV_RANGE_CHECK_RANGE, range);
}

void Utils_set_mode_for_range_check(MarvoEnv_ptr env, bool is_error) {
  MarvoEnv_set_flag(env, ENV_RANGE_CHECK_IS_ERROR, is_error);
}

void Utils_range_check(MarvoEnv_ptr env, node_ptr value) {
  node_ptr var = MarvoEnv_get_as<node_ptr>(env, ENV_RANGE_CHECK_VAR);
  node_ptr range = MarvoEnv_get_as<node_ptr>(env, ENV_RANGE_CHECK_RANGE);
  // A flag that was never set counts as error mode; its presence is tested before its value is
  // read.
  const bool is_error =
      !MarvoEnv_has_flag(env, ENV_RANGE_CHECK_IS_ERROR) || MarvoEnv_get_flag(env, ENV_RANGE_CHECK_IS_ERROR);
  // Nil is reported before node_get_type looks at the node.
  if (value == Nil) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Utils_range_check: n == Nil");
  if (node_get_type(value) == CONS) {
    for (node_ptr l = value; l != Nil; l = cdr(l)) check_one(env, car(l), var, range, is_error);
  } else {
    check_one(env, value, var, range, is_error);
  }
}

void Utils_failure_node_check(MarvoEnv_ptr env, node_ptr node) {
  if (node_is_failure(node)) ErrorMgr_report_failure_node(MarvoEnv_get_error_mgr(env), node);
}

bool Utils_is_in_range(node_ptr value, node_ptr range) {
  // Comes first, so even a list of values is out of an empty range.
  if (range == Nil) return false;
  if (value != Nil && node_get_type(value) == CONS) {
    for (node_ptr l = value; l != Nil; l = cdr(l)) {
      if (!in_list(car(l), range)) return false;
    }
    return true;
  }
  return in_list(value, range);
}

// Equal bounds pass: 3..3 is a valid range, 5..2 is not.
bool Utils_check_subrange(node_ptr range) { return node_get_int(cdr(range)) >= node_get_int(car(range)); }

bool Utils_check_subrange_not_negative(node_ptr range) {
  // Testing the lower bound is enough, since the upper one is at least as large.
  return node_get_int(car(range)) >= 0 && Utils_check_subrange(range);
}

node_ptr Utils_olist_to_nodelist(NodeMgr_ptr nodes, Olist_ptr list) {
  std::vector<node_ptr> elements;
  for (node_ptr element : Olist_range<node_ptr>(list)) {
    elements.push_back(element);
  }
  node_ptr result = Nil;
  // Consing puts an element in front, so the walk runs backwards: for a, b, c it adds c first and
  // a last, which keeps the order.
  for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
    result = NodeMgr_cons(nodes, *e, result);
  }
  return result;
}

Olist_ptr Utils_nodelist_to_olist(node_ptr list) {
  Olist_ptr result = Olist_create();
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    if (car(l) != Nil) Olist_append(result, car(l));
  }
  return result;
}

void Utils_FreeListOfLists(lsList list) {
  // The inner call gets no function for the elements, so only the list structure is released at
  // that level.
  lsDestroy(list, [](lsGeneric inner) { lsDestroy(static_cast<lsList>(inner), nullptr); });
}
