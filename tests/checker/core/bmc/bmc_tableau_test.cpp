// Tableau encodings at a time: the pure-future and past-time encodings
// against a brute-force evaluation on random paths and formulas, their
// edge cases, the shared memo and the errors.
#include <algorithm>
#include <random>

#include "bmc_fixture.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"

namespace {

class BmcTableauTest : public BmcTest {
 protected:
  void SetUp() override {
    BmcTest::SetUp();
    p = state_var("p");
    q = state_var("q");
    in = input_var("in");
    be_encode();
    errors();
    NL = Bmc_Utils_GetNoLoopback();
  }

  // Values of p and q at times 0..kTimes-1 from the bits of a number.
  static constexpr int kTimes = 6;
  Values bits(unsigned m) {
    return [this, m](node_ptr v, int t) {
      if (t >= kTimes) return false;
      const int shift = (v == p ? 0 : 1) * kTimes + t;
      return ((m >> shift) & 1U) != 0;
    };
  }
  // Two BEs over p and q at times below kTimes agree on every assignment.
  bool equivalent(be_ptr a, be_ptr b) {
    for (unsigned m = 0; m < (1U << (2 * kTimes)); ++m) {
      if (eval_be(a, bits(m)) != eval_be(b, bits(m))) return false;
    }
    return true;
  }
  be_ptr any(node_ptr v, std::initializer_list<int> times) {
    be_ptr r = Be_Falsity(be);
    for (int t : times) r = Be_Or(be, r, timed(v, t));
    return r;
  }
  be_ptr all(node_ptr v, std::initializer_list<int> times) {
    be_ptr r = Be_Truth(be);
    for (int t : times) r = Be_And(be, r, timed(v, t));
    return r;
  }
  be_ptr pltl_at(node_ptr f, int t, int k, int l) {
    return getTableauAtTime(Bmc_Tableau_get_handled_hash(st, "btlh"), be_enc, f, t, k, l);
  }

  // ---- Brute force: truth of a formula at every position of a path ---------------
  // With a loop the infinite lasso (states 0..k-1, then back to l) is laid
  // out far enough that every subformula's truth is periodic at its end;
  // without a loop the path 0..k is finite and X, G, F, U and V are read
  // with the bounded semantics (nothing holds beyond k).
  std::vector<bool> truth(node_ptr f, const std::vector<std::vector<bool>>& st_values, int k, int l) {
    const bool loop = !Bmc_Utils_IsNoLoopback(l);
    const int per = loop ? k - l : 0;
    const int M = loop ? k + 12 * per : k + 1;
    auto state = [&](int i) { return (!loop || i < k) ? i : l + (i - l) % per; };
    auto succ = [&](int i) { return i + 1 < M ? i + 1 : (loop ? i + 1 - per : -1); };
    std::vector<bool> r(M);
    const int kind = node_get_type(f);
    if (kind == TRUE || kind == FALSE) {
      std::fill(r.begin(), r.end(), kind == TRUE);
      return r;
    }
    if (kind == DOT || kind == NOT) {
      node_ptr v = kind == DOT ? f : car(f);
      for (int i = 0; i < M; ++i) r[i] = st_values[v == p ? 0 : 1][state(i)] != (kind == NOT);
      return r;
    }
    std::vector<bool> a = truth(car(f), st_values, k, l);
    std::vector<bool> b = cdr(f) != Nil ? truth(cdr(f), st_values, k, l) : a;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = M - 1; i >= 0; --i) {
        const int s = succ(i);
        const bool next =
            s >= 0 && (s > i || pass == 1 || kind == OP_NEXT) ? r[s] : (kind == OP_GLOBAL || kind == RELEASES) && loop;
        switch (kind) {
          case AND:
            r[i] = a[i] && b[i];
            break;
          case OR:
            r[i] = a[i] || b[i];
            break;
          case IFF:
            r[i] = a[i] == b[i];
            break;
          case OP_NEXT:
            r[i] = s >= 0 && a[s];
            break;
          case OP_FUTURE:
            r[i] = a[i] || next;
            break;
          case OP_GLOBAL:
            r[i] = loop && a[i] && next;
            break;
          case UNTIL:
            r[i] = b[i] || (a[i] && next);
            break;
          case RELEASES:
            r[i] = b[i] && (a[i] || next);
            break;
          default:
            break;
        }
      }
    }
    for (int i = 0; i < M; ++i) {
      const bool prev = i > 0 && r[i - 1];
      switch (kind) {
        case OP_PREC:
          r[i] = i > 0 && a[i - 1];
          break;
        case OP_NOTPRECNOT:
          r[i] = i == 0 || a[i - 1];
          break;
        case OP_ONCE:
          r[i] = a[i] || prev;
          break;
        case OP_HISTORICAL:
          r[i] = a[i] && (i == 0 || r[i - 1]);
          break;
        case SINCE:
          r[i] = b[i] || (a[i] && prev);
          break;
        case TRIGGERED:
          r[i] = b[i] && (a[i] || i == 0 || r[i - 1]);
          break;
        default:
          break;
      }
    }
    return r;
  }

  node_ptr random_formula(std::mt19937& rng, int depth, bool past) {
    static const int unary_future[] = {OP_NEXT, OP_FUTURE, OP_GLOBAL};
    static const int unary_past[] = {OP_PREC, OP_NOTPRECNOT, OP_ONCE, OP_HISTORICAL};
    static const int binary_future[] = {AND, OR, IFF, UNTIL, RELEASES};
    static const int binary_past[] = {SINCE, TRIGGERED};
    const int pick = depth == 0 ? 0 : static_cast<int>(rng() % 4);
    if (pick == 0) {
      switch (rng() % 6) {
        case 0:
          return p;
        case 1:
          return q;
        case 2:
          return op(NOT, p);
        case 3:
          return op(NOT, q);
        case 4:
          return op(TRUE, Nil);
        default:
          return op(FALSE, Nil);
      }
    }
    if (pick == 1) {
      const int kind = past && rng() % 2 == 0 ? unary_past[rng() % 4] : unary_future[rng() % 3];
      return op(kind, random_formula(rng, depth - 1, past));
    }
    const int kind = past && rng() % 3 == 0 ? binary_past[rng() % 2] : binary_future[rng() % 5];
    // The left operand is drawn first, in a statement of its own.
    node_ptr left = random_formula(rng, depth - 1, past);
    return op(kind, left, random_formula(rng, depth - 1, past));
  }

  node_ptr p = Nil, q = Nil, in = Nil;
  int NL = 0;
};

TEST_F(BmcTableauTest, EncodingsAgreeWithBruteForceOnRandomPathsAndFormulas) {
  std::mt19937 rng(52);
  for (int round = 0; round < 300; ++round) {
    const bool past = round % 2 == 1;
    node_ptr f = random_formula(rng, 3, past);
    const int k = static_cast<int>(rng() % 5);
    const int l = k > 0 && rng() % 2 == 0 ? static_cast<int>(rng() % k) : NL;
    std::vector<std::vector<bool>> values(2, std::vector<bool>(k + 1));
    for (auto& row : values) {
      for (int t = 0; t <= k; ++t) row[t] = rng() % 2 == 0;
    }
    Values v = [&](node_ptr name, int t) { return t <= k && values[name == p ? 0 : 1][t]; };
    const bool expected = truth(f, values, k, l)[0];
    SCOPED_TRACE(testing::Message() << "round " << round << " k " << k << " l " << l);
    EXPECT_EQ(eval_be(Bmc_TableauPLTL_GetTableau(be_enc, f, k, l), v), expected);
    if (!past) {
      EXPECT_EQ(eval_be(BmcInt_Tableau_GetAtTime(be_enc, f, 0, k, l), v), expected);
    }
  }
}

TEST_F(BmcTableauTest, EdgeCases) {
  be_ptr F = Be_Falsity(be);
  // G without loop, X at the last state without loop.
  EXPECT_EQ(BmcInt_Tableau_GetAtTime(be_enc, op(OP_GLOBAL, p), 0, 3, NL), F);
  EXPECT_EQ(Bmc_TableauPLTL_GetTableau(be_enc, op(OP_GLOBAL, p), 3, NL), F);
  EXPECT_EQ(BmcInt_Tableau_GetAtTime(be_enc, op(OP_NEXT, p), 2, 2, NL), F);
  // An input has no value in the last state: both polarities are FALSE.
  EXPECT_EQ(BmcInt_Tableau_GetAtTime(be_enc, in, 0, 0, NL), F);
  EXPECT_EQ(BmcInt_Tableau_GetAtTime(be_enc, op(NOT, in), 0, 0, NL), F);
  EXPECT_EQ(Bmc_TableauPLTL_GetTableau(be_enc, in, 0, NL), F);
  EXPECT_EQ(Bmc_TableauPLTL_GetTableau(be_enc, op(NOT, in), 0, NL), F);
  // F with a loop looks at min(t, l)..k-1.
  EXPECT_TRUE(equivalent(BmcInt_Tableau_GetAtTime(be_enc, op(OP_FUTURE, p), 2, 4, 1), any(p, {1, 2, 3})));
  // Until and release at the ends of the path.
  EXPECT_EQ(BmcInt_Tableau_GetAtTime(be_enc, op(UNTIL, p, q), 3, 3, NL), timed(q, 3));
  EXPECT_TRUE(
      equivalent(BmcInt_Tableau_GetAtTime(be_enc, op(RELEASES, p, q), 3, 3, NL), Be_And(be, timed(p, 3), timed(q, 3))));
  EXPECT_EQ(BmcInt_Tableau_GetAtTime(be_enc, op(RELEASES, p, q), 2, 3, 2), timed(q, 2));
  // Past operators at the start of the path.
  EXPECT_EQ(pltl_at(op(OP_PREC, p), 0, 3, NL), F);
  EXPECT_TRUE(Be_IsTrue(be, pltl_at(op(OP_NOTPRECNOT, p), 0, 3, NL)));
  EXPECT_TRUE(equivalent(pltl_at(op(OP_ONCE, p), 0, 3, NL), timed(p, 0)));
  EXPECT_TRUE(equivalent(pltl_at(op(OP_HISTORICAL, p), 2, 3, NL), all(p, {0, 1, 2})));
  // A loop unrolled by the past depth: Y q at position 4 reads q folded to 1.
  EXPECT_TRUE(equivalent(Bmc_TableauPLTL_GetTableau(be_enc, op(OP_FUTURE, op(OP_PREC, q)), 3, 1), any(q, {0, 1, 2})));
  // All positions of the loop to 0.
  EXPECT_TRUE(equivalent(Bmc_TableauPLTL_GetAllTimeTableau(be_enc, p, 3), all(p, {0, 1, 2})));
  EXPECT_EQ(Bmc_TableauPLTL_GetAllTimeTableau(be_enc, op(OP_PREC, p), 2), F);
  EXPECT_TRUE(Be_IsTrue(be, Bmc_TableauPLTL_GetAllTimeTableau(be_enc, p, 0)));
  EXPECT_EQ(tau(op(UNTIL, op(OP_PREC, p), op(SINCE, p, op(OP_ONCE, q)))), 2);
}

TEST_F(BmcTableauTest, ReleaseWithoutLoopIsDischargedWithinThePathInBothEncodings) {
  // FALSE V p never discharges: no finite prefix may witness it.
  node_ptr never = op(RELEASES, op(FALSE, Nil), p);
  EXPECT_EQ(Bmc_TableauPLTL_GetTableau(be_enc, never, 2, NL), Be_Falsity(be));
  EXPECT_EQ(BmcInt_Tableau_GetAtTime(be_enc, never, 0, 2, NL), Be_Falsity(be));
  // Whichever encoding fills the memo first, the other reads the same meaning.
  node_ptr rel = op(RELEASES, q, p);
  be_ptr from_past = Bmc_TableauPLTL_GetTableau(be_enc, rel, 2, NL);
  be_ptr expected =
      Be_Or(be, Be_And(be, timed(q, 0), timed(p, 0)),
            Be_Or(be, Be_And(be, timed(q, 1), all(p, {0, 1})), Be_And(be, timed(q, 2), all(p, {0, 1, 2}))));
  EXPECT_TRUE(equivalent(from_past, expected));
  EXPECT_EQ(BmcInt_Tableau_GetAtTime(be_enc, rel, 0, 2, NL), from_past);
}

TEST_F(BmcTableauTest, MemoIsSharedBetweenEncodings) {
  node_ptr u = op(UNTIL, p, q);
  be_ptr ltl = BmcInt_Tableau_GetAtTime(be_enc, u, 0, 3, 1);
  EXPECT_EQ(Bmc_TableauPLTL_GetTableau(be_enc, u, 3, 1), ltl);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
  node_ptr key = bmc_tableau_memoization_get_key(nodes, u, 0, 3, 1);
  EXPECT_EQ(key, bmc_tableau_memoization_get_key(nodes, u, 0, 3, 1));
  hash_ptr memo = Bmc_Tableau_get_handled_hash(st, "btlh");
  EXPECT_EQ(bmc_tableau_memoization_lookup(memo, key), ltl);
  EXPECT_EQ(bmc_tableau_memoization_lookup(memo, bmc_tableau_memoization_get_key(nodes, u, 0, 4, 1)), nullptr);
}

// The memo is the table's, not an encoding's: a second encoding made on
// the table finds none of the first's expressions in it, and the first
// finds none of the second's once that is gone.
TEST_F(BmcTableauTest, AnEncodingMadeOrDestroyedOnTheTableEmptiesTheMemo) {
  node_ptr u = op(UNTIL, p, q);
  be_ptr ours = BmcInt_Tableau_GetAtTime(be_enc, u, 0, 3, 1);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
  node_ptr key = bmc_tableau_memoization_get_key(nodes, u, 0, 3, 1);
  hash_ptr memo = Bmc_Tableau_get_handled_hash(st, "btlh");
  BeEnc_ptr other = BeEnc_create(st, MarvoEnv_get_bool_enc(env));
  EXPECT_EQ(bmc_tableau_memoization_lookup(memo, key), nullptr);
  BaseEnc_commit_layer(BASE_ENC(other), "model");
  EXPECT_NE(BmcInt_Tableau_GetAtTime(other, u, 0, 3, 1), nullptr);
  BeEnc_destroy(other);
  EXPECT_EQ(bmc_tableau_memoization_lookup(memo, key), nullptr);
  be_ptr again = BmcInt_Tableau_GetAtTime(be_enc, u, 0, 3, 1);
  EXPECT_TRUE(equivalent(again, ours));
}

TEST_F(BmcTableauTest, UnreadableFormulasAreReported) {
  EXPECT_TRUE(reports([&] { BmcInt_Tableau_GetAtTime(be_enc, op(IMPLIES, p, q), 0, 2, NL); }));
  EXPECT_NE(errors().find("'Implies' should had been nnf-ed away!"), std::string::npos);
  EXPECT_TRUE(reports([&] { BmcInt_Tableau_GetAtTime(be_enc, op(EX, p), 0, 2, NL); }));
  EXPECT_NE(errors().find("Unexpected CTL operator, node type 175"), std::string::npos);
  EXPECT_TRUE(reports([&] { BmcInt_Tableau_GetAtTime(be_enc, op(NOT, var("nowhere")), 0, 2, NL); }));
  EXPECT_NE(errors().find("Unexpected scalar or undefined node"), std::string::npos);
  EXPECT_TRUE(reports([&] { Bmc_TableauPLTL_GetTableau(be_enc, op(EX, p), 2, NL); }));
  EXPECT_NE(errors().find("Unexpected operator, node type 175"), std::string::npos);
}

TEST_F(BmcTableauTest, PastOperatorsStopThePureFutureEncoding) {
  EXPECT_EXIT(BmcInt_Tableau_GetAtTime(be_enc, op(OP_PREC, p), 0, 2, NL), testing::ExitedWithCode(4),
              "core/bmc/bmcTableauLTLformula:[0-9]+:BmcInt_Tableau_GetAtTime: reached invalid code");
}

// ---- Tableaux over no loop, one loop and all loops -------------------------------

class BmcLtlTableauTest : public BmcTableauTest {
 protected:
  void SetUp() override {
    BmcTableauTest::SetUp();
    Bmc_init_opt(env);
    opts = OptsHandler_get_instance(env);
    plain = BeFsm_create(be_enc, Be_Truth(be), Be_Truth(be), Be_Truth(be), Nil);
    // Fair paths visit p infinitely often.
    fair = BeFsm_create(be_enc, Be_Truth(be), Be_Truth(be), Be_Truth(be),
                        op(CONS, reinterpret_cast<node_ptr>(untimed(p)), Nil));
    be_machines.push_back(plain);
    be_machines.push_back(fair);
  }
  // Some path of bound k through the given states (a finite one, or a
  // lasso back from k to an equal earlier state) satisfies f; with
  // fairness only lassos whose loop visits p count.
  bool some_path(node_ptr f, const std::vector<std::vector<bool>>& values, int k, bool with_fairness) {
    bool found = !with_fairness && truth(f, values, k, NL)[0];
    for (int l = 0; l < k; ++l) {
      bool fair_loop = !with_fairness;
      for (int t = l; t < k; ++t) fair_loop = fair_loop || values[0][t];
      if (values[0][k] == values[0][l] && values[1][k] == values[1][l] && fair_loop) {
        found = found || truth(f, values, k, l)[0];
      }
    }
    return found;
  }
  OptsHandler_ptr opts = nullptr;
  BeFsm_ptr plain = nullptr;
  BeFsm_ptr fair = nullptr;
};

TEST_F(BmcLtlTableauTest, AllLoopsTableauAgreesWithBruteForceUnderEveryOptionAndFairness) {
  std::mt19937 rng(150);
  const int AL = Bmc_Utils_GetAllLoopbacks();
  for (int round = 0; round < 400; ++round) {
    const bool past = round % 4 >= 2;
    const bool optimized = round % 2 == 1;
    const bool force = round % 8 == 4;
    const bool with_fairness = round % 3 == 0;
    if (optimized)
      set_bmc_optimized_tableau(opts);
    else
      unset_bmc_optimized_tableau(opts);
    if (force)
      set_bmc_force_pltl_tableau(opts);
    else
      unset_bmc_force_pltl_tableau(opts);
    node_ptr f = random_formula(rng, 1 + static_cast<int>(rng() % 3), past);
    const int k = static_cast<int>(rng() % 4);
    std::vector<std::vector<bool>> values(2, std::vector<bool>(k + 1));
    for (auto& row : values) {
      for (int t = 0; t <= k; ++t) row[t] = rng() % 2 == 0;
    }
    if (k > 0 && rng() % 2 == 0) {  // make some loop exist
      const int l = static_cast<int>(rng() % k);
      for (auto& row : values) row[k] = row[l];
    }
    const bool expected = some_path(f, values, k, with_fairness);
    Values v = [&](node_ptr name, int t) { return t <= k && values[name == p ? 0 : 1][t]; };
    SCOPED_TRACE(testing::Message() << "round " << round << " k " << k);
    EXPECT_EQ(eval_be(Bmc_Tableau_GetLtlTableau(with_fairness ? fair : plain, f, k, AL), v), expected);
  }
}

TEST_F(BmcLtlTableauTest, DepthOneShortcutAgreesWithBruteForceOnEveryPath) {
  const int AL = Bmc_Utils_GetAllLoopbacks();
  set_bmc_optimized_tableau(opts);
  const node_ptr formulas[] = {
      op(RELEASES, q, p), op(OP_GLOBAL, p),     op(OP_NEXT, p), op(OP_FUTURE, p), op(UNTIL, p, q),
      op(OP_ONCE, p),     op(OP_HISTORICAL, p), op(OP_PREC, p), op(SINCE, p, q),  op(OP_GLOBAL, op(OR, p, q))};
  for (bool force : {false, true}) {
    if (force)
      set_bmc_force_pltl_tableau(opts);
    else
      unset_bmc_force_pltl_tableau(opts);
    for (node_ptr f : formulas) {
      for (int k = 0; k <= 3; ++k) {
        be_ptr tableau = Bmc_Tableau_GetLtlTableau(plain, f, k, AL);
        for (unsigned m = 0; m < (1U << (2 * (k + 1))); ++m) {
          std::vector<std::vector<bool>> values(2, std::vector<bool>(k + 1));
          for (int t = 0; t <= k; ++t) {
            values[0][t] = ((m >> t) & 1U) != 0;
            values[1][t] = ((m >> (k + 1 + t)) & 1U) != 0;
          }
          Values v = [&](node_ptr name, int t) { return t <= k && values[name == p ? 0 : 1][t]; };
          ASSERT_EQ(eval_be(tableau, v), some_path(f, values, k, false))
              << "kind " << node_get_type(f) << " k " << k << " m " << m << " force " << force;
        }
      }
    }
  }
}

TEST_F(BmcLtlTableauTest, EdgeCases) {
  const int AL = Bmc_Utils_GetAllLoopbacks();
  be_ptr F = Be_Falsity(be);
  node_ptr gp = op(OP_GLOBAL, p);
  // k = 0: no loop part; fairness: no no-loop part.
  EXPECT_EQ(Bmc_Tableau_GetLtlTableau(plain, op(OP_FUTURE, p), 0, AL),
            Bmc_Tableau_GetNoLoop(plain, op(OP_FUTURE, p), 0));
  EXPECT_EQ(Bmc_Tableau_GetNoLoop(fair, op(OP_FUTURE, p), 3), F);
  EXPECT_EQ(Bmc_Tableau_GetAllLoops(plain, gp, 2, 2), F);
  EXPECT_EQ(Bmc_Tableau_GetAllLoopsDisjunction(be_enc, 0), F);
  // The optimised tableau: no loop part for propositional formulas and for
  // F and U of depth one, but the full loop part under fairness.
  set_bmc_optimized_tableau(opts);
  EXPECT_EQ(Bmc_Tableau_GetLtlTableau(plain, op(AND, p, q), 3, AL), Bmc_Tableau_GetNoLoop(plain, op(AND, p, q), 3));
  EXPECT_EQ(Bmc_Tableau_GetLtlTableau(plain, op(OP_FUTURE, p), 3, AL),
            Bmc_Tableau_GetNoLoop(plain, op(OP_FUTURE, p), 3));
  EXPECT_EQ(Bmc_Tableau_GetLtlTableau(plain, op(UNTIL, p, q), 3, AL), Bmc_Tableau_GetNoLoop(plain, op(UNTIL, p, q), 3));
  EXPECT_EQ(
      Bmc_Tableau_GetLtlTableau(fair, op(AND, p, q), 3, AL),
      Be_Or(be, Bmc_Tableau_GetNoLoop(fair, op(AND, p, q), 3), Bmc_Tableau_GetAllLoops(fair, op(AND, p, q), 3, 0)));
  EXPECT_TRUE(reports([&] { Bmc_Tableau_GetAllLoopsDepth1(plain, p, 2); }));
  EXPECT_NE(errors().find("Unexpected formula with depth zero had been found."), std::string::npos);
  // The form: past operators always take the past-time one, the option forces it.
  node_ptr rel = op(RELEASES, q, p);
  EXPECT_EQ(Bmc_Tableau_GetNoLoop(plain, op(OP_ONCE, p), 2), Bmc_TableauPLTL_GetTableau(be_enc, op(OP_ONCE, p), 2, NL));
  set_bmc_force_pltl_tableau(opts);
  EXPECT_EQ(Bmc_Tableau_GetNoLoop(fair, rel, 2), F);
  EXPECT_FALSE(isPureFuture(op(OP_NEXT, op(OP_PREC, p))));
  EXPECT_TRUE(isPureFuture(op(OP_GLOBAL, op(UNTIL, p, q))));
  EXPECT_FALSE(isPureFuture(op(AND, op(OP_ONCE, p), op(OP_ONCE, p))));
}

}  // namespace
