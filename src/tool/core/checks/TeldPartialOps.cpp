// Operations without a value on part of their operands in a check's
// formula: a division whose divisor may be 0, a shift or rotation whose
// amount may pass the width of the word, an access to an array whose
// index may leave its bounds. The encodings give such an operation no
// value there, and a check would stop (or read a value of its own) whether
// or not the value matters: the formula is read three-valued instead (a
// comparison over such an operation is unknown where it has no value),
// once as what surely holds and once as what possibly holds. In both the
// operand is replaced, where it has no value, by one that has: every
// engine then reads every term of the formula.
#include "tool/core/checks/TeldPartialOps.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/kinds.h"
#include "checker/core/set/set.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Assert.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/compile/TeldFiniteValues.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/utils/TeldNode.h"

namespace {

bool is_temporal(int kind) { return TeldNode_is_temporal_kind(kind); }

// The temporal operators whose operands are both formulas; the others read
// their left operand as a formula and keep their right one (an interval).
bool is_binary_temporal(int kind) { return kind == UNTIL || kind == SINCE || kind == RELEASES || kind == TRIGGERED; }

bool is_division(int kind) { return kind == DIVIDE || kind == MOD; }
bool is_shift(int kind) { return kind == LSHIFT || kind == RSHIFT || kind == LROTATE || kind == RROTATE; }

// The end of the chain of cases the flattener makes of an access to an
// array by an index that is no constant: the value where no element is.
bool is_out_of_bounds(node_ptr e) {
  return e != Nil && node_get_type(e) == FAILURE && car(e) != Nil && node_get_type(car(e)) == COLON &&
         NODE_TO_INT(cdr(car(e))) == FAILURE_ARRAY_OUT_OF_BOUNDS;
}

bool is_case(node_ptr e) {
  return e != Nil && (node_get_type(e) == CASE || node_get_type(e) == IFTHENELSE) && car(e) != Nil &&
         node_get_type(car(e)) == COLON;
}

struct Reader {
  explicit Reader(SymbTable_ptr table)
      : st(table),
        env(SymbTable_get_environment(table)),
        nodes(MarvoEnv_get_node_mgr(env)),
        em(MarvoEnv_get_expr_mgr(env)),
        words(MarvoEnv_get_word_number_mgr(env)),
        checker(SymbTable_get_type_checker(table)) {}
  SymbTable_ptr st;                                 // the table the formula is flattened in
  MarvoEnv_ptr env;                                 // its environment, and the managers below
  NodeMgr_ptr nodes;                                // of the nodes the readings are made of
  ExprMgr_ptr em;                                   // of the connectives, simplified as made
  WordNumberMgr_ptr words;                          // of the word constants of conditions
  TypeChecker_ptr checker;                          // the types of operands, from the table
  node_ptr operation = Nil;                         // the first operation met that may lack a value
  std::unordered_map<node_ptr, bool> reads;         // whether a node reads such an operation, definitions followed
  std::unordered_map<node_ptr, node_ptr> safes;     // safe(), by term
  std::unordered_map<node_ptr, node_ptr> defineds;  // defined(), by term
  // The last case of each chain of an array access met, and whether the
  // index may leave the array there (its end then is a value it lacks).
  std::unordered_map<node_ptr, bool> chain_gaps;
  std::unordered_set<node_ptr> in_chain;  // the cases of the chains read so far

  node_ptr find(int kind, node_ptr l, node_ptr r = Nil) const { return NodeMgr_find_node(nodes, kind, l, r); }
  bool is_boolean(node_ptr e) const {
    SymbType_ptr t = type_of(e);
    return t != nullptr && SymbType_is_boolean(t);
  }
  node_ptr number(long long v) const { return find(NUMBER, NODE_FROM_INT(static_cast<int>(v))); }

  SymbType_ptr type_of(node_ptr e) const {
    SymbType_ptr t = TypeChecker_get_expression_type(checker, e, Nil);
    return t != nullptr && !SymbType_is_error(t) ? t : nullptr;
  }

  // The constant v of the type of the word type t, or the number v.
  node_ptr constant(SymbType_ptr t, long long v) const {
    if (t == nullptr || !SymbType_is_word(t)) return number(v);
    const int width = SymbType_get_word_width(t);
    if (SymbType_is_signed_word(t)) {
      return find(NUMBER_SIGNED_WORD,
                  reinterpret_cast<node_ptr>(WordNumberMgr_signed_integer_to_word_number(words, v, width)));
    }
    return find(NUMBER_UNSIGNED_WORD, reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(
                                          words, static_cast<uint64_t>(v), width)));
  }

  // The least and greatest values of a term over variables of ranges and
  // words; false when it reads anything else (integers and reals go to the
  // SMT engines) or its values may exceed kBound.
  static constexpr long long kBound = 1LL << 40;
  static bool word_bounds(SymbType_ptr t, long long* lo, long long* hi) {
    if (t == nullptr || !SymbType_is_word(t)) return false;
    const int width = SymbType_get_word_width(t);
    if (width <= 0 || width > 40) return false;
    if (SymbType_is_signed_word(t)) {
      *lo = -(1LL << (width - 1));
      *hi = (1LL << (width - 1)) - 1;
    } else {
      *lo = 0;
      *hi = (1LL << width) - 1;
    }
    return true;
  }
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
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: {
        auto* w = reinterpret_cast<WordNumber_ptr>(car(e));
        if (WordNumber_get_width(w) > 40) return false;
        const long long v = kind == NUMBER_SIGNED_WORD ? static_cast<long long>(WordNumber_get_signed_value(w))
                                                       : static_cast<long long>(WordNumber_get_unsigned_value(w));
        return fits(v, v);
      }
      case ATOM:
      case DOT:
      case ARRAY: {
        if (!SymbTable_is_symbol_var(st, e)) return false;
        SymbType_ptr t = SymbTable_get_var_type(st, e);
        if (word_bounds(t, lo, hi)) return true;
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
      case CAST_TOINT:
        if (word_bounds(type_of(car(e)), lo, hi)) return true;
        return bounds(car(e), lo, hi);
      case UMINUS:
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE:
      case MOD: {
        // Word arithmetic wraps: any value of the width.
        if (word_bounds(type_of(e), lo, hi)) return true;
        if (kind == UMINUS) return bounds(car(e), &a, &b) && fits(-b, -a);
        if (!bounds(car(e), &a, &b) || !bounds(cdr(e), &c, &d)) return false;
        if (kind == PLUS) return fits(a + c, b + d);
        if (kind == MINUS) return fits(a - d, b - c);
        if (kind == TIMES) {
          const long long p[] = {a * c, a * d, b * c, b * d};
          return fits(*std::min_element(p, p + 4), *std::max_element(p, p + 4));
        }
        // |a / b| <= |a|; |a mod b| < |b|.
        const long long m = kind == DIVIDE ? std::max(-a, b) : std::max(-c, d);
        return fits(-m, m);
      }
      case CASE:
      case IFTHENELSE: {
        if (!is_case(e)) return false;
        if (!bounds(cdr(car(e)), &a, &b)) return false;
        if (node_is_failure(cdr(e))) return fits(a, b);
        return bounds(cdr(e), &c, &d) && fits(std::min(a, c), std::max(b, d));
      }
      case LSHIFT:
      case RSHIFT:
      case LROTATE:
      case RROTATE:
      case BIT_SELECTION:
      case CONCATENATION:
      case CAST_WORD1:
      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case EXTEND:
      case UWCONST:
      case SWCONST:
      case WRESIZE:
      case WAREAD:
      case AND:
      case OR:
      case XOR:
      case XNOR:
      case NOT:
        // Terms of words: any value of the width.
        return word_bounds(type_of(e), lo, hi);
      default:
        return false;
    }
  }

  // Whether the operation e (definitions expanded) may lack a value: then
  // *cond is the condition under which it has one, over x, the operand
  // in question as the reading has it, and *fallback the value read in
  // the operand's place where it has none.
  bool partial(node_ptr e, node_ptr x, node_ptr* cond, node_ptr* fallback) {
    if (e == Nil || node_is_leaf(e) || Node_is_symbol(e)) return false;
    const int kind = node_get_type(e);
    if (!is_division(kind) && !is_shift(kind)) return false;
    node_ptr operand = cdr(e);
    if (operand == Nil) return false;
    SymbType_ptr t = type_of(operand);
    long long lo = 0, hi = 0;
    if (is_division(kind)) {
      // Over the unbounded integers the SMT engines decide a division by
      // themselves; a word or range divisor may be 0 unless it is a
      // constant other than 0 (a constant 0 is what a formula read with
      // the values its runs hold may have).
      const bool word = t != nullptr && SymbType_is_word(t);
      if (!word && !bounds(operand, &lo, &hi)) return false;
      if (word && bounds(operand, &lo, &hi) && lo == hi && lo != 0) return false;
      if (!word && (lo > 0 || hi < 0)) return false;
      *cond = find(NOTEQUAL, x, constant(t, 0));
      *fallback = constant(t, 1);
      return true;
    }
    // An amount from 0 to the width of the word shifted is taken.
    SymbType_ptr shifted = type_of(car(e));
    if (shifted == nullptr || !SymbType_is_word(shifted)) return false;
    const long long width = SymbType_get_word_width(shifted);
    if (!bounds(operand, &lo, &hi) || (lo >= 0 && hi <= width)) return false;
    // Both bounds, but for an unsigned word, which is never below 0: the
    // boolean encoding reads the range of such a case from its form.
    node_ptr at_most = find(LE, x, constant(t, width));
    const bool unsigned_word = t != nullptr && SymbType_is_unsigned_word(t);
    *cond = unsigned_word ? at_most : find(AND, find(GE, x, constant(t, 0)), at_most);
    *fallback = constant(t, 0);
    return true;
  }

  // Reads the chain of cases from head, once, when it is the chain the
  // flattener makes of an array access by an index that is no constant:
  // whether the index may leave the array (when the conditions have
  // another form than the index compared with the elements' constants, it
  // may), noted at the chain's last case. The cases below head are read
  // as part of it.
  bool chain_may_leave(node_ptr head) {
    if (!is_case(head) || !in_chain.insert(head).second) return false;
    node_ptr index = Nil;
    std::set<long long> constants;
    bool plain = true;
    node_ptr last = head;
    for (node_ptr c = head; is_case(c); c = cdr(c)) {
      in_chain.insert(c);
      last = c;
      node_ptr cond = car(car(c));
      long long v = 0, w = 0;
      if (node_get_type(cond) != EQUAL || (index != Nil && car(cond) != index) || !bounds(cdr(cond), &v, &w) ||
          v != w) {
        plain = false;
        continue;
      }
      index = car(cond);
      constants.insert(v);
    }
    if (!is_out_of_bounds(cdr(last))) return false;
    bool gap = true;
    long long lo = 0, hi = 0;
    if (plain && index != Nil && bounds(index, &lo, &hi) && hi - lo < static_cast<long long>(constants.size())) {
      gap = false;
      for (long long v = lo; v <= hi && !gap; ++v) gap = constants.count(v) == 0;
    }
    bool& noted = chain_gaps[last];
    noted = noted || gap;
    if (gap && operation == Nil) {
      // Named as written: the array at the first element, by the index.
      node_ptr element = cdr(car(head));
      if (element != Nil && node_get_type(element) == NEXT) element = car(element);
      const bool indexed = index != Nil && element != Nil && node_get_type(element) == ARRAY;
      operation = indexed ? find(ARRAY, car(element), index) : head;
    }
    return gap;
  }

  bool reads_partial(node_ptr e) {
    if (e == Nil || node_is_leaf(e)) return false;
    auto found = reads.find(e);
    if (found != reads.end()) return found->second;
    bool out = false;
    const int kind = node_get_type(e);
    if (kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT) {
      if (SymbTable_is_symbol_define(st, e)) {
        out = reads_partial(SymbTable_get_define_flatten_body(st, e));
      } else if (kind == ARRAY && !SymbTable_is_symbol_declared(st, e)) {
        out = reads_partial(car(e)) || reads_partial(cdr(e));
      }
    } else {
      node_ptr cond = Nil, fallback = Nil;
      const bool here = chain_may_leave(e) ||
                        ((is_division(kind) || is_shift(kind)) &&
                         partial(Compile_FlattenSexpExpandDefine(st, e, Nil), ExprMgr_true(em), &cond, &fallback));
      out = here || reads_partial(car(e)) || reads_partial(cdr(e));
    }
    reads.emplace(e, out);
    return out;
  }

  // Whether e reads other steps than its own but through next(): a
  // temporal operator, an at operator, an event clock.
  static bool has_temporal(node_ptr e) {
    if (e == Nil || node_is_leaf(e) || Node_is_symbol(e)) return false;
    const int kind = node_get_type(e);
    if (TeldNode_reads_other_steps_kind(kind)) return true;
    return has_temporal(car(e)) || has_temporal(cdr(e));
  }

  // The term with every operand that may lack a value replaced there by
  // one that has: a term every encoding evaluates everywhere, equal to the
  // term where it is defined. The operand stays an operand (a case over
  // it), which no encoding lifts above the operation.
  node_ptr safe(node_ptr e) {
    if (e == Nil || node_is_leaf(e) || Node_is_symbol(e)) return e;
    auto found = safes.find(e);
    if (found != safes.end()) return found->second;
    const int kind = node_get_type(e);
    chain_may_leave(e);
    node_ptr out = Nil;
    if (is_case(e) && is_out_of_bounds(cdr(e))) {
      // Where no element is, the last one is read.
      out = safe(cdr(car(e)));
    } else {
      node_ptr l = safe(car(e));
      node_ptr r = safe(cdr(e));
      node_ptr cond = Nil, fallback = Nil;
      if (partial(e, r, &cond, &fallback)) {
        if (operation == Nil) operation = e;
        r = ExprMgr_ite(em, cond, r, fallback, st);
      }
      out = (l == car(e) && r == cdr(e)) ? e : find(kind, l, r);
    }
    safes.emplace(e, out);
    return out;
  }

  // Where the term has a value: no operation it evaluates lacks one. A
  // case evaluates the value of the branch it takes only.
  node_ptr defined(node_ptr e) {
    if (e == Nil || node_is_leaf(e) || Node_is_symbol(e)) return ExprMgr_true(em);
    auto found = defineds.find(e);
    if (found != defineds.end()) return found->second;
    const int kind = node_get_type(e);
    node_ptr out = Nil;
    if (is_case(e)) {
      chain_may_leave(e);
      node_ptr c = car(car(e));
      node_ptr rest = Nil;
      if (is_out_of_bounds(cdr(e))) {
        auto gap = chain_gaps.find(e);
        rest = gap == chain_gaps.end() || gap->second ? ExprMgr_false(em) : ExprMgr_true(em);
      } else {
        rest = defined(cdr(e));
      }
      out = ExprMgr_and(em, defined(c), ExprMgr_ite(em, safe(c), defined(cdr(car(e))), rest, st));
    } else if (kind == NEXT) {
      node_ptr inner = defined(car(e));
      out = ExprMgr_is_true(em, inner) ? inner : find(NEXT, inner);
    } else if ((kind == AND || kind == OR || kind == IMPLIES) && is_boolean(e)) {
      // A connective has its value where one operand that has a value
      // decides it, as the formula's own connectives are read.
      node_ptr dl = defined(car(e));
      node_ptr dr = defined(cdr(e));
      node_ptr l = safe(car(e));
      node_ptr r = safe(cdr(e));
      node_ptr left_decides = kind == OR ? l : ExprMgr_not(em, l);
      node_ptr right_decides = kind == AND ? ExprMgr_not(em, r) : r;
      out = ExprMgr_or(em, ExprMgr_and(em, dl, dr),
                       ExprMgr_or(em, ExprMgr_and(em, dl, left_decides), ExprMgr_and(em, dr, right_decides)));
    } else {
      out = ExprMgr_and(em, defined(car(e)), defined(cdr(e)));
      node_ptr cond = Nil, fallback = Nil;
      if (partial(e, safe(cdr(e)), &cond, &fallback)) out = ExprMgr_and(em, out, cond);
    }
    defineds.emplace(e, out);
    return out;
  }

  // *surely and *possibly of the formula f.
  void read(node_ptr f, node_ptr* surely, node_ptr* possibly) {
    if (f == Nil || !reads_partial(f)) {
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
    // An atom: it has its value where every operation it evaluates does.
    node_ptr expanded = Compile_FlattenSexpExpandDefine(st, f, Nil);
    node_ptr value = safe(expanded);
    node_ptr where = defined(expanded);
    *surely = ExprMgr_and(em, where, value);
    *possibly = ExprMgr_or(em, ExprMgr_not(em, where), value);
  }
};

}  // namespace

bool TeldPartialOps_readings(SymbTable_ptr st, node_ptr formula, TeldPartialReadings* out) {
  Reader reader(st);
  if (!reader.reads_partial(formula)) return false;
  // Read with the definitions in their places, so that a connective reads
  // the same in a definition as in the formula.
  reader.read(Compile_FlattenSexpExpandDefine(st, formula, Nil), &out->surely, &out->possibly);
  out->operation = reader.operation;
  return out->operation != Nil;
}

bool TeldPartialOps_is_noted_kind(node_ptr op) {
  if (op == Nil || node_is_leaf(op)) return false;
  const int kind = node_get_type(op);
  return is_division(kind) || is_shift(kind) || kind == ARRAY;
}

TeldPartialOpText TeldPartialOps_describe(SymbTable_ptr st, node_ptr op, node_ptr context) {
  TeldPartialOpText text;
  if (!TeldPartialOps_is_noted_kind(op)) return text;
  const int kind = node_get_type(op);
  TypeChecker_ptr checker = SymbTable_get_type_checker(st);
  auto type_of = [&](node_ptr e) {
    SymbType_ptr t = TypeChecker_get_expression_type(checker, e, context);
    return t != nullptr && !SymbType_is_error(t) ? t : nullptr;
  };
  if (is_division(kind)) {
    text.message = "Division by zero";
    text.why = "its divisor may be 0";
    return text;
  }
  if (is_shift(kind)) {
    const bool rotate = kind == LROTATE || kind == RROTATE;
    text.message = rotate ? "Right operand of rotate is out of range" : "Right operand of shift is out of range";
    SymbType_ptr shifted = type_of(car(op));
    text.why = shifted != nullptr && SymbType_is_word(shifted)
                   ? "its amount may be outside 0.." + std::to_string(SymbType_get_word_width(shifted))
                   : "its amount may be outside the width of the word";
    return text;
  }
  text.message = "array access out of bounds";
  SymbType_ptr array = type_of(car(op));
  text.why = array != nullptr && SymbType_is_array(array)
                 ? "its index may be outside " + std::to_string(SymbType_get_array_lower_bound(array)) + ".." +
                       std::to_string(SymbType_get_array_upper_bound(array))
                 : "its index may be outside the array";
  return text;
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

// An operation of a model as written, with the context of the definition
// it stands in.
struct ModelOp {
  node_ptr op;
  node_ptr context;
};

// The operations as written in the definitions of model that formula
// reads (through one another) that may lack a value, in the order met.
std::vector<ModelOp> model_operations(SymbTable_ptr model, node_ptr formula) {
  Reader reader(model);
  std::vector<ModelOp> out;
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
        return;
      }
      if (kind != ARRAY || SymbTable_is_symbol_declared(model, name)) return;
      // An access by an index that is no constant.
      if (reader.reads_partial(Compile_FlattenSexpExpandDefine(model, e, context))) out.push_back({e, context});
      self(self, cdr(e), context);
      return;
    }
    if (kind == BIT || kind == NUMBER) return;
    if (is_division(kind) || is_shift(kind)) {
      node_ptr cond = Nil, fallback = Nil;
      node_ptr flat = Compile_FlattenSexpExpandDefine(model, e, context);
      if (reader.partial(flat, ExprMgr_true(reader.em), &cond, &fallback)) out.push_back({e, context});
    }
    self(self, car(e), context);
    self(self, cdr(e), context);
  };
  visit(visit, formula, Nil);
  return out;
}

// Whether the operation op, written in formula of comp, is kept by that
// formula from the operand values it has no value for, where it is
// evaluated.
bool operation_kept(TeldComponent_ptr comp, node_ptr formula, node_ptr op) {
  const int kind = node_get_type(op);
  if (is_division(kind)) return TeldFiniteValues_division_kept(comp, formula, op);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  TypeChecker_ptr checker = SymbTable_get_type_checker(st);
  SymbType_ptr t = TypeChecker_get_expression_type(checker, car(op), Nil);
  if (t == nullptr || SymbType_is_error(t)) return false;
  if (is_shift(kind)) {
    if (!SymbType_is_word(t)) return false;
    return TeldFiniteValues_operand_kept(comp, formula, op, 0, SymbType_get_word_width(t));
  }
  if (!SymbType_is_array(t)) return false;
  return TeldFiniteValues_operand_kept(comp, formula, op, SymbType_get_array_lower_bound(t),
                                       SymbType_get_array_upper_bound(t));
}

}  // namespace

void TeldPartialOps_refuse(TeldSpec_ptr spec, TeldComponent_ptr component, bool whole, node_ptr operation,
                           const TeldPartialOpsSource& source) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const char* file = TeldCmdState_spec_file(spec);
  if (file == nullptr) file = "stdin";
  // The encodings keep no lines: the operations are named as the syntax
  // check met them in the components the problem is made of.
  std::set<node_ptr> involved{TeldComponent_get_name(component)};
  if (Olist_ptr subs = TeldComponent_get_sub_list(component); subs != nullptr) {
    for (node_ptr sub : Olist_range<node_ptr>(subs)) {
      TeldComponent_ptr type = TeldSpec_get_component(spec, cdr(sub));
      if (type != nullptr) involved.insert(TeldComponent_get_name(type));
    }
  }
  auto reason = [&](const TeldSpecPartialOp& d) {
    if (!whole && involved.count(d.component) == 0) return false;
    TeldComponent_ptr comp = TeldSpec_get_component(spec, d.component);
    if (comp == nullptr) return true;
    // A formula the check does not read, and an operation that its
    // formula keeps from the values it lacks one for where it is
    // evaluated, are no reason.
    const std::vector<node_ptr>& told = source.formulas;
    node_ptr normal = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), d.formula);
    if (!told.empty() && std::find(told.begin(), told.end(), normal) == told.end() && is_named_formula(comp, normal)) {
      return false;
    }
    return !operation_kept(comp, d.formula, d.operation);
  };
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const char* const verdict = "where the verdict depends on its value";
  bool named = false;
  for (const TeldSpecPartialOp& d : TeldSpec_get_partial_ops(spec)) {
    if (!reason(d)) continue;
    TeldComponent_ptr comp = TeldSpec_get_component(spec, d.component);
    SymbTable_ptr st = comp != nullptr ? TeldComponent_get_symb_table(comp) : MarvoEnv_get_symb_table(env);
    const TeldPartialOpText text = TeldPartialOps_describe(st, d.operation, Nil);
    if (!named) StreamMgr_print_error(streams, "\n");
    StreamMgr_nprint_error(streams, printer, "file %s: line %d: %s: '%N' of component %N: %s %s\n", file,
                           node_get_lineno(d.operation), text.message.c_str(), d.operation, d.component,
                           text.why.c_str(), verdict);
    named = true;
  }
  if (source.model != nullptr) {
    const char* model_file = TeldSpec_get_implementation_file(spec);
    for (const ModelOp& d : model_operations(source.model, source.formula)) {
      const TeldPartialOpText text = TeldPartialOps_describe(source.model, d.op, d.context);
      if (!named) StreamMgr_print_error(streams, "\n");
      StreamMgr_nprint_error(streams, printer, "file %s: line %d: %s: '%N': %s %s\n",
                             model_file != nullptr ? model_file : "stdin", node_get_lineno(d.op), text.message.c_str(),
                             d.op, text.why.c_str(), verdict);
      named = true;
    }
  }
  if (!named) {
    const TeldPartialOpText text =
        TeldPartialOps_describe(source.model != nullptr ? source.model : MarvoEnv_get_symb_table(env), operation, Nil);
    StreamMgr_nprint_error(streams, printer, "\nfile %s: %s: '%N': %s %s\n", file, text.message.c_str(), operation,
                           text.why.c_str(), verdict);
  }
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}
