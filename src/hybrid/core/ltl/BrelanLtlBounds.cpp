// The candidate time constants of a discretised hybrid network (weak
// bounds from the constants, model bounds from the threshold elapses of
// the comparisons in every mode), their printer, and the package's LTL and
// command hooks.
#include "hybrid/core/ltl/BrelanLtlBounds.h"

#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/kervil/kervil.h"
#include "hybrid/core/network/BrelanSymbolicHA.h"
#include "hybrid/core/dynamics/BrelanDynHandler.h"
#include "hybrid/core/dynamics/brelan_dyn_utils.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/translate/BrelanTranslatePkg.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "kit/Owned.h"

// Collects expressions that may serve as time constants for a discretised hybrid network. The weak
// bounds are constants found in the invariant and transition of each process; the model bounds
// come from ModeBounds, which walks both under each enumerated mode of the dynamics and solves
// comparisons on continuous variables for the elapsed time. BrelanLtlBounds_compute_bound joins
// the two as its mode asks, and BrelanLtl_get_bounds prints the result. The network must have been
// discretised first, since the object borrows that translation and its solver encoding.
struct BrelanLtlBounds_TAG {
  MarvoEnv_ptr env;             // the environment of the hybrid model (the translation's source)
  BrelanHyb2Disc_ptr hyb2disc;  // the discretisation whose network is read (borrowed)
};

namespace {

bool is_number(node_ptr e) {
  const int t = node_get_type(e);
  return t == NUMBER || t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP;
}

bool is_name(node_ptr e) { return node_get_type(e) == ATOM || node_get_type(e) == DOT; }

// Compares pointers, so two expressions count as duplicates when they are the same node; the first
// occurrence keeps its place.
void append_once(std::vector<node_ptr>* list, node_ptr e) {
  for (node_ptr x : *list) {
    if (x == e) return;
  }
  list->push_back(e);
}

Olist_ptr to_olist(const std::vector<node_ptr>& items) {
  Olist_ptr l = Olist_create();
  for (node_ptr x : items) Olist_append(l, x);
  return l;
}

bool has_next(node_ptr e) {
  if (e == Nil) return false;
  if (node_get_type(e) == NEXT) return true;
  // Numbers and names are leaves: a number carries a value, not child nodes, and a DOT is one
  // whole name, so car and cdr are not followed.
  if (is_number(e) || is_name(e)) return false;
  return has_next(car(e)) || has_next(cdr(e));
}

// Calls visit(term, negative) on every addend of e from left to right, the
// signs of sums, differences and unary minus carried down.
template <typename Visit>
void for_each_addend(node_ptr e, Visit visit) {
  // Each stack entry pairs a term with whether an odd number of minus signs applies to it. The
  // right side is pushed first so that the left one is popped first. For a - (b - c) the visits
  // are a positive, b negative, c positive.
  std::vector<std::pair<node_ptr, bool>> stack{{e, false}};
  while (!stack.empty()) {
    auto [t, negative] = stack.back();
    stack.pop_back();
    if (t == Nil) continue;
    switch (node_get_type(t)) {
      case PLUS:
        stack.push_back({cdr(t), negative});
        stack.push_back({car(t), negative});
        break;
      case MINUS:
        stack.push_back({cdr(t), !negative});
        stack.push_back({car(t), negative});
        break;
      case UMINUS:
        stack.push_back({car(t), !negative});
        break;
      default:
        visit(t, negative);
    }
  }
}

// The walk over the predicates of one mode of one automaton.
class ModeBounds {
 public:
  ModeBounds(MarvoEnv_ptr env, ZoltEnc_ptr enc, BrelanDynSys_ptr sys, std::vector<node_ptr>* out)
      : env_(env),
        em_(MarvoEnv_get_expr_mgr(env)),
        st_(MarvoEnv_get_symb_table(env)),
        enc_(enc),
        sys_(sys),
        out_(out),
        verbose_(opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 1)) {}

  // Each conjunct of an invariant (consequents of implications, branch
  // values of cases) as a predicate.
  void conjunction(node_ptr e) {
    if (e == Nil) return;
    switch (node_get_type(e)) {
      case TRUE:
        return;
      case AND:
        conjunction(car(e));
        conjunction(cdr(e));
        return;
      case IMPLIES:
        // The premise is not read and the consequent is taken as if it held, so x > 3 -> y <= 7
        // yields a predicate for y alone.
        conjunction(cdr(e));
        return;
      case CASE:
      case IFTHENELSE:
        conjunction(cdr(car(e)));
        conjunction(cdr(e));
        return;
      case OR:
        // A disjunction over discrete variables passes the convexity
        // check; no single threshold belongs to it.
        return;
      default:
        predicate(e);
    }
  }

  // The comparisons of a transition that can hold, by polarity.
  void combination(node_ptr e, bool positive) {
    // positive tells whether e stands under an even number of negations. An order comparison
    // reached with positive false is turned into its opposite, so what is handed to conjunction is
    // the form that holds when the transition is taken.
    if (e == Nil) return;
    switch (node_get_type(e)) {
      case NEXT:
        combination(car(e), positive);
        return;
      case CASE:
      case IFTHENELSE:
        // A condition can be true, which picks this branch, or false, which leads on to the next,
        // so both polarities are collected.
        combination(car(car(e)), true);
        combination(car(car(e)), false);
        combination(cdr(car(e)), positive);
        combination(cdr(e), positive);
        return;
      case IMPLIES:
        combination(car(e), !positive);
        combination(cdr(e), positive);
        return;
      case IFF:
        // The two sides of an equivalence may both be true or both be false, so each is visited in
        // both polarities.
        for (node_ptr side : {car(e), cdr(e)}) {
          combination(side, true);
          combination(side, false);
        }
        return;
      case AND:
      case OR:
        combination(car(e), positive);
        combination(cdr(e), positive);
        return;
      case NOT:
        combination(car(e), !positive);
        return;
      case EQUAL:
        // A negated equality gives nothing. A comparison that mentions next, such as next(x) = 0,
        // speaks of the state after the transition and not of the elapse before it, so it is
        // passed over here and in the cases below.
        if (positive && !has_next(e)) conjunction(e);
        return;
      case NOTEQUAL:
        combination(ExprMgr_equal(em_, car(e), cdr(e), st_), !positive);
        return;
      case LT:
        if (positive) {
          if (!has_next(e)) conjunction(e);
        } else {
          node_ptr ge = ExprMgr_ge(em_, car(e), cdr(e), st_);
          if (!has_next(ge)) conjunction(ge);
        }
        return;
      case LE:
        if (positive) {
          if (!has_next(e)) conjunction(e);
        } else {
          node_ptr gt = ExprMgr_gt(em_, car(e), cdr(e));
          if (!has_next(gt)) conjunction(gt);
        }
        return;
      case GT:
        // Reuses the LE case with the polarity flipped: x > 5 with positive true becomes x <= 5
        // with positive false, which that case turns back into x > 5. LE does not call combination
        // again, so the exchange ends there.
        combination(ExprMgr_le(em_, car(e), cdr(e), st_), !positive);
        return;
      case GE:
        combination(ExprMgr_lt(em_, car(e), cdr(e)), !positive);
        return;
      default:
        // Numbers, names, set membership, constants: no comparison.
        return;
    }
  }

 private:
  bool continuous(node_ptr v) const {
    return SymbTable_is_symbol_var(st_, v) && SymbType_is_continuous(SymbTable_get_var_type(st_, v));
  }
  bool mentions_continuous(node_ptr p) const {
    Set_t deps = Formula_GetDependencies(st_, p, Nil);
    bool found = false;
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it) && !found; it = Set_GetNextIter(it)) {
      found = continuous(static_cast<node_ptr>(Set_GetMember(deps, it)));
    }
    Set_ReleaseSet(deps);
    return found;
  }
  bool system_var(node_ptr v) const { return BrelanDynSys_has_var(sys_, v); }
  node_ptr add(node_ptr sum, node_ptr term, bool negative) {
    // Nil stands for the empty sum, so no zero is added: subtracting x first gives -x, and adding
    // y then gives -x + y.
    if (sum == Nil) return negative ? ExprMgr_unary_minus(em_, term) : term;
    return negative ? ExprMgr_minus(em_, sum, term) : ExprMgr_plus(em_, sum, term);
  }
  node_ptr times(node_ptr product, node_ptr factor) {
    return product == Nil ? factor : ExprMgr_times(em_, product, factor);
  }

  // The threshold elapse of one comparison, appended when there is one.
  void predicate(node_ptr p) {
    const int kind = node_get_type(p);
    if (kind != EQUAL && kind != LT && kind != LE && kind != GT && kind != GE) return;
    if (!mentions_continuous(p)) return;
    // Splits p into a continuous part c and the rest o. For x >= 10 with a rate of 2, the steps
    // below build x + 2 * d, read off K = x and G = 2, and append (10 - x) / 2, the elapse after
    // which x reaches 10.
    Pair_ptr parts = brelan_dyn_utils_separate(em_, st_, p, brelan_dyn_utils_term_is_cont_var);
    node_ptr c = static_cast<node_ptr>(Pair_get_first(parts));
    node_ptr o = static_cast<node_ptr>(Pair_get_second(parts));
    Pair_destroy(parts);
    const bool greater = kind == GT || kind == GE;
    node_ptr d = BrelanDynSys_get_ind_var(sys_);
    // Every continuous addend moved at the rate that brings it soonest to
    // the threshold from its side.
    node_ptr m = Nil;
    for_each_addend(c, [&](node_ptr t, bool negative) {
      node_ptr v = Nil;
      bool effective_negative = negative;
      switch (node_get_type(t)) {
        case ATOM:
        case DOT:
          v = t;
          break;
        case TIMES: {
          node_ptr coefficient = Nil;
          bool usable = true;
          // Takes the product apart with a work list: a system variable becomes v, numbers and
          // other names gather in the coefficient, and each unary minus flips the sign. Any other
          // factor makes the addend unusable.
          std::vector<node_ptr> factors{t};
          while (!factors.empty()) {
            node_ptr f = factors.back();
            factors.pop_back();
            if (node_get_type(f) == TIMES) {
              factors.push_back(car(f));
              factors.push_back(cdr(f));
            } else if (node_get_type(f) == UMINUS) {
              effective_negative = !effective_negative;
              factors.push_back(car(f));
            } else if (is_name(f) && system_var(f)) {
              v = f;
            } else if (is_number(f) || is_name(f)) {
              coefficient = times(coefficient, f);
            } else {
              usable = false;
            }
          }
          // A parameter times a continuous variable has no sign here.
          if (!usable || v == Nil) return;
          if (coefficient != Nil) {
            // The return leaves out this addend alone, and the walk goes on with the next one; the
            // sign of a symbolic coefficient is not known.
            if (!is_number(coefficient)) return;
            // A negative factor reverses the direction: -2 * x grows when x falls.
            if (brelan_utils_compare_node_num_zero(enc_, coefficient) < 0) effective_negative = !effective_negative;
          }
          break;
        }
        default:
          return;
      }
      // For > and >= an addend with a positive sign takes the upper rate and one with a negative
      // sign the lower; for the other comparisons it is the reverse. In x - y >= 5, x takes its
      // upper rate and y its lower.
      const bool upper = effective_negative ? !greater : greater;
      node_ptr r = BrelanDynSys_get_rate(sys_, v, upper);
      // A variable without a rate, or with the constant rate 0, gives no elapse and drops out. If
      // all of them do, m stays Nil and the predicate has no bound.
      if (r == Nil || (node_get_type(r) == NUMBER && node_get_int(r) == 0)) return;
      node_ptr moved = ExprMgr_plus(em_, v, ExprMgr_times(em_, r, d));
      m = m == Nil ? moved : ExprMgr_plus(em_, m, moved);
    });
    MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env_);
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env_);
    if (m == Nil) {
      if (verbose_) StreamMgr_nprint_output(streams, printer, "No bound for predicate predicate %N.\n", p);
      return;
    }
    // M as K + G * d.
    node_ptr k = Nil;
    node_ptr g = Nil;
    for_each_addend(m, [&](node_ptr t, bool negative) {
      switch (node_get_type(t)) {
        case ATOM:
        case DOT:
          if (t == d) {
            g = add(g, ExprMgr_number(em_, 1), negative);
          } else {
            k = add(k, t, negative);
          }
          return;
        case TIMES: {
          node_ptr coefficient = Nil;
          bool sign = negative;
          std::vector<node_ptr> factors{t};
          while (!factors.empty()) {
            node_ptr f = factors.back();
            factors.pop_back();
            switch (node_get_type(f)) {
              case TIMES:
                factors.push_back(cdr(f));
                factors.push_back(car(f));
                break;
              case UMINUS:
                sign = !sign;
                factors.push_back(car(f));
                break;
              case DIVIDE: {
                // A division can be a coefficient when it depends on no variable. The set is
                // released before the test, since the report may leave the function.
                Set_t deps = Formula_GetDependencies(st_, f, Nil);
                const bool constant = Set_IsEmpty(deps);
                Set_ReleaseSet(deps);
                // A rate from the user's flow: a user error, not ours.
                if (!constant) {
                  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_),
                                  "Found non-constant division while extracting bounds.\n");
                }
                coefficient = times(coefficient, f);
                break;
              }
              default:
                // d itself is dropped from the product, which leaves its coefficient: 2 * d gives
                // 2.
                if (f != d) coefficient = times(coefficient, f);
            }
          }
          g = add(g, coefficient == Nil ? ExprMgr_number(em_, 1) : coefficient, sign);
          return;
        }
        default:
          return;
      }
    });
    if (g == Nil) return;
    // The rates come as quotients of exact numbers: a constant coefficient
    // is folded by the solver into the number it stands for.
    Set_t g_deps = Formula_GetDependencies(st_, g, Nil);
    const bool g_constant = Set_IsEmpty(g_deps);
    Set_ReleaseSet(g_deps);
    if (g_constant) {
      zolt_term folded = ZoltEnc_expr_to_term(enc_, g);
      // If the solver cannot build the term, g stays the unfolded expression.
      if (!ZOLT_ERROR_TERM(folded)) g = ZoltEnc_term_to_untimed_expr(enc_, folded);
    }
    // Solves K + G * d = o for d, which gives (o - K) / G.
    node_ptr numerator = k == Nil ? o : ExprMgr_minus(em_, o, k);
    node_ptr bound = ExprMgr_divide(em_, numerator, g);
    if (verbose_) StreamMgr_nprint_output(streams, printer, "Bound for predicate %N: %N\n", p, bound);
    out_->push_back(bound);
  }

  MarvoEnv_ptr env_;
  ExprMgr_ptr em_;
  SymbTable_ptr st_;
  ZoltEnc_ptr enc_;
  BrelanDynSys_ptr sys_;
  std::vector<node_ptr>* out_;
  bool verbose_;
};

}  // namespace

BrelanLtlBounds_ptr BrelanLtlBounds_create(BrelanHyb2Disc_ptr hyb2disc) {
  // The environment is that of the translation's source, the hybrid model. hyb2disc must outlive
  // the object, and destroying the object frees nothing else.
  return new BrelanLtlBounds_TAG{BrelanTranslateBase_get_src_env(BRELAN_TRANSLATE_BASE(hyb2disc)), hyb2disc};
}

void BrelanLtlBounds_destroy(BrelanLtlBounds_ptr self) { delete self; }

Olist_ptr BrelanLtlBounds_compute_weak_bound(BrelanLtlBounds_ptr self) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(self->env);
  // Numbers and parameters, each once, in the order met.
  NodeList_ptr found = NodeList_create();
  BrelanNetwork_ptr net = BRELAN_NETWORK(BrelanHyb2Disc_get_src_net(self->hyb2disc));
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(net, BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    BrelanSymbolicHA_ptr ha = BrelanNetworkProcHybrid_get_symbolic_ha(BrelanNetworkHybridAsyncIter_get_proc(it));
    kervil_bounds_get_consts(st, BrelanSymbolicHA_get_invar_expr(ha), found, false);
    kervil_bounds_get_consts(st, BrelanSymbolicHA_get_trans_expr(ha), found, false);
  }
  std::vector<node_ptr> unique;
  ListIter li;
  NODE_LIST_FOREACH(found, li) { unique.push_back(static_cast<node_ptr>(NodeList_get_elem_at(found, li))); }
  NodeList_destroy(found);
  std::vector<node_ptr> result;
  node_ptr largest = Nil;
  for (node_ptr c : unique) {
    // Parameters and literals of other number kinds are kept as they are; of the NUMBER constants
    // just the largest survives, and it goes last. The constants 3, p, 10, 7 give p, 10.
    if (node_get_type(c) != NUMBER) {
      result.push_back(c);
    } else if (largest == Nil || node_get_int(c) > node_get_int(largest)) {
      largest = c;
    }
  }
  if (largest != Nil) result.push_back(largest);
  return to_olist(result);
}

Olist_ptr BrelanLtlBounds_compute_bound_model(BrelanLtlBounds_ptr self) {
  MarvoEnv_ptr env = self->env;
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  ZoltEnc_ptr enc = BrelanHyb2Disc_get_menc(self->hyb2disc);
  std::vector<node_ptr> found;
  BrelanNetwork_ptr net = BRELAN_NETWORK(BrelanHyb2Disc_get_src_net(self->hyb2disc));
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(net, BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    BrelanNetworkProcHybrid_ptr proc = BrelanNetworkHybridAsyncIter_get_proc(it);
    Set_t cont = BrelanNetworkProcHybrid_get_cont_vars(proc);
    // The handler is destroyed and the set released on every way out,
    // a report of the enumeration included.
    struct Held {
      Set_t set;
      BrelanDynHandler_ptr handler = nullptr;
      ~Held() {
        if (handler != nullptr) BrelanDynHandler_destroy(handler);
        Set_ReleaseSet(set);
      }
    } held{cont};
    // A process without continuous variables has no dynamics to solve. held is already in place,
    // so the set is released on this path too.
    if (Set_IsEmpty(cont)) continue;
    BrelanSymbolicHA_ptr ha = BrelanNetworkProcHybrid_get_symbolic_ha(proc);
    node_ptr name = BrelanNetworkProcess_get_name(BRELAN_NETWORK_PROCESS(proc));
    node_ptr invariant = Compile_FlattenSexpExpandDefine(st, BrelanSymbolicHA_get_invar_expr(ha), Nil);
    held.handler = BrelanDynHandler_create(env, enc, BrelanSymbolicHA_get_flow_expr(ha),
                                           BrelanSymbolicHA_get_explicit_flow_expr(ha), invariant, cont,
                                           brelan_utils_get_delta_var(env, name));
    BrelanDynHandler_set_process(held.handler, name);
    BrelanDynHandler_enumerate_modes(held.handler);
    node_ptr trans = Compile_FlattenSexpExpandDefine(st, BrelanSymbolicHA_get_trans_expr(ha), Nil);
    for (BrelanDynHandlerIter m = BrelanDynHandlerIter_get_first(held.handler); !BrelanDynHandlerIter_is_end(m);
         BrelanDynHandlerIter_get_next(&m)) {
      ModeBounds mode(env, enc, BrelanDynHandlerIter_get_dyn_sys(m), &found);
      // The invariant is the mode's own, while the transition is the same for all modes of the
      // process; its bounds may still differ by mode because the rates do.
      mode.conjunction(BrelanDynSys_get_invariant(BrelanDynHandlerIter_get_dyn_sys(m)));
      mode.combination(trans, true);
    }
  }
  std::vector<node_ptr> unique;
  for (node_ptr b : found) append_once(&unique, b);
  return to_olist(unique);
}

Olist_ptr BrelanLtlBounds_compute_bound(BrelanLtlBounds_ptr self, int mode) {
  // The model's bounds first: a report while they are read leaves no
  // list behind.
  Olist_ptr model = mode >= 2 ? BrelanLtlBounds_compute_bound_model(self) : nullptr;
  // Mode 0 gives just the constant 1, mode 1 puts the weak bounds before it, and mode 2 or more
  // also appends the model bounds after it. The parts are joined without a check for repeats, and
  // the caller destroys the list.
  Olist_ptr result = mode >= 1 ? BrelanLtlBounds_compute_weak_bound(self) : Olist_create();
  Olist_append(result, ExprMgr_number(MarvoEnv_get_expr_mgr(self->env), 1));
  if (model != nullptr) {
    for (void* bound : Olist_range<void*>(model)) Olist_append(result, bound);
    Olist_destroy(model);
  }
  return result;
}

int BrelanLtl_get_bounds(MarvoEnv_ptr env, OStream_ptr stream) {
  BrelanHyb2Disc_ptr hyb2disc = BrelanTranslate_get_hyb2disc(env);
  // Without a discretisation there is no network to read, so the result is 1 for failure, against
  // 0 once the list is printed.
  if (hyb2disc == nullptr) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "The hybrid model must be discretized before!\n");
    return 1;
  }
  BrelanLtlBounds_ptr bounds = BrelanLtlBounds_create(hyb2disc);
  teld::Owned<BrelanLtlBounds_destroy> destroy(bounds);
  Olist_ptr list = BrelanLtlBounds_compute_bound(bounds, 2);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  OStream_printf(stream, "List of bounds found for the models:\n");
  for (node_ptr bound : Olist_range<node_ptr>(list)) OStream_nprintf(stream, printer, "%N\n", bound);
  Olist_destroy(list);
  return 0;
}

void BrelanLtl_init(MarvoEnv_ptr env) {
  // The flag is set when it is absent, so a repeated call changes nothing; BrelanLtl_quit mirrors
  // this when it removes the flag.
  if (!MarvoEnv_get_flag(env, ENV_BRELAN_IS_LTL_INIT)) MarvoEnv_set_flag(env, ENV_BRELAN_IS_LTL_INIT, true);
}

void BrelanLtl_quit(MarvoEnv_ptr env) {
  if (MarvoEnv_get_flag(env, ENV_BRELAN_IS_LTL_INIT)) MarvoEnv_remove_flag(env, ENV_BRELAN_IS_LTL_INIT);
}

// Holds no state, so this and BrelanCmd_quit can be called in any order and any number of times.
void BrelanCmd_init(MarvoEnv_ptr) {}

void BrelanCmd_quit(MarvoEnv_ptr) {}
