// The type checker, printer, normaliser and flattener of the
// abstraction-problem kinds.
#include "extension/core/qe/utils/AprobWalkers.h"

#include <cstdio>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker_private.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/node/MasterNormalizer_private.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

// Hooks quantifiers, marks and BDD leaves into the walkers that check, print, normalise and
// flatten nodes. Each create function at the end sets up a base record for the same range of node
// kinds, then installs the functions above as its hooks. A hook deals with the node itself and
// hands the operands back through the base helpers, so operands may be of other kinds. The type
// checker also stores results by expression and context, and its violation handler decides whether
// a bad operand counts as an error or only as a warning.
constexpr int kFirst = NODE_APROB_KIND_FIRST;
// Both ends belong to the range, hence the + 1: kinds 10 to 12 would count 3.
constexpr int kCount = NODE_APROB_KIND_LAST - NODE_APROB_KIND_FIRST + 1;

MarvoEnv_ptr env_of(void* walker) { return EnvObject_get_environment(ENV_OBJECT(walker)); }

// ---- Type checker -----------------------------------------------------------

SymbType_ptr checker_aprob_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr ctx) {
  MarvoEnv_ptr env = env_of(self);
  TypeChecker_ptr tc = checker_base_type_checker(self);
  // The key joins expression and context, so one node can have a type per context. The violation
  // handler receives this same key and takes it apart again.
  node_ptr key = type_checker_memo_key(tc, e, ctx);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;

  SymbType_ptr result = nullptr;
  switch (node_get_type(e)) {
    case EXIST: {
      // Only the body is typed; the list of bound variables in car(e) is not looked at.
      SymbType_ptr body = checker_base_type_operand(self, cdr(e), ctx);
      // An error type from the body is passed up as it is, so one fault below does not raise a
      // second report here.
      if (SymbType_is_error(body)) {
        result = body;
      } else if (!SymbType_is_boolean(body)) {
        // A true answer makes the quantifier an error; a false one, as for a mere warning, gives
        // it the boolean type so that checking of the enclosing expression goes on.
        result = checker_base_manage_violation(self, TYPE_VIOL_ILLEGAL_OPERANDS, key) ? SymbTablePkg_error_type(env)
                                                                                      : SymbTablePkg_boolean_type(env);
      } else {
        result = body;
      }
      break;
    }
    // A mark is transparent: it has the type of its left operand.
    case MARK:
      result = checker_base_type_operand(self, car(e), ctx);
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "checker_aprob_check_expr: not supported type");
  }
  // Error types are stored too, so a second visit ends at the lookup above and does not repeat the
  // report.
  return tc_set_expression_type(tc, key, result);
}

// Prints the report and returns true if the violation is an error, false if it is a warning or is
// passed over.
bool checker_aprob_viol_handler(CheckerBase_ptr self, TypeViolationKind kind, node_ptr key) {
  MarvoEnv_ptr env = env_of(self);
  TypeChecker_ptr tc = checker_base_type_checker(self);
  node_ptr ctx = Nil;
  node_ptr e = key;
  // A bare key means that the expression has no context, and ctx stays Nil.
  if (node_get_type(key) == CONTEXT) {
    ctx = car(key);
    e = cdr(key);
  }
  std::FILE* err = tc_error_file(env);
  // Old-style operands are first turned into one of the two other kinds, so the branches below
  // need not know them.
  if (kind == TYPE_VIOL_OLD_STYLE_OPERANDS) {
    kind = tc_opt_backward_compatibility(env) ? TYPE_VIOL_SUSPECT_OPERANDS : TYPE_VIOL_ILLEGAL_OPERANDS;
  }
  bool is_error;
  if (kind == TYPE_VIOL_SUSPECT_OPERANDS) {
    if (!tc_opt_warning_on(env)) return false;
    type_checker_print_error_message(tc, e, false);
    std::fprintf(err, "potentially incorrect ");
    is_error = false;
  } else {
    type_checker_print_error_message(tc, e, true);
    std::fprintf(err, "illegal ");
    is_error = true;
  }
  // The heading above is printed for any node; only a quantifier adds the type of its body,
  // printed in the context taken from the key.
  if (node_get_type(e) == EXIST) {
    std::fprintf(err, "operand types of \"");
    std::fprintf(err, "exists");
    std::fprintf(err, "\" : ");
    checker_base_print_type(self, err, cdr(e), ctx);
    std::fprintf(err, "\n");
  }
  return is_error;
}

// The base part is taken down first, while the record still exists; only then is the memory given
// back.
void checker_aprob_finalize(Object_ptr object, void*) {
  checker_base_deinit(CHECKER_BASE(object));
  MMfree(object);
}

// ---- Printer ------------------------------------------------------------------

struct PrinterAprob_TAG {
  // Must stay the first field: the print hook receives a PrinterBase_ptr and casts it back to this
  // record.
  PrinterBase_TAG parent;
  DDMgr_ptr dd;  // the manager of the BDD leaves, not owned
};

// The && chains stop at the first piece that fails to print and return 0. The priority goes to the
// operands unchanged, and no parentheses are added here.
int printer_aprob_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  switch (node_get_type(n)) {
    case EXIST:
      return printer_base_print_string(self, "exists ") && printer_base_throw_print_node(self, car(n), priority) &&
             printer_base_print_string(self, " : ") && printer_base_throw_print_node(self, cdr(n), priority);
    case MARK:
      return printer_base_throw_print_node(self, car(n), priority);
    case BDD_LEAF: {
      // The address makes the text differ from run to run: it is for
      // reading by people, never for a file read back.
      DDMgr_ptr dd = reinterpret_cast<PrinterAprob_TAG*>(self)->dd;
      // The left field of a leaf holds the BDD handle itself, not a node, so it must not be passed
      // to the node printer.
      auto bdd = reinterpret_cast<bdd_handle>(car(n));
      const char* head = bdd_is_false(dd, bdd) ? "_BDDZERO" : bdd_is_true(dd, bdd) ? "_BDDONE" : "_BDD";
      // With an 18-character pointer and an 11-character size, _BDDZERO needs 8+1+18+1+11+1 = 40
      // characters and the terminator. snprintf cuts off anything longer.
      char text[41];
      std::snprintf(text, sizeof text, "%s(%p,%d)", head, static_cast<void*>(bdd), bdd_size(dd, bdd));
      return printer_base_print_string(self, text);
    }
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)), "printer_Aprob_print_node: not supported type = %d",
                              node_get_type(n));
  }
}

// ---- Normaliser ---------------------------------------------------------------

node_ptr normalizer_aprob_normalize_node(NormalizerBase_ptr self, node_ptr n) {
  if (n == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_of(self));
  // Marks and BDD leaves lie in the registered range but cannot be normalised here, so meeting one
  // is an internal error.
  if (node_get_type(n) != EXIST) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)),
                            "normalizer_aprob_normalize_node: not supported type");
  }
  node_ptr vars = normalizer_base_throw_normalize_node(self, car(n));
  node_ptr body = normalizer_base_throw_normalize_node(self, cdr(n));
  return NodeMgr_find_node(nodes, EXIST, vars, body);
}

// ---- Flattener ----------------------------------------------------------------

node_ptr flattener_aprob_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr, node_ptr ctx,
                                 MasterCompileFlattener_def_mode mode) {
  // Nil is the answer for a missing expression and for a kind other than EXIST; no error is raised
  // here.
  if (expr == Nil || node_get_type(expr) != EXIST) return Nil;
  // List and body are flattened with the same context and mode, so a bound name and its uses in
  // the body are resolved alike.
  node_ptr vars = flattener_base_throw_flatten(self, st, cache, car(expr), ctx, mode);
  node_ptr body = flattener_base_throw_flatten(self, st, cache, cdr(expr), ctx, mode);
  return NodeMgr_new_node(MarvoEnv_get_node_mgr(env_of(self)), EXIST, vars, body);
}

void flattener_aprob_finalize(Object_ptr object, void*) {
  flattener_base_deinit(FLATTENER_BASE(object));
  MMfree(object);
}

}  // namespace

// The hooks are set after checker_base_init, so that its set-up cannot overwrite them. The same
// order holds in the other create functions.
CheckerBase_ptr CheckerAprob_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<CheckerBase_ptr>(MMalloc(sizeof(CheckerBase_TAG)));
  checker_base_init(self, env, name, kFirst, kCount);
  OBJECT(self)->finalize = checker_aprob_finalize;
  self->check_expr = checker_aprob_check_expr;
  self->viol_handler = checker_aprob_viol_handler;
  return self;
}

// The environment is taken from the DD manager. The manager must outlive the printer, which reads
// through it for each BDD leaf.
PrinterBase_ptr PrinterAprob_create(DDMgr_ptr dd, const char* name) {
  auto* self = static_cast<PrinterAprob_TAG*>(MMalloc(sizeof(PrinterAprob_TAG)));
  printer_base_init(&self->parent, DDMgr_get_environment(dd), name, kFirst, kCount, false);
  self->parent.print_node = printer_aprob_print_node;
  self->dd = dd;
  return &self->parent;
}

NormalizerBase_ptr NormalizerAprob_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<NormalizerBase_ptr>(MMalloc(sizeof(NormalizerBase_TAG)));
  normalizer_base_init(self, env, name, kFirst, kCount, true);
  self->normalize_node = normalizer_aprob_normalize_node;
  return self;
}

FlattenerBase_ptr FlattenerAprob_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<FlattenerBase_ptr>(MMalloc(sizeof(FlattenerBase_TAG)));
  flattener_base_init(self, env, name, kFirst, kCount, false);
  OBJECT(self)->finalize = flattener_aprob_finalize;
  self->flatten = flattener_aprob_flatten;
  return self;
}
