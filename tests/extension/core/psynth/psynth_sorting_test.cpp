// The sorting network over formulas checked against counting on the full
// truth table of every input count up to 10, its outputs shown monotone,
// and the cardinality machines checked against explicit counting over four
// parameters.
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/psynth/SortingNetwork.h"
#include "extension/core/psynth/psynth_fixture.h"

namespace {

// Builds the output formulas of the sorting network and the invariants of the cardinality
// machines, then evaluates them under each valuation of a few inputs and compares the results with
// a plain bit count. A valuation is an unsigned whose bit i belongs to the i-th node of the input
// vector, so that vector and the list given to the network must hold the same nodes in the same
// order. values() drives value() over a set of outputs with one memo per valuation.
class SortingNetworkTest : public PSynthTest {
 protected:
  std::vector<node_ptr> inputs_of(int n) {
    std::vector<node_ptr> out;
    for (int i = 0; i < n; ++i) out.push_back(qualified("p" + std::to_string(i)));
    return out;
  }
  Olist_ptr list_of(const std::vector<node_ptr>& v) {
    Olist_ptr l = Olist_create();
    for (node_ptr x : v) Olist_append(l, x);
    return l;
  }
  static std::vector<node_ptr> elements(Olist_ptr l) {
    std::vector<node_ptr> out;
    for (node_ptr x : Olist_range<node_ptr>(l)) out.push_back(x);
    return out;
  }

  // The value of a formula of the expression builder under a valuation of
  // the inputs (bit i of bits for input i), memoised over the shared DAG.
  bool value(node_ptr f, const std::vector<node_ptr>& inputs, unsigned bits, std::unordered_map<node_ptr, bool>& memo) {
    auto it = memo.find(f);
    if (it != memo.end()) return it->second;
    bool v = false;
    switch (node_get_type(f)) {
      case TRUE:
        v = true;
        break;
      case FALSE:
        v = false;
        break;
      case NOT:
        v = !value(car(f), inputs, bits, memo);
        break;
      case AND:
        v = value(car(f), inputs, bits, memo) && value(cdr(f), inputs, bits, memo);
        break;
      case OR:
        v = value(car(f), inputs, bits, memo) || value(cdr(f), inputs, bits, memo);
        break;
      // Any other node has to be one of the inputs, found by pointer and not by name. A kind the
      // evaluator does not know fails the expectation and counts as false, so the walk still ends.
      default: {
        size_t i = 0;
        while (i < inputs.size() && inputs[i] != f) ++i;
        EXPECT_LT(i, inputs.size()) << "unexpected node kind " << node_get_type(f);
        v = i < inputs.size() && ((bits >> i) & 1U) != 0;
      }
    }
    memo[f] = v;
    return v;
  }
  std::vector<bool> values(const std::vector<node_ptr>& outputs, const std::vector<node_ptr>& inputs, unsigned bits) {
    // The memo is keyed by node alone, so it holds for one valuation; carried over to other bits
    // it would return old values.
    std::unordered_map<node_ptr, bool> memo;
    std::vector<bool> out;
    for (node_ptr y : outputs) out.push_back(value(y, inputs, bits, memo));
    return out;
  }
  std::string text(node_ptr n) {
    char* s = sprint_node(MarvoEnv_get_wff_printer(env), n);
    std::string t = s;
    MMfree(s);
    return t;
  }
  node_ptr T() { return ExprMgr_true(MarvoEnv_get_expr_mgr(env)); }
  node_ptr F() { return ExprMgr_false(MarvoEnv_get_expr_mgr(env)); }
};

TEST_F(SortingNetworkTest, OutputsCountTheTrueInputsAndAreMonotone) {
  // For n = 0 the valuation loop still runs once, with no output to check; n = 10 gives 1024
  // valuations.
  for (int n = 0; n <= 10; ++n) {
    const std::vector<node_ptr> inputs = inputs_of(n);
    Olist_ptr in = list_of(inputs);
    Olist_ptr out = sorting_network(env, in);
    const std::vector<node_ptr> outputs = elements(out);
    ASSERT_EQ(outputs.size(), static_cast<size_t>(n));
    for (unsigned bits = 0; bits < (1U << n); ++bits) {
      const int count = __builtin_popcount(bits);
      const std::vector<bool> v = values(outputs, inputs, bits);
      for (int j = 1; j <= n; ++j) {
        // Output j, kept at index j - 1, is true when at least j inputs are. With n = 3 and bits =
        // 5 the count is 2, so the outputs read true, true, false.
        ASSERT_EQ(v[j - 1], count >= j) << "n=" << n << " bits=" << bits << " y" << j;
      }
      // Raising any false input never lowers an output.
      for (int i = 0; i < n; ++i) {
        if ((bits >> i) & 1U) continue;
        // One raised bit at a time is enough, since a larger valuation is reached from a smaller
        // one through such steps.
        const std::vector<bool> raised = values(outputs, inputs, bits | (1U << i));
        for (int j = 0; j < n; ++j) ASSERT_TRUE(!v[j] || raised[j]) << "n=" << n << " bits=" << bits;
      }
    }
    Olist_destroy(in);
    Olist_destroy(out);
  }
}

TEST_F(SortingNetworkTest, SmallNetworks) {
  node_ptr p = atom_named("p"), q = atom_named("q"), r = atom_named("r");
  Olist_ptr in = list_of({p, q, r});
  Olist_ptr out = sorting_network(env, in);
  const std::vector<node_ptr> y = elements(out);
  ASSERT_EQ(y.size(), 3u);
  const std::vector<node_ptr> pqr{p, q, r};
  for (unsigned bits = 0; bits < 8; ++bits) {
    const std::vector<bool> v = values(y, pqr, bits);
    EXPECT_EQ(v[0], bits != 0);
    EXPECT_EQ(v[1], __builtin_popcount(bits) >= 2);
    EXPECT_EQ(v[2], bits == 7);
  }
  Olist_destroy(in);
  Olist_destroy(out);

  // One input comes back as it is, two give the comparator.
  Olist_ptr one = list_of({p});
  Olist_ptr one_out = sorting_network(env, one);
  // These are pointer comparisons: the result must be the very node passed in, not an equal
  // formula.
  EXPECT_EQ(elements(one_out), std::vector<node_ptr>{p});
  Olist_ptr two = list_of({p, q});
  Olist_ptr two_out = sorting_network(env, two);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  EXPECT_EQ(elements(two_out), (std::vector<node_ptr>{ExprMgr_or(exprs, p, q), ExprMgr_and(exprs, p, q)}));
  // Constant inputs fold away.
  Olist_ptr constants = list_of({T(), p});
  Olist_ptr constants_out = sorting_network(env, constants);
  EXPECT_EQ(elements(constants_out), (std::vector<node_ptr>{T(), p}));
  for (Olist_ptr l : {one, one_out, two, two_out, constants, constants_out}) Olist_destroy(l);
}

// The expected bound: how many parameters are counted against c, with the
// lower bounds of c = 0 being FALSE as the outputs y0 and y(n+1) do not
// exist.
bool expected_bound(int c, bool upper, int mono, int n, int true_count) {
  // The range tests come before the one on mono, so they hold for mono 0 too: with n = 4, at most
  // 5 is true and at least 5 is false, whatever the valuation.
  if (n < c) return upper;
  if (c < 0) return !upper;
  if (mono == 0) return true;
  // Mono 1 counts the true parameters and mono 2 the false ones: with three of four true, counted
  // is 3 or 1.
  const int counted = mono == 1 ? true_count : n - true_count;
  if (upper) return counted <= c;
  return c > 0 && counted >= c;
}

TEST_F(SortingNetworkTest, CardinalityMachinesAgreeWithCounting) {
  ASSERT_EQ(flatten("MODULE main\nFROZENVAR p0 : boolean; p1 : boolean; p2 : boolean; p3 : boolean;\n"), 0)
      << err_text();
  const std::vector<node_ptr> params = inputs_of(4);
  Olist_ptr in = list_of(params);
  // One output list serves all the machines of this test, so a call that changed it or the inputs
  // would spoil the later rounds.
  Olist_ptr outputs = sorting_network(env, in);
  for (int mono = 0; mono <= 2; ++mono) {
    // Four parameters make 0 to 4 the counts that can occur; -1 and 5 reach the cases beyond both
    // ends.
    for (int c = -1; c <= 5; ++c) {
      for (bool upper : {false, true}) {
        SexpFsm_ptr fsm = nullptr;
        ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { fsm = get_cardinality_sexp(env, c, upper, mono, in, outputs); }))
            << err_text();
        ASSERT_NE(fsm, nullptr);
        EXPECT_TRUE(Set_IsEmpty(SexpFsm_get_vars(fsm)));
        node_ptr invar = SexpFsm_get_invar(fsm);
        if (mono == 0 && c >= 0 && c <= 4) {
          EXPECT_TRUE(invar == Nil || invar == T()) << "no bound without monotonicity";
        }
        for (unsigned bits = 0; bits < 16; ++bits) {
          // A Nil invariant stands for no constraint and accepts each valuation.
          const bool got = invar == Nil || values({invar}, params, bits)[0];
          EXPECT_EQ(got, expected_bound(c, upper, mono, 4, __builtin_popcount(bits)))
              << "c=" << c << " upper=" << upper << " mono=" << mono << " bits=" << bits;
        }
        SexpFsm_destroy(fsm);
      }
    }
  }
  const std::vector<node_ptr> y = elements(outputs);
  auto invar_of = [&](int c, bool upper, int mono) {
    SexpFsm_ptr fsm = get_cardinality_sexp(env, c, upper, mono, in, outputs);
    // The node is taken before the machine is destroyed and compared afterwards, so the test
    // relies on it outliving the machine.
    node_ptr invar = SexpFsm_get_invar(fsm);
    SexpFsm_destroy(fsm);
    return invar;
  };
  // At most one parameter false is at least three true.
  EXPECT_EQ(invar_of(1, true, 2), y[2]);
  // These bounds must come out as the constant nodes themselves, not as formulas that merely
  // evaluate alike.
  EXPECT_EQ(invar_of(4, true, 2), T());
  EXPECT_EQ(invar_of(0, false, 1), F());
  EXPECT_EQ(invar_of(5, false, 1), F());
  EXPECT_EQ(invar_of(5, true, 1), T());
  Olist_destroy(in);
  Olist_destroy(outputs);

  // No parameters: no outputs.
  Olist_ptr none = Olist_create();
  Olist_ptr none_out = sorting_network(env, none);
  // An empty input list yields an empty list, which still has to be destroyed.
  EXPECT_EQ(Olist_get_size(none_out), 0);
  Olist_destroy(none);
  Olist_destroy(none_out);
}

}  // namespace
