#include "checker/core/opt/opt_services.h"

#include <cstdlib>
#include <cstring>

#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/utils.h"

namespace opt_pending {

node_ptr sym_intern(MarvoEnv_ptr env, const char* text) {
  auto strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
  auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
  string_ptr s = UStringMgr_escape_string_for_atom(strings, text);
  return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(s), Nil);
}

namespace {
struct MethodName {
  int method;
  const char* name;
};
constexpr MethodName kMethods[] = {
    {0, "same"},           {1, ""},
    {2, "random"},         {3, "random_pivot"},
    {4, "sift"},           {5, "sift_converge"},
    {6, "symmetry_sift"},  {7, "symmetry_sift_converge"},
    {8, "window2"},        {9, "window3"},
    {10, "window4"},       {11, "window2_converge"},
    {12, "window3_converge"}, {13, "window4_converge"},
    {14, "group_sift"},    {15, "group_sift_converge"},
    {16, "annealing"},     {17, "genetic"},
    {18, "linear"},        {19, "linear_converge"},
    {21, "exact"},
};
}  // namespace

const char* DynOrderTypeConvertToString(int method) {
  for (const MethodName& m : kMethods) {
    if (m.method == method) return m.name;
  }
  std::fprintf(stderr, "Fatal error: file %s, line %d\n%s\n", __FILE__, __LINE__,
               "unrecognized method");
  std::abort();
}

int StringConvertToDynOrderType(const char* name) {
  if (name == nullptr) return 1;
  for (const MethodName& m : kMethods) {
    if (m.method != 1 && std::strcmp(m.name, name) == 0) return m.method;
  }
  return 1;
}

const char* Enc_vars_ord_to_string(int type) {
  switch (type) {
    case 0: return "inputs_before";
    case 1: return "inputs_after";
    case 2: return "topological";
    case 3: return "inputs_before_bi";
    case 4: return "inputs_after_bi";
    case 5: return "topological_bi";
    default: error_unreachable_code();
  }
}

const char* Enc_bdd_static_order_heuristics_to_string(int value) {
  switch (value) {
    case 0: return "none";
    case 1: return "basic";
    default: error_unreachable_code();
  }
}

const char* Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(int value) {
  switch (value) {
    case 0: return "EL_bwd";
    case 1: return "EL_fwd";
    default: return "Unknown";
  }
}

bool TracePkg_set_default_trace_plugin(void* trace_manager, int number) {
  const int plugins = 0;  // no trace manager registers plugins yet
  (void)trace_manager;
  if (number < 0) {
    std::fprintf(stderr, "Error: Not a proper plugin to show a trace \n");
    return false;
  }
  if (number > plugins + 1) {
    std::fprintf(stderr, "Error: Plugin %d is not currently available\n", number);
    return false;
  }
  return true;
}

}  // namespace opt_pending
