// Translation of model expressions into terms of the encoder's solver
// environment: the memoised recursion over the expression kinds, constants,
// sorts of model types, and the determinisation layers in which the
// translation declares choice and booleanisation variables.
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc_private.h"
#include "extension/core/zoltrix/zoltrixCompat.h"

namespace {

constexpr int kMaxExprDepth = ZoltEnc_kMaxExprDepth;

#define ZOLT_DET_LAYER_NUM "env_zolt_enc_det_layer_num"

MarvoEnv_ptr tr_env(ZoltEnc_ptr self) { return ENV_OBJ_GET_ENV(self); }
SymbTable_ptr tr_table(ZoltEnc_ptr self) { return BaseEnc_get_symb_table(BASE_ENC(self)); }
OptsHandler_ptr tr_opts(ZoltEnc_ptr self) { return OptsHandler_get_instance(tr_env(self)); }
bool tr_verbose_ge(ZoltEnc_ptr self, int level) { return opt_verbose_level_gt(tr_opts(self), level - 1); }

SymbType_ptr type_of(ZoltEnc_ptr self, node_ptr e) {
  if (e == Nil) return nullptr;
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(tr_table(self)), e, Nil);
}
bool is_word(SymbType_ptr t) { return t != nullptr && SymbType_is_word(t); }
bool is_signed_word(SymbType_ptr t) { return t != nullptr && SymbType_is_signed_word(t); }
bool is_bool(SymbType_ptr t) { return t != nullptr && SymbType_is_boolean(t); }

// The start of a report on an expression of the translation: the model
// file being checked, when there is one, and no line, since the nodes it
// gets have been rebuilt by the passes before it and the parser's line is
// not the expression's. The readers' checks refuse at their line what
// they can see of it.
void report_start(ZoltEnc_ptr self) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(tr_env(self));
  const char* file = get_input_file(tr_opts(self));
  if (file != nullptr) {
    StreamMgr_print_error(streams, "file %s: ", file);
  } else {
    StreamMgr_print_error(streams, "Error: ");
  }
}

[[noreturn]] void expr_report(ZoltEnc_ptr self, const char* text, node_ptr expr) {
  report_start(self);
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(tr_env(self)), MarvoEnv_get_wff_printer(tr_env(self)), "%s%N\n", text,
                         expr);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(tr_env(self)), 1);
}

int resolved_int(ZoltEnc_ptr self, node_ptr e) {
  node_ptr n = CompileFlatten_resolve_number(tr_table(self), e, Nil);
  if (n == Nil || node_get_type(n) != NUMBER) {
    ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(tr_env(self)), e, "ZoltEnc: a constant number was expected: ");
  }
  return node_get_int(n);
}

zolt_term bv_const(ZoltEnc_ptr self, const char* value, size_t width) {
  return zolt_make_bv_number(self->env, value, width, 10);
}

// The values an integer term over variables of finite domain takes (a
// number, such a variable at its step or the next, a word read as an
// integer, a case, sums, differences and products of them), when they are
// at most kMostAmountValues; false for any other term.
constexpr std::size_t kMostAmountValues = 64;
bool small_int_values(SymbTable_ptr st, node_ptr e, std::set<long long>* out) {
  if (e == Nil) return false;
  auto of_type = [&](SymbType_ptr t) {
    if (t == nullptr) return false;
    if (SymbType_is_word(t)) {
      const int w = SymbType_get_word_width(t);
      if (w <= 0 || (1LL << w) > static_cast<long long>(kMostAmountValues)) return false;
      const long long low = SymbType_is_signed_word(t) ? -(1LL << (w - 1)) : 0;
      for (long long v = low; v < low + (1LL << w); ++v) out->insert(v);
      return out->size() <= kMostAmountValues;
    }
    if (!SymbType_is_pure_int_enum(t)) return false;
    if (SymbType_is_range(t) &&
        SymbType_get_range_upper_bound(t) - SymbType_get_range_lower_bound(t) >= static_cast<int>(kMostAmountValues)) {
      return false;
    }
    for (node_ptr v = SymbType_get_enum_type_values(t); v != Nil; v = cdr(v)) {
      if (node_get_type(car(v)) != NUMBER) return false;
      out->insert(node_get_int(car(v)));
    }
    return out->size() <= kMostAmountValues;
  };
  const int kind = node_get_type(e);
  switch (kind) {
    case NUMBER:
      out->insert(node_get_int(e));
      return out->size() <= kMostAmountValues;
    case NEXT:
      return small_int_values(st, car(e), out);
    case CASE:
    case IFTHENELSE:
      if (car(e) == Nil || node_get_type(car(e)) != COLON) return false;
      return small_int_values(st, cdr(car(e)), out) && small_int_values(st, cdr(e), out);
    case CAST_TOINT:
      return of_type(TypeChecker_get_expression_type(SymbTable_get_type_checker(st), car(e), Nil));
    case UMINUS:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case MOD: {
      std::set<long long> a, b{0};
      if (!small_int_values(st, car(e), &a) || (kind != UMINUS && (b.clear(), !small_int_values(st, cdr(e), &b)))) {
        return false;
      }
      for (long long x : a) {
        for (long long y : b) {
          // A quotient by 0 has no value: no value of the term comes of it.
          if ((kind == DIVIDE || kind == MOD) && y == 0) continue;
          long long v = kind == UMINUS ? -x : kind == PLUS ? x + y : kind == MINUS ? x - y : x * y;
          if (kind == DIVIDE) v = x / y;
          if (kind == MOD) {
            // Either reading of a negative remainder: the value set holds both.
            v = x % y;
            if (v < 0) out->insert(v + y);
          }
          out->insert(v);
          if (out->size() > kMostAmountValues) return false;
        }
      }
      return true;
    }
    case ATOM:
    case DOT:
    case ARRAY:
      if (SymbTable_is_symbol_define(st, e)) return small_int_values(st, SymbTable_get_define_flatten_body(st, e), out);
      return SymbTable_is_symbol_var(st, e) && of_type(SymbTable_get_var_type(st, e));
    default:
      return false;
  }
}

bool is_temporal(int kind) {
  switch (kind) {
    case EU:
    case AU:
    case 137:
    case ABU:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES:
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
      return true;
    default:
      return false;
  }
}

enum class Screen { ok, too_deep, temporal, rotation, min_max };

// Looks at the whole expression before any recursive walk does: its depth,
// computed without recursion over its DAG (the walk stops as soon as the
// bound is passed), and the operators the translation refuses, which the
// normalisers run first would not survive. *normalisable is cleared by the
// mathematical functions, which those normalisers do not know.
Screen screen(node_ptr expr, bool* normalisable) {
  *normalisable = true;
  if (expr == Nil) return Screen::ok;
  std::unordered_map<node_ptr, int> depth;
  std::vector<std::pair<node_ptr, bool>> stack{{expr, false}};
  auto leaf = [](node_ptr n) {
    switch (node_get_type(n)) {
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case ATOM:
      case BIT:  // its right child is a plain integer
      case DOT:
      case FAILURE:
      case TRUE:
      case FALSE:
        return true;
      default:
        return false;
    }
  };
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (depth.count(n) != 0) continue;
    if (leaf(n)) {
      depth[n] = 1;
      continue;
    }
    const int kind = node_get_type(n);
    if (is_temporal(kind)) return Screen::temporal;
    if (kind == LROTATE || kind == RROTATE) return Screen::rotation;
    if (kind == MINU || kind == MAXU) return Screen::min_max;
    if (kind >= MATH_SIN && kind <= MATH_PI) *normalisable = false;
    node_ptr kids[2] = {car(n), cdr(n)};
    if (!expanded) {
      stack.push_back({n, true});
      for (node_ptr k : kids) {
        if (k != Nil && depth.count(k) == 0) stack.push_back({k, false});
      }
      continue;
    }
    int d = 0;
    for (node_ptr k : kids) {
      if (k != Nil) d = std::max(d, depth[k]);
    }
    if (d + 1 > kMaxExprDepth) return Screen::too_deep;
    depth[n] = d + 1;
  }
  return Screen::ok;
}

[[noreturn]] void null_term_failure(ZoltEnc_ptr self, node_ptr expr) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(tr_env(self));
  StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(tr_env(self)),
                         "\nZoltEnc: expr_to_term failure.\nMay be related to the linked zoltrix version\n"
                         "Expression was:\n%N\n",
                         expr);
  zolt_print_last_error(StreamMgr_get_error_stream(streams), self->env);
  // A refused term is a report of this expression, not the end of the run:
  // the caller's protected region takes it. It names the model's file
  // without the parser's line, which is not the expression's.
  StreamMgr_print_error(streams, "\n");
  report_start(self);
  StreamMgr_print_error(streams, "The SMT solver could not build the term of an expression\n\n");
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(tr_env(self)), 1);
}

// Declares the state, frozen and input variables of the layer at every
// step so far and adds them to the encoded variables.
void adopt_layer_vars(ZoltEnc_ptr self, SymbLayer_ptr layer) {
  SymbLayerIter iter;
  std::vector<node_ptr> vars;
  for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    vars.push_back(SymbLayer_iter_get_symbol(layer, &iter));
  }
  for (node_ptr v : vars) {
    for (int t = 0; t <= self->max_time; ++t) zolt_enc_declare_var_at_time(self, v, t);
    if (self->var_set.insert(v).second) self->vars.push_back(v);
  }
}

int layer_vars_num(SymbLayer_ptr layer) {
  return SymbLayer_get_state_vars_num(layer) + SymbLayer_get_input_vars_num(layer) +
         SymbLayer_get_frozen_vars_num(layer);
}

node_ptr normalise(ZoltEnc_ptr self, node_ptr expr, bool expand_defines) {
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(tr_table(self));
  node_ptr out = MasterCompilePredicateNormaliser_normalise_expr(pn, expr, expand_defines);
  MasterCompilePredicateNormaliser_destroy(pn);
  return out;
}

// Whether e contains a mathematical function, which the predicate
// normaliser does not know (or is too deep for its recursion).
bool has_math(node_ptr e) {
  bool normalisable = true;
  return screen(e, &normalisable) != Screen::ok || !normalisable;
}

// Symbols and constants: nothing in them to normalise.
bool is_atomic(SymbTable_ptr st, node_ptr e) {
  switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case BIT:
      return true;
    default:
      return node_is_leaf(e) || SymbTable_is_symbol_declared(st, e);
  }
}

// One application rebuilt over its normalised arguments, in their order.
// The arguments are the application's own, whatever the function's declared
// arity: a count that differs reaches the translation's report.
node_ptr zolt_enc_rebuild_function(ZoltEnc_ptr self, node_ptr name, const std::vector<node_ptr>& args) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(tr_env(self));
  node_ptr list = Nil;
  for (auto a = args.rbegin(); a != args.rend(); ++a) list = NodeMgr_cons(nodes, *a, list);
  return ExprMgr_function(MarvoEnv_get_expr_mgr(tr_env(self)), name, list);
}

// The expression with the argument of every uninterpreted-function
// application normalised by pn (defines left alone), nested applications
// included; other nodes are rebuilt over their normalised children. The
// walk keeps its own stack, so the depth of the expression never reaches
// the call stack, and a cache, so a shared sub-expression is walked once.
// A top-level result is kept in the encoder's function memo; a walk that a
// report ends stores nothing.
node_ptr zolt_enc_normalize_uninterpreted_functions_aux(ZoltEnc_ptr self, MasterCompilePredicateNormaliser_ptr pn,
                                                        SymbTable_ptr st, node_ptr expr) {
  if (expr == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(tr_env(self));
  const node_ptr key = NodeMgr_find_node(nodes, CONS, expr, NODE_FROM_INT(ZOLTRIX_UNTIMED_CURRENT));
  auto memo = self->function_memo.find(key);
  if (memo != self->function_memo.end()) return memo->second;

  // A node on the stack: its parts (the children, or an application's
  // normalised arguments) are pushed above it and finished first.
  struct Item {
    node_ptr node;
    bool expanded;
    node_ptr name;                // of an application: its resolved name
    std::vector<node_ptr> parts;  // the children to finish, in order
  };
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<Item> stack;
  stack.push_back({expr, false, Nil, {}});
  auto finished = [&done](node_ptr n) { return n == Nil || done.count(n) != 0; };
  while (!stack.empty()) {
    Item& top = stack.back();
    node_ptr n = top.node;
    if (finished(n)) {
      stack.pop_back();
      continue;
    }
    if (is_atomic(st, n)) {
      done[n] = n;
      stack.pop_back();
      continue;
    }
    const int kind = node_get_type(n);
    if (!top.expanded) {
      top.expanded = true;
      if (kind == NFUNCTION) {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, car(n), Nil);
        if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, tr_env(self));
        top.name = ResolveSymbol_get_resolved_name(rs);
        for (node_ptr a = cdr(n); a != Nil; a = cdr(a)) {
          node_ptr arg = car(a);
          // The normaliser keeps the argument's type, so the declared
          // signature still matches; an argument it cannot read, or whose
          // type it would change, is kept as it is.
          if (arg != Nil && !has_math(arg)) {
            node_ptr normal = MasterCompilePredicateNormaliser_normalise_expr(pn, arg, false);
            SymbType_ptr before = type_of(self, arg);
            SymbType_ptr after = type_of(self, normal);
            if (before != nullptr && after != nullptr && SymbType_equals(before, after)) arg = normal;
          }
          top.parts.push_back(arg);
        }
      } else {
        top.parts = {car(n), cdr(n)};
      }
      // Pushing may move the stack: top is not used below.
      std::vector<node_ptr> parts = top.parts;
      for (auto p = parts.rbegin(); p != parts.rend(); ++p) {
        if (!finished(*p)) stack.push_back({*p, false, Nil, {}});
      }
      continue;
    }
    std::vector<node_ptr> out;
    for (node_ptr p : top.parts) out.push_back(p == Nil ? Nil : done[p]);
    node_ptr result;
    if (kind == NFUNCTION) {
      result = zolt_enc_rebuild_function(self, top.name, out);
    } else if (out[0] == car(n) && out[1] == cdr(n)) {
      result = n;
    } else {
      result = ExprMgr_resolve(MarvoEnv_get_expr_mgr(tr_env(self)), st, kind, out[0], out[1]);
    }
    done[n] = result;
    stack.pop_back();
  }
  node_ptr result = done[expr];
  self->function_memo[key] = result;
  return result;
}

// expr with its function applications normalised when the encoder's table
// declares functions.
node_ptr normalise_functions(ZoltEnc_ptr self, node_ptr expr) {
  SymbTable_ptr st = tr_table(self);
  if (expr == Nil || SymbTable_get_functions_num(BaseEnc_get_symb_table(BASE_ENC(self->bdd_enc))) == 0) return expr;
  // The normaliser goes on every way out, a report's included.
  struct Release {
    MasterCompilePredicateNormaliser_ptr pn;
    ~Release() { MasterCompilePredicateNormaliser_destroy(pn); }
  } release{MasterCompilePredicateNormaliser_create(st)};
  return zolt_enc_normalize_uninterpreted_functions_aux(self, release.pn, st, expr);
}

struct Translator {
  ZoltEnc_ptr self;
  zolt_env e;

  // The unsigned word constant of the value and width 2.
  node_ptr uword2(int value) {
    auto words = MarvoEnv_get_word_number_mgr(tr_env(self));
    WordNumber_ptr wn = WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(value), 2);
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(tr_env(self)), NUMBER_UNSIGNED_WORD, reinterpret_cast<node_ptr>(wn),
                             Nil);
  }

  zolt_term rec(node_ptr x, int time, bool numeric) { return zolt_enc_expr_to_term_recur(self, x, time, numeric); }

  zolt_term symbol(node_ptr expr, int time, bool numeric) {
    SymbTable_ptr st = tr_table(self);
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, Nil);
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, tr_env(self));
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (ResolveSymbol_is_define(rs)) return rec(SymbTable_get_define_flatten_body(st, name), time, numeric);
    if (ResolveSymbol_is_var(rs)) {
      SymbType_ptr type = SymbTable_get_var_type(st, name);
      if (SymbType_is_pure_int_enum(type)) return rec(BoolEnc_get_var_encoding(self->bool_enc, name), time, numeric);
      const int step = time == ZOLTRIX_UNTIMED_CURRENT ? 0 : time == ZOLTRIX_UNTIMED_NEXT ? 1 : time;
      ZoltEnc_allocates_vars_upto_time(self, step);
      zolt_term t = ZoltEnc_term_from_timed_var(self, name, step);
      if (ZOLT_ERROR_TERM(t)) {
        StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(tr_env(self)), MarvoEnv_get_wff_printer(tr_env(self)),
                               "%s:%d:%s unexpected symbol (%N).\n", __FILE__, __LINE__, "zolt_enc_symbol_to_term",
                               name);
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(tr_env(self)), "Aborting.");
      }
      return t;
    }
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(tr_env(self)), MarvoEnv_get_wff_printer(tr_env(self)), "Error: '%N",
                           expr);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(tr_env(self)), "' Unknown leaf");
  }

  zolt_term conditional(node_ptr expr, int time, bool numeric) {
    node_ptr pair = car(expr);
    node_ptr rest = cdr(expr);
    if (rest != Nil && node_get_type(rest) == FAILURE) {
      // The failure is a shared node: its line is the one it carries.
      if (node_get_type(car(pair)) != TRUE) {
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(tr_env(self)),
                              "at line %d CASE has no explicit default condition\n",
                              ErrorMgr_failure_get_lineno(MarvoEnv_get_error_mgr(tr_env(self)), rest));
      }
      return rec(cdr(pair), time, numeric);
    }
    zolt_term r = rec(rest, time, numeric);
    zolt_term v = rec(cdr(pair), time, numeric);
    zolt_term c = rec(car(pair), time, false);
    return zolt_make_ite(e, c, v, r);
  }

  zolt_term choice(node_ptr expr, int time, bool numeric) {
    SymbTable_ptr st = tr_table(self);
    node_ptr name = SymbTable_get_determinization_var_name(st);
    zolt_enc_setup_det_layer(self);
    SymbLayer_declare_state_var(self->det_layer, name, SymbType_create(tr_env(self), TAG_BOOLEAN, Nil));
    for (int t = 0; t <= self->max_time; ++t) zolt_enc_declare_var_at_time(self, name, t);
    if (self->var_set.insert(name).second) self->vars.push_back(name);
    zolt_term r = rec(cdr(expr), time, numeric);
    zolt_term l = rec(car(expr), time, numeric);
    zolt_term c = rec(name, time, false);
    zolt_term out = zolt_make_ite(e, c, l, r);
    if (ZOLT_ERROR_TERM(out)) null_term_failure(self, expr);
    SymbLayer_ptr layer = self->det_layer;
    if (layer_vars_num(layer) > 0) {
      const char* layer_name = SymbLayer_get_name(layer);
      BaseEnc_commit_layer(BASE_ENC(self->bool_enc), layer_name);
      BaseEnc_commit_layer(BASE_ENC(self), layer_name);
      self->det_layers.push_back(layer);
      self->det_layer = nullptr;
    }
    return out;
  }

  zolt_term shift(node_ptr expr, int time, bool numeric) {
    SymbType_ptr word_type = type_of(self, car(expr));
    SymbType_ptr amount_type = type_of(self, cdr(expr));
    const int width = SymbType_get_word_width(word_type);
    zolt_term amount;
    int wide = width;  // the width the shift is made in
    if (is_word(amount_type)) {
      amount = rec(cdr(expr), time, numeric);
      const int aw = SymbType_get_word_width(amount_type);
      if (aw < width) amount = zolt_make_bv_zext(e, static_cast<size_t>(width - aw), amount);
      // An amount wider than the word: the word is widened (with its sign
      // for an arithmetic shift), shifted, and cut back to its width.
      if (aw > width) wide = aw;
    } else {
      // An integer amount: the word shifted by each amount from 0 to the
      // width in turn (the IC3 engine reads no conversion of an integer to
      // a word); an amount outside has no value, and the shift by the width
      // stands in.
      zolt_term value = rec(cdr(expr), time, true);
      zolt_term word = rec(car(expr), time, numeric);
      const bool arithmetic = node_get_type(expr) == RSHIFT && is_signed_word(word_type);
      auto by = [&](int k) {
        zolt_term n = bv_const(self, std::to_string(k).c_str(), static_cast<std::size_t>(width));
        if (node_get_type(expr) == LSHIFT) return zolt_make_bv_lsl(e, word, n);
        return arithmetic ? zolt_make_bv_asr(e, word, n) : zolt_make_bv_lsr(e, word, n);
      };
      zolt_term out = by(width);
      for (int k = width - 1; k >= 0; --k) {
        zolt_term n = zolt_make_number(e, std::to_string(k).c_str());
        zolt_term is = zolt_make_equal(e, value, n);
        zolt_term shifted = by(k);
        out = zolt_make_ite(e, is, shifted, out);
      }
      return out;
    }
    zolt_term word = rec(car(expr), time, numeric);
    const bool arithmetic = node_get_type(expr) == RSHIFT && is_signed_word(word_type);
    if (wide > width) {
      const std::size_t more = static_cast<std::size_t>(wide - width);
      word = arithmetic ? zolt_make_bv_sext(e, more, word) : zolt_make_bv_zext(e, more, word);
    }
    zolt_term shifted = node_get_type(expr) == LSHIFT ? zolt_make_bv_lsl(e, word, amount)
                        : arithmetic                  ? zolt_make_bv_asr(e, word, amount)
                                                      : zolt_make_bv_lsr(e, word, amount);
    if (wide > width) shifted = zolt_make_bv_extract(e, static_cast<std::size_t>(width - 1), 0, shifted);
    return shifted;
  }

  // An integer remainder by a constant c is linear: r = x - c * q, q the
  // quotient of the division, truncated toward zero (the remainder takes
  // the dividend's sign, as the BDD encoding's default "ANSI C" division
  // computes it); with the old division semantics a negative remainder is
  // moved up by c, as that encoding does. A divisor that is no constant
  // would make the term non-linear: refused at the operator's line.
  zolt_term int_mod(node_ptr expr, int time) {
    node_ptr divisor = CompileFlatten_resolve_number(tr_table(self), cdr(expr), Nil);
    if (divisor != Nil && node_get_type(divisor) == NUMBER) {
      const int c = node_get_int(divisor);
      if (c == 0) expr_report(self, "division by zero: ", expr);
      return int_mod_by(rec(car(expr), time, true), c);
    }
    // A divisor of a few values over finite domains (a range, a word read
    // as an integer): the remainder by each value in turn, linear each.
    // Where the divisor is 0 it has no value: the value of the last
    // divisor stands in, which a check that depends on it does not read.
    std::set<long long> taken;
    if (!small_int_values(tr_table(self), cdr(expr), &taken)) {
      expr_report(
          self,
          "the \"mod\" operator of the SMT engine takes words, or an integer and a divisor of few values: ", expr);
    }
    taken.erase(0);
    if (taken.empty()) expr_report(self, "division by zero: ", expr);
    zolt_term x = rec(car(expr), time, true);
    zolt_term d = rec(cdr(expr), time, true);
    // A dividend of few values too: the table of the remainders, which IC3
    // reads far more easily than quotients.
    std::set<long long> dividends;
    const bool table =
        small_int_values(tr_table(self), car(expr), &dividends) && dividends.size() * taken.size() <= kMostTableEntries;
    const bool ansi = opt_use_ansi_c_div_op(tr_opts(self));
    auto number = [&](long long v) { return zolt_make_number(e, std::to_string(v).c_str()); };
    auto by = [&](long long c) {
      if (!table) return int_mod_by(x, static_cast<int>(c));
      const std::vector<long long> xs(dividends.begin(), dividends.end());
      auto remainder = [&](long long v) {
        const long long r = v % c;
        return !ansi && r < 0 ? r + c : r;
      };
      zolt_term out = number(remainder(xs.back()));
      for (std::size_t i = xs.size() - 1; i-- > 0;) {
        // Each term in a statement of its own: the compilers make a call's
        // arguments in other orders, and the terms' order reaches the solver.
        zolt_term v = number(xs[i]);
        zolt_term is = zolt_make_equal(e, x, v);
        zolt_term r = number(remainder(xs[i]));
        out = zolt_make_ite(e, is, r, out);
      }
      return out;
    };
    const std::vector<long long> values(taken.begin(), taken.end());
    zolt_term out = by(values.back());
    for (std::size_t i = values.size() - 1; i-- > 0;) {
      zolt_term v = number(values[i]);
      zolt_term is = zolt_make_equal(e, d, v);
      zolt_term r = by(values[i]);
      out = zolt_make_ite(e, is, r, out);
    }
    return out;
  }
  static constexpr std::size_t kMostTableEntries = 512;

  // The remainder of the integer term x by the constant c (not 0).
  zolt_term int_mod_by(zolt_term x, int c) {
    zolt_term divisor_term = zolt_make_number(e, std::to_string(c).c_str());
    zolt_term q = zolt_make_int_divide(e, x, divisor_term);
    zolt_term r = zolt_make_minus(e, x, zolt_make_times(e, divisor_term, q));
    if (opt_use_ansi_c_div_op(tr_opts(self))) return r;
    zolt_term negative = zolt_make_lt(e, r, zolt_make_number(e, "0"));
    return zolt_make_ite(e, negative, zolt_make_plus(e, r, divisor_term), r);
  }

  zolt_term resize(node_ptr expr, int time, bool numeric) {
    SymbType_ptr type = type_of(self, car(expr));
    const int w = SymbType_get_word_width(type);
    const int n = resolved_int(self, cdr(expr));
    zolt_term word = rec(car(expr), time, numeric);
    if (n == w) return word;
    const bool sgn = SymbType_is_signed_word(type);
    if (n < w) {
      if (!sgn) return zolt_make_bv_extract(e, static_cast<size_t>(n - 1), 0, word);
      zolt_term sign = zolt_make_bv_extract(e, static_cast<size_t>(w - 1), static_cast<size_t>(w - 1), word);
      if (n == 1) return sign;
      return zolt_make_bv_concat(e, sign, zolt_make_bv_extract(e, static_cast<size_t>(n - 2), 0, word));
    }
    return sgn ? zolt_make_bv_sext(e, static_cast<size_t>(n - w), word)
               : zolt_make_bv_zext(e, static_cast<size_t>(n - w), word);
  }

  zolt_term function(node_ptr expr, int time) {
    SymbTable_ptr st = tr_table(self);
    node_ptr name = car(expr);
    NFunction_ptr fun = SymbTable_get_function(st, name);
    auto found = self->function2decl.find(name);
    if (fun == nullptr || found == self->function2decl.end()) {
      ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(tr_env(self)), name, "ZoltEnc: undeclared function ");
    }
    if (!NFunction_is_uninterpreted(fun)) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(tr_env(self)), "Interpreted functions not supported yet\n");
    }
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(tr_env(self));
    const bool word_main = SymbType_is_word(NFunction_get_main_type(fun));
    std::vector<zolt_term> args;
    for (node_ptr a = cdr(expr); a != Nil; a = cdr(a)) {
      node_ptr arg = car(a);
      if (is_bool(type_of(self, arg))) {
        node_ptr one = word_main ? uword2(1) : ExprMgr_number(em, 1);
        node_ptr zero = word_main ? uword2(0) : ExprMgr_number(em, 0);
        arg = ExprMgr_ite(em, arg, one, zero, st);
      }
      args.push_back(rec(arg, time, true));
    }
    if (static_cast<int>(args.size()) != NFunction_get_args_number(fun)) {
      ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(tr_env(self)), expr, "ZoltEnc: wrong number of arguments in ");
    }
    return zolt_make_uif(e, found->second, args.data());
  }

  // Rewrites a comparison of a variable with itself at two explicit steps
  // bit by bit; returns expr when it does not apply.
  node_ptr same_var_rewrite(node_ptr expr, int time) {
    node_ptr l = car(expr);
    if (l != Nil && node_get_type(l) == SMALLINIT) l = car(l);
    auto side = [time](node_ptr s, int* t) {
      if (s != Nil && node_get_type(s) == NEXT) {
        *t = time + 1;
        return car(s);
      }
      if (s != Nil && node_get_type(s) == ATTIME) {
        *t = node_get_int(cdr(s));
        return car(s);
      }
      *t = time;
      return s;
    };
    int t1 = 0, t2 = 0;
    node_ptr v1 = side(l, &t1);
    node_ptr v2 = side(cdr(expr), &t2);
    SymbTable_ptr st = tr_table(self);
    if (t1 < 0 || t2 < 0 || v1 != v2 || v1 == Nil || !SymbTable_is_symbol_var(st, v1)) return expr;
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(tr_env(self));
    std::vector<node_ptr> bits;
    if (BoolEnc_is_var_scalar(self->bool_enc, v1)) {
      NodeList_ptr list = BoolEnc_get_var_bits(self->bool_enc, v1);
      ListIter it;
      NODE_LIST_FOREACH(list, it) bits.push_back(static_cast<node_ptr>(NodeList_get_elem_at(list, it)));
      NodeList_destroy(list);
    } else {
      bits.push_back(v1);
    }
    const bool equal = node_get_type(expr) != NOTEQUAL;
    node_ptr out = equal ? ExprMgr_true(em) : ExprMgr_false(em);
    for (node_ptr b : bits) {
      node_ptr a1 = ExprMgr_attime(em, b, t1, st);
      node_ptr a2 = ExprMgr_attime(em, b, t2, st);
      out = equal ? ExprMgr_and(em, out, ExprMgr_iff(em, a1, a2)) : ExprMgr_or(em, out, ExprMgr_xor(em, a1, a2));
    }
    if (tr_verbose_ge(self, 5)) {
      Logger_nlog(MarvoEnv_get_logger(tr_env(self)), MarvoEnv_get_wff_printer(tr_env(self)), "rewriting @%d{%N} --> ",
                  time, expr);
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(tr_env(self)), MarvoEnv_get_wff_printer(tr_env(self)), "%N\n",
                             out);
    }
    return out;
  }

  // Booleanisation and operand normalisation of comparisons; returns the
  // expression to dispatch on, or sets *done with the translated term.
  node_ptr prenormalise(node_ptr expr, int time, bool numeric, bool* done, zolt_term* result) {
    SymbTable_ptr st = tr_table(self);
    const int kind = node_get_type(expr);
    if ((SymbTable_contains_enum_variables(st) || SymbTable_get_constants_num(st) > 0 || !self->native_word_support) &&
        Compile_is_expr_booleanizable(st, expr, self->native_word_support, nullptr)) {
      if (kind == EQDEF || kind == EQUAL || kind == NOTEQUAL) {
        node_ptr rewritten = same_var_rewrite(expr, time);
        if (rewritten != expr) {
          *done = true;
          *result = rec(rewritten, time, numeric);
          return expr;
        }
      }
      zolt_enc_setup_det_layer(self);
      const int before = layer_vars_num(self->det_layer);
      node_ptr bexpr = Compile_expr2bexpr(self->bdd_enc, self->det_layer, expr);
      if (layer_vars_num(self->det_layer) != before) adopt_layer_vars(self, self->det_layer);
      if (bexpr != expr) {
        *done = true;
        *result = rec(bexpr, time, numeric);
      }
      return bexpr;
    }
    auto alone = [this](SymbType_ptr a, SymbType_ptr b) {
      if (a == nullptr || b == nullptr) return false;
      return (SymbType_is_infinite_precision(a) && SymbType_is_infinite_precision(b)) ||
             (SymbType_is_intarray(a) && SymbType_is_intarray(b)) ||
             (SymbType_is_wordarray(a) && SymbType_is_wordarray(b)) ||
             (SymbType_is_boolean(a) && SymbType_is_boolean(b)) ||
             (self->native_word_support && SymbType_is_word(a) && SymbType_is_word(b));
    };
    if (kind == CAST_BOOL) {
      SymbType_ptr t = type_of(self, car(expr));
      if (alone(t, t)) return expr;
    } else {
      node_ptr l = car(expr);
      if (kind == EQDEF && l != Nil && node_get_type(l) == SMALLINIT) l = car(l);
      if (alone(type_of(self, l), type_of(self, cdr(expr)))) return expr;
    }
    // The mathematical functions are beyond the normaliser; their operands
    // are numbers, which need no normalisation.
    bool normalisable = true;
    if (screen(expr, &normalisable) != Screen::ok || !normalisable) return expr;
    return normalise_functions(self, normalise(self, expr, true));
  }

  zolt_term dispatch(node_ptr expr, int time, bool numeric) {
    ErrorMgr_ptr err = MarvoEnv_get_error_mgr(tr_env(self));
    SymbTable_ptr st = tr_table(self);
    const int kind = node_get_type(expr);
    auto L = [&](bool num) { return rec(car(expr), time, num); };
    auto R = [&](bool num) { return rec(cdr(expr), time, num); };
    // Binary operators translate their right operand first, which fixes the
    // order in which fresh variables get declared.
    auto both = [&](bool num, zolt_term* l, zolt_term* r) {
      *r = R(num);
      *l = L(num);
    };
    zolt_term l{}, r{};
    switch (kind) {
      case ARRAY:
      case ATOM:
      case DOT:
      case BIT:
      case WORDARRAY:
      case INTARRAY:
        return symbol(expr, time, numeric);
      case ATTIME: {
        int t = node_get_int(cdr(expr));
        if (time == ZOLTRIX_UNTIMED_NEXT) t += 1;
        ZoltEnc_allocates_vars_upto_time(self, t);
        return rec(car(expr), t, numeric);
      }
      case FAILURE:
        ErrorMgr_internal_error(err, "%s", ErrorMgr_failure_get_msg(err, expr));
      case CONTEXT:
        print_node(MarvoEnv_get_wff_printer(tr_env(self)),
                   StreamMgr_get_output_stream(MarvoEnv_get_stream_mgr(tr_env(self))), car(expr));
        return R(numeric);
      case MINU:
      case MAXU:
        ErrorMgr_internal_error(err, "Min/Max operation not supported by zoltrix");
      case CONS:
      case AND: {
        const bool w = is_word(type_of(self, car(expr)));
        both(w ? numeric : false, &l, &r);
        return w ? zolt_make_bv_and(e, l, r) : zolt_make_and(e, l, r);
      }
      case OR: {
        const bool w = is_word(type_of(self, car(expr)));
        both(w ? numeric : false, &l, &r);
        return w ? zolt_make_bv_or(e, l, r) : zolt_make_or(e, l, r);
      }
      case XOR: {
        const bool w = is_word(type_of(self, car(expr)));
        both(w ? numeric : false, &l, &r);
        return w ? zolt_make_bv_xor(e, l, r) : zolt_make_xor(e, l, r);
      }
      case IFF:
      case XNOR: {
        const bool w = is_word(type_of(self, car(expr)));
        both(w ? numeric : false, &l, &r);
        return w ? zolt_make_bv_not(e, zolt_make_bv_xor(e, l, r)) : zolt_make_iff(e, l, r);
      }
      case IMPLIES: {
        const bool w = is_word(type_of(self, car(expr)));
        both(numeric, &l, &r);
        return w ? zolt_make_bv_or(e, zolt_make_bv_not(e, l), r) : zolt_make_implies(e, l, r);
      }
      case NOT: {
        const bool w = is_word(type_of(self, car(expr)));
        l = L(w ? numeric : false);
        return w ? zolt_make_bv_not(e, l) : zolt_make_not(e, l);
      }
      case EQDEF:
      case EQUAL:
      case SETIN:
      case NOTEQUAL: {
        node_ptr left = car(expr);
        if (kind == EQDEF && left != Nil && node_get_type(left) == SMALLINIT) left = car(left);
        const bool b = is_bool(type_of(self, left)) && is_bool(type_of(self, cdr(expr)));
        r = R(!b);
        l = rec(left, time, !b);
        if (kind == NOTEQUAL) return b ? zolt_make_xor(e, l, r) : zolt_make_not(e, zolt_make_equal(e, l, r));
        return b ? zolt_make_iff(e, l, r) : zolt_make_equal(e, l, r);
      }
      case LT:
      case GT:
      case LE:
      case GE: {
        SymbType_ptr t = type_of(self, car(expr));
        const bool w = is_word(t);
        both(w ? numeric : true, &l, &r);
        if (w && SymbType_is_signed_word(t)) {
          if (kind == LT) return zolt_make_bv_slt(e, l, r);
          if (kind == GT) return zolt_make_bv_sgt(e, l, r);
          if (kind == LE) return zolt_make_bv_sleq(e, l, r);
          return zolt_make_bv_sgeq(e, l, r);
        }
        if (w) {
          if (kind == LT) return zolt_make_bv_ult(e, l, r);
          if (kind == GT) return zolt_make_bv_ugt(e, l, r);
          if (kind == LE) return zolt_make_bv_uleq(e, l, r);
          return zolt_make_bv_ugeq(e, l, r);
        }
        if (kind == LT) return zolt_make_lt(e, l, r);
        if (kind == GT) return zolt_make_gt(e, l, r);
        if (kind == LE) return zolt_make_leq(e, l, r);
        return zolt_make_geq(e, l, r);
      }
      case UNION:
        return choice(expr, time, numeric);
      case MOD: {
        SymbType_ptr t = type_of(self, car(expr));
        if (!is_word(t)) return int_mod(expr, time);
        both(numeric, &l, &r);
        return SymbType_is_signed_word(t) ? zolt_make_bv_srem(e, l, r) : zolt_make_bv_urem(e, l, r);
      }
      case PLUS:
      case MINUS:
      case TIMES: {
        const bool w = is_word(type_of(self, car(expr)));
        both(w ? numeric : true, &l, &r);
        if (kind == PLUS) return w ? zolt_make_bv_plus(e, l, r) : zolt_make_plus(e, l, r);
        if (kind == MINUS) return w ? zolt_make_bv_minus(e, l, r) : zolt_make_minus(e, l, r);
        return w ? zolt_make_bv_times(e, l, r) : zolt_make_times(e, l, r);
      }
      case DIVIDE: {
        SymbType_ptr t = type_of(self, car(expr));
        SymbType_ptr u = type_of(self, cdr(expr));
        const bool w = is_word(t);
        both(w ? numeric : true, &l, &r);
        if (w) return SymbType_is_signed_word(t) ? zolt_make_bv_sdiv(e, l, r) : zolt_make_bv_udiv(e, l, r);
        auto integral = [](SymbType_ptr x) {
          return x != nullptr && (SymbType_is_integer(x) || SymbType_is_pure_int_enum(x));
        };
        if (integral(t) && integral(u)) return zolt_make_int_divide(e, l, r);
        return zolt_make_divide(e, l, r);
      }
      case UMINUS: {
        const bool w = is_word(type_of(self, car(expr)));
        l = L(w ? numeric : true);
        return w ? zolt_make_bv_neg(e, l) : zolt_make_negate(e, l);
      }
      case NEXT: {
        if (time == ZOLTRIX_UNTIMED_NEXT) ErrorMgr_internal_error(err, "Shifting twice next");
        const int t = time == ZOLTRIX_UNTIMED_CURRENT ? ZOLTRIX_UNTIMED_NEXT : time + 1;
        ZoltEnc_allocates_vars_upto_time(self, t);
        return rec(car(expr), t, numeric);
      }
      case SMALLINIT:
        ErrorMgr_internal_error(err, "Unexpect init()");
      case LSHIFT:
      case RSHIFT:
        return shift(expr, time, numeric);
      case LROTATE:
      case RROTATE:
        ErrorMgr_internal_error(err, "Rotation word operations not yet supported by zoltrix");
      case BIT_SELECTION: {
        const int high = resolved_int(self, car(cdr(expr)));
        const int low = resolved_int(self, cdr(cdr(expr)));
        l = L(numeric);
        return zolt_make_bv_extract(e, static_cast<size_t>(high), static_cast<size_t>(low), l);
      }
      case CONCATENATION:
        both(false, &l, &r);
        return zolt_make_bv_concat(e, l, r);
      case CAST_BOOL: {
        node_ptr flat = Compile_FlattenSexp(st, expr, Nil);
        if (flat != expr) return rec(flat, time, numeric);
        // A cast the flattener keeps: a word of width 1 is true when it is 1.
        return zolt_make_equal(e, L(numeric), bv_const(self, "1", 1));
      }
      case CAST_WORD1: {
        l = L(false);
        zolt_term bv_one = bv_const(self, "1", 1);
        return zolt_make_ite(e, l, bv_one, bv_const(self, "0", 1));
      }
      case CAST_SIGNED:
      case CAST_UNSIGNED:
        return L(numeric);
      case EXTEND: {
        const int k = resolved_int(self, cdr(expr));
        const bool sgn = is_signed_word(type_of(self, car(expr)));
        l = L(numeric);
        return sgn ? zolt_make_bv_sext(e, static_cast<size_t>(k), l) : zolt_make_bv_zext(e, static_cast<size_t>(k), l);
      }
      case WAREAD: {
        r = R(true);
        l = L(true);
        zolt_term read = zolt_make_array_read(e, l, r);
        if (is_bool(type_of(self, expr))) return zolt_make_equal(e, read, bv_const(self, "1", 1));
        return read;
      }
      case WAWRITE: {
        node_ptr pair = cdr(expr);
        const bool b = is_bool(type_of(self, cdr(pair)));
        zolt_term value = rec(cdr(pair), time, b ? false : numeric);
        if (b) {
          zolt_term bv_one = bv_const(self, "1", 1);
          value = zolt_make_ite(e, value, bv_one, bv_const(self, "0", 1));
        }
        zolt_term index = rec(car(pair), time, numeric);
        l = L(numeric);
        return zolt_make_array_write(e, l, index, value);
      }
      case WRESIZE:
        return resize(expr, time, numeric);
      case WSIZEOF:
        return zolt_enc_number_to_term(self, Compile_FlattenSexp(st, expr, Nil), numeric);
      case CAST_TOINT: {
        SymbType_ptr t = type_of(self, car(expr));
        if (is_signed_word(t)) return zolt_make_int_from_sbv(e, L(numeric));
        if (is_word(t)) return zolt_make_int_from_ubv(e, L(numeric));
        node_ptr flat = Compile_FlattenSexp(st, expr, Nil);
        if (flat == expr) ErrorMgr_rpterr_node(err, expr, "ZoltEnc: cannot cast to integer: ");
        return rec(flat, time, numeric);
      }
      case NFUNCTION:
        return function(expr, time);
      case FLOOR:
        return zolt_make_floor(e, L(numeric));
      case CONST_ARRAY: {
        node_ptr left = car(expr);
        zolt_type sort;
        if (left != Nil && node_get_type(left) == TYPEOF) {
          sort = zolt_enc_get_zolt_type(self, type_of(self, car(left)));
        } else {
          sort = zolt_enc_get_zolt_type_from_node(self, car(left));
        }
        const bool b = is_bool(type_of(self, cdr(expr)));
        zolt_term value = R(b ? false : numeric);
        if (b) {
          zolt_term bv_one = bv_const(self, "1", 1);
          value = zolt_make_ite(e, value, bv_one, bv_const(self, "0", 1));
        }
        return zolt_make_array_const(e, sort, value);
      }
      case CAST_TO_UNSIGNED_WORD: {
        const int width = resolved_int(self, cdr(expr));
        return zolt_make_int_to_bv(e, static_cast<size_t>(width), L(numeric));
      }
      case MATH_SIN:
        return zolt_make_sin(e, L(numeric));
      case MATH_COS:
        return zolt_make_cos(e, L(numeric));
      case MATH_TAN:
        return zolt_make_tan(e, L(numeric));
      case MATH_LN:
        return zolt_make_log(e, L(numeric));
      case MATH_EXP:
        return zolt_make_exp(e, L(numeric));
      case MATH_ASIN:
        return zolt_make_asin(e, L(numeric));
      case MATH_ACOS:
        return zolt_make_acos(e, L(numeric));
      case MATH_ATAN:
        return zolt_make_atan(e, L(numeric));
      case MATH_SQRT:
        return zolt_make_sqrt(e, L(numeric));
      case MATH_POW:
        both(numeric, &l, &r);
        return zolt_make_pow(e, l, r);
      case MATH_PI:
        return zolt_make_pi(e);
      case FALSE:
      case TRUE:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case UWCONST:
      case SWCONST:
        return zolt_enc_number_to_term(self, expr, numeric);
      case CASE:
      case IFTHENELSE:
        return conditional(expr, time, numeric);
      default:
        if (is_temporal(kind)) ErrorMgr_internal_error(err, "Temporal ops not supported by zoltrix");
        ErrorMgr_internal_error(err, "ZoltEnc %s: Unexpected node type [%d]\n", "zolt_enc_expr_to_term_recur", kind);
    }
  }
};

node_ptr memo_key(ZoltEnc_ptr self, node_ptr expr, int time, bool numeric) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(tr_env(self));
  return NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, ATTIME, expr, NODE_FROM_INT(time)),
                           NODE_FROM_INT(numeric ? 1 : 0));
}

}  // namespace

zolt_term ZoltEnc_expr_to_term(ZoltEnc_ptr self, node_ptr expr) {
  bool normalisable = true;
  switch (screen(expr, &normalisable)) {
    case Screen::too_deep:
      report_start(self);
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(tr_env(self)),
                            "the expression is nested more than %d levels deep for the SMT engine\n", kMaxExprDepth);
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(tr_env(self)), 1);
    case Screen::temporal:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(tr_env(self)), "Temporal ops not supported by zoltrix");
    case Screen::rotation:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(tr_env(self)),
                              "Rotation word operations not yet supported by zoltrix");
    case Screen::min_max:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(tr_env(self)), "Min/Max operation not supported by zoltrix");
    case Screen::ok:
      break;
  }
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self->bdd_enc));
  if (normalisable && SymbTable_contains_enum_variables(st)) {
    // The normaliser lifts the cases of an assignment's value above it:
    // each branch is booleanised on its own, and keeps its value only where
    // it is taken, which the range check of its values then sees.
    expr = Compile_guard_assignment_branches(st, normalise(self, expr, false));
  }
  expr = normalise_functions(self, expr);
  if (tr_verbose_ge(self, 7)) {
    Logger_nlog(MarvoEnv_get_logger(tr_env(self)), MarvoEnv_get_wff_printer(tr_env(self)),
                "%s:%d:%s: Normalized expression:\n%N\n\n", "core/zoltrix/enc/ZoltEnc", __LINE__,
                "ZoltEnc_expr_to_term", expr);
  }
  SymbType_ptr type = type_of(self, expr);
  if (expr != Nil && (type == nullptr || SymbType_is_error(type))) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(tr_env(self));
    StreamMgr_print_error(streams, "Attempting to encode a not well typed expression.\n");
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(tr_env(self)), "%N\n", expr);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(tr_env(self)), "%s", "");
  }
  return zolt_enc_expr_to_term_recur(self, expr, ZOLTRIX_UNTIMED_CURRENT,
                                     type != nullptr && !SymbType_is_boolean(type));
}

zolt_term zolt_enc_expr_to_term_recur(ZoltEnc_ptr self, node_ptr expr, int time, bool numeric) {
  if (expr == Nil) return numeric ? zolt_make_number(self->env, "1") : zolt_make_true(self->env);
  node_ptr key = memo_key(self, expr, time, numeric);
  auto found = self->expr2term.find(key);
  if (found != self->expr2term.end()) return found->second;

  Translator tr{self, self->env};
  node_ptr target = expr;
  switch (node_get_type(expr)) {
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case CAST_BOOL: {
      bool done = false;
      zolt_term result{};
      target = tr.prenormalise(expr, time, numeric, &done, &result);
      if (done) {
        if (ZOLT_ERROR_TERM(result)) null_term_failure(self, expr);
        self->expr2term[key] = result;
        return result;
      }
      break;
    }
    default:
      break;
  }
  zolt_term term = tr.dispatch(target, time, numeric);
  if (ZOLT_ERROR_TERM(term)) null_term_failure(self, expr);
  // Every occurrence of a union draws a choice of its own.
  if (node_get_type(target) != UNION) self->expr2term[key] = term;
  return term;
}

zolt_term zolt_enc_number_to_term(ZoltEnc_ptr self, node_ptr node, bool numeric) {
  zolt_env e = self->env;
  if (node == Nil) return numeric ? zolt_make_number(e, "1") : zolt_make_true(e);
  switch (node_get_type(node)) {
    case FALSE:
      return zolt_make_false(e);
    case TRUE:
      return zolt_make_true(e);
    case NUMBER:
    case NUMBER_REAL:
    case NUMBER_FRAC: {
      char* s = sprint_node(MarvoEnv_get_wff_printer(tr_env(self)), node);
      std::string text = s != nullptr ? s : "";
      MMfree(s);
      // A fraction prints with its two-character prefix f'.
      if (node_get_type(node) == NUMBER_FRAC && text.size() >= 2) text = text.substr(2);
      return zolt_make_number(e, text.c_str());
    }
    case NUMBER_EXP:
      return zolt_term_make_exp_number(tr_env(self), e, node);
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      WordNumber_ptr wn = WORD_NUMBER(car(node));
      // The unsigned text keeps a signed constant's two's-complement bits.
      const std::string text = WordNumber_to_based_string(wn, 10, false);
      const std::size_t sep = text.find('_');
      const std::string digits = sep == std::string::npos ? text : text.substr(sep + 1);
      return zolt_make_bv_number(e, digits.c_str(), static_cast<size_t>(WordNumber_get_width(wn)), 10);
    }
    case UWCONST:
    case SWCONST: {
      node_ptr flat = Compile_FlattenSexp(tr_table(self), node, Nil);
      if (flat == node) break;
      return zolt_enc_number_to_term(self, flat, numeric);
    }
    default:
      break;
  }
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(tr_env(self)), "ZoltEnc %s: Unexpected node type [%d]\n",
                          "zolt_enc_number_to_term", node_get_type(node));
}

zolt_type zolt_enc_get_zolt_type(ZoltEnc_ptr self, SymbType_ptr type) {
  zolt_env e = self->env;
  auto element = [self](SymbType_ptr t) {
    if (SymbType_is_boolean(t)) return zolt_get_bv_type(self->env, 1);
    return zolt_enc_get_zolt_type(self, t);
  };
  if (type != nullptr) {
    if (SymbType_is_boolean(type)) return zolt_enum_to_type(e, 0);
    if (SymbType_is_integer(type)) return zolt_enum_to_type(e, 2);
    if (SymbType_is_real(type) || SymbType_is_continuous(type)) return zolt_enum_to_type(e, 3);
    if (SymbType_is_word(type)) return zolt_enum_to_type(e, SymbType_get_word_width(type) + 5);
    if (SymbType_is_wordarray(type)) {
      return zolt_get_array_type(e, zolt_enum_to_type(e, SymbType_get_wordarray_awidth(type) + 5),
                                 element(SymbType_get_wordarray_subtype(type)));
    }
    if (SymbType_is_intarray(type)) {
      return zolt_get_array_type(e, zolt_enum_to_type(e, 2), element(SymbType_get_intarray_subtype(type)));
    }
  }
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(tr_env(self)), "Wrong type, or not supported type");
}

zolt_type zolt_enc_get_zolt_type_from_node(ZoltEnc_ptr self, node_ptr type) {
  zolt_env e = self->env;
  auto element = [self, e](node_ptr t) {
    zolt_type s = zolt_enc_get_zolt_type_from_node(self, t);
    return zolt_is_bool_type(e, s) ? zolt_get_bv_type(e, 1) : s;
  };
  switch (type == Nil ? 0 : node_get_type(type)) {
    case BOOLEAN:
      return zolt_get_bool_type(e);
    case UNSIGNED_WORD:
    case SIGNED_WORD:
      return zolt_get_bv_type(e, static_cast<size_t>(node_get_int(car(car(type)))));
    case INT:
      return zolt_get_integer_type(e);
    case REAL:
    case CONTINUOUS:
      return zolt_get_rational_type(e);
    case WORDARRAY_TYPE:
      return zolt_get_array_type(e, zolt_get_bv_type(e, static_cast<size_t>(node_get_int(car(car(type))))),
                                 element(cdr(type)));
    case INTARRAY_TYPE:
      return zolt_get_array_type(e, zolt_get_integer_type(e), element(car(type)));
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(tr_env(self)), "Wrong type, or not supported type");
  }
}

void zolt_enc_setup_det_layer(ZoltEnc_ptr self) {
  if (self->det_layer != nullptr) return;
  MarvoEnv_ptr env = tr_env(self);
  SymbTable_ptr st = tr_table(self);
  int n = MarvoEnv_has_value(env, ZOLT_DET_LAYER_NUM)
              ? static_cast<int>(NODE_TO_INT(MarvoEnv_get_as<node_ptr>(env, ZOLT_DET_LAYER_NUM))) - 1
              : 1;
  if (n < 1) n = 1;
  // The name is sized to its number: any count of layers gets its own.
  auto name_of = [](int k) {
    std::string digits = std::to_string(k);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "ZOLT_determ_" + digits;
  };
  while (SymbTable_has_layer(st, name_of(n).c_str())) ++n;
  self->det_layer = SymbTable_create_layer(st, name_of(n).c_str(), SYMB_LAYER_POS_BOTTOM);
  MarvoEnv_set_or_replace_value(env, ZOLT_DET_LAYER_NUM, NODE_FROM_INT(n + 2));
}
