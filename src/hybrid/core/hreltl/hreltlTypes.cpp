// Type nodes of the hybrid temporal logic: the event, constant and
// enumeration type kinds, the canonical forms that the translations use,
// and the conversions between continuous and real types.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/hreltl/Hreltl_private.h"

namespace {

bool is_compound(int kind) { return kind == ARRAY_TYPE || kind == NFUNCTION_TYPE || kind == INTARRAY_TYPE; }

bool is_basic_kept(int kind) {
  switch (kind) {
    case BOOLEAN:
    case SCALAR:
    case TWODOTS:
    case UNSIGNED_WORD:
    case SIGNED_WORD:
    case INT:
    case REAL:
    case HRELTL_EVENT_TYPE:
      return true;
    default:
      return false;
  }
}

// The element part of a compound or word-array type.
node_ptr element_of(node_ptr type) { return node_get_type(type) == INTARRAY_TYPE ? car(type) : cdr(type); }

node_ptr to_real(NodeMgr_ptr nodes, node_ptr type);

// Parts of compound types: other types, argument lists, index ranges.
node_ptr part_to_real(NodeMgr_ptr nodes, node_ptr part) {
  if (part == Nil) return Nil;
  if (node_get_type(part) == CONS) {
    node_ptr head = part_to_real(nodes, car(part));
    node_ptr rest = part_to_real(nodes, cdr(part));
    return head == car(part) && rest == cdr(part) ? part : NodeMgr_find_node(nodes, CONS, head, rest);
  }
  return to_real(nodes, part);
}

node_ptr to_real(NodeMgr_ptr nodes, node_ptr type) {
  if (type == Nil) error_unreachable_code();
  const int kind = node_get_type(type);
  if (kind == CONTINUOUS) return Node_find_real_type(nodes);
  if (is_basic_kept(kind)) return type;
  if (is_compound(kind)) {
    node_ptr left = part_to_real(nodes, car(type));
    node_ptr right = part_to_real(nodes, cdr(type));
    if (left == car(type) && right == cdr(type)) return type;
    return NodeMgr_find_node(nodes, kind, left, right);
  }
  if (kind == WORDARRAY_TYPE) {
    node_ptr element = to_real(nodes, cdr(type));
    return element == cdr(type) ? type : NodeMgr_find_node(nodes, kind, car(type), element);
  }
  error_unreachable_code();
}

bool has_continuous(node_ptr part) {
  if (part == Nil) return false;
  const int kind = node_get_type(part);
  if (kind == CONTINUOUS) return true;
  if (kind == CONS || is_compound(kind)) return has_continuous(car(part)) || has_continuous(cdr(part));
  if (kind == WORDARRAY_TYPE) return has_continuous(cdr(part));
  if (is_basic_kept(kind) || kind == NUMBER) return false;
  error_unreachable_code();
}

}  // namespace

node_ptr Hreltl_find_event_type(NodeMgr_ptr nodes) { return NodeMgr_find_node(nodes, HRELTL_EVENT_TYPE, Nil, Nil); }

node_ptr Hreltl_find_continuous_type(NodeMgr_ptr nodes) { return NodeMgr_find_node(nodes, CONTINUOUS, Nil, Nil); }

node_ptr Hreltl_find_pure_symbol_enum_type(NodeMgr_ptr nodes) {
  return NodeMgr_find_node(nodes, HRELTL_PURE_SYMBOL_ENUM_TYPE, Nil, Nil);
}

node_ptr Hreltl_find_int_symbolic_enum_type(NodeMgr_ptr nodes) {
  return NodeMgr_find_node(nodes, HRELTL_INT_SYMBOLIC_ENUM_TYPE, Nil, Nil);
}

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

node_ptr Hreltl_categorize_scalar_body(MarvoEnv_ptr env, node_ptr scalar) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  bool numbers = false;
  bool symbols = false;
  for (node_ptr l = scalar != Nil ? car(scalar) : Nil; l != Nil; l = cdr(l)) {
    node_ptr value = car(l);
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
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), result);
}

node_ptr HreltlNodeSymbType_continuous2real(NodeMgr_ptr nodes, node_ptr type) { return to_real(nodes, type); }

bool HreltlNodeSymbType_contains_continuous(NodeMgr_ptr, node_ptr type) {
  if (type == Nil) error_unreachable_code();
  return has_continuous(type);
}

bool HreltlNodeSymbType_is_boolean(NodeMgr_ptr nodes, node_ptr type) {
  if (type == Nil) error_unreachable_code();
  const int kind = node_get_type(type);
  if (kind == BOOLEAN) return true;
  if (is_compound(kind) || kind == WORDARRAY_TYPE) return HreltlNodeSymbType_is_boolean(nodes, element_of(type));
  if (is_basic_kept(kind) || kind == CONTINUOUS) return false;
  error_unreachable_code();
}
