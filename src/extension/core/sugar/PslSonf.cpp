// SONF rewriting and the two SONF model writers.
//
// A suffix property always(b -> {r} op c) is broken down along r: a
// fusion or concatenation hands the match over through a fresh variable
// that marks where the first part ended, an or splits the property, a
// single boolean element becomes a plain implication. What is left are
// suffix properties over premises the automata encode directly.
#include "extension/core/sugar/PslSonf.h"

#include <atomic>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/sugar/LtlRewrite.h"
#include "extension/core/sugar/LtlSimplify.h"
#include "extension/core/sugar/PslNormalize.h"
#include "extension/core/sugar/SereRewrite.h"
#include "extension/core/sugar/SugarAutomataList.h"
#include "extension/core/sugar/SugarDuz.h"
#include "extension/core/sugar/SuffixRewrite.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

// Process-wide and never reset: no two rewritings of a run share a name.
std::atomic<unsigned> date_counter{0};
// The number of the last LTL module the normalised writer built.
std::atomic<int> ltl_spec_counter{-1};

// Nil matches no kind, so callers can test a child node without checking it for null first.
bool is_kind(PslNode_ptr e, int kind) { return e != Nil && psl_node_get_op(e) == kind; }

// Peels nested braces: {{p}} gives p. The loop ends on Nil too, because is_kind is false there.
PslNode_ptr strip(PslNode_ptr e) {
  while (is_kind(e, PSL_SERE_BRACES)) e = psl_node_get_left(e);
  return e;
}

// The value is read last, after the count is known to be a number; a count of another kind, such
// as a range, gives false before that.
bool is_empty_repetition(PslNode_ptr m) {
  return psl_node_sere_is_star(m) && psl_node_is_number(psl_node_sere_star_get_count(m)) &&
         psl_node_number_get_value(psl_node_sere_star_get_count(m)) == 0;
}

// Frees a list's cells (not its items) on every way out.
struct ListGuard {
  // May be null, in which case nothing is freed. The guard must not be copied, or two destructors
  // would destroy the same list.
  lsList l;
  ~ListGuard() {
    if (l != nullptr) lsDestroy(l, nullptr);
  }
};

// Copies the item pointers in list order; a null list gives an empty vector. The copy is a
// snapshot, so items appended to the list later do not show up in it. T has to be a pointer type,
// as each item is cast from the list's generic pointer.
template <typename T>
std::vector<T> items(lsList list) {
  std::vector<T> out;
  if (list == nullptr) return out;
  lsGen gen = lsStart(list);
  lsGeneric data;
  while (lsNext(gen, &data, nullptr) == LS_OK) out.push_back(static_cast<T>(data));
  lsFinish(gen);
  return out;
}

// Rewrites one formula by recursion on the premise. run picks the case for the outermost operator
// of the premise and builds smaller properties, which go back through run by way of rw until no
// case fits. The variables used on the way are collected in the caller's list.
class SonfRewriter {
 public:
  SonfRewriter(MarvoEnv_ptr env, lsList vars) : env_(env), nm_(MarvoEnv_get_node_mgr(env)), vars_(vars) {}

  // Returns an equivalent demand over extra variables and sets *changed, or returns q itself with
  // *changed false. For b -> {p;q} |-> c with p and q boolean, case 3 yields always(sv -> X! w),
  // and case 1 turns the two remaining properties into always(b -> (p -> sv)) and always(w -> (q
  // -> c)). The result has no suffix operator left, so a second call reports no change.
  PslNode_ptr run(PslNode_ptr q, bool* changed) {
    *changed = false;
    if (q == Nil || psl_node_is_leaf(q) || psl_node_is_id(q)) return q;
    OptsHandler_ptr opts = OptsHandler_get_instance(env_);
    if (opt_verbose_level_gt(opts, 2)) {
      Logger_ptr logger = MarvoEnv_get_logger(env_);
      Logger_log(logger, "--- %s: rewriting formula ", "PSL_sonf_rewrite_1");
      Logger_nlog(logger, MarvoEnv_get_wff_printer(env_), "%N", q);
      Logger_log(logger, "\n");
    }
    // Each side needs a flag of its own: run clears the flag on entry, so a shared one would lose
    // a change made on the left.
    if (is_kind(q, AND)) {
      bool ca = false, cb = false;
      PslNode_ptr a = run(psl_node_get_left(q), &ca);
      PslNode_ptr b = run(psl_node_get_right(q), &cb);
      *changed = ca || cb;
      return Psl_make_and(nm_, a, b);
    }
    // Everything that is not always(b -> {r} op c) with propositional b and c comes back
    // untouched, plain LTL conjuncts from earlier rounds included.
    if (!psl_node_is_sonf_property(q)) return q;
    PslNode_ptr imp = psl_node_get_left(q);
    PslNode_ptr b = psl_node_get_left(imp);
    PslNode_ptr s = psl_node_get_right(imp);
    const int op = psl_node_get_op(s);
    // The shape test above lets |=> through, so it is refused here. The cases below tell <>-> from
    // |-> by the diamond flag alone and would treat |=> as |->.
    if (op == PSL_SUFFIX_NEXT) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "%s: Unexpected suffix operator |=> \n",
                            "PSL_sonf_rewrite_1");
      error_unreachable_code();
    }
    const bool diamond = op == PSL_SUFFIX_DIAMOND;
    PslNode_ptr m = psl_node_suffix_implication_get_premise(s);
    PslNode_ptr c = psl_node_suffix_implication_get_consequence(s);
    *changed = true;
    // 1. A single boolean element: the match is the letter itself.
    if (psl_node_sere_is_propositional(m)) {
      // |-> asks for c if the letter matches, <>-> asks for the match as well. With premise p,
      // always(b -> (p -> c)) against always(b -> (p & c)).
      PslNode_ptr e = strip(m);
      return always(b, diamond ? Psl_make_and(nm_, e, c) : Psl_make_imply(nm_, e, c));
    }
    // 2. Fusion: the second part starts on the letter where the first ended.
    if (is_kind(m, PSL_SERE_FUSION)) {
      // For {r:s} |-> c this gives always(b -> {r} |-> u) and always(u -> {s} |-> c). The
      // implications run one way: u may also hold where no match of r ends, but that only adds
      // obligations, so a path that meets the original property can still choose a fitting u.
      PslNode_ptr u = var(q, 0);
      return Psl_make_and(nm_, rw(always(b, suffix(op, psl_node_get_left(m), u))),
                          rw(always(u, suffix(op, psl_node_get_right(m), c))));
    }
    // 3. Concatenation: the second part starts on the letter after.
    if (is_kind(m, PSL_SERE_CONCAT) && !psl_sere_contain_empty(psl_node_get_left(m)) &&
        !psl_sere_contain_empty(psl_node_get_right(m))) {
      // sv marks the last letter of the left match, w the letter after it. With {p;q} |-> c, b at
      // letter 0 and p at 0 force sv at 0 and w at 1; q at 1 then forces c at 1. Both parts must
      // exclude the empty word: an empty left match would start the right part on b's own letter,
      // and an empty right match would ask for c at sv's letter, and neither is expressed here.
      PslNode_ptr sv = var(q, 1);
      PslNode_ptr w = var(q, 2);
      return Psl_make_and(nm_, always(sv, psl_new_node(nm_, PSL_X_S, w, Nil)),
                          Psl_make_and(nm_, rw(always(b, suffix(op, psl_node_get_left(m), sv))),
                                       rw(always(w, suffix(op, psl_node_get_right(m), c)))));
    }
    // 4. Or: some (<>->) or every (|->) alternative.
    if (psl_node_sere_is_or(strip(m))) {
      PslNode_ptr r1 = psl_node_sere_compound_get_left(strip(m));
      PslNode_ptr r2 = psl_node_sere_compound_get_right(strip(m));
      PslNode_ptr sv = var(q, 1);
      PslNode_ptr t = var(q, 2);
      if (diamond) {
        // A disjunction under always cannot be split into two properties, so sv and t record which
        // alternative is chosen at the letter where b holds. The chosen one then has to match from
        // that same letter.
        return Psl_make_and(nm_, always(b, Psl_make_or(nm_, sv, t)),
                            Psl_make_and(nm_, rw(always(sv, suffix(op, r1, c))), rw(always(t, suffix(op, r2, c)))));
      }
      // |-> speaks about all matches of either alternative, so the property is simply the
      // conjunction of both, each under the same b.
      return Psl_make_and(nm_, rw(always(b, suffix(op, r1, c))), rw(always(b, suffix(op, r2, c))));
    }
    // 5 and 6. Repetitions under |-> (the empty match of s[*] does not
    // count, so s[*] and s[+] ask the same): u marks the end of every
    // chain of matches of s, and the next match of the chain starts on the
    // letter after u, through w. Under <>-> the chain must end somewhere,
    // which no variable can say: the automaton of the premise keeps it.
    if (!diamond && repetition_chain(m)) {
      // Trace for {p[*]} |-> c with b at letter 0 and p at letters 0 and 1: the first match puts u
      // at 0, so w holds at 1; p at 1 puts u there too, so w holds at 2, where p fails and the
      // chain stops. c is then required at 0 and 1, the ends of the chains p and p;p.
      PslNode_ptr r = strip(psl_node_sere_repeated_get_expr(m));
      PslNode_ptr u = var(q, 1);
      PslNode_ptr w = var(q, 2);
      PslNode_ptr d1 = rw(always(b, suffix(op, r, u)));
      PslNode_ptr d2 =
          Psl_make_and(nm_, always(u, psl_new_node(nm_, PSL_X_S, w, Nil)), rw(always(w, suffix(op, r, u))));
      return Psl_make_and(nm_, always(u, c), Psl_make_and(nm_, d1, d2));
    }
    // 7. [*0] matches the empty word alone, which a suffix operator ignores.
    if (is_empty_repetition(m)) {
      // <>-> demands a match that cannot exist, so b may not hold on any letter. |-> has nothing
      // to check and becomes TRUE, which PSL_sonf_extract_sonf_ltl drops.
      return diamond ? psl_new_node(nm_, PSL_ALWAYS, Psl_make_not(nm_, b), Nil) : psl_node_make_true(nm_);
    }
    *changed = false;
    // No case fits, for example a concatenation with a part that may be empty, or <>-> over s[*].
    // The flag, set before the cases, is taken back so that the callers' loops end, and the
    // premise is left whole for its automaton.
    return q;
  }

 private:
  // The inner flag is dropped on purpose: the case that calls rw has already reported a change for
  // the whole property.
  PslNode_ptr rw(PslNode_ptr f) {
    bool c = false;
    return run(f, &c);
  }
  // When y is a suffix expression with a propositional consequence and x is propositional, the
  // result has the shape psl_node_is_sonf_property accepts, which lets rw work on it.
  PslNode_ptr always(PslNode_ptr x, PslNode_ptr y) {
    return psl_new_node(nm_, PSL_ALWAYS, Psl_make_imply(nm_, x, y), Nil);
  }
  // The strong suffix implication of op over (r, y).
  PslNode_ptr suffix(int op, PslNode_ptr r, PslNode_ptr y) {
    return psl_new_node(nm_, op, psl_new_node(nm_, COLON, r, y), psl_new_node(nm_, NOT, Nil, Nil));
  }
  // s[+] or s[*] without count over an s that never matches the empty word.
  static bool repetition_chain(PslNode_ptr m) {
    // A counted repetition is refused because the u/w chain does not count its rounds. The body
    // must not match the empty word, since the chain starts the next round one letter after the
    // last one ended.
    PslNode_ptr r = psl_node_sere_repeated_get_expr(m);
    if (r == Nil || psl_sere_contain_empty(r)) return false;
    if (psl_node_sere_is_plus(m)) return psl_node_sere_repeated_get_count(m) == Nil;
    return psl_node_sere_is_star(m) && psl_node_sere_star_get_count(m) == Nil;
  }
  // The variable of (q, which): q itself for 0, the pair node otherwise.
  PslNode_ptr var(PslNode_ptr q, int which) {
    // The pair is built from hash-consed nodes, so asking again for the same q and number finds
    // the same key and thus the same variable. The number keeps several variables of one property
    // apart; the bare q is the key for fusion.
    node_ptr key =
        which == 0 ? q : NodeMgr_find_node(nm_, GOTO, q, NodeMgr_find_node(nm_, NUMBER, NODE_FROM_INT(which), Nil));
    PslNode_ptr v = sonf_replace_var_normalize_memoized(env_, key);
    if (v == Nil) {
      v = PslNormalize_date_make_new_variable(env_);
      sonf_replace_var_normalize_memoize(env_, key, v);
    }
    // Done on a memo hit as well: the variable may come from an earlier formula, yet the caller of
    // this run still has to declare it. The list takes the core form, while the rewritten property
    // uses the PSL form.
    lsNewEnd(vars_, PslNode_convert_id(env_, v, PSL2SMV), nullptr);
    return v;
  }

  MarvoEnv_ptr env_;
  NodeMgr_ptr nm_;
  // Belongs to the caller; the rewriter appends core ATOMs and does not free it.
  lsList vars_;
};

// Conjoins the list's formulas (left-nested, in order) onto acc.
node_ptr conjoin(NodeMgr_ptr nm, node_ptr acc, const std::vector<node_ptr>& fs) {
  for (node_ptr f : fs) {
    // Only the body takes part in the conjunction; a context wrapper is dropped.
    if (f != Nil && node_get_type(f) == CONTEXT) f = cdr(f);
    // A Nil acc is replaced by the first formula, so no AND with an empty side arises from it: Nil
    // with [a, b] gives a & b. Nil with no formulas stays Nil, which print_sonf reads as having no
    // closing formula.
    acc = acc == Nil ? f : NodeMgr_find_node(nm, AND, acc, f);
  }
  return acc;
}

// Walks backwards because each cons goes in front; the node list ends up in the vector's order. An
// empty vector gives Nil.
node_ptr cons_list(NodeMgr_ptr nm, const std::vector<node_ptr>& v) {
  node_ptr out = Nil;
  for (auto it = v.rbegin(); it != v.rend(); ++it) out = NodeMgr_cons(nm, *it, out);
  return out;
}

// The observers of a shared fairness. The case reads boolean constants:
// the model language takes no 0 and 1 for a boolean condition or value,
// and the module must read back.
void print_observers(MarvoEnv_ptr env, std::FILE* out, lsList records, const char* what) {
  // Replaces one fairness constraint per automaton by a single JUSTICE. Each observer latches RF
  // once its symbol has been seen, RFAll holds when all latches are set, and that clears them.
  // With symbols a and b and clear latches, a at step 1 sets its RF at 2, b at step 3 sets the
  // other at 4; RFAll holds at 4 and both are clear at 5.
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  std::fprintf(out, "\n\n-- OBSERVERS FOR %s FAIRNESSES", what);
  std::fputs("\n", out);
  std::vector<std::string> names;
  for (auto* r : items<Sugar_Automaton_DUZ_ptr>(records)) {
    // A record without such a symbol has nothing to observe and gets no instance.
    if (r == nullptr || r->Rempty_symbol == Nil) continue;
    char* s = sprint_node(printer, r->Rempty_symbol);
    names.emplace_back(s);
    MMfree(s);
  }
  for (const std::string& s : names) std::fprintf(out, "\nVAR MR%s : MR__Rempty__(%s, RFAll);\n", s.c_str(), s.c_str());
  // The leading TRUE is the neutral start of the conjunction, so each name can add its own "&".
  // With no names RFAll is still defined, as TRUE.
  std::fputs("\nDEFINE RFAll := TRUE ", out);
  for (const std::string& s : names) std::fprintf(out, " & MR%s.RF", s.c_str());
  std::fputs(";\n", out);
  if (names.empty()) return;
  std::fputs("\nJUSTICE RFAll\n", out);
  // The order of the case branches matters: the reset by RFAll comes first and wins over a symbol
  // that holds in the same step; the last branch keeps the latch.
  static const char* const kObserver[] = {"\nMODULE MR__Rempty__(__Rempty__i, RFAll)\n",
                                          "    VAR\n",
                                          "      RF : boolean;\n",
                                          "    ASSIGN\n",
                                          "      init(RF) := __Rempty__i;\n",
                                          "    next(RF) := case\n",
                                          "      RFAll     : FALSE;\n",
                                          "    __Rempty__i : TRUE;\n",
                                          "    TRUE        : RF;\n",
                                          "    esac;\n"};
  for (const char* line : kObserver) std::fputs(line, out);
}

// The text in colon ends the declaration and has to carry the type, the semicolon and the newline.
// The set stays the caller's to release.
void print_symbols(MarvoEnv_ptr env, std::FILE* out, Set_t atoms, const char* colon) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  for (Set_Iterator_t it = Set_GetFirstIter(atoms); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    std::fputs("VAR ", out);
    print_node(printer, out, static_cast<node_ptr>(Set_GetMember(atoms, it)));
    std::fputs(colon, out);
  }
}

// A propositional formula passes even if it also counts as OBE. On true the message is already
// printed and the caller just returns its failure code.
bool rejected_as_obe(MarvoEnv_ptr env, PslNode_ptr formula, const char* who) {
  if (PslNode_is_propositional(formula) || !PslNode_is_obe(formula)) return false;
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s: formula cannot be OBE\n", who);
  return true;
}

// The negation goes below the context, CONTEXT(m, p) to CONTEXT(m, !p), so the context stays
// outermost, where later steps look for it.
PslNode_ptr negated_body(NodeMgr_ptr nm, PslNode_ptr v) {
  if (is_kind(v, CONTEXT))
    return PslNode_new_context(nm, psl_node_get_left(v), Psl_make_not(nm, psl_node_get_right(v)));
  return Psl_make_not(nm, v);
}

}  // namespace

// ---------------------------------------------------------------- rewriting

PslNode_ptr PslNormalize_date_make_new_variable(MarvoEnv_ptr env) {
  // Without a symbol table the names cannot be checked against the model, and the first number
  // drawn is taken.
  SymbTable_ptr st = MarvoEnv_has_value(env, ENV_SYMB_TABLE) ? MarvoEnv_get_symb_table(env) : nullptr;
  for (;;) {
    // Each attempt uses up a number, refused ones too: if the first name, ending in P1, is
    // declared, the result ends in P2. The atomic increment gives concurrent callers different
    // numbers.
    const std::string name = "__date07_P" + std::to_string(++date_counter);
    node_ptr atom = sym_intern(env, name.c_str());
    // A model variable of that name would be captured by the property.
    if (st != nullptr && sugar_name_is_declared(st, atom)) continue;
    return PslNode_convert_id(env, atom, PSL2PSL);
  }
}

// Accepts always(b -> {r} |-> c) but not always(b -> {r} |-> X c), whose consequence is temporal.
// The kinds are tested from the outside in, so each child is read only once its parent is known to
// have it. The suffix operator itself is not restricted here.
bool psl_node_is_sonf_property(PslNode_ptr f) {
  if (!is_kind(f, OP_GLOBAL) && !is_kind(f, PSL_ALWAYS)) return false;
  PslNode_ptr imp = psl_node_get_left(f);
  if (!is_kind(imp, IMPLIES) || !PslNode_is_propositional(psl_node_get_left(imp))) return false;
  PslNode_ptr s = psl_node_get_right(imp);
  return psl_node_is_suffix_expression(s) && PslNode_is_propositional(psl_node_suffix_implication_get_consequence(s));
}

// changed must not be null, as it is written on every call. Callers repeat the call on the result
// until it reports false.
PslNode_ptr PSL_sonf_rewrite_1(MarvoEnv_ptr env, PslNode_ptr formula, lsList new_vars, bool* changed) {
  return SonfRewriter(env, new_vars).run(formula, changed);
}

// Sorts the conjuncts of a fully rewritten property into two lists, left to right: suffix
// properties stay PSL nodes for the automata, the other always formulas are converted to core LTL.
// The suffix test has to come first, since such a property is an always formula as well and would
// otherwise land among the LTL formulas.
void PSL_sonf_extract_sonf_ltl(MarvoEnv_ptr env, PslNode_ptr p, lsList ltls, lsList sonfs) {
  if (p == Nil) return;
  if (psl_node_is_sonf_property(p)) {
    lsNewEnd(sonfs, p, nullptr);
  } else if (is_kind(p, AND)) {
    PSL_sonf_extract_sonf_ltl(env, psl_node_get_left(p), ltls, sonfs);
    PSL_sonf_extract_sonf_ltl(env, psl_node_get_right(p), ltls, sonfs);
  } else if (is_kind(p, OP_GLOBAL) || is_kind(p, PSL_ALWAYS)) {
    lsNewEnd(ltls, PslNode_pslltl2ltl(env, p, PSL2SMV), nullptr);
  } else if (is_kind(p, TRUE)) {
    // An obligation the rewriting discharged ({r}[*0] |-> c) asks nothing.
  } else {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "--- %s: unexpected PSL operator %d \n",
                          "PSL_sonf_extract_sonf_ltl", psl_node_get_op(p));
    error_unreachable_code();
  }
}

// Collects identifiers in core form. An array reference or qualified name is taken whole and not
// descended into, so m.x counts as one symbol and not as m and x. The caller releases the returned
// set.
Set_t psl_SONFextract_atoms_date07(MarvoEnv_ptr env, PslNode_ptr p) {
  if (p == Nil) return Set_MakeEmpty();
  if (is_kind(p, ARRAY) || is_kind(p, ATOM)) return Set_MakeSingleton(PslNode_convert_id(env, p, PSL2SMV));
  if (psl_node_is_leaf(p) || is_kind(p, DOT) || is_kind(p, NUMBER)) {
    // A qualified name is an identifier too.
    if (is_kind(p, DOT)) return Set_MakeSingleton(PslNode_convert_id(env, p, PSL2SMV));
    return Set_MakeEmpty();
  }
  Set_t l = psl_SONFextract_atoms_date07(env, psl_node_get_left(p));
  Set_t r = psl_SONFextract_atoms_date07(env, psl_node_get_right(p));
  Set_t u = Set_Union(l, r);
  Set_ReleaseSet(r);
  return u;
}

Set_t psl_SONFextract_atoms(MarvoEnv_ptr env, PslNode_ptr f) { return psl_SONFextract_atoms_date07(env, f); }

// ---------------------------------------------------------------- the SONF layout

namespace {

// The SONF layout in env; the premises' automata come from the core
// package (over encoding) when encoding is given.
int print_sonf_date(MarvoEnv_ptr env, BaseEnc_ptr encoding, PslNode_ptr formula, int negate, int print_main,
                    int shared_fairness, int list_mode) {
  // Prepares the formula, splits it into LTL and suffix properties, then prints declarations,
  // constraints, the LTLSPEC and the automata in that order. Returns 1 for an OBE formula, before
  // printing any of the model, and 0 otherwise.
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* out = StreamMgr_get_output_stream(streams);
  if (rejected_as_obe(env, formula, "psl_print_SONF_DATE_internal")) return 1;
  PslNode_ptr v = PslNode_remove_forall_replicators(env, formula);
  // Has to happen before the negation normal form, which pushes the new negation down to the
  // atoms.
  if (negate == 1) v = negated_body(nm, v);
  v = LTL_simplify_and_equal(st, v);
  PslNode_ptr n = PslNNF(nm, v);
  PslNode_ptr f = n;
  // Repeats until a pass changes nothing; the flag starts true so that at least one pass runs.
  for (bool changed = true; changed;) f = PSL_suffix_operators_rewrite_1(env, f, &changed);
  suffix_operator_memoize(env, n, f);
  normalized_psl_ptr r = PslNormalize_fmcad(env, f);
  // Frees the record and its lists when the function returns; the nodes in them belong to the node
  // manager and live on.
  struct Guard {
    normalized_psl_ptr r;
    ~Guard() { normalized_psl_destroy(r); }
  } guard{r};
  if (print_main == 1) {
    StreamMgr_print_output(streams, "\nMODULE main\n\n");
    StreamMgr_print_output(streams, "--variables for model symbols: \n");
    // Read from f and not from the normalised record, whose fresh variables get their own
    // declarations further down.
    Set_t atoms = psl_SONFextract_atoms_date07(env, f);
    print_symbols(env, out, atoms, " : boolean;\n");
    Set_ReleaseSet(atoms);
  }
  lsList sonfs = lsCreate();
  ListGuard sonfs_guard{sonfs};
  for (PslNode_ptr p : items<PslNode_ptr>(normalized_psl_get_psl(r))) {
    // Each property is rewritten to the end before it is sorted. This adds variables to the
    // record's symbols and formulas to its LTL definitions, so both lists are complete only after
    // this loop.
    bool changed = true;
    while (changed) p = PSL_sonf_rewrite_1(env, p, normalized_psl_get_new_symbols(r), &changed);
    PSL_sonf_extract_sonf_ltl(env, p, normalized_psl_get_ltls(r), sonfs);
  }
  StreamMgr_print_output(streams, "--variables for normalization symbols: \n");
  // Must follow the rewriting loop, which still appends to this list; printed earlier, the
  // variables of the split premises would lack a declaration.
  for (node_ptr s : items<node_ptr>(normalized_psl_get_new_symbols(r))) {
    StreamMgr_nprint_output(streams, printer, "VAR %N: boolean;\n", s);
  }
  node_ptr q = ltl_pop_globally_date07(nm, normalized_psl_get_ltl(r));
  if (q != Nil && node_get_type(q) == CONTEXT) q = cdr(q);
  // TRUE stands for an empty skeleton, so the definitions below always have a formula to be
  // conjoined with.
  if (q == Nil) q = NodeMgr_find_node(nm, TRUE, Nil, Nil);
  node_ptr reduced = ltl_process_properties(nm, cons_list(nm, items<node_ptr>(normalized_psl_get_ltls(r))));
  for (node_ptr l = reduced; l != Nil; l = cdr(l)) q = NodeMgr_find_node(nm, AND, car(l), q);
  q = LTL_rewrite_SB00_EH00(st, q);
  node_ptr rest = Nil, init = Nil, invar = Nil, trans = Nil;
  // Takes out of q what can be stated as INIT, INVAR and TRANS constraints; the LTLSPEC then has
  // to carry only the rest.
  LTL_extract_invar_trans(nm, q, &rest, &init, &invar, &trans);
  if (init != Nil) StreamMgr_nprint_output(streams, printer, "-- Init component\nINIT\n\t%N\n\n", init);
  if (invar != Nil) StreamMgr_nprint_output(streams, printer, "-- Invariant component\nINVAR\n\t%N\n\n", invar);
  if (trans != Nil)
    StreamMgr_nprint_output(streams, printer, "-- transition relation component\nTRANS\n\t%N\n\n", trans);
  if (rest != Nil) {
    // The specification is the negation, so a counterexample is a path that meets the prepared
    // formula. With negate set to 1, that is a path violating the formula passed in.
    StreamMgr_nprint_output(streams, printer, "LTLSPEC \n\t!(%N);\n\n", rest);
  } else {
    // F FALSE fails on any path, just as !(TRUE) would: the check then merely asks whether the
    // constraints printed around it admit a fair path.
    StreamMgr_print_output(streams, "LTLSPEC \n\tF FALSE;\n");
  }
  lsList records = encoding != nullptr ? psl_automata_list_fmcad_automata_addon(encoding, sonfs, list_mode)
                                       : psl_automata_list_fmcad(st, sonfs, list_mode);
  ListGuard records_guard{records};
  for (auto* rec : items<Sugar_Automaton_DUZ_ptr>(records)) {
    StreamMgr_print_output(streams, "\n-- MODULE for SOS property\n");
    // The banner goes through the stream manager, the module straight to the FILE; flushing in
    // between keeps the two in order.
    StreamMgr_flush_streams(streams);
    psl_SONF_print_module(out, printer, Sugar_Automaton_DUZGetLTLModule(env, rec, shared_fairness), 0);
  }
  if (shared_fairness == 1 && lsLength(records) > 0) print_observers(env, out, records, "SOS");
  StreamMgr_flush_streams(streams);
  return 0;
}

}  // namespace

int psl_print_SONF_DATE_internal(BaseEnc_ptr encoding, PslNode_ptr formula, int negate, int print_main,
                                 int shared_fairness, int list_mode, int core_automata) {
  MarvoEnv_ptr env = SymbTable_get_environment(BaseEnc_get_symb_table(encoding));
  // Unless core_automata is 1, the encoding serves only to find the environment and the automata
  // are built from the symbol table.
  return print_sonf_date(env, core_automata == 1 ? encoding : nullptr, formula, negate, print_main, shared_fairness,
                         list_mode);
}

int psl_print_SONF_DATE(MarvoEnv_ptr env, PslNode_ptr formula, int negate, int print_main, int shared_fairness,
                        int list_mode) {
  return print_sonf_date(env, nullptr, formula, negate, print_main, shared_fairness, list_mode);
}

int psl_print_SONF_DATE_automata_addon(BaseEnc_ptr encoding, PslNode_ptr formula, int negate, int print_main,
                                       int shared_fairness, int list_mode) {
  return psl_print_SONF_DATE_internal(encoding, formula, negate, print_main, shared_fairness, list_mode, 1);
}

// ---------------------------------------------------------------- the normalised layout

namespace {

int print_sonf(MarvoEnv_ptr env, PslNode_ptr formula, int negate, int with_main, int shared_fairness,
               int automata_option, int normalise, int ltl_modules, bool addon) {
  // Unlike the layout above, this one hands suffix properties to the automata without splitting
  // their premises. negate takes effect only when normalise is 1; otherwise the formula's body
  // becomes the single PSL property of an otherwise empty record.
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* out = StreamMgr_get_output_stream(streams);
  if (PslNode_is_obe(formula) && !PslNode_is_propositional(formula)) {
    StreamMgr_print_error(streams, "PSL_CommandPrintSONFSMV_fmcad: formula cannot be OBE\n");
    return 1;
  }
  PslNode_ptr f = PslNode_remove_forall_replicators(env, formula);
  normalized_psl_ptr r = nullptr;
  node_ptr closing = Nil;
  if (normalise == 1) {
    if (negate == 1) f = negated_body(nm, f);
    f = PslNNF(nm, LTL_simplify_and_equal(st, f));
    r = PslNormalize_fmcad(env, f);
    // The rewritten skeleton is put back into the record, because both the closing formula and the
    // LTL module read it from there.
    normalized_psl_set_ltl(r, LTL_rewrite_SB00_EH00(st, ltl_pop_globally(nm, normalized_psl_get_ltl(r))));
    // With LTL modules the skeleton and definitions are printed as tableaux, so no closing formula
    // is built; otherwise they are joined into one, skeleton first.
    if (ltl_modules != 1) {
      node_ptr l = normalized_psl_get_ltl(r);
      if (l != Nil && node_get_type(l) == CONTEXT) l = cdr(l);
      closing = LTL_rewrite_SB00_EH00(st, conjoin(nm, l, items<node_ptr>(normalized_psl_get_ltls(r))));
    }
  } else {
    // The automaton is built for the body: the context only qualifies the
    // names, which the module's flattening does.
    r = normalized_psl_create();
    normalized_psl_add_psl(r, is_kind(f, CONTEXT) ? psl_node_get_right(f) : f);
  }
  struct Guard {
    normalized_psl_ptr r;
    ~Guard() { normalized_psl_destroy(r); }
  } guard{r};
  if (with_main == 1) {
    StreamMgr_print_output(streams, "\nMODULE main\n\n");
    StreamMgr_print_output(streams, "--variables for model symbols: \n");
    Set_t atoms = psl_SONFextract_atoms(env, f);
    print_symbols(env, out, atoms, " : boolean;\n");
    Set_ReleaseSet(atoms);
  }
  StreamMgr_print_output(streams, "--variables for normalization symbols: \n");
  for (node_ptr s : items<node_ptr>(normalized_psl_get_new_symbols(r))) {
    StreamMgr_nprint_output(streams, printer, "VAR %N: boolean;\n", s);
  }
  // The tableau of the LTL part reads the fresh variables: a scratch layer
  // declares them while the tableaux are built.
  struct Scratch {
    // The layer stays null when no LTL modules are wanted, and the destructor then does nothing.
    // Otherwise it takes the temporary declarations out of the symbol table again on return.
    SymbTable_ptr st;
    SymbLayer_ptr layer = nullptr;
    ~Scratch() {
      if (layer != nullptr) SymbTable_remove_layer(st, layer);
    }
  } scratch{st};
  if (ltl_modules == 1) {
    scratch.layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_BOTTOM);
    for (node_ptr s : items<node_ptr>(normalized_psl_get_new_symbols(r))) {
      node_ptr name = CompileFlatten_concat_contexts(env, Nil, s);
      // A name the table already holds is skipped, which avoids declaring it twice.
      if (!SymbTable_is_symbol_declared(st, name)) {
        SymbLayer_declare_state_var(scratch.layer, name, SymbType_create(env, TAG_BOOLEAN, Nil));
      }
    }
    node_ptr m = Psl_SONFBuildLTLModule_fmcad_old(env, normalized_psl_get_ltl(r), nullptr);
    StreamMgr_print_output(streams, "\n-- MODULE for LTL structure\n");
    StreamMgr_flush_streams(streams);
    psl_SONF_print_module(out, printer, m, 0);
    node_ptr props = ltl_process_properties(nm, cons_list(nm, items<node_ptr>(normalized_psl_get_ltls(r))));
    for (node_ptr l = props; l != Nil; l = cdr(l)) {
      // Written back into the list cell, since the module is built from that cell on the next
      // line.
      setcar(l, LTL_rewrite_SB00_EH00(st, car(l)));
      node_ptr pm = Psl_SONFBuildLTLModule_fmcad_old(env, car(l), nullptr);
      StreamMgr_print_output(streams, "\n-- MODULE for LTL property\n");
      StreamMgr_flush_streams(streams);
      psl_SONF_print_module(out, printer, pm, 0);
    }
  }
  // The addon variant builds over the environment's boolean encoding, the other from the symbol
  // table.
  lsList records = addon ? psl_automata_list_fmcad_automata_addon(BASE_ENC(MarvoEnv_get_bool_enc(env)),
                                                                  normalized_psl_get_psl(r), automata_option)
                         : psl_automata_list_fmcad(st, normalized_psl_get_psl(r), automata_option);
  ListGuard records_guard{records};
  for (auto* rec : items<Sugar_Automaton_DUZ_ptr>(records)) {
    StreamMgr_print_output(streams, "\n-- MODULE for PSL property\n");
    StreamMgr_flush_streams(streams);
    psl_SONF_print_module(out, printer, Sugar_Automaton_DUZGetLTLModule(env, rec, shared_fairness), 0);
  }
  // The property closes the sections of the modules, before the module of
  // the fairness observers.
  if (ltl_modules == 1) {
    // The LTL part is already in the modules as constraints, so the specification has only to ask
    // for a fair path.
    StreamMgr_print_output(streams, "\nLTLSPEC F FALSE\n");
  } else if (closing != Nil) {
    StreamMgr_nprint_output(streams, printer, "\nLTLSPEC \n\t!(%N);\n", closing);
  } else {
    StreamMgr_print_output(streams, "LTLSPEC \n\tF FALSE;\n");
  }
  if (shared_fairness == 1 && lsLength(records) > 0) print_observers(env, out, records, "PSL");
  StreamMgr_flush_streams(streams);
  return 0;
}

}  // namespace

int psl_print_SONF(MarvoEnv_ptr env, PslNode_ptr formula, int negate, int with_main, int shared_fairness,
                   int automata_option, int normalise, int ltl_modules) {
  return print_sonf(env, formula, negate, with_main, shared_fairness, automata_option, normalise, ltl_modules, false);
}

int psl_print_SONF_automata_addon(MarvoEnv_ptr env, PslNode_ptr formula, int negate, int with_main, int shared_fairness,
                                  int automata_option, int normalise, int ltl_modules) {
  return print_sonf(env, formula, negate, with_main, shared_fairness, automata_option, normalise, ltl_modules, true);
}

// The first cell of module holds the header with the name, the rest is the list of sections.
// Without a header the sections continue whichever module is open in the output, which is how the
// writers place them in main. A Nil module prints nothing.
void psl_SONF_print_module(std::FILE* file, MasterPrinter_ptr printer, node_ptr module, int with_header) {
  if (module == Nil) return;
  if (with_header == 1) {
    char* name = sprint_node(printer, car(car(module)));
    std::fprintf(file, "MODULE %s\n", name);
    MMfree(name);
  }
  for (node_ptr l = cdr(module); l != Nil; l = cdr(l)) {
    node_ptr section = car(l);
    switch (node_get_type(section)) {
      case TRANS:
      case INIT:
      case JUSTICE: {
        const int k = node_get_type(section);
        std::fputs(k == TRANS ? "TRANS\n   " : k == INIT ? "INIT\n   " : "JUSTICE\n   ", file);
        print_node(printer, file, car(section));
        std::fputs("\n", file);
        break;
      }
      case DEFINE:
        // An empty section is skipped before its keyword is written, so no bare DEFINE appears;
        // VAR below does the same.
        if (car(section) == Nil) break;
        std::fputs("DEFINE\n", file);
        for (node_ptr d = car(section); d != Nil; d = cdr(d)) {
          std::fputs("   ", file);
          print_node(printer, file, car(d));
          std::fputs(";\n", file);
        }
        break;
      case VAR:
        if (car(section) == Nil) break;
        std::fputs("VAR\n", file);
        for (node_ptr d = car(section); d != Nil; d = cdr(d)) {
          // Only the name is taken from the entry; the type is written as boolean whatever the
          // entry holds.
          char* name = sprint_node(printer, car(car(d)));
          std::fprintf(file, "   %s : boolean;\n", name);
          MMfree(name);
        }
        break;
      default:
        error_unreachable_code();
    }
  }
  // The writers go on through the stream manager after this, so the direct output must be out
  // first.
  std::fflush(file);
}

node_ptr Psl_SONFBuildLTLModule_fmcad_old(MarvoEnv_ptr env, node_ptr f, lsList names) {
  // The counter starts at -1, so the first module gets number 0 and the name ltl_spec_0. A number
  // is used up even when names is null and no name is recorded.
  const int n = ++ltl_spec_counter;
  if (f != Nil && node_get_type(f) == CONTEXT) f = cdr(f);
  node_ptr module = ltl2duz(MarvoEnv_get_symb_table(env), static_cast<unsigned>(n), f);
  if (names != nullptr) {
    const std::string name = "ltl_spec_" + std::to_string(n);
    lsNewEnd(names, sym_intern(env, name.c_str()), nullptr);
  }
  return module;
}
