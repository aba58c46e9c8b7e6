// Booleanisation: expressions of the flattened model turned into boolean
// expressions over the bits of the boolean encoding. Boolean variables stay,
// words become words of bits, predicates over scalars are evaluated into an
// ADD by the BDD encoding and read back over the encoding's bits.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/dd.h"
#include "checker/core/dd/operators.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

// Bits of a word, least significant first.
typedef std::vector<node_ptr> BevalBits;

hash_ptr compile_beval_get_handled_hash(SymbTable_ptr st, const char* name) {
  if (std::strcmp(name, "cbeh") != 0) error_unreachable_code();
  return SymbTable_get_handled_hash_ptr(st, "cbeh", nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr);
}

// The results of expressions without a context, for one layer (or none),
// by next flag: address tables keyed by the expression itself, so that no
// key node is made for each expression of a model of plain definitions,
// and one probe of adjacent slots answers (a model of plain definitions
// asks once or more per node of every definition's flattened body).
struct BevalPlainResults {
  NodeSlotMap<node_ptr> by_next[2];
  bool sized = false;  // whether the room of the table of no next flag was made
};

// Emptied, as the "cbeh" table is, when a symbol is removed: the results
// may name it. The tables stay, so a booleanisation under way keeps valid
// ones.
void compile_beval_forget_plain(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* arg) {
  assoc_foreach(
      static_cast<hash_ptr>(arg),
      [](void*, void* value, void*) {
        for (NodeSlotMap<node_ptr>& results : static_cast<BevalPlainResults*>(value)->by_next) {
          if (results.size() != 0) results = NodeSlotMap<node_ptr>();
        }
        return ST_CONTINUE;
      },
      nullptr);
}

// The results of the layer (null for none): the value of the layer's entry
// in the symbol table's "cbeh plain" table, which owns them.
BevalPlainResults* compile_beval_plain_results(SymbTable_ptr st, SymbLayer_ptr layer) {
  hash_ptr table = SymbTable_get_handled_hash_ptr(
      st, "cbeh plain", nullptr, nullptr,
      [](void*, void* value, void*) {
        delete static_cast<BevalPlainResults*>(value);
        return ST_DELETE;
      },
      nullptr, nullptr, nullptr);
  // The key of no layer is not null: bit 1 is free in a record's address.
  node_ptr key = reinterpret_cast<node_ptr>(reinterpret_cast<std::uintptr_t>(layer) | 2u);
  auto* results = static_cast<BevalPlainResults*>(find_assoc(table, key));
  if (results != nullptr) return results;
  // Nothing removes the table's entries but its own teardown: an empty
  // table is a new one, whose trigger is registered here once.
  if (st_count(table) == 0)
    SymbTable_add_trigger(st, compile_beval_forget_plain, ST_TRIGGER_SYMBOL_REMOVE, table, false);
  results = new BevalPlainResults();
  insert_assoc(table, key, results);
  return results;
}

// Restores the lexer's line counter when a booleanisation step ends, by a
// return or by a report.
struct LineGuard {
  int saved = marvo_yylineno;
  ~LineGuard() { marvo_yylineno = saved; }
};

bool is_word_constant(node_ptr n) {
  return n != Nil && (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD);
}
WordNumber_ptr word_number(node_ptr n) { return WORD_NUMBER(car(n)); }
bool is_bool_type(SymbType_ptr t) { return t != nullptr && SymbType_is_boolean(t); }

// Whether the shift amount e is from 0 to m where it is read, as its form
// shows: a constant in that range, or a case each of whose values is such
// a constant or the term its condition keeps in it (t >= 0 & t <= c, or
// t <= c for an unsigned word, with c <= m), as the checks write an
// amount that may leave the range.
bool amount_within(node_ptr e, long long m) {
  auto constant = [](node_ptr n, long long* v) {
    if (n == Nil) return false;
    if (node_get_type(n) == NUMBER) {
      *v = node_get_int(n);
      return true;
    }
    if (node_get_type(n) == NUMBER_UNSIGNED_WORD) {
      *v = static_cast<long long>(WordNumber_get_unsigned_value(WORD_NUMBER(car(n))));
      return true;
    }
    if (node_get_type(n) == NUMBER_SIGNED_WORD) {
      *v = WordNumber_get_signed_value(WORD_NUMBER(car(n)));
      return true;
    }
    return false;
  };
  auto in = [&](node_ptr n) {
    long long v = 0;
    return constant(n, &v) && v >= 0 && v <= m;
  };
  // c bounds t above by a constant of at most m (and below by 0, unless t
  // is an unsigned word, which is never below).
  auto bounds = [&](node_ptr c, node_ptr t, bool unsigned_word) {
    auto at_most = [&](node_ptr x) {
      long long v = 0;
      return x != Nil && node_get_type(x) == LE && car(x) == t && constant(cdr(x), &v) && v <= m;
    };
    auto at_least_zero = [&](node_ptr x) {
      long long v = 0;
      return x != Nil && node_get_type(x) == GE && car(x) == t && constant(cdr(x), &v) && v == 0;
    };
    if (unsigned_word && at_most(c)) return true;
    return c != Nil && node_get_type(c) == AND &&
           ((at_least_zero(car(c)) && at_most(cdr(c))) || (at_most(car(c)) && at_least_zero(cdr(c))));
  };
  for (;;) {
    if (e == Nil) return false;
    if (in(e)) return true;
    const int kind = node_get_type(e);
    if ((kind != CASE && kind != IFTHENELSE) || car(e) == Nil || node_get_type(car(e)) != COLON) return false;
    node_ptr c = car(car(e));
    node_ptr t = cdr(car(e));
    long long v = 0;
    const bool unsigned_word =
        c != Nil && node_get_type(c) == LE && constant(cdr(c), &v) && node_get_type(cdr(c)) == NUMBER_UNSIGNED_WORD;
    if (!in(t) && !bounds(c, t, unsigned_word)) return false;
    e = cdr(e);
  }
}

// Whether the word term e is never 0 where it is read, as its form shows:
// a constant other than 0, or a case each of whose values is such a
// constant, or a term its branch's condition keeps from 0 (t where t != 0,
// or t after a branch taken where t = 0), as the checks write a divisor
// that may be 0.
bool never_zero(node_ptr e) {
  auto is_zero = [](node_ptr n) { return is_word_constant(n) && WordNumber_is_zero(WORD_NUMBER(car(n))); };
  auto compares = [&](node_ptr c, int kind, node_ptr t) {
    return c != Nil && node_get_type(c) == kind &&
           ((car(c) == t && is_zero(cdr(c))) || (cdr(c) == t && is_zero(car(c))));
  };
  std::vector<node_ptr> zero_before;  // terms an earlier branch took where they are 0
  for (;;) {
    if (e == Nil) return false;
    if (is_word_constant(e)) return !is_zero(e);
    const int kind = node_get_type(e);
    if ((kind != CASE && kind != IFTHENELSE) || car(e) == Nil || node_get_type(car(e)) != COLON) {
      return std::find(zero_before.begin(), zero_before.end(), e) != zero_before.end();
    }
    node_ptr c = car(car(e));
    node_ptr t = cdr(car(e));
    const bool kept = never_zero(t) || compares(c, NOTEQUAL, t) ||
                      (c != Nil && node_get_type(c) == NOT && compares(car(c), EQUAL, t)) ||
                      std::find(zero_before.begin(), zero_before.end(), t) != zero_before.end();
    if (!kept) return false;
    if (c != Nil && node_get_type(c) == EQUAL) {
      zero_before.push_back(is_zero(cdr(c)) ? car(c) : is_zero(car(c)) ? cdr(c) : Nil);
    }
    e = cdr(e);
  }
}
bool is_word_type(SymbType_ptr t) { return t != nullptr && SymbType_is_word(t); }
bool is_invalid_type(SymbType_ptr t) { return t == nullptr || SymbType_is_error(t); }

// One booleanisation: the encoding, the determinisation layer and the
// managers every rule uses.
class BEval {
 public:
  BEval(BddEnc_ptr enc, SymbLayer_ptr layer, hash_ptr cache, bool boolean_only = false)
      : enc_(enc), layer_(layer), cache_(cache), boolean_only_(boolean_only) {
    st_ = BaseEnc_get_symb_table(BASE_ENC(enc));
    tc_ = BaseEnc_get_type_checker(BASE_ENC(enc));
    env_ = SymbTable_get_environment(st_);
    nodes_ = MarvoEnv_get_node_mgr(env_);
    em_ = MarvoEnv_get_expr_mgr(env_);
    errmgr_ = MarvoEnv_get_error_mgr(env_);
    words_ = MarvoEnv_get_word_number_mgr(env_);
    streams_ = MarvoEnv_get_stream_mgr(env_);
    bool_enc_ = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  }

  // The booleanisation of a whole expression without a context: recur,
  // after the walk below has made the results its rules will ask for.
  node_ptr eval(node_ptr e, bool next) {
    if (boolean_only_) warm(e, next);
    return recur(e, Nil, next);
  }

  node_ptr recur(node_ptr e, node_ptr ctx, bool next) {
    if (e == Nil) return Nil;
    if (ctx == Nil) {
      // The negations of a boolean-only model's flattened bodies are made
      // for each use: their results, one step from their operands', are
      // made again rather than looked for and kept (most would be asked
      // for once).
      if (boolean_only_ && node_get_type(e) == NOT) return negation(e, ctx, next);
      NodeSlotMap<node_ptr>& results = plain(next);
      if (node_ptr* hit = results.find(e)) return *hit;
      node_ptr result = boolean_only_ ? boolean_rule(e, next) : rule(e, ctx, next);
      // The rule may have made the room grow: the slot is found again.
      if (result != Nil) results[e] = result;
      return result;
    }
    node_ptr k = key(e, ctx, next);
    node_ptr hit = static_cast<node_ptr>(find_assoc(cache_, k));
    if (hit != Nil) return hit;
    node_ptr result = rule(e, ctx, next);
    if (result != Nil) insert_assoc(cache_, k, result);
    return result;
  }

 private:
  // The key of a result under a context: CONTEXT(CONTEXT(context, e),
  // flags), flags the address of the layer (null for none) plus the next
  // flag in its lowest bit, free in the address of a record. A result made
  // with a layer holds that layer's "__det_" variables, so the layer itself
  // is part of its key: another layer never reuses it. Without a context,
  // the table of the layer and flag is keyed by e.
  node_ptr key(node_ptr e, node_ptr ctx, bool next) {
    TELD_ASSERT((reinterpret_cast<std::uintptr_t>(layer_) & 1u) == 0);
    const std::uintptr_t flags = reinterpret_cast<std::uintptr_t>(layer_) | (next ? 1u : 0u);
    return find(CONTEXT, find(CONTEXT, ctx, e), reinterpret_cast<node_ptr>(flags));
  }
  NodeSlotMap<node_ptr>& plain(bool next) {
    if (plain_ == nullptr) plain_ = compile_beval_plain_results(st_, layer_);
    NodeSlotMap<node_ptr>& results = plain_->by_next[next ? 1 : 0];
    if (!next && !plain_->sized) {
      // A model's machine booleanised part by part fills the table of no
      // next flag with about one entry per symbol (each definition's
      // flattened body, a fifth more for negations), each typed first,
      // most for the first time: room made at the first question spares
      // that table and the type memo their growths, each a pass over all
      // entries. The table under next, which mostly holds the names of
      // variables, grows as it fills.
      plain_->sized = true;
      const auto symbols = static_cast<std::size_t>(SymbTable_get_symbols_num(st_));
      results.reserve(symbols + symbols / 4);
      if (!boolean_only_) TypeChecker_reserve_memo(tc_, TypeChecker_memo_size(tc_) + symbols + symbols / 4);
    }
    return results;
  }

  // A boolean-only expression is often one long chain (a circuit's gates,
  // each a definition over the one before), and recur would go down it
  // a call per link. This walk goes down it on a stack of its own and asks
  // recur for each node after its operands, in the order and with the
  // short cuts of the rules of the node's kind, so that each question
  // recur is asked finds its operands' results made and goes one step
  // deep. Kinds the walk does not know are left to recur as they are.
  struct WarmStep {
    node_ptr e;
    bool next;
    int done;  // operands walked so far
  };
  // The operands the rule of e asks for, in its order: up to two, the
  // second asked only when the first's result does not decide e; false
  // for a kind the walk leaves to recur.
  bool warm_operands(node_ptr e, bool next, node_ptr* first, node_ptr* second, bool* next_of_operands) {
    *first = *second = Nil;
    *next_of_operands = next;
    switch (node_get_type(e)) {
      case NOT:
        *first = car(e);
        return true;
      case NEXT:
        *first = car(e);
        *next_of_operands = true;
        return true;
      case EQDEF:
        // An assignment's variable is named, not walked.
        *first = cdr(e);
        return true;
      case AND:
      case OR:
      case IMPLIES:
        *first = car(e);
        *second = cdr(e);
        return true;
      case IFF:
      case XOR:
      case XNOR:
      case EQUAL:
      case NOTEQUAL:
        // Right operand first, as the rule takes them.
        *first = cdr(e);
        *second = car(e);
        return true;
      case ATOM:
      case DOT: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, Nil);
        node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
        if (ResolveSymbol_is_parameter(rs)) {
          *first = SymbTable_get_flatten_actual_parameter(st_, resolved);
        } else if (ResolveSymbol_is_define(rs)) {
          *first = SymbTable_get_define_flatten_body(st_, resolved);
        }
        return *first != Nil;
      }
      default:
        return false;
    }
  }
  // Whether the first operand's result decides e, as the rule's short cut.
  bool decided_by_first(node_ptr e, node_ptr first_result) {
    switch (node_get_type(e)) {
      case AND:
      case IMPLIES:
        return ExprMgr_is_false(em_, first_result);
      case OR:
        return ExprMgr_is_true(em_, first_result);
      default:
        return false;
    }
  }
  bool known(node_ptr e, bool next) {
    // Negations are made again at each use, not kept.
    if (node_get_type(e) == NOT) return false;
    return plain(next).find(e) != nullptr;
  }
  void warm(node_ptr e, bool next) {
    std::vector<WarmStep> stack;
    // The names whose steps are on the stack: one met again inside its own
    // definition is left to recur.
    std::set<std::pair<node_ptr, bool>> names;
    auto push = [&](node_ptr n, bool n_next) {
      const int kind = node_get_type(n);
      if ((kind == DOT || kind == ATOM) && !names.insert({n, n_next}).second) return;
      stack.push_back({n, n_next, 0});
    };
    if (e != Nil && !known(e, next)) push(e, next);
    while (!stack.empty()) {
      WarmStep& step = stack.back();
      node_ptr first, second;
      bool operand_next;
      const bool followed = warm_operands(step.e, step.next, &first, &second, &operand_next);
      node_ptr operand = Nil;
      if (followed && step.done == 0) {
        operand = first;
      } else if (followed && step.done == 1 && second != Nil &&
                 !decided_by_first(step.e, recur(first, Nil, operand_next))) {
        operand = second;
      }
      if (operand != Nil) {
        ++step.done;
        if (!known(operand, operand_next)) push(operand, operand_next);
        continue;
      }
      const WarmStep made = step;
      stack.pop_back();
      names.erase({made.e, made.next});
      recur(made.e, Nil, made.next);
    }
  }

  node_ptr find(int kind, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes_, kind, l, r); }
  // Whether ExprMgr_and(l, r) is e itself: e is the found AND of l and r,
  // which the conjunction would not simplify. A definition's body of
  // conjunctions and negations over booleans booleanises to itself, and
  // asking the node table for it again is spared.
  bool is_own_and(node_ptr e, node_ptr l, node_ptr r) {
    return l == car(e) && r == cdr(e) && node_is_found(e) && l != Nil && r != Nil && l != r &&
           !ExprMgr_is_true(em_, l) && !ExprMgr_is_true(em_, r) && !ExprMgr_is_false(em_, l) &&
           !ExprMgr_is_false(em_, r) && !is_word_constant(l);
  }
  // The same for ExprMgr_not(r) and the found NOT e.
  bool is_own_not(node_ptr e, node_ptr r) {
    return r == car(e) && cdr(e) == Nil && node_is_found(e) && r != Nil && !ExprMgr_is_true(em_, r) &&
           !ExprMgr_is_false(em_, r) && node_get_type(r) != NOT && !is_word_constant(r);
  }
  // The rules of a conjunction and a negation of booleans.
  node_ptr conjunction(node_ptr e, node_ptr ctx, bool next) {
    node_ptr l = recur(car(e), ctx, next);
    if (ExprMgr_is_false(em_, l)) return l;
    node_ptr r = recur(cdr(e), ctx, next);
    return is_own_and(e, l, r) ? e : ExprMgr_and(em_, l, r);
  }
  node_ptr negation(node_ptr e, node_ptr ctx, bool next) {
    node_ptr r = recur(car(e), ctx, next);
    return is_own_not(e, r) ? e : ExprMgr_not(em_, r);
  }
  node_ptr T() { return ExprMgr_true(em_); }
  node_ptr F() { return ExprMgr_false(em_); }
  node_ptr num(int v) { return ExprMgr_number(em_, v); }
  node_ptr ite(node_ptr c, node_ptr t, node_ptr e) { return ExprMgr_ite(em_, c, t, e, st_); }
  SymbType_ptr type_of(node_ptr e, node_ptr ctx) { return TypeChecker_get_expression_type(tc_, e, ctx); }

  node_ptr word_from_constant(node_ptr c) { return node_word_create_from_wordnumber(word_number(c), env_); }
  node_ptr word_of_kind(int kind, WordNumber_ptr w) { return find(kind, reinterpret_cast<node_ptr>(w), Nil); }
  node_ptr truth(bool b) { return b ? T() : F(); }

  static BevalBits bits_of(node_ptr word) {
    BevalBits out;
    for (node_ptr l = car(word); l != Nil; l = cdr(l)) out.push_back(car(l));
    std::reverse(out.begin(), out.end());
    return out;
  }
  node_ptr word_from_bits(const BevalBits& bits) {
    node_ptr list = Nil;
    for (node_ptr b : bits) list = find(CONS, b, list);
    return node_word_create_from_list(list, static_cast<int>(bits.size()), env_);
  }

  int resolve_number(node_ptr n, node_ptr ctx) {
    node_ptr v = CompileFlatten_resolve_number(st_, n, ctx);
    if (v == Nil || node_get_type(v) != NUMBER) ErrorMgr_error_not_constant_number_expression(errmgr_, n);
    return node_get_int(v);
  }

  node_ptr rule(node_ptr e, node_ptr ctx, bool next);
  // The rule of conjunctions of booleans without a context, as binary
  // applies it to boolean operands; other kinds go to rule. Most nodes of a
  // boolean-only model are such.
  node_ptr boolean_rule(node_ptr e, bool next);
  node_ptr name(node_ptr e, node_ptr ctx, bool next);
  node_ptr assignment(node_ptr e, node_ptr ctx, bool next);
  node_ptr bool_case(node_ptr e, node_ptr ctx, bool next);
  node_ptr timed(node_ptr e);
  node_ptr apply_time(node_ptr e, int t);

  node_ptr binary(node_ptr e, node_ptr ctx, bool next);
  node_ptr word_binary(node_ptr e, node_ptr ctx, bool next, SymbType_ptr lt, SymbType_ptr rt);
  node_ptr bool_binary(node_ptr e, node_ptr ctx, bool next);
  node_ptr scalar_binary(node_ptr e, node_ptr ctx, bool next);
  node_ptr equality(node_ptr e, node_ptr ctx, bool next);
  node_ptr timed_equality(node_ptr e, node_ptr l, node_ptr r);
  node_ptr unary(node_ptr e, node_ptr ctx, bool next);
  node_ptr add_path(node_ptr e, node_ptr ctx, bool next);
  // Whether e divides (or takes a remainder) by something that is no
  // number, as written: such a division has no value where the divisor is
  // 0, which the ADD of a case over it leaves out when the branch is not
  // taken there.
  bool may_divide_by_zero(node_ptr e);

  // Sums and products of variables over non-negative integers and of such
  // constants, compared, as word circuits over the variables' bits:
  // linear in the bit width for + and quadratic for *, where the ADD of
  // the same expression grows with the product of the ranges. Null when e
  // is not such a comparison.
  node_ptr range_comparison(node_ptr e, node_ptr ctx, bool next);
  // The least and greatest value of the range term e; false when e is no
  // such term or its values may exceed kRangeTermMax.
  bool range_bounds(node_ptr e, node_ptr ctx, bool next, long long* lo, long long* hi);
  // The range variable a name stands for (Nil for none), with its values.
  node_ptr range_var(node_ptr e, node_ptr ctx, long long* lo, long long* hi);
  // The value of a range term as an unsigned word of the width.
  node_ptr range_word(node_ptr e, node_ptr ctx, bool next, int width);
  // The value the encoding tree of a variable selects, as a word: the same
  // choice on every assignment of its bits, valid or not.
  node_ptr tree_word(node_ptr tree, bool next, int width);
  // The word of width bits of a large range's value: its place bits plus
  // its lower bound.
  node_ptr place_word(node_ptr var, long long low, bool next, int width);
  static constexpr long long kRangeTermMax = 1LL << 40;

  node_ptr word_case(node_ptr e, node_ptr ctx, bool next);
  node_ptr cast_word1(node_ptr e, node_ptr ctx, bool next);
  node_ptr extend(node_ptr e, node_ptr ctx, bool next);
  node_ptr resize(node_ptr e, node_ptr ctx, bool next);
  node_ptr cast_toint(node_ptr e, node_ptr ctx, bool next);
  node_ptr shift(node_ptr e, node_ptr ctx, bool next);
  node_ptr rotate(node_ptr e, node_ptr ctx, bool next);
  // The value of a constant shift or rotation amount, false when the
  // amount is not a constant.
  bool constant_amount(node_ptr n, long long* value);
  // The condition that the amount n (a word of bits of width d, or an
  // expression when d < 0) equals k.
  node_ptr amount_equals(node_ptr n, int d, long long k, node_ptr ctx, bool next);

  BddEnc_ptr enc_;
  SymbLayer_ptr layer_;
  hash_ptr cache_;
  // The expression is made of boolean names (variables, and definitions
  // whose flattened bodies are such) under negations, conjunctions,
  // equivalences, equalities and next: every operand of those is boolean,
  // so their rules need no types.
  bool boolean_only_;
  BevalPlainResults* plain_ = nullptr;  // the results without a context, made at the first question
  // The words of range variables made so far, by variable, next flag and
  // width: a variable met again costs nothing.
  std::map<std::tuple<node_ptr, bool, int>, node_ptr> range_words_;
  std::unordered_map<node_ptr, bool> divides_;  // may_divide_by_zero, by node
  SymbTable_ptr st_;
  TypeChecker_ptr tc_;
  MarvoEnv_ptr env_;
  NodeMgr_ptr nodes_;
  ExprMgr_ptr em_;
  ErrorMgr_ptr errmgr_;
  WordNumberMgr_ptr words_;
  StreamMgr_ptr streams_;
  BoolEnc_ptr bool_enc_;
};

// ---- The recursive step ------------------------------------------------------------

node_ptr BEval::rule(node_ptr e, node_ptr ctx, bool next) {
  const int kind = node_get_type(e);
  switch (kind) {
    case FAILURE:
    case FALSE:
    case TRUE:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return e;
    case CONTEXT:
      return recur(cdr(e), car(e), next);
    case SPEC:
    case LTLSPEC:
    case PSLSPEC:
    case INVARSPEC:
    case COMPUTE:
      if (car(e) != Nil && node_get_type(car(e)) == CONTEXT) return recur(cdr(car(e)), car(car(e)), next);
      return recur(car(e), Nil, next);
    case NEXT:
      return recur(car(e), ctx, true);
    case ATTIME:
      return timed(e);
    case EU:
    case AU:
    case MINU:
    case MAXU:
    case CONS:
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES: {
      node_ptr r = recur(cdr(e), ctx, next);
      node_ptr l = recur(car(e), ctx, next);
      return find(kind, l, r);
    }
    case EBU:
    case ABU:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case BOUNDED_S:
    case BOUNDED_U:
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
      return find(kind, recur(car(e), ctx, next), cdr(e));
    case ATOM:
    case DOT:
      return name(e, ctx, next);
    case ARRAY: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, ctx);
      if (ResolveSymbol_is_undefined(rs)) return recur(Compile_FlattenSexp(st_, e, ctx), Nil, next);
      return name(e, ctx, next);
    }
    case BIT: {
      node_ptr bit = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st_, e, ctx));
      return next ? find(NEXT, bit, Nil) : bit;
    }
    case EQDEF:
      return assignment(e, ctx, next);
    case CASE:
    case IFTHENELSE:
      if (is_word_type(type_of(e, ctx))) return word_case(e, ctx, next);
      // A branch that divides by a variable is evaluated where it is taken
      // only: the case's ADD as a whole, where each branch on its own has
      // no value where its divisor is 0.
      if (may_divide_by_zero(e)) return add_path(e, ctx, next);
      return bool_case(e, ctx, next);
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case CONCATENATION:
      return binary(e, ctx, next);
    case NOT:
    case UMINUS:
      return unary(e, ctx, next);
    case UNION:
    case SETIN:
      return add_path(e, ctx, next);
    case LSHIFT:
    case RSHIFT:
      return shift(e, ctx, next);
    case LROTATE:
    case RROTATE:
      return rotate(e, ctx, next);
    case BIT_SELECTION: {
      node_ptr w = recur(car(e), ctx, next);
      const int high = resolve_number(car(cdr(e)), ctx);
      const int low = resolve_number(cdr(cdr(e)), ctx);
      return node_word_selection(w, find(COLON, num(high), num(low)), env_);
    }
    case CAST_BOOL:
      // The flattener writes the cast as a comparison with zero.
      return recur(Compile_FlattenSexp(st_, e, ctx), Nil, next);
    case CAST_WORD1:
      return cast_word1(e, ctx, next);
    case CAST_SIGNED:
    case CAST_UNSIGNED: {
      node_ptr r = recur(car(e), ctx, next);
      if (kind == CAST_SIGNED && r != Nil && node_get_type(r) == NUMBER_UNSIGNED_WORD) {
        return word_of_kind(NUMBER_SIGNED_WORD, word_number(r));
      }
      if (kind == CAST_UNSIGNED && r != Nil && node_get_type(r) == NUMBER_SIGNED_WORD) {
        return word_of_kind(NUMBER_UNSIGNED_WORD, word_number(r));
      }
      return r;  // on bits a cast only changes the type
    }
    case EXTEND:
      return extend(e, ctx, next);
    case WRESIZE:
      return resize(e, ctx, next);
    case UWCONST:
    case SWCONST:
      return Compile_FlattenSexp(st_, e, ctx);
    case CAST_TOINT:
      return cast_toint(e, ctx, next);
    case COUNT:
      return recur(Compile_FlattenSexp(st_, e, ctx), ctx, next);
    case TWODOTS:
      ErrorMgr_rpterr(errmgr_, "Unexpected TWODOTS node");
    case NUMBER:
    case WSIZEOF:
      ErrorMgr_rpterr(errmgr_, "Number can not be casted to boolean");
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      ErrorMgr_rpterr(errmgr_, "Real constant cannot be casted to boolean");
    case TIME:
      ErrorMgr_rpterr(errmgr_, "time can not be casted to boolean");
    default:
      ErrorMgr_internal_error(errmgr_, "expr2bexpr_recur: type = %d\n", kind);
  }
}

node_ptr BEval::boolean_rule(node_ptr e, bool next) {
  switch (node_get_type(e)) {
    case AND:
      return conjunction(e, Nil, next);
    default:
      return rule(e, Nil, next);
  }
}

// Parameters and defines stand for their flattened expressions, whose
// names are already qualified: they are booleanised with no context, so
// that a context in force is not put in front of those names a second time.
node_ptr BEval::name(node_ptr e, node_ptr ctx, bool next) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, ctx);
  node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
  if (ResolveSymbol_is_parameter(rs)) return recur(SymbTable_get_flatten_actual_parameter(st_, resolved), Nil, next);
  if (ResolveSymbol_is_define(rs)) {
    node_ptr body = SymbTable_get_define_flatten_body(st_, resolved);
    if (body == Nil) ErrorMgr_error_undefined(errmgr_, resolved);
    return recur(body, Nil, next);
  }
  if (ResolveSymbol_is_var(rs)) {
    SymbType_ptr type = SymbTable_get_var_type(st_, resolved);
    if (is_bool_type(type)) return next ? find(NEXT, resolved, Nil) : resolved;
    if (is_word_type(type)) {
      node_ptr word = BoolEnc_get_var_encoding(bool_enc_, resolved);
      return next ? node_word_apply_unary(word, NEXT, env_) : word;
    }
    ErrorMgr_rpterr(errmgr_, "Unexpected non boolean variable");
  }
  StreamMgr_nprint_error(streams_, MarvoEnv_get_sexp_printer(env_), "%N", e);
  ErrorMgr_rpterr(errmgr_, "Unexpected data structure");
}

node_ptr BEval::assignment(node_ptr e, node_ptr ctx, bool next) {
  node_ptr lhs = car(e);
  node_ptr rhs = cdr(e);
  const int lkind = node_get_type(lhs);
  node_ptr assigned = (lkind == NEXT || lkind == SMALLINIT) ? car(lhs) : lhs;
  if (boolean_only_) {
    // Both sides are boolean: the equivalence of the typed rule below.
    node_ptr var = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st_, assigned, ctx));
    if (!SymbTable_is_symbol_var(st_, var))
      ErrorMgr_rpterr(errmgr_, "Unexpected data structure, variable was expected");
    node_ptr name = lkind == NEXT ? find(NEXT, var, Nil) : var;
    return ExprMgr_iff(em_, name, recur(rhs, ctx, next));
  }
  SymbType_ptr lt = type_of(lhs, ctx);
  SymbType_ptr rt = type_of(rhs, ctx);
  node_ptr var = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st_, assigned, ctx));
  if (!SymbTable_is_symbol_var(st_, var)) ErrorMgr_rpterr(errmgr_, "Unexpected data structure, variable was expected");

  if (is_bool_type(lt) && rt != nullptr && (SymbType_is_boolean(rt) || SymbType_get_tag(rt) == TAG_INTEGER_SET)) {
    if (layer_ == nullptr && !SymbType_is_boolean(rt)) {
      StreamMgr_print_error(streams_, "Attempting to booleanize the formula: '");
      StreamMgr_nprint_error(streams_, MarvoEnv_get_wff_printer(env_), "%N", e);
      StreamMgr_print_error(streams_, "'");
      ErrorMgr_internal_error(errmgr_, "Unexpected non-deterministic formula: determinization layer not specified");
    }
    node_ptr name = lkind == NEXT ? find(NEXT, var, Nil) : var;
    return ExprMgr_iff(em_, name, recur(rhs, ctx, next));
  }
  if (lkind == SMALLINIT) lhs = car(lhs);
  // The assignment made again keeps the line it reports a value out of
  // range at.
  node_ptr assignment = find(EQDEF, lhs, rhs);
  if (node_get_lineno(e) > 0) node_set_lineno(assignment, node_get_lineno(e));
  return binary(assignment, ctx, next);
}

node_ptr BEval::bool_case(node_ptr e, node_ptr ctx, bool next) {
  node_ptr cond = recur(car(car(e)), ctx, next);
  if (ExprMgr_is_true(em_, cond)) return recur(cdr(car(e)), ctx, next);
  if (ExprMgr_is_false(em_, cond)) return recur(cdr(e), ctx, next);
  node_ptr rest = recur(cdr(e), ctx, next);
  node_ptr value = recur(cdr(car(e)), ctx, next);
  return ite(cond, value, rest);
}

// The operand of a timed expression is booleanised from scratch, with no
// context, next flag or layer, and its time pushed down to the names. A
// word operand (a word variable at a time, as a lasso's loop condition
// compares them) stays a word: its time goes down into each bit.
node_ptr BEval::timed(node_ptr e) {
  const int t = ExprMgr_attime_get_time(em_, e);
  node_ptr operand = Compile_detexpr2bexpr(enc_, car(e));
  if (operand != Nil && node_get_type(operand) == UNSIGNED_WORD) {
    BevalBits bits = bits_of(operand);
    for (node_ptr& bit : bits) bit = apply_time(Wff2Nnf(env_, bit), t);
    return word_from_bits(bits);
  }
  return apply_time(Wff2Nnf(env_, operand), t);
}

node_ptr BEval::apply_time(node_ptr e, int t) {
  const int kind = node_get_type(e);
  switch (kind) {
    case FAILURE:
    case FALSE:
    case TRUE:
    case NUMBER_SIGNED_WORD:
      return e;
    case ARRAY:
    case DOT:
    case BIT:
      return ExprMgr_attime(em_, e, t, nullptr);
    case NEXT:
      return apply_time(car(e), t + 1);
    case NOT:
      return ExprMgr_not(em_, apply_time(car(e), t));
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND: {
      node_ptr l = apply_time(car(e), t);
      node_ptr r = apply_time(cdr(e), t);
      switch (kind) {
        case IMPLIES:
          return ExprMgr_implies(em_, l, r);
        case IFF:
          return ExprMgr_iff(em_, l, r);
        case OR:
          return ExprMgr_or(em_, l, r);
        case XOR:
          return ExprMgr_xor(em_, l, r);
        case XNOR:
          return ExprMgr_xnor(em_, l, r);
        default:
          return ExprMgr_and(em_, l, r);
      }
    }
    case NUMBER:
    case UWCONST:
    case SWCONST:
    case WSIZEOF:
    case CAST_TOINT:
      ErrorMgr_rpterr(errmgr_, "Number can not be casted to boolean");
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      ErrorMgr_rpterr(errmgr_, "Real constant cannot be casted to boolean");
    case TIME:
      ErrorMgr_rpterr(errmgr_, "time can not be casted to boolean");
    default:
      ErrorMgr_internal_error(errmgr_, "apply_time_on_expr type = %d\n", kind);
  }
}

// ---- Operators ------------------------------------------------------------------------

node_ptr BEval::binary(node_ptr e, node_ptr ctx, bool next) {
  if (boolean_only_) {
    switch (node_get_type(e)) {
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
      case EQUAL:
      case NOTEQUAL:
        return bool_binary(e, ctx, next);
      default:
        break;
    }
  }
  SymbType_ptr lt = type_of(car(e), ctx);
  SymbType_ptr rt = type_of(cdr(e), ctx);
  if (is_invalid_type(lt) || is_invalid_type(rt)) {
    ErrorMgr_internal_error(errmgr_, "expr2bexpr_recur_binary: operands have invalid types");
  }
  if (SymbType_is_word(lt) || SymbType_is_word(rt)) return word_binary(e, ctx, next, lt, rt);
  if (SymbType_is_boolean(lt) && SymbType_is_boolean(rt)) return bool_binary(e, ctx, next);
  return scalar_binary(e, ctx, next);
}

node_ptr BEval::word_binary(node_ptr e, node_ptr ctx, bool next, SymbType_ptr lt, SymbType_ptr rt) {
  const int kind = node_get_type(e);
  node_ptr left = car(e);
  node_ptr right = cdr(e);
  SymbType_ptr sign_type = lt;
  if (SymbType_is_boolean(rt)) {
    right = find(CAST_WORD1, right, Nil);
  } else if (SymbType_is_boolean(lt)) {
    left = find(CAST_WORD1, left, Nil);
    sign_type = rt;
  }
  const bool is_unsigned = SymbType_is_unsigned_word(sign_type);
  node_ptr l = recur(left, ctx, next);
  node_ptr r = recur(right, ctx, next);

  if (is_word_constant(l) && is_word_constant(r)) {
    WordNumber_ptr a = word_number(l);
    WordNumber_ptr b = word_number(r);
    const int lkind = node_get_type(l);
    switch (kind) {
      case EQDEF:
      case EQUAL:
        return truth(WordNumber_equal(a, b));
      case NOTEQUAL:
        return truth(WordNumber_not_equal(a, b));
      case LT:
        return truth(is_unsigned ? WordNumber_unsigned_less(a, b) : WordNumber_signed_less(a, b));
      case GT:
        return truth(is_unsigned ? WordNumber_unsigned_greater(a, b) : WordNumber_signed_greater(a, b));
      case LE:
        return truth(is_unsigned ? WordNumber_unsigned_less_or_equal(a, b) : WordNumber_signed_less_or_equal(a, b));
      case GE:
        return truth(is_unsigned ? WordNumber_unsigned_greater_or_equal(a, b)
                                 : WordNumber_signed_greater_or_equal(a, b));
      case IMPLIES:
        return word_of_kind(lkind, WordNumberMgr_implies(words_, a, b));
      case IFF:
        return word_of_kind(lkind, WordNumberMgr_iff(words_, a, b));
      case OR:
        return word_of_kind(lkind, WordNumberMgr_or(words_, a, b));
      case XOR:
        return word_of_kind(lkind, WordNumberMgr_xor(words_, a, b));
      case XNOR:
        return word_of_kind(lkind, WordNumberMgr_xnor(words_, a, b));
      case AND:
        return word_of_kind(lkind, WordNumberMgr_and(words_, a, b));
      case PLUS:
        return word_of_kind(lkind, WordNumberMgr_plus(words_, a, b));
      case MINUS:
        return word_of_kind(lkind, WordNumberMgr_minus(words_, a, b));
      case TIMES:
        return word_of_kind(lkind, WordNumberMgr_times(words_, a, b));
      case MOD:
        return word_of_kind(
            lkind, is_unsigned ? WordNumberMgr_unsigned_mod(words_, a, b) : WordNumberMgr_signed_mod(words_, a, b));
      case DIVIDE:
        return word_of_kind(lkind, is_unsigned ? WordNumberMgr_unsigned_divide(words_, a, b)
                                               : WordNumberMgr_signed_divide(words_, a, b));
      case CONCATENATION:
        return word_of_kind(NUMBER_UNSIGNED_WORD, WordNumberMgr_concatenate(words_, a, b));
      default:
        ErrorMgr_internal_error(errmgr_, "expr2bexpr_recur_binary: illegal word expression");
    }
  }
  if (is_word_constant(l)) l = word_from_constant(l);
  if (is_word_constant(r)) r = word_from_constant(r);
  // Failure nodes made by the word circuits (division by zero) take the
  // line of the node recorded here.
  ErrorMgr_set_the_node(errmgr_, e);
  switch (kind) {
    case EQDEF:
    case EQUAL:
      return node_word_equal(l, r, env_);
    case NOTEQUAL:
      return node_word_notequal(l, r, env_);
    case LT:
      return is_unsigned ? node_word_unsigned_less(l, r, env_) : node_word_signed_less(l, r, env_);
    case GT:
      return is_unsigned ? node_word_unsigned_greater(l, r, env_) : node_word_signed_greater(l, r, env_);
    case LE:
      return is_unsigned ? node_word_unsigned_less_equal(l, r, env_) : node_word_signed_less_equal(l, r, env_);
    case GE:
      return is_unsigned ? node_word_unsigned_greater_equal(l, r, env_) : node_word_signed_greater_equal(l, r, env_);
    case IMPLIES:
      return node_word_implies(l, r, env_);
    case IFF:
      return node_word_iff(l, r, env_);
    case OR:
      return node_word_or(l, r, env_);
    case XOR:
      return node_word_xor(l, r, env_);
    case XNOR:
      return node_word_xnor(l, r, env_);
    case AND:
      return node_word_and(l, r, env_);
    case PLUS:
      return node_word_plus(l, r, env_);
    case MINUS:
      return node_word_minus(l, r, env_);
    case TIMES:
      return node_word_times(l, r, env_);
    case MOD:
      if (never_zero(CompileFlatten_resolve_define_chains(st_, right, ctx))) {
        return node_word_divide_by_nonzero(l, r, !is_unsigned, true, env_);
      }
      return is_unsigned ? node_word_unsigned_mod(l, r, env_) : node_word_signed_mod(l, r, env_);
    case DIVIDE:
      if (never_zero(CompileFlatten_resolve_define_chains(st_, right, ctx))) {
        return node_word_divide_by_nonzero(l, r, !is_unsigned, false, env_);
      }
      return is_unsigned ? node_word_unsigned_divide(l, r, env_) : node_word_signed_divide(l, r, env_);
    case CONCATENATION:
      return node_word_concat(l, r, env_);
    default:
      ErrorMgr_internal_error(errmgr_, "expr2bexpr_recur_binary: illegal expression");
  }
}

node_ptr BEval::bool_binary(node_ptr e, node_ptr ctx, bool next) {
  const int kind = node_get_type(e);
  switch (kind) {
    case IMPLIES: {
      node_ptr l = recur(car(e), ctx, next);
      if (ExprMgr_is_false(em_, l)) return T();
      return ExprMgr_implies(em_, l, recur(cdr(e), ctx, next));
    }
    case OR: {
      node_ptr l = recur(car(e), ctx, next);
      if (ExprMgr_is_true(em_, l)) return l;
      return ExprMgr_or(em_, l, recur(cdr(e), ctx, next));
    }
    case AND:
      return conjunction(e, ctx, next);
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
      return add_path(e, ctx, next);
    case CONCATENATION:
      return recur(find(CONCATENATION, find(CAST_WORD1, car(e), Nil), find(CAST_WORD1, cdr(e), Nil)), ctx, next);
    default:
      break;
  }
  node_ptr r = recur(cdr(e), ctx, next);
  node_ptr l = recur(car(e), ctx, next);
  switch (kind) {
    case EQDEF:
    case IFF:
    case EQUAL:
      return ExprMgr_iff(em_, l, r);
    case XOR:
      return ExprMgr_xor(em_, l, r);
    case XNOR:
      return ExprMgr_xnor(em_, l, r);
    case NOTEQUAL:
      return ExprMgr_not(em_, ExprMgr_iff(em_, l, r));
    case LT:
      return ExprMgr_and(em_, ExprMgr_not(em_, l), r);
    case GT:
      return ExprMgr_and(em_, l, ExprMgr_not(em_, r));
    case LE:
      return ExprMgr_or(em_, ExprMgr_not(em_, l), r);
    case GE:
      return ExprMgr_or(em_, l, ExprMgr_not(em_, r));
    default:
      ErrorMgr_internal_error(errmgr_, "impossible code location");
  }
}

node_ptr BEval::scalar_binary(node_ptr e, node_ptr ctx, bool next) {
  switch (node_get_type(e)) {
    case EQDEF:
    case EQUAL:
      return equality(e, ctx, next);
    case NOTEQUAL:
      return recur(find(NOT, find(EQUAL, car(e), cdr(e)), Nil), ctx, next);
    case LT:
    case GT:
    case LE:
    case GE: {
      node_ptr words = range_comparison(e, ctx, next);
      return words != Nil ? words : add_path(e, ctx, next);
    }
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
      return add_path(e, ctx, next);
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case CONCATENATION:
      ErrorMgr_internal_error(errmgr_, "Only booleans can have above operators,but here are scalars");
    default:
      ErrorMgr_internal_error(errmgr_, "Unexpected operators");
  }
}

node_ptr BEval::equality(node_ptr e, node_ptr ctx, bool next) {
  const int kind = node_get_type(e);
  node_ptr l = CompileFlatten_resolve_define_chains(st_, car(e), ctx);
  node_ptr r = CompileFlatten_resolve_define_chains(st_, cdr(e), ctx);

  // A case compared with a value is split into one equality per branch, so
  // that each ADD stays small. An assignment's branches keep their values
  // only where they are taken: each is then checked against the variable's
  // range on its own.
  auto is_case = [](node_ptr n) { return n != Nil && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE); };
  node_ptr filler = kind == EQDEF && is_case(r) ? Compile_assignment_filler(st_, l) : Nil;
  const bool kept = filler != Nil && Compile_is_taken_branch_value(r, filler);
  if (kind == EQDEF && is_case(r) && !kept) {
    node_ptr whole = find(EQDEF, l, r);
    node_ptr lifted = Compile_guard_assignment_branches(st_, whole);
    if (lifted != whole) return recur(lifted, Nil, next);
  }
  if (!kept && (is_case(r) || is_case(l)) && !may_divide_by_zero(is_case(r) ? r : l)) {
    const bool lift_right = is_case(r);
    node_ptr c = lift_right ? r : l;
    std::vector<std::pair<node_ptr, node_ptr>> branches;
    for (; is_case(c); c = cdr(c)) {
      node_ptr v = cdr(car(c));
      branches.emplace_back(car(car(c)), lift_right ? find(kind, l, v) : find(kind, v, r));
    }
    node_ptr chain = node_is_failure(c) ? c : (lift_right ? find(kind, l, c) : find(kind, c, r));
    for (auto it = branches.rbegin(); it != branches.rend(); ++it) {
      chain = find(CASE, find(COLON, it->first, it->second), chain);
    }
    return recur(chain, Nil, next);
  }

  if (l != Nil && r != Nil && node_get_type(l) == ATTIME && node_get_type(r) == ATTIME) {
    return timed_equality(e, l, r);
  }
  // An assignment keeps the ADD, which warns of values out of range.
  if (kind == EQUAL) {
    node_ptr words = range_comparison(e, ctx, next);
    if (words != Nil) return words;
  }

  // Out-of-range values in an equality only warn (the equality is false
  // there); in an assignment they are the error the BDD encoding reports,
  // since a step that assigns a value the variable does not have is no
  // step, and a run blocked by it would satisfy any contract. The caller's
  // range-check mode comes back on every way out.
  struct RangeMode {
    MarvoEnv_ptr env;
    bool saved;
    ~RangeMode() { Utils_set_mode_for_range_check(env, saved); }
  } mode{env_, !MarvoEnv_has_flag(env_, "eucrif") || MarvoEnv_get_flag(env_, "eucrif")};
  Utils_set_mode_for_range_check(env_, kind == EQDEF);
  // A value out of range is told at the assignment's line.
  LineGuard line;
  if (kind == EQDEF && node_get_lineno(e) > 0) marvo_yylineno = node_get_lineno(e);
  node_ptr result = Nil;
  if (!ErrorMgr_protect(errmgr_, [&] { result = add_path(e, ctx, next); })) ErrorMgr_finish_parsing_err(errmgr_);
  return result;
}

// Equality of two timed expressions. A variable compared with itself at two
// times is the conjunction of its bits' iffs across the times; otherwise
// each side is taken at its own time: the disjunction, over the values of
// the left side, of both sides having that value.
node_ptr BEval::timed_equality(node_ptr e, node_ptr l, node_ptr r) {
  const int t1 = ExprMgr_attime_get_time(em_, car(e));
  const int t2 = ExprMgr_attime_get_time(em_, cdr(e));
  node_ptr x = car(l);
  node_ptr y = car(r);
  if (x == y && SymbTable_is_symbol_var(st_, x)) {
    node_ptr result = T();
    NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc_, x);
    ListIter it;
    NODE_LIST_FOREACH(bits, it) {
      node_ptr b = static_cast<node_ptr>(NodeList_get_elem_at(bits, it));
      result = ExprMgr_and(em_, result,
                           ExprMgr_iff(em_, ExprMgr_attime(em_, b, t1, nullptr), ExprMgr_attime(em_, b, t2, nullptr)));
    }
    NodeList_destroy(bits);
    return result;
  }
  // The values come from the declared type: the type checker reads a range
  // of integers as an integer.
  SymbType_ptr type = SymbTable_is_symbol_var(st_, x) ? SymbTable_get_var_type(st_, x) : type_of(x, Nil);
  if (type == nullptr || !SymbType_is_enum(type)) {
    ErrorMgr_internal_error(errmgr_, "expr2bexpr_recur_binary: operands have invalid types");
  }
  node_ptr result = F();
  for (node_ptr v = SymbType_get_enum_type_values(type); v != Nil; v = cdr(v)) {
    node_ptr left = Compile_detexpr2bexpr(enc_, ExprMgr_attime(em_, find(EQUAL, x, car(v)), t1, nullptr));
    node_ptr right = Compile_detexpr2bexpr(enc_, ExprMgr_attime(em_, find(EQUAL, y, car(v)), t2, nullptr));
    result = ExprMgr_or(em_, result, ExprMgr_and(em_, left, right));
  }
  return result;
}

node_ptr BEval::unary(node_ptr e, node_ptr ctx, bool next) {
  const int kind = node_get_type(e);
  if (boolean_only_ && kind == NOT) return negation(e, ctx, next);
  SymbType_ptr t = type_of(car(e), ctx);
  if (is_invalid_type(t)) ErrorMgr_internal_error(errmgr_, "expr2bexpr_recur_unary: operand has invalid type");
  node_ptr r = recur(car(e), ctx, next);
  if (SymbType_is_word(t)) {
    if (is_word_constant(r)) {
      WordNumber_ptr w = word_number(r);
      return word_of_kind(node_get_type(r),
                          kind == UMINUS ? WordNumberMgr_unary_minus(words_, w) : WordNumberMgr_not(words_, w));
    }
    ErrorMgr_set_the_node(errmgr_, e);
    return kind == UMINUS ? node_word_uminus(r, env_) : node_word_not(r, env_);
  }
  if (kind == NOT && is_own_not(e, r)) return e;
  return kind == NOT ? ExprMgr_not(em_, r) : find(UMINUS, r, Nil);
}

bool BEval::may_divide_by_zero(node_ptr e) {
  if (e == Nil || node_is_leaf(e) || Node_is_symbol(e)) return false;
  auto found = divides_.find(e);
  if (found != divides_.end()) return found->second;
  const int kind = node_get_type(e);
  // Words divide bit by bit, each bit its own case over the divisor.
  const bool here =
      (kind == DIVIDE || kind == MOD) && cdr(e) != Nil && !node_is_leaf(cdr(e)) && !is_word_type(type_of(cdr(e), Nil));
  const bool out = here || may_divide_by_zero(car(e)) || may_divide_by_zero(cdr(e));
  divides_.emplace(e, out);
  return out;
}

node_ptr BEval::add_path(node_ptr e, node_ptr ctx, bool next) {
  BaseEnc_commit_layers_list(BASE_ENC(enc_), BaseEnc_get_committed_layers(BASE_ENC(bool_enc_)));
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc_);
  struct AddRef {
    DDMgr_ptr dd;
    add_handle a;
    ~AddRef() {
      if (a != nullptr) add_free(dd, a);
    }
  } add{dd, BddEnc_expr_to_add(enc_, next ? find(NEXT, e, Nil) : e, ctx)};
  LineGuard line;
  marvo_yylineno = node_get_lineno(e);
  return BddEnc_add_to_expr(enc_, add.a, layer_);
}

// ---- Range arithmetic as words ------------------------------------------------------

node_ptr BEval::range_var(node_ptr e, node_ptr ctx, long long* lo, long long* hi) {
  const int kind = node_get_type(e);
  if (kind != ATOM && kind != DOT && kind != ARRAY) return Nil;
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, ctx);
  if (!ResolveSymbol_is_var(rs)) return Nil;
  node_ptr var = ResolveSymbol_get_resolved_name(rs);
  SymbType_ptr type = SymbTable_get_var_type(st_, var);
  if (type == nullptr || !SymbType_is_enum(type)) return Nil;
  // A large range is read off its bounds and its place bits, never its
  // tree of a node per value.
  if (SymbType_is_large_range(type)) {
    *lo = SymbType_get_range_lower_bound(type);
    *hi = SymbType_get_range_upper_bound(type);
    return *lo >= 0 && !BoolEnc_get_range_place_bits(bool_enc_, var).empty() ? var : Nil;
  }
  // Non-negative integers; the words take the values from the encoding
  // tree, so their order is the type's own business.
  bool first = true;
  for (node_ptr v = SymbType_get_enum_type_values(type); v != Nil; v = cdr(v)) {
    if (car(v) == Nil || node_get_type(car(v)) != NUMBER) return Nil;
    const long long x = node_get_int(car(v));
    if (x < 0) return Nil;
    *lo = first ? x : std::min(*lo, x);
    *hi = first ? x : std::max(*hi, x);
    first = false;
  }
  if (first) return Nil;
  node_ptr tree = BoolEnc_get_var_encoding(bool_enc_, var);
  return tree != Nil ? var : Nil;
}

bool BEval::range_bounds(node_ptr e, node_ptr ctx, bool next, long long* lo, long long* hi) {
  if (e == Nil) return false;
  switch (node_get_type(e)) {
    case NUMBER:
      *lo = *hi = node_get_int(e);
      return *lo >= 0;
    case NEXT:
      return !next && range_bounds(car(e), ctx, true, lo, hi);
    case CONTEXT:
      return range_bounds(cdr(e), car(e), next, lo, hi);
    case PLUS:
    case TIMES: {
      long long a = 0, b = 0, c = 0, d = 0;
      if (!range_bounds(car(e), ctx, next, &a, &b) || !range_bounds(cdr(e), ctx, next, &c, &d)) return false;
      if (b > kRangeTermMax || d > kRangeTermMax) return false;
      const bool plus = node_get_type(e) == PLUS;
      *lo = plus ? a + c : a * c;
      *hi = plus ? b + d : b * d;
      return *hi <= kRangeTermMax;
    }
    case ATOM:
    case DOT:
    case ARRAY: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, ctx);
      if (ResolveSymbol_is_define(rs)) {
        node_ptr body = SymbTable_get_define_flatten_body(st_, ResolveSymbol_get_resolved_name(rs));
        return body != Nil && range_bounds(body, Nil, next, lo, hi);
      }
      return range_var(e, ctx, lo, hi) != Nil;
    }
    default:
      return false;
  }
}

node_ptr BEval::tree_word(node_ptr tree, bool next, int width) {
  if (node_get_type(tree) == IFTHENELSE) {
    node_ptr cond = car(car(tree));
    node_ptr c = next ? find(NEXT, cond, Nil) : cond;
    const BevalBits t = bits_of(tree_word(cdr(car(tree)), next, width));
    const BevalBits f = bits_of(tree_word(cdr(tree), next, width));
    BevalBits out(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) out[i] = t[i] == f[i] ? t[i] : ite(c, t[i], f[i]);
    return word_from_bits(out);
  }
  const long long v = node_get_int(tree);
  return node_word_create_from_wordnumber(WordNumberMgr_integer_to_word_number(words_, static_cast<uint64_t>(v), width),
                                          env_);
}

node_ptr BEval::place_word(node_ptr var, long long low, bool next, int width) {
  const std::vector<node_ptr> place = BoolEnc_get_range_place_bits(bool_enc_, var, next);
  BevalBits bits(width, F());
  for (std::size_t j = 0; j < place.size() && j < bits.size(); ++j) bits[j] = place[j];
  node_ptr w = word_from_bits(bits);
  if (low == 0) return w;
  return node_word_plus(w,
                        node_word_create_from_wordnumber(
                            WordNumberMgr_integer_to_word_number(words_, static_cast<uint64_t>(low), width), env_),
                        env_);
}

node_ptr BEval::range_word(node_ptr e, node_ptr ctx, bool next, int width) {
  switch (node_get_type(e)) {
    case NUMBER:
      return node_word_create_from_wordnumber(
          WordNumberMgr_integer_to_word_number(words_, static_cast<uint64_t>(node_get_int(e)), width), env_);
    case NEXT:
      return range_word(car(e), ctx, true, width);
    case CONTEXT:
      return range_word(cdr(e), car(e), next, width);
    case PLUS:
    case TIMES: {
      // The width holds every value of the term, so neither circuit
      // overflows.
      node_ptr l = range_word(car(e), ctx, next, width);
      node_ptr r = range_word(cdr(e), ctx, next, width);
      return node_get_type(e) == PLUS ? node_word_plus(l, r, env_) : node_word_times(l, r, env_);
    }
    default: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_, e, ctx);
      if (ResolveSymbol_is_define(rs)) {
        return range_word(SymbTable_get_define_flatten_body(st_, ResolveSymbol_get_resolved_name(rs)), Nil, next,
                          width);
      }
      long long lo = 0, hi = 0;
      node_ptr var = range_var(e, ctx, &lo, &hi);
      auto key = std::make_tuple(var, next, width);
      auto hit = range_words_.find(key);
      if (hit != range_words_.end()) return hit->second;
      SymbType_ptr type = SymbTable_get_var_type(st_, var);
      node_ptr w = SymbType_is_large_range(type) ? place_word(var, lo, next, width)
                                                 : tree_word(BoolEnc_get_var_encoding(bool_enc_, var), next, width);
      range_words_.emplace(key, w);
      return w;
    }
  }
}

node_ptr BEval::range_comparison(node_ptr e, node_ptr ctx, bool next) {
  long long llo = 0, lhi = 0, rlo = 0, rhi = 0;
  if (!range_bounds(car(e), ctx, next, &llo, &lhi) || !range_bounds(cdr(e), ctx, next, &rlo, &rhi)) return Nil;
  // A lone variable or constant on both sides is the ADD's, as cheap.
  auto arithmetic = [](node_ptr n) { return node_get_type(n) == PLUS || node_get_type(n) == TIMES; };
  if (!arithmetic(car(e)) && !arithmetic(cdr(e))) return Nil;
  int width = 1;
  while (width < 62 && (1LL << width) <= std::max(lhi, rhi)) ++width;
  node_ptr l = range_word(car(e), ctx, next, width);
  node_ptr r = range_word(cdr(e), ctx, next, width);
  switch (node_get_type(e)) {
    case EQUAL:
      return node_word_equal(l, r, env_);
    case LT:
      return node_word_unsigned_less(l, r, env_);
    case GT:
      return node_word_unsigned_greater(l, r, env_);
    case LE:
      return node_word_unsigned_less_equal(l, r, env_);
    case GE:
      return node_word_unsigned_greater_equal(l, r, env_);
    default:
      return Nil;
  }
}

// ---- Word constructions ------------------------------------------------------------

node_ptr BEval::word_case(node_ptr e, node_ptr ctx, bool next) {
  std::vector<std::pair<node_ptr, BevalBits>> entries;  // in branch order
  node_ptr def = Nil;
  int width = -1;
  auto as_word = [&](node_ptr v) {
    if (is_word_constant(v)) v = word_from_constant(v);
    if (width < 0) width = node_word_get_width(v);
    return v;
  };
  node_ptr c = e;
  while (true) {
    node_ptr cond = recur(car(car(c)), ctx, next);
    if (!ExprMgr_is_false(em_, cond)) {
      node_ptr value = as_word(recur(cdr(car(c)), ctx, next));
      if (ExprMgr_is_true(em_, cond)) {
        def = value;
        break;
      }
      entries.emplace_back(cond, bits_of(value));
    }
    node_ptr rest = cdr(c);
    if (node_is_failure(rest)) {
      def = rest;
      break;
    }
    if (rest != Nil && (node_get_type(rest) == CASE || node_get_type(rest) == IFTHENELSE)) {
      c = rest;
      continue;
    }
    def = as_word(recur(rest, ctx, next));
    break;
  }
  const bool def_failure = node_is_failure(def);
  if (entries.empty() && def_failure) {
    ErrorMgr_rpterr_node(errmgr_, e,
                         "Error: in conditional expression all conditions are false and there is no default case :  ");
  }
  const BevalBits def_bits = def_failure ? BevalBits() : bits_of(def);
  BevalBits out;
  for (int j = 0; j < width; j++) {
    node_ptr bit = def_failure ? def : def_bits[static_cast<size_t>(j)];
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      bit = ite(it->first, it->second[static_cast<size_t>(j)], bit);
    out.push_back(bit);
  }
  return word_from_bits(out);
}

node_ptr BEval::cast_word1(node_ptr e, node_ptr ctx, bool next) {
  node_ptr r = recur(car(e), ctx, next);
  if (ExprMgr_is_true(em_, r))
    return word_of_kind(NUMBER_UNSIGNED_WORD, WordNumberMgr_integer_to_word_number(words_, 1, 1));
  if (ExprMgr_is_false(em_, r))
    return word_of_kind(NUMBER_UNSIGNED_WORD, WordNumberMgr_integer_to_word_number(words_, 0, 1));
  return node_word_create(r, 1, env_);
}

node_ptr BEval::extend(node_ptr e, node_ptr ctx, bool next) {
  const int n = resolve_number(cdr(e), ctx);
  SymbType_ptr t = type_of(car(e), ctx);
  node_ptr w = recur(car(e), ctx, next);
  if (w != Nil && node_get_type(w) == NUMBER_UNSIGNED_WORD) {
    return word_of_kind(NUMBER_UNSIGNED_WORD, WordNumberMgr_unsigned_extend(words_, word_number(w), n));
  }
  if (w != Nil && node_get_type(w) == NUMBER_SIGNED_WORD) {
    return word_of_kind(NUMBER_SIGNED_WORD, WordNumberMgr_signed_extend(words_, word_number(w), n));
  }
  return node_word_extend(w, num(n), t != nullptr && SymbType_is_signed_word(t), env_);
}

node_ptr BEval::resize(node_ptr e, node_ptr ctx, bool next) {
  node_ptr w = car(e);
  SymbType_ptr t = type_of(w, ctx);
  if (!is_word_type(t)) ErrorMgr_internal_error(errmgr_, "expr2bexpr_recur: type = %d\n", node_get_type(e));
  const int width = SymbType_get_word_width(t);
  const int n = resolve_number(cdr(e), ctx);
  node_ptr target;
  if (n == width) {
    target = w;
  } else if (n > width) {
    target = find(EXTEND, w, num(n - width));
  } else if (SymbType_is_signed_word(t)) {
    node_ptr sign = find(BIT_SELECTION, w, find(COLON, num(width - 1), num(width - 1)));
    // Width 1 keeps the sign bit alone: there are no low bits to add.
    target =
        find(CAST_SIGNED,
             n == 1 ? sign : find(CONCATENATION, sign, find(BIT_SELECTION, w, find(COLON, num(n - 2), num(0)))), Nil);
  } else {
    target = find(BIT_SELECTION, w, find(COLON, num(n - 1), num(0)));
  }
  return recur(target, ctx, next);
}

node_ptr BEval::cast_toint(node_ptr e, node_ptr ctx, bool next) {
  node_ptr operand = Compile_FlattenSexp(st_, car(e), ctx);
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st_), operand, Nil);
  if (!is_word_type(t)) ErrorMgr_rpterr(errmgr_, "Number can not be casted to boolean");
  return recur(compile_flatten_rewrite_word_toint_cast(env_, operand, t), Nil, next);
}

bool BEval::constant_amount(node_ptr n, long long* value) {
  if (n == Nil) return false;
  if (ExprMgr_is_false(em_, n)) {
    *value = 0;
    return true;
  }
  if (ExprMgr_is_true(em_, n)) {
    *value = 1;
    return true;
  }
  switch (node_get_type(n)) {
    case NUMBER:
      *value = node_get_int(n);
      return true;
    case NUMBER_UNSIGNED_WORD:
      *value = static_cast<long long>(WordNumber_get_unsigned_value(word_number(n)));
      return true;
    case NUMBER_SIGNED_WORD:
      *value = static_cast<long long>(WordNumber_get_signed_value(word_number(n)));
      return true;
    default:
      return false;
  }
}

node_ptr BEval::amount_equals(node_ptr n, int d, long long k, node_ptr ctx, bool next) {
  if (d >= 0) return node_word_equal(n, node_word_create_from_integer(k, d, env_), env_);
  return recur(find(EQUAL, n, num(static_cast<int>(k))), ctx, next);
}

node_ptr BEval::shift(node_ptr e, node_ptr ctx, bool next) {
  const int kind = node_get_type(e);
  SymbType_ptr ta = type_of(car(e), ctx);
  if (is_invalid_type(ta)) ErrorMgr_internal_error(errmgr_, "expr2bexpr_shift: operand has invalid type");
  node_ptr a = recur(car(e), ctx, next);

  SymbType_ptr tn = type_of(cdr(e), ctx);
  node_ptr n = cdr(e);
  int d = -1;  // the amount's width when it is a word of bits
  if (tn != nullptr && SymbType_is_unsigned_word(tn)) {
    n = recur(n, ctx, next);
    if (is_word_constant(n)) {
      n = num(static_cast<int>(WordNumber_get_unsigned_value(word_number(n))));
    } else {
      d = node_word_get_width(n);
    }
  }

  if (is_word_constant(a)) {
    long long v = 0;
    if (constant_amount(n, &v) && v >= 0) {
      if (v == 0) return a;
      WordNumber_ptr w = word_number(a);
      if (v > WordNumber_get_width(w))
        ErrorMgr_error_wrong_word_operand(errmgr_, "Right operand of shift is out of range", e);
      const int iv = static_cast<int>(v);
      if (kind == LSHIFT) return word_of_kind(node_get_type(a), WordNumberMgr_left_shift(words_, w, iv));
      if (node_get_type(a) == NUMBER_UNSIGNED_WORD) {
        return word_of_kind(NUMBER_UNSIGNED_WORD, WordNumberMgr_unsigned_right_shift(words_, w, iv));
      }
      return word_of_kind(NUMBER_SIGNED_WORD, WordNumberMgr_signed_right_shift(words_, w, iv));
    }
    a = word_from_constant(a);
  }

  const BevalBits bits = bits_of(a);
  const int m = static_cast<int>(bits.size());
  ErrorMgr_set_the_node(errmgr_, e);
  node_ptr fill = (kind == RSHIFT && SymbType_is_signed_word(ta)) ? bits[static_cast<size_t>(m - 1)] : F();
  node_ptr failure = ErrorMgr_failure_make(errmgr_, "Right operand of shift operator is out of range",
                                           FAILURE_UNSPECIFIED, node_get_lineno(e));
  // Amounts the amount word cannot hold need no test; amounts above the
  // width fall through to the guarded fill.
  long long limit = LLONG_MAX;
  const bool within = amount_within(CompileFlatten_resolve_define_chains(st_, cdr(e), ctx), m);
  if (d >= 0) {
    limit = d >= 62 ? LLONG_MAX : (1LL << d) - 1;
    if (m < limit && !within) {
      fill = ite(node_word_unsigned_less_equal(n, node_word_create_from_integer(m, d, env_), env_), fill, failure);
    }
  } else if (!within) {
    node_ptr at_least = recur(find(GE, n, num(0)), ctx, next);
    node_ptr at_most = recur(find(LE, n, num(m)), ctx, next);
    node_ptr in_range = ExprMgr_and(em_, at_least, at_most);
    fill = ite(in_range, fill, failure);
  }
  BevalBits out;
  for (int i = 0; i < m; i++) {
    const long long top = std::min<long long>(kind == LSHIFT ? i : m - 1 - i, limit);
    node_ptr bit = fill;
    for (long long k = top; k >= 0; k--) {
      node_ptr source = bits[static_cast<size_t>(kind == LSHIFT ? i - k : i + k)];
      bit = ite(amount_equals(n, d, k, ctx, next), source, bit);
    }
    out.push_back(bit);
  }
  return word_from_bits(out);
}

node_ptr BEval::rotate(node_ptr e, node_ptr ctx, bool next) {
  const int kind = node_get_type(e);
  SymbType_ptr ta = type_of(car(e), ctx);
  if (is_invalid_type(ta)) ErrorMgr_internal_error(errmgr_, "expr2bexpr_rotate: operand has invalid type");
  node_ptr a = recur(car(e), ctx, next);

  SymbType_ptr tn = type_of(cdr(e), ctx);
  node_ptr n = cdr(e);
  int d = -1;
  if (is_word_type(tn)) {
    n = recur(n, ctx, next);
    if (n != Nil && node_get_type(n) == NUMBER_UNSIGNED_WORD) {
      n = num(static_cast<int>(WordNumber_get_unsigned_value(word_number(n))));
    } else if (n != Nil && node_get_type(n) == NUMBER_SIGNED_WORD) {
      n = num(static_cast<int>(WordNumber_get_signed_value(word_number(n))));
    } else {
      d = node_word_get_width(n);
    }
  }

  if (is_word_constant(a)) {
    long long v = 0;
    if (constant_amount(n, &v) && v >= 0) {
      if (v == 0) return a;
      WordNumber_ptr w = word_number(a);
      const int iv = static_cast<int>(v);
      return word_of_kind(node_get_type(a), kind == LROTATE ? WordNumberMgr_left_rotate(words_, w, iv)
                                                            : WordNumberMgr_right_rotate(words_, w, iv));
    }
    a = word_from_constant(a);
  }

  const BevalBits bits = bits_of(a);
  const int w = static_cast<int>(bits.size());
  node_ptr failure = ErrorMgr_failure_make(errmgr_, "Right operand of rotate operation is out of range",
                                           FAILURE_UNSPECIFIED, node_get_lineno(e));
  long long limit = w;
  if (d >= 0 && d < 62) limit = std::min<long long>((1LL << d) - 1, w);
  BevalBits out;
  for (int j = 0; j < w; j++) {
    node_ptr bit = failure;
    for (long long k = limit; k >= 0; k--) {
      const long long src = kind == LROTATE ? ((j - k) % w + w) % w : (j + k) % w;
      bit = ite(amount_equals(n, d, k, ctx, next), bits[static_cast<size_t>(src)], bit);
    }
    out.push_back(bit);
  }
  return word_from_bits(out);
}

}  // namespace

// ---- Public operations --------------------------------------------------------------

namespace {

node_ptr compile_expr2bexpr(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr, bool boolean_only) {
  if (expr == Nil) return Nil;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  LineGuard line;
  hash_ptr cache = compile_beval_get_handled_hash(st, "cbeh");
  marvo_yylineno = node_get_lineno(expr);
  if (opt_boolconv_uses_prednorm(OptsHandler_get_instance(SymbTable_get_environment(st)))) {
    MasterCompilePredicateNormaliser_ptr normaliser = MasterCompilePredicateNormaliser_create(st);
    teld::Owned<MasterCompilePredicateNormaliser_destroy> destroy(normaliser);
    expr = MasterCompilePredicateNormaliser_normalise_expr(normaliser, expr, true);
    if (expr == Nil) return Nil;
    // The normalised expression may hold other operators.
    boolean_only = false;
  }
  return BEval(enc, det_layer, cache, boolean_only).eval(expr, false);
}

}  // namespace

node_ptr Compile_expr2bexpr(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr) {
  return compile_expr2bexpr(enc, det_layer, expr, false);
}

node_ptr Compile_expr2bexpr_boolean(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr) {
  return compile_expr2bexpr(enc, det_layer, expr, true);
}

node_ptr Compile_bexpr_memo(SymbTable_ptr st, SymbLayer_ptr det_layer, node_ptr expr) {
  const node_ptr* result = compile_beval_plain_results(st, det_layer)->by_next[0].find(expr);
  return result != nullptr ? *result : Nil;
}

node_ptr Compile_detexpr2bexpr(BddEnc_ptr enc, node_ptr expr) {
  if (expr == Nil) return Nil;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  LineGuard line;
  hash_ptr cache = compile_beval_get_handled_hash(st, "cbeh");
  marvo_yylineno = node_get_lineno(expr);
  return BEval(enc, nullptr, cache).recur(expr, Nil, false);
}

node_ptr Compile_detexpr2bexpr_list(BddEnc_ptr enc, node_ptr expr) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  hash_ptr cache = compile_beval_get_handled_hash(st, "cbeh");
  if (expr == Nil) return Nil;
  bool next = false;
  if (node_get_type(expr) == NEXT) {
    expr = car(expr);
    next = true;
    if (expr == Nil) return Nil;
  }
  BEval beval(enc, nullptr, cache);
  if (node_get_type(expr) != AND && node_get_type(expr) != CONS) return beval.recur(expr, Nil, next);

  // The members of the right spine, booleanised from the tail back, so a
  // long chain costs no recursion and a FALSE member stops the walk.
  std::vector<node_ptr> members;
  node_ptr tail = expr;
  while (tail != Nil && (node_get_type(tail) == AND || node_get_type(tail) == CONS)) {
    members.push_back(car(tail));
    tail = cdr(tail);
  }
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(SymbTable_get_environment(st));
  node_ptr acc = beval.recur(tail, Nil, next);
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (acc != Nil && ExprMgr_is_false(em, acc)) break;
    node_ptr m = beval.recur(*it, Nil, next);
    acc = ExprMgr_and(em, m, acc != Nil ? acc : ExprMgr_true(em));
  }
  return acc;
}
