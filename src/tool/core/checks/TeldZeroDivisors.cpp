// Divisions whose divisor may be 0 in a check's formula. The encodings give
// such a division no value where the divisor is 0, and a check would stop
// there whether or not the value matters: the formula is read three-valued
// instead (a comparison over such a division is unknown where its divisor
// is 0), once as what surely holds and once as what possibly holds.
#include "tool/core/checks/TeldZeroDivisors.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/kinds.h"
#include "checker/core/set/set.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/compile/TeldFiniteValues.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldSpec.h"

namespace {

bool is_temporal(int kind) {
  switch (kind) {
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
    case X_TILDE:
    case Y_TILDE:
    case UNTIL:
    case SINCE:
    case RELEASES:
    case TRIGGERED:
    case BOUNDED_U:
    case BOUNDED_S:
      return true;
    default:
      return false;
  }
}

// The temporal operators whose operands are both formulas; the others read
// their left operand as a formula and keep their right one (an interval).
bool is_binary_temporal(int kind) { return kind == UNTIL || kind == SINCE || kind == RELEASES || kind == TRIGGERED; }

struct Reader {
  Reader(SymbTable_ptr table, NodeMgr_ptr n, ExprMgr_ptr e) : st(table), nodes(n), em(e) {}
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  ExprMgr_ptr em;
  node_ptr division = Nil;                          // the first division whose divisor may be 0
  std::unordered_map<node_ptr, bool> reads;         // whether a node reads such a division, definitions followed
  std::unordered_map<node_ptr, node_ptr> safes;     // safe(), by term
  std::unordered_map<node_ptr, node_ptr> defineds;  // defined(), by term

  node_ptr find(int kind, node_ptr l, node_ptr r = Nil) const { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr number(int v) const { return find(NUMBER, NODE_FROM_INT(v)); }

  // The least and greatest values of a term over variables of ranges;
  // false when it reads anything else (integers and reals go to the SMT
  // engines, words keep their own reading) or its values may exceed
  // kBound.
  static constexpr long long kBound = 1LL << 40;
  bool bounds(node_ptr e, long long* lo, long long* hi) {
    if (e == Nil) return false;
    const int kind = node_get_type(e);
    long long a = 0, b = 0, c = 0, d = 0;
    auto fits = [&](long long x, long long y) {
      *lo = x;
      *hi = y;
      return x >= -kBound && y <= kBound;
    };
    switch (kind) {
      case NUMBER:
        return fits(node_get_int(e), node_get_int(e));
      case ATOM:
      case DOT:
      case ARRAY: {
        if (!SymbTable_is_symbol_var(st, e)) return false;
        SymbType_ptr t = SymbTable_get_var_type(st, e);
        if (t == nullptr || !SymbType_is_enum(t)) return false;
        bool any = false;
        long long low = 0, high = 0;
        for (node_ptr v = SymbType_get_enum_type_values(t); v != Nil; v = cdr(v)) {
          if (node_get_type(car(v)) != NUMBER) return false;
          const long long x = node_get_int(car(v));
          low = any ? std::min(low, x) : x;
          high = any ? std::max(high, x) : x;
          any = true;
        }
        return any && fits(low, high);
      }
      case NEXT:
        return bounds(car(e), lo, hi);
      case UMINUS:
        return bounds(car(e), &a, &b) && fits(-b, -a);
      case PLUS:
      case MINUS:
      case TIMES: {
        if (!bounds(car(e), &a, &b) || !bounds(cdr(e), &c, &d)) return false;
        if (kind == PLUS) return fits(a + c, b + d);
        if (kind == MINUS) return fits(a - d, b - c);
        const long long p[] = {a * c, a * d, b * c, b * d};
        return fits(*std::min_element(p, p + 4), *std::max_element(p, p + 4));
      }
      case DIVIDE:
      case MOD: {
        // |a / b| <= |a|; |a mod b| < |b|.
        if (!bounds(car(e), &a, &b) || !bounds(cdr(e), &c, &d)) return false;
        const long long m = kind == DIVIDE ? std::max(-a, b) : std::max(-c, d);
        return fits(-m, m);
      }
      case CASE:
      case IFTHENELSE: {
        if (car(e) == Nil || node_get_type(car(e)) != COLON) return false;
        if (!bounds(cdr(car(e)), &a, &b)) return false;
        if (node_is_failure(cdr(e))) return fits(a, b);
        return bounds(cdr(e), &c, &d) && fits(std::min(a, c), std::max(b, d));
      }
      default:
        return false;
    }
  }

  // Whether the encodings may meet the divisor b (definitions expanded) at
  // 0: a term over ranges whose values hold 0. *largest is the greatest
  // absolute value it takes.
  bool may_be_zero(node_ptr b, long long* largest = nullptr) {
    long long lo = 0, hi = 0;
    if (b == Nil || node_is_leaf(b) || !bounds(b, &lo, &hi)) return false;
    if (largest != nullptr) *largest = std::max(-lo, hi);
    // The square of the largest value must fit the arithmetic of the
    // encodings (32 bits): beyond, the division is left as it is.
    return lo <= 0 && 0 <= hi && std::max(-lo, hi) <= kLargestGuarded;
  }
  static constexpr long long kLargestGuarded = 30000;

  bool reads_zero_division(node_ptr e) {
    if (e == Nil || node_is_leaf(e)) return false;
    auto found = reads.find(e);
    if (found != reads.end()) return found->second;
    bool out = false;
    const int kind = node_get_type(e);
    if (kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT) {
      if (SymbTable_is_symbol_define(st, e)) {
        out = reads_zero_division(SymbTable_get_define_flatten_body(st, e));
      } else if (kind == ARRAY && !SymbTable_is_symbol_declared(st, e)) {
        out = reads_zero_division(car(e)) || reads_zero_division(cdr(e));
      }
    } else {
      out = ((kind == DIVIDE || kind == MOD) && may_be_zero(Compile_FlattenSexpExpandDefine(st, cdr(e), Nil))) ||
            reads_zero_division(car(e)) || reads_zero_division(cdr(e));
    }
    reads.emplace(e, out);
    return out;
  }

  // Whether e reads other steps than its own but through next(): a
  // temporal operator, an at operator, an event clock.
  static bool has_temporal(node_ptr e) {
    if (e == Nil || node_is_leaf(e) || Node_is_symbol(e)) return false;
    const int kind = node_get_type(e);
    if (is_temporal(kind) || kind == AT_NEXT || kind == AT_LAST || kind == HRELTL_TIME_UNTIL ||
        kind == HRELTL_TIME_SINCE) {
      return true;
    }
    return has_temporal(car(e)) || has_temporal(cdr(e));
  }

  // The divisor d (values within -m..m) where it is not 0, 1 where it is:
  // d + 1 - (d * d + c - 1) / c with c = m * m + 1, the quotient 0 at 0
  // and 1 elsewhere. A conditional would do, but the encodings lift the
  // cases of a term above the comparison it is in and then evaluate each
  // branch on its own, the division by 0 included.
  node_ptr nonzero(node_ptr d, long long m) const {
    const int c = static_cast<int>(m * m + 1);
    node_ptr square = find(PLUS, find(TIMES, d, d), number(c - 1));
    return find(MINUS, find(PLUS, d, number(1)), find(DIVIDE, square, number(c)));
  }

  // The term with every divisor that may be 0 read as 1 there: a term the
  // encodings evaluate everywhere, equal to the term where it is defined.
  node_ptr safe(node_ptr e) {
    if (e == Nil || node_is_leaf(e) || Node_is_symbol(e)) return e;
    auto found = safes.find(e);
    if (found != safes.end()) return found->second;
    const int kind = node_get_type(e);
    node_ptr l = safe(car(e));
    node_ptr r = safe(cdr(e));
    long long m = 0;
    if ((kind == DIVIDE || kind == MOD) && may_be_zero(cdr(e), &m)) {
      if (division == Nil) division = e;
      r = nonzero(r, m);
    }
    node_ptr out = (l == car(e) && r == cdr(e)) ? e : find(kind, l, r);
    safes.emplace(e, out);
    return out;
  }

  // Where the term has a value: no division it evaluates has its divisor
  // at 0. A case evaluates the value of the branch it takes only.
  node_ptr defined(node_ptr e) {
    if (e == Nil || node_is_leaf(e) || Node_is_symbol(e)) return ExprMgr_true(em);
    auto found = defineds.find(e);
    if (found != defineds.end()) return found->second;
    const int kind = node_get_type(e);
    node_ptr out = Nil;
    if ((kind == CASE || kind == IFTHENELSE) && car(e) != Nil && node_get_type(car(e)) == COLON) {
      node_ptr c = car(car(e));
      out = ExprMgr_and(em, defined(c), ExprMgr_ite(em, safe(c), defined(cdr(car(e))), defined(cdr(e)), st));
    } else if (kind == NEXT) {
      node_ptr inner = defined(car(e));
      out = ExprMgr_is_true(em, inner) ? inner : find(NEXT, inner);
    } else {
      out = ExprMgr_and(em, defined(car(e)), defined(cdr(e)));
      if ((kind == DIVIDE || kind == MOD) && may_be_zero(cdr(e))) {
        out = ExprMgr_and(em, out, find(NOTEQUAL, safe(cdr(e)), number(0)));
      }
    }
    defineds.emplace(e, out);
    return out;
  }

  // *surely and *possibly of the formula f.
  void read(node_ptr f, node_ptr* surely, node_ptr* possibly) {
    if (f == Nil || !reads_zero_division(f)) {
      *surely = *possibly = f;
      return;
    }
    const int kind = node_get_type(f);
    node_ptr ls = Nil, lp = Nil, rs = Nil, rp = Nil;
    switch (kind) {
      case NOT:
        read(car(f), &ls, &lp);
        *surely = ExprMgr_not(em, lp);
        *possibly = ExprMgr_not(em, ls);
        return;
      case AND:
      case OR:
        read(car(f), &ls, &lp);
        read(cdr(f), &rs, &rp);
        *surely = kind == AND ? ExprMgr_and(em, ls, rs) : ExprMgr_or(em, ls, rs);
        *possibly = kind == AND ? ExprMgr_and(em, lp, rp) : ExprMgr_or(em, lp, rp);
        return;
      case IMPLIES:
        read(car(f), &ls, &lp);
        read(cdr(f), &rs, &rp);
        *surely = ExprMgr_or(em, ExprMgr_not(em, lp), rs);
        *possibly = ExprMgr_or(em, ExprMgr_not(em, ls), rp);
        return;
      case IFF:
      case XNOR:
      case XOR: {
        read(car(f), &ls, &lp);
        read(cdr(f), &rs, &rp);
        // a xor b is a <-> !b.
        if (kind == XOR) {
          node_ptr s = ExprMgr_not(em, rp);
          rp = ExprMgr_not(em, rs);
          rs = s;
        }
        auto both = [&](node_ptr a, node_ptr b) { return ExprMgr_and(em, a, b); };
        auto nt = [&](node_ptr a) { return ExprMgr_not(em, a); };
        *surely = ExprMgr_or(em, both(ls, rs), both(nt(lp), nt(rp)));
        *possibly = ExprMgr_or(em, both(lp, rp), both(nt(ls), nt(rs)));
        return;
      }
      default:
        break;
    }
    if (is_temporal(kind)) {
      // Every temporal operator is monotone in its operands: it surely
      // (possibly) holds where it holds of what surely (possibly) holds.
      read(car(f), &ls, &lp);
      if (is_binary_temporal(kind)) {
        read(cdr(f), &rs, &rp);
      } else {
        rs = rp = cdr(f);
      }
      *surely = find(kind, ls, rs);
      *possibly = find(kind, lp, rp);
      return;
    }
    if (has_temporal(f)) {
      // A conditional over temporal formulas, an at operator: read as
      // unknown everywhere (surely false, possibly true), so that the check
      // says where it cannot go on rather than guess.
      node_ptr expanded = Compile_FlattenSexpExpandDefine(st, f, Nil);
      (void)safe(expanded);
      *surely = ExprMgr_false(em);
      *possibly = ExprMgr_true(em);
      return;
    }
    // An atom: it has its value where every division it evaluates does.
    node_ptr expanded = Compile_FlattenSexpExpandDefine(st, f, Nil);
    node_ptr value = safe(expanded);
    node_ptr where = defined(expanded);
    *surely = ExprMgr_and(em, where, value);
    *possibly = ExprMgr_or(em, ExprMgr_not(em, where), value);
  }
};

}  // namespace

bool TeldZeroDivisors_readings(SymbTable_ptr st, node_ptr formula, TeldZeroDivisors* out) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  Reader reader(st, MarvoEnv_get_node_mgr(env), MarvoEnv_get_expr_mgr(env));
  if (!reader.reads_zero_division(formula)) return false;
  reader.read(formula, &out->surely, &out->possibly);
  out->division = reader.division;
  return out->division != Nil;
}

namespace {

// The formulas a check may name on their own: the assumptions and
// guarantees of comp's contracts and its assertions, normalised as the
// specification keeps them once read.
bool is_named_formula(TeldComponent_ptr comp, node_ptr normal) {
  for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
    if (normal == TeldContract_get_assumption(c) || normal == TeldContract_get_guarantee(c)) return true;
  }
  for (Olist_ptr list : {TeldComponent_get_ltlspec_list(comp), TeldComponent_get_ltlspec_ref_list(comp)}) {
    for (node_ptr a : Olist_range<node_ptr>(list)) {
      if (normal == cdr(car(a))) return true;
    }
  }
  return false;
}

// The divisions as written in the definitions of model that formula reads
// (through one another), whose divisor may be 0, in the order met.
std::vector<node_ptr> model_divisions(SymbTable_ptr model, node_ptr formula) {
  MarvoEnv_ptr env = SymbTable_get_environment(model);
  Reader reader(model, MarvoEnv_get_node_mgr(env), MarvoEnv_get_expr_mgr(env));
  std::vector<node_ptr> out;
  std::set<std::pair<node_ptr, node_ptr>> seen;
  // Each expression as written, in the context of the definition it stands in.
  auto visit = [&](auto&& self, node_ptr e, node_ptr context) -> void {
    if (e == Nil || node_is_leaf(e) || !seen.emplace(e, context).second) return;
    const int kind = node_get_type(e);
    if (kind == CONTEXT) return self(self, cdr(e), car(e));
    if (kind == ATOM || kind == DOT || kind == ARRAY) {
      node_ptr name = Compile_FlattenSexp(model, e, context);
      if (SymbTable_is_symbol_define(model, name)) {
        self(self, SymbTable_get_define_body(model, name), SymbTable_get_define_context(model, name));
      }
      return;
    }
    if (kind == BIT || kind == NUMBER) return;
    if ((kind == DIVIDE || kind == MOD) &&
        reader.may_be_zero(Compile_FlattenSexpExpandDefine(model, cdr(e), context))) {
      out.push_back(e);
    }
    self(self, car(e), context);
    self(self, cdr(e), context);
  };
  visit(visit, formula, Nil);
  return out;
}

}  // namespace

void TeldZeroDivisors_refuse(TeldSpec_ptr spec, TeldComponent_ptr component, bool whole, node_ptr division,
                             const TeldZeroDivisorsSource& source) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  const char* file = TeldSpec_get_file_name(spec);
  if (file == nullptr && state != nullptr) file = TeldCmdState_get_qct_model(state);
  if (file == nullptr) file = "stdin";
  // The encodings keep no lines: the divisions are named as the syntax
  // check met them in the components the problem is made of.
  std::set<node_ptr> involved{TeldComponent_get_name(component)};
  if (Olist_ptr subs = TeldComponent_get_sub_list(component); subs != nullptr) {
    for (node_ptr sub : Olist_range<node_ptr>(subs)) {
      TeldComponent_ptr type = TeldSpec_get_component(spec, cdr(sub));
      if (type != nullptr) involved.insert(TeldComponent_get_name(type));
    }
  }
  auto reason = [&](const TeldSpecDivision& d) {
    if (!whole && involved.count(d.component) == 0) return false;
    TeldComponent_ptr comp = TeldSpec_get_component(spec, d.component);
    if (comp == nullptr) return true;
    // A formula the check does not read, and a division whose divisor its
    // formula keeps from 0 where it is evaluated, are no reason.
    const std::vector<node_ptr>& told = source.formulas;
    node_ptr normal = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), d.formula);
    if (!told.empty() && std::find(told.begin(), told.end(), normal) == told.end() && is_named_formula(comp, normal)) {
      return false;
    }
    return !TeldFiniteValues_division_kept(comp, d.formula, d.operation);
  };
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const char* why = "its divisor may be 0 where the verdict depends on its value";
  bool named = false;
  for (const TeldSpecDivision& d : TeldSpec_get_divisions(spec)) {
    if (!reason(d)) continue;
    if (!named) StreamMgr_print_error(streams, "\n");
    StreamMgr_nprint_error(streams, printer, "file %s: line %d: Division by zero: '%N' of component %N: %s\n", file,
                           node_get_lineno(d.operation), d.operation, d.component, why);
    named = true;
  }
  if (source.model != nullptr) {
    const char* model_file = TeldSpec_get_implementation_file(spec);
    for (node_ptr d : model_divisions(source.model, source.formula)) {
      if (!named) StreamMgr_print_error(streams, "\n");
      StreamMgr_nprint_error(streams, printer, "file %s: line %d: Division by zero: '%N': %s\n",
                             model_file != nullptr ? model_file : "stdin", node_get_lineno(d), d, why);
      named = true;
    }
  }
  if (!named) StreamMgr_nprint_error(streams, printer, "\nfile %s: Division by zero: '%N': %s\n", file, division, why);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}
