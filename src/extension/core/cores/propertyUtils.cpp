// Formula trees of core extraction built from LTL expressions, and the
// expressions rebuilt from them.
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/cores/cores.h"

namespace {

// Every node made while a tree is built; a report unwinding through the
// build destroys them, so that a refused formula leaves nothing behind.
struct CoresBuild {
  // A parent stands before its children here, because cores_new_node appends a node as soon as it
  // is created and the recursion into the operands comes later.
  std::vector<Cnode_ptr> made;
  // Null when the caller wants no literals registered; the destructor then has nothing to take
  // out.
  PolarityMap_ptr map = nullptr;
  // Set as the last step of a build that succeeded. From then on the nodes belong to the tree
  // handed to the caller, and the destructor must leave them alone.
  bool done = false;
  ~CoresBuild() {
    if (done) return;
    for (Cnode_ptr n : made) {
      // The removal has to come before the destroy: both the literal test and the map still need a
      // live node.
      if (map != nullptr && Cnode_is_literal(n)) PolarityMap_remove(map, n);
      Cnode_destroy(n);
    }
  }
};

// The build under way on this thread, null outside one. When property_utils_process_rec is called
// without a build, its nodes are listed nowhere and a report does not destroy them.
thread_local CoresBuild* cores_current_build = nullptr;

// The fixed text that becomes a node's value. Null means the kind has none: ATOM and NUMBER take
// theirs from the expression, and property_utils_process_rec reports any other kind. A new
// operator needs an entry here, and one in cores_children too unless it has two operands.
const char* cores_operator_text(int kind) {
  switch (kind) {
    case ARRAY:
      return "[]";
    case FALSE:
      return "FALSE";
    case TRUE:
      return "TRUE";
    case CASE:
      return "case";
    case COLON:
      return ":";
    case IFTHENELSE:
      return "?";
    case IMPLIES:
      return "->";
    case IFF:
      return "<->";
    case OR:
      return "|";
    case XOR:
      return "xor";
    case XNOR:
      return "xnor";
    case AND:
      return "&";
    case NOT:
      return "!";
    case OP_NEXT:
      return "X";
    case OP_GLOBAL:
      return "G";
    case OP_FUTURE:
      return "F";
    case UNTIL:
      return "U";
    case RELEASES:
      return "V";
    case EQUAL:
      return "=";
    case NOTEQUAL:
      return "!=";
    case LT:
      return "<";
    case GT:
      return ">";
    case LE:
      return "<=";
    case GE:
      return ">=";
    case DOT:
      return ".";
    case LSHIFT:
      return "<<";
    case RSHIFT:
      return ">>";
    default:
      return nullptr;
  }
}

// 0: no children, 1: the left one, 2: both.
int cores_children(int kind) {
  // An unlisted kind counts as binary, DOT and CASE included. An operand that is Nil does no harm,
  // since the recursion turns it into a null child of size 0.
  switch (kind) {
    case FALSE:
    case TRUE:
    case ATOM:
    case NUMBER:
      return 0;
    case NOT:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
      return 1;
    default:
      return 2;
  }
}

// Makes a node that knows its parent but is not yet linked from it; the caller does that with
// Cnode_set_left or Cnode_set_right. The original is the expression passed in, so the OR made for
// an expanded a -> b still points at the implication.
Cnode_ptr cores_new_node(MarvoEnv_ptr env, node_ptr expr, int kind, Cnode_ptr parent, int side) {
  Cnode_ptr n = Cnode_create(env);
  if (cores_current_build != nullptr) cores_current_build->made.push_back(n);
  Cnode_set_type(n, kind);
  Cnode_set_original(n, expr);
  Cnode_set_parent(n, parent);
  Cnode_update_polarity(parent, n, side);
  return n;
}

int cores_size_of(Cnode_ptr n) { return n == nullptr ? 0 : Cnode_get_size(n); }

}  // namespace

// Builds a -> b as !a | b. The negation is a new expression sent through the recursion, so it gets
// a NOT node of its own: with two atoms the size is 1 + 2 + 1 = 4, against 3 for the implication
// kept as it is.
Cnode_ptr property_utils_process_implies(MarvoEnv_ptr env, node_ptr expr, Cnode_ptr parent, int side,
                                         PolarityMap_ptr map, bool expand_equivalences, bool expand_implications) {
  Cnode_ptr n = cores_new_node(env, expr, OR, parent, side);
  Cnode_set_value(n, "|");
  node_ptr negated = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NOT, car(expr), Nil);
  Cnode_set_left(
      n, property_utils_process_rec(env, negated, n, CNODE_SIDE_LEFT, map, expand_equivalences, expand_implications));
  Cnode_set_right(n, property_utils_process_rec(env, cdr(expr), n, CNODE_SIDE_RIGHT, map, expand_equivalences,
                                                expand_implications));
  Cnode_set_size(n, 1 + cores_size_of(Cnode_get_left(n)) + cores_size_of(Cnode_get_right(n)));
  return n;
}

// Types and polarity go down the tree, as a node is made before its operands; sizes come up, as
// each is summed once both subtrees are finished.
Cnode_ptr property_utils_process_rec(MarvoEnv_ptr env, node_ptr expr, Cnode_ptr parent, int side, PolarityMap_ptr map,
                                     bool expand_equivalences, bool expand_implications) {
  if (expr == Nil) return nullptr;
  const int kind = node_get_type(expr);
  switch (kind) {
    case SINCE:
    case TRIGGERED:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Past operators not handled\n");
    case IMPLIES:
      if (expand_implications) {
        return property_utils_process_implies(env, expr, parent, side, map, expand_equivalences, expand_implications);
      }
      break;
    case IFF:
      // Turns a <-> b into (a -> b) & (b -> a). The implications pass through the recursion again,
      // so expand_implications decides their shape: for two atoms the size is 1 + 3 + 3 = 7 with
      // them kept and 1 + 4 + 4 = 9 with them expanded.
      if (expand_equivalences) {
        // Both operands are built twice, once under each implication.
        NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
        Cnode_ptr n = cores_new_node(env, expr, AND, parent, side);
        Cnode_set_value(n, "&");
        node_ptr forth = NodeMgr_find_node(nodes, IMPLIES, car(expr), cdr(expr));
        node_ptr back = NodeMgr_find_node(nodes, IMPLIES, cdr(expr), car(expr));
        Cnode_set_left(n, property_utils_process_rec(env, forth, n, CNODE_SIDE_LEFT, map, expand_equivalences,
                                                     expand_implications));
        Cnode_set_right(n, property_utils_process_rec(env, back, n, CNODE_SIDE_RIGHT, map, expand_equivalences,
                                                      expand_implications));
        Cnode_set_size(n, 1 + cores_size_of(Cnode_get_left(n)) + cores_size_of(Cnode_get_right(n)));
        return n;
      }
      break;
    default:
      break;
  }

  std::string text;
  if (kind == ATOM) {
    text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(expr)));
  } else if (kind == NUMBER) {
    text = std::to_string(NODE_TO_INT(car(expr)));
  } else if (const char* op = cores_operator_text(kind)) {
    text = op;
  } else {
    // A CONTEXT below the root ends here, for example. This node does not exist yet, but its
    // ancestors do, and CoresBuild destroys them while the report unwinds.
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Unhandled operator: %d\n", kind);
  }
  // The type must be set before the operands are built, because each child asks whether its parent
  // is a literal.
  Cnode_ptr n = cores_new_node(env, expr, kind, parent, side);
  Cnode_set_value(n, text.c_str());
  // The parts of a dotted name are no literals of their own: replacing
  // one would leave a name that resolves to nothing.
  if (map != nullptr && Cnode_is_literal(n) && (parent == nullptr || !Cnode_is_literal(parent))) {
    PolarityMap_add(map, n);
  }
  const int children = cores_children(kind);
  if (children >= 1) {
    Cnode_set_left(n, property_utils_process_rec(env, car(expr), n, CNODE_SIDE_LEFT, map, expand_equivalences,
                                                 expand_implications));
  }
  if (children == 2) {
    Cnode_set_right(n, property_utils_process_rec(env, cdr(expr), n, CNODE_SIDE_RIGHT, map, expand_equivalences,
                                                  expand_implications));
  }
  Cnode_set_size(n, 1 + cores_size_of(Cnode_get_left(n)) + cores_size_of(Cnode_get_right(n)));
  return n;
}

Cnode_ptr property_utils_build_cformula(MarvoEnv_ptr env, node_ptr expr, PolarityMap_ptr map, bool expand_equivalences,
                                        bool expand_implications) {
  // Only one wrapper at the root is taken off.
  if (expr != Nil && node_get_type(expr) == CONTEXT) expr = cdr(expr);
  if (expr == Nil) return nullptr;
  CoresBuild build;
  build.map = map;
  // Kept so that a build started inside another gives the outer one its place back. Restore is
  // declared after build and so runs first: the pointer no longer names this build when its nodes
  // are destroyed.
  CoresBuild* outer = cores_current_build;
  cores_current_build = &build;
  struct Restore {
    CoresBuild* outer;
    ~Restore() { cores_current_build = outer; }
  } restore{outer};
  Cnode_ptr root =
      property_utils_process_rec(env, expr, nullptr, CNODE_SIDE_ROOT, map, expand_equivalences, expand_implications);
  build.done = true;
  return root;
}

// Works bottom up from the types and values of the nodes, not from their stored originals, so an
// expanded implication comes back as a disjunction.
node_ptr property_utils_build_sexpr(Cnode_ptr node) {
  if (node == nullptr) return Nil;
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(node);
  auto* exprs = MarvoEnv_get_expr_mgr(env);
  auto* st = MarvoEnv_get_symb_table(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const int kind = Cnode_get_type(node);
  switch (kind) {
    case TRUE:
      return ExprMgr_true(exprs);
    case FALSE:
      return ExprMgr_false(exprs);
    case ATOM:
      return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(Cnode_get_value(node)), Nil);
    case NUMBER:
      return NodeMgr_find_node(nodes, NUMBER,
                               NODE_FROM_INT(std::stoi(UStringMgr_get_string_text(Cnode_get_value(node)))), Nil);
    default:
      break;
  }
  // Leaves have returned above. A missing child yields Nil, which is what a unary operator passes
  // on as its right operand.
  node_ptr l = property_utils_build_sexpr(Cnode_get_left(node));
  node_ptr r = property_utils_build_sexpr(Cnode_get_right(node));
  switch (kind) {
    case IMPLIES:
      return ExprMgr_implies(exprs, l, r);
    case IFF:
      return ExprMgr_iff(exprs, l, r);
    case OR:
      return ExprMgr_or(exprs, l, r);
    case AND:
      return ExprMgr_and(exprs, l, r);
    case NOT:
      return ExprMgr_not(exprs, l);
    case EQUAL:
      return ExprMgr_equal(exprs, l, r, st);
    case NOTEQUAL:
      return ExprMgr_notequal(exprs, l, r, st);
    case LT:
      return ExprMgr_lt(exprs, l, r);
    case GT:
      return ExprMgr_gt(exprs, l, r);
    case LE:
      return ExprMgr_le(exprs, l, r, st);
    case GE:
      return ExprMgr_ge(exprs, l, r, st);
    default:
      // Operators without a case of their own, such as the temporal ones, XOR and DOT, are rebuilt
      // as plain nodes of the same kind.
      return NodeMgr_find_node(nodes, kind, l, r);
  }
}
