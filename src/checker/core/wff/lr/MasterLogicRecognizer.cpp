// The master logic recognizer, the recognizer base and the core recognizer.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/lr/MasterLogicRecognizer_private.h"

namespace {

MarvoEnv_ptr env_of(void* self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// Prints the internal error on the error stream and abandons the operation.
[[noreturn]] void unhandled_operator(MarvoEnv_ptr env, node_ptr e) {
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_sexp_printer(env),
                         "Internal Error: unhandled operator in expr \n%N\n", e);
  // This call must not return: the default branch of the core recognizer relies on it, since type
  // would otherwise be read without a value.
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

}  // namespace

// ---------------------------------------------------------------- master

static void master_logic_recognizer_finalize(Object_ptr object, void*) {
  MasterLogicRecognizer_ptr self = MASTER_LOGIC_RECOGNIZER(object);
  // Members are released before the record's own memory. MasterLogicRecognizer_destroy arrives
  // here through the finalize pointer that the init function sets.
  master_logic_recognizer_deinit(self);
  MMfree(self);
}

MasterLogicRecognizer_ptr MasterLogicRecognizer_create(MarvoEnv_ptr env) {
  MasterLogicRecognizer_ptr self = (MasterLogicRecognizer_ptr)MMalloc(sizeof(MasterLogicRecognizer_TAG));
  master_logic_recognizer_init(self, env);
  return self;
}

MasterLogicRecognizer_ptr MasterLogicRecognizer_create_with_default_recognizers(MarvoEnv_ptr env) {
  MasterLogicRecognizer_ptr self = MasterLogicRecognizer_create(env);
  // Without this registration the master has no walker to dispatch to and would answer EXP_ERROR
  // with a warning.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self), NODE_WALKER(LogicRecognizerCore_create(env)));
  return self;
}

void MasterLogicRecognizer_destroy(MasterLogicRecognizer_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void master_logic_recognizer_init(MasterLogicRecognizer_ptr self, MarvoEnv_ptr env) {
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  self->memo = new_assoc();
  // Assigned after the parent's init so that the parent cannot overwrite it; the memo is freed
  // through this finalizer.
  OBJECT(self)->finalize = master_logic_recognizer_finalize;
}

void master_logic_recognizer_deinit(MasterLogicRecognizer_ptr self) {
  free_assoc(self->memo);
  self->memo = nullptr;
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
}

// Answers from the memo when it can and dispatches otherwise. Nothing is stored here: the core
// recognizer records composite classes itself, while leaves, temporal operators and CONTEXT nodes
// are classified again on each call.
int MasterLogicRecognizer_recognize(MasterLogicRecognizer_ptr self, node_ptr e, node_ptr context) {
  const int known = master_logic_recognizer_lookup(self, e, context);
  if (known != EXP_NONE) return known;
  return master_logic_recognizer_recognize(self, e, context);
}

int master_logic_recognizer_recognize(MasterLogicRecognizer_ptr self, node_ptr e, node_ptr context) {
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(self))) {
    // The first match decides, so where the kind ranges of two walkers overlap, their order in the
    // list matters.
    if (NodeWalker_can_handle(w, e)) {
      return LogicRecognizerBase_recognize(LOGIC_RECOGNIZER_BASE(w), e, context);
    }
  }
  MarvoEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                         "Warning: no compatible logic recognizer found for expression:\n%N\n", e);
  StreamMgr_nprint_error(streams, MarvoEnv_get_sexp_printer(env), "%N", e);
  // As the largest class, the error survives merging on the way up: an AND of such an operand and
  // a simple one gives max(5, 1) = 5.
  return EXP_ERROR;
}

// Without a context the expression is its own key. Otherwise the key is the node CONTEXT(context,
// e), which is also the key of that CONTEXT expression taken without a context; sharing the entry
// is consistent, because the core recognizer classifies such a node as its body in its context.
static node_ptr memo_key(MasterLogicRecognizer_ptr self, node_ptr e, node_ptr context) {
  if (context == Nil) return e;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_of(self));
  return NodeMgr_find_node(nodes, CONTEXT, context, e);
}

int master_logic_recognizer_lookup(MasterLogicRecognizer_ptr self, node_ptr e, node_ptr context) {
  // A missing entry comes back as the null node, which converts to 0, that is EXP_NONE. This is
  // why no real class may have the value 0.
  return NODE_TO_INT(find_assoc(self->memo, memo_key(self, e, context)));
}

void master_logic_recognizer_insert(MasterLogicRecognizer_ptr self, node_ptr e, node_ptr context, int type) {
  insert_assoc(self->memo, memo_key(self, e, context), NODE_FROM_INT(type));
}

int master_logic_recognizer_merge(MasterLogicRecognizer_ptr, int a, int b) { return a > b ? a : b; }

// ---------------------------------------------------------------- base

static void logic_recognizer_base_finalize(Object_ptr object, void*) {
  LogicRecognizerBase_ptr self = LOGIC_RECOGNIZER_BASE(object);
  logic_recognizer_base_deinit(self);
  MMfree(self);
}

static int logic_recognizer_base_recognize(LogicRecognizerBase_ptr self, node_ptr, node_ptr) {
  // Stands in the recognize slot until a derived recognizer installs its own function after the
  // base init.
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)), "%s: Pure virtual method\n",
                          "logic_recognizer_base_recognize");
}

void logic_recognizer_base_init(LogicRecognizerBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num) {
  node_walker_init(NODE_WALKER(self), env, name, low, num, false);
  OBJECT(self)->finalize = logic_recognizer_base_finalize;
  self->recognize = logic_recognizer_base_recognize;
}

void logic_recognizer_base_deinit(LogicRecognizerBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

int LogicRecognizerBase_recognize(LogicRecognizerBase_ptr self, node_ptr e, node_ptr context) {
  return self->recognize(self, e, context);
}

// Keeps the recursion inside this recognizer when it handles the kind, without asking whether
// another walker comes earlier in the master's list. A recognizer without a master therefore works
// as long as it meets no foreign kind.
int logic_recognizer_base_throw_recognize(LogicRecognizerBase_ptr self, node_ptr e, node_ptr context) {
  if (NodeWalker_can_handle(NODE_WALKER(self), e)) {
    return LogicRecognizerBase_recognize(self, e, context);
  }
  MasterLogicRecognizer_ptr master = MASTER_LOGIC_RECOGNIZER(NODE_WALKER(self)->master);
  if (master == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)),
                            "Logic recognizer '%s' has no master for a node of kind %d\n",
                            NodeWalker_get_name(NODE_WALKER(self)), e == Nil ? 0 : node_get_type(e));
  }
  return master_logic_recognizer_recognize(master, e, context);
}

// ---------------------------------------------------------------- core

static int logic_recognizer_core_recognize(LogicRecognizerBase_ptr self, node_ptr e, node_ptr context);

LogicRecognizerBase_ptr LogicRecognizerCore_create(MarvoEnv_ptr env) {
  LogicRecognizerBase_ptr self = (LogicRecognizerBase_ptr)MMalloc(sizeof(LogicRecognizerBase_TAG));
  // The range starts at 132 and holds 135 kinds, so the last one is 132 + 135 - 1 = 266. The
  // override below must follow this call, which installs the pure virtual function.
  logic_recognizer_base_init(self, env, "Core WFF Logic Recognizer", 132, 135);
  self->recognize = logic_recognizer_core_recognize;
  return self;
}

// Works in two stages: the first switch settles kinds whose class follows from the kind alone, the
// second merges the classes of the operands and records the result. e must not be null, since its
// kind is read at once.
static int logic_recognizer_core_recognize(LogicRecognizerBase_ptr self, node_ptr e, node_ptr context) {
  MasterLogicRecognizer_ptr master = MASTER_LOGIC_RECOGNIZER(NODE_WALKER(self)->master);
  const int kind = node_get_type(e);

  switch (kind) {
    case FAILURE:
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
    case UWCONST:
    case SWCONST:
    case COUNT:
      return EXP_SIMPLE;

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
    case EBF:
    case EBG:
    case ABF:
    case ABG:
      // The operator alone decides. Operands are not visited here or in the next two groups, so
      // nothing about their logic is checked.
      return EXP_CTL;

    case SINCE:
    case BOUNDED_S:
    case UNTIL:
    case BOUNDED_U:
    case TRIGGERED:
    case RELEASES:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      return EXP_LTL;

    case NEXT:
      return EXP_NEXT;

    case CONTEXT: {
      // The node's own context replaces the one passed in: cdr(e) is classified in car(e), and the
      // outer context is dropped.
      const int type = logic_recognizer_base_throw_recognize(self, cdr(e), car(e));
      if (type == EXP_NONE) unhandled_operator(env_of(self), e);
      return type;
    }

    default:
      break;
  }

  if (master != nullptr) {
    // Looking up before the recursion means that a composite subexpression shared by several
    // parents is walked once per context.
    const int known = master_logic_recognizer_lookup(master, e, context);
    if (known != EXP_NONE) return known;
  }

  // A missing operand adds nothing to the class.
  auto cls = [&](node_ptr x) {
    return x == Nil ? (int)EXP_SIMPLE : logic_recognizer_base_throw_recognize(self, x, context);
  };
  auto merge = [](int a, int b) { return a > b ? a : b; };

  int type;
  switch (kind) {
    case CONS:
      type = cls(car(e));
      if (cdr(e) != Nil) type = merge(type, cls(cdr(e)));
      break;

    case NOT:
    case UMINUS:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WSIZEOF:
    case CAST_TOINT:
      type = cls(car(e));
      break;

    case CASE:
    case COLON:
    case IFTHENELSE:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case EXTEND:
    case WAREAD:
    case WAWRITE:
    case WRESIZE: {
      // The separate variable fixes the order, left before right, in which operands are visited
      // and warnings appear; two calls as arguments of merge would leave it open.
      const int left = cls(car(e));
      type = merge(left, cls(cdr(e)));
      break;
    }

    case NFUNCTION:
      // car(e) is not classified, only the arguments are. A tail that is not a CONS counts as the
      // last argument. With arguments a and next(b) the class is max(1, 1, 2) = 2; without
      // arguments it stays 1.
      type = EXP_SIMPLE;
      for (node_ptr args = cdr(e); args != Nil; args = cdr(args)) {
        if (node_get_type(args) != CONS) {
          type = merge(type, cls(args));
          break;
        }
        type = merge(type, cls(car(args)));
      }
      break;

    default:
      // These tests rest on the numbering of the kinds: a kind added inside either range is
      // treated as a binary operator here.
      if ((kind >= EQUAL && kind <= DIVIDE) || (kind >= LSHIFT && kind <= CONCATENATION)) {
        const int left = cls(car(e));
        type = merge(left, cls(cdr(e)));
        break;
      }
      unhandled_operator(env_of(self), e);
  }

  // Only composite kinds get this far. An EXP_ERROR from an operand is recorded like any other
  // class, so asking again gives the same answer without a new warning.
  if (master != nullptr) master_logic_recognizer_insert(master, e, context, type);
  return type;
}
