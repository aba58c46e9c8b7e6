// The expression inliner.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/wff/SexpInliner.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bdd/util.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

// State kept between inlinings. var2expr is looked up by the exact atom, so x, next(x) and x at
// time 3 need an entry apiece, while var2invar is keyed by the untimed variable and applies to it
// at whatever time it is read. Both tables and the blacklist stay until one of the clear functions
// empties them.
struct SexpInliner_TAG {
  MarvoEnv_ptr env;
  SymbTable_ptr st;
  hash_ptr var2expr;   // forced equivalences
  hash_ptr var2invar;  // forced invariants
  Set_t invars;        // EQUAL(var, expr) of the accepted forced invariants
  uint64_t fixpoint_limit;
  Set_t blacklist;
  // Depends on the symbol table but not on the forced data, so forcing and clearing leave it
  // alone. It holds the bodies of defines already expanded: an entry stays as it is even if a
  // define's body changes later. det_cache outlives the single inlining in the same way.
  hash_ptr time_cache;     // COLON(expr, time) -> expr with times at the leaves
  // The changed mark is stored with the result so that a hit can still report the change. Without
  // it a second occurrence of a rewritten subexpression would look untouched.
  hash_ptr subst_cache;    // expr -> COLON(result, changed)
  hash_ptr extract_cache;  // expr or NOT(expr) -> expr left after learning
  hash_ptr det_cache;      // expr -> 1 deterministic, 2 not
};

// What one inlining produced. The two sets belong to it and go with InlineRes_destroy. The getters
// fetch the expression manager through env, so the environment must outlive the result.
struct InlineRes_TAG {
  MarvoEnv_ptr env;
  node_ptr orig;
  node_ptr inlined;
  Set_t equivalences;
  Set_t invariants;
};

namespace {

using NodeMap = std::unordered_map<node_ptr, node_ptr>;

// Shortcuts to the managers of the inliner's environment, plus the helpers that need no learning
// state. The order of the members matters: C++ initializes them as declared and the later ones
// read env, so env must stay above them.
struct Ctx {
  SexpInliner_ptr in;
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errmgr;
  ExprMgr_ptr em;
  Logger_ptr logger;
  MasterPrinter_ptr wff;
  SymbTable_ptr st;

  explicit Ctx(SexpInliner_ptr inliner)
      : in(inliner),
        env(inliner->env),
        nodes(MarvoEnv_get_node_mgr(env)),
        errmgr(MarvoEnv_get_error_mgr(env)),
        em(MarvoEnv_get_expr_mgr(env)),
        logger(MarvoEnv_get_logger(env)),
        wff(MarvoEnv_get_wff_printer(env)),
        st(inliner->st) {}

  int verbose() { return node_env_verbose_level(env); }
  // Finds the one shared node for this kind and these children. Node comparisons by pointer and
  // the use of nodes as cache keys throughout the inliner rely on that sharing.
  node_ptr mk(int kind, node_ptr a, node_ptr b) { return NodeMgr_find_node(nodes, kind, a, b); }
  node_ptr resolve(int kind, node_ptr a, node_ptr b) { return ExprMgr_resolve(em, st, kind, a, b); }

  // Literals end the walks of mt, deterministic and subst before car or cdr is read. A literal
  // kind left out of this list would be taken for an operator and its content walked as if it were
  // a pair of child nodes.
  static bool is_constant_leaf(int k) {
    switch (k) {
      case FAILURE:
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
        return true;
      default:
        return false;
    }
  }
  static bool is_identifier(int k) { return k == ATOM || k == DOT || k == ARRAY || k == BIT; }
  // In these operators car is the formula and cdr holds the bounds, which are not part of the
  // state: mt and subst rewrite car and pass cdr through unchanged.
  static bool is_bounded_ctl(int k) { return k == EBU || k == ABU || k == EBF || k == EBG || k == ABF || k == ABG; }

  // ---- moving times to the leaves

  node_ptr mt(node_ptr e, int time) {
    if (e == Nil) return Nil;
    const int k = node_get_type(e);
    if (is_constant_leaf(k)) return e;
    // The same expression gives different results at different times, so the time is part of the
    // key.
    node_ptr key = mk(COLON, e, NODE_FROM_INT(time));
    node_ptr hit = (node_ptr)find_assoc(in->time_cache, key);
    if (hit != Nil) return hit;
    node_ptr res = mt_compute(e, k, time);
    insert_assoc(in->time_cache, key, res);
    return res;
  }

  node_ptr mt_compute(node_ptr e, int k, int time) {
    switch (k) {
      case ATTIME:
        // An explicit time replaces the one inherited from above: within x at time 3, the 3
        // counts, whatever time surrounds it.
        return mt(car(e), ExprMgr_attime_get_time(em, e));
      case NEXT:
        // A next over an untimed context becomes the untimed next; over a concrete time it adds
        // one, so next(x) read at time 3 becomes x at time 4.
        return mt(car(e), time == EXPR_UNTIMED_CURRENT ? EXPR_UNTIMED_NEXT : time + 1);
      case CONTEXT:
        ErrorMgr_internal_error(errmgr,
                                "SexpInliner::mode_time_to_leaves: CONTEXT in expression "
                                "assumed to be already flattened");
      default:
        break;
    }
    if (is_identifier(k)) {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, Nil);
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      const bool is_define = ResolveSymbol_is_define(rs);
      const bool is_parameter = ResolveSymbol_is_parameter(rs);
      const bool is_constant = ResolveSymbol_is_constant(rs);
      // Falls back to the identifier as written when the symbol table gives no resolved name.
      if (name == Nil) name = e;
      // A define disappears here: its body takes its place with the current time pushed into it.
      // With d defined as x + 1, next(d) becomes next(x) + 1, so equalities on x can reach inside
      // d.
      if (is_define) return mt(SymbTable_get_define_flatten_body(st, name), time);
      if (is_parameter) {
        return mt(Compile_FlattenSexpExpandDefine(st, SymbTable_get_flatten_actual_parameter(st, name), Nil), time);
      }
      // Constants have the same value at every time, so they carry no time annotation.
      if (is_constant || time == EXPR_UNTIMED_CURRENT) return name;
      if (time == EXPR_UNTIMED_NEXT) return ExprMgr_next(em, name, st);
      return ExprMgr_attime(em, name, time, st);
    }
    if (is_bounded_ctl(k)) return resolve(k, mt(car(e), time), cdr(e));
    node_ptr r = mt(cdr(e), time);
    node_ptr l = mt(car(e), time);
    return resolve(k, l, r);
  }

  // ---- determinism: no range and no set union anywhere

  bool deterministic(node_ptr e) {
    if (e == Nil) return true;
    const int k = node_get_type(e);
    if (is_constant_leaf(k) || is_identifier(k)) return true;
    if (k == TWODOTS || k == UNION) return false;
    // A missing entry reads as 0, which is why the two answers are stored as 1 and 2: a stored 0
    // could not be told from no answer.
    const int known = NODE_TO_INT(find_assoc(in->det_cache, e));
    if (known == 1) return true;
    if (known == 2) return false;
    if (known != 0) ErrorMgr_internal_error(errmgr, "impossible code");
    const bool det = deterministic(car(e)) && deterministic(cdr(e));
    insert_assoc(in->det_cache, e, NODE_FROM_INT(det ? 1 : 2));
    return det;
  }

  // The variables that e depends on, as a set that the caller must release.
  Set_t deps(node_ptr e) { return Formula_GetDependenciesByType(st, e, Nil, DEPENDENCY_FILTER_ALL_VARS, true); }
  bool occurs_in(node_ptr var, node_ptr e) {
    Set_t d = deps(e);
    const bool in_it = Set_IsMember(d, var);
    Set_ReleaseSet(d);
    return in_it;
  }
};

// The learning state of one inlining.
struct Learning {
  Set_t equalities = Set_MakeEmpty();
  Set_t definitions = Set_MakeEmpty();
  Set_t vars = Set_MakeEmpty();
  ~Learning() {
    Set_ReleaseSet(equalities);
    Set_ReleaseSet(definitions);
    Set_ReleaseSet(vars);
  }
};

struct Inliner : Ctx {
  // Set by run for as long as it works and null otherwise. acquire and definition write through
  // it, so extract may be called from within run alone; mt, deterministic and subst do without it.
  Learning* learn = nullptr;

  using Ctx::Ctx;

  // True for a variable, bare or under next, init or an explicit time: the shapes that acquire
  // accepts as the side to be replaced.
  bool is_var_side(node_ptr side) {
    if (side == Nil) return false;
    const int k = node_get_type(side);
    node_ptr x = (k == NEXT || k == SMALLINIT || k == ATTIME) ? car(side) : side;
    return x != Nil && is_identifier(node_get_type(x)) && SymbTable_is_symbol_var(st, x);
  }

  // A variable that the caller has already fixed is not learnt again. Its equality stays in the
  // expression, where substitution turns it into a condition on the forced value.
  bool forced(node_ptr var) {
    return find_assoc(in->var2invar, var) != nullptr || find_assoc(in->var2expr, var) != nullptr;
  }

  SymbType_ptr type_of(node_ptr e) { return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil); }

  // Tries to learn the equality q and returns what stands in its place: q itself when nothing is
  // learnt, otherwise a constant. With negated set, q is a disequality under a negation, and not
  // (a != b) asserts a = b, hence the change of kind. Callers detect a refusal by comparing the
  // returned node with q.
  node_ptr acquire(node_ptr q, bool negated) {
    int k = node_get_type(q);
    if (k == NOTEQUAL && negated) k = EQUAL;
    node_ptr l = car(q), r = cdr(q);
    const bool lv = is_var_side(l), rv = is_var_side(r);
    node_ptr var, expr;
    if (lv && rv) {
      // x = x says nothing, and learning it would replace x by itself.
      if (l == r) return q;
      var = l;
      expr = r;
    } else if (lv) {
      var = l;
      expr = r;
    } else if (rv) {
      var = r;
      expr = l;
    } else {
      return q;
    }
    if (var != Nil && node_get_type(var) == SMALLINIT) var = car(var);
    if (var == Nil || expr == Nil) return q;
    SymbType_ptr vt = type_of(var), et = type_of(expr);
    // An integer variable is not replaced by a real expression, since the fact that the value is
    // an integer would be lost with it. When both sides are variables the equality is turned
    // round: for integer i and real r, i = r is learnt as r = i, and r gives way to i.
    if ((SymbType_is_integer(vt) || SymbType_is_pure_int_enum(vt)) &&
        (SymbType_is_real(et) || SymbType_is_continuous(et))) {
      if (!(lv && rv)) return q;
      std::swap(var, expr);
    }
    // A nondeterministic right side cannot be inlined: with x = {1, 2}, two copies of the set put
    // in place of two reads of x could be given different values.
    if (Set_IsMember(in->blacklist, var) || !deterministic(expr) || forced(var)) return q;
    learn->vars = Set_AddMember(learn->vars, var);
    node_ptr eq = mk(k, var, expr);
    learn->equalities = Set_AddMember(learn->equalities, eq);
    if (verbose() > 6) Logger_nlog(logger, wff, "SexpInliner: acquiring equality '%N'\n", eq);
    // The constant must make the surrounding assertion true. Under a negation the disequality
    // becomes FALSE, and the NOT above it then yields TRUE; at positive polarity the equality
    // becomes TRUE.
    return negated ? ExprMgr_false(em) : ExprMgr_true(em);
  }

  // Used where the operands are not asserted on their own, so nothing below e is learnt. For
  // instance a | x = 3 does not assert x = 3.
  node_ptr rebuilt(node_ptr e) { return resolve(node_get_type(e), car(e), cdr(e)); }

  node_ptr extract(node_ptr e, bool negated) {
    if (e == Nil) return Nil;
    node_ptr key = negated ? mk(NOT, e, Nil) : e;
    node_ptr hit = (node_ptr)find_assoc(in->extract_cache, key);
    if (hit != Nil) return hit;
    node_ptr res = extract_compute(e, negated);
    insert_assoc(in->extract_cache, key, res);
    return res;
  }

  // Walks down as long as the truth of the whole fixes the truth of the part. negated means that e
  // is asserted false. What can be learnt is taken out, and the returned expression is the
  // remainder, still in the polarity of e.
  node_ptr extract_compute(node_ptr e, bool negated) {
    const int k = node_get_type(e);
    const bool timed_var = (k == NEXT || k == ATTIME) && car(e) != Nil && is_identifier(node_get_type(car(e))) &&
                           SymbTable_is_symbol_var(st, car(e));
    if ((is_identifier(k) && SymbTable_is_symbol_var(st, e)) || timed_var) {
      // A variable that is not learnt stays as it is: the equality built to
      // learn it reads as the variable's negation in negated polarity.
      node_ptr q = mk(IFF, e, negated ? ExprMgr_false(em) : ExprMgr_true(em));
      node_ptr r = acquire(q, negated);
      // Nodes are shared, so r == q is exactly the case in which acquire declined.
      return r == q ? e : r;
    }
    switch (k) {
      case EQUAL:
      case IFF:
        return negated ? rebuilt(e) : acquire(e, false);
      case NOTEQUAL:
        return negated ? acquire(e, true) : rebuilt(e);
      case EQDEF:
        return negated ? rebuilt(e) : definition(e);
      case AND:
        // A true conjunction makes both sides true, but a false one does not tell which side
        // fails, so nothing can be learnt from it. OR is the mirror image: both sides are false
        // when it is.
        return negated ? rebuilt(e) : ExprMgr_and(em, extract(car(e), false), extract(cdr(e), false));
      case OR:
        return negated ? ExprMgr_or(em, extract(car(e), true), extract(cdr(e), true)) : rebuilt(e);
      case IMPLIES:
        // An implication is false just when its left side is true and its right side false, so the
        // two sides are walked with opposite polarities.
        return negated ? ExprMgr_implies(em, extract(car(e), false), extract(cdr(e), true)) : rebuilt(e);
      case NOT:
        return ExprMgr_not(em, extract(car(e), !negated));
      case CONTEXT:
        ErrorMgr_internal_error(errmgr,
                                "SexpInliner::auto_learn_equals: CONTEXT in expression  "
                                "assumed to be already flattened");
      default:
        return rebuilt(e);
    }
  }

  // Handles l := r. A definition of next(x) or init(x) goes the way of an equality. One of a plain
  // variable holds at every time and is kept apart in definitions, from where subst can apply it
  // to timed reads as well.
  node_ptr definition(node_ptr e) {
    node_ptr l = car(e), r = cdr(e);
    if (l != Nil && (node_get_type(l) == NEXT || node_get_type(l) == SMALLINIT)) return acquire(e, false);
    // Not usable as a replacement, so it stays as a membership constraint: x := {1, 2} becomes x
    // in {1, 2}.
    if (forced(l) || !deterministic(r)) return ExprMgr_setin(em, l, r, st);
    if (verbose() > 6) Logger_nlog(logger, wff, "SexpInliner: acquiring invar '%N'\n", e);
    learn->definitions = Set_AddMember(learn->definitions, e);
    return ExprMgr_true(em);
  }

  // ---- substitution

  // A substitution under maps the cache has not seen: what an expression
  // became under fewer definitions is no answer under more (y = z + 1 kept
  // z once z = 0 was learnt).
  node_ptr fresh_subst(node_ptr x, const NodeMap* M, const NodeMap* D, bool* flag) {
    clear_assoc(in->subst_cache);
    return subst(x, M, D, flag);
  }

  static node_ptr lookup(const NodeMap* m, node_ptr x) {
    if (m == nullptr) return Nil;
    auto it = m->find(x);
    return it == m->end() ? Nil : it->second;
  }

  // Replaces the atoms of x by one step and does not substitute inside the replacement; chains are
  // resolved by repeating the pass. M holds the equalities of the pass and D its definitions;
  // either may be null, which leaves the forced tables. flag is set on a change and is not cleared
  // here, so callers start it at false.
  node_ptr subst(node_ptr x, const NodeMap* M, const NodeMap* D, bool* flag) {
    if (x == Nil) return Nil;
    const int k = node_get_type(x);
    if (is_constant_leaf(k)) return x;

    if (is_identifier(k)) {
      // The order is a ranking: learnt equality, forced equivalence, learnt definition, forced
      // invariant. The first one found wins.
      node_ptr y = lookup(M, x);
      if (y == Nil) y = (node_ptr)find_assoc(in->var2expr, x);
      if (y == Nil) y = lookup(D, x);
      if (y == Nil) y = (node_ptr)find_assoc(in->var2invar, x);
      if (y == Nil) return x;
      if (y != x && flag != nullptr) *flag = true;
      return y;
    }
    if (k == ATTIME) {
      node_ptr y = lookup(M, x);
      if (y == Nil) y = (node_ptr)find_assoc(in->var2expr, x);
      if (y != Nil) {
        if (y != x && flag != nullptr) *flag = true;
        return y;
      }
      // A definition of the untimed variable holds at every time: it is
      // substituted with its times moved to the annotation's time.
      node_ptr d = lookup(D, car(x));
      if (d == Nil) d = (node_ptr)find_assoc(in->var2invar, car(x));
      if (d == Nil) return x;
      // With x defined as y + 1, x at time 3 becomes y at time 3, plus 1.
      node_ptr res = mt(d, ExprMgr_attime_get_time(em, x));
      if (res != x && flag != nullptr) *flag = true;
      return res;
    }
    if (k == NEXT) {
      // The lookup needs the node that the expression manager builds for next(x), since M and
      // var2expr are searched by node identity.
      node_ptr n = ExprMgr_next(em, car(x), st);
      node_ptr y = lookup(M, n);
      if (y == Nil) y = (node_ptr)find_assoc(in->var2expr, n);
      if (y != Nil) {
        if (y != n && flag != nullptr) *flag = true;
        return y;
      }
      node_ptr d = lookup(D, car(x));
      if (d == Nil) d = (node_ptr)find_assoc(in->var2invar, car(x));
      if (d != Nil) {
        if (d != car(x) && flag != nullptr) *flag = true;
        // next is wrapped around the whole definition and then pushed to the leaves: for x defined
        // as y + 1, next(x) becomes next(y) + 1.
        return mt(ExprMgr_next(em, d, st), EXPR_UNTIMED_CURRENT);
      }
      return n;
    }
    if (k == CONTEXT) {
      ErrorMgr_internal_error(errmgr,
                              "SexpInliner::substitute: CONTEXT in expression assumed to "
                              "be already flattened");
    }

    // The cache holds what this x became under the maps of this very
    // substitution (see fresh_subst): a hit is the whole answer.
    node_ptr cached = (node_ptr)find_assoc(in->subst_cache, x);
    if (cached != Nil) {
      if (NODE_TO_INT(cdr(cached)) != 0 && flag != nullptr) *flag = true;
      return car(cached);
    }

    // Changes below x are collected apart from the caller's flag, which a sibling may already have
    // set. Writing that flag into the cache would report changes that did not happen under x.
    bool local = false;
    node_ptr res;
    if (k == EQDEF) {
      // The left side names what is being defined. Substituting it would turn the definition into
      // one of another expression, so the right side alone is rewritten.
      res = resolve(EQDEF, car(x), subst(cdr(x), M, D, &local));
    } else if (k == AND) {
      node_ptr b = subst(cdr(x), M, D, &local);
      node_ptr a = subst(car(x), M, D, &local);
      res = ExprMgr_and(em, a, b);
    } else if (is_bounded_ctl(k)) {
      res = resolve(k, subst(car(x), M, D, &local), cdr(x));
    } else {
      node_ptr b = subst(cdr(x), M, D, &local);
      node_ptr a = subst(car(x), M, D, &local);
      res = resolve(k, a, b);
    }
    insert_assoc(in->subst_cache, x, mk(COLON, res, NODE_FROM_INT(local ? 1 : 0)));
    if (local && flag != nullptr) *flag = true;
    return res;
  }

  // ---- one inlining

  static void conjuncts(node_ptr e, std::vector<node_ptr>* out) {
    if (e != Nil && node_get_type(e) == AND) {
      conjuncts(car(e), out);
      conjuncts(cdr(e), out);
      return;
    }
    out->push_back(e);
  }

  // e with each of its conjuncts once, in the order of their first
  // occurrence (e itself when none repeats).
  node_ptr distinct_conjuncts(node_ptr e) {
    std::vector<node_ptr> all;
    conjuncts(e, &all);
    std::unordered_set<node_ptr> seen;
    std::vector<node_ptr> once;
    for (node_ptr c : all) {
      // Repeats are recognized by node identity: a & b & a gives three conjuncts, two of them
      // distinct, and is rebuilt as a & b. The same condition written with its sides exchanged is
      // a different node and stays.
      if (seen.insert(c).second) once.push_back(c);
    }
    if (once.size() == all.size()) return e;
    node_ptr result = once.front();
    for (std::size_t i = 1; i < once.size(); ++i) result = ExprMgr_and(em, result, once[i]);
    return result;
  }

  // An equality chosen for its variable in one pass. count is the number of variables its right
  // side read when it was chosen and decides the order; removed entries keep their place so that
  // indexes stay valid.
  struct Candidate {
    node_ptr eq;
    int count;
    bool removed;
  };

  void print_array(const std::vector<Candidate>& a) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_print_error(streams, "The ordered equalities array is:\n");
    StreamMgr_print_error(streams, "pos:deps:equality\n");
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].removed) {
        StreamMgr_print_error(streams, "%d: : REMOVED\n", (int)i);
      } else {
        StreamMgr_nprint_error(streams, wff, "%d:%d:%N\n", (int)i, a[i].count, a[i].eq);
      }
    }
    StreamMgr_print_error(streams, "\n");
  }

  // Repeats extract, choose, order and substitute until the expression settles. Whatever extract
  // took out must end up in one of three places: D, the ordered candidates, or R, which is
  // conjoined back. For x = 3 & y = x both are learnt, the remainder is TRUE, M[x] = 3 turns the
  // second into y = 3, and the result is TRUE with x = 3 and y = 3 as equivalences.
  InlineRes_ptr run(node_ptr expr, bool* changed) {
    if (verbose() > 5) Logger_log(logger, "SexpInliner: Applying inlining...\n");
    Learning learning;
    learn = &learning;
    Set_t kept = Set_MakeEmpty();
    uint64_t passes = 0;
    // Times go to the leaves before anything is learnt, so that x and next(x) are already separate
    // atoms when equalities are matched.
    node_ptr e = mt(expr, EXPR_UNTIMED_CURRENT);

    while (true) {
      node_ptr before = e;
      node_ptr e1 = extract(e, false);
      if (verbose() > 7) {
        Logger_nlog(logger, wff, "\nSexpInliner: before inlining (before re-introduction):\n%N", e1);
      }
      NodeMap D, M;
      // The learnt facts that this pass will not use as replacements. extract has already put a
      // constant in their place, so dropping one from here would weaken the expression.
      Set_t R = Set_MakeEmpty();
      Set_Iterator_t it;
      SET_FOREACH(learning.definitions, it) {
        node_ptr def = (node_ptr)Set_GetMember(learning.definitions, it);
        node_ptr l = car(def), r = cdr(def);
        // One definition per variable can act as the replacement; further ones return as
        // constraints. With x := y and x := z, the first one met goes into D and the other becomes
        // x in z.
        if (D.count(l) != 0) {
          node_ptr x = node_get_type(l) == SMALLINIT ? car(l) : l;
          R = Set_AddMember(R, ExprMgr_setin(em, x, r, st));
        } else {
          D[l] = r;
        }
      }

      std::unordered_map<node_ptr, Candidate> C;
      std::vector<node_ptr> order;
      SET_FOREACH(learning.equalities, it) {
        node_ptr eq = (node_ptr)Set_GetMember(learning.equalities, it);
        node_ptr l = car(eq), r = cdr(eq);
        if (node_get_type(eq) == EQDEF && node_get_type(l) == SMALLINIT) continue;
        // The definition takes precedence and the equality goes back as a condition. With x := y
        // and x = 3, the returned x = 3 is rewritten to y = 3, which the next pass can learn.
        if (D.count(l) != 0) {
          R = Set_AddMember(R, eq);
          continue;
        }
        Set_t d = deps(r);
        const int c = Set_GiveCardinality(d);
        // An equality such as x = x + y cannot eliminate x, because each substitution would bring
        // x back.
        const bool loops = Set_IsMember(d, l) && Set_IsMember(learning.vars, l);
        Set_ReleaseSet(d);
        if (loops) {
          R = Set_AddMember(R, eq);
          continue;
        }
        auto found = C.find(l);
        if (found == C.end()) {
          C[l] = Candidate{eq, c, false};
          // order remembers in which sequence the variables were met, as the iteration order of
          // the hash map is not specified.
          order.push_back(l);
        } else if (c < found->second.count) {
          R = Set_AddMember(R, found->second.eq);
          found->second = Candidate{eq, c, false};
        } else {
          R = Set_AddMember(R, eq);
        }
      }

      std::vector<Candidate> A;
      for (node_ptr l : order) A.push_back(C[l]);
      // Right sides with few variables come first, so constants reach the later equalities early.
      // The stable sort keeps equal counts in the order they were met.
      std::stable_sort(A.begin(), A.end(), [](const Candidate& a, const Candidate& b) { return a.count < b.count; });
      if (verbose() > 6) {
        Logger_log(logger, "In sexp_inliner_extract_candidate_equals:\n");
        print_array(A);
      }

      // Forward: drop the equalities whose right side comes to read their
      // own variable.
      for (size_t i = 0; i < A.size(); ++i) {
        if (A[i].removed) continue;
        // From here on M also maps this variable, so the right sides further down are rewritten
        // with it. For x = y and y = x, M[x] = y turns the second right side into y, the variable
        // it should define; that equality goes to R and the cycle is broken.
        M[car(A[i].eq)] = cdr(A[i].eq);
        for (size_t j = i + 1; j < A.size(); ++j) {
          if (A[j].removed) continue;
          node_ptr v = car(A[j].eq);
          node_ptr r2 = fresh_subst(cdr(A[j].eq), &M, &D, nullptr);
          if (occurs_in(v, r2)) {
            R = Set_AddMember(R, A[j].eq);
            A[j].removed = true;
          } else {
            A[j].eq = mk(node_get_type(A[j].eq), v, r2);
          }
        }
      }
      if (verbose() > 7) {
        Logger_log(logger, "Removing loops: after first traversal:\n");
        print_array(A);
      }

      // Backward: complete each right side with the later definitions.
      M.clear();
      // The index is tested before it is decremented, as an unsigned index cannot run below zero.
      // For x = y followed by y = z + 1, the second is stored first and then x = y becomes x = z +
      // 1: one substitution resolves the chain.
      for (size_t n = A.size(); n-- > 0;) {
        if (A[n].removed) continue;
        node_ptr v = car(A[n].eq), r = cdr(A[n].eq);
        if (n + 1 != A.size()) {
          bool local = false;
          r = fresh_subst(r, &M, &D, &local);
          if (local) A[n].eq = mk(node_get_type(A[n].eq), v, r);
        }
        kept = Set_AddMember(kept, A[n].eq);
        M[v] = r;
      }
      if (verbose() > 7) {
        Logger_log(logger, "Removing loops, after re-traversing bottom-up:\n");
        print_array(A);
      }
      if (verbose() > 6) {
        Logger_log(logger, "\nSexpInliner: re-introduced equals are:\n");
        SET_FOREACH(R, it) Logger_nlog(logger, wff, "%N\n", (node_ptr)Set_GetMember(R, it));
      }

      node_ptr e2 = e1;
      // This must come before the substitution, so that the returned constraints are rewritten
      // with the same maps as the rest.
      SET_FOREACH(R, it) e2 = ExprMgr_and(em, e2, (node_ptr)Set_GetMember(R, it));
      if (verbose() > 7) {
        Logger_nlog(logger, wff, "\nSexpInliner: before inlining (after re-introduction):\n%N", e2);
      }

      bool pass_flag = false;
      // Every pass re-introduces the equalities learnt in the passes before
      // that it does not inline; substituted, one may read as a conjunct
      // already there. Kept twice, it would make each pass longer than the
      // one before, and a limitless inlining would never end.
      e = distinct_conjuncts(fresh_subst(e2, &M, &D, &pass_flag));
      if (pass_flag && changed != nullptr) *changed = true;
      Set_ReleaseSet(R);

      // A pass that leaves the expression as it found it would be repeated
      // identically: it ends the loop as well.
      if (e == before) pass_flag = false;
      if (in->fixpoint_limit != 0) {
        ++passes;
        // passes is raised before the test: with a limit of 1, the first pass gives 1 > 1, which
        // is false, and the second 2 > 1, which ends the loop. Two passes run at most.
        if (passes > in->fixpoint_limit || !pass_flag) break;
      } else if (!pass_flag) {
        break;
      }
    }

    if (verbose() > 7) {
      Logger_nlog(logger, wff,
                  "\nSexpInliner: Inlined expression was:\n%N\nSexpInliner: After inlining is:\n%N\n"
                  "SexpInliner: Kept equalities are:\n",
                  expr, e);
      Set_Iterator_t it;
      SET_FOREACH(kept, it) Logger_nlog(logger, wff, "%N\n", (node_ptr)Set_GetMember(kept, it));
      Logger_log(logger, "\nSexpInliner: Extracted invariants are:\n");
      SET_FOREACH(learning.definitions, it) {
        Logger_nlog(logger, wff, "%N\n", (node_ptr)Set_GetMember(learning.definitions, it));
      }
    }

    InlineRes_ptr res = new InlineRes_TAG();
    res->env = env;
    res->orig = expr;
    res->inlined = e;
    res->equivalences = kept;
    // The learning state releases its own set when run returns, so the result needs a copy. The
    // forced invariants join it, since they too may have been substituted into the expression.
    Set_t invariants = Set_Copy(learning.definitions);
    res->invariants = Set_Union(invariants, in->invars);
    // learning is a local of this function; the pointer must not outlast it.
    learn = nullptr;
    return res;
  }
};

}  // namespace

// ---------------------------------------------------------------- life cycle

SexpInliner_ptr SexpInliner_create(SymbTable_ptr st, uint64_t fixpoint_limit) {
  SexpInliner_ptr self = new SexpInliner_TAG();
  self->env = SymbTable_get_environment(st);
  self->st = st;
  self->var2expr = new_assoc();
  self->var2invar = new_assoc();
  self->invars = Set_MakeEmpty();
  self->fixpoint_limit = fixpoint_limit;
  self->blacklist = Set_MakeEmpty();
  self->time_cache = new_assoc();
  self->subst_cache = new_assoc();
  self->extract_cache = new_assoc();
  self->det_cache = new_assoc();
  return self;
}

SexpInliner_ptr SexpInliner_copy(const SexpInliner_ptr self) {
  SexpInliner_ptr copy = SexpInliner_create(self->st, self->fixpoint_limit);
  free_assoc(copy->var2expr);
  free_assoc(copy->var2invar);
  copy->var2expr = copy_assoc(self->var2expr);
  copy->var2invar = copy_assoc(self->var2invar);
  copy->invars = Set_Copy(self->invars);
  copy->blacklist = Set_Copy(self->blacklist);
  return copy;
}

void SexpInliner_destroy(SexpInliner_ptr self) {
  free_assoc(self->var2expr);
  free_assoc(self->var2invar);
  Set_ReleaseSet(self->invars);
  Set_ReleaseSet(self->blacklist);
  free_assoc(self->time_cache);
  free_assoc(self->subst_cache);
  free_assoc(self->extract_cache);
  free_assoc(self->det_cache);
  delete self;
}

SymbTable_ptr SexpInliner_get_symb_table(const SexpInliner_ptr self) { return self->st; }
hash_ptr SexpInliner_get_var2expr_hash(const SexpInliner_ptr self) { return self->var2expr; }
hash_ptr SexpInliner_get_var2invar_hash(const SexpInliner_ptr self) { return self->var2invar; }

// ---------------------------------------------------------------- forcing

bool SexpInliner_force_equivalence(SexpInliner_ptr self, node_ptr var, node_ptr expr) {
  Inliner c(self);
  if (expr != Nil) {
    expr = c.mt(expr, EXPR_UNTIMED_CURRENT);
    if (!c.deterministic(expr)) return false;
  }
  if (c.occurs_in(var, expr)) return false;
  insert_assoc(self->var2expr, var, expr);
  if (c.verbose() > 6) {
    Logger_nlog(c.logger, c.wff, "SexpInliner: accepted user-provided equivalence '%N ==> %N'\n", var, expr);
  }
  // Cached substitutions were made without the new entry and would hide it.
  clear_assoc(self->subst_cache);
  return true;
}

bool SexpInliner_force_equivalences(SexpInliner_ptr self, Set_t equivs) {
  bool any = false;
  Set_Iterator_t it;
  SET_FOREACH(equivs, it) {
    node_ptr eq = (node_ptr)Set_GetMember(equivs, it);
    // The call stands to the left of || so that it runs for every member. The other way round, the
    // first acceptance would skip the remaining ones.
    any = SexpInliner_force_equivalence(self, car(eq), cdr(eq)) || any;
  }
  return any;
}

bool SexpInliner_force_invariant(SexpInliner_ptr self, node_ptr var, node_ptr expr) {
  Inliner c(self);
  expr = c.mt(expr, EXPR_UNTIMED_CURRENT);
  if (!c.deterministic(expr) || c.occurs_in(var, expr)) return false;
  node_ptr previous = (node_ptr)find_assoc(self->var2invar, var);
  // Forcing again what is already stored reports no change and leaves the caches as they are.
  if (expr == previous) return false;
  node_ptr conj = ExprMgr_and_nil(c.em, previous, expr);
  insert_assoc(self->var2invar, var, conj);
  self->invars = Set_AddMember(self->invars, ExprMgr_equal(c.em, var, conj, self->st));
  if (c.verbose() > 6) {
    Logger_nlog(c.logger, c.wff, "SexpInliner: accepted invariant '%N ==> %N'\n", var, conj);
  }
  clear_assoc(self->subst_cache);
  return true;
}

bool SexpInliner_force_invariants(SexpInliner_ptr self, Set_t invars) {
  bool any = false;
  Set_Iterator_t it;
  SET_FOREACH(invars, it) {
    node_ptr inv = (node_ptr)Set_GetMember(invars, it);
    any = SexpInliner_force_invariant(self, car(inv), cdr(inv)) || any;
  }
  return any;
}

void SexpInliner_clear_equivalences(SexpInliner_ptr self) {
  clear_assoc(self->var2expr);
  clear_assoc(self->subst_cache);
}

// The table and the set must be emptied together: run adds invars to each result, so a leftover
// would come back as an invariant that is no longer substituted.
void SexpInliner_clear_invariants(SexpInliner_ptr self) {
  clear_assoc(self->var2invar);
  Set_ReleaseSet(self->invars);
  self->invars = Set_MakeEmpty();
  clear_assoc(self->subst_cache);
}

void SexpInliner_blacklist_name(SexpInliner_ptr self, node_ptr var) {
  self->blacklist = Set_AddMember(self->blacklist, var);
  clear_assoc(self->subst_cache);
}

void SexpInliner_clear_blacklist(SexpInliner_ptr self) {
  Set_ReleaseSet(self->blacklist);
  self->blacklist = Set_MakeEmpty();
  clear_assoc(self->subst_cache);
}

// ---------------------------------------------------------------- inlining

// What an inlining extracted and substituted holds within its expression
// only: a hit of the next one would take an equality out without learning
// it, or substitute one its expression does not assert. Those two caches
// start empty for each inlining.
static void sexp_inliner_forget_learnt(SexpInliner_ptr self) {
  clear_assoc(self->extract_cache);
  clear_assoc(self->subst_cache);
}

InlineRes_ptr SexpInliner_inline(SexpInliner_ptr self, node_ptr expr, bool* changed) {
  sexp_inliner_forget_learnt(self);
  Inliner c(self);
  return c.run(expr, changed);
}

// Replaces by the forced tables alone, so no equality of expr is taken out and what comes back is
// a plain expression rather than an InlineRes.
node_ptr SexpInliner_inline_no_learning(SexpInliner_ptr self, node_ptr expr, bool* changed) {
  sexp_inliner_forget_learnt(self);
  Inliner c(self);
  if (c.verbose() > 5) Logger_log(c.logger, "\nSexpInliner: Applying inlining (no learning)...\n");
  if (changed != nullptr) *changed = false;
  node_ptr e = c.mt(expr, EXPR_UNTIMED_CURRENT);
  uint64_t passes = 0;
  while (true) {
    bool flag = false;
    node_ptr before = e;
    // Null maps leave var2expr and var2invar as the sources. They do not change during the loop,
    // so the cache stays valid from pass to pass and need not be cleared as in run. With a forced
    // to b and b forced to c, the first pass gives b, the second c, and the third finds nothing
    // and ends the loop.
    e = c.subst(e, nullptr, nullptr, &flag);
    if (flag && changed != nullptr) *changed = true;
    if (c.verbose() > 6) Logger_log(c.logger, "SexpInliner: Done inlining iteration...\n");
    if (e == before) flag = false;
    if (!flag) break;
    if (self->fixpoint_limit != 0 && ++passes > self->fixpoint_limit) break;
  }
  if (c.verbose() > 7) {
    Logger_nlog(c.logger, c.wff, "\nSexpInliner: Inlined expression was:\n%N\nSexpInliner: After inlining is:\n%N\n",
                expr, e);
  }
  return e;
}

// ---------------------------------------------------------------- results

void InlineRes_destroy(InlineRes_ptr self) {
  Set_ReleaseSet(self->equivalences);
  Set_ReleaseSet(self->invariants);
  delete self;
}

node_ptr InlineRes_get_original_expr(const InlineRes_ptr self) {
  return self->orig != Nil ? self->orig : ExprMgr_true(MarvoEnv_get_expr_mgr(self->env));
}
node_ptr InlineRes_get_inlined_expr(const InlineRes_ptr self) {
  return self->inlined != Nil ? self->inlined : ExprMgr_true(MarvoEnv_get_expr_mgr(self->env));
}
Set_t InlineRes_get_equivalences(const InlineRes_ptr self) { return self->equivalences; }
Set_t InlineRes_get_invariants(const InlineRes_ptr self) { return self->invariants; }

// Starts from TRUE, so an empty set gives TRUE, which is neutral in the conjunctions built from
// it.
static node_ptr conjoin(ExprMgr_ptr em, Set_t set) {
  node_ptr result = ExprMgr_true(em);
  Set_Iterator_t it;
  SET_FOREACH(set, it) result = ExprMgr_and_nil(em, result, (node_ptr)Set_GetMember(set, it));
  return result;
}

node_ptr InlineRes_get_equivalences_expr(const InlineRes_ptr self) {
  return conjoin(MarvoEnv_get_expr_mgr(self->env), self->equivalences);
}
node_ptr InlineRes_get_invariant_expr(const InlineRes_ptr self) {
  return conjoin(MarvoEnv_get_expr_mgr(self->env), self->invariants);
}

// The inlined expression alone no longer says what the learnt variables equal, because their
// equalities were taken out. Conjoining both sets puts that information back.
node_ptr InlineRes_get_result(const InlineRes_ptr self) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(self->env);
  return ExprMgr_and(em, InlineRes_get_inlined_expr(self),
                     ExprMgr_and(em, InlineRes_get_equivalences_expr(self), InlineRes_get_invariant_expr(self)));
}

static void split_conjuncts(node_ptr e, std::vector<node_ptr>* out) {
  while (e != Nil && node_get_type(e) == AND) {
    out->push_back(car(e));
    e = cdr(e);
  }
  if (e != Nil) out->push_back(e);
}

node_ptr InlineRes_get_result_unique(const InlineRes_ptr self) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(self->env);
  std::vector<node_ptr> parts;
  split_conjuncts(InlineRes_get_equivalences_expr(self), &parts);
  split_conjuncts(InlineRes_get_invariant_expr(self), &parts);
  // Orders the parts by node address, compared as integers because < on unrelated pointers has no
  // specified result. The order is consistent while the nodes live but can differ from one run of
  // the program to the next, so it should not be relied on in stored output.
  std::sort(parts.begin(), parts.end(),
            [](node_ptr a, node_ptr b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); });
  node_ptr conj = ExprMgr_true(em);
  for (node_ptr p : parts) conj = ExprMgr_and_nil(em, conj, p);
  return ExprMgr_and(em, InlineRes_get_inlined_expr(self), conj);
}
