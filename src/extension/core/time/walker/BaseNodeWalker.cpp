// The stack-based node walker: the children of each kind, read off the
// node-kind shapes, and the walk.
#include "extension/core/time/walker/BaseNodeWalker.h"

#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/NodeShape.h"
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
  switch (Node_kind_shape(node_get_type(node))) {
    case NodeShape::Leaf:
      return BASE_NODE_WALKER_NO_CHILD;
    case NodeShape::Unary:
      return BASE_NODE_WALKER_LEFT;
    case NodeShape::Binary:
      return BASE_NODE_WALKER_BOTH;
    case NodeShape::List:
      return cdr(node) != Nil ? BASE_NODE_WALKER_BOTH : BASE_NODE_WALKER_LEFT;
    case NodeShape::Context:
      return car(node) == Nil ? BASE_NODE_WALKER_RIGHT : BASE_NODE_WALKER_BOTH;
    case NodeShape::None:
      break;
  }
  return BASE_NODE_WALKER_UNHANDLED;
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
