// The continuous type in the type nodes of hybrid declarations: where it
// occurs, its real counterpart, and the boolean types.
#include "hybrid/core/compile/brelan_type_nodes.h"

#include "checker/core/node/kinds.h"
#include "checker/core/utils/fatal.h"

namespace {

// Walks type nodes recursively to find the continuous type, to replace it with real, or to tell
// whether the innermost element type is boolean. The walks share the kind tests below, and a kind
// none of them knows ends in a fatal error. The rewriting hands back the very node it was given
// when nothing in it changed.
bool is_compound(int kind) { return kind == ARRAY_TYPE || kind == NFUNCTION_TYPE || kind == INTARRAY_TYPE; }

// CONTINUOUS is left out on purpose of this list, as each walk has its own answer for it.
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
  // Nil is allowed as a part, for instance at the end of a list, whereas to_real treats a Nil type
  // as fatal.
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
    // An array over 1..3 of continuous becomes a new node with the same range and a real element;
    // one of boolean comes back as the same pointer.
    if (left == car(type) && right == cdr(type)) return type;
    return NodeMgr_find_node(nodes, kind, left, right);
  }
  if (kind == WORDARRAY_TYPE) {
    // Only cdr holds a type here, so car is carried over unread.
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

node_ptr HreltlNodeSymbType_continuous2real(NodeMgr_ptr nodes, node_ptr type) { return to_real(nodes, type); }

bool HreltlNodeSymbType_contains_continuous(NodeMgr_ptr, node_ptr type) {
  if (type == Nil) error_unreachable_code();
  return has_continuous(type);
}

bool HreltlNodeSymbType_is_boolean(NodeMgr_ptr nodes, node_ptr type) {
  if (type == Nil) error_unreachable_code();
  const int kind = node_get_type(type);
  if (kind == BOOLEAN) return true;
  // An array counts as boolean when its elements do, at any depth: an array of arrays of boolean
  // gives true.
  if (is_compound(kind) || kind == WORDARRAY_TYPE) return HreltlNodeSymbType_is_boolean(nodes, element_of(type));
  if (is_basic_kept(kind) || kind == CONTINUOUS) return false;
  error_unreachable_code();
}
