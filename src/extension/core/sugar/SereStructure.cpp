// The memo tables of the PSL translations, and the structural operations on
// SEREs that the rewritings share: spines, pruning, length and emptiness,
// and the simplifying boolean builders.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/sugar/SereRewrite.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarDuz.h"

// ---------------------------------------------------------------- memo tables

namespace {

// Each string names one table in the environment, so init, quit, store and lookup of a table must
// all pass the same constant, and two tables must never share one.
constexpr const char* kSb00Eh00 = "sb00_eh00_memoizing_hash";
constexpr const char* kSuffixOperator = "suffix_operator_memoizing_hash";
constexpr const char* kSere = "sere_memoizing_hash";
constexpr const char* kSosAutomata = "sos_automata_memoizing_hash";
constexpr const char* kSugarAutomata = "sugar_automata_memoizing_hash";
constexpr const char* kReplaceVar = "replace_var_normalize_memoizing_hash";
constexpr const char* kSonfReplaceVar = "sonf_replace_var_normalize_memoizing_hash";

// The cast is unchecked, so only tables whose values are PSL nodes may be read through here. The
// two automata tables hold other record types and have no such lookup in this group.
PslNode_ptr lookup(MarvoEnv_ptr env, PslNode_ptr key, const char* table) {
  return static_cast<PslNode_ptr>(sugar_memoized(env, key, table));
}

}  // namespace

// Tables that map nodes to nodes use the plain quit, which gets no release callback for the
// values. Only the automata tables further down pass one.
void sb00_eh00_memoize_init(MarvoEnv_ptr env) { sugar_memoize_init(env, kSb00Eh00); }
void sb00_eh00_memoize_quit(MarvoEnv_ptr env) { sugar_memoize_quit(env, kSb00Eh00); }
void sb00_eh00_memoize(MarvoEnv_ptr env, PslNode_ptr key, PslNode_ptr value) {
  sugar_memoize(env, key, value, kSb00Eh00);
}
PslNode_ptr sb00_eh00_memoized(MarvoEnv_ptr env, PslNode_ptr key) { return lookup(env, key, kSb00Eh00); }

void suffix_operator_memoize_init(MarvoEnv_ptr env) { sugar_memoize_init(env, kSuffixOperator); }
void suffix_operator_memoize_quit(MarvoEnv_ptr env) { sugar_memoize_quit(env, kSuffixOperator); }
void suffix_operator_memoize(MarvoEnv_ptr env, PslNode_ptr key, PslNode_ptr value) {
  sugar_memoize(env, key, value, kSuffixOperator);
}
PslNode_ptr suffix_operator_memoized(MarvoEnv_ptr env, PslNode_ptr key) { return lookup(env, key, kSuffixOperator); }

void sere_memoize_init(MarvoEnv_ptr env) { sugar_memoize_init(env, kSere); }
void sere_memoize_quit(MarvoEnv_ptr env) { sugar_memoize_quit(env, kSere); }
void sere_memoize(MarvoEnv_ptr env, PslNode_ptr key, PslNode_ptr value) { sugar_memoize(env, key, value, kSere); }
PslNode_ptr sere_memoized(MarvoEnv_ptr env, PslNode_ptr key) { return lookup(env, key, kSere); }

// The automata tables own their records and automata: a quit frees them,
// and so does an init over a table still there.
void sos_automata_memoize_quit(MarvoEnv_ptr env) {
  // The callback turns the untyped entry back into the record type, so everything stored under
  // this name must be a Sugar_Automaton_DUZ. Freeing such a record also needs the environment,
  // unlike freeing a plain automaton below.
  sugar_memoize_quit_owning(env, kSosAutomata, [](MarvoEnv_ptr e, void* record) {
    Sugar_Automaton_DUZFree(e, static_cast<Sugar_Automaton_DUZ_ptr>(record));
  });
}
void sos_automata_memoize_init(MarvoEnv_ptr env) {
  sos_automata_memoize_quit(env);
  sugar_memoize_init(env, kSosAutomata);
}
void sugar_automata_memoize_quit(MarvoEnv_ptr env) {
  sugar_memoize_quit_owning(env, kSugarAutomata, [](MarvoEnv_ptr, void* automaton) {
    Sugar_AutomatonFree(static_cast<SugarAutomaton*>(automaton));
  });
}
void sugar_automata_memoize_init(MarvoEnv_ptr env) {
  sugar_automata_memoize_quit(env);
  sugar_memoize_init(env, kSugarAutomata);
}
// The core automata table and its manager: with the automata lists.
void replace_var_normalize_memoize_init(MarvoEnv_ptr env) { sugar_memoize_init(env, kReplaceVar); }
void replace_var_normalize_memoize_quit(MarvoEnv_ptr env) { sugar_memoize_quit(env, kReplaceVar); }
void replace_var_normalize_memoize(MarvoEnv_ptr env, PslNode_ptr key, PslNode_ptr value) {
  sugar_memoize(env, key, value, kReplaceVar);
}
PslNode_ptr replace_var_normalize_memoized(MarvoEnv_ptr env, PslNode_ptr key) { return lookup(env, key, kReplaceVar); }
void sonf_replace_var_normalize_memoize_init(MarvoEnv_ptr env) { sugar_memoize_init(env, kSonfReplaceVar); }
void sonf_replace_var_normalize_memoize_quit(MarvoEnv_ptr env) { sugar_memoize_quit(env, kSonfReplaceVar); }
void sonf_replace_var_normalize_memoize(MarvoEnv_ptr env, PslNode_ptr key, PslNode_ptr value) {
  sugar_memoize(env, key, value, kSonfReplaceVar);
}
PslNode_ptr sonf_replace_var_normalize_memoized(MarvoEnv_ptr env, PslNode_ptr key) {
  return lookup(env, key, kSonfReplaceVar);
}

// ---------------------------------------------------------------- spines

namespace {

// The null test comes first so that callers can pass a child without checking it.
bool structure_is_kind(PslNode_ptr e, int kind) { return e != Nil && psl_node_get_op(e) == kind; }

// Braces enclosing something that is not a SERE: one letter of the word.
bool is_letter(PslNode_ptr e) {
  // With a and b boolean, {a} is a letter, while {{a};{b}} is not, because its content is itself a
  // SERE. Braces with null content are no letter either.
  return structure_is_kind(e, PSL_SERE_BRACES) && psl_node_get_left(e) != Nil &&
         !psl_node_is_sere(psl_node_get_left(e));
}

bool is_spine(PslNode_ptr e) { return structure_is_kind(e, PSL_SERE_CONCAT) || structure_is_kind(e, PSL_SERE_FUSION); }

// The single flag lets one walk serve both directions; passing its negation yields the sibling
// that hangs off the spine.
PslNode_ptr spine_child(PslNode_ptr e, bool leftward) {
  return leftward ? psl_node_get_left(e) : psl_node_get_right(e);
}

// A [* repetition with a count, braces looked through.
bool is_counted_star(PslNode_ptr e) { return psl_node_sere_is_star(e) && psl_node_sere_star_get_count(e) != Nil; }

bool is_prop_plus(PslNode_ptr e) {
  if (!psl_node_sere_is_plus(e)) return false;
  // The operand may be held as a braced SERE or as a bare boolean expression, so both forms of the
  // propositional test are tried. A repetition without an operand is rejected.
  PslNode_ptr r = psl_node_sere_repeated_get_expr(e);
  return r != Nil && (psl_node_sere_is_propositional(r) || PslNode_is_propositional(r));
}

// Walks the spine of r to its end in the given direction; true when it ends
// at a node for which stop holds, false at a node for which fail holds or
// where the spine ends otherwise.
template <typename Stop, typename Fail>
bool spine_ends_at(PslNode_ptr r, bool leftward, Stop stop, Fail fail) {
  // The fail test runs before the stop test, so a node that satisfies both is refused. The counted
  // star check depends on this order. Braces are entered only around a SERE, so a letter that does
  // not satisfy stop ends the walk with false.
  for (PslNode_ptr e = r; e != Nil;) {
    if (fail(e)) return false;
    if (stop(e)) return true;
    if (structure_is_kind(e, PSL_SERE_BRACES) && psl_node_is_sere(psl_node_get_left(e))) {
      e = psl_node_get_left(e);
    } else if (is_spine(e)) {
      e = spine_child(e, leftward);
    } else {
      return false;
    }
  }
  return false;
}

// The fail predicate for walks that have nothing to refuse on the way.
bool never(PslNode_ptr) { return false; }

}  // namespace

PslNode_ptr psl_node_sere_get_leftmost(PslNode_ptr r) {
  for (PslNode_ptr e = r; e != Nil;) {
    // The letter test must precede the descent, otherwise the walk would step through the braces
    // into the boolean itself. The result keeps its braces: for {{a};{b}}:{c} the walk goes from
    // the fusion through the braces to the concatenation and returns {a}.
    if (is_letter(e)) return e;
    if (structure_is_kind(e, PSL_SERE_BRACES) || is_spine(e)) {
      e = psl_node_get_left(e);
    } else {
      return Nil;
    }
  }
  return Nil;
}

PslNode_ptr psl_node_sere_get_rightmost(PslNode_ptr r) {
  for (PslNode_ptr e = r; e != Nil;) {
    if (is_letter(e)) return e;
    // Braces keep their content in the left child, so even a rightward walk goes left here. Only
    // concatenation and fusion follow the right child.
    if (structure_is_kind(e, PSL_SERE_BRACES)) {
      e = psl_node_get_left(e);
    } else if (is_spine(e)) {
      e = psl_node_get_right(e);
    } else {
      return Nil;
    }
  }
  return Nil;
}

PslNode_ptr psl_node_sere_get_leftmost_prop_star(PslNode_ptr r) {
  for (PslNode_ptr e = r; e != Nil;) {
    // The star is tested at every node before going deeper. Braces around a plain boolean are not
    // entered, so a spine that ends in a letter yields null.
    if (psl_node_is_propstar(e)) return e;
    if ((structure_is_kind(e, PSL_SERE_BRACES) && psl_node_is_sere(psl_node_get_left(e))) || is_spine(e)) {
      e = psl_node_get_left(e);
    } else {
      return Nil;
    }
  }
  return Nil;
}

// The result is the bottom operator, the one joined directly to element, not the top one. For
// {{a};{b}}:{c} with element {a} going leftward, the left child of the fusion differs from {a},
// the braces are passed, and the concatenation whose left child is {a} gives PSL_SERE_CONCAT.
int PSL_sere_rewrite_1_get_op(PslNode_ptr r, PslNode_ptr element, bool leftward) {
  if (psl_node_is_equal(r, element)) return -1;
  for (PslNode_ptr e = r; e != Nil;) {
    if (structure_is_kind(e, PSL_SERE_BRACES)) {
      e = psl_node_get_left(e);
      continue;
    }
    if (!is_spine(e)) return 0;
    PslNode_ptr child = spine_child(e, leftward);
    // The child is compared before it is entered: an element that is a letter is itself a pair of
    // braces, and the next round would walk past it.
    if (psl_node_is_equal(child, element)) return psl_node_get_op(e);
    e = child;
  }
  return 0;
}

// Rebuilds the spine from the top down to element and leaves the given nodes unchanged.
// {{a};{b}}:{c} without {a} becomes {{b}}:{c}. The operator joined to element is lost, so a caller
// that must join the two again has to ask PSL_sere_rewrite_1_get_op for it, and the regrouping is
// an equality only where psl_sere_peel_is_sound holds.
PslNode_ptr psl_node_prune_date07(NodeMgr_ptr nodemgr, PslNode_ptr r, PslNode_ptr element, bool leftward) {
  if (r == Nil || psl_node_is_equal(r, element)) return Nil;
  // A boolean element other than the one sought is kept whole; without this exit its braces would
  // be opened below as if they enclosed a SERE.
  if (psl_node_sere_is_trans_propositional(r)) return r;
  if (structure_is_kind(r, PSL_SERE_BRACES)) {
    // Braces on the spine stay around what is left of their content.
    PslNode_ptr in = psl_node_prune_date07(nodemgr, psl_node_get_left(r), element, leftward);
    // When nothing is left inside, the braces vanish too, so no empty pair is built.
    return in == Nil ? Nil : psl_new_node(nodemgr, PSL_SERE_BRACES, in, Nil);
  }
  if (!is_spine(r)) return r;
  PslNode_ptr l = psl_node_get_left(r);
  PslNode_ptr rt = psl_node_get_right(r);
  if (leftward) {
    // The sibling takes the place of the whole spine node, which removes element and its operator
    // together.
    if (psl_node_is_equal(l, element)) return rt;
    return psl_new_node(nodemgr, psl_node_get_op(r), psl_node_prune_date07(nodemgr, l, element, true), rt);
  }
  if (psl_node_is_equal(rt, element)) return l;
  return psl_new_node(nodemgr, psl_node_get_op(r), l, psl_node_prune_date07(nodemgr, rt, element, false));
}

bool PSL_sere_rewrite_1_is_concat_fusion(PslNode_ptr r, bool leftward) {
  return spine_ends_at(r, leftward, psl_node_sere_is_trans_propositional, never);
}

bool PSL_sere_rewrite_1_is_concat_fusion_prop_star(PslNode_ptr r, bool leftward) {
  // Counted stars are refused at every node of the walk, so only a star that may repeat freely can
  // end it.
  return spine_ends_at(r, leftward, psl_node_is_propstar, is_counted_star);
}

bool PSL_sere_rewrite_1_is_concat_fusion_prop_plus(PslNode_ptr r, bool leftward) {
  return spine_ends_at(r, leftward, is_prop_plus, never);
}

namespace {

// The spine from e down to element, which ends it: false when unsound,
// otherwise op is the bottom operator (the one joined to element) and
// rest_empty tells whether the part of e without element can match the
// empty word.
bool peel_walk(PslNode_ptr e, PslNode_ptr element, bool leftward, int* op, bool* rest_empty) {
  if (structure_is_kind(e, PSL_SERE_BRACES)) return peel_walk(psl_node_get_left(e), element, leftward, op, rest_empty);
  // Reaching a node that is neither braces nor spine means that element was not found, and the
  // peel is then reported unsound.
  if (!is_spine(e)) return false;
  PslNode_ptr child = spine_child(e, leftward);
  PslNode_ptr other = spine_child(e, !leftward);
  const int kind = psl_node_get_op(e);
  // Bottom of the recursion: what remains after the peel is just the sibling, so its emptiness
  // starts the value that the levels above check and update.
  if (psl_node_is_equal(child, element)) {
    *op = kind;
    *rest_empty = psl_sere_contain_empty(other);
    return true;
  }
  // The lower part is walked first, because this level is judged by the bottom operator and by the
  // emptiness of the rest below it. Take {{a};{b}[*]}:{c} with element {a}: the rest {b}[*] can be
  // empty and fusion differs from concatenation, so the result is false. The original matches a
  // single cycle with a and c, but {a};{{b}[*]:{c}} needs at least two. With {b} instead of {b}[*]
  // the peel is sound. Afterwards the rest grows by the sibling and stays possibly empty only
  // under concatenation with a sibling that can be empty.
  if (!peel_walk(child, element, leftward, op, rest_empty)) return false;
  // (x op1 P) op2 A equals x op1 (P op2 A) when op1 = op2 (both operators
  // are associative); for op1 != op2 exactly when P cannot match the empty
  // word.
  if (kind != *op && *rest_empty) return false;
  *rest_empty = kind == PSL_SERE_CONCAT && *rest_empty && psl_sere_contain_empty(other);
  return true;
}

}  // namespace

bool psl_sere_peel_is_sound(PslNode_ptr r, PslNode_ptr element, bool leftward) {
  // With no spine above element there is nothing to regroup, so the answer is true.
  if (r == Nil || psl_node_is_equal(r, element)) return true;
  int op = 0;
  bool rest_empty = false;
  return peel_walk(r, element, leftward, &op, &rest_empty);
}

// ---------------------------------------------------------------- length and emptiness

int psl_sere_compute_length(MarvoEnv_ptr env, PslNode_ptr r) {
  if (r == Nil) return -1;
  switch (psl_node_get_op(r)) {
    case PSL_SERE_BRACES:
      return is_letter(r) ? 1 : psl_sere_compute_length(env, psl_node_get_left(r));
    case PSL_SERE_REPEAT: {
      PslNode_ptr count = psl_node_get_right(r);
      // Of all repetitions only [*0] gets a fixed length here. Even {a}[*3] yields -1 and has
      // length 3 only once it has been expanded into concatenated copies.
      if (psl_node_sere_repeated_get_op(r) == PSL_REPEAT_STAR && psl_node_is_number(count) &&
          psl_node_number_get_value(count) == 0) {
        return 0;
      }
      return -1;
    }
    case PSL_SERE_CONCAT:
    case PSL_SERE_FUSION: {
      OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
      Logger_ptr logger = MarvoEnv_get_logger(env);
      MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
      // Tracing needs all three services and a verbosity above 2; when one is missing the length
      // is still computed, silently.
      const bool log = opts != nullptr && logger != nullptr && wff != nullptr && opt_verbose_level_gt(opts, 2);
      const int l1 = psl_sere_compute_length(env, psl_node_get_left(r));
      if (l1 == -1) return -1;
      if (log) {
        Logger_log(logger, "\n-- %s: r1 = ", "psl_sere_compute_length");
        print_node(wff, Logger_get_stream(logger), psl_node_get_left(r));
        Logger_log(logger, "\n-- %s: l(r1) = %d\n", "psl_sere_compute_length", l1);
      }
      const int l2 = psl_sere_compute_length(env, psl_node_get_right(r));
      if (l2 == -1) return -1;
      if (log) {
        Logger_log(logger, "\n-- %s: r2 = ", "psl_sere_compute_length");
        print_node(wff, Logger_get_stream(logger), psl_node_get_right(r));
        Logger_log(logger, "\n-- %s: l(r2) = %d\n", "psl_sere_compute_length", l2);
      }
      // Fusion overlaps the last cycle of the left part with the first of the right, so {a};{b}
      // fused with {c};{d} gives 2 + 2 - 1 = 3, against 4 for concatenation. The sum is formed in
      // a wider type because two int lengths can overflow an int.
      const long long sum = static_cast<long long>(l1) + l2 - (psl_node_get_op(r) == PSL_SERE_FUSION ? 1 : 0);
      // A sum below zero, as from [*0] fused with [*0], or one beyond the int range is reported as
      // not fixed.
      return sum < 0 || sum > 0x7fffffff ? -1 : static_cast<int>(sum);
    }
    default:
      // A bare boolean expression (the repeated operand of a star whose
      // braces were dropped) is one letter too.
      return psl_node_is_sere(r) || !PslNode_is_trans_propositional(r) ? -1 : 1;
  }
}

namespace {

// Whether the repeated operand of a repetition matches the empty word: a
// standalone repetition repeats TRUE, and a bare expression is a letter.
bool operand_empty(PslNode_ptr expr) { return expr != Nil && psl_node_is_sere(expr) && psl_sere_contain_empty(expr); }

// The low bound of a count: the number, or the range's low number; -1 for
// anything else.
long long count_low(PslNode_ptr count) {
  // A range such as 2:5 yields 2. Callers only compare the result with 0, so -1 for a count that
  // is not a number means it is never taken as allowing zero repetitions.
  if (psl_node_is_number(count)) return psl_node_number_get_value(count);
  if (psl_node_is_range(count) && psl_node_is_number(psl_node_range_get_low(count))) {
    return psl_node_number_get_value(psl_node_range_get_low(count));
  }
  return -1;
}

}  // namespace

bool psl_sere_contain_empty(PslNode_ptr r) {
  if (r == Nil) return false;
  switch (psl_node_get_op(r)) {
    case PSL_SERE_BRACES:
      // A letter always takes one cycle; other braces are transparent.
      return !is_letter(r) && psl_sere_contain_empty(psl_node_get_left(r));
    case PSL_SERE_CONCAT:
      return psl_sere_contain_empty(psl_node_get_left(r)) && psl_sere_contain_empty(psl_node_get_right(r));
    case PSL_SERE_FUSION:
      // The two sides of a fusion share a cycle, so a match has at least one.
      return false;
    case PSL_SERE_COMPOUND: {
      // A compound keeps its operator in a node of its own under the left child, and the two
      // operands hang below that node.
      PslNode_ptr op = psl_node_get_left(r);
      const bool a = psl_sere_contain_empty(psl_node_get_left(op));
      const bool b = psl_sere_contain_empty(psl_node_get_right(op));
      // An or needs one side that matches the empty word. Both forms of and need the two sides to
      // match it.
      return psl_node_get_op(op) == OR ? a || b : a && b;
    }
    case PSL_SERE_REPEAT: {
      // The left child of a repetition holds its kind and operand, the right child its count.
      PslNode_ptr expr = psl_node_get_left(psl_node_get_left(r));
      PslNode_ptr count = psl_node_get_right(r);
      switch (psl_node_get_op(psl_node_get_left(r))) {
        case PSL_REPEAT_STAR:
          // A star matches the empty word when zero rounds are allowed or when every round can
          // itself be empty. {a}[*2:4] does not, since its low bound is 2 and {a} is a letter,
          // whereas {{a}[*]}[*2] does.
          return count == Nil || count_low(count) == 0 || operand_empty(expr);
        case PSL_REPEAT_PLUS:
          // At least one round is required, so only an operand that can be empty helps.
          return operand_empty(expr);
        case PSL_REPEAT_EQUAL:
          // Only the low bound decides here; the operand is not consulted.
          return count_low(count) == 0;
        case PSL_REPEAT_GOTO:
          // A goto without a count does not match the empty word, which the null test settles
          // before the bound is read.
          return count != Nil && count_low(count) == 0;
        default:
          return false;
      }
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------- builders

namespace {

// A constant can appear as the TRUE leaf or as the number 1, and the builders must fold both.
// is_false does the same for FALSE and 0.
bool is_true(PslNode_ptr a) {
  return a != Nil && psl_node_is_leaf(a) &&
         (psl_node_get_op(a) == TRUE || (psl_node_is_number(a) && psl_node_number_get_value(a) == 1));
}

bool is_false(PslNode_ptr a) {
  return a != Nil && psl_node_is_leaf(a) &&
         (psl_node_get_op(a) == FALSE || (psl_node_is_number(a) && psl_node_number_get_value(a) == 0));
}

// Pointer comparison is enough because equal nodes are shared. Only a direct negation is seen,
// such as a with NOT a, not two expressions that merely happen to be opposites.
bool complementary(PslNode_ptr a, PslNode_ptr b) {
  return (structure_is_kind(a, NOT) && psl_node_get_left(a) == b) ||
         (structure_is_kind(b, NOT) && psl_node_get_left(b) == a);
}

}  // namespace

// Double negation is removed, so negating NOT a returns the existing node a and not a new one.
PslNode_ptr Psl_make_not(NodeMgr_ptr nodemgr, PslNode_ptr a) {
  if (is_true(a)) return psl_node_make_false(nodemgr);
  if (is_false(a)) return psl_node_make_true(nodemgr);
  if (structure_is_kind(a, NOT)) return psl_node_get_left(a);
  return psl_new_node(nodemgr, NOT, a, Nil);
}

// A new AND node is built only when no rule applies; otherwise an operand or a constant is
// returned, so callers must not expect the result to have the AND operator. For example, a with 1
// gives a, and a with NOT a gives false.
PslNode_ptr Psl_make_and(NodeMgr_ptr nodemgr, PslNode_ptr a, PslNode_ptr b) {
  if (a == b) return b;
  if (complementary(a, b)) return psl_node_make_false(nodemgr);
  if (is_true(a)) return b;
  if (is_false(a)) return psl_node_make_false(nodemgr);
  if (is_true(b)) return a;
  if (is_false(b)) return psl_node_make_false(nodemgr);
  return psl_new_node(nodemgr, AND, a, b);
}

// The dual of Psl_make_and: true absorbs the other operand and false disappears.
PslNode_ptr Psl_make_or(NodeMgr_ptr nodemgr, PslNode_ptr a, PslNode_ptr b) {
  if (a == b) return b;
  if (complementary(a, b)) return psl_node_make_true(nodemgr);
  if (is_true(a)) return psl_node_make_true(nodemgr);
  if (is_false(a)) return b;
  if (is_true(b)) return psl_node_make_true(nodemgr);
  if (is_false(b)) return a;
  return psl_new_node(nodemgr, OR, a, b);
}

PslNode_ptr Psl_make_imply(NodeMgr_ptr nodemgr, PslNode_ptr a, PslNode_ptr b) {
  if (a == b) return psl_node_make_true(nodemgr);
  // Both complementary cases reduce to the consequent: NOT b implies b is b, and a implies NOT a
  // is NOT a.
  if (complementary(a, b)) return b;
  if (is_true(a)) return b;
  if (is_true(b) || is_false(a)) return psl_node_make_true(nodemgr);
  // Implying false is negation, so an antecedent NOT x gives x.
  if (is_false(b)) return structure_is_kind(a, NOT) ? psl_node_get_left(a) : Psl_make_not(nodemgr, a);
  return psl_new_node(nodemgr, IMPLIES, a, b);
}

PslNode_ptr Psl_make_imply_or_and(NodeMgr_ptr nodemgr, int op, PslNode_ptr a, PslNode_ptr b) {
  // The operator is not checked further: everything except IMPLIES, OR included, builds a
  // conjunction.
  return op == IMPLIES ? Psl_make_imply(nodemgr, a, b) : Psl_make_and(nodemgr, a, b);
}

bool PslNode_print(std::FILE* file, MasterPrinter_ptr printer, PslNode_ptr node) {
  // The printer works on core nodes, so the PSL node is converted first.
  return print_node(printer, file, PslNode_convert_to_node_ptr(node));
}
