// The model simplifier: the learning phase over INIT, INVAR, TRANS and the
// caller's assumptions, the simplification of single expressions, and the
// construction of the simplified symbol table and flat hierarchy.
#include "extension/core/simp/fsm/ModelSimplifierExpr.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/SexpInliner.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

// The state that one simplification shares between its phases. The learning calls fill the three
// inliners, learned, forced and the two equivalence lists; ModelSimplifierExpr_simplify_model then
// reads them and fills the simplified table, the simplified hierarchy and spec_map. The flags are
// read during that second phase, so they have to be set before it starts.
struct ModelSimplifierExpr_TAG {
  bool prepared;                    // the learning phase has run
  SexpFsm_ptr fsm;                  // the machine simplified (not owned)
  FlatHierarchy_ptr fh;             // its hierarchy (not owned)
  SymbTable_ptr st;                 // its symbol table (not owned)
  // Null until ModelSimplifierExpr_simplify_model makes it. That function asserts the null on
  // entry, so one simplifier builds one model.
  FlatHierarchy_ptr simplified_fh;  // the simplified hierarchy (owned)
  // ModelSimplifierExpr_destroy leaves this table alone, so whoever takes it has to destroy it,
  // after the hierarchy that was built over it.
  SymbTable_ptr simplified_st;      // the simplified table (the user's)
  FsmBuilder_ptr builder;           // the environment's FSM builder
  SexpInliner_ptr inliner;          // what holds in every state
  SexpInliner_ptr init_inliner;     // what holds in the initial states
  SexpInliner_ptr trans_inliner;    // what holds on every transition
  hash_ptr spec_map;                // added property -> its simplified specification
  // A variable with an entry here is not declared in the new table. Constraints, assignments and
  // properties have to go through an inliner that reads the variable as its value.
  hash_ptr learned;                 // learned variable -> (variable . value)
  // Keyed by the normalized left side, such as next(x). Only the presence of a key is ever tested;
  // the stored value is not read.
  hash_ptr forced;                  // left sides absorbed by an INIT or TRANS equivalence
  Olist_ptr init_equivs;            // equivalences learned in INIT, put back at the end
  Olist_ptr trans_equivs;           // the same for TRANS
  hash_ptr assign_memo;             // assignment -> its simplified form
  Set_t defines;                    // symbols whose flattening information is forgotten by clean
  Set_t props;                      // the properties added
  // Holds the results of simplify_assigns, not their sources, because add_assigns_recur gets the
  // result and looks that node up here.
  Set_t read_learned;               // simplified assignments whose source read a learned variable
  node_ptr extra_invar;             // INVAR constraints made of such plain assignments
  bool defines_enabled;             // learned variables and DEFINEs become DEFINEs
  bool inlining_enabled;            // DEFINE bodies pass through the general inliner
  bool rewriting_enabled;           // properties over inputs get monitors
  MarvoEnv_ptr env;                 // the machine's environment
};

namespace {

constexpr const char* kTag = "[ModelSimplifierExpr] ";
// The passes an inliner makes beyond its first: learning from a section
// whose equalities feed each other need not reach a fixpoint, and every
// pass keeps the meaning, so a bound is always sound.
constexpr uint64_t kInlinerPasses = 8;

// The handles the helpers below need, fetched once from the simplifier's environment. Members are
// initialized in the order they are declared, so env has to stay before the ones fetched through
// it.
struct Ctx {
  explicit Ctx(ModelSimplifierExpr_ptr s)
      : self(s),
        env(s->env),
        nodes(MarvoEnv_get_node_mgr(env)),
        em(MarvoEnv_get_expr_mgr(env)),
        opts(MarvoEnv_get_opts_handler(env)),
        streams(MarvoEnv_get_stream_mgr(env)),
        errmgr(MarvoEnv_get_error_mgr(env)),
        printer(MarvoEnv_get_wff_printer(env)),
        normalizer(MarvoEnv_get_normalizer(env)) {}

  ModelSimplifierExpr_ptr self;
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr em;
  OptsHandler_ptr opts;
  StreamMgr_ptr streams;
  ErrorMgr_ptr errmgr;
  MasterPrinter_ptr printer;
  MasterNormalizer_ptr normalizer;

  node_ptr mk(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr norm(node_ptr e) { return e == Nil ? Nil : MasterNormalizer_normalize_node(normalizer, e); }
  node_ptr atom(const char* s) {
    return mk(ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), s)));
  }
  bool verbose(int level) { return opt_verbose_level_ge(opts, level); }
  // sprint_node hands back an allocated string, which is freed here once copied. A null result
  // reads as empty text.
  std::string text(node_ptr n) {
    char* s = sprint_node(printer, n);
    std::string out = s != nullptr ? s : "";
    std::free(s);
    return out;
  }
  // "[ModelSimplifierExpr] " and the message on the output stream.
  void say(const std::string& msg) { StreamMgr_print_output(streams, "%s%s\n", kTag, msg.c_str()); }
  // Substitutes what the inliner was already told and adds nothing to it. The three shared
  // inliners therefore change only through force_acyclic, and the order of the inlining calls does
  // not alter what they know.
  node_ptr inline_with(SexpInliner_ptr in, node_ptr e, bool* changed = nullptr) {
    return SexpInliner_inline_no_learning(in, e, changed);
  }
  node_ptr simplify(node_ptr e) { return e == Nil ? Nil : ExprMgr_simplify(em, self->st, e); }
};

// The variable an equivalence's left side is about: v for v, next(v) and
// init(v).
node_ptr equivalence_var(node_ptr left) {
  // For instance next(x) and init(x) both give x, while a plain x gives itself. This lets the
  // learned table be keyed by the variable, whatever form the left side has.
  if (left == Nil) return Nil;
  const int k = node_get_type(left);
  return (k == NEXT || k == SMALLINIT) ? car(left) : left;
}

// Searches the whole expression for a node of the given kind. The walk stops at atoms and leaves,
// whose operands are not expression nodes and must not be followed.
bool mentions_kind(node_ptr e, int kind) {
  if (e == Nil) return false;
  const int k = node_get_type(e);
  if (k == kind) return true;
  if (k == ATOM || node_is_leaf(e)) return false;
  return mentions_kind(car(e), kind) || mentions_kind(cdr(e), kind);
}

// Forces var ==> expr into the inliner, with expr first rewritten by what
// the inliner already knows: the inliner's substitutions then never read
// their own variable back, so inlining always ends. False when refused.
bool force_acyclic(Ctx& c, SexpInliner_ptr in, node_ptr var, node_ptr expr, bool invariant) {
  // The first equivalence of a variable stays: a second one would replace
  // it, and the constraint that the first one absorbed would be lost.
  if (!invariant && find_assoc(SexpInliner_get_var2expr_hash(in), var) != nullptr) return false;
  // Suppose the inliner already reads b as a and is now offered a ==> b + 1. The value resolves to
  // a + 1, which depends on a itself, so the pair is refused. Testing b + 1 unresolved would miss
  // the circle.
  node_ptr resolved = c.inline_with(in, expr);
  Set_t deps = Formula_GetDependenciesByType(c.self->st, resolved, Nil, DEPENDENCY_FILTER_ALL_VARS, true);
  const bool loops = Set_IsMember(deps, var);
  Set_ReleaseSet(deps);
  if (loops) return false;
  // The inliner may refuse the pair on its own account, and that answer is passed on, so callers
  // have to treat false as "not substituted" whatever the cause.
  return invariant ? SexpInliner_force_invariant(in, var, resolved) : SexpInliner_force_equivalence(in, var, resolved);
}

// A learned pair (variable . value) goes into all three inliners; false
// when it would make the substitutions circular.
bool learn_globally(Ctx& c, node_ptr var, node_ptr value, node_ptr pair) {
  ModelSimplifierExpr_ptr s = c.self;
  // The first value learned for a variable stays. The order in which the sources are read
  // (assumptions, proved invariants, INIT, INVAR, TRANS) therefore decides which one becomes its
  // definition.
  if (find_assoc(s->learned, var) != nullptr) return false;
  if (!force_acyclic(c, s->inliner, var, value, true)) return false;
  // The two section inliners need the fact as well: simplify_assigns and simplified_section pass
  // an expression through a single inliner, and a variable unknown to that one would stay in the
  // result although the new table no longer declares it.
  force_acyclic(c, s->init_inliner, var, value, true);
  force_acyclic(c, s->trans_inliner, var, value, true);
  // Recorded after the general inliner has accepted the pair. A refused variable has no entry and
  // so stays an ordinary variable of the new model.
  insert_assoc(s->learned, var, pair);
  return true;
}

// The text in what holds one %s, which is filled with none for an empty set and with nothing
// otherwise, so the learned pairs can follow the header on lines of their own.
void print_learned_header(Ctx& c, const char* what, const char* none, Set_t set) {
  if (!c.verbose(3)) return;
  StreamMgr_print_output(c.streams, "%s", kTag);
  StreamMgr_print_output(c.streams, what, Set_IsEmpty(set) ? none : "");
  StreamMgr_print_output(c.streams, "\n");
}

// The frozen-only rule of INIT: only frozen variables keep the value that
// INIT gives them.
bool only_frozen(Ctx& c, node_ptr pair) {
  // The pair is checked as the equation var = value, so the variable and whatever its value reads
  // are tested together. With f frozen, f = 3 passes, but f = x with a state variable x does not:
  // x may move on while f stays.
  Set_t deps = Formula_GetDependencies(c.self->st, c.mk(EQUAL, car(pair), cdr(pair)), Nil);
  bool ok = true;
  Set_Iterator_t it;
  SET_FOREACH(deps, it) {
    if (!SymbTable_is_symbol_frozen_var(c.self->st, static_cast<node_ptr>(Set_GetMember(deps, it)))) ok = false;
  }
  Set_ReleaseSet(deps);
  return ok;
}

// Learns what expr, read as holding in every state, fixes. With
// frozen_only, only pairs over frozen variables are taken (INIT).
void learn_invar_on_vars(Ctx& c, node_ptr expr, bool frozen_only) {
  ModelSimplifierExpr_ptr s = c.self;
  // A throwaway inliner does the learning, so the facts found come out as a result to be filtered
  // one by one. Learning directly in the shared inliners would take in pairs that the tests below
  // turn down.
  teld::Owned<SexpInliner_destroy> fresh(SexpInliner_create(s->st, kInlinerPasses));
  teld::Owned<InlineRes_destroy> res(SexpInliner_inline(fresh.get(), c.norm(expr), nullptr));
  struct Kind {
    Set_t set;
    const char* header;
    const char* none;
  };
  // Invariants come before equivalences. When both sets hold a pair for the same variable, the
  // invariant is the one learn_globally sees first and keeps.
  const Kind kinds[] = {
      {InlineRes_get_invariants(res.get()), "Learned invariants: %s", "no learned invariants"},
      {InlineRes_get_equivalences(res.get()), "Learned equivalences: %s", "no learned equivalences"},
  };
  for (const Kind& k : kinds) {
    print_learned_header(c, k.header, k.none, k.set);
    Set_Iterator_t it;
    SET_FOREACH(k.set, it) {
      node_ptr pair = static_cast<node_ptr>(Set_GetMember(k.set, it));
      node_ptr var = car(pair);
      // Only facts about the current state hold in every state.
      if (var == Nil || node_get_type(var) == NEXT || mentions_kind(cdr(pair), NEXT)) continue;
      // INIT speaks of the first state alone. Without this filter an INIT constraint x = 0 on a
      // state variable would be read as x = 0 in every state and would remove x from the model.
      if (frozen_only && !only_frozen(c, pair)) continue;
      if (!learn_globally(c, var, cdr(pair), pair)) continue;
      if (c.verbose(3)) {
        StreamMgr_print_output(c.streams, "%s", kTag);
        StreamMgr_print_output(c.streams, "-- %s", c.text(pair).c_str());
        StreamMgr_print_output(c.streams, "\n");
      }
    }
    if (c.verbose(3)) StreamMgr_print_output(c.streams, "\n");
  }
}

// Equivalences that hold in INIT or on every transition, kept local to
// that section.
void learn_from(Ctx& c, int section) {
  ModelSimplifierExpr_ptr s = c.self;
  const bool init = section == INIT;
  const char* name = init ? "INIT" : "TRANS";
  SexpInliner_ptr own = init ? s->init_inliner : s->trans_inliner;
  Olist_ptr list = init ? s->init_equivs : s->trans_equivs;
  node_ptr e = init ? FlatHierarchy_get_init(s->fh) : FlatHierarchy_get_trans(s->fh);
  // Globally learned variables are replaced before this section is learned from, so the
  // equivalences found here are stated over variables that mostly survive in the new model. This
  // is why ModelSimplifierExpr_prepare reads INIT and INVAR for global facts first.
  e = c.inline_with(s->inliner, c.norm(e));
  teld::Owned<SexpInliner_destroy> fresh(SexpInliner_create(s->st, kInlinerPasses));
  teld::Owned<InlineRes_destroy> res(SexpInliner_inline(fresh.get(), e, nullptr));
  if (!Set_IsEmpty(InlineRes_get_invariants(res.get()))) {
    // Plain assignments belong to INVAR; one met here is not learned, and
    // the section keeps it as a constraint.
    ErrorMgr_warning_msg(c.errmgr, "Found invariants while inlining %s (not learned)\n", name);
  }
  Set_t equivs = InlineRes_get_equivalences(res.get());
  if (Set_IsEmpty(equivs)) return;
  if (c.verbose(2)) {
    StreamMgr_print_output(c.streams, "%s", kTag);
    StreamMgr_print_output(c.streams, "Found equivalences while inlining %s", name);
    StreamMgr_print_output(c.streams, "\n");
  }
  Set_Iterator_t it;
  SET_FOREACH(equivs, it) {
    // Normalized before it is split, since its parts serve as keys and are compared with
    // normalized left sides later.
    node_ptr eq = c.norm(static_cast<node_ptr>(Set_GetMember(equivs, it)));
    if (c.verbose(5)) {
      StreamMgr_print_output(c.streams, "%s", kTag);
      StreamMgr_print_output(c.streams, "Learned equivalence: %s", c.text(eq).c_str());
      StreamMgr_print_output(c.streams, "\n");
    }
    node_ptr left = car(eq);
    node_ptr var = equivalence_var(left);
    // Nothing is lost by passing over a variable that is already learned: the constraint still
    // stands in the old section, where simplified_section reads the variable as its value.
    if (var == Nil || find_assoc(s->learned, var) != nullptr) continue;
    // An equivalence that is no assignment and reads a next state is
    // kept as a constraint only: substituted into the assignments it
    // could make them read their own next values.
    const bool definitional = node_get_type(eq) == EQDEF || !mentions_kind(cdr(eq), NEXT);
    const bool accepted = definitional && force_acyclic(c, own, left, cdr(eq), false);
    // From here on the section's inliner replaces this left side wherever it stands.
    // add_assigns_recur looks the key up to learn that an assignment to the same left side can no
    // longer stay an assignment.
    if (accepted && node_get_type(eq) != EQDEF) insert_assoc(s->forced, c.norm(left), left);
    // An EQDEF is an assignment. It reaches the new model through the ASSIGN walk and not through
    // these lists, just as remove_assignments takes it out of the sections.
    if (node_get_type(eq) == EQDEF) continue;
    if (init) {
      // The equivalence has to be kept aside: the inliner that absorbed x = e turns that same
      // conjunct into e = e, which is TRUE, so the section alone would lose it. simplify_locally
      // conjoins the list back at the end.
      Olist_prepend(list, eq);
    } else if (!SymbTable_is_symbol_input_var(s->st, var) || node_get_type(left) == NEXT ||
               mentions_kind(cdr(eq), NEXT)) {
      Olist_prepend(list, eq);
    } else {
      // An input fixed by the current state holds in every state.
      if (c.verbose(3)) {
        StreamMgr_print_output(c.streams, "%s", kTag);
        StreamMgr_print_output(c.streams, "Found equivalence over inputs: %s", c.text(eq).c_str());
        StreamMgr_print_output(c.streams, "\n");
      }
      // Once learned globally, the input becomes a DEFINE and needs no constraint. If the pair is
      // refused, the equivalence goes on the list like the others, so the constraint survives
      // either way.
      if (!learn_globally(c, var, cdr(eq), eq)) Olist_prepend(list, eq);
    }
  }
}

// ---- The simplified model --------------------------------------------------------------

bool is_deterministic(node_ptr e) {
  // Decides by shape whether e denotes one value or a set of choices. A range or a union among the
  // parts walked makes the whole a set: {0, 1} is one, and so are 1 + {0, 1} and a case with {0,
  // 1} in one branch. Names and leaves hold no choice and are not entered.
  if (e == Nil || node_is_leaf(e)) return true;
  switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      return true;
    case TWODOTS:
    case UNION:
      return false;
    case CASE:
    case IFTHENELSE:
      // Only the values: a condition is a boolean, never a set.
      return is_deterministic(cdr(car(e))) && is_deterministic(cdr(e));
    default:
      return is_deterministic(car(e)) && is_deterministic(cdr(e));
  }
}

// left = right, or left in right for a set-valued right side.
node_ptr assign_to_constraint(Ctx& c, node_ptr left, node_ptr right) {
  ModelSimplifierExpr_ptr s = c.self;
  // The two forms differ in meaning: next(x) := y + 1 becomes next(x) = y + 1, while next(x) :=
  // {0, 1} becomes next(x) in {0, 1}, since no single value equals the set. A word-typed left side
  // takes the equality whatever its right side looks like.
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(s->st), left, Nil);
  node_ptr r = (SymbType_is_word(type) || is_deterministic(right)) ? ExprMgr_equal(c.em, left, right, s->simplified_st)
                                                                   : ExprMgr_setin(c.em, left, right, s->simplified_st);
  return c.simplify(r);
}

// Drops the assignments from a section, because the ASSIGN list carries them separately. With the
// section (x := 1) & y > 0 the result is y > 0. The walk goes down through & alone, so what stands
// under another operator is returned as it is, and Nil becomes TRUE.
node_ptr remove_assignments(Ctx& c, node_ptr e) {
  if (e == Nil || node_get_type(e) == EQDEF) return ExprMgr_true(c.em);
  if (node_get_type(e) == AND) {
    return ExprMgr_simplify(c.em, c.self->st,
                            ExprMgr_and(c.em, remove_assignments(c, car(e)), remove_assignments(c, cdr(e))));
  }
  return e;
}

// An assignment may use the facts that hold where it applies: next(v) those of the transitions,
// init(v) those of the initial states, and a plain v just those of every state. Using a section's
// facts for a plain v would carry them into states where they need not hold.
SexpInliner_ptr inliner_of_left(ModelSimplifierExpr_ptr s, node_ptr left) {
  const int k = node_get_type(left);
  return k == NEXT ? s->trans_inliner : k == SMALLINIT ? s->init_inliner : s->inliner;
}

// Rewrites the right sides of a tree of assignments and leaves the left sides untouched, because
// add_assigns_recur still has to look them up in learned and forced. Results are remembered by
// source node, so a subtree shared between processes is worked on once.
node_ptr simplify_assigns(Ctx& c, node_ptr a) {
  ModelSimplifierExpr_ptr s = c.self;
  if (a == Nil || node_get_type(a) == TRUE) return a;
  node_ptr hit = static_cast<node_ptr>(find_assoc(s->assign_memo, a));
  if (hit != Nil) return hit;
  node_ptr res;
  if (node_get_type(a) == AND) {
    res = ExprMgr_and_nil(c.em, simplify_assigns(c, car(a)), simplify_assigns(c, cdr(a)));
  } else if (node_get_type(a) == EQDEF) {
    node_ptr right = c.simplify(c.inline_with(inliner_of_left(s, car(a)), c.norm(cdr(a))));
    res = ExprMgr_resolve(c.em, s->st, EQDEF, car(a), right);
    // The source's right side is examined, not the simplified one: there the learned variables
    // have already been replaced by their values and would no longer show.
    Set_t deps = Formula_GetDependencies(s->st, cdr(a), Nil);
    Set_Iterator_t it;
    SET_FOREACH(deps, it) {
      if (find_assoc(s->learned, Set_GetMember(deps, it)) != nullptr) {
        s->read_learned = Set_AddMember(s->read_learned, res);
        break;
      }
    }
    Set_ReleaseSet(deps);
  } else {
    res = a;
  }
  insert_assoc(s->assign_memo, a, res);
  return res;
}

// What one walk over the ASSIGN entries gathers. The two lists go through the section's inliner in
// simplified_section, while the two raw conjunctions are added after it. simplify_assignments uses
// them once the last entry has been walked.
struct AssignCtx {
  bool has_processes;
  node_ptr process;  // the process's name, or "main"
  Olist_ptr init_list;
  Olist_ptr trans_list;
  // Assignments turned into constraints as they stand: the section's
  // inliner knows their own left sides and would make them TRUE.
  node_ptr init_raw;
  node_ptr trans_raw;
  hash_ptr cases;  // variable -> its next value case over the processes
};

// Decides where each simplified assignment goes, in this order: into a process's next-value case,
// into a constraint on the value of a learned variable, into the new hierarchy as an assignment,
// or into a constraint because it read a learned variable or its left side was absorbed. Returns
// the assignment itself when it remains one, and TRUE when a constraint has taken its place.
node_ptr add_assigns_recur(Ctx& c, AssignCtx& a, node_ptr e) {
  ModelSimplifierExpr_ptr s = c.self;
  if (e == Nil) return Nil;
  if (node_get_type(e) == TRUE) return e;
  if (node_get_type(e) == AND) {
    return c.simplify(ExprMgr_and_nil(c.em, add_assigns_recur(c, a, car(e)), add_assigns_recur(c, a, cdr(e))));
  }
  if (node_get_type(e) != EQDEF) return e;
  node_ptr left = car(e), right = cdr(e);
  node_ptr var = equivalence_var(left);
  const int k = node_get_type(left);
  if (a.has_processes && k == NEXT) {
    // Several processes may assign next(x), so their values are chained, with the last one visited
    // outermost. After p1 gives e1 and p2 gives e2, the chain reads: e2 if the selector is p2,
    // else e1 if it is p1, else x.
    node_ptr previous = static_cast<node_ptr>(find_assoc(a.cases, var));
    if (previous == Nil) {
      node_ptr pair = static_cast<node_ptr>(find_assoc(s->learned, var));
      // The innermost case is the variable's present value: x keeps it on a step where no process
      // assigning x is selected. For a learned variable its value stands in, as the new table has
      // no variable of that name.
      previous = pair != Nil ? cdr(pair) : var;
    }
    node_ptr selector = c.mk(DOT, Nil, c.atom("_process_selector_"));
    node_ptr cond = c.mk(EQUAL, selector, a.process);
    insert_assoc(a.cases, var, c.mk(CASE, c.mk(COLON, cond, right), previous));
    return e;
  }
  node_ptr learned = static_cast<node_ptr>(find_assoc(s->learned, var));
  if (learned != Nil) {
    // The assignment is restated over the learned value. With x learned as y + 1, next(x) := z
    // becomes the TRANS constraint next(y + 1) = z, and init(x) := 0 becomes the INIT constraint y
    // + 1 = 0.
    node_ptr w = cdr(learned);
    if (k == NEXT) Olist_append(a.trans_list, assign_to_constraint(c, ExprMgr_next(c.em, w, s->st), right));
    if (k == SMALLINIT) Olist_append(a.init_list, assign_to_constraint(c, w, right));
    return ExprMgr_true(c.em);
  }
  // Neither absorbed by an equivalence nor reading a learned variable in its source: this is the
  // one path on which a left side outside the process cases goes into the new hierarchy as an
  // assignment.
  if (find_assoc(s->forced, c.norm(left)) == nullptr && !Set_IsMember(s->read_learned, e)) {
    FlatHierarchy_insert_assign(s->simplified_fh, left, right);
    return e;
  }
  if (find_assoc(s->forced, c.norm(left)) == nullptr) {
    // A learned variable read here is a DEFINE now, with no range of its
    // own: as an assignment the value could leave the assigned variable's
    // type in states the model excludes. It becomes a constraint.
    if (k == NEXT) a.trans_raw = ExprMgr_and_nil(c.em, a.trans_raw, assign_to_constraint(c, left, right));
    // The constraint names the variable itself and not init(var), because a current-state name
    // inside INIT already means the value in the first state.
    if (k == SMALLINIT) a.init_raw = ExprMgr_and_nil(c.em, a.init_raw, assign_to_constraint(c, var, right));
    if (k != NEXT && k != SMALLINIT) {
      // Gathered on the simplifier and not in the section lists.
      // ModelSimplifierExpr_simplify_model conjoins it to INVAR, which is why the assignments have
      // to be simplified before INVAR is.
      s->extra_invar = ExprMgr_and_nil(c.em, s->extra_invar, assign_to_constraint(c, var, right));
    }
    return ExprMgr_true(c.em);
  }
  if (k == NEXT) {
    // The left side already has a value on transitions, so the assignment becomes a condition
    // between two values. If TRANS gave next(x) = y + 1, the assignment next(x) := z is added as y
    // + 1 = z.
    node_ptr con = assign_to_constraint(c, left, right);
    Olist_append(a.trans_list, c.simplify(c.inline_with(s->trans_inliner, c.norm(con))));
  } else if (k == SMALLINIT) {
    node_ptr con = assign_to_constraint(c, var, right);
    Olist_append(a.init_list, c.simplify(c.inline_with(s->init_inliner, c.norm(con))));
  } else {
    ErrorMgr_internal_error(c.errmgr, "model_simplifier_add_assigns_recur: unexpected assignment");
  }
  return ExprMgr_true(c.em);
}

// INIT or TRANS: without assignments, with the constraints that came from
// assignments, through the section's inliner.
node_ptr simplified_section(Ctx& c, node_ptr section, Olist_ptr extra, SexpInliner_ptr in) {
  // Starts from the old section, adds the constraints the assignments turned into, and inlines the
  // sum. Equivalences the inliner has absorbed become trivially true here and are missing from the
  // result until simplify_locally puts them back.
  node_ptr e = remove_assignments(c, section);
  Oiter it;
  OLIST_FOREACH(extra, it) e = ExprMgr_and(c.em, static_cast<node_ptr>(Oiter_element(it)), e);
  return c.simplify(c.inline_with(in, c.norm(e)));
}

// Uses nothing but facts that hold in every state, so it suits fairness conditions and properties
// as well as sections. Nil stays Nil, which keeps an absent section absent.
node_ptr general(Ctx& c, node_ptr e) {
  if (e == Nil) return Nil;
  return c.simplify(c.inline_with(c.self->inliner, c.norm(e)));
}

// A fairness list (CONS of conditions, COMPASSION of CONS pairs) with each
// condition through the general inliner.
node_ptr general_list(Ctx& c, node_ptr l) {
  if (l == Nil) return Nil;
  // Recursing into car as well as cdr lets one function serve both shapes: a compassion entry (p .
  // q) comes back as a pair of its two simplified conditions, and a justice condition as itself.
  if (node_get_type(l) == CONS) return NodeMgr_cons(c.nodes, general_list(c, car(l)), general_list(c, cdr(l)));
  return general(c, l);
}

// Builds the new symbol table from the "model" layer of the old one. Each kind of symbol is copied
// in its own way, learned variables are left out, and at the end these come back as DEFINEs when
// DEFINEs are enabled. The learning phase has to be complete, since the learned table decides what
// is dropped.
void build_language(Ctx& c) {
  ModelSimplifierExpr_ptr s = c.self;
  if (c.verbose(1)) c.say("Building new language");
  SymbTable_ptr nst = TavoxSymbTable_create(c.env);
  // Stored on the simplifier at once, so that the guard in ModelSimplifierExpr_SimplifyModel finds
  // the table and destroys it if a later step fails.
  s->simplified_st = nst;
  SymbLayer_ptr layer = SymbTable_create_layer(nst, "model", SYMB_LAYER_POS_DEFAULT);
  SymbTable_create_layer_class(nst, "Model Class");
  SymbTable_layer_add_to_class(nst, "model", "Model Class");
  SymbTable_set_default_layers_class_name(nst, "Model Class");

  SymbLayer_ptr old = SymbTable_get_layer(s->st, "model");
  if (old == nullptr) return;
  std::vector<node_ptr> symbols;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(old, &iter, STT_ALL); !SymbLayer_iter_is_end(old, &iter); SymbLayer_iter_next(old, &iter)) {
    symbols.push_back(SymbLayer_iter_get_symbol(old, &iter));
  }
  for (node_ptr sym : symbols) {
    if (SymbTable_is_symbol_var(s->st, sym)) {
      SymbType_ptr type = SymbTable_get_var_type(s->st, sym);
      // Runs before the test for learned variables on purpose: a removed variable's symbolic
      // values can still occur in its DEFINE and in other expressions, so their constants have to
      // be declared. Values that are neither plain nor dotted names, such as numbers, need no
      // declaration, and one that the layer cannot declare, for instance because it is already
      // there, is passed over.
      if (SymbType_is_enum(type)) {
        for (node_ptr v = SymbType_get_enum_type_values(type); v != Nil; v = cdr(v)) {
          node_ptr value = car(v);
          node_ptr name = node_get_type(value) == DOT
                              ? ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(s->st, value, Nil))
                              : value;
          if (name != Nil && (node_get_type(name) == DOT || node_get_type(name) == ATOM) &&
              SymbLayer_can_declare_constant(layer, name)) {
            SymbLayer_declare_constant(layer, name);
          }
        }
      }
      if (find_assoc(s->learned, sym) != nullptr) {
        if (c.verbose(3)) c.say("Removed variable \"" + c.text(sym) + "\"");
        continue;
      }
      // The old table keeps its own type object. The last branch below declares nothing with the
      // copy and therefore has to destroy it itself.
      SymbType_ptr copy = SymbType_copy(type);
      if (SymbTable_is_symbol_state_var(s->st, sym)) {
        SymbLayer_declare_state_var(layer, sym, copy);
      } else if (SymbTable_is_symbol_frozen_var(s->st, sym)) {
        SymbLayer_declare_frozen_var(layer, sym, copy);
      } else if (SymbTable_is_symbol_input_var(s->st, sym)) {
        SymbLayer_declare_input_var(layer, sym, copy);
      } else {
        SymbType_destroy(copy);
        StreamMgr_print_error(c.streams, "Unhandled variable type\n");
        ErrorMgr_internal_error(c.errmgr, "model_simplifier: unhandled variable kind");
      }
    } else if (SymbTable_is_symbol_constant(s->st, sym)) {
      if (SymbLayer_can_declare_constant(layer, sym)) SymbLayer_declare_constant(layer, sym);
    } else if (SymbTable_is_symbol_variable_array(s->st, sym)) {
      SymbType_ptr type = SymbTable_get_variable_array_type(s->st, sym);
      if (!SymbType_is_array(type)) SymbLayer_declare_variable_array(layer, sym, SymbType_copy(type));
    } else if (SymbTable_is_symbol_array_define(s->st, sym)) {
      if (s->defines_enabled) {
        node_ptr body = SymbTable_get_array_define_body(s->st, sym);
        node_ptr ctx = SymbTable_get_array_define_context(s->st, sym);
        if (s->inlining_enabled) {
          bool changed = false;
          body = c.inline_with(s->inliner, c.norm(Compile_FlattenSexp(s->st, body, ctx)), &changed);
          if (changed && c.verbose(3)) c.say("Warning: an ARRAY DEFINE has been altered by the model simplifier");
          // Flattening under the old context has already been applied to the names in the body, so
          // the new declaration goes without a context. With inlining disabled the body is not
          // flattened, and it keeps its context.
          ctx = Nil;
        }
        SymbLayer_declare_array_define(layer, sym, ctx, body);
      }
      Flatten_remove_symbol_info(c.env, sym);
    } else if (SymbTable_is_symbol_define(s->st, sym)) {
      if (s->defines_enabled) {
        // Flattened here against the old table and declared below without a context, so its names
        // do not depend on the module instance they came from.
        node_ptr body =
            Compile_FlattenSexp(s->st, SymbTable_get_define_body(s->st, sym), SymbTable_get_define_context(s->st, sym));
        if (s->inlining_enabled) {
          bool changed = false;
          body = c.inline_with(s->inliner, c.norm(body), &changed);
          if (changed && c.verbose(3)) c.say("Warning: a DEFINE has been altered by the model simplifier");
        }
        SymbLayer_declare_define(layer, sym, Nil, body);
      }
      // What was remembered about flattening belongs to the environment, which the old and the new
      // table share, so it has to be dropped once the old body has been read. Dropping it before
      // the flattening above would let that call fill it again.
      Flatten_remove_symbol_info(c.env, sym);
      s->defines = Set_AddMember(s->defines, sym);
    } else if (SymbTable_is_symbol_parameter(s->st, sym)) {
      SymbLayer_declare_parameter(layer, sym, SymbTable_get_actual_parameter_context(s->st, sym),
                                  SymbTable_get_actual_parameter(s->st, sym));
    } else if (SymbTable_is_symbol_function(s->st, sym)) {
      SymbLayer_declare_function(layer, sym, SymbTable_get_function_context(s->st, sym),
                                 SymbType_copy(SymbTable_get_function_type(s->st, sym)));
    } else {
      // A kind this simplifier does not know: the model is refused.
      ErrorMgr_rpterr(c.errmgr, "Symbol %s not handled\n", c.text(sym).c_str());
    }
  }

  // The learned variables in a fixed order: their DEFINEs are declared in
  // that order.
  for (auto& [var, pair] : assoc_entries<node_ptr, node_ptr>(s->learned)) {
    if (!SymbLayer_can_declare_define(layer, var)) {
      StreamMgr_print_error(c.streams, "Cannot define \"%s := %s\n", c.text(var).c_str(), c.text(cdr(pair)).c_str());
      ErrorMgr_internal_error(c.errmgr, "model_simplifier: a learned variable cannot become a DEFINE");
    }
    // With DEFINEs disabled, a learned variable leaves no name at all in the new table. Its value
    // survives just where the inliners have written it into other expressions.
    if (!s->defines_enabled) continue;
    // Inlining makes the body read surviving variables. If x was learned as y + 1 and y later as
    // z, the DEFINE of x becomes z + 1 and does not lean on the DEFINE of y.
    node_ptr body = c.inline_with(s->inliner, c.norm(cdr(pair)));
    if (c.verbose(3)) {
      c.say("Adding DEFINE \"" + c.text(var) + "\" := \"" + c.text(body) + "\", based on previously removed variable");
    }
    SymbLayer_declare_define(layer, var, Nil, body);
    s->defines = Set_AddMember(s->defines, var);
  }
}

// Rewrites the ASSIGN list of (process . assignments) entries, then INIT and TRANS. The sections
// come last because walking the entries is what collects the constraints they have to take in.
void simplify_assignments(Ctx& c) {
  ModelSimplifierExpr_ptr s = c.self;
  node_ptr old = FlatHierarchy_get_assign(s->fh);
  node_ptr list = Nil;
  AssignCtx a{false, Nil, Olist_create(), Olist_create(), Nil, Nil, new_assoc()};
  struct Lists {
    AssignCtx& a;
    ~Lists() { free_assoc(a.cases); }
  } guard{a};
  if (old != Nil && cdr(car(old)) != Nil) {
    // Has to be known before the first entry is walked, since add_assigns_recur picks between a
    // case chain and a direct assignment by it. A single entry without a name means a model
    // without processes.
    for (node_ptr l = old; l != Nil; l = cdr(l)) {
      if (car(car(l)) != Nil) a.has_processes = true;
    }
    std::vector<node_ptr> order;
    for (node_ptr l = old; l != Nil; l = cdr(l)) {
      node_ptr entry = car(l);
      // An entry without a process name still needs something to compare the selector with, and
      // takes "main".
      a.process = car(entry) != Nil ? car(entry) : c.atom("main");
      node_ptr kept = add_assigns_recur(c, a, simplify_assigns(c, cdr(entry)));
      list = NodeMgr_cons(c.nodes, NodeMgr_cons(c.nodes, car(entry), kept), list);
    }
    // The chains are complete only after the last process, so each variable gets its single next
    // assignment here. For a learned variable the chain becomes a TRANS constraint on the next
    // value of what it was learned as.
    for (auto& [v, e] : assoc_entries<node_ptr, node_ptr>(a.cases)) {
      node_ptr learned = static_cast<node_ptr>(find_assoc(s->learned, v));
      if (learned != Nil) {
        Olist_append(a.trans_list, assign_to_constraint(c, ExprMgr_next(c.em, cdr(learned), s->st), e));
      } else {
        FlatHierarchy_insert_assign(s->simplified_fh, ExprMgr_next(c.em, v, s->st), e);
      }
    }
  }
  FlatHierarchy_set_assign(s->simplified_fh, list);
  if (c.verbose(2)) c.say("Simplifying INIT");
  FlatHierarchy_set_init(
      s->simplified_fh,
      ExprMgr_and_nil(c.em, simplified_section(c, FlatHierarchy_get_init(s->fh), a.init_list, s->init_inliner),
                      a.init_raw));
  if (c.verbose(2)) c.say("Simplifying TRANS");
  FlatHierarchy_set_trans(
      s->simplified_fh,
      ExprMgr_and_nil(c.em, simplified_section(c, FlatHierarchy_get_trans(s->fh), a.trans_list, s->trans_inliner),
                      a.trans_raw));
  Olist_destroy(a.init_list);
  Olist_destroy(a.trans_list);
}

// Carries the specifications over. With rewriting enabled it also conjoins the monitors'
// constraints to INIT, TRANS and INVAR, so those sections must already be set when it runs, and
// the last passes over INIT and TRANS have to follow it.
void simplify_specs(Ctx& c) {
  ModelSimplifierExpr_ptr s = c.self;
  FlatHierarchy_ptr nfh = s->simplified_fh;
  // The monitors' variables are declared in the old table first, because the formulas are
  // flattened and built against that table. They are copied to the new one below, before the guard
  // removes this layer.
  SymbLayer_ptr tmp = SymbTable_create_layer(s->st, "simp_tmp_layer", SYMB_LAYER_POS_DEFAULT);
  // The temporary layer leaves the old table on every path.
  struct TmpLayer {
    SymbTable_ptr st;
    SymbLayer_ptr layer;
    ~TmpLayer() { SymbTable_remove_layer(st, layer); }
  } guard{s->st, tmp};

  node_ptr ltl = Nil;
  for (node_ptr l = FlatHierarchy_get_ltlspec(s->fh); l != Nil; l = cdr(l)) {
    node_ptr f = Compile_FlattenSexpExpandDefine(s->st, car(car(l)), Nil);
    if (s->rewriting_enabled) {
      // A hierarchy of its own for each formula, so that what is conjoined to the new model below
      // is exactly what this one rewriting added.
      teld::Owned<FlatHierarchy_destroy> monitors(FlatHierarchy_create(s->st));
      teld::Owned<MasterWffRewriter_destroy> rewriter(MasterWffRewriter_create(c.env));
      Pair_ptr res =
          MasterWffRewriter_rewrite_formula(rewriter.get(), WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                            tmp, monitors.get(), f, LTLSPEC, true, false);
      if (res != nullptr) {
        f = static_cast<node_ptr>(Pair_get_first(res));
        Pair_destroy(res);
      }
      FlatHierarchy_set_init(
          nfh, ExprMgr_and_nil(c.em, FlatHierarchy_get_init(nfh), general(c, FlatHierarchy_get_init(monitors.get()))));
      FlatHierarchy_set_trans(nfh, ExprMgr_and_nil(c.em, FlatHierarchy_get_trans(nfh),
                                                   general(c, FlatHierarchy_get_trans(monitors.get()))));
      FlatHierarchy_set_invar(nfh, ExprMgr_and_nil(c.em, FlatHierarchy_get_invar(nfh),
                                                   general(c, FlatHierarchy_get_invar(monitors.get()))));
    }
    // An entry is a (formula . name) pair. Its second half is carried over unchanged, so the
    // simplified specification keeps its name.
    ltl = NodeMgr_cons(c.nodes, c.mk(LTLSPEC, general(c, f), cdr(car(l))), ltl);
  }
  // The lists keep the source order of the old ones.
  FlatHierarchy_set_ltlspec(nfh, reverse(ltl));

  node_ptr invars = Nil;
  for (node_ptr l = FlatHierarchy_get_invarspec(s->fh); l != Nil; l = cdr(l)) {
    node_ptr f = Compile_FlattenSexpExpandDefine(s->st, car(car(l)), Nil);
    if (s->rewriting_enabled) {
      // An invariant over the current state alone can be checked as it stands. One that reads an
      // input or a next value speaks about a step, and needs the monitor below.
      Set_t deps = Formula_GetDependenciesByType(s->st, f, Nil, DEPENDENCY_FILTER_NEXT | DEPENDENCY_FILTER_INPUT, true);
      const bool needs = !Set_IsEmpty(deps);
      Set_ReleaseSet(deps);
      if (needs) {
        // A monitor m carries the formula one step later: m starts TRUE
        // and next(m) is the formula on the step taken.
        node_ptr m = SymbTable_get_fresh_symbol_name(s->st, "invar_monitor_var");
        SymbLayer_declare_state_var(tmp, m, SymbType_create(c.env, TAG_BOOLEAN, Nil));
        FlatHierarchy_set_init(nfh, ExprMgr_and_nil(c.em, FlatHierarchy_get_init(nfh),
                                                    general(c, ExprMgr_equal(c.em, m, ExprMgr_true(c.em), s->st))));
        // Take the invariant i > 0 over an input i: INIT gets m = TRUE, TRANS gets next(m) = (i >
        // 0), and the property becomes m. A step taken with i = 0 then shows up as m being false
        // in the state it leads to.
        node_ptr step = ExprMgr_equal(c.em, ExprMgr_next(c.em, m, s->st), f, s->st);
        FlatHierarchy_set_trans(nfh, ExprMgr_and_nil(c.em, FlatHierarchy_get_trans(nfh), general(c, step)));
        f = m;
      }
    }
    invars = NodeMgr_cons(c.nodes, c.mk(INVARSPEC, general(c, f), cdr(car(l))), invars);
  }
  FlatHierarchy_set_invarspec(nfh, reverse(invars));

  SymbLayer_ptr nlayer = SymbTable_get_layer(s->simplified_st, "model");
  std::vector<node_ptr> monitors;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(tmp, &iter, STT_ALL); !SymbLayer_iter_is_end(tmp, &iter); SymbLayer_iter_next(tmp, &iter)) {
    monitors.push_back(SymbLayer_iter_get_symbol(tmp, &iter));
  }
  for (node_ptr m : monitors) {
    // The type is read from the old table, so this must happen while the temporary layer is still
    // in it. The variable is also added to the hierarchy, whose own list was filled before the
    // monitors existed.
    SymbLayer_declare_state_var(nlayer, m, SymbType_copy(SymbTable_get_var_type(s->st, m)));
    FlatHierarchy_add_var(nfh, m);
  }

  struct Section {
    node_ptr (*get)(FlatHierarchy_ptr);
    void (*set)(FlatHierarchy_ptr, node_ptr);
    int kind;
  };
  const Section sections[] = {{FlatHierarchy_get_spec, FlatHierarchy_set_spec, SPEC},
                              {FlatHierarchy_get_compute, FlatHierarchy_set_compute, COMPUTE}};
  for (const Section& sec : sections) {
    node_ptr out = Nil;
    for (node_ptr l = sec.get(s->fh); l != Nil; l = cdr(l)) {
      node_ptr spec = car(car(l));
      node_ptr ctx = spec != Nil && node_get_type(spec) == CONTEXT ? car(spec) : Nil;
      node_ptr body = ModelSimplifierExpr_simplify_expression(s, spec, nullptr);
      out = NodeMgr_cons(c.nodes, c.mk(sec.kind, c.mk(CONTEXT, ctx, body), cdr(car(l))), out);
    }
    sec.set(nfh, reverse(out));
  }
  if (FlatHierarchy_get_pslspec(s->fh) != Nil) {
    StreamMgr_print_error(c.streams, "WARNING: PSLSPECs are not supported by the ModelSimplifier\n");
    StreamMgr_print_error(c.streams, "WARNING: PSLSPECs will not be available in the simplified model\n");
  }
}

// Adds the properties registered by the caller, each in front of the list for its kind, and
// records the new specification in spec_map. It has to run after simplify_specs, which replaces
// the lists for CTL, LTL, invariants and COMPUTE and would discard what was added earlier.
void add_property_specs(Ctx& c) {
  ModelSimplifierExpr_ptr s = c.self;
  FlatHierarchy_ptr nfh = s->simplified_fh;
  Set_Iterator_t it;
  SET_FOREACH(s->props, it) {
    Prop_ptr p = static_cast<Prop_ptr>(Set_GetMember(s->props, it));
    node_ptr expr = Prop_get_expr(p);
    node_ptr ctx = expr != Nil && node_get_type(expr) == CONTEXT ? car(expr) : Nil;
    node_ptr body = ModelSimplifierExpr_simplify_expression(s, Prop_get_expr_core(p), nullptr);
    node_ptr (*get)(FlatHierarchy_ptr) = nullptr;
    void (*set)(FlatHierarchy_ptr, node_ptr) = nullptr;
    int kind = 0;
    switch (Prop_get_type(p)) {
      case Prop_Ctl:
        get = FlatHierarchy_get_spec, set = FlatHierarchy_set_spec, kind = SPEC;
        break;
      case Prop_Ltl:
        get = FlatHierarchy_get_ltlspec, set = FlatHierarchy_set_ltlspec, kind = LTLSPEC;
        break;
      case Prop_Psl:
        get = FlatHierarchy_get_pslspec, set = FlatHierarchy_set_pslspec, kind = PSLSPEC;
        break;
      case Prop_Invar:
        get = FlatHierarchy_get_invarspec, set = FlatHierarchy_set_invarspec, kind = INVARSPEC;
        break;
      case Prop_Compute:
        get = FlatHierarchy_get_compute, set = FlatHierarchy_set_compute, kind = COMPUTE;
        break;
      default:
        StreamMgr_print_error(c.streams, "Invalid property type\n");
        ErrorMgr_internal_error(c.errmgr, "model_simplifier_add_simplified_spec: invalid property type");
    }
    node_ptr spec = c.mk(kind, c.mk(CONTEXT, ctx, body), Prop_get_name(p));
    set(nfh, NodeMgr_cons(c.nodes, spec, get(nfh)));
    insert_assoc(s->spec_map, p, spec);
  }
}

// What the type of a learned variable asked of its values: a DEFINE has
// no type of its own, so the value is kept in the variable's range (TRUE
// for a type every value of the expression fits, as booleans).
node_ptr type_constraint(Ctx& c, node_ptr var, node_ptr value) {
  ModelSimplifierExpr_ptr s = c.self;
  SymbType_ptr type = SymbTable_get_var_type(s->st, var);
  // Boolean types, and types that do not list their values, ask for no constraint here.
  if (type == nullptr || SymbType_is_boolean(type) || !SymbType_is_enum(type)) return ExprMgr_true(c.em);
  node_ptr values = SymbType_get_enum_type_values(type);
  bool numbers = values != Nil;
  int lo = 0, hi = 0, count = 0;
  for (node_ptr l = values; l != Nil; l = cdr(l), ++count) {
    if (node_get_type(car(l)) != NUMBER) {
      numbers = false;
      break;
    }
    const int v = node_get_int(car(l));
    lo = count == 0 || v < lo ? v : lo;
    hi = count == 0 || v > hi ? v : hi;
  }
  // With distinct values, the list is an unbroken range exactly when its span equals its count.
  // For 0, 1, 2, 3 the span is 3 - 0 + 1 = 4, so two comparisons do: value >= 0 and value <= 3.
  // For 1, 3 the span is 3 against a count of 2, so the test falls through to membership in {1,
  // 3}.
  if (numbers && hi - lo + 1 == count) {
    node_ptr lo_n = c.mk(NUMBER, NODE_FROM_INT(lo)), hi_n = c.mk(NUMBER, NODE_FROM_INT(hi));
    return c.simplify(ExprMgr_and(c.em, ExprMgr_ge(c.em, value, lo_n, s->st), ExprMgr_le(c.em, value, hi_n, s->st)));
  }
  node_ptr set = Nil;
  for (node_ptr l = values; l != Nil; l = cdr(l)) set = set == Nil ? car(l) : ExprMgr_union(c.em, set, car(l));
  return c.simplify(ExprMgr_setin(c.em, value, set, s->st));
}

// The ranges of the learned variables: over the state in INVAR, an
// input's on the transitions that read it.
void add_type_constraints(Ctx& c) {
  // Adds to INVAR and TRANS instead of replacing them, so both have to be set before this runs.
  ModelSimplifierExpr_ptr s = c.self;
  FlatHierarchy_ptr nfh = s->simplified_fh;
  for (auto& [var, pair] : assoc_entries<node_ptr, node_ptr>(s->learned)) {
    // Say x ranges over 0..3 and was learned as y + 1. The old model excluded states with y = 7
    // through the range of x. With x gone, the constraint y + 1 >= 0 & y + 1 <= 3 has to say so.
    node_ptr value = c.inline_with(s->inliner, c.norm(cdr(pair)));
    node_ptr con = type_constraint(c, var, value);
    if (node_get_type(con) == TRUE) continue;
    if (SymbTable_is_symbol_input_var(s->st, var)) {
      // INVAR constrains states and an input belongs to a step, so the range of a removed input is
      // stated in TRANS.
      FlatHierarchy_set_trans(nfh, ExprMgr_and_nil(c.em, FlatHierarchy_get_trans(nfh), con));
    } else {
      FlatHierarchy_set_invar(nfh, ExprMgr_and_nil(c.em, FlatHierarchy_get_invar(nfh), con));
    }
  }
}

// The section inlined once more over the new table, its learned facts
// conjoined back beside the equivalences kept local to it.
void simplify_locally(Ctx& c, int section, SexpInliner_ptr frozen) {
  ModelSimplifierExpr_ptr s = c.self;
  FlatHierarchy_ptr nfh = s->simplified_fh;
  const bool init = section == INIT;
  node_ptr e = init ? FlatHierarchy_get_init(nfh) : FlatHierarchy_get_trans(nfh);
  // The fresh inliner works over the new table, since the section now speaks the new model's
  // language. It knows nothing from the learning phase and finds just what the section itself
  // still states.
  teld::Owned<SexpInliner_destroy> fresh(SexpInliner_create(s->simplified_st, kInlinerPasses));
  teld::Owned<InlineRes_destroy> res(SexpInliner_inline(fresh.get(), e, nullptr));
  node_ptr out = ExprMgr_true(c.em);
  for (Set_t set : {InlineRes_get_invariants(res.get()), InlineRes_get_equivalences(res.get())}) {
    Set_Iterator_t it;
    // The inlined expression no longer contains the facts learned from it. Leaving them out would
    // weaken the section, so they are conjoined back.
    SET_FOREACH(set, it) out = ExprMgr_and(c.em, out, static_cast<node_ptr>(Set_GetMember(set, it)));
  }
  Oiter it;
  OLIST_FOREACH(init ? s->init_equivs : s->trans_equivs, it) {
    node_ptr eq = static_cast<node_ptr>(Oiter_element(it));
    // These equivalences were set aside before next(f) was rewritten to f for frozen variables, so
    // they need the same rewriting now. INIT has no transition to read and skips it.
    if (!init) eq = c.inline_with(frozen, c.norm(eq));
    out = ExprMgr_and(c.em, out, ExprMgr_simplify(c.em, s->simplified_st, eq));
  }
  out = ExprMgr_and(c.em, out, InlineRes_get_inlined_expr(res.get()));
  if (init) {
    FlatHierarchy_set_init(nfh, out);
  } else {
    FlatHierarchy_set_trans(nfh, out);
  }
}

}  // namespace

// ---- Life cycle -------------------------------------------------------------------------

ModelSimplifierExpr_ptr ModelSimplifierExpr_create(SexpFsm_ptr fsm) {
  ModelSimplifierExpr_ptr self = new ModelSimplifierExpr_TAG();
  self->fsm = fsm;
  self->fh = SexpFsm_get_hierarchy(fsm);
  self->st = SexpFsm_get_symb_table(fsm);
  self->env = SymbTable_get_environment(self->st);
  self->builder = MarvoEnv_get_fsm_builder(self->env);
  // Three inliners, because the facts differ in reach: what holds in the initial states must not
  // be substituted into transitions, nor either of these into INVAR or a property.
  self->inliner = SexpInliner_create(self->st, kInlinerPasses);
  self->init_inliner = SexpInliner_create(self->st, kInlinerPasses);
  self->trans_inliner = SexpInliner_create(self->st, kInlinerPasses);
  self->spec_map = new_assoc();
  self->learned = new_assoc();
  self->forced = new_assoc();
  self->assign_memo = new_assoc();
  self->init_equivs = Olist_create();
  self->trans_equivs = Olist_create();
  self->defines = Set_MakeEmpty();
  self->props = Set_MakeEmpty();
  self->read_learned = Set_MakeEmpty();
  self->extra_invar = Nil;
  self->simplified_fh = nullptr;
  self->simplified_st = nullptr;
  self->prepared = false;
  // The settings ModelSimplifierExpr_SimplifyModel runs with: DEFINEs kept and inlined, and
  // properties over inputs left without monitors.
  self->defines_enabled = true;
  self->inlining_enabled = true;
  self->rewriting_enabled = false;
  return self;
}

// Accepts null. The machine, its hierarchy and the old table are not owned and stay. The
// simplified hierarchy goes with the simplifier, so a pointer obtained from the getter does not
// outlive it.
void ModelSimplifierExpr_destroy(ModelSimplifierExpr_ptr self) {
  if (self == nullptr) return;
  Set_ReleaseSet(self->defines);
  Set_ReleaseSet(self->props);
  Set_ReleaseSet(self->read_learned);
  free_assoc(self->learned);
  free_assoc(self->spec_map);
  free_assoc(self->forced);
  Olist_destroy(self->init_equivs);
  Olist_destroy(self->trans_equivs);
  SexpInliner_destroy(self->inliner);
  SexpInliner_destroy(self->init_inliner);
  SexpInliner_destroy(self->trans_inliner);
  if (self->simplified_fh != nullptr) FlatHierarchy_destroy(self->simplified_fh);
  free_assoc(self->assign_memo);
  delete self;
}

// Global facts are learned before the section-local ones: learn_from rewrites INIT and TRANS by
// what is already known and passes over learned variables. The flag set at the end is what
// ModelSimplifierExpr_simplify_model asserts.
void ModelSimplifierExpr_prepare(ModelSimplifierExpr_ptr self) {
  Ctx c(self);
  learn_invar_on_vars(c, FlatHierarchy_get_init(self->fh), true);
  learn_invar_on_vars(c, FlatHierarchy_get_invar(self->fh), false);
  learn_from(c, INIT);
  learn_from(c, TRANS);
  self->prepared = true;
}

void ModelSimplifierExpr_prepare_with_invarspec(ModelSimplifierExpr_ptr self) {
  Ctx c(self);
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(self->env);
  if (db != nullptr) {
    for (int i = 0;; ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(db, i);
      if (p == nullptr) break;
      // Only an invariant already proved true may be used as a fact. One that is false or not yet
      // checked could fix a variable to a value it does not always have.
      if (Prop_get_type(p) != Prop_Invar || Prop_get_status(p) != Prop_True) continue;
      learn_invar_on_vars(c, Compile_FlattenSexp(self->st, Prop_get_expr_core(p), Nil), false);
    }
  }
  // The ordinary learning comes second, so where a proved invariant and the model both define a
  // variable, the definition from the invariant is kept.
  ModelSimplifierExpr_prepare(self);
}

// Takes the expression as holding in every state without checking it; that is up to the caller. It
// does not mark the simplifier as prepared, so ModelSimplifierExpr_prepare is still needed, and
// assumptions added before that call win over the model's own definitions.
void ModelSimplifierExpr_add_assumption(ModelSimplifierExpr_ptr self, node_ptr expr) {
  Ctx c(self);
  learn_invar_on_vars(c, Compile_FlattenSexp(self->st, expr, Nil), false);
}

// Only records the property. It has to be added before ModelSimplifierExpr_simplify_model, which
// is where its simplified specification is made.
void ModelSimplifierExpr_add_property(ModelSimplifierExpr_ptr self, Prop_ptr prop) {
  self->props = Set_AddMember(self->props, prop);
}

void ModelSimplifierExpr_disable_defines(ModelSimplifierExpr_ptr self) { self->defines_enabled = false; }
void ModelSimplifierExpr_enable_defines(ModelSimplifierExpr_ptr self) { self->defines_enabled = true; }
// Affects the bodies of DEFINEs that were in the model already. A DEFINE made from a learned
// variable is inlined whatever this says.
void ModelSimplifierExpr_disable_defines_inlining(ModelSimplifierExpr_ptr self) { self->inlining_enabled = false; }
void ModelSimplifierExpr_enable_defines_inlining(ModelSimplifierExpr_ptr self) { self->inlining_enabled = true; }
void ModelSimplifierExpr_disable_property_rewriting(ModelSimplifierExpr_ptr self) { self->rewriting_enabled = false; }
void ModelSimplifierExpr_enable_property_rewriting(ModelSimplifierExpr_ptr self) { self->rewriting_enabled = true; }

// Builds the new table, then the hierarchy over it, in an order that matters: assignments first,
// as they leave constraints for INIT, TRANS and INVAR; then ranges and monitors, which add to
// those sections; and last the passes over INIT and TRANS, which have to see the sections
// complete.
void ModelSimplifierExpr_simplify_model(ModelSimplifierExpr_ptr self) {
  TELD_ASSERT(self->prepared);
  TELD_ASSERT(self->simplified_fh == nullptr);
  Ctx c(self);
  build_language(c);
  self->simplified_fh = FlatHierarchy_create(self->simplified_st);
  FlatHierarchy_ptr nfh = self->simplified_fh;
  SymbLayer_ptr layer = SymbTable_get_layer(self->simplified_st, "model");
  {
    std::vector<node_ptr> vars;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      vars.push_back(SymbLayer_iter_get_symbol(layer, &iter));
    }
    // The list comes from the new layer, so learned variables are already missing from it.
    for (node_ptr v : vars) FlatHierarchy_add_var(nfh, v);
  }
  if (c.verbose(1)) c.say("Simplifying the FSM");
  if (c.verbose(2)) c.say("Simplifying ASSIGN");
  simplify_assignments(c);
  if (c.verbose(2)) c.say("Simplifying INPUT");
  FlatHierarchy_set_input(nfh, general(c, FlatHierarchy_get_input(self->fh)));
  if (c.verbose(2)) c.say("Simplifying INVAR");
  FlatHierarchy_set_invar(
      nfh,
      ExprMgr_and_nil(c.em, general(c, remove_assignments(c, FlatHierarchy_get_invar(self->fh))), self->extra_invar));
  if (c.verbose(2)) c.say("Simplifying COMPASSION");
  FlatHierarchy_set_compassion(nfh, general_list(c, FlatHierarchy_get_compassion(self->fh)));
  if (c.verbose(2)) c.say("Simplifying JUSTICE");
  FlatHierarchy_set_justice(nfh, general_list(c, FlatHierarchy_get_justice(self->fh)));

  add_type_constraints(c);
  simplify_specs(c);
  add_property_specs(c);

  // A frozen variable keeps its value: next(f) reads as f.
  {
    teld::Owned<SexpInliner_destroy> frozen(SexpInliner_create(self->simplified_st, kInlinerPasses));
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_FROZEN_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      node_ptr f = SymbLayer_iter_get_symbol(layer, &iter);
      // A conjunct next(f) = x then reads f = x, and next(f) = f becomes trivially true. The rule
      // is kept in an inliner of its own because it concerns the new table.
      SexpInliner_force_equivalence(frozen.get(), ExprMgr_next(c.em, f, self->simplified_st), f);
    }
    if (c.verbose(1)) c.say("Simplifying frozen variables");
    node_ptr t = c.inline_with(frozen.get(), c.norm(FlatHierarchy_get_trans(nfh)));
    FlatHierarchy_set_trans(nfh, c.simplify(t));
    // The equivalences kept local to TRANS come back with it, read the
    // same way.
    simplify_locally(c, INIT, frozen.get());
    simplify_locally(c, TRANS, frozen.get());
  }
}

// Flattens the expression in its own context and substitutes the facts that hold in every state.
// Facts local to INIT or TRANS are left out, since a property is read outside those sections.
// changed may be null, and facts learned after the call are not reflected in the result.
node_ptr ModelSimplifierExpr_simplify_expression(ModelSimplifierExpr_ptr self, node_ptr expr, bool* changed) {
  Ctx c(self);
  node_ptr ctx = Nil;
  node_ptr body = expr;
  if (expr != Nil && node_get_type(expr) == CONTEXT) {
    ctx = car(expr);
    body = cdr(expr);
  }
  node_ptr flat = c.norm(Compile_FlattenSexp(self->st, body, ctx));
  return SexpInliner_inline_no_learning(self->inliner, flat, changed);
}

void ModelSimplifierExpr_clean(ModelSimplifierExpr_ptr self) {
  // The same name can mean different things in the two tables: a learned variable is a variable in
  // the old one and a DEFINE in the new one. Forgetting the remembered flattening makes the next
  // use look the name up again.
  Set_Iterator_t it;
  SET_FOREACH(self->defines, it)
  Flatten_remove_symbol_info(self->env, static_cast<node_ptr>(Set_GetMember(self->defines, it)));
}

int ModelSimplifierExpr_write_simplified_model(ModelSimplifierExpr_ptr self, std::FILE* file) {
  TELD_ASSERT(self->simplified_fh != nullptr);
  // Done before writing, so the writer does not pick up flattening remembered from the old table.
  ModelSimplifierExpr_clean(self);
  const std::vector<std::string>* names = SymbTable_get_class_layer_names(self->simplified_st, nullptr);
  std::vector<const char*> layers;
  if (names != nullptr) {
    // The pointers refer to strings held by the table's own list of names, so they are valid for
    // this call and must not be kept.
    for (const std::string& n : *names) layers.push_back(n.c_str());
  }
  // The writer takes a plain array without a length, so the null marks its end.
  layers.push_back(nullptr);
  Compile_WriteFlattenModel(self->env, file, self->simplified_st, layers.data(), "MODULE main", self->simplified_fh,
                            false);
  // Flushed but not closed: the file remains the caller's.
  std::fflush(file);
  return 0;
}

// Can be called only after ModelSimplifierExpr_simplify_model. The machine is built over the
// simplified table, so that table has to live as long as the machine does.
SexpFsm_ptr ModelSimplifierExpr_build_simplified_fsm(ModelSimplifierExpr_ptr self) {
  TELD_ASSERT(self->simplified_fh != nullptr);
  return FsmBuilder_create_scalar_sexp_fsm(self->builder, self->simplified_fh,
                                           FlatHierarchy_get_vars(self->simplified_fh));
}

FlatHierarchy_ptr ModelSimplifierExpr_get_simplified_hierarchy(ModelSimplifierExpr_ptr self) {
  return self->simplified_fh;
}
SymbTable_ptr ModelSimplifierExpr_get_simplified_symb_table(ModelSimplifierExpr_ptr self) {
  return self->simplified_st;
}
// The table itself, not a copy: it maps each learned variable to its (variable . value) pair and
// is freed with the simplifier.
hash_ptr ModelSimplifierExpr_get_invariants(ModelSimplifierExpr_ptr self) { return self->learned; }
node_ptr ModelSimplifierExpr_get_simplified_spec(ModelSimplifierExpr_ptr self, Prop_ptr prop) {
  // Null for a property that was not added, and for any property before the model has been
  // simplified.
  return static_cast<node_ptr>(find_assoc(self->spec_map, prop));
}

SexpFsm_ptr ModelSimplifierExpr_SimplifyModel(SexpFsm_ptr fsm) {
  // The simplifier goes on every path; so does the new table until the
  // new machine holds it.
  teld::Owned<ModelSimplifierExpr_destroy> ms(ModelSimplifierExpr_create(fsm));
  // Declared after ms, so it is destroyed before it, while the simplifier it reads is still alive.
  struct Table {
    ModelSimplifierExpr_ptr ms;
    bool kept = false;
    ~Table() {
      if (!kept && ms->simplified_st != nullptr) {
        if (ms->simplified_fh != nullptr) FlatHierarchy_destroy(ms->simplified_fh);
        // Cleared so that ModelSimplifierExpr_destroy, which runs next, does not destroy the
        // hierarchy a second time. The hierarchy goes before the table it was built over.
        ms->simplified_fh = nullptr;
        SymbTable_destroy(ms->simplified_st);
      }
    }
  } table{ms.get()};
  ModelSimplifierExpr_prepare(ms.get());
  ModelSimplifierExpr_simplify_model(ms.get());
  SexpFsm_ptr out = ModelSimplifierExpr_build_simplified_fsm(ms.get());
  ModelSimplifierExpr_clean(ms.get());
  // From here the new machine depends on the table, so the guard must leave it. An earlier exit
  // finds kept still false and destroys it.
  table.kept = true;
  return out;
}
