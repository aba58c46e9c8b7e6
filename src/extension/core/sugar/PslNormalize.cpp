// PSL negation normal form and the normalisation of PSL formulas over fresh
// variables.
//
// W is the weak until ((a U b) | G a, as the PSL-to-LTL conversion reads
// it), not the release V: its negation is (not b) until! (not a and not b)
// and its normal form (a U b) | G a.
#include "extension/core/sugar/PslNormalize.h"

#include <atomic>
#include <map>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/sugar/SereRewrite.h"
#include "extension/core/sugar/SugarDuz.h"

namespace {

// Nil is accepted and matches no kind, so a caller can test an operand without checking it first.
bool psl_normalize_is_kind(node_ptr f, int kind) { return f != Nil && node_get_type(f) == kind; }

// The old list is released without an element destructor, so the nodes in it survive. The identity
// test matters: setting a record's own list again would otherwise destroy the list being kept.
lsList replace(lsList old, lsList fresh) {
  if (old != nullptr && old != fresh) lsDestroy(old, nullptr);
  return fresh;
}

// The counter of the fresh variables: one per process, never reset, so
// that no two normalisations of a run share a name.
std::atomic<unsigned> fresh_counter{0};

}  // namespace

// ---------------------------------------------------------------- the record

normalized_psl_ptr normalized_psl_create() {
  auto self = new normalized_psl;
  self->ltl = Nil;
  // The three lists start empty rather than null, because the add functions append to them without
  // a check.
  self->ltls = lsCreate();
  self->psl = lsCreate();
  self->new_symbols = lsCreate();
  return self;
}

void normalized_psl_destroy(normalized_psl_ptr self) {
  if (self == nullptr) return;
  lsDestroy(self->ltls, nullptr);
  lsDestroy(self->psl, nullptr);
  lsDestroy(self->new_symbols, nullptr);
  delete self;
}

void normalized_psl_set_ltl(normalized_psl_ptr self, node_ptr ltl) { self->ltl = ltl; }
node_ptr normalized_psl_get_ltl(normalized_psl_ptr self) { return self == nullptr ? Nil : self->ltl; }
// The record takes the list over and destroys the one it held, so a pointer obtained earlier from
// the getter dangles unless it is the same list.
void normalized_psl_set_ltls(normalized_psl_ptr self, lsList ltls) { self->ltls = replace(self->ltls, ltls); }
void normalized_psl_add_ltls(normalized_psl_ptr self, node_ptr ltl) { lsNewEnd(self->ltls, ltl, nullptr); }
// This hands out the record's own list, not a copy; it lives until the setter replaces it or the
// record is destroyed.
lsList normalized_psl_get_ltls(normalized_psl_ptr self) { return self == nullptr ? nullptr : self->ltls; }
void normalized_psl_set_psl(normalized_psl_ptr self, lsList psl) { self->psl = replace(self->psl, psl); }
void normalized_psl_add_psl(normalized_psl_ptr self, PslNode_ptr psl) { lsNewEnd(self->psl, psl, nullptr); }
lsList normalized_psl_get_psl(normalized_psl_ptr self) { return self == nullptr ? nullptr : self->psl; }
void normalized_psl_set_new_symbols(normalized_psl_ptr self, lsList symbols) {
  self->new_symbols = replace(self->new_symbols, symbols);
}
void normalized_psl_add_new_symbol(normalized_psl_ptr self, node_ptr symbol) {
  lsNewEnd(self->new_symbols, symbol, nullptr);
}
lsList normalized_psl_get_new_symbols(normalized_psl_ptr self) { return self == nullptr ? nullptr : self->new_symbols; }

// ---------------------------------------------------------------- conversions

node_ptr psl_conv_new_node(NodeMgr_ptr nm, int conversion, int kind, node_ptr left, node_ptr right) {
  MarvoEnv_ptr env = NodeMgr_get_environment(nm);
  if (conversion == PSL2SMV) {
    // A negative answer means the kind has no core counterpart. It has to be caught before the
    // node is built, since the number would otherwise become the kind of a core node.
    const int core = psl_conv_op(env, PSL2SMV, kind);
    if (core < 0) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "psl_conv_new_node: no core operator for \"%d\"\n", kind);
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "PSL operator without a core operator");
    }
    return NodeMgr_find_node(nm, core, left, right);
  }
  if (conversion == PSL2PSL) return psl_new_node(nm, psl_conv_op(env, PSL2PSL, kind), left, right);
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "psl_conv_new_node: undefined type %d\n", conversion);
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "undefined PSL conversion");
}

node_ptr PslNormalize_fmcad_make_new_variable(MarvoEnv_ptr env) {
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
  // The symbol table is optional: without one, the first candidate name is taken unchecked.
  SymbTable_ptr st = MarvoEnv_has_value(env, ENV_SYMB_TABLE) ? MarvoEnv_get_symb_table(env) : nullptr;
  for (;;) {
    // Each attempt uses up a number, including the rejected ones. If _PN_0 is declared in the
    // model, the next round tries _PN_1, and _PN_0 is not tried again.
    const std::string name = "_PN_" + std::to_string(fresh_counter++);
    node_ptr atom =
        NodeMgr_find_node(nm, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name.c_str())), Nil);
    // A name the model uses already would capture the user's variable.
    if (st != nullptr && sugar_name_is_declared(st, atom)) continue;
    return atom;
  }
}

// ---------------------------------------------------------------- negation normal form

namespace {

// Two mutually recursive walks: pos rewrites a formula in place of itself, neg rewrites its
// negation, and each hands over to the other where the polarity flips. Negation thus ends up on
// identifiers, constants and comparisons, or turns into the dual operator on the way down.
class Nnf {
 public:
  explicit Nnf(NodeMgr_ptr nm) : nm_(nm) {}

  PslNode_ptr pos(PslNode_ptr f) {
    if (f == Nil || psl_node_is_leaf(f) || psl_node_is_id(f)) return f;
    PslNode_ptr a = psl_node_get_left(f), b = psl_node_get_right(f);
    const int k = psl_node_get_op(f);
    switch (k) {
      case IMPLIES:
        return mk(OR, neg(a), pos(b));
      case IFF:
        // The inner NOT nodes are raw, and the outer pos calls push them inwards. Both operands
        // are walked twice, once per polarity, so the work doubles with each level of nested IFF.
        return mk(AND, pos(mk(OR, mk(NOT, a), b)), pos(mk(OR, a, mk(NOT, b))));
      case PSL_ALWAYS:
      case PSL_EVENTUALLY_S:
      case OP_GLOBAL:
      case OP_FUTURE:
        // A SERE directly under a temporal operator is turned into a property first: always {r}
        // becomes always ({r} <>-> TRUE).
        if (psl_node_is_sere(a)) return mk(k, matched(a), Nil);
        return mk(k, pos(a), pos(b));
      case PSL_NEVER:
        // For a SERE operand neg gives a suffix implication, so never {r} becomes always ({r} |->
        // FALSE).
        return mk(PSL_ALWAYS, neg(a), Nil);
      case PSL_SUFFIX_OVERLAP:
      case PSL_SUFFIX_DIAMOND: {
        PslNode_ptr c = psl_node_suffix_implication_get_consequence(f);
        // Only the consequence is normalised; the premise is carried over untouched.
        return suffix(k, psl_node_suffix_implication_get_premise(f), psl_node_is_sere(c) ? matched(pos(c)) : pos(c));
      }
      case PSL_SUFFIX_NEXT:
        // {r} |=> φ keeps its premise and its strength.
        return mk(
            k,
            mk(COLON, psl_node_suffix_implication_get_premise(f), pos(psl_node_suffix_implication_get_consequence(f))),
            b);
      case NOT:
      case PSL_TILDE:
        return neg(a);
      default:
        return mk(k, pos(a), pos(b));
    }
  }

  // The negation normal form of not f.
  PslNode_ptr neg(PslNode_ptr f) {
    // Constants are not folded: the negation of FALSE stays the node NOT FALSE. The normaliser
    // below recognises that shape as true when it meets it as a consequence.
    if (f == Nil || psl_node_is_id(f) || psl_normalize_is_kind(f, TRUE) || psl_normalize_is_kind(f, FALSE))
      return mk(NOT, f, Nil);
    PslNode_ptr a = psl_node_get_left(f), b = psl_node_get_right(f);
    const int k = psl_node_get_op(f);
    // The negation of a SERE is that no match starts here, {r} |-> FALSE. The test comes before
    // the switch so that the SERE's top operator is not negated piece by piece.
    if (psl_node_is_sere(f)) return suffix(PSL_SUFFIX_OVERLAP, f, psl_node_make_false(nm_));
    switch (k) {
      case IMPLIES:
        return mk(AND, pos(a), neg(b));
      case IFF:
        // Exactly one side holds: (a and not b) or (not a and b), with the raw NOT nodes again
        // resolved by pos.
        return mk(OR, pos(mk(AND, a, mk(NOT, b))), pos(mk(AND, mk(NOT, a), b)));
      case OR:
        return mk(AND, neg(a), neg(b));
      case AND:
        return mk(OR, neg(a), neg(b));
      case NOT:
      case PSL_TILDE:
        return pos(a);
      case UNTIL:
      case PSL_UNTIL_S:
        // Until and release are duals: not (a until b) is (not a) releases (not b), and the next
        // case goes the other way with the strong until.
        return mk(RELEASES, neg(a), neg(b));
      case RELEASES:
        return mk(PSL_UNTIL_S, neg(a), neg(b));
      case PSL_W:
        return mk(PSL_UNTIL_S, neg(b), mk(AND, neg(a), neg(b)));
      case OP_NEXT:
      case PSL_NEXT_S:
      case PSL_NEXT:
      case PSL_X_S:
      case PSL_X:
        // Next is its own dual, so the operator stays and the right operand b is passed on
        // unnegated.
        return mk(k, neg(a), b);
      case OP_GLOBAL:
      case PSL_ALWAYS:
        return mk(PSL_EVENTUALLY_S, neg(a), Nil);
      case OP_FUTURE:
      case PSL_EVENTUALLY_S:
        return mk(PSL_ALWAYS, neg(a), Nil);
      case EQUAL:
      case NOTEQUAL:
        // The operands of a comparison are terms, not formulas, so the walk stops here and the
        // comparison is negated as a whole.
        return mk(NOT, f, Nil);
      case PSL_SUFFIX_OVERLAP:
      case PSL_SUFFIX_DIAMOND: {
        PslNode_ptr c = psl_node_suffix_implication_get_consequence(f);
        if (psl_node_is_sere(c)) c = matched(c);
        // The two suffix operators are duals over the same premise: not ({r} |-> p) is {r} <>->
        // (not p), and not ({r} <>-> p) is {r} |-> (not p).
        return suffix(k == PSL_SUFFIX_OVERLAP ? PSL_SUFFIX_DIAMOND : PSL_SUFFIX_OVERLAP,
                      psl_node_suffix_implication_get_premise(f), neg(c));
      }
      case PSL_NEVER:
        // Going through pos rather than returning the operand directly lets a SERE under never be
        // turned into a property.
        return pos(mk(PSL_EVENTUALLY_S, a, Nil));
      // Kinds without a rule above, such as PSL_SUFFIX_NEXT, PSL_UNTIL and the PSL_BEFORE family,
      // are reported by number and end in an exit with status 1.
      default: {
        MarvoEnv_ptr env = NodeMgr_get_environment(nm_);
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "PslNNF: operator type not supported \"%d\"\n", k);
        ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
      }
    }
  }

 private:
  PslNode_ptr mk(int kind, PslNode_ptr l, PslNode_ptr r = Nil) { return psl_new_node(nm_, kind, l, r); }

  // The strong suffix implication of the operator over (premise, consequence).
  PslNode_ptr suffix(int kind, PslNode_ptr premise, PslNode_ptr consequence) {
    // The left child pairs premise and consequence under COLON. The childless NOT on the right is
    // a mark for the strength, not a negation.
    return mk(kind, mk(COLON, premise, consequence), mk(NOT, Nil, Nil));
  }

  // A SERE as a property: some match starts here, {r} <>-> TRUE.
  PslNode_ptr matched(PslNode_ptr r) { return suffix(PSL_SUFFIX_DIAMOND, r, psl_node_make_true(nm_)); }

  NodeMgr_ptr nm_;
};

}  // namespace

PslNode_ptr PslNNF(NodeMgr_ptr nm, PslNode_ptr formula) { return Nnf(nm).pos(formula); }

// ---------------------------------------------------------------- normalisation

namespace {

// Translates a PSL formula bottom-up into core LTL. Suffix implications have no direct core form,
// so each is replaced by a fresh variable, and the constraints that tie the variables to their
// meaning are collected in out_. The returned formula is therefore meaningful only together with
// the lists of that record.
class Normalizer {
 public:
  Normalizer(MarvoEnv_ptr env, normalized_psl_ptr out) : env_(env), nm_(MarvoEnv_get_node_mgr(env)), out_(out) {}

  node_ptr run(PslNode_ptr q) {
    if (q == Nil) return Nil;
    if (psl_node_is_id(q)) return PslNode_convert_id(env_, q, PSL2SMV);
    if (psl_node_is_leaf(q)) return psl_conv_new_node(nm_, PSL2SMV, psl_node_get_op(q), car(q), cdr(q));
    if (psl_node_is_sere(q)) return core(TRUE, Nil, Nil);
    const int k = psl_node_get_op(q);
    if (k == PSL_SUFFIX_OVERLAP && psl_node_is_sere(psl_node_suffix_implication_get_consequence(q))) {
      PslNode_ptr s = psl_node_suffix_implication_get_consequence(q);
      // A SERE consequence is wrapped as a property, {r} |-> ({s} <>-> TRUE), so the inner part
      // gets a variable of its own. Since q is replaced, the variable of the outer formula is
      // keyed by the rewritten node, while k still fits it.
      q = suffix(PSL_SUFFIX_OVERLAP, psl_node_suffix_implication_get_premise(q),
                 suffix(PSL_SUFFIX_DIAMOND, s, psl_node_make_true(nm_)));
    }
    if (k == PSL_SUFFIX_OVERLAP || k == PSL_SUFFIX_DIAMOND) {
      // The consequence goes first because its core form is needed to define the variable. The
      // premise is walked too, but its result is dropped: the original SERE goes into the
      // definition.
      node_ptr c = run(psl_node_suffix_implication_get_consequence(q));
      run(psl_node_suffix_implication_get_premise(q));
      return suffix_variable(q, k, c);
    }
    // The next operators with a count: the count is no operand.
    if (k == PSL_X_S || k == PSL_X || k == PSL_NEXT_S || k == PSL_NEXT) {
      node_ptr a = run(psl_node_extended_next_get_expr(q));
      PslNode_ptr when = psl_node_extended_next_get_when(q);
      long n = 1;
      if (when != Nil) {
        // The count must be a number literal, as it is unrolled here: a count of 3 gives X X X a,
        // no count gives X a, and a count of 0 gives a itself.
        if (!psl_node_is_number(when)) unsupported(k);
        n = psl_node_number_get_value(when);
      }
      for (long i = 0; i < n; ++i) a = core(OP_NEXT, a, Nil);
      return a;
    }
    // The right operand is translated before the left, which fixes the order in which fresh
    // variables are numbered and listed.
    node_ptr c = run(psl_node_get_right(q));
    node_ptr p = run(psl_node_get_left(q));
    switch (k) {
      case PSL_NEVER:
        return core(OP_GLOBAL, core(NOT, p, Nil), Nil);
      case RELEASES:
        // Release is expressed through until by duality: not ((not p) U (not c)).
        return core(NOT, core(UNTIL, core(NOT, p, Nil), core(NOT, c, Nil)), Nil);
      case PSL_UNTIL:
      case PSL_W:
        return core(OR, core(UNTIL, p, c), core(OP_GLOBAL, p, Nil));
      case PSL_UNTIL_SU:
      case PSL_UNTIL_U: {
        // The overlapping variants want p to hold still at the moment c arrives, hence p U (p and
        // c). The weak one also accepts p holding for ever.
        node_ptr strong = core(UNTIL, p, core(AND, p, c));
        return k == PSL_UNTIL_SU ? strong : core(OR, strong, core(OP_GLOBAL, p, Nil));
      }
      case PSL_BEFORE_S:
      case PSL_BEFORE:
      case PSL_BEFORE_SU:
      case PSL_BEFORE_U: {
        node_ptr not_c = core(NOT, c, Nil);
        const bool overlap = k == PSL_BEFORE_SU || k == PSL_BEFORE_U;
        // p before c means no c until p comes. Without overlap, p must come while c is still
        // false, (not c) U (p and not c); with overlap both may come together, (not c) U p. The
        // weak forms also accept c not occurring at all.
        node_ptr strong = core(UNTIL, not_c, overlap ? p : core(AND, p, not_c));
        return k == PSL_BEFORE_S || k == PSL_BEFORE_SU ? strong : core(OR, strong, core(OP_GLOBAL, not_c, Nil));
      }
      default: {
        const int kind = psl_conv_op(env_, PSL2SMV, k);
        if (kind < 0) unsupported(k);
        return core(kind, p, c);
      }
    }
  }

 private:
  node_ptr core(int kind, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm_, kind, l, r); }
  PslNode_ptr suffix(int kind, PslNode_ptr premise, PslNode_ptr consequence) {
    return psl_new_node(nm_, kind, psl_new_node(nm_, COLON, premise, consequence), psl_new_node(nm_, NOT, Nil, Nil));
  }

  [[noreturn]] void unsupported(int k) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "PslNormalize_fmcad: operator type not supported \"%d\"\n", k);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s", "");
  }

  // The memo belongs to the environment, so a key met in a later normalisation gets its old
  // variable back instead of a new one.
  node_ptr memo_or_new(node_ptr key) {
    node_ptr v = replace_var_normalize_memoized(env_, key);
    if (v == Nil) {
      v = PslNormalize_fmcad_make_new_variable(env_);
      replace_var_normalize_memoize(env_, key, v);
    }
    return v;
  }

  // With an unused counter and memo, {r} |-> p first gets _PN_0 with G (_PN_0 -> p) in the LTL
  // list, then _PN_1 with always (_PN_1 -> ({r} |-> _PN_0)) in the PSL list, and _PN_1 is
  // returned. The definitions are one-way: a true variable forces its formula, a false one says
  // nothing, so the replacement suits positive positions only.
  node_ptr suffix_variable(PslNode_ptr q, int k, node_ptr c) {
    auto known = suffixes_.find(q);
    // A repeated suffix implication shares its variable and must not add the definition a second
    // time.
    if (known != suffixes_.end()) return known->second;
    node_ptr m = Nil;
    // A consequence that is TRUE or NOT FALSE needs no variable; m stays Nil and TRUE is used in
    // the definition below.
    if (!(psl_normalize_is_kind(c, TRUE) || (psl_normalize_is_kind(c, NOT) && psl_normalize_is_kind(car(c), FALSE)))) {
      auto local = consequences_.find(c);
      if (local != consequences_.end()) {
        m = local->second;
      } else {
        m = memo_or_new(c);
        normalized_psl_add_ltls(out_, core(OP_GLOBAL, core(IMPLIES, m, c), Nil));
        normalized_psl_add_new_symbol(out_, m);
        consequences_[c] = m;
      }
    }
    node_ptr v = memo_or_new(q);
    normalized_psl_add_new_symbol(out_, v);
    suffixes_[q] = v;
    PslNode_ptr m3 = m == Nil ? psl_node_make_true(nm_) : PslNode_convert_id(env_, m, PSL2PSL);
    PslNode_ptr s = suffix(k, psl_node_suffix_implication_get_premise(q), m3);
    normalized_psl_add_psl(
        out_, psl_new_node(nm_, PSL_ALWAYS, psl_new_node(nm_, IMPLIES, PslNode_convert_id(env_, v, PSL2PSL), s), Nil));
    return v;
  }

  MarvoEnv_ptr env_;
  NodeMgr_ptr nm_;
  normalized_psl_ptr out_;
  // These maps last for one run, unlike the memo. A variable may already be known to the
  // environment, yet its definition and symbol must still enter this record once.
  std::map<node_ptr, node_ptr> suffixes_, consequences_;
};

}  // namespace

// A Nil formula gives a null result, not an empty record. Otherwise the caller owns the record and
// releases it with normalized_psl_destroy. The formula is taken as it stands; PslNNF is not
// applied here.
normalized_psl_ptr PslNormalize_fmcad(MarvoEnv_ptr env, PslNode_ptr formula) {
  if (formula == Nil) return nullptr;
  normalized_psl_ptr out = normalized_psl_create();
  // A report in the middle leaves no record behind.
  struct Guard {
    normalized_psl_ptr p;
    ~Guard() { normalized_psl_destroy(p); }
  } guard{out};
  normalized_psl_set_ltl(out, Normalizer(env, out).run(formula));
  // Disarms the guard once the record is complete; its destructor still runs, but destroying null
  // does nothing.
  guard.p = nullptr;
  return out;
}
