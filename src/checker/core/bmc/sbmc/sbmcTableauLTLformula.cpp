// The SBMC tableau of an LTL formula with past operators: translations of
// every (subformula, state, past copy), the successor of the last state
// through the loop selectors, and the in-loop forms of eventualities in the
// last copy. Each top-level call owns its subformula table, memo and caches.
#include <unordered_map>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcHash.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmcTableau.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/wff.h"
#include "kit/Owned.h"

namespace {

[[noreturn]] void sbmc_unreachable(const char* func) {
  fatal_unreachable_code("core/bmc/sbmc/sbmcTableauLTLformula", __LINE__, func);
}

bool sbmc_is_ctl_kind(int kind) {
  return kind == ATOM || (kind >= EX && kind <= AG) || (kind >= EBF && kind <= EBF + 3) || kind == EBU || kind == ABU;
}

int sbmc_past_depth_memo(node_ptr f, std::unordered_map<node_ptr, int>& memo) {
  auto hit = memo.find(f);
  if (hit != memo.end()) return hit->second;
  int d = 0;
  switch (node_get_type(f)) {
    case TRUE:
    case FALSE:
    case DOT:
    case BIT:
    case ARRAY:
    case NOT:
      d = 0;
      break;
    case AND:
    case OR:
    case IFF:
    case UNTIL:
    case RELEASES:
      d = std::max(sbmc_past_depth_memo(car(f), memo), sbmc_past_depth_memo(cdr(f), memo));
      break;
    case SINCE:
    case TRIGGERED:
      d = std::max(sbmc_past_depth_memo(car(f), memo), sbmc_past_depth_memo(cdr(f), memo)) + 1;
      break;
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
      d = sbmc_past_depth_memo(car(f), memo);
      break;
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      d = sbmc_past_depth_memo(car(f), memo) + 1;
      break;
    default:
      // Implications and CTL operators are reported by the translation
      // with errors of their own; this walk only must not stop on them.
      if (node_get_type(f) != IMPLIES && !sbmc_is_ctl_kind(node_get_type(f))) sbmc_unreachable("bmc_past_depth");
  }
  memo.emplace(f, d);
  return d;
}

// One top-level tableau: bound, loop mode, the subformula table and the
// caches, all released with the object.
class SbmcTableau {
 public:
  SbmcTableau(BeEnc_ptr enc, node_ptr wff, int k, int l, bool shared, Set_t unlooped = nullptr)
      : enc_(enc),
        be_(BeEnc_get_be_manager(enc)),
        env_(ENV_OBJ_GET_ENV(enc)),
        opts_(MarvoEnv_get_opts_handler(env_)),
        errors_(MarvoEnv_get_error_mgr(env_)),
        st_(BaseEnc_get_symb_table(BASE_ENC(enc))),
        k_(k),
        l_(l),
        all_loops_(Bmc_Utils_IsAllLoopbacks(l)),
        no_loop_(Bmc_Utils_IsNoLoopback(l)),
        gf_fg_(opt_bmc_sbmc_gf_fg_opt(opts_)),
        il_opt_(opt_bmc_sbmc_il_opt(opts_)),
        unlooped_(unlooped),
        table_(Bmc_Hash_new_htable(env_)) {
    P_ = past_depth(wff);
    index_subformulas(wff);
    // Past operators read copies of the loop that the pairing does not
    // follow; a path without loop has no exact encoding to share.
    if (shared && P_ == 0 && !no_loop_ && k_ > 0) pair_negations();
    if (opt_bmc_sbmc_cache(opts_)) {
      const size_t n = static_cast<size_t>(count_) * static_cast<size_t>(k_ + 1) * static_cast<size_t>(P_ + 1);
      f_cache_.assign(n, nullptr);
      g_cache_.assign(n, nullptr);
      if (il_opt_ && k_ > 0) il_cache_.assign(static_cast<size_t>(k_), nullptr);
    }
  }
  ~SbmcTableau() { Bmc_Hash_delete_table(table_); }
  // Whether some subformula is read as the negation of another.
  bool shares_negations() const { return !negation_of_.empty(); }
  SbmcTableau(const SbmcTableau&) = delete;
  SbmcTableau& operator=(const SbmcTableau&) = delete;

  be_ptr top(node_ptr wff) {
    be_ptr r = f(wff, 0, 0);
    if (!all_loops_) return r;
    // At most one selector of 0..k-1 holds, and a selector makes its state
    // equal to state k.
    be_ptr loops = Be_Truth(be_);
    for (int j = 0; j < k_; ++j) {
      be_ptr lv_j = lv(j);
      loops = Be_And(be_, loops, Be_Implies(be_, lv_j, Bmc_SBMCTableau_GetLoopCondition(enc_, k_, j, unlooped_)));
    }
    be_ptr unique = Be_Truth(be_);
    for (int i = 1; i < k_; ++i) {
      be_ptr il_i = il(i);
      unique = Be_And(be_, unique, Be_Implies(be_, il_i, Be_Not(be_, lv(i))));
    }
    return Be_And(be_, Be_And(be_, r, loops), unique);
  }

 private:
  struct Key {
    node_ptr f;
    int i;
    int d;
    bool operator==(const Key& o) const { return f == o.f && i == o.i && d == o.d; }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return std::hash<const void*>()(key.f) ^ (static_cast<size_t>(key.i) * 0x9e3779b1U) ^
             (static_cast<size_t>(key.d) << 20);
    }
  };

  int past_depth(node_ptr f) { return sbmc_past_depth_memo(f, depth_memo_); }

  // Dense indices for the temporal subformulas; the others get -2.
  void index_subformulas(node_ptr wff) {
    Bmc_Stack stack = Bmc_Stack_new_stack(env_);
    teld::Owned<Bmc_Stack_delete> release(stack);
    Bmc_Stack_push(stack, wff);
    while (Bmc_Stack_size(stack) > 0) {
      node_ptr n = Bmc_Stack_pop(stack);
      if (Bmc_Hash_find(table_, n) != -1) continue;
      const int kind = node_get_type(n);
      switch (kind) {
        case TRUE:
        case FALSE:
        case DOT:
        case BIT:
        case ARRAY:
          Bmc_Hash_insert(table_, n, -2);
          break;
        case AND:
        case OR:
        case IFF:
          Bmc_Hash_insert(table_, n, -2);
          Bmc_Stack_push(stack, cdr(n));
          Bmc_Stack_push(stack, car(n));
          break;
        case NOT:
          Bmc_Hash_insert(table_, n, -2);
          Bmc_Stack_push(stack, car(n));
          break;
        case SINCE:
        case UNTIL:
        case TRIGGERED:
        case RELEASES:
          temporal_.push_back(n);
          Bmc_Hash_insert(table_, n, count_++);
          Bmc_Stack_push(stack, cdr(n));
          Bmc_Stack_push(stack, car(n));
          break;
        case OP_NEXT:
        case OP_PREC:
        case OP_NOTPRECNOT:
        case OP_HISTORICAL:
        case OP_ONCE:
          temporal_.push_back(n);
          Bmc_Hash_insert(table_, n, count_++);
          Bmc_Stack_push(stack, car(n));
          break;
        case OP_GLOBAL:
        case OP_FUTURE:
          temporal_.push_back(n);
          Bmc_Hash_insert(table_, n, count_++);
          // G F and F G are translated as a whole: the inner node is never
          // translated on its own.
          Bmc_Stack_push(stack, is_gf_fg(n) ? car(car(n)) : car(n));
          break;
        default:
          // Kinds the translation reports as errors of their own are left to
          // it, rather than ending the process here.
          if (kind == IMPLIES || sbmc_is_ctl_kind(kind)) {
            Bmc_Hash_insert(table_, n, -2);
            break;
          }
          sbmc_unreachable("formulaMap");
      }
    }
  }

  // Pairs each temporal subformula with its negation where both are in the
  // formula (a refinement obligation conjoins a guarantee with the negation
  // of one that repeats its parts): the later indexed of the two is read as
  // the negation of the earlier one on a lasso. On a lasso both encodings
  // are the formulas' exact values, so they are each other's negations; but
  // encoded apart, the solver has to prove so time step by time step, and
  // that proof grew exponentially with the nesting of untils.
  void pair_negations() {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_);
    for (node_ptr n : temporal_) {
      if (!negatable(n)) continue;
      node_ptr dual = Wff2Nnf(env_, Wff_make_not(nodes, n));
      if (Bmc_Hash_find(table_, dual) > Bmc_Hash_find(table_, n)) negation_of_.emplace(dual, n);
    }
  }

  // Whether n is of the future operators only and reads state variables
  // only, the ones the loop condition makes equal in state k and in the
  // state it loops to: the literals of an input are both FALSE in the last
  // state, so there the encodings of a formula and of its negation are not
  // exact.
  bool negatable(node_ptr n) {
    auto known = negatable_.find(n);
    if (known != negatable_.end()) return known->second;
    bool r = true;
    switch (node_get_type(n)) {
      case TRUE:
      case FALSE:
        break;
      case DOT:
      case BIT:
      case ARRAY:
        r = SymbTable_is_symbol_state_var(st_, n);
        break;
      case NOT:
      case OP_NEXT:
      case OP_GLOBAL:
      case OP_FUTURE:
        r = negatable(car(n));
        break;
      case AND:
      case OR:
      case UNTIL:
      case RELEASES:
        r = negatable(car(n)) && negatable(cdr(n));
        break;
      default:
        r = false;
    }
    negatable_.emplace(n, r);
    return r;
  }

  bool is_gf_fg(node_ptr n) const {
    if (!gf_fg_) return false;
    const int kind = node_get_type(n);
    const int inner = node_get_type(car(n));
    return (kind == OP_GLOBAL && inner == OP_FUTURE) || (kind == OP_FUTURE && inner == OP_GLOBAL);
  }

  be_ptr* cache_slot(std::vector<be_ptr>& cache, node_ptr f, int i, int d) {
    if (cache.empty()) return nullptr;
    const int index = Bmc_Hash_find(table_, f);
    if (index < 0) return nullptr;
    return &cache[static_cast<size_t>(i) +
                  static_cast<size_t>(k_ + 1) * (static_cast<size_t>(d) + static_cast<size_t>(index) * (P_ + 1))];
  }

  // LV(j): the loop variable at time j; with a single loop the selectors
  // are fixed to that loop.
  be_ptr lv(int j) {
    if (!all_loops_ && !no_loop_) return j == l_ ? Be_Truth(be_) : Be_Falsity(be_);
    if (lvar_ == Nil) {
      lvar_ = sbmc_loop_var_name_get(env_);
      if (lvar_ == Nil) ErrorMgr_internal_error(errors_, "The SBMC loop variable has not been declared.\n");
    }
    return BeEnc_name_to_timed(enc_, lvar_, j);
  }

  // IL(i): state i lies on the loop.
  be_ptr il(int i) {
    be_ptr* slot = il_cache_.empty() ? nullptr : &il_cache_[static_cast<size_t>(i - 1)];
    if (slot != nullptr && *slot != nullptr) return *slot;
    be_ptr r = nullptr;
    if (i == 1) {
      r = lv(0);
    } else {
      be_ptr il_prev = il(i - 1);
      r = Be_Or(be_, il_prev, lv(i - 1));
    }
    if (slot != nullptr) *slot = r;
    return r;
  }

  // The successor of state k, in copy d.
  be_ptr last(node_ptr f, int d, bool g_form) {
    be_ptr r = Be_Falsity(be_);
    if (no_loop_) return r;
    for (int j = k_ - 1; j >= 0; --j) {
      be_ptr selected = lv(j);
      if (Be_IsFalse(be_, selected)) continue;
      r = Be_Or(be_, r, Be_And(be_, selected, g_form ? g(f, j + 1, d) : this->f(f, j + 1, d)));
    }
    return r;
  }
  be_ptr last_f(node_ptr f, int d) { return last(f, d, false); }
  be_ptr last_g(node_ptr f, int d) { return last(f, d, true); }

  // Some state of the loop satisfies theta, in copy d.
  be_ptr eventually_il(node_ptr theta, int d) {
    be_ptr r = Be_Falsity(be_);
    if (no_loop_) return r;
    for (int i = 1; i <= k_; ++i) {
      be_ptr in = il(i);
      if (Be_IsFalse(be_, in)) continue;
      r = Be_Or(be_, r, Be_And(be_, in, f(theta, i, d)));
    }
    return r;
  }
  // Every state of the loop satisfies theta, and there is a loop.
  be_ptr globally_il(node_ptr theta, int d) {
    if (no_loop_) return Be_Falsity(be_);
    be_ptr r = Be_Truth(be_);
    for (int i = 1; i <= k_; ++i) {
      be_ptr in = il(i);
      if (Be_IsFalse(be_, in)) continue;
      be_ptr neg = Be_Not(be_, in);
      r = Be_And(be_, r, Be_Or(be_, neg, f(theta, i, d)));
    }
    return Be_And(be_, r, il(k_));
  }

  be_ptr last_gf(node_ptr f, int d) {
    // With k = 0 there is no loop state: LAST_G is the empty disjunction.
    if (!il_opt_ || k_ == 0) return last_g(f, d);
    const int kind = node_get_type(f);
    node_ptr a = car(f);
    if (kind == OP_GLOBAL) return is_gf_fg(f) ? eventually_il(car(a), d) : globally_il(a, d);
    if (kind == OP_FUTURE) return is_gf_fg(f) ? globally_il(car(a), d) : eventually_il(a, d);
    sbmc_unreachable("bmcSBMC_tableau_GF_FG_last");
  }

  // The translation of g at the predecessor of state i in copy d.
  be_ptr prev(node_ptr g, int i, int d, const char* func) {
    if (d == 0 && i >= 1 && i <= k_) return f(g, i - 1, 0);
    if (d >= 1 && i == 1) return f(g, k_, d - 1);
    if (d >= 1 && i >= 2 && i <= k_) {
      // State i starts the loop exactly when LV(i-1) holds; its predecessor
      // is then state k of the previous copy.
      be_ptr starts = lv(i - 1);
      if (Be_IsTrue(be_, starts)) return f(g, k_, d - 1);
      if (Be_IsFalse(be_, starts)) return f(g, i - 1, d);
      be_ptr f_k = f(g, k_, d - 1);
      return Be_Ite(be_, starts, f_k, f(g, i - 1, d));
    }
    sbmc_unreachable(func);
  }

  // An input at state k labels a transition the path does not hold: both
  // its literals are FALSE there, the pessimistic reading. The engines give
  // every input a formula reads a delayed monitor first (PropRewriter): only
  // a formula handed to the tableau directly gets here with one.
  be_ptr literal(node_ptr v, bool negated, int i) {
    if (i == k_ && BeEnc_is_index_input_var(enc_, BeEnc_name_to_index(enc_, v))) return Be_Falsity(be_);
    be_ptr x = BeEnc_name_to_timed(enc_, v, i);
    return negated ? Be_Not(be_, x) : x;
  }

  void check_array(node_ptr v) {
    if (!SymbTable_is_symbol_declared(st_, v)) ErrorMgr_internal_error(errors_, "Unexpected array node\n");
    if (!SymbTable_is_symbol_bool_var(st_, v)) {
      auto streams = MarvoEnv_get_stream_mgr(env_);
      auto printer = MarvoEnv_get_wff_printer(env_);
      StreamMgr_print_error(streams, "Detected scalar array variable '");
      StreamMgr_nprint_error(streams, printer, "%N", v);
      StreamMgr_print_error(streams, "'");
      ErrorMgr_internal_error(errors_,
                              "Scalar array variable has been found where a boolean variable had to be used "
                              "instead.\nThis might be due to a bug on your model.");
    }
  }

  // F(f, i, d).
  be_ptr f(node_ptr wff, int i, int d) {
    const int kind = node_get_type(wff);
    switch (kind) {
      case TRUE:
        return Be_Truth(be_);
      case FALSE:
        return Be_Falsity(be_);
      case ARRAY:
        check_array(wff);
        return literal(wff, false, i);
      case DOT:
      case BIT:
        return literal(wff, false, i);
      case NOT: {
        node_ptr v = car(wff);
        if (node_get_type(v) == ARRAY) {
          check_array(v);
        } else if (!SymbTable_is_symbol_declared(st_, v)) {
          ErrorMgr_internal_error(errors_, "Unexpected scalar or undefined node\n");
        }
        return literal(v, true, i);
      }
      default:
        break;
    }
    be_ptr* slot = cache_slot(f_cache_, wff, i, d);
    if (slot != nullptr && *slot != nullptr) return *slot;
    const Key key{wff, i, d};
    auto hit = memo_.find(key);
    if (hit != memo_.end()) return hit->second;

    node_ptr a = car(wff);
    node_ptr b = cdr(wff);
    const bool first = i == 0 && d == 0;
    const int pd = past_depth(wff);
    bool to_cache = true;  // X, Y, Z and the propositional operators go to the memo only
    be_ptr r = nullptr;
    switch (kind) {
      case AND: {
        be_ptr f_a = f(a, i, d);
        r = Be_And(be_, f_a, f(b, i, d));
        to_cache = false;
        break;
      }
      case OR: {
        be_ptr f_a = f(a, i, d);
        r = Be_Or(be_, f_a, f(b, i, d));
        to_cache = false;
        break;
      }
      case IFF: {
        be_ptr f_a = f(a, i, d);
        r = Be_Iff(be_, f_a, f(b, i, d));
        to_cache = false;
        break;
      }
      case OP_PREC:
        r = first ? Be_Falsity(be_) : prev(a, i, d, "get_ZY_at_time");
        to_cache = false;
        break;
      case OP_NOTPRECNOT:
        r = first ? Be_Truth(be_) : prev(a, i, d, "get_ZY_at_time");
        to_cache = false;
        break;
      case OP_ONCE:
        if (first) {
          r = f(a, 0, 0);
        } else {
          be_ptr f_a = f(a, i, d);
          r = Be_Or(be_, f_a, prev(wff, i, d, "get_Once_at_time"));
        }
        break;
      case OP_HISTORICAL:
        if (first) {
          r = f(a, 0, 0);
        } else {
          be_ptr f_a = f(a, i, d);
          r = Be_And(be_, f_a, prev(wff, i, d, "get_Historically_at_time"));
        }
        break;
      case SINCE:
        if (first) {
          r = f(b, 0, 0);
        } else {
          be_ptr f_b = f(b, i, d);
          be_ptr f_a = f(a, i, d);
          r = Be_Or(be_, f_b, Be_And(be_, f_a, prev(wff, i, d, "get_Since_at_time")));
        }
        break;
      case TRIGGERED:
        if (first) {
          r = f(b, 0, 0);
        } else {
          be_ptr f_b = f(b, i, d);
          be_ptr f_a = f(a, i, d);
          r = Be_And(be_, f_b, Be_Or(be_, f_a, prev(wff, i, d, "get_Trigger_at_time")));
        }
        break;
      case OP_NEXT:
        to_cache = false;
        if (i < k_) {
          r = f(a, i + 1, d);
        } else {
          r = last_f(a, d < pd ? d + 1 : pd);
        }
        break;
      case UNTIL:
        if (i < k_) {
          be_ptr f_b = f(b, i, d);
          be_ptr f_a = f(a, i, d);
          r = Be_Or(be_, f_b, Be_And(be_, f_a, f(wff, i + 1, d)));
        } else if (d < pd) {
          be_ptr f_b2 = f(b, k_, d);
          be_ptr f_a2 = f(a, k_, d);
          r = Be_Or(be_, f_b2, Be_And(be_, f_a2, last_f(wff, d + 1)));
        } else {
          be_ptr f_b3 = f(b, k_, pd);
          be_ptr f_a3 = f(a, k_, pd);
          r = Be_Or(be_, f_b3, Be_And(be_, f_a3, last_g(wff, pd)));
        }
        break;
      case RELEASES:
        if (i < k_) {
          be_ptr f_b4 = f(b, i, d);
          be_ptr f_a4 = f(a, i, d);
          r = Be_And(be_, f_b4, Be_Or(be_, f_a4, f(wff, i + 1, d)));
        } else if (d < pd) {
          be_ptr f_b5 = f(b, k_, d);
          be_ptr f_a5 = f(a, k_, d);
          r = Be_And(be_, f_b5, Be_Or(be_, f_a5, last_f(wff, d + 1)));
        } else {
          be_ptr f_b6 = f(b, k_, pd);
          be_ptr f_a6 = f(a, k_, pd);
          r = Be_And(be_, f_b6, Be_Or(be_, f_a6, last_g(wff, pd)));
        }
        break;
      case OP_FUTURE:
      case OP_GLOBAL: {
        const bool future = kind == OP_FUTURE;
        if (is_gf_fg(wff)) {
          // G F and F G have the same value at every state of a lasso.
          r = i < k_ ? f(wff, k_, d) : last_gf(wff, pd);
        } else if (i < k_) {
          be_ptr f_a = f(a, i, d);
          r = future ? Be_Or(be_, f_a, f(wff, i + 1, d)) : Be_And(be_, f_a, f(wff, i + 1, d));
        } else {
          be_ptr rest = d < pd ? last_f(wff, d + 1) : last_gf(wff, pd);
          r = future ? Be_Or(be_, f(a, k_, d), rest) : Be_And(be_, f(a, k_, d), rest);
        }
        break;
      }
      case IMPLIES:
        ErrorMgr_internal_error(errors_, "'Implies' should had been nnf-ed away!\n");
      default:
        if (sbmc_is_ctl_kind(kind))
          ErrorMgr_internal_error(errors_, "f: Unexpected CTL operator, node type %d\n", kind);
        ErrorMgr_internal_error(errors_, "f: Unexpected operator, node type %d\n", kind);
    }
    if (auto partner = negation_of_.find(wff); partner != negation_of_.end()) {
      // With every loop allowed, a path without one keeps its own encoding:
      // there the bounded semantics of a formula and of its negation are
      // both pessimistic, not each other's negations.
      be_ptr negated = Be_Not(be_, f(partner->second, i, d));
      r = all_loops_ ? Be_Ite(be_, il(k_), negated, r) : negated;
    }
    if (to_cache && slot != nullptr) {
      // The recursion may have grown nothing: the cache is a fixed array.
      *cache_slot(f_cache_, wff, i, d) = r;
    }
    memo_.emplace(key, r);
    return r;
  }

  // G(f, i, d): an eventuality of the last copy followed up to state k only.
  be_ptr g(node_ptr wff, int i, int d) {
    const int kind = node_get_type(wff);
    be_ptr* slot = cache_slot(g_cache_, wff, i, d);
    if (slot != nullptr && *slot != nullptr) return *slot;
    node_ptr a = car(wff);
    node_ptr b = cdr(wff);
    be_ptr r = nullptr;
    switch (kind) {
      case UNTIL:
        if (i < k_) {
          be_ptr f_b = f(b, i, d);
          be_ptr f_a = f(a, i, d);
          r = Be_Or(be_, f_b, Be_And(be_, f_a, g(wff, i + 1, d)));
        } else {
          r = f(b, k_, d);
        }
        break;
      case RELEASES:
        if (i < k_) {
          be_ptr f_b = f(b, i, d);
          be_ptr f_a = f(a, i, d);
          r = Be_And(be_, f_b, Be_Or(be_, f_a, g(wff, i + 1, d)));
        } else {
          r = f(b, k_, d);
        }
        break;
      case OP_FUTURE:
        if (i < k_) {
          be_ptr f_a = f(a, i, d);
          r = Be_Or(be_, f_a, g(wff, i + 1, d));
        } else {
          r = f(a, k_, d);
        }
        break;
      case OP_GLOBAL:
        if (i < k_) {
          be_ptr f_a = f(a, i, d);
          r = Be_And(be_, f_a, g(wff, i + 1, d));
        } else {
          r = f(a, k_, d);
        }
        break;
      case IMPLIES:
        ErrorMgr_internal_error(errors_, "'Implies' should had been nnf-ed away!\n");
      default:
        if (sbmc_is_ctl_kind(kind))
          ErrorMgr_internal_error(errors_, "g: Unexpected CTL operator, node type %d\n", kind);
        sbmc_unreachable("get_g_at_time");
    }
    if (slot != nullptr) *slot = r;
    return r;
  }

  BeEnc_ptr enc_;
  Be_Manager_ptr be_;
  MarvoEnv_ptr env_;
  OptsHandler_ptr opts_;
  ErrorMgr_ptr errors_;
  SymbTable_ptr st_;
  int k_;
  int l_;
  bool all_loops_;
  bool no_loop_;
  bool gf_fg_;
  bool il_opt_;
  Set_t unlooped_;  // the variables the loop condition leaves out (null: none)
  int P_ = 0;
  int count_ = 0;
  node_ptr lvar_ = Nil;
  Bmc_Hash table_;
  std::unordered_map<node_ptr, int> depth_memo_;
  std::vector<node_ptr> temporal_;                      // the indexed temporal subformulas, in index order
  std::unordered_map<node_ptr, node_ptr> negation_of_;  // per subformula: the earlier one it negates
  std::unordered_map<node_ptr, bool> negatable_;        // per node: whether negation_of_ may hold it
  std::unordered_map<Key, be_ptr, KeyHash> memo_;
  std::vector<be_ptr> f_cache_;
  std::vector<be_ptr> g_cache_;
  std::vector<be_ptr> il_cache_;
};

}  // namespace

int bmc_past_depth(node_ptr wff) {
  std::unordered_map<node_ptr, int> memo;
  return sbmc_past_depth_memo(wff, memo);
}

be_ptr Bmc_SBMCTableau_GetLoopCondition(BeEnc_ptr enc, int k, int l, Set_t unlooped) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr r = Be_Truth(be);
  for (int i = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); BeEnc_is_var_index_valid(enc, i);
       i = BeEnc_get_next_var_index(enc, i, BE_VAR_TYPE_CURR)) {
    if (unlooped != nullptr && Set_IsMember(unlooped, BeEnc_index_to_name(enc, i))) continue;
    be_ptr timed_i = BeEnc_index_to_timed(enc, i, l);
    r = Be_And(be, r, Be_Iff(be, timed_i, BeEnc_index_to_timed(enc, i, k)));
  }
  return r;
}

be_ptr BmcInt_SBMCTableau_GetAtTime(BeEnc_ptr enc, node_ptr wff, int /*time*/, int k, int l, bool shared,
                                    Set_t unlooped) {
  SbmcTableau tableau(enc, wff, k, l, shared, unlooped);
  return tableau.top(wff);
}

bool Bmc_SBMCTableau_SharesNegations(BeEnc_ptr enc, node_ptr wff) {
  // The pairing does not depend on the bound, past one.
  const SbmcTableau tableau(enc, wff, 1, Bmc_Utils_GetAllLoopbacks(), true);
  return tableau.shares_negations();
}

be_ptr Bmc_SBMCTableau_GetNoLoop(BeFsm_ptr fsm, node_ptr wff, int k) {
  return BmcInt_SBMCTableau_GetAtTime(BeFsm_get_be_encoding(fsm), wff, 0, k, Bmc_Utils_GetNoLoopback());
}

be_ptr Bmc_SBMCTableau_GetAllLoops(BeFsm_ptr fsm, node_ptr wff, int k, int /*l*/, bool shared, Set_t unlooped) {
  return BmcInt_SBMCTableau_GetAtTime(BeFsm_get_be_encoding(fsm), wff, 0, k, Bmc_Utils_GetAllLoopbacks(), shared,
                                      unlooped);
}

be_ptr Bmc_SBMCTableau_GetSingleLoop(BeFsm_ptr fsm, node_ptr wff, int k, int l, bool shared, Set_t unlooped) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr loop_condition = Bmc_SBMCTableau_GetLoopCondition(enc, k, l, unlooped);
  return Be_And(be, loop_condition, BmcInt_SBMCTableau_GetAtTime(enc, wff, 0, k, l, shared));
}
