// The printers of the extended model language and the normaliser of its
// timed kinds, and the node package that puts them in place of the core's.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer_private.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/node.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "extension/core/walkers/TavoxNode.h"

namespace {

// The kinds the extended printers claim: the core's and the extension's.
constexpr int kTavoxFirst = NODE_CORE_KIND_FIRST;
// Both ends belong to the range, hence the + 1: kinds 100 to 272 make 173.
constexpr size_t kTavoxCount = PLUS_INFINITY - NODE_CORE_KIND_FIRST + 1;
// The priority of temporal prefix operators: an enclosing context above
// it needs parentheses.
constexpr int kTemporal = 8;

using TavoxOut = PrinterOut;

// Gives the operator with its surrounding blanks. The bounded form also opens the bracket, which
// print_temporal closes after the upper bound. The default stands for OP_ONCE, the one remaining
// kind that the callers pass.
const char* temporal_name(int kind, bool bounded) {
  switch (kind) {
    case OP_GLOBAL:
      return bounded ? " G [" : " G ";
    case OP_FUTURE:
      return bounded ? " F [" : " F ";
    case OP_HISTORICAL:
      return bounded ? " H [" : " H ";
    default:
      return bounded ? " O [" : " O ";
  }
}

// A temporal prefix operator, with or without bounds. The operand is
// printed at the temporal priority in both forms, so that an operand that
// binds less tightly (a disjunction, an implication) gets parentheses, and
// the whole is enclosed when its context binds more tightly: printing and
// reading back give the same formula.
int print_temporal(const TavoxOut& o, node_ptr n, int priority) {
  // The test includes equality, so a temporal operator directly under another gets parentheses:
  // for G over F p at priority 0, the operand is printed at 8 and the text is " G ( F p)".
  const bool paren = priority >= kTemporal;
  // The operand is in car, the bounds in cdr; Nil there means the unbounded form.
  const node_ptr bounds = cdr(n);
  if (paren && !o.s("(")) return 0;
  if (bounds == Nil) {
    if (!(o.s(temporal_name(node_get_type(n), false)) && o.n(car(n), kTemporal))) return 0;
  } else {
    node_ptr high = cdr(bounds);
    // An infinite upper bound takes a round bracket, as in " G [2,+oo) p", and a finite one a
    // square bracket, as in " G [2,5] p".
    const bool open = high != Nil && node_get_type(high) == PLUS_INFINITY;
    if (!(o.s(temporal_name(node_get_type(n), true)) && o.n(car(bounds), 0) && o.s(",") && o.n(high, 0) &&
          o.s(open ? ") " : "] ") && o.n(car(n), kTemporal))) {
      return 0;
    }
  }
  // Printing functions give 0 on failure, and the && chains stop at the first part that could not
  // be written.
  return paren ? o.s(")") : 1;
}

void tavox_printer_finalize(Object_ptr object, void* arg) { printer_base_finalize(object, arg); }

// The memory is raw: a create function must run an init on it before it sets the slots.
PrinterBase_ptr tavox_printer_alloc() { return static_cast<PrinterBase_ptr>(MMalloc(sizeof(PrinterBase_TAG))); }

// Closes the parenthesis that head has to open.
int sexp_pair(const TavoxOut& o, const char* head, node_ptr n) {
  return o.s(head) && o.n(car(n), 0) && o.n(cdr(n), 0) && o.s(")");
}

}  // namespace

// ---------------------------------------------------------------- formulas

int tavox_printer_wff_print_node_no_base_call(PrinterBase_ptr self, node_ptr n, int priority, bool* handled) {
  // Shared by the plain and the indenting printer. When handled comes back false, nothing has been
  // written and the caller must pass the node to its own core printer; a case that declines
  // therefore has to do so before its first output. When it is true, the result is the success of
  // the printing, so 0 then means a failed write and not an unknown kind.
  const TavoxOut o{self};
  *handled = true;
  // Nil prints nothing and counts as success. Both special values are settled before the kind is
  // read.
  if (n == Nil) return 1;
  if (n == NODE_NO_VALUE) return o.s("*no value*");
  switch (node_get_type(n)) {
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_HISTORICAL:
    case OP_ONCE:
      return print_temporal(o, n, priority);
    case BOUNDED_U:
    case BOUNDED_S: {
      // The core writes every bound closed by "]", which the model language
      // reads only for a finite upper bound.
      node_ptr bounds = cdr(n);
      node_ptr high = bounds != Nil ? cdr(bounds) : Nil;
      // Only an until or since whose upper bound is +oo is printed here; a finite or absent one
      // goes to the core.
      if (high == Nil || node_get_type(high) != PLUS_INFINITY) {
        *handled = false;
        return 0;
      }
      // The operands are the pair in car(n), the bounds the pair in cdr(n). For p, q and bounds 2
      // and +oo this writes "((p) U [2,+oo) (q))". The outer parentheses are written in any
      // context, so priority plays no part.
      return o.s("((") && o.n(car(car(n)), 0) && o.s(node_get_type(n) == BOUNDED_U ? ") U [" : ") S [") &&
             o.n(car(bounds), 0) && o.s(",") && o.n(high, 0) && o.s(") (") && o.n(cdr(car(n)), 0) && o.s("))");
    }
    case INT:
      return o.s("integer");
    case REAL:
      return o.s("real");
    case CONTINUOUS:
      return o.s("continuous");
    case NFUNCTION:
    case NFUNCTION_TYPE:
      return o.n(car(n), 0) && o.s("(") && o.n(cdr(n), 0) && o.s(")");
    case FUN: {
      // Follows the rule of the temporal prefix operators: parentheses from priority 8 upwards.
      const bool paren = priority >= kTemporal;
      return (!paren || o.s("(")) && o.s("FUN ") && o.n(car(n), kTemporal) && (!paren || o.s(")"));
    }
    case FLOOR:
      return o.s("floor") && o.s("(") && o.n(car(n), 0) && o.s(")");
    case INTARRAY_TYPE:
      return o.s("array integer of ") && o.n(car(n), 0);
    case AT_NEXT:
      // Brings its own parentheses, which makes it fit at any priority; the same holds for
      // AT_LAST.
      return o.s("(") && o.n(car(n), 0) && o.s(" @F~ ") && o.n(cdr(n), 0) && o.s(")");
    case AT_LAST:
      return o.s("(") && o.n(car(n), 0) && o.s(" @O~ ") && o.n(cdr(n), 0) && o.s(")");
    case PLUS_INFINITY:
      return o.s("+oo");
    default:
      *handled = false;
      return 0;
  }
}

int tavox_printer_wff_print_node(PrinterBase_ptr self, node_ptr node, int priority) {
  bool handled = false;
  const int result = tavox_printer_wff_print_node_no_base_call(self, node, priority, &handled);
  // The result is used only when the node was handled, since the 0 of a declined node is no error.
  return handled ? result : printer_wff_core_print_node(self, node, priority);
}

int tavox_printer_iwff_print_node(PrinterBase_ptr self, node_ptr node, int priority) {
  bool handled = false;
  // The extension's kinds look the same here as in the plain printer; only the fallback differs,
  // so that the core's kinds keep their indented layout.
  const int result = tavox_printer_wff_print_node_no_base_call(self, node, priority, &handled);
  return handled ? result : printer_iwff_core_print_node(self, node, priority);
}

PrinterBase_ptr TavoxPrinterWff_create(MarvoEnv_ptr env, const char* name) {
  PrinterBase_ptr self = tavox_printer_alloc();
  // The slots are assigned after the init, so that the functions of the extended printer replace
  // whatever the init put there.
  printer_wff_core_init(self, env, name, kTavoxFirst, kTavoxCount);
  OBJECT(self)->finalize = tavox_printer_finalize;
  self->print_node = tavox_printer_wff_print_node;
  return self;
}

PrinterBase_ptr TavoxPrinterIWff_create(MarvoEnv_ptr env, const char* name) {
  PrinterBase_ptr self = tavox_printer_alloc();
  // Uses the same init as the plain printer; the print_node slot is what makes this the indenting
  // one.
  printer_wff_core_init(self, env, name, kTavoxFirst, kTavoxCount);
  OBJECT(self)->finalize = tavox_printer_finalize;
  self->print_node = tavox_printer_iwff_print_node;
  return self;
}

// ---------------------------------------------------------------- s-expressions

int tavox_printer_sexp_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  const TavoxOut o{self};
  // Returns at once, so the special values lack the line break that the final return adds after
  // other nodes.
  if (n == Nil) return o.s(" Nil ");
  if (n == NODE_NO_VALUE) return o.s("No value");
  int ok = 0;
  switch (node_get_type(n)) {
    case PRED:
      ok = o.s("\n (PRED ") && o.n(car(n), 0) && o.n(cdr(n), 0) && o.s(")\n");
      break;
    case PREDS_LIST:
      ok = o.s("\n (PREDS_LIST ") && o.n(car(n), 0) && o.s(")\n");
      break;
    case MIRROR:
      ok = o.s("\n (MIRROR ") && o.n(car(n), 0) && o.s(")\n");
      break;
    case PSYNTH_PROB:
      ok = o.s("\n (PSYNTH_PROB ") && o.n(car(n), 0) && o.s(")\n");
      break;
    case KLTL_PROB:
      ok = o.s("\n (KLTL_PROB ") && o.n(car(n), 0) && o.s(")\n");
      break;
    case DEFINE_PROPERTY:
      ok = o.s("\n (DEFINE_PROPERTY ") && o.n(car(n), 0) && o.n(cdr(n), 0) && o.s(")\n");
      break;
    case INT:
      ok = o.s("(INT)");
      break;
    case REAL:
      ok = o.s("(REAL)");
      break;
    case CONTINUOUS:
      ok = o.s("(CONTINUOUS)");
      break;
    case NFUNCTION:
    case NFUNCTION_TYPE:
      // The arguments have a parenthesis of their own, so two are closed at the end.
      ok = o.s(node_get_type(n) == NFUNCTION ? "\n(NFUNCTION " : "\n(NFUNCTION_TYPE ") && o.n(car(n), 0) && o.s("(") &&
           o.n(cdr(n), 0) && o.s("))");
      break;
    case FUN:
      ok = o.s("\n(FUN ");
      // The car is printed as a node only when it stands alone. With a cdr beside it, a fixed text
      // takes its place and the cdr alone is descended into. With both Nil, just the empty frame
      // is written.
      if (ok && car(n) != Nil && cdr(n) != Nil) {
        ok = o.s("(CAR ") && o.s("(BDD TO BE PRINTED)") && o.s(")(CDR ") && o.n(cdr(n), 0) && o.s(")");
      } else if (ok && car(n) != Nil) {
        ok = o.n(car(n), 0);
      } else if (ok && cdr(n) != Nil) {
        ok = o.s("(CDR ") && o.n(cdr(n), 0) && o.s(")");
      }
      ok = ok && o.s(")\n");
      break;
    case FLOOR:
      ok = o.s("\n(FLOOR ") && o.n(car(n), 0) && o.s(")");
      break;
    case INTARRAY:
      ok = sexp_pair(o, "\n(INTARRAY ", n);
      break;
    case INTARRAY_TYPE:
      ok = sexp_pair(o, "\n(INTARRAY_TYPE ", n);
      break;
    case AT_NEXT:
      ok = sexp_pair(o, "\n(AT_NEXT ", n);
      break;
    case AT_LAST:
      ok = sexp_pair(o, "\n(AT_LAST ", n);
      break;
    case PLUS_INFINITY:
      ok = o.s("(PLUS_INFINITY)");
      break;
    default:
      // The core's output counts as printed: its printer reports nothing
      // for the kinds it does not name.
      printer_sexp_core_print_node(self, n, priority);
      ok = 1;
      break;
  }
  // Nested nodes pass through here too, so the line break also follows operands inside an
  // expression.
  return ok && o.s("\n");
}

PrinterBase_ptr TavoxPrinterSexp_create(MarvoEnv_ptr env, const char* name) {
  PrinterBase_ptr self = tavox_printer_alloc();
  printer_base_init(self, env, name, kTavoxFirst, kTavoxCount, true);
  OBJECT(self)->finalize = tavox_printer_finalize;
  self->print_node = tavox_printer_sexp_print_node;
  return self;
}

// ---------------------------------------------------------------- normaliser

node_ptr tavox_normalizer_normalize_node(NormalizerBase_ptr self, node_ptr node) {
  // Nil stays Nil and needs no node manager.
  if (node == Nil) return Nil;
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  switch (node_get_type(node)) {
    case AT_NEXT:
    case AT_LAST:
      // The operands can be of kinds outside this normaliser's range, so they go through the
      // base's throw function and not through a direct recursive call. The node is then looked up
      // again by its kind and the normalised operands.
      return NodeMgr_find_node(nodes, node_get_type(node), normalizer_base_throw_normalize_node(self, car(node)),
                               normalizer_base_throw_normalize_node(self, cdr(node)));
    case PLUS_INFINITY:
      // +oo has no operands to normalise; its two fields are taken over as they are.
      return NodeMgr_find_node(nodes, PLUS_INFINITY, car(node), cdr(node));
    default:
      // Kind 269 lies in the range but no construct has it: a node built
      // with it is a fault of its builder, reported to the command.
      node_env_internal_error(env, "tavox_normalizer_normalize_node: unexpected node kind %d\n", node_get_type(node));
  }
}

NormalizerBase_ptr TavoxNormalizer_create(MarvoEnv_ptr env, const char* name) {
  NormalizerBase_ptr self = static_cast<NormalizerBase_ptr>(MMalloc(sizeof(NormalizerBase_TAG)));
  // The range starts one kind below AT_NEXT: with AT_NEXT at 270 and PLUS_INFINITY at 272 it
  // begins at 269 and holds 272 - 270 + 2 = 4 kinds.
  normalizer_base_init(self, env, name, AT_NEXT - 1, PLUS_INFINITY - AT_NEXT + 2, true);
  self->normalize_node = tavox_normalizer_normalize_node;
  return self;
}

// ---------------------------------------------------------------- packages

namespace {

// One printer to exchange: the environment key of its master, the name of the core printer to take
// out, and the name under which the replacement is found again on quitting.
struct TavoxPrinterSlot {
  const char* key;
  const char* core_name;
  const char* name;
};

// The order must match the printers array in TavoxPrintersPkg_init, which is indexed in step with
// this table. A new row needs a printer there and a change of the count 3 in the loops.
constexpr TavoxPrinterSlot kTavoxPrinterSlots[] = {
    {ENV_WFF_PRINTER, "Core Wff Printer", TAVOX_PRINTER_WFF_NAME},
    {ENV_IWFF_PRINTER, "Core IWff Printer", TAVOX_PRINTER_IWFF_NAME},
    {ENV_SEXP_PRINTER, "Core Sexp Printer", TAVOX_PRINTER_SEXP_NAME},
};

// A master that the environment does not hold gives nullptr, and the callers then leave that slot
// alone.
MasterNodeWalker_ptr tavox_master(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)) : nullptr;
}

}  // namespace

void TavoxPrintersPkg_init(MarvoEnv_ptr env) {
  PrinterBase_ptr printers[] = {TavoxPrinterWff_create(env, TAVOX_PRINTER_WFF_NAME),
                                TavoxPrinterIWff_create(env, TAVOX_PRINTER_IWFF_NAME),
                                TavoxPrinterSexp_create(env, TAVOX_PRINTER_SEXP_NAME)};
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  // Counts the slots already dealt with, and is captured by reference so that it survives a
  // failure. If the second slot fails, it is 1, and the printers at 1 and 2 are still to be
  // destroyed here.
  size_t registered = 0;
  const bool ok = ErrorMgr_protect(errmgr, [&] {
    for (const TavoxPrinterSlot& slot : kTavoxPrinterSlots) {
      MasterNodeWalker_ptr master = tavox_master(env, slot.key);
      if (master != nullptr) {
        // The core printer leaves before the new one enters, because both claim the core's kinds.
        // Unregistering hands the walker back, so it has to be destroyed here.
        NodeWalker_ptr core = MasterNodeWalker_unregister_walker(master, slot.core_name);
        if (core != nullptr) NodeWalker_destroy(core);
        MasterNodeWalker_register_walker(master, NODE_WALKER(printers[registered]));
      }
      ++registered;
    }
  });
  if (!ok) {
    // The printers not registered belong to nobody yet.
    for (size_t i = registered; i < 3; ++i) NodeWalker_destroy(NODE_WALKER(printers[i]));
    node_pkg_quit(env);
    ErrorMgr_marvo_exit(errmgr, 1);
  }
  for (size_t i = 0; i < 3; ++i) {
    // A printer without a master was not taken over, for example because the environment has no
    // master for its key, and still belongs to this function.
    if (NODE_WALKER(printers[i])->master == nullptr) NodeWalker_destroy(NODE_WALKER(printers[i]));
  }
}

// Looks the printers up by their own names and destroys those it finds. The core printers are not
// put back, so the masters are left without a printer from this table.
void TavoxPrintersPkg_quit(MarvoEnv_ptr env) {
  for (const TavoxPrinterSlot& slot : kTavoxPrinterSlots) {
    MasterNodeWalker_ptr master = tavox_master(env, slot.key);
    if (master == nullptr) continue;
    NodeWalker_ptr walker = MasterNodeWalker_unregister_walker(master, slot.name);
    if (walker != nullptr) NodeWalker_destroy(walker);
  }
}

void TavoxNormalizerPkg_init(MarvoEnv_ptr env) {
  MasterNodeWalker_ptr master = tavox_master(env, ENV_NORMALIZER);
  // Returns before anything is created, so there is nothing to release.
  if (master == nullptr) return;
  NodeWalker_ptr walker = NODE_WALKER(TavoxNormalizer_create(env, TAVOX_NORMALIZER_NAME));
  // A registered walker belongs to its master; a refused one has no other owner and is destroyed
  // here.
  if (!MasterNodeWalker_register_walker(master, walker)) NodeWalker_destroy(walker);
}

void TavoxNormalizerPkg_quit(MarvoEnv_ptr env) {
  MasterNodeWalker_ptr master = tavox_master(env, ENV_NORMALIZER);
  if (master == nullptr) return;
  // Unregistering gives ownership back, and a null result means that the normaliser was not
  // registered.
  NodeWalker_ptr walker = MasterNodeWalker_unregister_walker(master, TAVOX_NORMALIZER_NAME);
  if (walker != nullptr) NodeWalker_destroy(walker);
}

void TavoxNodePkg_init(MarvoEnv_ptr env) {
  TavoxPrintersPkg_init(env);
  TavoxNormalizerPkg_init(env);
}

void TavoxNodePkg_quit(MarvoEnv_ptr env) {
  TavoxNormalizerPkg_quit(env);
  TavoxPrintersPkg_quit(env);
}
