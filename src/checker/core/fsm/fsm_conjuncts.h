// Walks over conjunction chains shared by the machines and the builder.
// Flattened models hold sections of tens of thousands of conjuncts nested
// along one side, so both walks keep an explicit stack instead of
// recursing along the chain.
#ifndef TELD_CHECKER_CORE_FSM_FSM_CONJUNCTS_H
#define TELD_CHECKER_CORE_FSM_FSM_CONJUNCTS_H

#include <vector>

#include "checker/core/node/node.h"
#include "checker/core/wff/ExprMgr.h"

namespace fsm_conjuncts {

// Rebuilds e bottom-up, children left to right. visit(n, &value) returns
// true when n is taken as it is valued (value set), false when n is an AND
// node to rebuild as ExprMgr_and of its rebuilt children; done(n) is called
// once such a node is rebuilt.
template <typename Visit, typename Done>
node_ptr rebuild(ExprMgr_ptr em, node_ptr e, Visit&& visit, Done&& done) {
  struct Frame {
    node_ptr node;
    int stage;  // 0: left child next, 1: right child next, 2: both valued
    node_ptr left;
    node_ptr right;
  };
  std::vector<Frame> stack;
  node_ptr result = Nil;
  node_ptr value = Nil;
  // Hands a value to the frame waiting for it, or makes it the result.
  auto deliver = [&](node_ptr v) {
    if (stack.empty()) {
      result = v;
    } else if (stack.back().stage == 1) {
      stack.back().left = v;
    } else {
      stack.back().right = v;
    }
  };
  auto enter = [&](node_ptr n) {
    if (visit(n, &value)) {
      deliver(value);
    } else {
      stack.push_back(Frame{n, 0, Nil, Nil});
    }
  };
  enter(e);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.stage < 2) {
      node_ptr child = top.stage == 0 ? car(top.node) : cdr(top.node);
      top.stage += 1;
      enter(child);  // may invalidate top
      continue;
    }
    const Frame f = top;
    stack.pop_back();
    node_ptr v = ExprMgr_and(em, f.left, f.right);
    done(f.node);
    deliver(v);
  }
  return result;
}

// Calls leaf(n, inner) on every maximal non-AND part of e, left to right
// (null children skipped); inner is false only when e itself is not an AND
// node. enter(n) is called on every node reached, AND ones included, before
// its children.
template <typename Enter, typename Leaf>
void for_each_conjunct(node_ptr e, Enter&& enter, Leaf&& leaf) {
  if (e == Nil) return;
  std::vector<node_ptr> stack{e};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    enter(n);
    if (node_get_type(n) == AND) {
      if (cdr(n) != Nil) stack.push_back(cdr(n));
      if (car(n) != Nil) stack.push_back(car(n));
    } else {
      leaf(n, n != e);
    }
  }
}

}  // namespace fsm_conjuncts

#endif
