// The wrapper's face towards variable reordering: method names, automatic
// reordering on and off, forced reordering, the package's parameters set
// from the "BDD." options, imposed orders and blocks of variables kept
// together.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/dd.h"
#include "checker/core/dd/dd_private.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"

namespace {

// Pairs a reordering method's number with its textual name. Number 1 has no entry in the table
// below: both converters treat it by hand, as the answer for an unknown name and as the empty
// name.
struct MethodName {
  int method;
  const char* name;
};

// In the order in which names are compared.
constexpr MethodName kMethods[] = {
    {2, "random"},
    {3, "random_pivot"},
    {4, "sift"},
    {5, "sift_converge"},
    {6, "symmetry_sift"},
    {7, "symmetry_sift_converge"},
    {8, "window2"},
    {9, "window3"},
    {10, "window4"},
    {11, "window2_converge"},
    {12, "window3_converge"},
    {13, "window4_converge"},
    {14, "group_sift"},
    {15, "group_sift_converge"},
    {16, "annealing"},
    {17, "genetic"},
    {21, "exact"},
    {18, "linear"},
    {19, "linear_converge"},
    {0, "same"},
};

// The position matters: entry i stands for action code i + 1, which both action converters and the
// switch in Dd_dynamic_var_ordering rely on. Reordering this list changes what each name does.
constexpr const char* kActions[] = {"disable_dyn_var_order", "enable_dyn_var_order", "force_dyn_var_order"};

// Without an options handler the answer is false, so callers log nothing in an environment that
// has no options.
bool verbose_above(DDMgr_ptr dd, int level) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(DDMgr_get_environment(dd));
  return opts != nullptr && opt_verbose_level_gt(opts, level);
}

}  // namespace

// An exact, case-sensitive search. "sift" gives 4 and "exact" gives 21, while a null or unlisted
// name gives 1 rather than an error, so a caller has to test for 1 to notice a bad name.
int StringConvertToDynOrderType(const char* name) {
  if (name == nullptr) return 1;
  for (const MethodName& m : kMethods) {
    if (std::strcmp(m.name, name) == 0) return m.method;
  }
  return 1;
}

// The inverse of StringConvertToDynOrderType for listed numbers. A number that is neither 1 nor in
// the table ends the process, so input from outside must be checked before it gets here.
const char* DynOrderTypeConvertToString(int method) {
  if (method == 1) return "";
  for (const MethodName& m : kMethods) {
    if (m.method == method) return m.name;
  }
  // abort() need not flush open streams, so pending normal output is pushed out first and appears
  // before the error text.
  std::fflush(stdout);
  std::fprintf(stderr, "Fatal error: file %s, line %d\n%s\n", __FILE__, __LINE__, "unrecognized method");
  std::abort();
}

int dd_reordering_status(DDMgr_ptr dd, int* method) { return Bdx_ReorderingStatus(dd->dd, method); }

// Gives the method whether or not automatic reordering is on, since the on/off status is dropped.
// Use dd_reordering_status when both are needed.
int dd_get_ordering_method(DDMgr_ptr dd) {
  int method = 0;
  (void)Bdx_ReorderingStatus(dd->dd, &method);
  return method;
}

// Runs one reordering at once with the given method. A result of 0 from the package counts as
// failure and goes to the error manager; other results are handed on unchanged.
int dd_reorder(DDMgr_ptr dd, int method, int minsize) {
  const int result = Bdx_ReduceHeap(dd->dd, method, minsize);
  if (result == 0) ErrorMgr_rpterr(dd_error_manager(dd), "%s", "dd_reorder: reordering of ADD/BDD fails.");
  return result;
}

// Carries out one of the three actions that Dd_action_str_to_enum yields. Switching on or off
// changes both the package and the options, so that the two agree afterwards; forcing a reordering
// leaves the options alone. The method argument is read by actions 2 and 3 only.
int Dd_dynamic_var_ordering(MarvoEnv_ptr env, DDMgr_ptr dd, int method, int action) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  switch (action) {
    case 1: {
      int current = 0;
      (void)dd_reordering_status(dd, &current);
      // The test is on the method reported, not on the on/off status. With method 1 neither the
      // package nor the options are touched.
      if (current == 1) {
        StreamMgr_print_output(streams, "Dynamic variable ordering is already disabled.\n");
      } else {
        StreamMgr_print_output(streams, "Dynamic variable ordering is disabled.\n");
        dd_autodyn_disable(dd);
        unset_dynamic_reorder(opts);
      }
      return 0;
    }
    case 2:
      dd_autodyn_enable(dd, method);
      set_reorder_method(opts, method);
      set_dynamic_reorder(opts);
      StreamMgr_print_output(streams, "Dynamic variable ordering is enabled ");
      // The name is looked up after the method has been enabled and stored, and an unlisted number
      // aborts in that lookup.
      StreamMgr_print_output(streams, "with method \"%s\".\n", DynOrderTypeConvertToString(method));
      return 0;
    case 3:
      StreamMgr_print_output(streams, "Dynamic variable ordering forced ");
      StreamMgr_print_output(streams, "with method %s....\n", DynOrderTypeConvertToString(method));
      // The last argument is the minsize handed to the package. A failure is reported inside
      // dd_reorder, so the result is not examined here.
      dd_reorder(dd, method, 10);
      return 0;
    default:
      // Codes outside 1 to 3 break the precondition. That includes the -1 Dd_action_str_to_enum
      // returns for an unknown name, which the caller must filter out.
      error_unreachable_code();
  }
}

// Returns the position in kActions plus one: "enable_dyn_var_order" is at index 1 and gives 2. A
// null or unknown name gives -1.
int Dd_action_str_to_enum(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < 3; i++) {
    if (std::strcmp(kActions[i], name) == 0) return i + 1;
  }
  return -1;
}

// Undoes the shift by one, so 3 reads kActions[2]. Other codes give null instead of reading
// outside the array.
const char* Dd_action_enum_to_str(int action) { return action >= 1 && action <= 3 ? kActions[action - 1] : nullptr; }

namespace {

// Selects how apply_parameter parses and range-checks a value, and which wording the warning about
// a refused value uses.
enum class ParamType { kUnsigned, kBool, kReal, kInteger };

const char* type_name(ParamType t) {
  switch (t) {
    case ParamType::kUnsigned:
      return "unsigned integer";
    case ParamType::kBool:
      return "(yes,no)";
    case ParamType::kReal:
      return "real";
    case ParamType::kInteger:
      return "integer";
  }
  return "";
}

// The name is the option's name without its "BDD." prefix and must match it exactly.
struct Param {
  const char* name;
  ParamType type;
};

// In the order they are applied: the default methods come before the
// switches that enable reordering with them.
constexpr Param kParams[] = {
    {"Default BDD reordering method", ParamType::kInteger},
    {"Default ZDD reordering method", ParamType::kInteger},
    {"Hard limit for cache size", ParamType::kUnsigned},
    {"Cache hit threshold for resizing", ParamType::kUnsigned},
    {"Garbage collection enabled", ParamType::kBool},
    {"Limit for fast unique table growth", ParamType::kUnsigned},
    {"Maximum number of variables sifted per reordering", ParamType::kUnsigned},
    {"Maximum number of variable swaps per reordering", ParamType::kUnsigned},
    {"Maximum growth while sifting a variable", ParamType::kReal},
    {"Dynamic reordering of BDDs enabled", ParamType::kBool},
    {"Dynamic reordering of ZDDs enabled", ParamType::kBool},
    {"Realignment of ZDDs to BDDs enabled", ParamType::kBool},
    {"Realignment of BDDs to ZDDs enabled", ParamType::kBool},
    {"Dead nodes counted in triggering reordering", ParamType::kBool},
    {"Group checking criterion", ParamType::kInteger},
    {"Recombination threshold", ParamType::kInteger},
    {"Symmetry violation threshold", ParamType::kInteger},
    {"Arc violation threshold", ParamType::kInteger},
    {"GA population size", ParamType::kInteger},
    {"Number of crossovers for GA", ParamType::kInteger},
};

// Base-10 reading of the whole text (an empty text reads as 0).
bool read_long(const char* text, long* out) {
  char* end = nullptr;
  // strtol sets errno on a range error but does not clear it on success, so a stale value from an
  // earlier call would make a good number look refused.
  errno = 0;
  *out = std::strtol(text, &end, 10);
  // Both conditions are needed: "12x" stops at the x and is refused by the first, while a number
  // too large for long is consumed whole and is caught by the second.
  return *end == '\0' && errno == 0;
}

bool read_double(const char* text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text, &end);
  return *end == '\0';
}

// Applies one parameter; false when its value is refused.
bool apply_parameter(BdxManager* mgr, const std::string& name, ParamType type, const char* value, int* bdd_method,
                     int* zdd_method) {
  long n = 0;
  double d = 0;
  switch (type) {
    case ParamType::kBool: {
      const bool yes = std::strcmp(value, "yes") == 0;
      // Only the exact words "yes" and "no" are accepted. Other text is refused before the manager
      // is touched.
      if (!yes && std::strcmp(value, "no") != 0) return false;
      if (name == "Garbage collection enabled") {
        yes ? Bdx_EnableGarbageCollection(mgr) : Bdx_DisableGarbageCollection(mgr);
      } else if (name == "Dynamic reordering of BDDs enabled") {
        // Uses the method remembered from "Default BDD reordering method", which kParams places
        // earlier. With that set to 14, a "yes" here enables method 14; without it the method is
        // 0.
        yes ? Bdx_AutodynEnable(mgr, *bdd_method) : Bdx_AutodynDisable(mgr);
      } else if (name == "Dynamic reordering of ZDDs enabled") {
        yes ? Bdx_AutodynEnableZdd(mgr, *zdd_method) : Bdx_AutodynDisableZdd(mgr);
      } else if (name == "Realignment of ZDDs to BDDs enabled") {
        yes ? Bdx_zddRealignEnable(mgr) : Bdx_zddRealignDisable(mgr);
      } else if (name == "Realignment of BDDs to ZDDs enabled") {
        yes ? Bdx_bddRealignEnable(mgr) : Bdx_bddRealignDisable(mgr);
      } else {
        // Takes the one remaining boolean name, the counting of dead nodes. A new kBool entry in
        // kParams needs its own branch above, or it would silently end up here.
        yes ? Bdx_TurnOnCountDead(mgr) : Bdx_TurnOffCountDead(mgr);
      }
      return true;
    }
    // The table holds a single real parameter, so the name is not tested.
    case ParamType::kReal:
      if (!read_double(value, &d)) return false;
      Bdx_SetMaxGrowth(mgr, d);
      return true;
    case ParamType::kUnsigned: {
      // The range is checked before the cast, which would otherwise turn -1 into 4294967295, the
      // largest 32-bit unsigned value.
      if (!read_long(value, &n) || n < 0 || n > 4294967295L) return false;
      const auto u = static_cast<unsigned int>(n);
      if (name == "Hard limit for cache size")
        Bdx_SetMaxCacheHard(mgr, u);
      else if (name == "Cache hit threshold for resizing")
        Bdx_SetMinHit(mgr, u);
      else if (name == "Limit for fast unique table growth")
        Bdx_SetLooseUpTo(mgr, u);
      else if (name == "Maximum number of variables sifted per reordering")
        Bdx_SetSiftMaxVar(mgr, static_cast<int>(u));
      else
        Bdx_SetSiftMaxSwap(mgr, static_cast<int>(u));
      return true;
    }
    case ParamType::kInteger: {
      // long can be wider than int, so a value that does not fit is refused here instead of being
      // changed by the narrowing below.
      if (!read_long(value, &n) || n < INT_MIN || n > INT_MAX) return false;
      const int v = static_cast<int>(n);
      if (name == "Default BDD reordering method") {
        // A refused method is not remembered: switching reordering on later
        // must never hand the package a method it does not know.
        if (v < 0 || v > BDX_REORDER_EXACT) return false;
        *bdd_method = v;
        // If reordering is already on, enabling it again makes the new method take effect at once.
        // If it is off, the method is only remembered for the later switch.
        int on = Bdx_ReorderingStatus(mgr, nullptr);
        if (on) Bdx_AutodynEnable(mgr, v);
      } else if (name == "Default ZDD reordering method") {
        if (v < 0 || v > BDX_REORDER_EXACT) return false;
        *zdd_method = v;
        // Same rule as for BDDs, but ZDD reordering has its own status and its own remembered
        // method.
        if (Bdx_ReorderingStatusZdd(mgr, nullptr)) Bdx_AutodynEnableZdd(mgr, v);
      } else if (name == "Group checking criterion")
        Bdx_SetGroupcheck(mgr, v);
      else if (name == "Recombination threshold")
        Bdx_SetRecomb(mgr, v);
      else if (name == "Symmetry violation threshold")
        Bdx_SetSymmviolation(mgr, v);
      else if (name == "Arc violation threshold")
        Bdx_SetArcviolation(mgr, v);
      else if (name == "GA population size")
        Bdx_SetPopulationSize(mgr, v);
      else
        Bdx_SetNumberXovers(mgr, v);
      return true;
    }
  }
  return false;
}

}  // namespace

// Collects the options, applies the known ones, then warns about unknown names. Bad values and
// unknown names only produce warnings on the stream, and the result is 1 in either case.
int dd_set_parameters(DDMgr_ptr dd, OptsHandler_ptr opts, std::FILE* stream) {
  // The "BDD." options with their values, in the registry's order.
  std::vector<std::pair<std::string, std::string>> params;
  char* name = nullptr;
  char* value = nullptr;
  OPTS_FOREACH_OPTION(opts, &name, &value) {
    // Skipping four characters turns "BDD.Arc violation threshold" into "Arc violation threshold".
    // A null value becomes empty text because a std::string cannot be built from null.
    if (name != nullptr && std::strncmp(name, "BDD.", 4) == 0)
      params.emplace_back(name + 4, value != nullptr ? value : "");
  }
  // These live across the whole loop so that a method read by one parameter reaches the switch
  // that is applied later.
  int bdd_method = 0;
  int zdd_method = 0;
  // The table drives the outer loop, so parameters are applied in kParams order whatever order the
  // options were registered in. Swapping the loops would let a switch run before its default
  // method is known.
  for (const Param& p : kParams) {
    for (const auto& [param, text] : params) {
      if (param != p.name) continue;
      if (!apply_parameter(dd->dd, param, p.type, text.c_str(), &bdd_method, &zdd_method)) {
        std::fprintf(stream, "Warning: In parameter \"%s\"\n", param.c_str());
        std::fprintf(stream, "Illegal type detected. %s expected\n", type_name(p.type));
      }
    }
  }
  for (const auto& [param, text] : params) {
    bool known = false;
    for (const Param& p : kParams) known = known || param == p.name;
    if (!known) {
      std::fprintf(stream, "Warning: Parameter %s not recognized.", param.c_str());
      std::fprintf(stream, " Ignored.\n");
    }
  }
  return 1;
}

// Warnings and the optional statistics share the environment's output stream, with the statistics
// printed after the parameters have been applied.
int Dd_set_bdd_parameters(MarvoEnv_ptr env, DDMgr_ptr dd, bool show) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* out = StreamMgr_get_output_stream(streams);
  dd_set_parameters(dd, MarvoEnv_get_opts_handler(env), out);
  if (show) dd_print_stats(env, dd, out);
  return 0;
}

int dd_set_order(DDMgr_ptr dd, int* permutation) { return Bdx_ShuffleHeap(dd->dd, permutation); }

MtrNode* dd_new_var_block(DDMgr_ptr dd, int first_index, int size) {
  // The constant index denotes no variable that could be grouped, so the caller gets null without
  // an error report.
  if (first_index == static_cast<int>(BDX_CONST_INDEX)) return nullptr;
  MtrNode* group =
      Bdx_MakeTreeNode(dd->dd, static_cast<unsigned int>(first_index), static_cast<unsigned int>(size), MTR_FIXED);
  // Must come before the logging, which reads the fields of the group.
  if (group == nullptr) ErrorMgr_rpterr(dd_error_manager(dd), "%s", "dd_new_var_block: group = NULL");
  if (verbose_above(dd, 5)) {
    Logger_log(MarvoEnv_get_logger(DDMgr_get_environment(dd)), "dd_new_var_block: low=%d, idx=%d, size=%d\n",
               static_cast<int>(group->low), static_cast<int>(group->index), static_cast<int>(group->size));
  }
  return group;
}

int dd_free_var_block(DDMgr_ptr dd, MtrNode* group) {
  // Logged before the group is dissolved, because its fields must not be read afterwards.
  if (verbose_above(dd, 5)) {
    Logger_log(MarvoEnv_get_logger(DDMgr_get_environment(dd)), "dd_free_var_block: low=%d, idx=%d, size=%d\n",
               static_cast<int>(group->low), static_cast<int>(group->index), static_cast<int>(group->size));
  }
  // Turns the package's pointer result into 0 for success and 1 for failure, the reverse of
  // dd_reorder, where 0 means failure.
  return Mtr_DissolveGroup(group) != nullptr ? 0 : 1;
}
