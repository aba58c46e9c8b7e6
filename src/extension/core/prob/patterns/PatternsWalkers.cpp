// The walkers of the specification-pattern operators: the type checker,
// the wff and sexp printers and the flattener.
#include <cstdio>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/parser/parser_kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/prob/patterns/PatternPkg.h"

namespace {

// The kinds the walkers claim: 10000 (reserved) to 10007.
constexpr int kFirstKind = PATTERN_INITIALLY_HOLDS - 1;
// Both ends count: 10007 - 10000 + 1 = 8 kinds for seven operators. The reserved kind is therefore
// claimed too, and each walker has to deal with it itself.
constexpr int kKindCount = PATTERN_DELAY_EVENT - kFirstKind + 1;

// Narrower than the claimed range: the reserved first kind fails this test, which sends it to the
// error branches of the checker and the flattener.
bool is_pattern(int kind) { return kind >= PATTERN_INITIALLY_HOLDS && kind <= PATTERN_DELAY_EVENT; }

// Null means "not a pattern", and both printers use that as their kind test. The violation handler
// prints the result unchecked, relying on the checker having refused other kinds before it
// reports. A new operator needs a case here as well as in operands().
const char* pattern_name(int kind) {
  switch (kind) {
    case PATTERN_INITIALLY_HOLDS:
      return "INITIALLY_HOLDS";
    case PATTERN_INITIALLY_HOLDS_AFTER:
      return "INITIALLY_HOLDS_AFTER";
    case PATTERN_INITIALLY_OCCURS:
      return "INITIALLY_OCCURS";
    case PATTERN_INITIALLY_OCCURS_AFTER:
      return "INITIALLY_OCCURS_AFTER";
    case PATTERN_ALWAYS_HOLDS_AFTER:
      return "ALWAYS_HOLDS_AFTER";
    case PATTERN_ALWAYS_OCCURS_AFTER:
      return "ALWAYS_OCCURS_AFTER";
    case PATTERN_DELAY_EVENT:
      return "DELAY_EVENT";
    default:
      return nullptr;
  }
}

// The operands of a pattern in the order they are typed and reported,
// each with whether an integer is accepted beside a boolean (or alone).
enum class Accepts { Boolean, BooleanOrInteger, Integer };
// One operand with the rule it is judged by, so that typing, judging and reporting all walk the
// same list.
struct Operand {
  node_ptr expr;
  Accepts accepts;
};

// Takes the tree apart by kind without checking the kind: anything not named in a case is read as
// a four-operand pattern, so callers must know that e is a pattern first.
std::vector<Operand> operands(node_ptr e) {
  switch (node_get_type(e)) {
    case PATTERN_INITIALLY_HOLDS:
    case PATTERN_INITIALLY_OCCURS:
      // Three operands are stored as (a, (b, c)): the first must be boolean, the other two may
      // also be integers.
      return {{car(e), Accepts::Boolean},
              {car(cdr(e)), Accepts::BooleanOrInteger},
              {cdr(cdr(e)), Accepts::BooleanOrInteger}};
    case PATTERN_DELAY_EVENT:
      // The only form with its two operands directly on the left and right of the node.
      return {{car(e), Accepts::Boolean}, {cdr(e), Accepts::Integer}};
    default:
      // The AFTER operators store four operands as ((a, b), (c, d)): the left pair must be
      // boolean, the right pair may also be integers.
      return {{car(car(e)), Accepts::Boolean},
              {cdr(car(e)), Accepts::Boolean},
              {car(cdr(e)), Accepts::BooleanOrInteger},
              {cdr(cdr(e)), Accepts::BooleanOrInteger}};
  }
}

// The rule depends on the position: an integer is refused as the first operand of INITIALLY_HOLDS
// but accepted as its second.
bool accepted(SymbType_ptr t, Accepts accepts) {
  switch (accepts) {
    case Accepts::Boolean:
      return SymbType_is_boolean(t);
    case Accepts::BooleanOrInteger:
      return SymbType_is_boolean(t) || SymbType_is_integer(t);
    case Accepts::Integer:
      return SymbType_is_integer(t);
  }
  return false;
}

// ---------------------------------------------------------------- checker

SymbType_ptr checker_patterns_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr ctx) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  TypeChecker_ptr tc = checker_base_type_checker(self);
  // The key covers the expression and its context, so the same expression can have a different
  // type in another context.
  node_ptr key = type_checker_memo_key(tc, e, ctx);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  // Error types are stored under the key as well, so checking a bad expression again returns here
  // and does not report it twice.
  if (memo != nullptr) return memo;
  // This has to come before operands(), which would read any other kind as a four-operand pattern.
  if (!is_pattern(node_get_type(e))) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "checker_patterns_check_expr: not supported type");
  }
  // Every operand is typed before any is judged, in the order they are
  // reported.
  const std::vector<Operand> ops = operands(e);
  // Filled in step with ops: types[i] belongs to ops[i], which the judging loop below depends on.
  std::vector<SymbType_ptr> types;
  for (const Operand& op : ops) types.push_back(checker_base_type_operand(self, op.expr, ctx));
  SymbType_ptr error = SymbTablePkg_error_type(env);
  for (SymbType_ptr t : types) {
    // An operand that failed has been reported already.
    if (SymbType_is_error(t)) return tc_set_expression_type(tc, key, error);
  }
  bool ok = true;
  // One refused operand settles the result. DELAY_EVENT over two booleans fails on i = 1, because
  // its second operand must be an integer.
  for (size_t i = 0; i < ops.size(); ++i) ok = ok && accepted(types[i], ops[i].accepts);
  if (ok) return tc_set_expression_type(tc, key, SymbTablePkg_boolean_type(env));
  // The key is passed rather than e, so that the handler can recover the context. The expression
  // gets the error type whatever this call returns.
  checker_base_manage_violation(self, TYPE_VIOL_ILLEGAL_OPERANDS, key);
  return tc_set_expression_type(tc, key, error);
}

// Prints the message for one violation and returns true when it counts as an error, false when it
// is a warning, printed or not.
bool checker_patterns_viol_handler(CheckerBase_ptr self, TypeViolationKind kind, node_ptr key) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  TypeChecker_ptr tc = checker_base_type_checker(self);
  node_ptr ctx = Nil;
  node_ptr e = key;
  // A key is either a CONTEXT node, with the context on the left and the expression on the right,
  // or the bare expression, for which ctx stays Nil.
  if (node_get_type(key) == CONTEXT) {
    ctx = car(key);
    e = cdr(key);
  }
  bool warning;
  switch (kind) {
    case TYPE_VIOL_SUSPECT_OPERANDS:
      warning = true;
      break;
    case TYPE_VIOL_OLD_STYLE_OPERANDS:
      // The same violation is a warning in backward-compatible mode and an error otherwise.
      warning = tc_opt_backward_compatibility(env);
      break;
    case TYPE_VIOL_ILLEGAL_OPERANDS:
      warning = false;
      break;
    default:
      error_unreachable_code();
  }
  std::FILE* err = tc_error_file(env);
  if (warning) {
    // Leaves before anything is written, so no half message appears when warnings are off.
    if (!tc_opt_warning_on(env)) return false;
    type_checker_print_error_message(tc, e, false);
    std::fprintf(err, "potentially incorrect ");
  } else {
    type_checker_print_error_message(tc, e, true);
    std::fprintf(err, "illegal ");
  }
  std::fprintf(err, "operand types of: %s\" : ", pattern_name(node_get_type(e)));
  const std::vector<Operand> ops = operands(e);
  for (size_t i = 0; i < ops.size(); ++i) {
    // The last separator differs: two operands print as "a and b", three as "a , b and c".
    if (i > 0) std::fprintf(err, i + 1 == ops.size() ? " and " : " , ");
    checker_base_print_type(self, err, ops[i].expr, ctx);
  }
  std::fprintf(err, "\n");
  return !warning;
}

// The base part is released first, while the memory it lives in is still allocated.
void checker_patterns_finalize(Object_ptr object, void*) {
  checker_base_deinit(CHECKER_BASE(object));
  MMfree(object);
}

// ---------------------------------------------------------------- printers

struct Out {
  // Binds the printer so that output can be chained with &&: the first call that returns 0 stops
  // the chain and makes the whole print return 0.
  PrinterBase_ptr self;
  int s(const char* text) const { return printer_base_print_string(self, text); }
  int n(node_ptr node) const { return printer_base_throw_print_node(self, node, 0); }
};

// DELAY_EVENT over a and b prints as "DELAY_EVENT (a ,b)". For the other operators one or both
// sides are pairs, whose printing is left to the nested print call.
int patterns_printer_wff_print_node(PrinterBase_ptr self, node_ptr n, int) {
  const Out o{self};
  const char* name = pattern_name(node_get_type(n));
  if (name == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(self))),
                            "patterns_printer_wff_print_node: not supported type = %d", node_get_type(n));
  }
  return o.s(name) && o.s(" (") && o.n(car(n)) && o.s(" ,") && o.n(cdr(n)) && o.s(")");
}

int patterns_printer_sexp_print_node(PrinterBase_ptr self, node_ptr n, int) {
  const Out o{self};
  const char* name = pattern_name(node_get_type(n));
  if (name == nullptr) {
    // Large enough for any 32-bit kind: "-2147483648" takes 11 characters, the blank and newline
    // 2, the terminator 1, 14 in all.
    char kind[24];
    std::snprintf(kind, sizeof(kind), "%d \n", node_get_type(n));
    // An unknown kind is written into the output as a notice, where the wff printer raises an
    // internal error instead.
    return o.s("\n\n ********* No Match \n") && o.s("********** Descriptor: ") && o.s(kind) && o.s("\n");
  }
  return o.s("\n (") && o.s(name) && o.s(" ") && o.n(car(n)) && o.n(cdr(n)) && o.s(")\n") && o.s("\n");
}

PrinterBase_ptr make_printer(MarvoEnv_ptr env, const char* name, PrinterBase_print_fun fn) {
  auto* self = static_cast<PrinterBase_ptr>(MMalloc(sizeof(PrinterBase_TAG)));
  printer_base_init(self, env, name, kFirstKind, kKindCount, false);
  // Set after the base initialisation, which therefore cannot replace it. The finalizer stays as
  // the base leaves it, since a printer adds no state of its own.
  self->print_node = fn;
  return self;
}

// ---------------------------------------------------------------- flattener

node_ptr patterns_flattener_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr,
                                    node_ptr ctx, MasterCompileFlattener_def_mode mode) {
  if (expr == Nil) return Nil;
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  const int kind = node_get_type(expr);
  if (!is_pattern(kind)) {
    std::printf("unknown Pattern node type: %d", kind);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "reached invalid code");
  }
  // Only the two direct children are handed on, even where a side is a pair of operands; the
  // nested call deals with whatever kind it finds there.
  node_ptr left = flattener_base_throw_flatten(self, st, cache, car(expr), ctx, mode);
  node_ptr right = flattener_base_throw_flatten(self, st, cache, cdr(expr), ctx, mode);
  // The result keeps the kind and the source line, so the flattened pattern still has the shape
  // operands() reads and messages can still point at the model text.
  return NodeMgr_new_lined_node(MarvoEnv_get_node_mgr(env), kind, left, right, node_get_lineno(expr));
}

void patterns_flattener_finalize(Object_ptr object, void*) {
  flattener_base_deinit(FLATTENER_BASE(object));
  MMfree(object);
}

}  // namespace

CheckerBase_ptr CheckerPatterns_create(MarvoEnv_ptr env) {
  auto* self = static_cast<CheckerBase_ptr>(MMalloc(sizeof(CheckerBase_TAG)));
  // PatternPkg_quit uninstalls the checker by this same name, so the two must stay equal.
  checker_base_init(self, env, PATTERNS_CHECKER_NAME, kFirstKind, kKindCount);
  OBJECT(self)->finalize = checker_patterns_finalize;
  self->check_expr = checker_patterns_check_expr;
  self->viol_handler = checker_patterns_viol_handler;
  return self;
}

PrinterBase_ptr PatternsPrinterWff_create(MarvoEnv_ptr env, const char* name) {
  return make_printer(env, name, patterns_printer_wff_print_node);
}

PrinterBase_ptr PatternsPrinterSexp_create(MarvoEnv_ptr env, const char* name) {
  return make_printer(env, name, patterns_printer_sexp_print_node);
}

// The name comes from the caller and must be the one later used to uninstall the flattener.
FlattenerBase_ptr PatternsFlattener_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<FlattenerBase_ptr>(MMalloc(sizeof(FlattenerBase_TAG)));
  flattener_base_init(self, env, name, kFirstKind, kKindCount, true);
  OBJECT(self)->finalize = patterns_flattener_finalize;
  self->flatten = patterns_flattener_flatten;
  return self;
}
