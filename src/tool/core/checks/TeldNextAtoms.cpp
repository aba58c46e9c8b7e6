// Atoms over the next step as X over the atom at its own step.
#include "tool/core/checks/TeldNextAtoms.h"

#include <unordered_map>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/kinds.h"
#include "tool/core/utils/TeldNode.h"

namespace {

bool is_connective(int kind) {
  switch (kind) {
    case AND:
    case OR:
    case NOT:
    case IMPLIES:
    case IFF:
    case XOR:
    case XNOR:
      return true;
    default:
      return false;
  }
}

bool is_temporal(int kind) { return TeldNode_reads_other_steps_kind(kind); }

// The temporal operators whose right child is a formula too; the others
// keep a bound or nothing there.
bool reads_two_formulas(int kind) {
  return kind == UNTIL || kind == SINCE || kind == RELEASES || kind == TRIGGERED || kind == AT_NEXT || kind == AT_LAST;
}

struct Rewriter {
  SymbTable_ptr st;                             // the table the formula is flattened in
  NodeMgr_ptr nodes;                            // the manager of its nodes
  std::unordered_map<node_ptr, node_ptr> done;  // rewrite(), by formula

  // What the atom e (definitions expanded) reads of its variables: at its
  // own step (*now), at the next (*next), and whether it holds a temporal
  // operator, an at-time or a next of a next (then it is left alone).
  void reads(node_ptr e, bool under_next, bool* now, bool* next, bool* other) {
    if (e == Nil || node_is_leaf(e) || *other) return;
    const int kind = node_get_type(e);
    if (is_temporal(kind) || kind == ATTIME || (kind == NEXT && under_next)) {
      *other = true;
      return;
    }
    if (kind == NEXT) return reads(car(e), true, now, next, other);
    if (kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT) {
      if (!SymbTable_is_symbol_var(st, e)) {
        // An array element by an index that is no constant: its parts.
        if (kind == ARRAY && !SymbTable_is_symbol_declared(st, e)) {
          reads(car(e), under_next, now, next, other);
          reads(cdr(e), under_next, now, next, other);
        }
        return;
      }
      // A frozen variable is the same at both steps.
      if (SymbTable_is_symbol_frozen_var(st, e)) return;
      (under_next ? *next : *now) = true;
      return;
    }
    reads(car(e), under_next, now, next, other);
    reads(cdr(e), under_next, now, next, other);
  }

  // e with every next() taken away.
  node_ptr at_own_step(node_ptr e) {
    if (e == Nil || node_is_leaf(e)) return e;
    const int kind = node_get_type(e);
    if (kind == NEXT) return car(e);
    if (kind == ATOM || kind == DOT || kind == BIT) return e;
    node_ptr l = at_own_step(car(e));
    node_ptr r = at_own_step(cdr(e));
    return l == car(e) && r == cdr(e) ? e : NodeMgr_find_node(nodes, kind, l, r);
  }

  node_ptr rewrite(node_ptr f) {
    if (f == Nil || node_is_leaf(f)) return f;
    auto found = done.find(f);
    if (found != done.end()) return found->second;
    const int kind = node_get_type(f);
    node_ptr out = f;
    if (is_connective(kind) || is_temporal(kind)) {
      node_ptr l = rewrite(car(f));
      node_ptr r = is_connective(kind) || reads_two_formulas(kind) ? rewrite(cdr(f)) : cdr(f);
      if (l != car(f) || r != cdr(f)) out = NodeMgr_find_node(nodes, kind, l, r);
    } else {
      node_ptr expanded = Compile_FlattenSexpExpandDefine(st, f, Nil);
      bool now = false, next = false, other = false;
      reads(expanded, false, &now, &next, &other);
      if (next && !now && !other) out = NodeMgr_find_node(nodes, OP_NEXT, at_own_step(expanded), Nil);
    }
    done.emplace(f, out);
    return out;
  }
};

}  // namespace

node_ptr TeldNextAtoms_as_next_steps(SymbTable_ptr st, node_ptr formula) {
  Rewriter r{st, MarvoEnv_get_node_mgr(SymbTable_get_environment(st)), {}};
  return r.rewrite(formula);
}
