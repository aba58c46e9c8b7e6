// The specification of the implementation checks' second environment.
#include "tool/core/TeldEnvUtils.h"

#include "checker/core/node/node.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/TeldCompile.h"
#include "tool/core/parser/TeldParser.h"

namespace {

// The same expression rebuilt in to: atoms get to's own strings. Stands in
// for the extension layer's node porting until that layer is there.
node_ptr teld_env_port_node(MarvoEnv_ptr to, node_ptr n) {
  // Nil is the same in both environments and ends the recursion.
  if (n == Nil) return Nil;
  auto* nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(to, ENV_NODE_MGR));
  switch (node_get_type(n)) {
    case ATOM: {
      auto* strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(to, ENV_STRING_MGR));
      // The text is looked up again in the target's string manager, since a string pointer of the
      // first environment must not end up in a node of the second.
      const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
      return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
    }
    // The car of a number is its value and not a child node, so it is copied and not ported.
    case NUMBER: return NodeMgr_find_node(nodes, NUMBER, car(n), Nil);
    default:
      // Children are ported before their parent: DOT(a, 3) becomes a DOT of the target's own a and
      // its own 3.
      return NodeMgr_find_node(nodes, node_get_type(n), teld_env_port_node(to, car(n)), teld_env_port_node(to, cdr(n)));
  }
}

[[noreturn]] void teld_env_abort(MarvoEnv_ptr env, const char* message) {
  // The text goes through "%s", so a percent sign in it is not read as a format.
  StreamMgr_print_error(static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER)), "%s", message);
  ErrorMgr_marvo_exit(static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
}

}  // namespace

TeldSpec_ptr TeldEnvUtils_create_and_setup_teld_for_impl(MarvoEnv_ptr first, MarvoEnv_ptr second,
                                                         TeldSpec_ptr first_spec) {
  auto* state = static_cast<TeldCmdState_ptr>(MarvoEnv_get_value(first, TELD_CMD_STATE_KEY));
  // A missing command state is treated like a missing file name.
  const char* file = state != nullptr ? TeldCmdState_get_qct_model(state) : nullptr;
  // Standard input cannot be read a second time.
  if (file == nullptr) teld_env_abort(first, "The contract specification must be read from a file\n");
  TeldSpec_ptr spec = TeldSpec_create(second);
  if (TeldParser_ReadQCTFromFile(second, file, 0) != 0) {
    // teld_env_abort does not return, so the specification has to be released before it.
    TeldSpec_destroy(spec);
    teld_env_abort(first, "Error in reading the contract specification for the implementation checks\n");
  }
  // The returned pointer replaces spec, and null reports a failed compilation.
  spec = TeldCompile_compile(spec, teld_parsed);
  if (spec == nullptr) {
    teld_env_abort(first, "Error in compiling the contract specification for the implementation checks\n");
  }
  TeldSpec_normalize(spec);
  if (first_spec != nullptr && TeldSpec_get_time_port(first_spec) != Nil) {
    // The time port's nodes come from the first environment, so they are rebuilt in second before
    // being set.
    TeldSpec_set_time_port(spec, teld_env_port_node(second, TeldSpec_get_time_port(first_spec)));
  }
  return spec;
}
