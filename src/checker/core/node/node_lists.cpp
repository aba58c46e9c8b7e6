// Kind predicates, type nodes and the cons-list operations.
#include "checker/core/node/node.h"

// Classifies nodes by their kind, supplies the shared type nodes and implements the cons-list
// operations. The predicates look at the root node alone. List functions that take no manager work
// on the given cells, and append and reverse relink them; those that take one make new cells, or
// release old ones. Elements are shared, never copied or freed.
bool node_is_failure(node_ptr n) { return node_get_type(n) == FAILURE; }

// ATOM is not listed, so an ATOM node answers false here and true in Node_is_symbol.
bool node_is_leaf(node_ptr n) {
  switch (node_get_type(n)) {
    case FAILURE:
    case FALSE:
    case TRUE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TIME:
      return true;
    default:
      return false;
  }
}

bool Node_is_symbol(node_ptr n) {
  switch (node_get_type(n)) {
    case ARRAY:
    case ATOM:
    case DOT:
    case BIT:
      return true;
    default:
      return false;
  }
}

bool Node_is_relation(node_ptr n) {
  switch (node_get_type(n)) {
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
      return true;
    default:
      return false;
  }
}

// A kind missing from this list counts as not temporal, so a new temporal operator has to be added
// here.
bool Node_is_temporal_op(node_ptr n) {
  switch (node_get_type(n)) {
    case EU:
    case AU:
    case EBU:
    case ABU:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case SINCE:
    case BOUNDED_S:
    case UNTIL:
    case BOUNDED_U:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      return true;
    default:
      return false;
  }
}

// Type nodes are found nodes, so repeated requests to one manager give the same pointer and types
// can be compared with ==.
node_ptr Node_find_boolean_type(NodeMgr_ptr mgr) { return NodeMgr_find_node(mgr, BOOLEAN, Nil, Nil); }
node_ptr Node_find_integer_type(NodeMgr_ptr mgr) { return NodeMgr_find_node(mgr, INT, Nil, Nil); }
node_ptr Node_find_real_type(NodeMgr_ptr mgr) { return NodeMgr_find_node(mgr, REAL, Nil, Nil); }
node_ptr Node_find_clock_type(NodeMgr_ptr mgr) { return NodeMgr_find_node(mgr, CLOCK, Nil, Nil); }
// The error type is null, so test for it before asking for a type's kind.
node_ptr Node_find_error_type(NodeMgr_ptr) { return Nil; }

int llength(node_ptr l) {
  int n = 0;
  for (; l != Nil; l = cdr(l)) ++n;
  return n;
}

// Compares pointers, not contents: a fresh node equal to e in kind and children is not a match.
bool in_list(node_ptr e, node_ptr l) {
  for (; l != Nil; l = cdr(l)) {
    if (car(l) == e) return true;
  }
  return false;
}

// The list must not be empty, since its first cell is read at once.
node_ptr last(node_ptr l) {
  while (cdr(l) != Nil) l = cdr(l);
  return car(l);
}

node_ptr Node_conslist_add(NodeMgr_ptr mgr, node_ptr l, node_ptr e) { return NodeMgr_cons(mgr, e, l); }

bool Node_is_conslist(node_ptr n) {
  for (; n != Nil; n = cdr(n)) {
    // The kind is tested before the right child is followed, because in a leaf that word may be no
    // node.
    if (node_get_type(n) != CONS) return false;
  }
  return true;
}

// Relinks the last cell of l1, so l1 must consist of fresh cells and the result shares the cells
// of l2. Use the returned head, which is l2 when l1 is empty. Passing one list as both arguments
// would close it into a ring.
node_ptr append(node_ptr l1, node_ptr l2) {
  if (l1 == Nil) return l2;
  node_ptr c = l1;
  while (cdr(c) != Nil) c = cdr(c);
  setcdr(c, l2);
  return l1;
}

node_ptr reverse(node_ptr l) {
  node_ptr result = Nil;
  while (l != Nil) {
    // Saved first, because the next line overwrites the link. For (a b c) the result grows as (a),
    // (b a), (c b a).
    node_ptr next = cdr(l);
    setcdr(l, result);
    result = l;
    l = next;
  }
  return result;
}

// Builds a new list front to back through a tail pointer.
namespace {
// Keeps the order of the pushes without walking the list again. With no push, head stays null,
// which is the empty list.
struct ListBuilder {
  NodeMgr_ptr mgr;
  node_ptr head = Nil;
  node_ptr tail = Nil;
  explicit ListBuilder(NodeMgr_ptr m) : mgr(m) {}
  void push(node_ptr e) {
    node_ptr cell = NodeMgr_cons(mgr, e, Nil);
    if (tail == Nil) {
      head = cell;
    } else {
      setcdr(tail, cell);
    }
    tail = cell;
  }
};
}  // namespace

node_ptr copy_list(NodeMgr_ptr mgr, node_ptr l) {
  ListBuilder b(mgr);
  for (; l != Nil; l = cdr(l)) b.push(car(l));
  return b.head;
}

node_ptr append_ns(NodeMgr_ptr mgr, node_ptr l1, node_ptr l2) {
  ListBuilder b(mgr);
  for (; l1 != Nil; l1 = cdr(l1)) b.push(car(l1));
  for (; l2 != Nil; l2 = cdr(l2)) b.push(car(l2));
  return b.head;
}

node_ptr reverse_ns(NodeMgr_ptr mgr, node_ptr l) {
  node_ptr result = Nil;
  for (; l != Nil; l = cdr(l)) result = NodeMgr_cons(mgr, car(l), result);
  return result;
}

node_ptr map(NodeMgr_ptr mgr, NPFN fn, node_ptr l) {
  ListBuilder b(mgr);
  for (; l != Nil; l = cdr(l)) b.push(fn(car(l)));
  return b.head;
}

node_ptr map_param(NodeMgr_ptr mgr, NPFCVT fn, node_ptr l, void* param) {
  ListBuilder b(mgr);
  for (; l != Nil; l = cdr(l)) b.push(fn(car(l), param));
  return b.head;
}

// The length of l1 decides: l2 must be at least as long, and its surplus elements are ignored.
node_ptr map2(NodeMgr_ptr mgr, NPFNN fn, node_ptr l1, node_ptr l2) {
  ListBuilder b(mgr);
  for (; l1 != Nil; l1 = cdr(l1), l2 = cdr(l2)) b.push(fn(car(l1), car(l2)));
  return b.head;
}

void walk(VPFN fn, node_ptr l) {
  // The rest is read after fn returns, so fn must not release the cell it is called for.
  for (; l != Nil; l = cdr(l)) fn(car(l));
}

// Positions count from 1: (a b c d) gives (a c) here and (b d) in even_elements.
node_ptr odd_elements(NodeMgr_ptr mgr, node_ptr l) {
  ListBuilder b(mgr);
  for (bool take = true; l != Nil; l = cdr(l), take = !take) {
    if (take) b.push(car(l));
  }
  return b.head;
}

node_ptr even_elements(NodeMgr_ptr mgr, node_ptr l) {
  ListBuilder b(mgr);
  for (bool take = false; l != Nil; l = cdr(l), take = !take) {
    if (take) b.push(car(l));
  }
  return b.head;
}

// The first list names what is taken out of the second: set (b) and l (a b c b) give (a c).
node_ptr node_subtract(NodeMgr_ptr mgr, node_ptr set, node_ptr l) {
  ListBuilder b(mgr);
  for (; l != Nil; l = cdr(l)) {
    if (!in_list(car(l), set)) b.push(car(l));
  }
  return b.head;
}

// Uses up l: every cell goes to NodeMgr_free_node, kept element or not, and each occurrence of e
// is dropped. Callers must continue with the result.
node_ptr Node_conslist_remove(NodeMgr_ptr mgr, node_ptr l, node_ptr e) {
  ListBuilder b(mgr);
  while (l != Nil) {
    node_ptr next = cdr(l);
    if (car(l) != e) b.push(car(l));
    NodeMgr_free_node(mgr, l);
    l = next;
  }
  return b.head;
}

void free_list(NodeMgr_ptr mgr, node_ptr l) {
  while (l != Nil) {
    // Read before the cell is released, as its contents cannot be relied on afterwards.
    node_ptr next = cdr(l);
    NodeMgr_free_node(mgr, l);
    l = next;
  }
}
