// Step messages, the bound option and property selection of hybrid
// commands.
#include "hybrid/core/compile/brelan_cmd_utils.h"

#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/shell/trace/traceCmd.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/prop/BrelanProp.h"

namespace {

// Reports missing or repeated compile steps, reads the bound given with -k and turns the argument
// of a property option into a Prop_ptr. Both step errors take their text from one table, looked up
// by the step's bit. The combined property entry first checks the compile status, then hands the
// text to the parser by index, formula or name, and fills its two outputs after the last check.
// The two functions at the end keep a marker in the environment, where presence counts and the
// value does not.
struct StepMessages {
  int step;
  const char* missing;
  const char* done;
};

// The keys are single bits because a required step is also tested with & against the compile
// status. The lookup compares whole values, so a combined mask such as 1 | 2 = 3 matches no row.
constexpr StepMessages kSteps[] = {
    {1, "A model must be read before!\n", "A model has already been read!\n"},
    {2, "The network of hybrid processes must be built before!\n",
     "The network of hybrid processes has already been built!\n"},
    {4, "The network of (async) discrete processes must be built before!\n",
     "The (asynchronous) network of discrete processes has already been built!\n"},
    {16, "The network of (sync) discrete processes must be built before!\n",
     "The (synchronous) network of discrete processes has already been built!\n"},
    {32, "The discrete state machine must be built before!\n", "The discrete state machine has already been built!\n"},
};

const StepMessages& messages_of(int step) {
  for (const StepMessages& m : kSteps) {
    if (m.step == step) return m;
  }
  error_unreachable_code();
}

void print(MarvoEnv_ptr env, const char* text) { StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s\n", text); }

}  // namespace

void brelan_cmd_utils_missing_step_error(MarvoEnv_ptr env, int step) { print(env, messages_of(step).missing); }

void brelan_cmd_utils_already_performed_step_error(MarvoEnv_ptr env, int step) { print(env, messages_of(step).done); }

bool brelan_cmd_utils_read_bmc_bound(MarvoEnv_ptr env, int* bound, const char* text) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const std::string copy = text != nullptr ? text : "";
  int value = 0;
  // A null text has become an empty one by now, so both end here. *bound is written after the last
  // test only, so a refused argument leaves the caller's value alone.
  if (copy.empty() || util_str2int(copy.c_str(), &value) != 0) {
    StreamMgr_print_error(streams, "Number expected as argument of -k\n ");
    return false;
  }
  // Zero passes this test and is a valid bound; -1 is refused.
  if (value < 0) {
    StreamMgr_print_error(streams, "Positive Number expected as argument of -k\n ");
    return false;
  }
  *bound = value;
  return true;
}

Prop_ptr brelan_cmd_utils_parse_prop_numb_opt(MarvoEnv_ptr env, const char* text) {
  auto* db = BrelanProp_get_db_accessor(env);
  const int index = PropShell_get_prop_index_from_string(PROBLEM_DB_ACCESSOR(db), text);
  if (index < 0) return nullptr;
  return PropDbAccessor_get_prop_at_index(PROP_DB_ACCESSOR(db), index);
}

Prop_ptr brelan_cmd_utils_parse_prop_str_opt(MarvoEnv_ptr env, const char* text, PropType property_type) {
  auto* db = BrelanProp_get_db_accessor(env);
  // Unlike the lookups by index and by name, this one adds the parsed formula to the property
  // database.
  const int index = BrelanPropDbAccessor_prop_parse_and_add(db, MarvoEnv_get_symb_table(env), text, property_type, Nil);
  if (index < 0) return nullptr;
  return PropDbAccessor_get_prop_at_index(PROP_DB_ACCESSOR(db), index);
}

Prop_ptr brelan_cmd_utils_parse_prop_name_str_opt(MarvoEnv_ptr env, const char* text) {
  auto* db = PROP_DB_ACCESSOR(BrelanProp_get_db_accessor(env));
  const int index = PropDbAccessor_prop_parse_name(db, text);
  if (index < 0) return nullptr;
  return PropDbAccessor_get_prop_at_index(db, index);
}

int brelan_cmd_utils_parse_prop_opt(MarvoEnv_ptr env, PropType property_type, char option, const char* text,
                                    Prop_ptr* property, bool* already_set, int required_step) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  BrelanCompileStruct_ptr status = BrelanCompile_get_status(env);
  // With a status of 1 | 2 = 3, step 2 passes (3 & 2 = 2) and step 4 is refused (3 & 4 = 0). No
  // status at all counts as no step done.
  if (status == nullptr || (BrelanCompileStruct_get_status(status) & required_step) == 0) {
    brelan_cmd_utils_missing_step_error(env, required_step);
    return 0;
  }
  // Must precede the choice below, whose last branch would take any other letter for a name.
  if (option != 'n' && option != 'p' && option != 'P') error_unreachable_code();
  // Tested before the text is parsed, so that a second 'p' option does not add another formula to
  // the database.
  if (*already_set) {
    StreamMgr_print_error(streams, "A property to be checked has already be set!\n");
    return 0;
  }
  Prop_ptr p = option == 'n'   ? brelan_cmd_utils_parse_prop_numb_opt(env, text)
               : option == 'p' ? brelan_cmd_utils_parse_prop_str_opt(env, text, property_type)
                               : brelan_cmd_utils_parse_prop_name_str_opt(env, text);
  if (p == nullptr) {
    StreamMgr_print_error(streams, "No properties at the given index %s!\n", text);
    return 0;
  }
  // Prop_NoType accepts a property of any type. The outputs are still untouched here, so a refusal
  // does not use up the caller's one selection.
  if (property_type != Prop_NoType && Prop_get_type(p) != property_type) {
    StreamMgr_print_error(streams, "The selected property is not of the correct type!\n");
    return 0;
  }
  *property = p;
  *already_set = true;
  return 5;
}

void BrelanBmc_init(MarvoEnv_ptr env) {
  // The environment itself serves as the stored value, as a non-null marker. The guard lets a
  // repeated call pass without setting the key twice.
  if (!MarvoEnv_has_value(env, ENV_BRELAN_IS_BMC_INIT)) MarvoEnv_set_value(env, ENV_BRELAN_IS_BMC_INIT, env);
}

void BrelanBmc_quit(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, ENV_BRELAN_IS_BMC_INIT)) MarvoEnv_remove_value(env, ENV_BRELAN_IS_BMC_INIT);
}
