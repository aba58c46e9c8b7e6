// The formula package's start-up and shutdown, the formula builders and
// the temporal depth.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/wff/wff.h"

#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/lr/MasterLogicRecognizer.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"

// ---------------------------------------------------------------- package

void WffPkg_init(MarvoEnv_ptr env) {
  ExprMgr_pkg_init(env);
  // A recognizer or a list already in the environment is kept, so objects that are in use are not
  // replaced.
  if (!MarvoEnv_has_value(env, ENV_MASTER_LOGIC_RECOGNIZER)) {
    MarvoEnv_set_value(env, ENV_MASTER_LOGIC_RECOGNIZER, MasterLogicRecognizer_create_with_default_recognizers(env));
  }
  if (!MarvoEnv_has_value(env, ENV_WFF_REWRITER_LIST)) {
    MarvoEnv_set_value(env, ENV_WFF_REWRITER_LIST, Slist_create());
  }
  // Needs the list made just above, since registering reads it back from the environment.
  WffPkg_register_rewriter(env, WffRewriterCore_create);
}

void WffPkg_quit(MarvoEnv_ptr env) {
  // The memo belongs to the environment, so it is emptied here and not destroyed.
  clear_assoc(MarvoEnv_get_handled_hash_ptr(env, ENV_WFF_NNF_HASH));
  ExprMgr_pkg_quit(env);
  // Each object is taken out of the environment before it is destroyed, so no later lookup finds a
  // dangling pointer. A missing value is skipped.
  MasterLogicRecognizer_ptr lr = MASTER_LOGIC_RECOGNIZER(MarvoEnv_remove_value(env, ENV_MASTER_LOGIC_RECOGNIZER));
  if (lr != nullptr) MasterLogicRecognizer_destroy(lr);
  Slist_ptr list = (Slist_ptr)MarvoEnv_remove_value(env, ENV_WFF_REWRITER_LIST);
  // The elements are function pointers, so there is nothing to free besides the list itself.
  if (list != nullptr) Slist_destroy(list);
}

void WffPkg_register_rewriter(MarvoEnv_ptr env, WffRewriterConstructor constructor) {
  Slist_ptr list = MarvoEnv_get_wff_rewriters(env);
  // The list holds untyped pointers. Whoever reads it must cast back to WffRewriterConstructor
  // before calling; unregistering uses the same cast, so the values compare equal.
  Slist_push(list, reinterpret_cast<void*>(constructor));
}

void WffPkg_unregister_rewriter(MarvoEnv_ptr env, WffRewriterConstructor constructor) {
  Slist_ptr list = MarvoEnv_get_wff_rewriters(env);
  // Unregistering after WffPkg_quit is allowed and does nothing. Registering has no such test and
  // needs the list to exist.
  if (list == nullptr) return;
  // Slist_remove does the work in the condition. The loop runs until it finds no further
  // occurrence, so a constructor registered twice goes completely.
  while (Slist_remove(list, reinterpret_cast<void*>(constructor))) {
  }
}

// ---------------------------------------------------------------- builders

node_ptr Wff_make_truth(NodeMgr_ptr nodemgr) { return NodeMgr_find_node(nodemgr, TRUE, Nil, Nil); }

node_ptr Wff_make_falsity(NodeMgr_ptr nodemgr) { return NodeMgr_find_node(nodemgr, FALSE, Nil, Nil); }

node_ptr Wff_make_not(NodeMgr_ptr nodemgr, node_ptr arg) { return NodeMgr_find_node(nodemgr, NOT, arg, Nil); }

node_ptr Wff_make_and(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2) {
  node_ptr t = Wff_make_truth(nodemgr), f = Wff_make_falsity(nodemgr);
  // Comparing pointers is enough because found nodes are unique. Only constants are simplified:
  // AND(x, x) is still built as a node.
  if (arg1 == f || arg2 == f) return f;
  if (arg1 == t) return arg2;
  if (arg2 == t) return arg1;
  return NodeMgr_find_node(nodemgr, AND, arg1, arg2);
}

node_ptr Wff_make_or(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2) {
  node_ptr t = Wff_make_truth(nodemgr), f = Wff_make_falsity(nodemgr);
  // The mirror image of Wff_make_and: TRUE decides the result and FALSE drops out.
  if (arg1 == t || arg2 == t) return t;
  if (arg1 == f) return arg2;
  if (arg2 == f) return arg1;
  return NodeMgr_find_node(nodemgr, OR, arg1, arg2);
}

node_ptr Wff_make_implies(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2) {
  // Not rewritten as OR(!a, b). Such a node must go through Wff2Nnf before Wff_get_depth, which
  // reports an error on IMPLIES.
  return NodeMgr_find_node(nodemgr, IMPLIES, arg1, arg2);
}

node_ptr Wff_make_iff(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2) {
  return NodeMgr_find_node(nodemgr, IFF, arg1, arg2);
}

// NEXT is a different kind from OP_NEXT: the core rewriter takes NEXT as a leaf that depends on
// the next state, and OP_NEXT as a temporal operator.
node_ptr Wff_make_next(NodeMgr_ptr nodemgr, node_ptr arg) { return NodeMgr_find_node(nodemgr, NEXT, arg, Nil); }

node_ptr Wff_make_opnext(NodeMgr_ptr nodemgr, node_ptr arg) { return NodeMgr_find_node(nodemgr, OP_NEXT, arg, Nil); }

node_ptr Wff_make_opprec(NodeMgr_ptr nodemgr, node_ptr arg) { return NodeMgr_find_node(nodemgr, OP_PREC, arg, Nil); }

node_ptr Wff_make_opnotprecnot(NodeMgr_ptr nodemgr, node_ptr arg) {
  return NodeMgr_find_node(nodemgr, OP_NOTPRECNOT, arg, Nil);
}

node_ptr Wff_make_globally(NodeMgr_ptr nodemgr, node_ptr arg) {
  return NodeMgr_find_node(nodemgr, OP_GLOBAL, arg, Nil);
}

node_ptr Wff_make_historically(NodeMgr_ptr nodemgr, node_ptr arg) {
  return NodeMgr_find_node(nodemgr, OP_HISTORICAL, arg, Nil);
}

node_ptr Wff_make_eventually(NodeMgr_ptr nodemgr, node_ptr arg) {
  return NodeMgr_find_node(nodemgr, OP_FUTURE, arg, Nil);
}

node_ptr Wff_make_once(NodeMgr_ptr nodemgr, node_ptr arg) { return NodeMgr_find_node(nodemgr, OP_ONCE, arg, Nil); }

node_ptr Wff_make_until(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2) {
  return NodeMgr_find_node(nodemgr, UNTIL, arg1, arg2);
}

node_ptr Wff_make_since(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2) {
  return NodeMgr_find_node(nodemgr, SINCE, arg1, arg2);
}

node_ptr Wff_make_releases(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2) {
  return NodeMgr_find_node(nodemgr, RELEASES, arg1, arg2);
}

node_ptr Wff_make_triggered(NodeMgr_ptr nodemgr, node_ptr arg1, node_ptr arg2) {
  return NodeMgr_find_node(nodemgr, TRIGGERED, arg1, arg2);
}

node_ptr Wff_make_opnext_times(NodeMgr_ptr nodemgr, node_ptr arg, int times) {
  // Wraps from the inside out: times = 2 gives X (X arg). A negative count leaves arg as it is.
  for (int i = 0; i < times; ++i) arg = Wff_make_opnext(nodemgr, arg);
  return arg;
}

// ---------------------------------------------------------------- depth

static int wff_depth(ErrorMgr_ptr errmgr, node_ptr f) {
  auto larger = [](int a, int b) { return a > b ? a : b; };
  const int kind = node_get_type(f);
  switch (kind) {
    // These count as atoms and their operands are not visited, so the variables and numbers inside
    // a comparison never reach the error cases below.
    case ARRAY:
    case FALSE:
    case TRUE:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
    case CAST_BOOL:
      return 0;
    // Negation adds no level; after the normal form it stands only in front of atoms.
    case NOT:
      return wff_depth(errmgr, car(f));
    case AND:
    case OR:
    case IFF:
      // Boolean operators take the deeper side: for G p & F (G q) that is the larger of 1 and 2,
      // so 2.
      return larger(wff_depth(errmgr, car(f)), wff_depth(errmgr, cdr(f)));
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      return 1 + wff_depth(errmgr, car(f));
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES:
      // One level for the operator itself on top of the deeper operand: (G p) U q gives 1 +
      // larger(1, 0) = 2.
      return 1 + larger(wff_depth(errmgr, car(f)), wff_depth(errmgr, cdr(f)));
    case IMPLIES:
      // No break follows the error calls in this switch; the code relies on
      // ErrorMgr_internal_error not returning.
      ErrorMgr_internal_error(errmgr, "implies should have been nnf-ef away!\n");
    // A bare ATOM or number is rejected, while DOT counts as an atom above: variables are expected
    // under their flattened names.
    case ATOM:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      ErrorMgr_internal_error(errmgr, "Unexpected leaf, node type %d\n", kind);
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case EU:
    case AU:
    case EBU:
    case ABU:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
      ErrorMgr_internal_error(errmgr, "Unexpected CTL operator, node type %d\n", kind);
    default:
      ErrorMgr_internal_error(errmgr, "Unexpected node, node type %d\n", kind);
  }
}

int Wff_get_depth(MarvoEnv_ptr env, node_ptr wff) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  // Null is handled only at the top, since wff_depth reads the node's kind at once and has no test
  // of its own.
  if (wff == Nil) return 0;
  return wff_depth(errmgr, wff);
}
