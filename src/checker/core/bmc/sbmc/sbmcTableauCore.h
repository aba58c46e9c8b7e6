#ifndef TELD_CHECKER_CORE_BMC_SBMC_SBMCTABLEAUCORE_H
#define TELD_CHECKER_CORE_BMC_SBMC_SBMCTABLEAUCORE_H

// The incremental SBMC tableau written once for the SAT unrolling (BEs)
// and the SMT one (timed expressions): the LTL information of the
// subformulas, the state vectors, InLoop and the simple paths, the base,
// k-invariant and k-dependent constraints, and what the drivers add for
// good at each bound.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "checker/core/bmc/sbmc/sbmcStructs.h"
#include "checker/core/bmc/sbmc/sbmcTableauInc.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"
#include "checker/core/bmc/sbmc/sbmcUtilsCore.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Assert.h"

// The two encoders the tableau is written over, with the same
// connectives: the BEs of the SAT unrolling and the timed expressions of
// the SMT one. Every side of the tableau below derives from one.
struct SbmcBeOps {
  using Expr = be_ptr;
  Be_Manager_ptr be;
  be_ptr iff(be_ptr a, be_ptr b) const { return Be_Iff(be, a, b); }
  be_ptr implies(be_ptr a, be_ptr b) const { return Be_Implies(be, a, b); }
  be_ptr conj(be_ptr a, be_ptr b) const { return Be_And(be, a, b); }
  be_ptr disj(be_ptr a, be_ptr b) const { return Be_Or(be, a, b); }
  be_ptr neg(be_ptr a) const { return Be_Not(be, a); }
  be_ptr ite(be_ptr c, be_ptr a, be_ptr b) const { return Be_Ite(be, c, a, b); }
  be_ptr truth() const { return Be_Truth(be); }
  be_ptr falsity() const { return Be_Falsity(be); }
};

struct SbmcTermOps {
  using Expr = node_ptr;
  ExprMgr_ptr em;
  SymbTable_ptr st;  // what ite reads the operands' types in
  node_ptr iff(node_ptr a, node_ptr b) const { return ExprMgr_iff(em, a, b); }
  node_ptr implies(node_ptr a, node_ptr b) const { return ExprMgr_implies(em, a, b); }
  node_ptr conj(node_ptr a, node_ptr b) const { return ExprMgr_and(em, a, b); }
  node_ptr disj(node_ptr a, node_ptr b) const { return ExprMgr_or(em, a, b); }
  node_ptr neg(node_ptr a) const { return ExprMgr_not(em, a); }
  node_ptr ite(node_ptr c, node_ptr a, node_ptr b) const { return ExprMgr_ite(em, c, a, b, st); }
  node_ptr truth() const { return ExprMgr_true(em); }
  node_ptr falsity() const { return ExprMgr_false(em); }
};

// The records of a map that is only read meanwhile, the last ones found
// kept by node: the passes ask for them at every node and depth. A
// missing record is an internal error against file.
class SbmcInfoMemo {
 public:
  SbmcInfoMemo(MarvoEnv_ptr env, SbmcNodeInfoMap map, const char* file) : env_(env), map_(map), file_(file) {}
  SbmcNodeInfo operator()(node_ptr n) const {
    Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(n) >> 4) % slots_.size()];
    if (n != Nil && slot.node == n) return slot.info;
    SbmcNodeInfo found = sbmc_inc_info(env_, map_, n, file_);
    slot = {n, found};
    return found;
  }

 private:
  struct Slot {
    node_ptr node = Nil;
    SbmcNodeInfo info = nullptr;
  };
  MarvoEnv_ptr env_;
  SbmcNodeInfoMap map_;
  const char* file_;
  mutable std::array<Slot, 32> slots_{};
};

// What the passes read of the LTL information, over the encoder Ops: the
// records, past depths, vector entries [[n]] at a state index and depth
// (tbm: at the depth or the node's last one) and the auxiliary variables
// at a state index. Front, the side deriving from it, gives at(name, t),
// a name at a state index.
template <class Ops, class Front>
struct SbmcInfoReader : Ops {
  using Expr = typename Ops::Expr;
  MarvoEnv_ptr env;
  const char* file;
  SbmcInfoMemo records;

  SbmcInfoReader(Ops ops, MarvoEnv_ptr e, SbmcNodeInfoMap map, const char* f)
      : Ops(ops), env(e), file(f), records(e, map, f) {}
  SbmcNodeInfo info(node_ptr n) const { return records(n); }
  unsigned pd(node_ptr n) const { return sbmc_node_info_get_past_depth(info(n)); }
  bool has_vars(node_ptr n) const { return sbmc_node_info_get_trans_vars(info(n)) != nullptr; }
  Expr tb(node_ptr n, int t, unsigned d) const { return sbmc_inc_vector_entry<Expr>(env, info(n), t, d, file); }
  Expr tbm(node_ptr n, int t, unsigned d) const { return tb(n, t, std::min(d, pd(n))); }
  Expr aux_F(node_ptr n, int t) const { return aux(sbmc_node_info_get_aux_F_node(info(n)), t); }
  Expr aux_G(node_ptr n, int t) const { return aux(sbmc_node_info_get_aux_G_node(info(n)), t); }
  Expr aux(node_ptr var, int t) const {
    if (var == Nil) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Should not happen", file, __LINE__);
    return static_cast<const Front&>(*this).at(var, t);
  }
};

// Grows arr with null entries until index i exists.
inline void sbmc_inc_grow(array_t* arr, int i) {
  while (array_n(arr) <= i) array_insert(void*, arr, array_n(arr), static_cast<void*>(nullptr));
}

// The past depths and translation variables of the subformulas, over the
// side S that says what differs:
//   const char* file      where internal errors are reported;
//   bool is_leaf(node_ptr n)
//                         an atom or a constant of the encoding;
//   void allocate(SbmcNodeInfo info, unsigned* counter)
//                         the translation variables of a record, listed in
//                         the state vectors' pd0 and pdx lists;
//   node_ptr fresh_aux(unsigned* counter)
//                         a fresh auxiliary variable, listed.
template <class S>
SbmcNodeInfoMap sbmc_ltl_info(MarvoEnv_ptr env, S& side, node_ptr formula, bool vars_for_all_nodes,
                              bool use_past_depth) {
  auto log = [&](int level, const char* fmt, auto... args) {
    if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), level)) {
      Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), fmt, args...);
    }
  };
  log(4, "Computing the past depth information and allocating variables for %N\n", formula);
  SbmcNodeInfoMap map = sbmc_node_info_assoc_create();
  // The map and its records go if a report cuts the pass short.
  struct FreeOnError {
    SbmcNodeInfoMap* map;
    ~FreeOnError() {
      if (map != nullptr) sbmc_node_info_assoc_free(map);
    }
  } free_on_error{&map};
  unsigned counter = 0;
  // Without past depths every node has depth 0 and no record is read.
  auto pd = [&](node_ptr n) {
    return use_past_depth ? sbmc_node_info_get_past_depth(sbmc_inc_info(env, map, n, side.file)) : 0U;
  };
  const unsigned past_step = use_past_depth ? 1 : 0;
  auto allocate = [&](node_ptr n, SbmcNodeInfo info) {
    side.allocate(info, &counter);
    sbmc_print_varmap(env, n, info);
  };
  // One auxiliary variable per operand, however many operators share it.
  auto auxiliary = [&](node_ptr operand, bool eventually) {
    SbmcNodeInfo info = sbmc_inc_info(env, map, operand, side.file);
    if ((eventually ? sbmc_node_info_get_aux_F_node(info) : sbmc_node_info_get_aux_G_node(info)) != Nil) return;
    node_ptr var = side.fresh_aux(&counter);
    if (eventually) {
      sbmc_node_info_set_aux_F_node(info, var);
      sbmc_print_Fvarmap(env, var, operand);
    } else {
      sbmc_node_info_set_aux_G_node(info, var);
      sbmc_print_Gvarmap(env, var, operand);
    }
  };
  sbmc_inc_walk(env, formula, side.file, [&](node_ptr n) {
    const int kind = node_get_type(n);
    unsigned depth = 0;
    bool vars = vars_for_all_nodes;
    if (side.is_leaf(n)) {
      depth = 0;
    } else if (sbmc_inc_is_binary_kind(kind) && kind != SINCE && kind != TRIGGERED) {
      // The connectives (IMPLIES and its kin too), U and V.
      depth = std::max(pd(car(n)), pd(cdr(n)));
      vars = vars || kind == UNTIL || kind == RELEASES;
    } else if (kind == SINCE || kind == TRIGGERED) {
      depth = std::max(pd(car(n)), pd(cdr(n))) + past_step;
      vars = true;
    } else if (kind == NOT || kind == OP_NEXT || kind == OP_GLOBAL || kind == OP_FUTURE) {
      depth = pd(car(n));
      vars = vars || kind != NOT;
    } else if (kind == OP_PREC || kind == OP_NOTPRECNOT || kind == OP_HISTORICAL || kind == OP_ONCE) {
      depth = pd(car(n)) + past_step;
      vars = true;
    } else {
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Something not yet implemented\n", side.file,
                              __LINE__);
    }
    SbmcNodeInfo info = sbmc_alloc_node_info();
    sbmc_node_info_set_past_depth(info, depth);
    sbmc_node_info_assoc_insert(map, n, info);
    if (vars) allocate(n, info);
    switch (kind) {
      case UNTIL:
        auxiliary(cdr(n), true);
        break;
      case RELEASES:
        auxiliary(cdr(n), false);
        break;
      case OP_GLOBAL:
        auxiliary(car(n), false);
        break;
      case OP_FUTURE:
        auxiliary(car(n), true);
        break;
      case OP_NEXT:
      case OP_PREC:
      case OP_NOTPRECNOT: {
        // The operand is read at another state than the node: it needs
        // variables of its own to be read there.
        SbmcNodeInfo operand = sbmc_inc_info(env, map, car(n), side.file);
        if (sbmc_node_info_get_trans_vars(operand) == nullptr) allocate(car(n), operand);
        break;
      }
      default:
        break;
    }
    log(6, " The past depth of %N is %u\n", n, depth);
  });
  free_on_error.map = nullptr;
  return map;
}

// The side of sbmc_ltl_info that declares the variables in layer under
// the check's keys and lists them in pd0, pdx and aux (newest first);
// leaf says which nodes are atoms or constants of the encoding.
template <class List, class Leaf>
struct SbmcLayerSide {
  MarvoEnv_ptr env;
  const SbmcEnvKeys& keys;
  SymbLayer_ptr layer;
  List pd0, pdx, aux;
  const char* file;
  Leaf leaf;
  bool is_leaf(node_ptr n) const { return leaf(n); }
  void allocate(SbmcNodeInfo info, unsigned* counter) {
    sbmc_core_allocate_trans_vars(env, keys, info, layer, pd0, pdx, counter);
  }
  node_ptr fresh_aux(unsigned* counter) {
    node_ptr var = sbmc_core_fresh_state_var(env, keys, layer, counter);
    SbmcList<List>::prepend(aux, var);
    return var;
  }
};

// The formula-specific k-dependent constraints of bound k (t its time
// index, E and L the two extra states): E is state k, the successor of k is
// L one pass further, and the eventualities have seen at E what they have
// seen at k. U is the unrolling's reader, encoder and log: pd, has_vars,
// info, tb, aux_F, aux_G, iff, log_node and log_constraint (the message,
// then the constraint, at verbose level 6); check refuses the kinds no pass
// translates, put adds a constraint to the list.
template <class U, class Check, class Put>
void sbmc_formula_dependent_constraints(U& u, const char* file, node_ptr formula, int k, int t, int E, int L,
                                        Check check, Put put) {
  sbmc_inc_walk(u.env, formula, file, [&](node_ptr n) {
    check(n);
    const unsigned pd = u.pd(n);
    if (u.has_vars(n)) {
      u.log_node(" f: %N\n", n);
      for (unsigned d = 0; d <= pd; ++d) {
        auto c = u.iff(u.tb(n, E, d), u.tb(n, t, d));
        u.log_constraint(c, "  ([[f]]_E^%d <=> [[f]]_%u^%d): ", static_cast<int>(d), static_cast<unsigned>(k),
                         static_cast<int>(d));
        put(c);
      }
      u.log_node(" f: %N\n", n);
      for (unsigned d = 0; d <= pd; ++d) {
        const unsigned next = std::min(d + 1, pd);
        auto c = u.iff(u.tb(n, t + 1, d), u.tb(n, L, next));
        u.log_constraint(c, "  ([[f]]_%d^%d <=> [[f]]_L^%d): ", k + 1, static_cast<int>(d), static_cast<int>(next));
        put(c);
      }
    }
    const SbmcNodeInfo info = u.info(n);
    if (sbmc_node_info_get_aux_F_node(info) != Nil) {
      auto c = u.iff(u.aux_F(n, E), u.aux_F(n, t));
      u.log_constraint(c, "  <<Ff>>_E <=> <<Ff>>_%d: ", k);
      put(c);
    }
    if (sbmc_node_info_get_aux_G_node(info) != Nil) {
      auto c = u.iff(u.aux_G(n, E), u.aux_G(n, t));
      u.log_constraint(c, "  <<Gf>>_E <=> <<Gf>>_%d: ", k);
      put(c);
    }
  });
}

// The past part of the k-invariant unrolling at model state i (t its
// index, E the end state): S, T, Y, Z, H and O defined from the state
// before, which at a loop start l_i is E one pass lower. U as for the
// k-dependent constraints, with tbm (tb at the operand's depth or its
// last), conj, disj, implies, ite, truth, falsity and log_step(format,
// node, i); check refuses the kinds no pass translates, put adds a
// constraint. strengthen adds the monotonicity of H and O over the depths
// inside the loop.
template <class U, class Check, class Put>
void sbmc_unroll_past_constraints(U& u, const char* file, node_ptr formula, int i, int t, int E, typename U::Expr l_i,
                                  typename U::Expr InLoop_i, bool strengthen, Check check, Put put) {
  using Expr = typename U::Expr;
  const unsigned ui = static_cast<unsigned>(i);
  sbmc_inc_walk(u.env, formula, file, [&](node_ptr n) {
    check(n);
    const int kind = node_get_type(n);
    if (kind != SINCE && kind != TRIGGERED && kind != OP_PREC && kind != OP_NOTPRECNOT && kind != OP_HISTORICAL &&
        kind != OP_ONCE) {
      return;
    }
    u.log_step(" Translating formula %N at timestep %u\n", n, ui);
    const unsigned pd = u.pd(n);
    node_ptr a = car(n);
    node_ptr b = cdr(n);
    // One state back from state i at depth d: at the loop start the state
    // before is E of the pass one depth lower, or of the same depth once
    // the depths are exhausted (before_last).
    auto before = [&](unsigned d) {
      return d == 0 ? u.tb(n, t - 1, 0) : u.ite(l_i, u.tb(n, E, d - 1), u.tb(n, t - 1, d));
    };
    auto before_last = [&](unsigned d) { return u.ite(l_i, u.tb(n, E, d), u.tb(n, t - 1, d)); };
    auto step = [&](unsigned d, Expr back) {
      switch (kind) {
        case SINCE:
          return u.disj(u.tbm(b, t, d), u.conj(u.tbm(a, t, d), back));
        case TRIGGERED:
          return u.conj(u.tbm(b, t, d), u.disj(u.tbm(a, t, d), back));
        case OP_HISTORICAL:
          return u.conj(u.tbm(a, t, d), back);
        default:
          return u.disj(u.tbm(a, t, d), back);
      }
    };
    for (unsigned d = 0; d <= pd; ++d) {
      Expr value{};
      Expr extra{};
      if (i == 0) {
        switch (kind) {
          case OP_PREC:
            value = u.falsity();
            break;
          case OP_NOTPRECNOT:
            value = u.truth();
            break;
          case SINCE:
          case TRIGGERED:
            value = u.tb(b, t, 0);
            break;
          default:
            value = u.tb(a, t, 0);
            break;
        }
      } else if (kind == OP_PREC || kind == OP_NOTPRECNOT) {
        value = d == 0 ? u.tb(a, t - 1, 0) : u.ite(l_i, u.tb(a, E, d - 1), u.tbm(a, t - 1, d));
        if (d == pd) extra = u.ite(l_i, u.tbm(a, E, pd), u.tbm(a, t - 1, pd));
      } else {
        value = step(d, before(d));
        if (d == pd) extra = step(pd, before_last(pd));
      }
      Expr c = u.iff(u.tb(n, t, d), value);
      u.log_constraint(c, "  Adding constraint at depth %u: ", d);
      put(c);
      if (extra != Expr{}) {
        c = u.iff(u.tb(n, t, d), extra);
        u.log_constraint(c, "  Adding constraint at depth %u: ", d);
        put(c);
      }
    }
    if (!strengthen || (kind != OP_HISTORICAL && kind != OP_ONCE)) return;
    // Inside the loop every deeper pass has seen more of the past: H only
    // loses and O only gains truth with the depth, and E has seen the
    // most.
    for (unsigned m = 0; m < pd; ++m) {
      const int mm = static_cast<int>(m);
      Expr c1{};
      Expr c2{};
      if (kind == OP_HISTORICAL) {
        c1 = u.implies(InLoop_i, u.implies(u.tb(n, t, m + 1), u.tb(n, t, m)));
        u.log_constraint(c1, "  InLoop_%u => ([[Hf]]_%d^%d => [[Hf]]_%d^%d): ", ui, i, mm + 1, i, mm);
        c2 = u.implies(InLoop_i, u.implies(u.tb(n, E, m), u.tb(n, t, m)));
        u.log_constraint(c2, "  InLoop_%u => ([[Hf]]_E^%d => [[Hf]]_%d^%d): ", ui, mm, i, mm);
      } else {
        c1 = u.implies(InLoop_i, u.implies(u.tb(n, t, m), u.tb(n, t, m + 1)));
        u.log_constraint(c1, "  InLoop_%u => ([[Of]]_%d^%d => [[Of]]_%d^%d): ", ui, i, mm, i, mm + 1);
        c2 = u.implies(InLoop_i, u.implies(u.tb(n, t, m), u.tb(n, E, m)));
        u.log_constraint(c2, "  InLoop_%u => ([[Of]]_%d^%d => [[Of]]_E^%d): ", ui, i, mm, mm);
      }
      put(c1);
      put(c2);
    }
  });
}

// The future part of the k-invariant unrolling at model state i (t its
// index, E the end state and L the loop state): the propositional
// connectives, X, U, R, G and F through state t + 1, the auxiliary
// eventualities <<F f>> and <<G f>> and the binding of L to state i when
// the loop starts there. Without future the temporal operators are left
// out (the propositional variant). guard, when not null, is what an input
// also needs (no value at the last state of a path without a loop). U as
// for the past part, with at(n, t) (an atom at time t), is_input, aux_F
// and aux_G, not_nnf and unknown; check returns whether a node is an atom
// of the encoding and may refuse it first; the hooks log_input (an input
// atom's constraint), log_aux (the heads of the auxiliary translations)
// and log_aux_link (their link to E) keep each front's log.
template <class U, class Check, class Put>
void sbmc_unroll_future_constraints(U& u, const char* file, node_ptr formula, int i, int t, int E, int L,
                                    typename U::Expr InLoop_i, typename U::Expr l_i, typename U::Expr guard,
                                    bool future, bool strengthen, Check check, Put put) {
  using Expr = typename U::Expr;
  const unsigned ui = static_cast<unsigned>(i);
  sbmc_inc_walk(u.env, formula, file, [&](node_ptr n) {
    const bool atom = check(n);
    const int kind = node_get_type(n);
    const bool is_past = kind == SINCE || kind == TRIGGERED || kind == OP_PREC || kind == OP_NOTPRECNOT ||
                         kind == OP_HISTORICAL || kind == OP_ONCE;
    const bool is_future =
        kind == OP_NEXT || kind == UNTIL || kind == RELEASES || kind == OP_GLOBAL || kind == OP_FUTURE;
    if (!is_past && (future || !is_future)) u.log_step(" Translating formula %N at timestep %u\n", n, ui);
    const unsigned pd = u.pd(n);
    const bool vars = u.has_vars(n);
    node_ptr a = car(n);
    node_ptr b = cdr(n);
    const bool guarded = guard != Expr{};
    Expr c{};
    if (atom) {
      if (vars) {
        if (guarded && u.is_input(n)) {
          c = u.iff(u.tb(n, t, 0), u.conj(u.at(n, t), guard));
          u.log_input(c);
        } else {
          c = u.iff(u.tb(n, t, 0), u.at(n, t));
          u.log_constraint(c, "  [[p]]_%d^0 <=> p_%d: ", i, i);
        }
        put(c);
      }
    } else if (kind == TRUE || kind == FALSE) {
      if (vars) {
        c = u.iff(u.tb(n, t, 0), kind == TRUE ? u.truth() : u.falsity());
        if (kind == TRUE)
          u.log_constraint(c, "  [[TRUE]]_%d^0 <=> TRUE: ", i);
        else
          u.log_constraint(c, "  [[FALSE]]_%d^0 <=> FALSE: ", i);
        put(c);
      }
    } else if (kind == OR || kind == AND) {
      for (unsigned d = 0; vars && d <= pd; ++d) {
        const int dd = static_cast<int>(d);
        const int da = static_cast<int>(std::min(d, u.pd(a)));
        const int db = static_cast<int>(std::min(d, u.pd(b)));
        if (kind == OR) {
          c = u.iff(u.tb(n, t, d), u.disj(u.tbm(a, t, d), u.tbm(b, t, d)));
          u.log_constraint(c, "  [[f | g]]_%d^%d <=> [[f]]_%d^%d | [[g]]_%d^%d: ", i, dd, i, da, i, db);
        } else {
          c = u.iff(u.tb(n, t, d), u.conj(u.tbm(a, t, d), u.tbm(b, t, d)));
          u.log_constraint(c, "  [[f & g]]_%d^%d <=> [[f]]_%d^%d & [[g]]_%d^%d: ", i, dd, i, da, i, db);
        }
        put(c);
      }
    } else if (kind == NOT) {
      for (unsigned d = 0; vars && d <= pd; ++d) {
        const int dd = static_cast<int>(d);
        if (guarded && u.is_input(a)) {
          c = u.iff(u.tb(n, t, d), u.conj(u.neg(u.tb(a, t, d)), guard));
          u.log_constraint(c, "  [!f]]_%d^%d <=> ![[f]]_%d^%d & (!LastState_%d | LoopExists): ", i, dd, i, dd, i);
        } else {
          c = u.iff(u.tb(n, t, d), u.neg(u.tb(a, t, d)));
          u.log_constraint(c, "  [!f]]_%d^%d <=> ![[f]]_%d^%d: ", i, dd, i, dd);
        }
        put(c);
      }
    } else if (is_future) {
      for (unsigned d = 0; future && d <= pd; ++d) {
        const int dd = static_cast<int>(d);
        const int da = static_cast<int>(std::min(d, u.pd(a)));
        switch (kind) {
          case OP_NEXT:
            c = u.iff(u.tb(n, t, d), u.tb(a, t + 1, d));
            u.log_constraint(c, "  [Xf]]_%d^%d <=> [[f]]_%d^%d: ", i, dd, i + 1, dd);
            break;
          case UNTIL:
            c = u.iff(u.tb(n, t, d), u.disj(u.tbm(b, t, d), u.conj(u.tbm(a, t, d), u.tb(n, t + 1, d))));
            u.log_constraint(c, " [[f U g]]_%u^%d <=> [[g]]_%u^%d | ([[f]]_%u^%d & [[f U g]]_%u^%d): ", ui, dd, ui,
                             static_cast<int>(std::min(d, u.pd(b))), ui, da, ui + 1, dd);
            break;
          case RELEASES:
            c = u.iff(u.tb(n, t, d), u.conj(u.tbm(b, t, d), u.disj(u.tbm(a, t, d), u.tb(n, t + 1, d))));
            u.log_constraint(c, " [[f R g]]_%u^%d <=> [[g]]_%u^%d & ([[f]]_%u^%d | [[f R g]]_%u^%d): ", ui, dd, ui,
                             static_cast<int>(std::min(d, u.pd(b))), ui, da, ui + 1, dd);
            break;
          case OP_GLOBAL:
            c = u.iff(u.tb(n, t, d), u.conj(u.tbm(a, t, d), u.tb(n, t + 1, d)));
            u.log_constraint(c, "  [[Gf]]_%u^%d <=> [[f]]_%u^%d & [[Gf]]_%u^%d: ", ui, dd, ui, dd, ui + 1, dd);
            break;
          default:
            c = u.iff(u.tb(n, t, d), u.disj(u.tbm(a, t, d), u.tb(n, t + 1, d)));
            u.log_constraint(c, " [[F f]]_%d^%d <=> [[f]]_%d^%d | [[F f]]_%d^%d: ", i, dd, i, dd, i + 1, dd);
            break;
        }
        put(c);
      }
      if (future && strengthen && (kind == OP_GLOBAL || kind == OP_FUTURE)) {
        const bool globally = kind == OP_GLOBAL;
        // G f at the last depth has seen the whole loop, and so has
        // <<G f>>; F f at the last depth holds once <<F f>> does.
        if (globally) {
          c = u.implies(u.tb(n, t, pd), u.aux_G(a, t));
          u.log_constraint(c, "  [[Gf]]_%u^%u => <<Gf>>_%u: ", ui, pd, ui);
        } else {
          c = u.implies(u.aux_F(a, t), u.tb(n, t, pd));
          u.log_constraint(c, "  <<Ff>>_%u => [[Ff]]_%u^%u: ", ui, ui, pd);
        }
        put(c);
        // Inside the loop a deeper copy sees the same states ahead or
        // fewer (G only gains, F only loses truth with the depth) ...
        for (unsigned m = 0; m < pd; ++m) {
          const int mm = static_cast<int>(m);
          if (globally) {
            c = u.implies(InLoop_i, u.implies(u.tb(n, t, m), u.tb(n, t, m + 1)));
            u.log_constraint(c, "  InLoop_%u => ([[Gf]]_%u^%d => [[Gf]]_%u^%d): ", ui, ui, mm, ui, mm + 1);
          } else {
            c = u.implies(InLoop_i, u.implies(u.tb(n, t, m + 1), u.tb(n, t, m)));
            u.log_constraint(c, "  InLoop_%u => ([[Ff]]_%u^%d => [[Ff]]_%u^%d): ", ui, ui, mm + 1, ui, mm);
          }
          put(c);
        }
        // ... and E, the last state, lies ahead of every state.
        for (unsigned m = 0; m < pd; ++m) {
          if (globally) {
            c = u.implies(u.tb(n, t, m), u.tb(n, E, m));
            u.log_constraint(c, "  [[Gf]]_%u^%u => [[Gf]]_E^%u: ", ui, m, m);
          } else {
            c = u.implies(u.tb(n, E, m), u.tb(n, t, m));
            u.log_constraint(c, "  [[Ff]]_E^%u => [[Ff]]_%u^%u: ", m, ui, m);
          }
          put(c);
        }
      }
    } else if (is_past) {
      // The past part defines them.
    } else if (kind == IMPLIES || kind == IFF || kind == XOR || kind == XNOR) {
      u.not_nnf();
    } else {
      u.unknown(n, "%s:%d: Something not yet implemented\n");
    }

    const SbmcNodeInfo info = u.info(n);
    const int pe = static_cast<int>(pd);
    if (sbmc_node_info_get_aux_F_node(info) != Nil) {
      u.log_aux(" Doing <<F f>> translation for %N\n", n);
      // <<F n>>_i: n held at the last depth in some loop state up to i.
      if (i == 0) {
        c = u.iff(u.aux_F(n, t), u.falsity());
        u.log_constraint(c, "  <<F f>>_0 <=> FALSE: ");
      } else {
        c = u.iff(u.aux_F(n, t), u.disj(u.aux_F(n, t - 1), u.conj(InLoop_i, u.tb(n, t, pd))));
        u.log_constraint(c, "  <<F f>>_%u <=> <<F f>>_%u | (InLoop_%u & [[f]]_%u^%d): ", ui, ui - 1, ui, ui, pe);
      }
      put(c);
      if (strengthen) {
        c = u.implies(u.aux_F(n, t), u.aux_F(n, E));
        u.log_aux_link(c);
        put(c);
      }
    }
    if (sbmc_node_info_get_aux_G_node(info) != Nil) {
      u.log_aux(" Doing <<G f>> translation for %N\n", n);
      // <<G n>>_i: n held at the last depth in every loop state up to i.
      if (i == 0) {
        c = u.iff(u.aux_G(n, t), u.truth());
        u.log_constraint(c, "  <<G f>>_0 <=> TRUE: ");
      } else {
        c = u.iff(u.aux_G(n, t), u.conj(u.aux_G(n, t - 1), u.disj(u.neg(InLoop_i), u.tb(n, t, pd))));
        u.log_constraint(c, "  <<G f>>_%u <=> <<G f>>_%u & (!InLoop_%u | [[f]]_%u^%d): ", ui, ui - 1, ui, ui, pe);
      }
      put(c);
      if (strengthen) {
        c = u.implies(u.aux_G(n, E), u.aux_G(n, t));
        u.log_aux_link(c);
        put(c);
      }
    }
    if (vars) {
      u.log_node(" Doing binding to L for %N\n", n);
      for (unsigned d = 0; d <= pd; ++d) {
        c = u.implies(l_i, u.iff(u.tb(n, L, d), u.tb(n, t, d)));
        u.log_constraint(c, "  l_%u => ([[f]]_L_%d <=> [[f]]_%u^%d): ", ui, static_cast<int>(d), ui,
                         static_cast<int>(d));
        put(c);
      }
    }
  });
}

// The base constraints at E and L: E's vector follows the formula with L
// as its successor one pass further, on a loop U and F need their
// eventuality in it and R and G give way to theirs, and without a loop L
// is all false. Only the loop conditions are kept unless strengthen. U as
// for the future part; log_bare logs a head without the constraint where
// a front does so, and U::kFalseLHeadEachDepth says whether the " f:"
// line of the L constraints is logged at every depth or once.
template <class U, class Check, class Put>
void sbmc_unroll_base_constraints(U& u, const char* file, node_ptr formula, int E, int L, typename U::Expr LoopExists,
                                  bool strengthen, Check check, Put put) {
  using Expr = typename U::Expr;
  sbmc_inc_walk(u.env, formula, file, [&](node_ptr n) {
    const bool atom = check(n);
    const int kind = node_get_type(n);
    const unsigned pd = u.pd(n);
    const int pe = static_cast<int>(pd);
    const bool vars = u.has_vars(n);
    node_ptr a = car(n);
    node_ptr b = cdr(n);
    if (kind == UNTIL || kind == RELEASES || kind == OP_NEXT || kind == OP_GLOBAL || kind == OP_FUTURE) {
      u.log_node(" %N\n", n);
    }
    auto dnext = [&](unsigned d) { return std::min(d + 1, pd); };
    Expr c{};
    if (atom) {
      // An input has no value of its own at E: its atom is read at the
      // last state, through the state vector.
      if (vars && strengthen && !u.is_input(n)) {
        c = u.iff(u.tb(n, E, 0), u.at(n, E));
        u.log_constraint(c, "  [[p]]_E^0 <=> p_E: ");
        put(c);
      }
    } else if (kind == TRUE || kind == FALSE) {
      if (vars && strengthen) {
        c = u.iff(u.tb(n, E, 0), kind == TRUE ? u.truth() : u.falsity());
        u.log_constraint(c, kind == TRUE ? "  [[TRUE]]_E^0 <=> TRUE: " : "  [[FALSE]]_E^0 <=> FALSE: ");
        put(c);
      }
    } else if (kind == OR || kind == AND) {
      for (unsigned d = 0; vars && strengthen && d <= pd; ++d) {
        const int dd = static_cast<int>(d);
        const int da = static_cast<int>(std::min(d, u.pd(a)));
        const int db = static_cast<int>(std::min(d, u.pd(b)));
        if (kind == OR) {
          c = u.iff(u.tb(n, E, d), u.disj(u.tbm(a, E, d), u.tbm(b, E, d)));
          u.log_bare(c, "  [[f | g]]_E^%d <=> [[f]]_E^%d | [[g]]_E^%d: ", dd, da, db);
        } else {
          c = u.iff(u.tb(n, E, d), u.conj(u.tbm(a, E, d), u.tbm(b, E, d)));
          u.log_bare(c, "  [[f & g]]_E^%d <=> [[f]]_E^%d & [[g]]_E^%d: ", dd, da, db);
        }
        put(c);
      }
    } else if (kind == NOT) {
      for (unsigned d = 0; vars && strengthen && !u.is_input(a) && d <= pd; ++d) {
        const int dd = static_cast<int>(d);
        c = u.iff(u.tb(n, E, d), u.neg(u.tb(a, E, d)));
        u.log_bare(c, "  [!f]]_E^%d <=> ![[f]]_E^%d: ", dd, dd);
        put(c);
      }
    } else if (kind == UNTIL || kind == RELEASES) {
      const bool until = kind == UNTIL;
      // On a loop, f U g at the last pass needs g somewhere in the loop,
      // and g all along the loop gives f R g.
      if (until) {
        c = u.implies(LoopExists, u.implies(u.tb(n, E, pd), u.aux_F(b, E)));
        u.log_constraint(c, "  LoopExists => ([[fUg]]_E^%u => <<Fg>>_E): ", pd);
      } else {
        c = u.implies(LoopExists, u.implies(u.aux_G(b, E), u.tb(n, E, pd)));
        u.log_constraint(c, "  LoopExists => ([[fRg]]_E^%u <= <<Gg>>_E): ", pd);
      }
      put(c);
      for (unsigned d = 0; strengthen && d <= pd; ++d) {
        Expr later = u.tb(n, L, dnext(d));
        const unsigned da = std::min(d, u.pd(a));
        const unsigned db = std::min(d, u.pd(b));
        if (until) {
          c = u.iff(u.tb(n, E, d), u.disj(u.tbm(b, E, d), u.conj(u.tbm(a, E, d), later)));
          u.log_constraint(c, "  [[fUg]]_E^%u <=> [[g]]_E^%u | ([[f]]_E^%u & [[fUg]]_L^min(%u,%u)): ", d, db, da, d + 1,
                           pd);
        } else {
          c = u.iff(u.tb(n, E, d), u.conj(u.tbm(b, E, d), u.disj(u.tbm(a, E, d), later)));
          u.log_constraint(c, "  [[fRg]]_E^%u <=> [[g]]_E^%u & ([[f]]_E^%u | [[fRg]]_L^min(%u,%u)): ", d, db, da, d + 1,
                           pd);
        }
        put(c);
      }
    } else if (kind == OP_NEXT) {
      // The successor of E is L, one pass further.
      for (unsigned d = 0; strengthen && d <= pd; ++d) {
        c = u.iff(u.tb(n, E, d), u.tb(a, L, dnext(d)));
        u.log_constraint(c, " [[Xf]]_E^%u <=> [[f]]_L^min(%u+1,%u): ", d, d, pd);
        put(c);
      }
    } else if (kind == OP_GLOBAL || kind == OP_FUTURE) {
      const bool globally = kind == OP_GLOBAL;
      if (globally) {
        c = u.implies(LoopExists, u.implies(u.aux_G(a, E), u.tb(n, E, pd)));
        u.log_constraint(c, "  LoopExists => ([[Gf]]_E^%d <= <<Gf>>_E^%d): ", pe, pe);
      } else {
        c = u.implies(LoopExists, u.implies(u.tb(n, E, pd), u.aux_F(a, E)));
        u.log_constraint(c, "  LoopExists => ([[Ff]]_E^%d => <<Ff>>_E): ", pe);
      }
      put(c);
      if (strengthen) {
        for (unsigned d = 0; d <= pd; ++d) {
          const int dd = static_cast<int>(d);
          Expr later = u.tb(n, L, dnext(d));
          if (globally) {
            c = u.iff(u.tb(n, E, d), u.conj(u.tbm(a, E, d), later));
            u.log_constraint(c, "  [[Gf]]_E^%u <=> [[f]]_E^%u & [[Gf]]_L^min(%u+1,%u))", d, d, d, pd);
          } else {
            c = u.iff(u.tb(n, E, d), u.disj(u.tbm(a, E, d), later));
            u.log_constraint(c, "  [[Ff]]_E^%d <=> [[f]]_E^%d | [[Ff]]_L^min(%d,%d): ", dd, dd, dd + 1, pe);
          }
          put(c);
        }
        // A deeper pass of the loop sees the same states ahead or fewer:
        // G only gains and F only loses truth with the depth.
        for (unsigned m = 0; m < pd; ++m) {
          if (globally) {
            c = u.implies(u.tb(n, E, m), u.tb(n, E, m + 1));
            u.log_constraint(c, " [[Gf]]_E^%u => [[Gf]]_E^%u: ", m, m + 1);
          } else {
            c = u.implies(u.tb(n, E, m + 1), u.tb(n, E, m));
            u.log_constraint(c, " [[Ff]]_E^%u => [[Ff]]_E^%u: ", m + 1, m);
          }
          put(c);
        }
        if (globally) {
          c = u.implies(u.tb(n, E, pd), u.aux_G(a, E));
          u.log_constraint(c, "  [[Gf]]_E^%d => <<Gf>>_E): ", pe);
        } else {
          c = u.implies(u.aux_F(a, E), u.tb(n, E, pd));
          u.log_constraint(c, "   <<Ff>>_E => [[Ff]]_E^%d: ", pe);
        }
        put(c);
      }
    } else if (kind == OP_HISTORICAL || kind == OP_ONCE) {
      // At E every deeper pass has seen more of the past.
      for (unsigned m = 0; strengthen && m < pd; ++m) {
        if (kind == OP_HISTORICAL) {
          c = u.implies(u.tb(n, E, m + 1), u.tb(n, E, m));
          u.log_constraint(c, " [[Hf]]_E^%u => [[Hf]]_E^%u: ", m + 1, m);
        } else {
          c = u.implies(u.tb(n, E, m), u.tb(n, E, m + 1));
          u.log_constraint(c, " [[Of]]_E^%u => [[Of]]_E^%u: ", m, m + 1);
        }
        put(c);
      }
    } else if (kind == SINCE || kind == TRIGGERED || kind == OP_PREC || kind == OP_NOTPRECNOT) {
      // Defined state by state by the past unrolling.
    } else if (kind == IMPLIES || kind == IFF || kind == XOR || kind == XNOR) {
      u.not_nnf();
    } else {
      u.unknown(n, "%s:%d: Something not yet implemented\n");
    }
    if (!vars) return;
    // Without a loop the L state is all false.
    if (!U::kFalseLHeadEachDepth) u.log_node(" f: %N\n", n);
    for (unsigned d = 0; d <= pd; ++d) {
      auto neg_LoopExists = u.neg(LoopExists);
      c = u.implies(neg_LoopExists, u.neg(u.tb(n, L, d)));
      if (U::kFalseLHeadEachDepth) u.log_node(" f: %N\n", n);
      u.log_constraint(c, "  !LoopExists => ([[f]]_L^%d <=> FALSE): ", static_cast<int>(d));
      put(c);
    }
  });
}

// The state vector of model state index j: for every node and depth its
// translation variable at j where it has one, else its value from its
// operands' vectors (an input, or the negation of one, is false at the
// last state of a path without loop). V is the encoding: env, file, Expr,
// info, is_atom, is_input, at(n, j), trans_var(info, d), truth, falsity,
// neg, disj, conj, guard (an input's value made false there), and the
// hooks log_node, log_entry (a head, then the value), log_guarded_not,
// temporal (a temporal node without variables) and unknown.
template <class V>
void sbmc_state_vector(V& v, node_ptr formula, int j, const char* s) {
  using Expr = typename V::Expr;
  sbmc_inc_walk(v.env, formula, v.file, [&](node_ptr n) {
    SbmcNodeInfo info = v.info(n);
    array_t* vector = sbmc_node_info_get_trans_bes(info);
    sbmc_inc_grow(vector, j);
    const unsigned pd = sbmc_node_info_get_past_depth(info);
    array_t* entry = array_fetch(array_t*, vector, j);
    if (entry == nullptr) {
      entry = array_alloc(Expr, static_cast<int>(pd) + 1);
      for (unsigned d = 0; d <= pd; ++d) array_insert(Expr, entry, static_cast<int>(d), Expr{});
      array_insert(array_t*, vector, j, entry);
    }
    v.log_node(" %N\n", n);
    auto put = [&](unsigned d, Expr e) { array_insert(Expr, entry, static_cast<int>(d), e); };
    const int kind = node_get_type(n);
    const bool atom = v.is_atom(n);
    if (sbmc_node_info_get_trans_vars(info) != nullptr) {
      for (unsigned d = 0; d <= pd; ++d) {
        Expr e = v.at(v.trans_var(info, d), j);
        put(d, e);
        v.log_entry(e, "  at depth %u: ", d);
      }
      return;
    }
    auto depth_of = [&](node_ptr g, unsigned d) { return std::min(d, sbmc_node_info_get_past_depth(v.info(g))); };
    auto tb = [&](node_ptr g, unsigned d) {
      SbmcNodeInfo gi = v.info(g);
      return sbmc_inc_vector_entry<Expr>(v.env, gi, j, std::min(d, sbmc_node_info_get_past_depth(gi)), v.file);
    };
    for (unsigned d = 0; d <= pd; ++d) {
      const int dd = static_cast<int>(d);
      Expr e{};
      if (atom) {
        e = v.at(n, j);
        if (v.is_input(n)) {
          e = v.guard(e);
          v.log_entry(e, "  [[p]]_%s^0 := p_%s & (!LastState_%s | LoopExists): ", s, s, s);
        } else {
          v.log_entry(e, "  [[p]]_%s^0 := p_%s: ", s, s);
        }
      } else if (kind == TRUE) {
        e = v.truth();
        v.log_entry(e, "  [[TRUE]]_%s^0 := TRUE: ", s);
      } else if (kind == FALSE) {
        e = v.falsity();
        v.log_entry(e, "  [[FALSE]]_%s^0 := FALSE: ", s);
      } else if (kind == OR || kind == AND) {
        const int da = static_cast<int>(depth_of(car(n), d));
        const int db = static_cast<int>(depth_of(cdr(n), d));
        if (kind == OR) {
          e = v.disj(tb(car(n), d), tb(cdr(n), d));
          v.log_entry(e, "  [[f | g]]_%s^%d := [[f]]_%s^%d | [[g]]_%s^%d: ", s, dd, s, da, s, db);
        } else {
          e = v.conj(tb(car(n), d), tb(cdr(n), d));
          v.log_entry(e, "  [[f & g]]_%s^%d := [[f]]_%s^%d & [[g]]_%s^%d: ", s, dd, s, da, s, db);
        }
      } else if (kind == NOT) {
        e = v.neg(tb(car(n), d));
        if (v.is_input(car(n))) {
          e = v.guard(e);
          v.log_guarded_not(e, "  [!f]]_%s^%d := ![[f]]_%s^%d & (!LastState_%s | LoopExists): ", s, dd, s, dd, s);
        } else {
          v.log_entry(e, "  [!f]]_%s^%d := ![[f]]_%s^%d: ", s, dd, s, dd);
        }
      } else if (kind == IMPLIES || kind == IFF || kind == XOR || kind == XNOR) {
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(v.env), "%s:%d: Formula not in NNF\n", v.file, __LINE__);
      } else if (sbmc_inc_is_binary_kind(kind) || sbmc_inc_is_unary_kind(kind)) {
        v.temporal(n);
      } else {
        v.unknown(n);
      }
      put(d, e);
    }
  });
}

// Entry i of the InLoop array and, for i > 0, the constraint
// InLoop_{i-1} => !l_i (null for i = 0). Entry i - 1 must be built; an
// entry built before is kept. E is the encoding: env, file, Expr, none
// (the null expression), falsity, neg, disj, implies, l_at(i) (the loop
// variable at model state i) and log(expression, head).
template <class E>
typename E::Expr sbmc_inloop_step(E& e, array_t* InLoop, int i) {
  using Expr = typename E::Expr;
  if (i < 0 || InLoop == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(e.env), "%s:%d: Should not happen", e.file, __LINE__);
  }
  sbmc_inc_grow(InLoop, i);
  if (i == 0) {
    if (array_fetch(Expr, InLoop, 0) == e.none) {
      array_insert(Expr, InLoop, 0, e.falsity());
      e.log(e.falsity(), "Constructed InLoop_0 := FALSE");
    }
    return e.none;
  }
  Expr before = sbmc_inc_array_entry<Expr>(e.env, InLoop, i - 1, e.file);
  Expr l_i = e.l_at(i);
  Expr c = e.implies(before, e.neg(l_i));
  e.log(c, "Created the constraint (InLoop_" + std::to_string(i - 1) + " => !l_" + std::to_string(i) + ")");
  if (array_fetch(Expr, InLoop, i) == e.none) {
    Expr in_loop = e.disj(before, l_i);
    array_insert(Expr, InLoop, i, in_loop);
    e.log(in_loop, "Constructed InLoop_" + std::to_string(i) + " := InLoop_" + std::to_string(i - 1) + " | l_" +
                       std::to_string(i));
  }
  return c;
}

// The simple-path constraints SimplePath_{j,k} for j < k, handed to put in
// the order of j: states j and k differ in the system variables, in being
// in the loop or in the depth-0 translation variables, or, both in the
// loop, in the deeper copies or the eventualities seen. E as for InLoop,
// with conj, iff, differ(list, j, k) (the negated equality of the list's
// variables at model states j and k) and log_path(constraint, j, k); the
// lists are the state vectors' system, pd0, pdx and aux lists.
template <class E, class List, class Put>
void sbmc_simple_paths(E& e, array_t* InLoop, int k, List system, List pd0, List pdx, List aux, Put put) {
  using Expr = typename E::Expr;
  // Every state up to k has its InLoop entry: the entries are read, not
  // built, here.
  TELD_ASSERT(k >= 0 && InLoop != nullptr && k < array_n(InLoop));
  for (int j = 0; j < k; ++j) {
    Expr in_j = sbmc_inc_array_entry<Expr>(e.env, InLoop, j, e.file);
    Expr in_k = sbmc_inc_array_entry<Expr>(e.env, InLoop, k, e.file);
    Expr c = e.differ(system, j, k);
    c = e.disj(c, e.neg(e.iff(in_j, in_k)));
    c = e.disj(c, e.differ(pd0, j, k));
    // Inside the loop two states may also differ in the deeper copies and
    // in the eventualities seen so far.
    Expr differ_pdx = e.differ(pdx, j, k);
    Expr deeper = e.disj(differ_pdx, e.differ(aux, j, k));
    c = e.disj(c, e.conj(e.conj(in_j, in_k), deeper));
    put(c);
    e.log_path(c, j, k);
  }
}

// The constraints that close the path at bound k ahead of the formula's
// own: no loop starts after k (l_{k+1} <=> FALSE), E is a copy of state k
// on the simple-path system variables, and a loop exists exactly when k
// lies in one. D is the encoding: iff, falsity, l_at(i) (the loop
// selector at model state i), copy_of_E(i) (s_E = s_i; the operands in
// that order, as the terms are compared), inloop(i) (entry
// i of the InLoop array) and log(constraint, head); put takes them in
// this order.
template <class D, class Put>
void sbmc_forced_dependent_constraints(D& d, int k, typename D::Expr LoopExists, Put put) {
  TELD_ASSERT(k >= 0);
  auto c = d.iff(d.l_at(k + 1), d.falsity());
  d.log(c, "Forced (l_" + std::to_string(k + 1) + " <=> FALSE)");
  put(c);
  c = d.copy_of_E(k);
  d.log(c, "Forced (s_E = s_" + std::to_string(k) + ")");
  put(c);
  c = d.iff(LoopExists, d.inloop(k));
  d.log(c, "Forced (LoopExists <=> InLoop_" + std::to_string(k) + ")");
  put(c);
}

// The k-invariant constraints of the model states prev + 1 .. k (from 0
// when prev is negative), for each its future part, then its past part.
// D is the unrolling: inloop(i), l_at(i), last_at(i) (LastState at i),
// future(i, InLoop_i, l_i, LastState_i) and past(i, InLoop_i, l_i) (new
// lists), and join(list) (appends and frees a list).
template <class D>
void sbmc_unroll_invariant_steps(D& d, int prev, int k) {
  for (int i = std::max(prev, -1) + 1; i <= k; ++i) {
    // InLoop_i, l_i and LastState_i are made once and shared by every
    // constraint of the step.
    auto in_loop = d.inloop(i);
    auto l_i = d.l_at(i);
    auto last = d.last_at(i);
    d.join(d.future(i, in_loop, l_i, last));
    d.join(d.past(i, in_loop, l_i));
  }
}

// What bound k adds for good to the incremental problem whose last bound
// was prev (below -2 before the first, as the drivers start): the state
// vectors through state k + 1 (the future constraints of state k read
// it), the transitions into state k, the loop selector of each new state
// (never at 0; a loop into state i makes state i - 1 a copy of the last
// one), LastState false before k, the InLoop chain, l_i => LoopExists,
// the k-invariant constraints and, at the first bound, the formula at
// state 0. D is the driver: Expr, iff, implies, falsity, loop_exists,
// l_at(i), last_at(i), equals_E(i) (s_i = s_E), state_vector(i) (the vector of model
// state i), transition(i) (forces and logs T(i, i + 1)), inloop(i) (the
// constraint of InLoop_i, null at 0), invariant(prev, k) (forces the
// k-invariant constraints), formula_at_0(), force(c) and log(c, head).
template <class D>
void sbmc_extend_bound(D& d, int prev, int k, bool first) {
  using Expr = typename D::Expr;
  // The bounds grow one at a time from 0: each loop below then adds one
  // state, and the constraints come state by state in the same order
  // whichever loop an encoding would rather nest.
  TELD_ASSERT(first ? prev < 0 && k == 0 : prev >= 0 && k == prev + 1);
  const int start = std::max(prev, -1) + 1;
  for (int i = std::max(prev, -2) + 2; i <= k + 1; ++i) d.state_vector(i);
  for (int i = std::max(prev, 0); i <= k - 1; ++i) d.transition(i);
  for (int i = start; i <= k; ++i) {
    if (i == 0) {
      Expr c = d.iff(d.l_at(0), d.falsity());
      d.force(c);
      d.log(c, "Created (l_0 <=> false): ");
    } else {
      Expr c = d.implies(d.l_at(i), d.equals_E(i - 1));
      d.force(c);
      d.log(c, "Created (l_" + std::to_string(i) + " => (s_" + std::to_string(i - 1) + " = s_E)): ");
    }
  }
  for (int i = std::max(prev, 0); i <= k - 1; ++i) {
    Expr c = d.iff(d.last_at(i), d.falsity());
    d.force(c);
    d.log(c, "Created (LastState_" + std::to_string(i) + " <=> false): ");
  }
  for (int i = start; i <= k; ++i) {
    Expr in = d.inloop(i);
    if (in != Expr{}) d.force(in);
    Expr c = d.implies(d.l_at(i), d.loop_exists);
    d.force(c);
    d.log(c, "Created (l_" + std::to_string(i) + " => LoopExists): ");
  }
  d.invariant(prev, k);
  if (first) {
    Expr f0 = d.formula_at_0();
    d.force(f0);
    d.log(f0, "Forced [[f]]_0^0 to true: ");
  }
}

// The constraints that close the path at bound k, taken back before the
// next bound: LastState_k, then the k-dependent constraints. D as for
// sbmc_extend_bound, with truth and dependent(k) (forces the k-dependent
// constraints).
template <class D>
void sbmc_close_path(D& d, int k) {
  using Expr = typename D::Expr;
  Expr c = d.iff(d.last_at(k), d.truth());
  d.force(c);
  d.log(c, "Created (LastState_" + std::to_string(k) + " <=> true): ");
  d.dependent(k);
}

#endif
