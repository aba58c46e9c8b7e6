// Conversion of PSL properties into the core's LTL and CTL formulas:
// operator codes, replicator expansion, OBE to CTL and the LTL subset to
// core LTL.
#include <algorithm>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/parser/psl/psl_grammar.h"
#include "checker/core/parser/psl/psl_private.h"
#include "checker/core/utils/fatal.h"

// ---------------------------------------------------------------- operator codes

namespace {

// Negative so that it cannot be taken for a node kind in the table's core column.
constexpr int kNoCore = -1;

// One row serves all directions of psl_conv_op: token to PSL kind, token or PSL kind to core kind,
// and PSL kind back to token.
struct OpEntry {
  int token;
  int kind;
  int core;  // kNoCore when the kind has no core counterpart
};

// Tokens whose node kind is a core kind.
#define CORE(tok, kind) \
  { tok, kind, kind }
// Tokens whose node kind is a PSL kind.
#define PSL(tok, kind, core) \
  { tok, kind, core }

// Searched from the top, and the first match wins, so row order matters where a kind occurs twice:
// EQUAL stands for both TKEQ and TKEQEQ, and turning it back into a token gives TKEQ. The core
// column is a plain operator mapping and loses strength: PSL_UNTIL is listed as UNTIL, but
// PslNode_pslltl2ltl builds the weak form itself and does not ask the table.
const OpEntry kOps[] = {
    CORE(TKTRUE, TRUE),
    CORE(TKFALSE, FALSE),
    CORE(TKNUMBER, NUMBER),
    CORE(TKREALNUMBER, NUMBER_REAL),
    CORE(TKATOM, ATOM),
    CORE(TKBOOLEAN, BOOLEAN),
    CORE(TKCASE, CASE),
    CORE(TKCOLON, COLON),
    CORE(TKCOMMA, COMMA),
    CORE(TKIN, SETIN),
    CORE(TKUNION, UNION),
    CORE(TKMINUSGT, IMPLIES),
    CORE(TKLTMINUSGT, IFF),
    CORE(TKPIPE, OR),
    CORE(TKXOR, XOR),
    CORE(TKXNOR, XNOR),
    CORE(TKAMP, AND),
    CORE(TKBANG, NOT),
    CORE(TKEQ, EQUAL),
    CORE(TKEQEQ, EQUAL),
    CORE(TKBANGEQ, NOTEQUAL),
    CORE(TKGT, GT),
    CORE(TKGE, GE),
    CORE(TKLT, LT),
    CORE(TKLE, LE),
    CORE(TKLTLT, LSHIFT),
    CORE(TKGTGT, RSHIFT),
    CORE(TKPLUS, PLUS),
    CORE(TKMINUS, MINUS),
    CORE(TKSTAR, TIMES),
    CORE(TKSLASH, DIVIDE),
    CORE(TKMOD, MOD),
    CORE(TKBOOL, CAST_BOOL),
    CORE(TKWORD1, CAST_WORD1),
    CORE(TKSIGNED, CAST_SIGNED),
    CORE(TKUNSIGNED, CAST_UNSIGNED),
    CORE(TKEXTEND, EXTEND),
    CORE(TKRESIZE, WRESIZE),
    CORE(TKSIZEOF, WSIZEOF),
    CORE(TKTOINT, CAST_TOINT),
    CORE(TKUWCONST, UWCONST),
    CORE(TKSWCONST, SWCONST),
    CORE(TKG, OP_GLOBAL),
    CORE(TKF, OP_FUTURE),
    CORE(TKU, UNTIL),
    CORE(TKEG, EG),
    CORE(TKEX, EX),
    CORE(TKEF, EF),
    CORE(TKAG, AG),
    CORE(TKAX, AX),
    CORE(TKAF, AF),
    CORE(TKA, AU),
    CORE(TKE, EU),
    CORE(TKUWORDNUMBER, NUMBER_UNSIGNED_WORD),
    CORE(TKSWORDNUMBER, NUMBER_SIGNED_WORD),
    CORE(TKCONS, CONS),
    CORE(TKCONCATENATION, CONCATENATION),
    CORE(TKARRAY, ARRAY),
    CORE(TKCONTEXT, CONTEXT),
    CORE(TKFAILURE, FAILURE),
    CORE(TKDOT, DOT),
    CORE(TKBITSELECTION, BIT_SELECTION),
    CORE(TKUMINUS, UMINUS),

    PSL(TKALWAYS, PSL_ALWAYS, OP_GLOBAL),
    PSL(TKEVENTUALLYBANG, PSL_EVENTUALLY_S, OP_FUTURE),
    PSL(TKNEXTBANG, PSL_NEXT_S, OP_NEXT),
    PSL(TKNEXT, PSL_NEXT, OP_NEXT),
    PSL(TKXBANG, PSL_X_S, OP_NEXT),
    PSL(TKX, PSL_X, OP_NEXT),
    PSL(TKUNTILBANG, PSL_UNTIL_S, UNTIL),
    PSL(TKUNTIL, PSL_UNTIL, UNTIL),
    PSL(TKOR, PSL_OR, OR),
    PSL(TKCARET, PSL_CARET, XOR),
    PSL(TKTILDE, PSL_TILDE, NOT),
    PSL(TKRANGE, PSL_RANGE, TWODOTS),
    PSL(TKSELECT, PSL_SELECT, PSL_SELECT),

    PSL(TKNEVER, PSL_NEVER, kNoCore),
    PSL(TKWITHINBANG, PSL_WITHIN_S, kNoCore),
    PSL(TKWITHIN, PSL_WITHIN, kNoCore),
    PSL(TKWITHINBANG_, PSL_WITHIN_SU, kNoCore),
    PSL(TKWITHIN_, PSL_WITHIN_U, kNoCore),
    PSL(TKWHILENOTBANG, PSL_WHILENOT_S, kNoCore),
    PSL(TKWHILENOT, PSL_WHILENOT, kNoCore),
    PSL(TKWHILENOTBANG_, PSL_WHILENOT_SU, kNoCore),
    PSL(TKWHILENOT_, PSL_WHILENOT_U, kNoCore),
    PSL(TKNEXT_EVENT_ABANG, PSL_NEXT_EVENT_A_S, kNoCore),
    PSL(TKNEXT_EVENT_A, PSL_NEXT_EVENT_A, kNoCore),
    PSL(TKNEXT_EVENT_EBANG, PSL_NEXT_EVENT_E_S, kNoCore),
    PSL(TKNEXT_EVENT_E, PSL_NEXT_EVENT_E, kNoCore),
    PSL(TKNEXT_EVENTBANG, PSL_NEXT_EVENT_S, kNoCore),
    PSL(TKNEXT_EVENT, PSL_NEXT_EVENT, kNoCore),
    PSL(TKNEXT_ABANG, PSL_NEXT_A_S, kNoCore),
    PSL(TKNEXT_EBANG, PSL_NEXT_E_S, kNoCore),
    PSL(TKNEXT_A, PSL_NEXT_A, kNoCore),
    PSL(TKNEXT_E, PSL_NEXT_E, kNoCore),
    PSL(TKBEFOREBANG, PSL_BEFORE_S, kNoCore),
    PSL(TKBEFORE, PSL_BEFORE, kNoCore),
    PSL(TKBEFOREBANG_, PSL_BEFORE_SU, kNoCore),
    PSL(TKBEFORE_, PSL_BEFORE_U, kNoCore),
    PSL(TKUNTILBANG_, PSL_UNTIL_SU, kNoCore),
    PSL(TKUNTIL_, PSL_UNTIL_U, kNoCore),
    PSL(TKABORT, PSL_ABORT, kNoCore),
    PSL(TKW, PSL_W, kNoCore),
    PSL(TKDOUBLEPIPE, PSL_DOUBLE_BAR, kNoCore),
    PSL(TKDOUBLEAMP, PSL_DOUBLE_AMPERSAND, kNoCore),
    PSL(TKLBSTAR, PSL_REPEAT_STAR, kNoCore),
    PSL(TKLBEQ, PSL_REPEAT_EQUAL, kNoCore),
    PSL(TKLBMINUSGT, PSL_REPEAT_GOTO, kNoCore),
    PSL(TKLBPLUSRB, PSL_REPEAT_PLUS, kNoCore),
    PSL(TKFORALL, PSL_FORALL, kNoCore),
    PSL(TKFORANY, PSL_FORANY, kNoCore),
    PSL(TKPIPEMINUSGT, PSL_SUFFIX_OVERLAP, kNoCore),
    PSL(TKPIPEEQGT, PSL_SUFFIX_NEXT, kNoCore),
    PSL(TKSERE, PSL_SERE_BRACES, kNoCore),
    PSL(TKSERECONCAT, PSL_SERE_CONCAT, kNoCore),
    PSL(TKSEREFUSION, PSL_SERE_FUSION, kNoCore),
    PSL(TKSERECOMPOUND, PSL_SERE_COMPOUND, kNoCore),
    PSL(TKSEREREPEATED, PSL_SERE_REPEAT, kNoCore),
    PSL(TKREPLPROP, PSL_REPLICATED, kNoCore),
    PSL(TKINF, PSL_INFINITY, kNoCore),
    PSL(TKITE, PSL_ITE, kNoCore),
};

#undef CORE
#undef PSL

// Returns null for a token without a row; the callers turn that into an error.
const OpEntry* by_token(int token) {
  for (const OpEntry& e : kOps) {
    if (e.token == token) return &e;
  }
  return nullptr;
}

const OpEntry* by_kind(int kind) {
  for (const OpEntry& e : kOps) {
    if (e.kind == kind) return &e;
  }
  return nullptr;
}

// Prints the offending code before raising the internal error, which does not return, so callers
// may use the entry right after their null test.
[[noreturn]] void invalid_operator(MarvoEnv_ptr env, int op) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "psl_conv_op: operator type not supported \"%d\"\n", op);
  ErrorMgr_internal_error(psl_env_errmgr(env), "Invalid operator.");
}

}  // namespace

// Translates one operator code; what op means, token or kind, depends on type. A code without a
// row raises an internal error in each direction.
PslOp psl_conv_op(MarvoEnv_ptr env, PslOpConvType type, PslOp op) {
  switch (type) {
    case TOK2PSL: {
      const OpEntry* e = by_token(op);
      if (e == nullptr) invalid_operator(env, op);
      return e->kind;
    }
    case TOK2SMV: {
      const OpEntry* e = by_token(op);
      // A token that is known but has no core counterpart is an error too, so kNoCore does not
      // leave by this route.
      if (e == nullptr || e->core == kNoCore) {
        ErrorMgr_internal_error(psl_env_errmgr(env), "PSL_OP_CONV: unknown token.\n");
      }
      return e->core;
    }
    case PSL2SMV: {
      const OpEntry* e = by_kind(op);
      if (e == nullptr) invalid_operator(env, op);
      // Here kNoCore is handed back as it is, so a caller must ask only for kinds that have a core
      // counterpart. The conversions below treat operators such as PSL_NEVER and PSL_BEFORE in
      // cases of their own for this reason.
      return e->core;
    }
    case PSL2PSL:
      // Nothing is translated; the lookup only makes sure that the kind is known.
      if (by_kind(op) == nullptr) invalid_operator(env, op);
      return op;
    case PSL2TOK: {
      // PSL_WORD_CONCAT has no row in the table and shares the token of CONCATENATION, so it must
      // be answered before the lookup.
      if (op == PSL_WORD_CONCAT) return TKCONCATENATION;
      const OpEntry* e = by_kind(op);
      if (e == nullptr) invalid_operator(env, op);
      return e->token;
    }
    default:
      ErrorMgr_internal_error(psl_env_errmgr(env), "PSL_OP_CONV: invalid conversion type.\n");
  }
}

// ---------------------------------------------------------------- replicators

namespace {

// The replicator identifiers being expanded, innermost last; one per
// top-level conversion call.
typedef std::vector<PslNode_ptr> ActiveIds;

bool is_simple(PslNode_ptr e) { return psl_node_is_leaf(e) || psl_node_is_id(e); }

// Expands a replicated property and hands the expansion to walk, with the
// identifier active meanwhile.
template <typename Walk>
PslNode_ptr expand_replicated(MarvoEnv_ptr env, PslNode_ptr e, ActiveIds& active, Walk walk) {
  PslNode_ptr rep = psl_node_repl_prop_get_replicator(e);
  PslNode_ptr id = psl_node_get_replicator_id(rep);
  // A replicator nested in another one may not reuse its identifier, as the substitution for the
  // outer one would also reach the uses meant for the inner one. Replicators side by side may
  // share a name, because each is popped before the next is expanded.
  for (PslNode_ptr outer : active) {
    if (psl_node_is_id_equal(outer, id)) {
      ErrorMgr_error_psl_repeated_replicator_id(psl_env_errmgr(env));
    }
  }
  active.push_back(id);
  // The destructor pops the identifier when the scope ends, also when an exception unwinds it, so
  // the list matches the nesting again for the caller.
  struct Pop {
    ActiveIds& ids;
    ~Pop() { ids.pop_back(); }
  } pop{active};
  PslNode_ptr expansion =
      psl_node_expand_replicator(env, rep, psl_node_repl_prop_get_property(e), psl_node_get_replicator_join_op(rep));
  // The expansion can still contain inner replicators. Walking it while the identifier is active
  // is what makes the repetition check above see them as nested.
  return walk(expansion);
}

// Works from the outside in: a replicator is expanded first, and the walk then expands the inner
// ones in each copy. Two nested replicators of 10 values thus give 100 copies, the growth that
// expansion() measures beforehand. Nodes that are not simple are rebuilt, not changed in place.
PslNode_ptr remove_replicators(MarvoEnv_ptr env, PslNode_ptr e, ActiveIds& active) {
  if (is_simple(e)) return e;
  if (psl_node_is_repl_prop(e)) {
    return expand_replicated(env, e, active, [&](PslNode_ptr x) { return remove_replicators(env, x, active); });
  }
  return psl_new_node(MarvoEnv_get_node_mgr(env), psl_node_get_op(e),
                      remove_replicators(env, psl_node_get_left(e), active),
                      remove_replicators(env, psl_node_get_right(e), active));
}

}  // namespace

// ---------------------------------------------------------------- expansion

namespace {

// How many copies or steps of what it holds an operator makes when it is
// expanded: a replicator a copy per value, an extended next operator a
// step per unit of its bound, a SERE count a copy per repetition. Zero for
// any other node, and for a bound its conversion refuses for its own
// reason (refused here, its report would change).
struct Multiplier {
  // Wide enough for products of nested counts; zero means that the node multiplies nothing.
  long long count = 0;
  PslNode_ptr shown = Nil;  // what a refusal prints
  // When null, the count still enters the totals of enclosing operators, but this node itself is
  // not refused for its size.
  const char* what = nullptr;
  const char* unit = nullptr;
};

// Reads the count of a single node without looking at its operands; expansion() combines the
// counts along the tree.
Multiplier multiplier_of(PslNode_ptr e) {
  const PslOp op = psl_node_get_op(e);
  switch (op) {
    case PSL_REPLICATED: {
      PslNode_ptr rep = psl_node_repl_prop_get_replicator(e);
      if (psl_node_get_replicator_range(rep) != Nil) return {};
      return {psl_node_replicator_value_count(rep), rep, "the replicator", "values"};
    }
    case PSL_X:
    case PSL_X_S:
    case PSL_NEXT:
    case PSL_NEXT_S:
    case PSL_NEXT_EVENT:
    case PSL_NEXT_EVENT_S: {
      PslNode_ptr when = psl_node_extended_next_get_when(e);
      // A count below 1 adds no step, so next[0] counts as nothing.
      if (!psl_node_is_number(when) || psl_node_number_get_value(when) < 1) return {};
      return {psl_node_number_get_value(when), e, "the operator", "steps"};
    }
    case PSL_NEXT_A:
    case PSL_NEXT_A_S:
    case PSL_NEXT_E:
    case PSL_NEXT_E_S:
    case PSL_NEXT_EVENT_A:
    case PSL_NEXT_EVENT_A_S:
    case PSL_NEXT_EVENT_E:
    case PSL_NEXT_EVENT_E_S: {
      PslNode_ptr when = psl_node_extended_next_get_when(e);
      if (!psl_node_is_range(when) || !psl_node_is_number(psl_node_range_get_low(when)) ||
          !psl_node_is_number(psl_node_range_get_high(when))) {
        return {};
      }
      const int low = psl_node_number_get_value(psl_node_range_get_low(when));
      const int high = psl_node_number_get_value(psl_node_range_get_high(when));
      // Event forms number the occurrences of their condition from 1, while next_a and next_e may
      // start at 0, the current cycle. The bounds accepted here agree with those that
      // PslNode_pslltl2ltl enforces.
      const bool event = op != PSL_NEXT_A && op != PSL_NEXT_A_S && op != PSL_NEXT_E && op != PSL_NEXT_E_S;
      if (low < (event ? 1 : 0) || high < low) return {};
      // The high bound is the full cost, not the width of the range: next_a[2:5] becomes 3 nested
      // joins under 2 further next steps, 5 in all.
      return {high, e, "the operator", "steps"};
    }
    case PSL_SERE_REPEAT: {
      PslNode_ptr count = psl_node_sere_repeated_get_count(e);
      // Only a star with a numeric count makes a known number of copies; the other repetitions
      // count as none.
      if (psl_node_sere_repeated_get_op(e) != PSL_REPEAT_STAR || !psl_node_is_number(count)) return {};
      // A count past its own limit is the SERE elimination's to refuse.
      return {psl_node_number_get_value(count), Nil, nullptr, nullptr};
    }
    default:
      return {};
  }
}

// The copies and steps that expanding e makes: an operator that makes
// them counts its own times those of its operands (at least one), operands
// side by side count their sum. An operator whose count goes past
// kPslMaxExpansion is refused: nested replicators and unfoldings make
// copies of copies, and the conversions and checks after the expansion
// walk every one.
long long expansion(MarvoEnv_ptr env, PslNode_ptr e) {
  // Sums and products stop at a bound no count comes near.
  constexpr long long kCap = 1LL << 62;
  if (e == Nil || is_simple(e)) return 0;
  const Multiplier m = multiplier_of(e);
  // A replicator's values are no part of what it copies.
  const long long inner = psl_node_is_repl_prop(e) ? expansion(env, psl_node_repl_prop_get_property(e))
                                                   : std::min(kCap, expansion(env, car(e)) + expansion(env, cdr(e)));
  // A node that multiplies nothing passes on the sum of its children. That sum is not compared
  // with the limit here, only where an operator multiplies it.
  if (m.count <= 0) return inner;
  // An operand without copies of its own still counts as one. For a replicator of 10 values over
  // next[100] a, the next gives 100 * 1 = 100 and the replicator 10 * 100 = 1000.
  const long long copied = std::max(1LL, inner);
  // Dividing the cap first avoids forming a product that would overflow.
  const long long total = m.count > kCap / copied ? kCap : m.count * copied;
  if (total > kPslMaxExpansion && m.what != nullptr) {
    psl_refuse_expansion(env, m.shown, m.what, m.count, m.unit, total);
  }
  return total;
}

}  // namespace

PslNode_ptr PslNode_remove_forall_replicators(MarvoEnv_ptr env, PslNode_ptr expr) {
  // Called for its refusal alone, and its result is dropped. It has to come first: once
  // remove_replicators runs, the copies are already being built.
  expansion(env, expr);
  ActiveIds active;
  return remove_replicators(env, expr, active);
}

// Instantiates wff once per value and joins the instances from the left: for the values 1, 2, 3
// and AND the result is ((w1 & w2) & w3). An empty value set gives Nil.
PslNode_ptr psl_node_expand_replicator(MarvoEnv_ptr env, PslNode_ptr rep, PslNode_ptr wff, PslOp join) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  PslNode_ptr values = psl_node_get_replicator_normalized_value_set(env, rep);
  // The normalized value list belongs to this function, which frees it on leaving. It must stay
  // alive through the loop, so the release is tied to the scope.
  struct Release {
    NodeMgr_ptr nodes;
    PslNode_ptr list;
    ~Release() { free_list(nodes, list); }
  } release{nodes, values};
  PslNode_ptr id = psl_node_get_replicator_id(rep);
  PslNode_ptr result = Nil;
  for (PslNode_ptr l = values; l != Nil; l = psl_node_cons_get_next(l)) {
    PslNode_ptr instance = psl_node_subst_id(env, wff, id, psl_node_cons_get_element(l), true);
    result = result == Nil ? instance : psl_new_node(nodes, join, result, instance);
  }
  return result;
}

// Returns expr with the uses of id replaced by value, rebuilding the nodes on the way. allow is
// false directly below a DOT, where a matching name is a component of a path and not the
// replicated identifier.
PslNode_ptr psl_node_subst_id(MarvoEnv_ptr env, PslNode_ptr expr, PslNode_ptr id, PslNode_ptr value, bool allow) {
  // A replicator node is returned untouched, so the identifier and value set of an inner
  // replicator are not rewritten by an outer one.
  if (expr == Nil || psl_node_is_replicator(expr)) return expr;
  if (psl_node_is_id(expr) && allow && psl_node_is_id_equal(expr, id)) return value;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const PslOp op = psl_node_get_op(expr);
  if (op == ARRAY) {
    // An array sets allow back to true for its children, so in m.a[i] the index i is replaced even
    // though the array sits below a DOT.
    return psl_new_node(nodes, ARRAY, psl_node_subst_id(env, car(expr), id, value, true),
                        psl_node_subst_id(env, cdr(expr), id, value, true));
  }
  if (op == DOT) {
    // With id i, the i in m.i stays as it is.
    return psl_new_node(nodes, DOT, psl_node_subst_id(env, car(expr), id, value, false),
                        psl_node_subst_id(env, cdr(expr), id, value, false));
  }
  // This must follow the ARRAY and DOT cases: both can be identifiers, and returning them here as
  // simple would leave their indices unreplaced.
  if (is_simple(expr)) return expr;
  return psl_new_node(nodes, op, psl_node_subst_id(env, car(expr), id, value, true),
                      psl_node_subst_id(env, cdr(expr), id, value, true));
}

// ---------------------------------------------------------------- shared pieces

namespace {

// r is left out for unary operators and is then Nil, the shape that the walks over car and cdr
// expect.
PslNode_ptr mk(MarvoEnv_ptr env, int kind, PslNode_ptr l, PslNode_ptr r = Nil) {
  return psl_new_node(MarvoEnv_get_node_mgr(env), kind, l, r);
}

// The conditional c ? t : e as a core case.
PslNode_ptr ite_to_case(MarvoEnv_ptr env, PslNode_ptr c, PslNode_ptr t, PslNode_ptr e) {
  NodeMgr_ptr n = MarvoEnv_get_node_mgr(env);
  // The second branch has the condition true, so the failure that ends the case is not reached.
  // The result reads: case c: t; TRUE: e.
  PslNode_ptr failure = psl_node_make_failure(n, "Impossible failure", 3);
  return psl_node_make_case(n, c, t, psl_node_make_case(n, psl_node_make_true(n), e, failure));
}

// Kinds of expressions that the grammar builds inside relations, rebuilt
// with the same kind by both conversions.
bool is_expression_kind(int k) {
  // Built on ranges of kind codes like the tests in the classification, so a new kind placed
  // inside one of them is rebuilt with its converted operator by both conversions.
  return (k >= IMPLIES && k <= NOT) || (k >= EQUAL && k <= UMINUS) || k == LSHIFT || k == RSHIFT ||
         (k >= BIT_SELECTION && k <= EXTEND) || (k >= UWCONST && k <= CAST_TOINT) || k == CONTEXT || k == ARRAY ||
         k == CASE || k == COLON || k == DOT || k == CONS;
}

}  // namespace

// ---------------------------------------------------------------- OBE to CTL

PslNode_ptr PslNode_pslobe2ctl(MarvoEnv_ptr env, PslNode_ptr expr, PslOpConvType type) {
  // Nil ends the recursion as well, which lets unary operators share the binary code below: their
  // absent right child converts to Nil.
  if (expr == Nil || psl_node_is_leaf(expr)) return expr;
  const PslOp op = psl_node_get_op(expr);
  auto conv = [&](PslNode_ptr x) { return PslNode_pslobe2ctl(env, x, type); };
  switch (op) {
    // PslNode_convert_psl_to_core has already expanded the replicators, so this case serves
    // formulas handed in directly. The identifier list starts empty for such a call.
    case PSL_REPLICATED: {
      ActiveIds active;
      return expand_replicated(env, expr, active, conv);
    }
    case PSL_ITE:
      return ite_to_case(env, conv(psl_node_get_ite_cond(expr)), conv(psl_node_get_ite_then(expr)),
                         conv(psl_node_get_ite_else(expr)));
    case PSL_SELECT:
      // Built directly because the operator table maps PSL_SELECT to itself and not to a core
      // kind.
      return mk(env, BIT_SELECTION, conv(car(expr)), conv(cdr(expr)));
    case EU:
    case AU:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case PSL_OR:
    case PSL_CARET:
    case PSL_TILDE:
    case PSL_DOUBLE_EQUAL:
      // CTL operators keep their kind, while PSL_OR, PSL_CARET and PSL_TILDE become OR, XOR and
      // NOT through the table.
      return mk(env, psl_conv_op(env, type, op), conv(car(expr)), conv(cdr(expr)));
    default:
      if (is_expression_kind(op)) {
        return mk(env, psl_conv_op(env, type, op), conv(car(expr)), conv(cdr(expr)));
      }
      // Reached by temporal kinds outside CTL, such as UNTIL or a SERE, which PslNode_is_obe
      // rejects except below operands it does not examine.
      PSL_UNSUPPORTED_KIND(env, "psl_node_pslobe2ctl", op);
  }
}

// ---------------------------------------------------------------- LTL subset to LTL

namespace {

[[noreturn]] void next_number_error(MarvoEnv_ptr env, PslNode_ptr f) {
  psl_print_error_with_node(env, "In PSL expression '", f, "'\n");
  ErrorMgr_error_psl_not_supported_feature_next_number(psl_env_errmgr(env));
}

// Prints the whole expression first, then raises the error with the offending bound and the
// reason; it does not return.
[[noreturn]] void invalid_value(MarvoEnv_ptr env, PslNode_ptr f, int value, const char* why) {
  psl_print_error_with_node(env, "Error in: ", f, "\n");
  ErrorMgr_error_invalid_numeric_value(psl_env_errmgr(env), value, why);
}

// An unfolding of more steps than an expansion makes is refused before
// any step is made.
void check_steps(MarvoEnv_ptr env, PslNode_ptr f, long long steps) {
  // Holds the limit also for formulas that reach the conversion without passing through
  // PslNode_remove_forall_replicators.
  if (steps > kPslMaxExpansion) psl_refuse_expansion(env, f, "the operator", steps, "steps", steps);
}

// x_times(a, 3) gives X X X a, and a count of zero returns a itself.
PslNode_ptr x_times(MarvoEnv_ptr env, PslNode_ptr a, int n) {
  for (int i = 0; i < n; ++i) a = mk(env, OP_NEXT, a);
  return a;
}

// The two bounds of a numeric range, or the next-number error.
void range_bounds(MarvoEnv_ptr env, PslNode_ptr f, PslNode_ptr when, int* low, int* high) {
  // Both bounds must be literal numbers, because the unfolding needs to know how many steps to
  // make. Their order and sign are left to the caller, whose rules differ between the plain and
  // the event forms.
  if (!psl_node_is_range(when) || !psl_node_is_number(psl_node_range_get_low(when)) ||
      !psl_node_is_number(psl_node_range_get_high(when))) {
    next_number_error(env, f);
  }
  *low = psl_node_number_get_value(psl_node_range_get_low(when));
  *high = psl_node_number_get_value(psl_node_range_get_high(when));
}

}  // namespace

// Builds f at the first cycle from now on in which b holds: !b U (b & f). That cycle may be the
// current one. Operators other than the three strong ones get the weak form, which also holds if b
// does not occur at all.
PslNode_ptr psl_node_expand_next_event(MarvoEnv_ptr env, PslOp op, PslNode_ptr f, PslNode_ptr b, PslOpConvType) {
  PslNode_ptr not_b = mk(env, NOT, b);
  PslNode_ptr strong = mk(env, UNTIL, not_b, mk(env, AND, b, f));
  if (op == PSL_NEXT_EVENT_S || op == PSL_NEXT_EVENT_A_S || op == PSL_NEXT_EVENT_E_S) {
    return strong;
  }
  // The added G !b is the case where b stays false for good. The negation node is shared by both
  // halves, not copied.
  return mk(env, OR, strong, mk(env, OP_GLOBAL, not_b));
}

// Rewrites the formula bottom-up into core LTL. SEREs and suffix implications have to be gone by
// then, as nothing here reads them; PslNode_convert_psl_to_core sees to that order. Converted
// operands used twice are shared as one node.
PslNode_ptr PslNode_pslltl2ltl(MarvoEnv_ptr env, PslNode_ptr expr, PslOpConvType type) {
  if (expr == Nil || psl_node_is_leaf(expr)) return expr;
  const PslOp op = psl_node_get_op(expr);
  auto conv = [&](PslNode_ptr x) { return PslNode_pslltl2ltl(env, x, type); };
  PslNode_ptr l = psl_node_get_left(expr);
  PslNode_ptr r = psl_node_get_right(expr);

  switch (op) {
    case UNTIL:
    case OP_GLOBAL:
    case OP_FUTURE:
    case PSL_ALWAYS:
    case PSL_EVENTUALLY_S:
    case PSL_OR:
    case PSL_CARET:
    case PSL_TILDE:
    case PSL_DOUBLE_EQUAL:
      // Unary operators come through here too, with a Nil right side that stays Nil.
      return mk(env, psl_conv_op(env, type, op), conv(l), conv(r));

    case OP_NEXT:
    case PSL_X:
    case PSL_X_S:
    case PSL_NEXT:
    // Strong and weak next give the same X, since core LTL speaks of infinite paths, on which
    // there is always a next state.
    case PSL_NEXT_S: {
      PslNode_ptr a = conv(psl_node_extended_next_get_expr(expr));
      // OP_NEXT carries no count, so the accessor for the extended forms is not applied to it.
      PslNode_ptr when = op == OP_NEXT ? Nil : psl_node_extended_next_get_when(expr);
      if (when == Nil) return mk(env, OP_NEXT, a);
      if (!psl_node_is_number(when)) next_number_error(env, expr);
      check_steps(env, expr, psl_node_number_get_value(when));
      return x_times(env, a, psl_node_number_get_value(when));
    }

    case PSL_REPLICATED: {
      ActiveIds active;
      return expand_replicated(env, expr, active, conv);
    }

    case PSL_NEVER:
      return mk(env, OP_GLOBAL, mk(env, NOT, conv(l)));

    case PSL_BEFORE_S:
    case PSL_BEFORE:
    case PSL_BEFORE_SU:
    case PSL_BEFORE_U: {
      PslNode_ptr a = conv(l);
      PslNode_ptr not_b = mk(env, NOT, conv(r));
      const bool overlap = op == PSL_BEFORE_SU || op == PSL_BEFORE_U;
      // a has to come before b, so b stays false until a holds. The plain forms also demand !b in
      // the cycle of a; the overlapping ones, PSL_BEFORE_SU and PSL_BEFORE_U, drop that and let
      // both hold in the same cycle.
      PslNode_ptr strong = mk(env, UNTIL, not_b, overlap ? a : mk(env, AND, a, not_b));
      if (op == PSL_BEFORE_S || op == PSL_BEFORE_SU) return strong;
      // The weak forms also accept a path on which b does not occur, whether or not a does.
      return mk(env, OR, strong, mk(env, OP_GLOBAL, not_b));
    }

    case PSL_UNTIL_S:
      return mk(env, UNTIL, conv(l), conv(r));
    case PSL_UNTIL:
    case PSL_W: {
      PslNode_ptr a = conv(l);
      // The weak until is (a U b) | G a: b need not come as long as a goes on holding.
      return mk(env, OR, mk(env, UNTIL, a, conv(r)), mk(env, OP_GLOBAL, a));
    }
    case PSL_UNTIL_SU:
    case PSL_UNTIL_U: {
      PslNode_ptr a = conv(l);
      // The overlapping forms want a to hold in the cycle of b as well, hence a U (a & b) in place
      // of a U b.
      PslNode_ptr strong = mk(env, UNTIL, a, mk(env, AND, a, conv(r)));
      if (op == PSL_UNTIL_SU) return strong;
      return mk(env, OR, strong, mk(env, OP_GLOBAL, a));
    }

    case PSL_NEXT_A_S:
    case PSL_NEXT_A:
    case PSL_NEXT_E_S:
    case PSL_NEXT_E: {
      int n = 0;
      int m = 0;
      range_bounds(env, expr, psl_node_extended_next_get_when(expr), &n, &m);
      // Equal bounds are accepted and give a single point. All bounds are checked before the
      // operand is converted or any step is made.
      if (m < n) {
        invalid_value(env, expr, m, "Next operators expect ranges with high bound greater than low bound.");
      }
      if (n < 0) {
        invalid_value(env, expr, n, "Next operators expect a range of non-negative bounds.");
      }
      check_steps(env, expr, m);
      const int join = (op == PSL_NEXT_A_S || op == PSL_NEXT_A) ? AND : OR;
      PslNode_ptr a = conv(psl_node_extended_next_get_expr(expr));
      PslNode_ptr inner = a;
      // Nests the joins so that the result grows with m and not with its square. For next_a[1:3]
      // a, the loop gives a & X(a & X a), and the next step under n = 1 puts one X in front.
      for (int i = n; i < m; ++i) inner = mk(env, join, a, mk(env, OP_NEXT, inner));
      return x_times(env, inner, n);
    }

    case PSL_NEXT_EVENT_S:
    case PSL_NEXT_EVENT: {
      PslNode_ptr a = conv(psl_node_extended_next_get_expr(expr));
      PslNode_ptr b = conv(psl_node_extended_next_get_condition(expr));
      PslNode_ptr when = psl_node_extended_next_get_when(expr);
      // The result for the first occurrence, which is also the whole answer when no count is
      // given.
      PslNode_ptr result = psl_node_expand_next_event(env, op, a, b, type);
      if (when == Nil) return result;
      if (!psl_node_is_number(when)) next_number_error(env, expr);
      const int n = psl_node_number_get_value(when);
      if (n < 1) invalid_value(env, expr, n, "Next event operators expect a positive integer.");
      check_steps(env, expr, n);
      for (int i = 1; i < n; ++i) {
        // The X moves past the occurrence just reached; without it the next search would find the
        // same cycle again. With count 3 the search is nested three deep, with an X before each
        // inner one.
        result = psl_node_expand_next_event(env, op, mk(env, OP_NEXT, result), b, type);
      }
      return result;
    }

    case PSL_NEXT_EVENT_A_S:
    case PSL_NEXT_EVENT_A:
    case PSL_NEXT_EVENT_E_S:
    case PSL_NEXT_EVENT_E: {
      int n = 0;
      int m = 0;
      range_bounds(env, expr, psl_node_extended_next_get_when(expr), &n, &m);
      if (n < 1 || m < 1) {
        // Reports the low bound if it is at fault, otherwise the high one. As this test comes
        // first, a range such as [3:0] is reported as not positive and not as reversed.
        invalid_value(env, expr, n < 1 ? n : m, "Next event operators expect a positive range.");
      }
      if (m < n) {
        invalid_value(env, expr, m, "Next event operators expect ranges with high bound greater than low bound.");
      }
      check_steps(env, expr, m);
      // The a forms need the operand at each occurrence in the range, the e forms at one of them
      // at least.
      const int join = (op == PSL_NEXT_EVENT_A_S || op == PSL_NEXT_EVENT_A) ? AND : OR;
      PslNode_ptr a = conv(psl_node_extended_next_get_expr(expr));
      PslNode_ptr b = conv(psl_node_extended_next_get_condition(expr));
      auto at_next_b = [&](PslNode_ptr f) { return psl_node_expand_next_event(env, op, f, b, type); };
      // at_next_b(f): f at the next occurrence of b from now on; the k-th
      // occurrence's formula is at_next_b(X ...) k - 1 times over
      // at_next_b(a). Both read their operand at one point, so both
      // distribute over the join: the join over the n-th to the m-th
      // occurrences is at_next_b(a join X at_next_b(a join ...)), m - n
      // deep, under n - 1 of at_next_b(X ...). Joined occurrence by
      // occurrence, the k-th held the k - 1 steps before it again, and
      // every walk of the formula cost the square of m.
      PslNode_ptr result = at_next_b(a);
      // For the range 2 to 3, write E for at_next_b. This loop turns E(a) into E(a join X E(a)),
      // and the following one adds the skipped first occurrence: E(X E(a join X E(a))). That makes
      // m searches in all, here 3, which is the number check_steps has admitted.
      for (int i = n + 1; i <= m; ++i) result = at_next_b(mk(env, join, a, mk(env, OP_NEXT, result)));
      for (int i = 2; i <= n; ++i) result = at_next_b(mk(env, OP_NEXT, result));
      return result;
    }

    case PSL_ITE:
      return ite_to_case(env, conv(psl_node_get_ite_cond(expr)), conv(psl_node_get_ite_then(expr)),
                         conv(psl_node_get_ite_else(expr)));
    case PSL_SELECT:
      return mk(env, BIT_SELECTION, conv(l), conv(r));

    default:
      // Boolean connectives, relations and arithmetic keep their structure; only the children can
      // hold something to convert.
      if (is_expression_kind(op)) {
        return mk(env, psl_conv_op(env, type, op), conv(l), conv(r));
      }
      // A SERE that elimination could not rewrite, a CTL operator under an
      // operator whose operands are not classified (a = AF b), or any other
      // kind the parser accepts where no LTL form reads it (a membership
      // {a in {b}} as the premise of a suffix implication): a refusal, not
      // a crash.
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "psl_node_pslltl2ltl: operator type not supported \"%d\"\n",
                            op);
      ErrorMgr_error_psl_not_supported_feature(psl_env_errmgr(env));
  }
}

// ---------------------------------------------------------------- entry

PslNode_ptr PslNode_convert_psl_to_core(MarvoEnv_ptr env, PslNode_ptr expr) {
  // Replicators go first, because neither the handled test nor the SERE elimination below is
  // written for them, and their expansion decides which subset the formula is in.
  PslNode_ptr r = PslNode_remove_forall_replicators(env, expr);
  // The LTL route is tried before OBE, so a purely propositional formula, which fits both, becomes
  // LTL. A formula such as AG p fails here silently and is taken up by the OBE test.
  if (PslNode_is_handled_psl(env, r)) {
    // Elimination runs only when something outside the LTL subset is left; a formula already in it
    // goes straight to the conversion.
    if (!PslNode_is_ltl(r)) r = PslNode_remove_sere(env, r);
    return PslNode_pslltl2ltl(env, r, PSL2SMV);
  }
  if (PslNode_is_obe(r)) return PslNode_pslobe2ctl(env, r, PSL2SMV);
  // Formulas that mix CTL operators with PSL temporal ones end here, since neither route accepts
  // both.
  ErrorMgr_error_psl_not_supported_feature(psl_env_errmgr(env));
}

// Rebuilds an identifier with its operators translated by type. It handles the four kinds that
// identifiers are made of here and raises an internal error for any other.
PslNode_ptr PslNode_convert_id(MarvoEnv_ptr env, PslNode_ptr id, PslOpConvType type) {
  if (id == Nil) return Nil;
  const PslOp op = psl_node_get_op(id);
  // For the token types op is still a token, so it is first turned into a kind that the switch can
  // compare; otherwise it is a kind already.
  const PslOp kind = (type == TOK2PSL || type == TOK2SMV) ? psl_conv_op(env, type, op) : op;
  PslNode_ptr l;
  PslNode_ptr r;
  switch (kind) {
    case ARRAY:
    case DOT:
      l = PslNode_convert_id(env, car(id), type);
      r = PslNode_convert_id(env, cdr(id), type);
      break;
    case ATOM:
    case NUMBER:
      // The children of an atom or number are its contents and not operators to translate, so they
      // are carried over as they are.
      l = car(id);
      r = cdr(id);
      break;
    default:
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "PslNode_convert_id: operator type not supported \"%d\"\n",
                            op);
      ErrorMgr_internal_error(psl_env_errmgr(env), "Invalid op");
  }
  // The operator is converted from the original op, not from kind, because type may also ask for a
  // token as the result.
  return psl_new_node(MarvoEnv_get_node_mgr(env), psl_conv_op(env, type, op), l, r);
}
