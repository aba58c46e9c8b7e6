// The structural engine's recursions: the preparation pipeline, the
// low-level recursion with its simplifier, the conjunct-splitting
// recursion, the core-engine call, and the structural expressions with
// BDD leaves they build.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/qe/structural/QeStructural.h"
#include "extension/core/qe/utils/qeUtils.h"

// Maps an expression to its elimination. Both recursions use it, and a stored value holds its own
// references of its BDD leaves, so what is read from it must go through dup before a caller may
// free it.
std::unordered_map<node_ptr, node_ptr>& structural_context_memo(StructuralContext_ptr self);
// Expressions that ll_simplify has finished with or already rewritten. Membership is what keeps
// its loop from working on the same form twice.
std::unordered_set<node_ptr>& structural_context_simplified(StructuralContext_ptr self);
void structural_context_count_hit(StructuralContext_ptr self);

namespace {

// Ends the process with status 4. Being noreturn, it lets Structural_expr_to_bdd end on this call
// without returning a value.
[[noreturn]] void invalid_code(const char* where) {
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, where);
  std::exit(4);
}

MarvoEnv_ptr env_of(StructuralContext_ptr ctx) { return StructuralContext_get_environment(ctx); }
ExprMgr_ptr em_of(StructuralContext_ptr ctx) { return MarvoEnv_get_expr_mgr(env_of(ctx)); }
NodeMgr_ptr nodes_of(StructuralContext_ptr ctx) { return MarvoEnv_get_node_mgr(env_of(ctx)); }
DDMgr_ptr dd_of(StructuralContext_ptr ctx) { return BddEnc_get_dd_manager(StructuralContext_get_bdd_encoder(ctx)); }
int verbosity(StructuralContext_ptr ctx) { return get_verbose_level(MarvoEnv_get_opts_handler(env_of(ctx))); }

void print_expr(StructuralContext_ptr ctx, const char* prefix, node_ptr e) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env_of(ctx));
  StreamMgr_print_output(streams, "%s", prefix);
  print_node(MarvoEnv_get_wff_printer(env_of(ctx)), StreamMgr_get_output_stream(streams), e);
  StreamMgr_print_output(streams, "\n");
}

// ---- BDD leaves ------------------------------------------------------------------------

bool is_leaf(node_ptr e) { return e != Nil && node_get_type(e) == BDD_LEAF; }
// A leaf keeps the BDD handle itself in its car, cast to a node pointer. Code that walks
// expressions must therefore test is_leaf before it follows car.
bdd_handle leaf_bdd(node_ptr e) { return reinterpret_cast<bdd_handle>(car(e)); }

// Takes over the reference of b.
node_ptr make_leaf(StructuralContext_ptr ctx, bdd_handle b) {
  // Equal operands give the same node, so two leaves over one BDD are one pointer. The node is
  // shared but the references are not: each holder still accounts for its own.
  return NodeMgr_find_node(nodes_of(ctx), BDD_LEAF, reinterpret_cast<node_ptr>(b), Nil);
}

// Recognises both forms of falsity, the FALSE constant and a leaf over the false BDD. Nil does not
// count as false.
bool is_false(StructuralContext_ptr ctx, node_ptr e) {
  return e != Nil && (node_get_type(e) == FALSE || (is_leaf(e) && bdd_is_false(dd_of(ctx), leaf_bdd(e))));
}

// Calls f once per occurrence of a leaf, not once per distinct leaf: a leaf reached by two paths
// is reported twice. Structural_expr_dup and Structural_expr_free both count this way, which is
// what keeps their references balanced.
void walk_leaves(node_ptr e, const std::function<void(bdd_handle)>& f) {
  if (e == Nil) return;
  // This test has to come before the descent, because the car of a leaf is a BDD handle and not a
  // node.
  if (is_leaf(e)) {
    f(leaf_bdd(e));
    return;
  }
  if (node_is_terminal(e)) return;
  walk_leaves(car(e), f);
  walk_leaves(cdr(e), f);
}

// The owned result of a step, freed on every path unless given away.
class Owned {
 public:
  Owned(DDMgr_ptr dd, node_ptr e) : dd_(dd), e_(e) {}
  // After release the member is Nil, and walk_leaves does nothing on Nil, so nothing is freed
  // twice.
  ~Owned() { Structural_expr_free(dd_, e_); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  node_ptr get() const { return e_; }
  node_ptr release() {
    node_ptr e = e_;
    e_ = Nil;
    return e;
  }
  // The old expression is freed before the new one is stored, so e must hold references of its
  // own. A call such as result.reset(reduced_ll_or(ctx, result.get(), ...)) works because
  // reduced_ll has already duplicated whatever it keeps of the old result.
  void reset(node_ptr e) {
    Structural_expr_free(dd_, e_);
    e_ = e;
  }

 private:
  DDMgr_ptr dd_;
  node_ptr e_;
};

node_ptr dup(StructuralContext_ptr ctx, node_ptr e) { return Structural_expr_dup(dd_of(ctx), e); }

// The conjunction (conj) or disjunction of two structural expressions,
// folded on constants, constant leaves and complementary operands; what is
// kept is copied, so the caller still frees a and b. The unit is TRUE for
// a conjunction and FALSE for a disjunction, the absorbing value the other.
node_ptr reduced_ll(StructuralContext_ptr ctx, node_ptr a, node_ptr b, bool conj) {
  SymbTable_ptr st = StructuralContext_get_symb_table(ctx);
  DDMgr_ptr dd = dd_of(ctx);
  const int unit = conj ? TRUE : FALSE;
  const int absorbing = conj ? FALSE : TRUE;
  auto unit_leaf = [&](node_ptr e) { return is_leaf(e) && (conj ? bdd_is_true : bdd_is_false)(dd, leaf_bdd(e)); };
  auto absorbing_leaf = [&](node_ptr e) { return is_leaf(e) && (conj ? bdd_is_false : bdd_is_true)(dd, leaf_bdd(e)); };
  // Idempotence: one copy serves for both operands. As leaves are shared nodes, this also catches
  // two leaves over the same BDD.
  if (a == b) return dup(ctx, a);
  // Nil counts as the unit for both connectives. With conj set, TRUE and b gives b; with conj
  // clear, FALSE or b gives b.
  if (a == Nil || node_get_type(a) == unit) return dup(ctx, b);
  if (b == Nil || node_get_type(b) == unit || node_get_type(a) == absorbing) return dup(ctx, a);
  if (node_get_type(b) == absorbing) return dup(ctx, b);
  node_ptr absorbed = conj ? ExprMgr_false(em_of(ctx)) : ExprMgr_true(em_of(ctx));
  // Folds a with its negation, but only for Boolean operands, since on other types the result need
  // not be a Boolean constant. Leaves are kept out here and compared as BDDs further down.
  if (!is_leaf(a) && !is_leaf(b) && a == ExprMgr_not(em_of(ctx), b) && node_is_boolean(st, a)) return absorbed;
  if (absorbing_leaf(a)) return dup(ctx, a);
  if (unit_leaf(a)) return dup(ctx, b);
  if (absorbing_leaf(b)) return dup(ctx, b);
  if (unit_leaf(b)) return dup(ctx, a);
  if (is_leaf(a) && is_leaf(b)) {
    // Comparing handles is enough because BDDs are canonical within one manager. The negation
    // carries a reference of its own, which BddHeld gives back.
    BddHeld n(dd, bdd_not(dd, leaf_bdd(b)));
    if (n.get() == leaf_bdd(a)) return absorbed;
  }
  // Both operands are duplicated, so the new node owns its leaves independently of a and b.
  return NodeMgr_find_node(nodes_of(ctx), conj ? AND : OR, dup(ctx, a), dup(ctx, b));
}

node_ptr reduced_ll_and(StructuralContext_ptr ctx, node_ptr a, node_ptr b) { return reduced_ll(ctx, a, b, true); }
node_ptr reduced_ll_or(StructuralContext_ptr ctx, node_ptr a, node_ptr b) { return reduced_ll(ctx, a, b, false); }

// The negation of an owned structural expression, owned.
node_ptr negate(StructuralContext_ptr ctx, node_ptr e) {
  // The leaf case stays in BDD form and yields a fresh reference. Other expressions lose their
  // leaves first, so their negation holds none; in both cases e still belongs to the caller.
  if (is_leaf(e)) return make_leaf(ctx, bdd_not(dd_of(ctx), leaf_bdd(e)));
  node_ptr plain = Structural_expr_remove_bdd_leaves(ctx, e);
  return ExprMgr_not(em_of(ctx), plain);
}

// Form of e that can be asserted, passed to the expression manager or searched for variables. Core
// results become leaves only under generate_bdds, so without it e is returned as it is. Under
// generate_bdds the result has no leaves and needs no freeing.
node_ptr plain(StructuralContext_ptr ctx, node_ptr e) {
  return StructuralContext_get_opts(ctx).generate_bdds ? Structural_expr_remove_bdd_leaves(ctx, e) : e;
}

// ---- Structure ----------------------------------------------------------------------------

// Leaves of the recursions: terminal nodes and BDD leaves.
bool ll_leaf(node_ptr e) { return e == Nil || is_leaf(e) || node_is_terminal(e); }

// EXIST is the one node type that counts as a quantifier here. The whole expression is walked on
// each call, as no answer is remembered.
bool quantifier_free(node_ptr e) {
  if (ll_leaf(e)) return true;
  if (node_get_type(e) == EXIST) return false;
  return quantifier_free(car(e)) && quantifier_free(cdr(e));
}

// Flattens nested nodes of one kind into out, left to right, dropping operands already in seen.
// For kind OR, (a | b) | (a | c) gives a, b, c; an AND below is kept as a single operand.
void top_level(node_ptr e, int kind, std::vector<node_ptr>* out, std::unordered_set<node_ptr>* seen) {
  if (e != Nil && node_get_type(e) == kind) {
    top_level(car(e), kind, out, seen);
    top_level(cdr(e), kind, out, seen);
    return;
  }
  if (seen->insert(e).second) out->push_back(e);
}

// The disjunction of the quantifier-free disjuncts first, then the
// quantified ones in their order.
std::vector<node_ptr> top_level_disjuncts(StructuralContext_ptr ctx, node_ptr e) {
  std::vector<node_ptr> found;
  std::unordered_set<node_ptr> seen;
  if (e == Nil) return found;
  top_level(e, OR, &found, &seen);
  node_ptr free_part = ExprMgr_false(em_of(ctx));
  std::vector<node_ptr> quantified;
  // Going backwards while putting each disjunct in front keeps the original order: a, b, c becomes
  // a | (b | (c | FALSE)).
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    if (quantifier_free(*it)) {
      free_part = ExprMgr_or(em_of(ctx), *it, free_part);
    }
  }
  for (node_ptr d : found) {
    if (!quantifier_free(d)) quantified.push_back(d);
  }
  // The first entry is present for every non-Nil e, and is FALSE if no disjunct is
  // quantifier-free. ll_recur relies on this when it reads ds[0] without a check.
  std::vector<node_ptr> out{free_part};
  out.insert(out.end(), quantified.begin(), quantified.end());
  return out;
}

// Looks for an OR through AND nodes only. One below a NOT or an EXIST is not found, since
// top_level could not reach it for distribution either.
bool is_conj_disj(node_ptr e) {
  if (e == Nil) return false;
  if (node_get_type(e) == OR) return true;
  if (node_get_type(e) == AND) return is_conj_disj(car(e)) || is_conj_disj(cdr(e));
  return false;
}

// Every variable bound somewhere in e.
void bound_vars(StructuralContext_ptr ctx, node_ptr e, Set_t* out) {
  if (e == Nil || node_is_terminal(e) || is_leaf(e)) return;
  // The variable list is in the car of the EXIST node. The union builds up in *out, which may
  // start as a null set and which the caller releases.
  if (node_get_type(e) == EXIST) *out = Set_Union(*out, StructuralContext_occurring(ctx, car(e)));
  bound_vars(ctx, car(e), out);
  bound_vars(ctx, cdr(e), out);
}

// ---- Core engine ----------------------------------------------------------------------------

bool forwards(StructuralContext_ptr ctx) {
  // Whether assertions go straight to the solver. This is the exact complement of the first two
  // branches of compute_abstraction, whose last branch depends on the solver already holding the
  // problem.
  return !StructuralContext_get_option_hybrid(ctx) && !StructuralContext_get_option_zolt_exist_elim(ctx);
}

// Projects what is asserted on the stack, using whichever core engine the options select. The
// hybrid and all-SMT branches are told which variables to keep, the exist-elim branch which to
// remove, so kept and q must describe the same split of the problem's variables. The result is
// owned by the caller.
node_ptr compute_abstraction(StructuralContext_ptr ctx, StructuralElimEnv_ptr stack, Set_t kept, Set_t q) {
  const QeStructuralOpts& opts = StructuralContext_get_opts(ctx);
  MarvoEnv_ptr env = env_of(ctx);
  BddEnc_ptr enc = StructuralContext_get_bdd_encoder(ctx);
  DDMgr_ptr dd = dd_of(ctx);
  ZoltEnc_ptr zenc = StructuralContext_get_zolt_encoder(ctx);
  const bool untimed = StructuralContext_get_option_assume_time_01(ctx);
  if (StructuralContext_get_option_hybrid(ctx)) {
    node_ptr c = plain(ctx, StructuralElimEnv_get_asserted_conjunction(stack, em_of(ctx)));
    bdd_handle b = Qe_Hybrid_allsmt(opts.hybrid, env, kept, c);
    // The leaf takes over the reference that the hybrid engine returned. On the other path the BDD
    // is only needed for the conversion, so BddHeld drops it afterwards.
    if (opts.generate_bdds) return make_leaf(ctx, b);
    BddHeld held(dd, b);
    return BddEnc_bdd_to_expr(enc, b);
  }
  if (StructuralContext_get_option_zolt_exist_elim(ctx)) {
    node_ptr c = plain(ctx, StructuralElimEnv_get_asserted_conjunction(stack, em_of(ctx)));
    // Only quantified variables that really occur in the asserted conjunction are passed on. The
    // intersection is owned here, and Release frees it once the engine has returned.
    Set_t vars = Set_Intersection(qe_get_variables(env, c), q);
    struct Release {
      Set_t s;
      ~Release() { Set_ReleaseSet(s); }
    } release{vars};
    return untimed ? Qe_Zolt_untimed_exist_elim(zenc, c, vars, opts.zolt)
                   : Qe_Zolt_timed_exist_elim(zenc, c, vars, opts.zolt);
  }
  // No formula is passed: the solver received it through the stack, as forwards(ctx) was true when
  // the stack was created. A caller must have asserted its problem before coming here.
  node_ptr r = untimed ? Qe_Zolt_untimed_allsmt(zenc, kept) : Qe_Zolt_timed_allsmt(zenc, kept);
  if (opts.generate_bdds) return make_leaf(ctx, BddEnc_expr_to_bdd(enc, r, Nil));
  return r;
}

// The free variables of body under the quantified set q: owned.
Set_t free_vars(StructuralContext_ptr ctx, node_ptr body, Set_t q) {
  // The occurring set belongs to the context and must stay as it is, so the difference is taken on
  // a copy, which the caller releases.
  return Set_Difference(Set_Copy(StructuralContext_occurring(ctx, body)), q);
}

struct SetHeld {
  Set_t s;
  ~SetHeld() { Set_ReleaseSet(s); }
};

struct StackHeld {
  StructuralElimEnv_ptr s;
  ~StackHeld() { StructuralElimEnv_destroy(s); }
};

// A level of the stack, closed on every path.
struct Level {
  StructuralElimEnv_ptr s;
  // Levels must close in the reverse order of opening. Scoped objects guarantee that, early
  // returns included.
  explicit Level(StructuralElimEnv_ptr stack) : s(stack) { StructuralElimEnv_push(s); }
  ~Level() { StructuralElimEnv_pop(s); }
};

// ---- Preparation ----------------------------------------------------------------------------

node_ptr ll_simplify(StructuralContext_ptr ctx, SymbTable_ptr st, node_ptr e);

// Runs the preparation again on one operand of a rewritten expression. It ends in ll_simplify,
// which calls back here for the operands below, so the two recurse into each other.
node_ptr full_pipeline(StructuralContext_ptr ctx, SymbTable_ptr st, node_ptr e) {
  node_ptr x = StructuralContext_next_to_leaves(ctx, e, false);
  x = reduce(st, x);
  x = structuralWff2Nnf(env_of(ctx), x);
  if (StructuralContext_get_opts(ctx).inlining) x = structural_ll_inline_recur(ctx, x);
  x = Structural_Simplify(ctx, x);
  return ll_simplify(ctx, st, x);
}

node_ptr exist_of(StructuralContext_ptr ctx, node_ptr vars, node_ptr body) {
  return NodeMgr_find_node(nodes_of(ctx), EXIST, vars, body);
}

// The EXIST list of the sorted variables: each put in front in turn.
node_ptr var_list(StructuralContext_ptr ctx, Set_t vars) {
  std::vector<node_ptr> sorted;
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    sorted.push_back(static_cast<node_ptr>(Set_GetMember(vars, it)));
  }
  // Sorting makes the list depend on the set alone and not on its iteration order. Equal sets then
  // give the same EXIST node, which the memo and the simplified set need to recognise it. As each
  // variable goes in front, sorted u, v, w ends up as the list w, v, u.
  std::sort(sorted.begin(), sorted.end());
  node_ptr list = Nil;
  for (node_ptr v : sorted) list = NodeMgr_cons(nodes_of(ctx), v, list);
  return list;
}

// Rewrites e until no rule applies or a form already seen comes back. An EXIST is narrowed by the
// rules below without descending into its body; for any other node both operands go through
// full_pipeline and the node is rebuilt.
node_ptr ll_simplify(StructuralContext_ptr ctx, SymbTable_ptr st, node_ptr e) {
  std::unordered_set<node_ptr>& done = structural_context_simplified(ctx);
  if (e == Nil || done.count(e) != 0 || ll_leaf(e)) return e;
  // Without a quantifier below there is nothing to narrow, so such expressions are returned
  // without being recorded.
  if (node_get_type(e) != EXIST && quantifier_free(car(e)) && quantifier_free(cdr(e))) return e;
  ExprMgr_ptr em = em_of(ctx);
  const QeStructuralOpts& opts = StructuralContext_get_opts(ctx);
  node_ptr x = e;
  while (true) {
    if (node_get_type(x) == EXIST) {
      node_ptr vars = car(x);
      node_ptr body = cdr(x);
      Set_t q = StructuralContext_occurring(ctx, vars);
      if (body != Nil && node_get_type(body) == OR) {
        // Disjuncts without the quantified variables leave the quantifier.
        std::vector<node_ptr> ds;
        std::unordered_set<node_ptr> seen;
        top_level(body, OR, &ds, &seen);
        node_ptr g = ExprMgr_false(em);
        node_ptr j = ExprMgr_false(em);
        for (node_ptr d : ds) {
          if (Set_Intersects(StructuralContext_occurring(ctx, d), q)) {
            j = ExprMgr_or(em, j, d);
          } else {
            g = ExprMgr_or(em, g, d);
          }
        }
        // With FALSE in g every disjunct mentions a quantified variable and the quantifier stays
        // whole. Otherwise, EXIST x. (p | x = 1) gives g = p and j = (x = 1), and x becomes p |
        // EXIST x. x = 1, an OR that the next round handles through its operands.
        if (node_get_type(g) == FALSE) break;
        x = ExprMgr_or(em, g, exist_of(ctx, vars, j));
        continue;
      }
      if (opts.dnf && body != Nil && node_get_type(body) == AND && is_conj_disj(body)) {
        std::vector<node_ptr> conjuncts;
        std::unordered_set<node_ptr> seen;
        top_level(body, AND, &conjuncts, &seen);
        // Collects the conjuncts that are not disjunctions; they become part of every cube.
        node_ptr c = ExprMgr_true(em);
        std::vector<std::vector<node_ptr>> stacks;
        for (node_ptr k : conjuncts) {
          if (k != Nil && node_get_type(k) == OR) {
            std::vector<node_ptr> ds;
            std::unordered_set<node_ptr> s2;
            top_level(k, OR, &ds, &s2);
            stacks.push_back(ds);
          } else {
            c = ExprMgr_and(em, c, k);
          }
        }
        // Each pass multiplies the cubes by the size of one disjunction. For e & (a | b) & (c | d)
        // the count goes 1, 2, 4, so the expansion is exponential in the number of disjunctions.
        std::vector<node_ptr> cubes{c};
        for (const std::vector<node_ptr>& s : stacks) {
          std::vector<node_ptr> next;
          for (node_ptr cube : cubes) {
            for (node_ptr d : s) next.push_back(ExprMgr_and(em, d, cube));
          }
          cubes.swap(next);
        }
        node_ptr g = ExprMgr_false(em);
        node_ptr o = ExprMgr_false(em);
        for (node_ptr cube : cubes) {
          // A cube that mentions no quantified variable needs no quantifier. The others each get
          // one of their own over the full variable list, as EXIST distributes over OR.
          if (Set_Intersects(StructuralContext_occurring(ctx, cube), q)) {
            o = ExprMgr_or(em, o, exist_of(ctx, vars, cube));
          } else {
            g = ExprMgr_or(em, g, cube);
          }
        }
        node_ptr y = ExprMgr_or(em, g, o);
        // The expansion may come back to a form already seen: it stops there.
        done.insert(x);
        if (y == x || done.count(y) != 0) break;
        x = y;
        continue;
      }
      // Clustering needs a quantifier-free body, and the test on done stops a quantifier that was
      // already split from being split again.
      if (opts.analyze_conjuncts && body != Nil && node_get_type(body) == AND && quantifier_free(car(body)) &&
          quantifier_free(cdr(body)) && done.count(x) == 0) {
        NodeList_ptr clusters = NodeList_create();
        struct Drop {
          NodeList_ptr l;
          ~Drop() { NodeList_destroy(l); }
        } drop{clusters};
        Structural_Add_indep_conjs(ctx, q, clusters, body);
        std::vector<node_ptr> rest;
        node_ptr a = Nil;
        for (ListIter it = NodeList_get_first_iter(clusters); !ListIter_is_end(it); it = ListIter_get_next(it)) {
          node_ptr c = static_cast<node_ptr>(NodeList_get_elem_at(clusters, it));
          // The first list entry is the conjunction free of quantified variables; the entries
          // after it are the clusters.
          if (a == Nil) {
            a = c;
          } else {
            rest.push_back(c);
          }
        }
        // One cluster holding every quantified variable and nothing
        // independent: splitting again would only reorder its literals.
        if (rest.size() == 1 && node_get_type(a) == TRUE &&
            Set_Contains(StructuralContext_occurring(ctx, rest[0]), q)) {
          done.insert(x);
          break;
        }
        // Fixes the order in which ties are broken: the search below uses a strict comparison, so
        // among clusters with equally many variables the lowest address wins.
        std::sort(rest.begin(), rest.end());
        while (!rest.empty()) {
          auto best = rest.begin();
          for (auto it = rest.begin(); it != rest.end(); ++it) {
            if (Set_GiveCardinality(StructuralContext_occurring(ctx, *it)) <
                Set_GiveCardinality(StructuralContext_occurring(ctx, *best))) {
              best = it;
            }
          }
          node_ptr w = *best;
          rest.erase(best);
          Set_t wq = Set_Intersection(Set_Copy(StructuralContext_occurring(ctx, w)), q);
          // Each cluster is quantified over just the variables of q that occur in it. EXIST x, y.
          // p & f(x) & g(y) becomes p & (EXIST x. f(x)) & (EXIST y. g(y)), which is equivalent
          // because no two clusters share a quantified variable.
          a = ExprMgr_and(em, a, exist_of(ctx, var_list(ctx, wq), w));
          Set_ReleaseSet(wq);
        }
        done.insert(x);
        if (a != x) {
          x = a;
          continue;
        }
        break;
      }
      break;
    }
    if (done.count(x) != 0) break;
    if (quantifier_free(car(x)) && quantifier_free(cdr(x))) break;
    node_ptr r = full_pipeline(ctx, st, cdr(x));
    node_ptr l = full_pipeline(ctx, st, car(x));
    node_ptr y = ExprMgr_resolve(em, st, node_get_type(x), l, r);
    // Recorded before the comparison, so if a later rewrite leads back to this form the loop stops
    // there.
    done.insert(x);
    if (y == x) break;
    x = y;
  }
  done.insert(x);
  return x;
}

// ---- Low-level recursion --------------------------------------------------------------------

node_ptr ll_recur(StructuralContext_ptr ctx, SymbTable_ptr st, node_ptr e);

node_ptr ll_exist(StructuralContext_ptr ctx, SymbTable_ptr st, node_ptr e, StructuralElimEnv_ptr stack) {
  DDMgr_ptr dd = dd_of(ctx);
  Set_t q = StructuralContext_occurring(ctx, car(e));
  node_ptr body = cdr(e);
  // Quantifiers inside the body go first: the core engines take
  // quantifier-free formulas only.
  Owned inner(dd, Nil);
  // Held until the function ends, while body moves on to the leaf-free form of the result. The
  // kept variables are computed from that new body, since eliminating the inner quantifiers can
  // change which variables occur.
  if (!quantifier_free(body)) {
    inner.reset(ll_recur(ctx, st, body));
    body = plain(ctx, inner.get());
  }
  SetHeld kept{free_vars(ctx, body, q)};
  Level level(stack);
  StructuralElimEnv_assert(stack, body);
  return compute_abstraction(ctx, stack, kept.s, q);
}

// With D'Agostino's rule forwarded to the solver a result holds under the
// negations asserted around it only: such results are not kept for reuse.
bool memo_allowed(StructuralContext_ptr ctx) { return !(StructuralContext_get_opts(ctx).dagostino && forwards(ctx)); }

node_ptr ll_recur(StructuralContext_ptr ctx, SymbTable_ptr st, node_ptr e) {
  auto& memo = structural_context_memo(ctx);
  auto hit = memo_allowed(ctx) ? memo.find(e) : memo.end();
  // The memo keeps its references and the caller gets additional ones, so both can free
  // independently.
  if (hit != memo.end()) return dup(ctx, hit->second);
  if (ll_leaf(e)) return dup(ctx, e);
  const int kind = node_get_type(e);
  if (kind != EXIST && quantifier_free(car(e)) && quantifier_free(cdr(e))) return dup(ctx, e);
  DDMgr_ptr dd = dd_of(ctx);
  const QeStructuralOpts& opts = StructuralContext_get_opts(ctx);
  // Every call that gets this far has a stack of its own, so the assertions recorded by a caller
  // are not part of the conjunction read from this one.
  StackHeld stack{StructuralElimEnv_create(StructuralContext_get_zolt_encoder(ctx), forwards(ctx))};
  Owned result(dd, Nil);
  if (kind == OR) {
    std::vector<node_ptr> ds = top_level_disjuncts(ctx, e);
    // The quantifier-free part needs no engine and starts the accumulated disjunction.
    result.reset(dup(ctx, ds[0]));
    // D'Agostino's rule only reaches the solver when the assertions are
    // forwarded, and only where no disjunct binds a variable the negation
    // speaks of: there the projection could not keep it apart.
    const bool dagostino = opts.dagostino && forwards(ctx);
    std::unique_ptr<Level> level;
    if (dagostino) level = std::make_unique<Level>(stack.s);
    // Tells whether the negation of what may be asserted for the disjuncts from index from
    // onwards: none of them may bind a variable occurring in it. With disjuncts p, EXIST x. f,
    // EXIST y. g, the negation of p must avoid both x and y, while that of the second result only
    // has to avoid y.
    auto may_assert = [&](std::size_t from, node_ptr what) {
      if (!dagostino) return false;
      Set_t bound = nullptr;
      for (std::size_t i = from; i < ds.size(); ++i) bound_vars(ctx, ds[i], &bound);
      const bool clash = Set_Intersects(StructuralContext_occurring(ctx, what), bound);
      Set_ReleaseSet(bound);
      return !clash;
    };
    node_ptr first = plain(ctx, result.get());
    if (may_assert(1, first)) StructuralElimEnv_assert(stack.s, ExprMgr_not(em_of(ctx), first));
    for (std::size_t i = 1; i < ds.size(); ++i) {
      Owned x(dd, ll_recur(ctx, st, ds[i]));
      // Nothing follows the last disjunct, so its negation would serve no one.
      if (i + 1 < ds.size()) {
        node_ptr px = plain(ctx, x.get());
        if (may_assert(i + 1, px)) StructuralElimEnv_assert(stack.s, ExprMgr_not(em_of(ctx), px));
      }
      result.reset(reduced_ll_or(ctx, result.get(), x.get()));
    }
  } else if (kind == EXIST) {
    result.reset(ll_exist(ctx, st, e, stack.s));
  } else if (kind == AND) {
    Owned r(dd, ll_recur(ctx, st, car(e)));
    // A false left conjunct decides the result, and the elimination of the right one is skipped
    // entirely.
    if (is_false(ctx, r.get())) {
      result.reset(r.release());
    } else {
      std::unique_ptr<Level> level;
      if (opts.assert_conjuncts) level = std::make_unique<Level>(stack.s);
      Owned x(dd, ll_recur(ctx, st, cdr(e)));
      level.reset();
      result.reset(reduced_ll_and(ctx, r.get(), x.get()));
    }
  } else if (kind == NOT) {
    // A negated quantifier: the negation of its elimination.
    Owned r(dd, ll_recur(ctx, st, car(e)));
    result.reset(negate(ctx, r.get()));
  } else {
    Owned l(dd, ll_recur(ctx, st, car(e)));
    // Operators with one operand have Nil on the right, which is passed on as it is.
    Owned r(dd, cdr(e) == Nil ? Nil : ll_recur(ctx, st, cdr(e)));
    result.reset(ExprMgr_resolve(em_of(ctx), st, kind, plain(ctx, l.get()), plain(ctx, r.get())));
  }
  if (memo_allowed(ctx)) {
    auto old = memo.find(e);
    // The stored value owns references, so an entry that is replaced has to be freed first.
    if (old != memo.end()) Structural_expr_free(dd, old->second);
    memo[e] = dup(ctx, result.get());
  }
  return result.release();
}

// ---- Conjunct-splitting recursion ---------------------------------------------------------------

node_ptr eliminate_recur(StructuralContext_ptr ctx, node_ptr e);

// Takes the cluster with the fewest variables out of the list, the earliest one on a tie. The list
// must not be empty, since the best element is dereferenced unconditionally.
node_ptr smallest_cluster(StructuralContext_ptr ctx, std::vector<node_ptr>* list) {
  auto best = list->begin();
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (Set_GiveCardinality(StructuralContext_occurring(ctx, *it)) <
        Set_GiveCardinality(StructuralContext_occurring(ctx, *best))) {
      best = it;
    }
  }
  node_ptr w = *best;
  list->erase(best);
  return w;
}

node_ptr eliminate_exist(StructuralContext_ptr ctx, node_ptr e) {
  DDMgr_ptr dd = dd_of(ctx);
  ExprMgr_ptr em = em_of(ctx);
  const QeStructuralOpts& opts = StructuralContext_get_opts(ctx);
  Set_t q = StructuralContext_occurring(ctx, car(e));
  node_ptr body = cdr(e);
  // Keyed by the whole quantifier: one body under two variable lists has
  // two projections.
  auto& memo = structural_context_memo(ctx);
  auto hit = memo.find(e);
  if (hit != memo.end()) {
    if (verbosity(ctx) >= 2) print_expr(ctx, "cache hit:", body);
    if (verbosity(ctx) == 1) StreamMgr_print_output(MarvoEnv_get_stream_mgr(env_of(ctx)), "cache hit\n");
    // Counted at every verbosity; only the message depends on the level.
    structural_context_count_hit(ctx);
    return dup(ctx, hit->second);
  }
  node_ptr key = e;
  Owned inner(dd, Nil);
  if (!quantifier_free(body)) {
    inner.reset(eliminate_recur(ctx, body));
    body = plain(ctx, inner.get());
  }
  StackHeld stack{StructuralElimEnv_create(StructuralContext_get_zolt_encoder(ctx), forwards(ctx))};
  // Levels opened here close with the stack, whatever happens below.
  struct Unwind {
    StructuralElimEnv_ptr s;
    int levels = 0;
    // Unwind is declared after the stack holder and so is destroyed before it: the pops reach a
    // stack that still exists.
    ~Unwind() {
      while (levels-- > 0) StructuralElimEnv_pop(s);
    }
  } unwind{stack.s};
  StructuralElimEnv_push(stack.s);
  ++unwind.levels;
  Owned result(dd, Nil);
  if (!opts.analyze_conjuncts) {
    StructuralElimEnv_assert(stack.s, body);
    SetHeld kept{free_vars(ctx, body, q)};
    result.reset(compute_abstraction(ctx, stack.s, kept.s, q));
  } else {
    NodeList_ptr clusters = NodeList_create();
    struct Drop {
      NodeList_ptr l;
      ~Drop() { NodeList_destroy(l); }
    } drop{clusters};
    Structural_Add_indep_conjs(ctx, q, clusters, body);
    std::vector<node_ptr> list;
    for (ListIter it = NodeList_get_first_iter(clusters); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      list.push_back(static_cast<node_ptr>(NodeList_get_elem_at(clusters, it)));
    }
    // One is subtracted because the first list entry is the independent part and not a cluster.
    Logger_vlog(MarvoEnv_get_logger(env_of(ctx)), MarvoEnv_get_opts_handler(env_of(ctx)), 1,
                "partial problem, %d clusters\n", static_cast<int>(list.size()) - 1);
    // The independent part needs no elimination and is the starting value. For p & f(x, a) & g(y,
    // b) under x and y, the result grows from p to p & A(a) and then to p & A(a) & B(b).
    result.reset(dup(ctx, list.front()));
    list.erase(list.begin());
    // With preassert_conjuncts the body is asserted once and each cluster only changes the kept
    // variables. That option takes precedence: incremental is then ignored here and in the loop.
    if (opts.preassert_conjuncts) {
      StructuralElimEnv_assert(stack.s, body);
    } else if (opts.incremental) {
      StructuralElimEnv_assert(stack.s, plain(ctx, result.get()));
    }
    while (!list.empty()) {
      node_ptr w = smallest_cluster(ctx, &list);
      // Only the free variables of this cluster are kept. Whatever else is asserted restricts the
      // projection but adds no variables to the kept set.
      SetHeld kept{free_vars(ctx, w, q)};
      if (!opts.preassert_conjuncts) {
        if (opts.incremental) {
          // Earlier levels stay open, so their clusters and results remain asserted. Three
          // clusters end with six levels: the first one, one for each cluster, and one for each of
          // the two results that another cluster follows.
          StructuralElimEnv_push(stack.s);
          ++unwind.levels;
        } else {
          // The result so far is asserted next to the cluster, which narrows what the engine has
          // to enumerate. This loses nothing, as the projection is conjoined with that same result
          // below.
          StructuralElimEnv_assert(stack.s, plain(ctx, result.get()));
        }
        StructuralElimEnv_assert(stack.s, w);
      }
      Owned p(dd, compute_abstraction(ctx, stack.s, kept.s, q));
      if (!opts.preassert_conjuncts && !list.empty()) {
        if (opts.incremental) {
          StructuralElimEnv_push(stack.s);
          ++unwind.levels;
          StructuralElimEnv_assert(stack.s, plain(ctx, p.get()));
        } else {
          // Without incremental the next cluster starts from an empty stack with one open level,
          // and sees only the accumulated result and itself. The counter is kept in step so that
          // Unwind pops exactly what is open.
          while (unwind.levels > 0) {
            StructuralElimEnv_pop(stack.s);
            --unwind.levels;
          }
          StructuralElimEnv_reset(stack.s);
          StructuralElimEnv_push(stack.s);
          ++unwind.levels;
        }
      }
      result.reset(reduced_ll_and(ctx, result.get(), p.get()));
    }
  }
  (void)em;
  // The entry gets references of its own. The key was absent at the lookup, and the body's own
  // quantifiers are smaller expressions, so nothing is overwritten here.
  memo[key] = dup(ctx, result.get());
  return result.release();
}

node_ptr eliminate_recur(StructuralContext_ptr ctx, node_ptr e) {
  if (e == Nil || node_is_terminal(e)) return e;
  DDMgr_ptr dd = dd_of(ctx);
  const int kind = node_get_type(e);
  if (kind == EXIST) return eliminate_exist(ctx, e);
  if (kind == AND || kind == OR) {
    // Both sides are eliminated even if the first turns out constant; the constants are folded
    // when the two are combined.
    Owned l(dd, eliminate_recur(ctx, car(e)));
    Owned r(dd, eliminate_recur(ctx, cdr(e)));
    return kind == AND ? reduced_ll_and(ctx, l.get(), r.get()) : reduced_ll_or(ctx, l.get(), r.get());
  }
  if (kind == NOT && is_leaf(car(e))) return negate(ctx, car(e));
  // For these kinds the right operand is not recursed into and goes back unchanged into the
  // rebuilt node.
  const bool bounded = kind == 137 || kind == 138 || (kind >= 187 && kind <= 190);
  Owned l(dd, eliminate_recur(ctx, car(e)));
  Owned r(dd, bounded ? Nil : eliminate_recur(ctx, cdr(e)));
  return ExprMgr_resolve(em_of(ctx), StructuralContext_get_symb_table(ctx), kind, plain(ctx, l.get()),
                         bounded ? cdr(e) : plain(ctx, r.get()));
}

}  // namespace

// Returns the same node after adding one reference per leaf occurrence, so a copy costs no new
// nodes but has to be matched by one Structural_expr_free.
node_ptr Structural_expr_dup(DDMgr_ptr, node_ptr e) {
  walk_leaves(e, [](bdd_handle b) { bdd_ref(b); });
  return e;
}

void Structural_expr_free(DDMgr_ptr dd, node_ptr e) {
  walk_leaves(e, [dd](bdd_handle b) { bdd_free(dd, b); });
}

// Replaces each leaf by the expression of its BDD. The result holds no references, and e keeps its
// own, so the caller still frees e.
node_ptr Structural_expr_remove_bdd_leaves(StructuralContext_ptr ctx, node_ptr e) {
  if (e == Nil) return e;
  if (is_leaf(e)) return BddEnc_bdd_to_expr(StructuralContext_get_bdd_encoder(ctx), leaf_bdd(e));
  switch (node_get_type(e)) {
    case FAILURE:
    case ARRAY:
    case FALSE:
    case TRUE:
    case ATOM:
    case NUMBER:
    case DOT:
    case BIT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return e;
    default:
      break;
  }
  bool any = false;
  walk_leaves(e, [&any](bdd_handle) { any = true; });
  // A subexpression without leaves is returned as it is instead of being rebuilt.
  if (!any) return e;
  return NodeMgr_find_node(nodes_of(ctx), node_get_type(e), Structural_expr_remove_bdd_leaves(ctx, car(e)),
                           Structural_expr_remove_bdd_leaves(ctx, cdr(e)));
}

bdd_handle Structural_expr_to_bdd(StructuralContext_ptr ctx, node_ptr e) {
  BddEnc_ptr enc = StructuralContext_get_bdd_encoder(ctx);
  DDMgr_ptr dd = dd_of(ctx);
  bool any = false;
  walk_leaves(e, [&any](bdd_handle) { any = true; });
  // The encoder can convert a leaf-free expression directly, whatever its operators. Only a mixed
  // one is taken apart below.
  if (!any) return BddEnc_expr_to_bdd(enc, e, Nil);
  // The result must be owned separately from the leaf, hence the additional reference.
  if (is_leaf(e)) return bdd_dup(leaf_bdd(e));
  const int kind = node_get_type(e);
  if (kind == NOT) {
    BddHeld c(dd, Structural_expr_to_bdd(ctx, car(e)));
    return bdd_not(dd, c.get());
  }
  if (kind == AND || kind == OR) {
    BddHeld l(dd, Structural_expr_to_bdd(ctx, car(e)));
    BddHeld r(dd, Structural_expr_to_bdd(ctx, cdr(e)));
    return kind == AND ? bdd_and(dd, l.get(), r.get()) : bdd_or(dd, l.get(), r.get());
  }
  // Above a leaf only NOT, AND and OR can be converted. The recursions keep to this: reduced_ll
  // builds just AND and OR over leaves, and other operators are given operands passed through
  // plain.
  invalid_code("_expr_to_bdd");
}

node_ptr Structural_EliminateQuantifiers(StructuralContext_ptr ctx, SymbTable_ptr st, node_ptr formula) {
  node_ptr x = StructuralContext_next_to_leaves(ctx, formula, false);
  x = reduce(st, x);
  if (verbosity(ctx) >= 2) print_expr(ctx, "Reduced problem: ", x);
  // Simplification comes before the normal form here, while the low-level variant simplifies after
  // it. eliminate_recur then works on the normal form.
  x = Structural_Simplify(ctx, x);
  if (verbosity(ctx) >= 2) print_expr(ctx, "Simplified problem: ", x);
  x = structuralWff2Nnf(env_of(ctx), x);
  if (verbosity(ctx) >= 2) print_expr(ctx, "NNF problem: ", x);
  return eliminate_recur(ctx, x);
}

node_ptr Structural_LowLevel_QuantElim(StructuralContext_ptr ctx, SymbTable_ptr st, node_ptr formula) {
  node_ptr x = StructuralContext_next_to_leaves(ctx, formula, false);
  x = reduce(st, x);
  x = structuralWff2Nnf(env_of(ctx), x);
  if (StructuralContext_get_opts(ctx).inlining) {
    // Inlining works on the normal form and comes before both simplifiers, the same order
    // full_pipeline uses for operands.
    x = structural_ll_inline_recur(ctx, x);
    if (verbosity(ctx) >= 2) print_expr(ctx, "Inlined problem: ", x);
  }
  x = Structural_Simplify(ctx, x);
  x = ll_simplify(ctx, st, x);
  return ll_recur(ctx, st, x);
}
