// Type nodes of the hybrid temporal logic: the event, constant and
// enumeration type kinds and the canonical forms that the translations use.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/hreltl/Hreltl_private.h"

// Supplies the type nodes of the logic and reduces declared types to a few canonical ones. The
// find functions ask the node manager for a node without children, so such a type is told by its
// kind alone. Canonization sends enumerations through the categorizer, which picks a type from the
// kinds of their values, and hands every result to the normalizer.
node_ptr Hreltl_find_event_type(NodeMgr_ptr nodes) { return NodeMgr_find_node(nodes, HRELTL_EVENT_TYPE, Nil, Nil); }

node_ptr Hreltl_find_continuous_type(NodeMgr_ptr nodes) { return NodeMgr_find_node(nodes, CONTINUOUS, Nil, Nil); }

node_ptr Hreltl_find_pure_symbol_enum_type(NodeMgr_ptr nodes) {
  return NodeMgr_find_node(nodes, HRELTL_PURE_SYMBOL_ENUM_TYPE, Nil, Nil);
}

node_ptr Hreltl_find_int_symbolic_enum_type(NodeMgr_ptr nodes) {
  return NodeMgr_find_node(nodes, HRELTL_INT_SYMBOLIC_ENUM_TYPE, Nil, Nil);
}

// Returns one of its two arguments or null, not a third type: REAL and CONTINUOUS give CONTINUOUS,
// but INT with a purely symbolic enumeration gives null, although the mixed enumeration type
// covers both. Equal types are settled first, so kinds missing from the table still match
// themselves.
node_ptr Hreltl_get_greater_type(node_ptr type1, node_ptr type2) {
  if (type1 == type2) return type1;
  if (type1 == Nil || type2 == Nil) return Nil;
  // Tries the pair both ways round, the wider candidate first.
  auto greater = [](node_ptr wide, node_ptr narrow) -> bool {
    const int w = node_get_type(wide);
    const int n = node_get_type(narrow);
    switch (w) {
      case CONTINUOUS:
        return n == INT || n == REAL;
      case REAL:
        return n == INT;
      case HRELTL_INT_SYMBOLIC_ENUM_TYPE:
        return n == INT || n == HRELTL_PURE_SYMBOL_ENUM_TYPE;
      default:
        return false;
    }
  };
  if (greater(type1, type2)) return type1;
  if (greater(type2, type1)) return type2;
  return Nil;
}

// Sorts by the values listed: {1, 2} is integer, {a, b} purely symbolic and {1, a} mixed. A body
// without values ends in the fatal call at the bottom.
node_ptr Hreltl_categorize_scalar_body(MarvoEnv_ptr env, node_ptr scalar) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  bool numbers = false;
  bool symbols = false;
  for (node_ptr l = scalar != Nil ? car(scalar) : Nil; l != Nil; l = cdr(l)) {
    node_ptr value = car(l);
    // A null value is mapped to 0, so its kind is not read from a null node.
    switch (value != Nil ? node_get_type(value) : 0) {
      case NUMBER:
        numbers = true;
        break;
      case ATOM:
      case DOT:
      case ARRAY:
      case BIT:
        symbols = true;
        break;
      case TRUE:
      case FALSE:
        // A user's enumeration: reported, not a stop of the process.
        ErrorMgr_rpterr_node(hreltl_errmgr(env), value,
                             "TYPE ERROR: a boolean constant cannot be a value of an enumeration: ");
      default: {
        auto* streams = MarvoEnv_get_stream_mgr(env);
        StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N\n", value);
        error_unreachable_code();
      }
    }
  }
  // The mixed case has to be tested first, as either single test would also hold for it.
  if (numbers && symbols) return Hreltl_find_int_symbolic_enum_type(nodes);
  if (numbers) return Node_find_integer_type(nodes);
  if (symbols) return Hreltl_find_pure_symbol_enum_type(nodes);
  error_unreachable_code();
}

node_ptr Hreltl_canonize_type(MarvoEnv_ptr env, node_ptr type) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr result = type;
  if (type != Nil) {
    switch (node_get_type(type)) {
      case TWODOTS:
        // The bounds are dropped: 0..7 becomes plain integer.
        result = Node_find_integer_type(nodes);
        break;
      case HRELTL_EVENT_TYPE:
        result = Node_find_boolean_type(nodes);
        break;
      case SCALAR:
        result = Hreltl_categorize_scalar_body(env, type);
        break;
      case HRELTL_CONSTANT_TYPE:
        result = Hreltl_find_pure_symbol_enum_type(nodes);
        break;
      default:
        break;
    }
  }
  // Null and the kinds not listed above arrive here unchanged.
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), result);
}
