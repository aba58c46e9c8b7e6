// The stack-based node walker: the children table and the walk.
#include "extension/core/time/walker/BaseNodeWalker.h"

#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "kit/Assert.h"
#include "bdd/util.h"
#include "extension/core/time/walker/BaseNodeWalker_private.h"

namespace {

// The walker covers the core kinds and the extension's timed ones.
constexpr int kFirstKind = NODE_CORE_KIND_FIRST;
constexpr size_t kKindCount = PLUS_INFINITY - NODE_CORE_KIND_FIRST + 1;

void base_node_walker_finalize(Object_ptr object, void*) {
  BaseNodeWalker_ptr self = BASE_NODE_WALKER(object);
  base_node_walker_deinit(self);
  MMfree(self);
}

// One entry of the walk's stack.
struct Frame {
  node_ptr node;  // the node visited (may be null)
  int code;       // its children code
  int state;      // 0 not entered, 1 left child pushed, 2 right child pushed
};

}  // namespace

void base_node_walker_init(BaseNodeWalker_ptr self, MarvoEnv_ptr env, const char* name) {
  node_walker_init(NODE_WALKER(self), env, name, kFirstKind, kKindCount, false);
  OBJECT(self)->finalize = base_node_walker_finalize;
  self->get_children_code = base_node_walker_get_children_code;
  self->visit = nullptr;
}

void base_node_walker_deinit(BaseNodeWalker_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

BaseNodeWalker_ptr BaseNodeWalker_create(MarvoEnv_ptr env, const char* name) {
  BaseNodeWalker_ptr self = static_cast<BaseNodeWalker_ptr>(MMalloc(sizeof(BaseNodeWalker_TAG)));
  base_node_walker_init(self, env, name);
  return self;
}

void BaseNodeWalker_destroy(BaseNodeWalker_ptr self) { Object_destroy(OBJECT(self), nullptr); }

int base_node_walker_get_children_code(node_ptr node) {
  if (node == Nil) return BASE_NODE_WALKER_NO_CHILD;
  const int kind = node_get_type(node);
  switch (kind) {
    case FAILURE:
    case CLOCK:
    case ARRAY:
    case TWODOTS:
    case FALSE:
    case TRUE:
    case SELF:
    case ATOM:
    case NUMBER:
    case DOT:
    case BIT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case BIT_SELECTION:
    case UWCONST:
    case SWCONST:
    case COUNT:
    case ITYPE:
    case TIME:
    case PLUS_INFINITY:
    case MATH_PI:
      return BASE_NODE_WALKER_NO_CHILD;

    case TRANS:
    case INIT:
    case INVAR:
    case PRED:
    case PREDS_LIST:
    case MIRROR:
    case EBU:
    case ABU:
    case NOT:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case BOUNDED_S:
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
    case UMINUS:
    case NEXT:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WSIZEOF:
    case CAST_TOINT:
    case FLOOR:
    case TYPEOF:
    case TIME_UNTIL:
    case TIME_SINCE:
    case X_TILDE:
    case Y_TILDE:
    case MATH_SIN:
    case MATH_COS:
    case MATH_TAN:
    case MATH_LN:
    case MATH_EXP:
    case MATH_ASIN:
    case MATH_ACOS:
    case MATH_ATAN:
    case MATH_SQRT:
      return BASE_NODE_WALKER_LEFT;

    case PSYNTH_PROB:
    case KLTL_PROB:
    case DEFINE_PROPERTY:
    case EU:
    case AU:
    case EQDEF:
    case CASE:
    case COLON:
    case IFTHENELSE:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES:
    case MINU:
    case MAXU:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case UNION:
    case SETIN:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case LSHIFT:
    case RSHIFT:
    case LROTATE:
    case RROTATE:
    case CONCATENATION:
    case EXTEND:
    case WAREAD:
    case WAWRITE:
    case WRESIZE:
    case NFUNCTION:
    case CONST_ARRAY:
    case CAST_TO_UNSIGNED_WORD:
    case AT_NEXT:
    case AT_LAST:
    case MATH_POW:
      return BASE_NODE_WALKER_BOTH;

    case CONTEXT:
      return car(node) == Nil ? BASE_NODE_WALKER_RIGHT : BASE_NODE_WALKER_BOTH;
    case CONS:
      return cdr(node) != Nil ? BASE_NODE_WALKER_BOTH : BASE_NODE_WALKER_LEFT;
    default:
      return BASE_NODE_WALKER_UNHANDLED;
  }
}

void BaseNodeWalker_walk(BaseNodeWalker_ptr walker, node_ptr node) {
  if (node == Nil) return;
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(walker));
  TELD_ASSERT(walker->visit != nullptr);
  // Codes are taken as nodes are pushed, so that an unknown kind is
  // reported before any hook sees it.
  auto code_of = [&](node_ptr n) {
    const int code = walker->get_children_code(n);
    if (code < BASE_NODE_WALKER_NO_CHILD || code > BASE_NODE_WALKER_BOTH) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "unhandled node type: %d", node_get_type(n));
    }
    return code;
  };
  // The stack is a vector, so that a fatal report in a hook frees it and a
  // deep tree costs heap, not call stack.
  std::vector<Frame> stack;
  stack.push_back(Frame{node, code_of(node), 0});
  auto push = [&](node_ptr child) { stack.push_back(Frame{child, code_of(child), 0}); };
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.state == 0) {
      const int r = walker->visit(walker, top.node, BASE_NODE_WALKER_PRE_VISIT);
      if (r == BASE_NODE_WALKER_STOP) return;
      if (r == BASE_NODE_WALKER_SKIP) {
        stack.pop_back();
        continue;
      }
      if (top.code == BASE_NODE_WALKER_NO_CHILD) {
        node_ptr n = top.node;
        stack.pop_back();
        if (walker->visit(walker, n, BASE_NODE_WALKER_POST_VISIT) == BASE_NODE_WALKER_STOP) return;
        continue;
      }
      node_ptr n = top.node;
      if ((top.code & BASE_NODE_WALKER_LEFT) != 0) {
        top.state = 1;
        push(car(n));
      } else {
        top.state = 2;
        push(cdr(n));
      }
      continue;
    }
    if (top.state == 1 && (top.code & BASE_NODE_WALKER_RIGHT) != 0) {
      top.state = 2;
      push(cdr(top.node));
      continue;
    }
    node_ptr n = top.node;
    stack.pop_back();
    if (walker->visit(walker, n, BASE_NODE_WALKER_POST_VISIT) == BASE_NODE_WALKER_STOP) return;
  }
}
