// The walkers of the transcendental functions and PI: printers, flattener,
// type checker, dependency finder, normaliser, predicate normaliser and
// extractor, property rewriter, and the packages that register them.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency_private.h"
#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/compile/pne/PredicateExtractor_private.h"
#include "checker/core/compile/pne/PredicateNormaliser_private.h"
#include "checker/core/compile/pne/pne.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/node/MasterNormalizer_private.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/rewriters/MasterWffRewriter_private.h"
#include "checker/core/wff/wff.h"
#include "extension/core/walkers/Transcendental.h"

namespace {

// Adds eleven constructs to the node walkers: a node's kind selects the function, car holds the
// operand and cdr is used by pow alone, for its exponent. Each create function initialises a base
// object for the kind range and fills in its function pointers; the init functions then hand it,
// or a factory for it, to the registry of its role. A walker deals with the top node itself and
// sends operands back through the throw helpers of its base, because an operand may be of a kind
// handled elsewhere. Several walkers record results in caches that belong to the caller.
constexpr int kTrFirst = TRANSCENDENTAL_KIND_FIRST;
constexpr size_t kTrCount = TRANSCENDENTAL_KIND_COUNT;

// Takes a void pointer so that walkers with different base types can share it. The cast just drops
// const for ENV_OBJECT; the walker is not changed here.
MarvoEnv_ptr tr_env(const void* walker) { return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(walker))); }

// The walkers register for TRANSCENDENTAL_KIND_COUNT kinds, 12, while the name table holds 11
// names. Being dispatched here therefore does not prove that a node is one of the constructs, and
// the walkers test the kind again.
bool tr_is_kind(int kind) { return kind > MATH_SIN - 1 && kind <= MATH_PI; }
// Defined by exclusion: a kind added between MATH_SIN and MATH_PI counts as unary at once, and its
// cdr would be ignored, unless it is excluded here too.
bool tr_is_unary(int kind) { return tr_is_kind(kind) && kind != MATH_POW && kind != MATH_PI; }

// A kind that reached a walker of this range without being one of its
// constructs: a fault of whoever built the node, reported to the command
// rather than ending the tool.
[[noreturn]] void tr_unexpected(MarvoEnv_ptr env, const char* where, node_ptr n) {
  // The noreturn promise depends on this call not coming back. Callers such as the normaliser have
  // no return statement after it. A Nil node is reported as kind 0, because it has no kind to
  // read.
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s: unexpected node kind %d\n", where,
                          n == Nil ? 0 : node_get_type(n));
}

// Sets the global line number to -1 while a walker builds nodes and puts the old value back on
// scope exit, early returns included. Guards nest: with the line at 12, the specification
// normaliser saves 12, the expression normaliser it calls saves -1 and restores -1, and the outer
// guard restores 12.
struct TrLineGuard {
  int saved;
  TrLineGuard() : saved(marvo_yylineno) { marvo_yylineno = -1; }
  ~TrLineGuard() { marvo_yylineno = saved; }
};

// Each text opens a parenthesis that tr_print closes after the operands. PI has no operands and
// falls to the null default, so tr_print must deal with it before asking for a name here.
const char* sexp_name(int kind) {
  switch (kind) {
    case MATH_SIN:
      return "\n(SIN_FUN ";
    case MATH_COS:
      return "\n(COS_FUN ";
    case MATH_TAN:
      return "\n(TAN_FUN ";
    case MATH_LN:
      return "\n(LN_FUN ";
    case MATH_EXP:
      return "\n(EXP_FUN ";
    case MATH_POW:
      return "\n(POW_FUN ";
    case MATH_ASIN:
      return "\n(ASIN_FUN ";
    case MATH_ACOS:
      return "\n(ACOS_FUN ";
    case MATH_ATAN:
      return "\n(ATAN_FUN ";
    case MATH_SQRT:
      return "\n(SQRT_FUN ";
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------- printers

int tr_print(PrinterBase_ptr self, node_ptr n, bool sexp) {
  // Nil and NODE_NO_VALUE are markers rather than nodes with a kind, so they become 0 before
  // node_get_type can touch them and then fail the range test below.
  const int kind = n == Nil || n == NODE_NO_VALUE ? 0 : node_get_type(n);
  if (!tr_is_kind(kind)) {
    node_env_internal_error(tr_env(self), "transcendental_printer_print_node: not supported type = %d", kind);
  }
  auto s = [&](const char* text) { return printer_base_print_string(self, text); };
  auto p = [&](node_ptr x) { return printer_base_throw_print_node(self, x, 0); };
  if (kind == MATH_PI) return s(sexp ? "\nPI_CONST" : "PI");
  if (sexp) {
    // The && chain stops at the first piece that fails to print and 0 goes back to the caller, so
    // nothing more is written after a failure. With sin over x, the plain form comes out as
    // "sin(x)" and this form as a newline followed by "(SIN_FUN x)".
    if (!(s(sexp_name(kind)) && p(car(n)))) return 0;
  } else {
    if (!(s(Transcendental_kind_name(kind)) && s("(") && p(car(n)))) return 0;
  }
  // Reached by both forms with the base already printed. For pow over x and 2 the plain form has
  // written "pow(x" so far; this adds ",2" and the last line adds ")".
  if (kind == MATH_POW && !(s(",") && p(cdr(n)))) return 0;
  return s(")");
}

int transcendental_printer_print_node(PrinterBase_ptr self, node_ptr n, int) { return tr_print(self, n, false); }
int transcendental_printersexp_print_node(PrinterBase_ptr self, node_ptr n, int) { return tr_print(self, n, true); }

// Shared by both printer constructors, which differ just in the function they pass. No finalizer
// is set here, so the one left by printer_base_init applies.
PrinterBase_ptr tr_printer(MarvoEnv_ptr env, const char* name, PrinterBase_print_fun fn) {
  PrinterBase_ptr self = static_cast<PrinterBase_ptr>(MMalloc(sizeof(PrinterBase_TAG)));
  printer_base_init(self, env, name, kTrFirst, kTrCount, false);
  self->print_node = fn;
  return self;
}

// ---------------------------------------------------------------- flattener

node_ptr transcendental_flattener_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr e,
                                          node_ptr ctx, MasterCompileFlattener_def_mode mode) {
  // A node outside the constructs gives Nil rather than an internal error, unlike in the printer
  // and the type checker, so a caller has to be ready for Nil.
  if (e == Nil || !tr_is_kind(node_get_type(e)) || node_get_type(e) < MATH_SIN) return Nil;
  NodeMgr_ptr nodes = node_env_node_mgr(tr_env(self));
  const int kind = node_get_type(e);
  if (kind == MATH_PI) return NodeMgr_find_node(nodes, MATH_PI, Nil, Nil);
  auto flat = [&](node_ptr x) { return flattener_base_throw_flatten(self, st, cache, x, ctx, mode); };
  // Operands are flattened under the caller's context and definition mode, so names inside them
  // are resolved in the scope where the whole expression stands. The right side stays Nil for
  // unary kinds.
  node_ptr left = flat(car(e));
  node_ptr right = kind == MATH_POW ? flat(cdr(e)) : Nil;
  return NodeMgr_new_node(nodes, kind, left, right);
}

// The base must be taken down before the block is freed, since its deinit works on fields inside
// that block. The other finalizers here follow the same order.
void tr_flattener_finalize(Object_ptr object, void*) {
  flattener_base_deinit(FLATTENER_BASE(object));
  MMfree(object);
}

// ---------------------------------------------------------------- type checker

SymbType_ptr transcendental_checker_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr ctx) {
  MarvoEnv_ptr env = tr_env(self);
  TypeChecker_ptr tc = checker_base_type_checker(self);
  // The key joins expression and context, because the same text can have different types in
  // different scopes. It is used for the lookup, for reporting a violation and for storing the
  // result; all three must agree, or a stored type would not be found again.
  node_ptr key = type_checker_memo_key(tc, e, ctx);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;
  const int kind = node_get_type(e);
  if (!tr_is_kind(kind) || kind < MATH_SIN) {
    node_env_internal_error(env, "transcendental_checker_check_expr: not supported type");
  }
  auto type = [&](node_ptr x) { return checker_base_type_operand(self, x, ctx); };
  // The handler's verdict is ignored: the expression gets the error type even if the handler
  // answers that the violation is no error. The key is passed instead of the bare expression so
  // that the handler can recover the context.
  auto violation = [&] {
    checker_base_manage_violation(self, TYPE_VIOL_ARGUMENT_TYPE, key);
    return SymbTablePkg_error_type(env);
  };
  SymbType_ptr result = nullptr;
  if (kind == MATH_PI) {
    result = SymbTablePkg_real_type(env);
  } else if (kind == MATH_POW) {
    SymbType_ptr base = type(car(e)), exponent = type(cdr(e));
    // An operand that already has the error type passes it on without a new violation, so one
    // mistake deep in an expression is not reported again at each level above it.
    if (SymbType_is_error(base) || SymbType_is_error(exponent)) {
      // Past this point the exponent must be an integer and the base decides the result. pow(2, 3)
      // is integer, pow(2.5, 2) is real, and pow(2, 0.5) is a violation because of its real
      // exponent.
      result = SymbTablePkg_error_type(env);
    } else if (SymbType_is_integer(exponent) && SymbType_is_integer(base)) {
      result = SymbTablePkg_integer_type(env);
    } else if (SymbType_is_integer(exponent) && SymbType_is_real(base)) {
      result = SymbTablePkg_real_type(env);
    } else {
      result = violation();
    }
  } else {
    SymbType_ptr operand = type(car(e));
    if (SymbType_is_error(operand)) {
      // A unary function is real even over an integer: sqrt(4) has type real, not integer.
      // Operands that are neither integer nor real, booleans for instance, end in a violation.
      result = SymbTablePkg_error_type(env);
    } else if (SymbType_is_integer(operand) || SymbType_is_real(operand)) {
      result = SymbTablePkg_real_type(env);
    } else {
      result = violation();
    }
  }
  // Error types are stored as well, so checking the same expression again in the same context
  // returns from the lookup at the top and prints no second message.
  return tc_set_expression_type(tc, key, result);
}

// Decides whether a violation is an error or a warning, prints it with the operand types, and
// returns true just for an error.
bool transcendental_checker_viol_handler(CheckerBase_ptr self, TypeViolationKind kind, node_ptr e) {
  MarvoEnv_ptr env = tr_env(self);
  node_ptr ctx = Nil;
  // The violation may carry a memo key, which is a CONTEXT node with the scope in car and the
  // expression in cdr. It is unpacked first, since everything below reads the expression's own
  // kind and operands. A bare expression keeps a Nil context.
  if (node_get_type(e) == CONTEXT) {
    ctx = car(e);
    e = cdr(e);
  }
  bool error = false;
  switch (kind) {
    case TYPE_VIOL_ARGUMENT_TYPE:
      error = true;
      break;
    case TYPE_VIOL_OLD_STYLE_OPERANDS:
      // Old-style operands are an error unless backward compatibility is switched on, in which
      // case they drop to a warning. Suspect operands are a warning in either mode.
      error = !tc_opt_backward_compatibility(env);
      break;
    case TYPE_VIOL_SUSPECT_OPERANDS:
      break;
    default:
      node_env_internal_error(env, "transcendental_checker_viol_handler: unexpected violation %d\n", (int)kind);
  }
  // A warning with warnings switched off leaves before anything is printed. Errors are printed
  // regardless of that option.
  if (!error && !tc_opt_warning_on(env)) return false;
  type_checker_print_error_message(checker_base_type_checker(self), e, error);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* file = tc_error_file(env);
  StreamMgr_print_error(streams, "%s", error ? "illegal " : "potentially incorrect ");
  const int k = node_get_type(e);
  if (k != MATH_PI) {
    StreamMgr_print_error(streams, "operand types of: %s\" : ", Transcendental_kind_name(k));
    std::fflush(file);
    checker_base_print_type(self, file, car(e), ctx);
    if (k == MATH_POW) {
      StreamMgr_print_error(streams, ",");
      std::fflush(file);
      checker_base_print_type(self, file, cdr(e), ctx);
    }
  }
  StreamMgr_print_error(streams, "\n");
  return error;
}

void transcendental_checker_print_operator(CheckerBase_ptr self, std::FILE* file, node_ptr e) {
  (void)self;
  std::fputs(Transcendental_kind_name(node_get_type(e)), file);
}

// ---------------------------------------------------------------- dependencies

Set_t transcendental_dependency_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr e, node_ptr ctx,
                                                 unsigned int filter, bool preserve, int time, hash_ptr cache) {
  // With a zero filter no kind of variable is asked for, so the answer is empty whatever the
  // expression holds. These early answers are not put in the cache.
  if (e == Nil || filter == 0) return Set_MakeEmpty();
  MarvoEnv_ptr env = tr_env(self);
  const int kind = node_get_type(e);
  Set_t result = nullptr;
  if (kind == MATH_PI) {
    result = Set_MakeEmpty();
  } else if (tr_is_unary(kind)) {
    result = dependency_base_throw_get_dependencies(self, st, car(e), ctx, filter, preserve, time, cache);
  } else if (kind == MATH_POW) {
    // The solver's power takes a constant exponent only.
    auto* env_st = MarvoEnv_get_symb_table(env);
    // The environment's symbol table is preferred and the one passed in is the fallback. The
    // exponent has to resolve to a NUMBER node, so a defined name standing for 2 is accepted while
    // a state variable is reported as an error.
    node_ptr exponent = CompileFlatten_resolve_number(env_st != nullptr ? env_st : st, cdr(e), ctx);
    if (exponent == Nil || node_get_type(exponent) != NUMBER) {
      ErrorMgr_error_not_constant_number_expression(MarvoEnv_get_error_mgr(env), cdr(e));
    }
    // Only the base is searched: an exponent that resolved to a number contributes no variables.
    // For pow(x, 2) the result is what x depends on.
    result = dependency_base_throw_get_dependencies(self, env_st != nullptr ? env_st : st, car(e), ctx, filter,
                                                    preserve, time, cache);
  } else {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "\ntranscendental_dependency_get_dependencies: Reached undefined connective (%d)\n", kind);
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  Tuple5_TAG key;
  // The key covers everything that can change the answer: expression, context, filter, the
  // preserve flag and the time. Leaving one out would let a query pick up the result of a
  // different one. An empty result is stored as a special marker, so that it stands as a known
  // answer.
  formula_dependency_mk_hash_key(e, ctx, filter, preserve, time, &key);
  formula_dependency_insert_hash(cache, &key, Set_IsEmpty(result) ? FORMULA_DEPENDENCY_EMPTY_SET : result);
  return result;
}

void tr_dependency_finalize(Object_ptr object, void*) {
  dependency_base_deinit(DEPENDENCY_BASE(object));
  MMfree(object);
}

// ---------------------------------------------------------------- normaliser

node_ptr transcendental_normalizer_normalize_node(NormalizerBase_ptr self, node_ptr n) {
  // Both markers are handed back unchanged, as neither has a kind or operands to rebuild.
  if (n == Nil || n == NODE_NO_VALUE) return n;
  NodeMgr_ptr nodes = node_env_node_mgr(tr_env(self));
  const int kind = node_get_type(n);
  if (kind == MATH_PI) return NodeMgr_find_node(nodes, MATH_PI, Nil, Nil);
  if (tr_is_unary(kind)) return NodeMgr_find_node(nodes, kind, normalizer_base_throw_normalize_node(self, car(n)), Nil);
  if (kind == MATH_POW) {
    // The base is normalised in a statement of its own because C++ leaves the order of function
    // arguments open. This fixes the order as base first, then exponent.
    node_ptr base = normalizer_base_throw_normalize_node(self, car(n));
    return NodeMgr_find_node(nodes, kind, base, normalizer_base_throw_normalize_node(self, cdr(n)));
  }
  tr_unexpected(tr_env(self), "transcendental_normalizer_normalize_node", n);
}

// ---------------------------------------------------------------- predicate normaliser

node_ptr transcendental_predicate_normaliser_normalise_expr(PredicateNormaliserBase_ptr self,
                                                            PredicateNormaliserSupport_ptr s, node_ptr e, node_ptr ctx,
                                                            bool expand) {
  if (e == Nil) return Nil;
  MarvoEnv_ptr env = tr_env(self);
  TrLineGuard line;
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  // Expanded and unexpanded results share one cache, and the node type at the top of the key keeps
  // them apart: EU serves here merely as a tag for the expanded form, CONTEXT for the other. With
  // a single tag, a caller could receive the form it did not ask for.
  node_ptr key = NodeMgr_find_node(nodes, expand ? EU : CONTEXT, ctx, e);
  node_ptr hit = static_cast<node_ptr>(find_assoc(s->cache, key));
  if (hit != Nil) return hit;
  const int kind = node_get_type(e);
  auto* em = MarvoEnv_get_expr_mgr(env);
  auto N = [&](node_ptr x) { return predicate_normaliser_base_throw_normalise_expr(self, s, x, ctx, expand); };
  node_ptr result = Nil;
  if (kind == MATH_PI) {
    result = e;
  } else if (tr_is_unary(kind)) {
    // The node is rebuilt from its normalised operand, so predicates buried under the function are
    // treated even though the function's own value is not boolean.
    result = ExprMgr_resolve(em, s->st, kind, N(car(e)), Nil);
  } else if (kind == MATH_POW) {
    node_ptr base = N(car(e));
    result = ExprMgr_resolve(em, s->st, kind, base, N(cdr(e)));
  } else {
    tr_unexpected(env, "transcendental_predicate_normaliser_normalise_expr", e);
  }
  // Stored after the operands are finished, so an entry found in the cache is a complete result.
  insert_assoc(s->cache, key, result);
  return result;
}

node_ptr transcendental_predicate_normaliser_normalise_specification(PredicateNormaliserBase_ptr self,
                                                                     PredicateNormaliserSupport_ptr s, node_ptr spec) {
  TrLineGuard line;
  // A specification starts at the top level, hence the Nil context, and is normalised in its
  // expanded form.
  node_ptr result = transcendental_predicate_normaliser_normalise_expr(self, s, spec, Nil, true);
  // The result is wrapped in a SPEC node for the type checker, whose verdict is discarded: the
  // normalised formula is returned even if it is found ill-formed.
  NodeMgr_ptr nodes = node_env_node_mgr(tr_env(self));
  (void)TypeChecker_is_specification_wellformed(s->checker, NodeMgr_find_node(nodes, SPEC, result, Nil));
  return result;
}

void transcendental_predicate_normaliser_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                             PredicateNormaliserSupport_ptr s, Set_t* set_ptr,
                                                             node_ptr e) {
  // The marks table serves as a visited set. Subexpressions can be shared, and without this test a
  // shared operand would be walked once for each place where it occurs.
  if (e == Nil || find_assoc(s->marks, e) != nullptr) return;
  const int kind = node_get_type(e);
  if (tr_is_unary(kind)) {
    predicate_normaliser_base_throw_get_predicates_only(self, s, set_ptr, car(e));
  } else if (kind == MATH_POW) {
    predicate_normaliser_base_throw_get_predicates_only(self, s, set_ptr, car(e));
    predicate_normaliser_base_throw_get_predicates_only(self, s, set_ptr, cdr(e));
  } else if (kind != MATH_PI) {
    MarvoEnv_ptr env = tr_env(self);
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_sexp_printer(env), "%N", e);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "unknown kind of an expression (see above)");
  }
  // Any non-null value would do, as the test at the top looks just for presence. This routine adds
  // nothing to the set itself; predicates are collected by the walkers of the operands.
  insert_assoc(s->marks, e, reinterpret_cast<void*>(1));
}

void tr_pn_finalize(Object_ptr object, void*) {
  predicate_normaliser_base_deinit(reinterpret_cast<PredicateNormaliserBase_ptr>(object));
  MMfree(object);
}

// ---------------------------------------------------------------- predicate extractor

Set_t transcendental_predicate_extractor_compute_preds(PredicateExtractorBase_ptr self, PredicateExtractorSupport_ptr s,
                                                       node_ptr e, node_ptr ctx) {
  if (e == Nil) return Set_MakeEmpty();
  MarvoEnv_ptr env = tr_env(self);
  TrLineGuard line;
  node_ptr key = NodeMgr_find_node(node_env_node_mgr(env), CONTEXT, ctx, e);
  // The cached set is returned as it is, so repeated queries for one expression and context share
  // the same result.
  Set_t hit = static_cast<Set_t>(find_assoc(s->expr2preds, key));
  if (hit != nullptr) return hit;
  const int kind = node_get_type(e);
  Set_t result = nullptr;
  if (kind == MATH_PI) {
    // PI has no operand to walk, so its answer is fixed. It is cached below like the others.
    result = EXTRACT_ANY;
  } else if (tr_is_unary(kind) || kind == MATH_POW) {
    // The operand is walked for the predicates inside it; the values of
    // the function itself cannot be enumerated, whatever the operand gave,
    // so the result is over-approximated (an empty set would claim the
    // expression has no value at all).
    (void)predicate_extractor_base_throw_compute_preds(self, s, car(e), ctx);
    result = EXTRACT_GAVE_UP;
  } else {
    tr_unexpected(env, "transcendental_predicate_extractor_compute_preds", e);
  }
  insert_assoc(s->expr2preds, key, result);
  return result;
}

void tr_pe_finalize(Object_ptr object, void*) {
  predicate_extractor_base_deinit(reinterpret_cast<PredicateExtractorBase_ptr>(object));
  MMfree(object);
}

// ---------------------------------------------------------------- property rewriter

int transcendental_wff_rewriter_rewrite_formula(WffRewriterBase_ptr self, WffRewriteMethod method, SymbLayer_ptr layer,
                                                FlatHierarchy_ptr hierarchy, node_ptr* formula, short property_kind,
                                                NodeList_ptr monitors) {
  // The caller's formula is replaced through the pointer, while operands are rewritten in local
  // copies. The original node stays unmodified, which matters because nodes may be shared with
  // other formulas.
  node_ptr e = *formula;
  if (e == Nil) return WFF_REWRITER_STATE;
  MarvoEnv_ptr env = tr_env(self);
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  const int kind = node_get_type(e);
  auto rewrite = [&](node_ptr* x) {
    return wff_rewriter_base_throw_rewrite_formula(self, method, layer, hierarchy, x, property_kind, monitors);
  };
  if (kind == MATH_PI) return WFF_REWRITER_STATE;
  if (tr_is_unary(kind)) {
    node_ptr operand = car(e);
    // A unary function adds no dependency of its own, so the operand's status becomes the status
    // of the whole.
    const int status = rewrite(&operand);
    *formula = NodeMgr_find_node(nodes, kind, operand, Nil);
    return status;
  }
  if (kind != MATH_POW) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: %s:%d:%s: unexpected operator of type %d\n", __FILE__,
                          __LINE__, __func__, kind);
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  node_ptr base = car(e), exponent = cdr(e);
  // Both sides are rewritten before the statuses are compared, base first, because each call may
  // replace its operand. The branches below work on these replacements, not on the original car
  // and cdr.
  const int sb = rewrite(&base), se = rewrite(&exponent);
  const int dependent = WFF_REWRITER_INPUT | WFF_REWRITER_NEXT;
  int result = 0;
  // One side depends on inputs or next values while the other is temporal. The dependent side is
  // substituted, and the combination then counts as temporal. With an input base and a temporal
  // exponent, the base is replaced; the next branch is the mirror image.
  if ((sb & dependent) != 0 && se == WFF_REWRITER_TEMPORAL) {
    base = wff_rewriter_substitute(env, method, hierarchy, base, property_kind, monitors);
    result = WFF_REWRITER_TEMPORAL;
  } else if ((se & dependent) != 0 && sb == WFF_REWRITER_TEMPORAL) {
    exponent = wff_rewriter_substitute(env, method, hierarchy, exponent, property_kind, monitors);
    result = WFF_REWRITER_TEMPORAL;
  } else if (sb == se) {
    // Equal statuses need no merging: two state operands stay state and two temporal ones stay
    // temporal.
    result = sb;
  } else if (sb == WFF_REWRITER_TEMPORAL || se == WFF_REWRITER_TEMPORAL) {
    // Here the other side is free of inputs and next values, since those pairs were taken above. A
    // state base with a temporal exponent gives temporal, with no substitution.
    result = WFF_REWRITER_TEMPORAL;
  } else {
    // Neither side is temporal and they differ. The mask keeps just the input and next bits: state
    // with input gives input, and input with next gives both bits together.
    result = (sb | se) & dependent;
  }
  *formula = NodeMgr_find_node(nodes, kind, base, exponent);
  return result;
}

bool transcendental_wff_rewriter_is_rewriting_needed(WffRewriterBase_ptr self, SymbTable_ptr st,
                                                     WffRewriterExpectedProperty expected, node_ptr f, node_ptr ctx) {
  // This conversion is wanted whatever the formula contains, so the formula is not examined.
  if (expected == WFF_REWRITER_LTL_2_INVAR) return true;
  if (expected != WFF_REWRITER_REWRITE_INPUT_NEXT) {
    MarvoEnv_ptr env = tr_env(self);
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "Unrecognized rewriting of expected input property");
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "unexpected kind of rewriting %d\n", (int)expected);
  }
  // Definitions are expanded first, because an input variable or a next may be hidden behind a
  // defined name. The context is used up in this step, so the dependency query below takes Nil for
  // it.
  node_ptr flat = Compile_FlattenSexpExpandDefine(st, f, ctx);
  Set_t deps =
      Formulae_GetDependenciesByType(st, flat, Nil, Nil, DEPENDENCY_FILTER_NEXT | DEPENDENCY_FILTER_INPUT, false);
  // The answer is taken before the set is released, as the set must not be read afterwards.
  const bool needed = !Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  return needed;
}

void tr_rewriter_finalize(Object_ptr object, void*) {
  wff_rewriter_base_deinit(WFF_REWRITER_BASE(object));
  MMfree(object);
}

// Allocates a full block and lets the base fill it in. This is enough because the rewriter has no
// fields beyond those of its base.
Object_ptr transcendental_wff_rewriter_copy(const Object_ptr object) {
  WffRewriterBase_ptr copy = static_cast<WffRewriterBase_ptr>(MMalloc(sizeof(WffRewriterBase_TAG)));
  wff_rewriter_base_copy_aux(WFF_REWRITER_BASE(object), copy);
  return OBJECT(copy);
}

// ---------------------------------------------------------------- helpers of the packages

MasterNodeWalker_ptr tr_master(MarvoEnv_ptr env, const char* key) {
  // Null means that the environment has no such master. Registering and unregistering both accept
  // null, so callers need no check of their own.
  return MarvoEnv_has_value(env, key) ? MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)) : nullptr;
}

// Takes ownership of the walker in every case: the master keeps it, or it is destroyed here when
// there is no master or the master refuses it. A caller must not touch the walker afterwards.
void tr_register(MasterNodeWalker_ptr master, NodeWalker_ptr walker) {
  if (master == nullptr || !MasterNodeWalker_register_walker(master, walker)) NodeWalker_destroy(walker);
}

// The walker is found by name, so the name must be exactly the one given at creation. Once taken
// out it no longer belongs to the master and is destroyed here; if none is found, nothing happens.
void tr_unregister(MasterNodeWalker_ptr master, const char* name) {
  if (master == nullptr) return;
  NodeWalker_ptr walker = MasterNodeWalker_unregister_walker(master, name);
  if (walker != nullptr) NodeWalker_destroy(walker);
}

// Runs parallel to the key table below: entry i is the name used with master i. Both loops of the
// printer package count to 3, so the two tables and the loops have to change together.
constexpr const char* kTrPrinterNames[] = {"Transcendental Printer", "Transcendental IPrinter",
                                           "Transcendental Sexp Printer"};
constexpr const char* kTrPrinterKeys[] = {ENV_WFF_PRINTER, ENV_IWFF_PRINTER, ENV_SEXP_PRINTER};

void tr_log(MarvoEnv_ptr env, const char* text) {
  if (node_env_verbose_level(env) > 4) Logger_log(MarvoEnv_get_logger(env), "%s", text);
}

}  // namespace

// The bounds are tested before the subtraction is used as an index. The order of the names must
// follow the order of the kinds: MATH_SIN gives index 0, and pow sits at index 5. The text is
// static and must not be freed.
const char* Transcendental_kind_name(int kind) {
  static const char* const names[] = {"sin", "cos", "tan", "ln", "exp", "pow", "asin", "acos", "atan", "sqrt", "PI"};
  return kind >= MATH_SIN && kind <= MATH_PI ? names[kind - MATH_SIN] : nullptr;
}

PrinterBase_ptr TranscendentalPrinter_create(MarvoEnv_ptr env, const char* name) {
  return tr_printer(env, name, transcendental_printer_print_node);
}

PrinterBase_ptr TranscendentalPrinterSexp_create(MarvoEnv_ptr env, const char* name) {
  return tr_printer(env, name, transcendental_printersexp_print_node);
}

FlattenerBase_ptr TranscendentalFlattener_create(MarvoEnv_ptr env, const char* name) {
  FlattenerBase_ptr self = static_cast<FlattenerBase_ptr>(MMalloc(sizeof(FlattenerBase_TAG)));
  flattener_base_init(self, env, name, kTrFirst, kTrCount, true);
  OBJECT(self)->finalize = tr_flattener_finalize;
  self->flatten = transcendental_flattener_flatten;
  return self;
}

// Goes through CheckerBase_create, which allocates as well, instead of the allocate-and-init pair
// used by the other constructors. The operator printer is set in addition to the two checking
// functions.
CheckerBase_ptr TranscendentalChecker_create(MarvoEnv_ptr env) {
  CheckerBase_ptr self = CheckerBase_create(env, TRANSCENDENTAL_CHECKER_NAME, kTrFirst, kTrCount);
  self->check_expr = transcendental_checker_check_expr;
  self->viol_handler = transcendental_checker_viol_handler;
  self->print_operator = transcendental_checker_print_operator;
  return self;
}

DependencyBase_ptr TranscendentalDependency_create(MarvoEnv_ptr env, const char* name) {
  DependencyBase_ptr self = static_cast<DependencyBase_ptr>(MMalloc(sizeof(DependencyBase_TAG)));
  dependency_base_init(self, env, name, kTrFirst, kTrCount, true);
  OBJECT(self)->finalize = tr_dependency_finalize;
  self->get_dependencies = transcendental_dependency_get_dependencies;
  return self;
}

NormalizerBase_ptr TranscendentalNormalizer_create(MarvoEnv_ptr env, const char* name) {
  NormalizerBase_ptr self = static_cast<NormalizerBase_ptr>(MMalloc(sizeof(NormalizerBase_TAG)));
  normalizer_base_init(self, env, name, kTrFirst, kTrCount, true);
  self->normalize_node = transcendental_normalizer_normalize_node;
  return self;
}

NodeWalker_ptr TranscendentalPredicateNormaliser_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<PredicateNormaliserBase_ptr>(MMalloc(sizeof(PredicateNormaliserBase_TAG)));
  predicate_normaliser_base_init(self, env, name, kTrFirst, kTrCount, true);
  OBJECT(self)->finalize = tr_pn_finalize;
  self->normalise_expr = transcendental_predicate_normaliser_normalise_expr;
  self->normalise_specification = transcendental_predicate_normaliser_normalise_specification;
  self->get_predicates_only = transcendental_predicate_normaliser_get_predicates_only;
  return NODE_WALKER(self);
}

NodeWalker_ptr TranscendentalPredicateExtractor_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<PredicateExtractorBase_ptr>(MMalloc(sizeof(PredicateExtractorBase_TAG)));
  predicate_extractor_base_init(self, env, name, kTrFirst, kTrCount, true);
  OBJECT(self)->finalize = tr_pe_finalize;
  self->compute_preds = transcendental_predicate_extractor_compute_preds;
  return NODE_WALKER(self);
}

// The copy function is installed along with the finalizer, so that copying an object yields a
// block that can be freed in the same way.
WffRewriterBase_ptr TranscendentalWffRewriter_create(MarvoEnv_ptr env) {
  WffRewriterBase_ptr self = static_cast<WffRewriterBase_ptr>(MMalloc(sizeof(WffRewriterBase_TAG)));
  wff_rewriter_base_init(self, env, "Wff rewriter transcendental", kTrFirst, kTrCount, true);
  OBJECT(self)->finalize = tr_rewriter_finalize;
  OBJECT(self)->copy = transcendental_wff_rewriter_copy;
  self->rewrite_formula = transcendental_wff_rewriter_rewrite_formula;
  self->is_rewriting_needed = transcendental_wff_rewriter_is_rewriting_needed;
  return self;
}

// ---------------------------------------------------------------- packages

void TranscendentalPrinterPkg_init(MarvoEnv_ptr env) {
  for (size_t i = 0; i < 3; ++i) {
    tr_register(tr_master(env, kTrPrinterKeys[i]), NODE_WALKER(TranscendentalPrinter_create(env, kTrPrinterNames[i])));
  }
}

// Walks the same pairs as the init. A master that is missing from the environment is skipped.
void TranscendentalPrinterPkg_quit(MarvoEnv_ptr env) {
  for (size_t i = 0; i < 3; ++i) tr_unregister(tr_master(env, kTrPrinterKeys[i]), kTrPrinterNames[i]);
}

void TranscendentalFlattenerPkg_init(MarvoEnv_ptr env) {
  tr_register(tr_master(env, ENV_FLATTENER),
              NODE_WALKER(TranscendentalFlattener_create(env, "Transcendental Flattener")));
}

void TranscendentalFlattenerPkg_quit(MarvoEnv_ptr env) {
  tr_unregister(tr_master(env, ENV_FLATTENER), "Transcendental Flattener");
}

// Needs the symbol table, as it supplies both the layer for PI and the type checker that acts as
// master. Without one, nothing is registered.
void TranscendentalCheckerPkg_init(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) return;
  auto* st = MarvoEnv_get_symb_table(env);
  // PI resolves as a constant wherever a model uses it.
  SymbLayer_ptr layer = SymbTable_get_layer(st, TRANSCENDENTAL_PI_LAYER);
  // The layer is created once; a later init finds it by name and uses it again. Its class
  // membership is set up at creation only.
  if (layer == nullptr) {
    layer = SymbTable_create_layer(st, TRANSCENDENTAL_PI_LAYER, SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(st, TRANSCENDENTAL_PI_LAYER, "Artifacts Class");
  }
  node_ptr pi = NodeMgr_find_node(node_env_node_mgr(env), MATH_PI, Nil, Nil);
  // The test keeps a repeated init from declaring PI twice in a layer that was found rather than
  // created.
  if (SymbLayer_can_declare_constant(layer, pi)) SymbLayer_declare_constant(layer, pi);
  tr_register(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)), NODE_WALKER(TranscendentalChecker_create(env)));
}

// Must run while the symbol table is still in the environment, otherwise it returns at once. The
// layer is withdrawn from its users first and from the table last.
void TranscendentalCheckerPkg_quit(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) return;
  auto* st = MarvoEnv_get_symb_table(env);
  SymbLayer_ptr layer = SymbTable_get_layer(st, TRANSCENDENTAL_PI_LAYER);
  if (layer != nullptr) {
    if (MarvoEnv_has_value(env, ENV_BDD_ENCODER)) {
      BaseEnc_ptr bdd = BASE_ENC(MarvoEnv_get_bdd_enc(env));
      BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(reinterpret_cast<BoolEncClient_ptr>(bdd)));
      // The BDD encoding is a client of the boolean encoding, so it gives up the layer before the
      // encoding beneath it does. Each removal is guarded, since a layer may never have been
      // committed to that encoding.
      if (BaseEnc_layer_occurs(bdd, TRANSCENDENTAL_PI_LAYER)) BaseEnc_remove_layer(bdd, TRANSCENDENTAL_PI_LAYER);
      if (bool_enc != nullptr && BaseEnc_layer_occurs(bool_enc, TRANSCENDENTAL_PI_LAYER)) {
        BaseEnc_remove_layer(bool_enc, TRANSCENDENTAL_PI_LAYER);
      }
    }
    if (SymbTable_layer_class_exists(st, "Artifacts Class")) {
      SymbTable_layer_remove_from_class(st, TRANSCENDENTAL_PI_LAYER, "Artifacts Class");
    }
    // By now the encodings and the class no longer refer to the layer, so removing it leaves no
    // use of it there.
    SymbTable_remove_layer(st, layer);
  }
  // Done even when the layer was absent, because the checker is registered separately from it.
  tr_unregister(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)), TRANSCENDENTAL_CHECKER_NAME);
}

void TranscendentalDependencyPkg_init(MarvoEnv_ptr env) {
  tr_register(tr_master(env, ENV_DEPENDENCY),
              NODE_WALKER(TranscendentalDependency_create(env, "Transcendental Dependency Calculator")));
}

void TranscendentalDependencyPkg_quit(MarvoEnv_ptr env) {
  tr_unregister(tr_master(env, ENV_DEPENDENCY), "Transcendental Dependency Calculator");
}

// The name given here is what the quit looks up, so the two literals must stay identical letter
// for letter.
void TranscendentalNormalizerPkg_init(MarvoEnv_ptr env) {
  tr_register(tr_master(env, ENV_NORMALIZER),
              NODE_WALKER(TranscendentalNormalizer_create(env, "Trascendental Normalizer")));
}

void TranscendentalNormalizerPkg_quit(MarvoEnv_ptr env) {
  tr_unregister(tr_master(env, ENV_NORMALIZER), "Trascendental Normalizer");
}

void TranscendentalPredicateNormaliserPkg_init(MarvoEnv_ptr env) {
  tr_log(env, "Instantiating the Predicate Normaliser tavox instance within the given environment...\n");
  // The list is created by whichever package comes first and reused by later ones. What goes into
  // it is a name with a create function, so no walker is built at this point.
  if (!MarvoEnv_has_value(env, PNE_NORMALISER_WALKERS)) PnePkg_init_predicate_normaliser_walkers_list(env);
  PnePkg_register_predicate_normaliser_walker(
      env, PneWalkerFactory{"Transcendental Predicate Normaliser", TranscendentalPredicateNormaliser_create});
}

void TranscendentalPredicateNormaliserPkg_quit(MarvoEnv_ptr env) {
  tr_log(env, "Clearing the Predicate Normaliser tavox instance in the given environment...\n");
  // If the list is already gone there is nothing to take out, which lets the quit run late in the
  // shutdown.
  if (MarvoEnv_has_value(env, PNE_NORMALISER_WALKERS)) {
    PnePkg_unregister_predicate_normaliser_walker(env, "Transcendental Predicate Normaliser");
  }
}

void TranscendentalPredicateExtractorPkg_init(MarvoEnv_ptr env) {
  tr_log(env, "Instantiating the Predicate Extractor tavox instance within the given environment...\n");
  if (!MarvoEnv_has_value(env, PNE_EXTRACTOR_WALKERS)) PnePkg_init_predicate_extractor_walkers_list(env);
  // As with the normaliser, a factory is registered, and the name in it is the one used for
  // removal.
  PnePkg_register_predicate_extractor_walker(
      env, PneWalkerFactory{"Transcendental Predicate Extractor", TranscendentalPredicateExtractor_create});
}

void TranscendentalPredicateExtractorPkg_quit(MarvoEnv_ptr env) {
  tr_log(env, "Clearing the Predicate Extractor tavox instance in the given environment...\n");
  if (MarvoEnv_has_value(env, PNE_EXTRACTOR_WALKERS)) {
    PnePkg_unregister_predicate_extractor_walker(env, "Transcendental Predicate Extractor");
  }
}

// The create function itself identifies the registration, so the quit must pass the same function.
void TranscendentalWffRewriterPkg_init(MarvoEnv_ptr env) {
  WffPkg_register_rewriter(env, TranscendentalWffRewriter_create);
}

void TranscendentalWffRewriterPkg_quit(MarvoEnv_ptr env) {
  WffPkg_unregister_rewriter(env, TranscendentalWffRewriter_create);
}
