// The k-induction prover: its verdicts and bounds through the flat
// interface (mode 6), lazy simple-path constraints, the invariant of a
// proof at bound 0 or 1, an undecided solver that gives no verdict, and
// the search over a predicate abstraction, whose equal pairs are found
// once each so that a bound ends.
#include "ic3/abstraction/absrefiner.h"
#include "ic3/core/ic3solver.h"
#include "ic3/provers/kinduction.h"
#include "ic3/model/transitionsystem.h"

#include "ic3/engine_fixture.h"
#include "ic3/flat_fixture.h"

using ic3_flat::FlatIC3;
using ic3_flat::same;
using ic3_flat::take_witness;
using zolt::Term_;
using zolt::ic3::AbsRefiner;
using zolt::ic3::IC3SatSolver;
using zolt::ic3::IC3SolverFactory;
using zolt::ic3::KInductionProver;
using zolt::ic3::ModelManager;
using zolt::ic3::OptionsManager;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;

namespace {

class FlatKInd : public FlatIC3 {
 protected:
  zolt_term eq(zolt_term a, zolt_term b) { return zolt_make_equal(env, a, b); }
  zolt_term leq(zolt_term a, zolt_term b) { return zolt_make_leq(env, a, b); }
  zolt_term implies(zolt_term a, zolt_term b) { return zolt_make_or(env, no(a), b); }

  // Four states over a, b: A (init) and the unreachable D keep to
  // themselves, C goes to C or Bad, Bad stays. Bad is unreachable, but
  // only a path of two different states before it shows that.
  void chain_model() {
    auto [a, an] = state(h, "a");
    auto [b, bn] = state(h, "b");
    ASSERT_EQ(zolt_ic3_set_init(h, conj(no(a), no(b))), 0);
    zolt_term t = implies(conj(no(a), no(b)), conj(no(an), no(bn)));
    t = conj(t, implies(conj(no(a), b), bn));
    t = conj(t, implies(conj(a, b), conj(an, bn)));
    t = conj(t, implies(conj(a, no(b)), conj(an, no(bn))));
    ASSERT_EQ(zolt_ic3_set_trans(h, t), 0);
    ASSERT_EQ(zolt_ic3_add_invar_property(h, no(conj(a, b))), 0);
  }
};

TEST_F(FlatKInd, LivePropertiesAreRefused) {
  auto [a, an] = state(h, "a");
  ASSERT_EQ(zolt_ic3_set_init(h, a), 0);
  ASSERT_EQ(zolt_ic3_set_trans(h, iff(an, a)), 0);
  ASSERT_EQ(zolt_ic3_add_property(h, a, 2), 0);
  ASSERT_EQ(zolt_ic3_init(h, 6), 0);
  EXPECT_EQ(zolt_ic3_prove(h, 0), -1);
  EXPECT_EQ(error(), "K-induction engine supports only INVAR properties");
}

TEST_F(FlatKInd, VerdictsAndBounds) {
  // One model per row, the statistics and the witness length it ends with.
  const struct {
    const char* name;
    int verdict;
    const char* reached_k;
    std::size_t witness;
  } rows[] = {
      {"valid", 0, "0", 1},
      {"inductive", 0, "1", 1},
      {"initially false", 1, "0", 1},
      {"needs a simple path", 0, "2", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    zolt_ic3 g = zolt_create_ic3(env);
    std::swap(g, h);
    const std::string what = row.name;
    if (what == "valid") {
      auto [x, xn] = std::pair{ivar("vx"), ivar("vx.next")};
      ASSERT_EQ(zolt_ic3_add_state_var(h, x, xn), 0);
      ASSERT_EQ(zolt_ic3_set_init(h, eq(x, num("0"))), 0);
      ASSERT_EQ(zolt_ic3_set_trans(h, truth()), 0);
      ASSERT_EQ(zolt_ic3_add_invar_property(h, zolt_make_or(env, leq(x, num("5")), leq(num("6"), x))), 0);
    } else if (what == "inductive") {
      auto [a, an] = state(h, "ia");
      ASSERT_EQ(zolt_ic3_set_init(h, no(a)), 0);
      ASSERT_EQ(zolt_ic3_set_trans(h, iff(an, a)), 0);
      ASSERT_EQ(zolt_ic3_add_invar_property(h, no(a)), 0);
    } else if (what == "initially false") {
      auto [a, an] = state(h, "fa");
      zolt_term in = bvar("fin");
      ASSERT_EQ(zolt_ic3_set_init(h, a), 0);
      ASSERT_EQ(zolt_ic3_set_trans(h, iff(an, conj(a, in))), 0);
      ASSERT_EQ(zolt_ic3_add_invar_property(h, no(a)), 0);
    } else {
      chain_model();
    }
    ASSERT_EQ(zolt_ic3_setopt(h, "ic3core.debug_check_witness", "true"), 0);
    ASSERT_EQ(zolt_ic3_init(h, 6), 0);
    ASSERT_EQ(zolt_ic3_prove(h, 0), row.verdict) << error();
    std::map<std::string, std::string> s = stats(h);
    EXPECT_EQ(s["reached_k"], row.reached_k);
    EXPECT_EQ(s["num_simple_path_constraints"], what == "needs a simple path" ? "1" : "0");
    EXPECT_EQ(s.count("num_refinements") + s.count("num_predicates") + s.count("refinement_time"), 0u);
    // A proof at bound 0 or 1 has the property as its invariant, checked
    // on the way out; no invariant is given beyond. The one-state trace
    // has no inputs.
    const ic3_flat::Witness w = take_witness(zolt_ic3_witness(h));
    EXPECT_EQ(w.groups.size(), row.witness);
    if (row.witness == 0) {
      EXPECT_EQ(error(), "error retrieving witness");
    }
    if (row.verdict == 1) {
      EXPECT_EQ(w.groups.at(0).size(), 1u);
    }
    std::swap(g, h);
    zolt_destroy_ic3(g);
  }
}

TEST_F(FlatKInd, UndecidableWithinTheBound) {
  // x counts up from 0; x = -1 is unreachable, but every path of distinct
  // states may end there: no bound proves it.
  auto [x, xn] = istate(h, "x");
  ASSERT_EQ(zolt_ic3_set_init(h, eq(x, num("0"))), 0);
  ASSERT_EQ(zolt_ic3_set_trans(h, eq(xn, zolt_make_plus(env, x, num("1")))), 0);
  ASSERT_EQ(zolt_ic3_add_invar_property(h, no(eq(x, num("-1")))), 0);
  ASSERT_EQ(zolt_ic3_setopt(h, "bmc.max_k", "2"), 0);
  std::vector<int> bounds;
  ASSERT_EQ(zolt_ic3_set_search_bound_callback(
                h, [](int b, void* seen) { return static_cast<std::vector<int>*>(seen)->push_back(b), 0; }, &bounds),
            0);
  ASSERT_EQ(zolt_ic3_init(h, 6), 0);
  EXPECT_EQ(zolt_ic3_prove(h, 0), -4);
  EXPECT_EQ(bounds, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(stats(h)["reached_k"], "3");
}

TEST_F(FlatKInd, UndecidedChecksGiveNoVerdict) {
  // Read as unsatisfiable, the undecided checks would prove anything.
  chain_model();
  ASSERT_EQ(zolt_ic3_parse_opts(h, "[zoltrix-solver]\ndebug.solver_enabled = false\n"), 0);
  ASSERT_EQ(zolt_ic3_init(h, 6), 0);
  EXPECT_EQ(zolt_ic3_prove(h, 0), -4);
  EXPECT_EQ(stats(h)["reached_k"], "0");
}

// A refiner with a fixed set of predicates that expects no refinement.
class FixedRefiner : public AbsRefiner {
 public:
  explicit FixedRefiner(std::vector<const Term_*> preds) : preds_(std::move(preds)) {}
  void initialize(const Term_*) override {}
  const std::vector<const Term_*>& get_initial_predicates() override { return preds_; }
  bool refine(const Trace&) override {
    ++refinements;
    return false;
  }
  const std::vector<const Term_*>& get_new_predicates() override { return none_; }
  int get_counterexample_trace(Trace&) override { return -2; }
  void set_abstract_bool_vars(bool yes) override { abstract_bool = yes; }

  int refinements = 0;
  bool abstract_bool = false;

 private:
  std::vector<const Term_*> preds_;
  std::vector<const Term_*> none_;
};

class FixedRefinerFactory : public IC3SolverFactory {
 public:
  explicit FixedRefinerFactory(std::vector<const Term_*> preds) : preds_(std::move(preds)) {}
  IC3SatSolver* new_satsolver(ModelManager* mm, const OptionsManager* opts, bool ic3, bool models) override {
    return IC3SolverFactory::get("zoltrix")->new_satsolver(mm, opts, ic3, models);
  }
  AbsRefiner* new_absrefiner(zolt::ic3::SmtAbstractor*, const OptionsManager*) override {
    last = new FixedRefiner(preds_);
    return last;
  }
  zolt::ic3::ZoltrixOptions get_solveropts(const OptionsManager* opts) override {
    return IC3SolverFactory::get("zoltrix")->get_solveropts(opts);
  }

  FixedRefiner* last = nullptr;

 private:
  std::vector<const Term_*> preds_;
};

class KIndAbstraction : public ic3_test::EngineFixture {
 protected:
  const Term_* implies(const Term_* a, const Term_* b) { return m.make_or(m.make_not(a), b); }
  const Term_* leq(const Term_* a, int n) { return m.make_leq(a, m.make_number(n)); }
  const Term_* geq(const Term_* a, int n) { return m.make_leq(m.make_number(n), a); }
  std::map<std::string, std::string> stats(KInductionProver& p) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : p.get_stats()) out[name] = value;
    return out;
  }
};

TEST_F(KIndAbstraction, EqualAbstractStatesAreConstrainedOnce) {
  // The chain again over an integer: A is x <= 0, C is 1..9, Bad is 10
  // and above. Concretely the states of C all differ; abstractly they are
  // one state, so two of them in a row ask for one constraint.
  const Term_* x = var("x", m.get_int_type());
  const Term_* xn = var("x.next", m.get_int_type());
  TransitionSystem ts(&m);
  ts.add_state_var(x, xn);
  ts.set_init(m.make_equal(x, m.make_number(0)));
  const Term_* in_c = m.make_and(geq(x, 1), leq(x, 9));
  ts.set_trans(m.make_and(m.make_and(implies(leq(x, 0), leq(xn, 0)), implies(in_c, geq(xn, 1))),
                          implies(geq(x, 10), geq(xn, 10))));
  ts.add_property(leq(x, 9), Property::KIND_INVAR);
  mm.init(ts);
  opts.set_option("kind", "use_abstraction", "true");
  opts.set_option("bmc", "max_k", "6");
  opts.update_options(mm.features());
  FixedRefinerFactory factory({leq(x, 0), leq(x, 9)});
  KInductionProver p(logger, &mm, &opts, &factory);
  EXPECT_EQ(p.prove(0), zolt::l_True);
  ASSERT_NE(factory.last, nullptr);
  EXPECT_TRUE(factory.last->abstract_bool);
  EXPECT_EQ(factory.last->refinements, 0);
  std::map<std::string, std::string> s = stats(p);
  EXPECT_EQ(s["reached_k"], "2");
  EXPECT_EQ(s["num_simple_path_constraints"], "1");
  EXPECT_EQ(s["num_predicates"], "2");
  EXPECT_EQ(s["num_refinements"], "0");

  // Without the abstraction the nine states of C make it undecided.
  opts.set_option("kind", "use_abstraction", "false");
  opts.set_option("bmc", "max_k", "4");
  opts.update_options(mm.features());
  KInductionProver concrete(logger, &mm, &opts, &factory);
  EXPECT_EQ(concrete.prove(0), zolt::l_Undef);
}

TEST_F(KIndAbstraction, BooleanModelsAreNotAbstracted) {
  const Term_* a = var("a", m.get_bool_type());
  TransitionSystem ts(&m);
  ts.add_state_var(a, var("a.next", m.get_bool_type()));
  ts.set_init(m.make_not(a));
  ts.set_trans(m.get_true_term());
  ts.add_property(m.make_not(a), Property::KIND_INVAR);
  mm.init(ts);
  opts.set_option("kind", "use_abstraction", "true");
  opts.set_option("bmc", "max_k", "3");
  opts.update_options(mm.features());
  FixedRefinerFactory factory({});
  KInductionProver p(logger, &mm, &opts, &factory);
  EXPECT_EQ(p.prove(0), zolt::l_False);
  EXPECT_EQ(factory.last, nullptr);
  std::map<std::string, std::string> s = stats(p);
  EXPECT_EQ(s["num_refinements"], "0");
  EXPECT_EQ(s["num_predicates"], "0");
  EXPECT_EQ(s.count("refinement_time"), 1u);
}

}  // namespace
