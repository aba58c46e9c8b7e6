// K-liveness and K-Zeno encoding of live properties in the working model:
// the counter and its steps, read off the transition formula with the
// reference checker's evaluator, the K-Zeno copies, trigger and freeze,
// and the refusals.
#include "ic3/model/modelmanager.h"
#include "ic3/model/transitionsystem.h"

#include "reference_checker.h"

using zolt::Exception;
using zolt::Term_;
using zolt::TermManager;
using zolt::Type;
using zolt::ic3::ModelManager;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;

namespace {

std::string klive_refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.get_msg();
  }
  return "<no error>";
}

class KLiveFixture : public ::testing::Test {
 protected:
  const Term_* var(const std::string& name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term_* state(const std::string& name, const Type* t) {
    const Term_* cur = var(name, t);
    ts.add_state_var(cur, var(name + ".next", t));
    return cur;
  }
  std::string name_of(const Term_* t) const { return t->get_symbol()->get_name(); }
  // The names of the state variables the model gained since it was built.
  std::vector<std::string> added_names(const ModelManager& mm, std::size_t before) {
    std::vector<std::string> out;
    for (std::size_t i = before; i < mm.statevars().size(); ++i) out.push_back(name_of(mm.statevars()[i]));
    return out;
  }

  TermManager m;
  TransitionSystem ts{&m};
};

TEST_F(KLiveFixture, CounterCountsTheStepsOutOfFailingStates) {
  const Term_* a = state("a", m.get_bool_type());
  ts.set_init(a);
  ts.set_trans(m.get_true_term());
  ts.add_property(a, Property::KIND_LIVE);
  ModelManager mm(&m);
  mm.init(ts);
  const std::size_t before = mm.statevars().size();
  mm.setup_klive(0, false, false);

  const std::string id = std::to_string(a->get_id());
  ASSERT_EQ(added_names(mm, before), std::vector<std::string>{".{kz-K}" + id});
  const ModelManager::KLiveData rec = mm.get_klive_data(0);
  EXPECT_TRUE(rec.initialized);
  EXPECT_EQ(rec.counter, mm.statevars().back());
  EXPECT_EQ(rec.counter->get_symbol()->get_output_type(), m.get_real_type());
  EXPECT_EQ(rec.time_copy, nullptr);
  EXPECT_EQ(rec.bound_var, nullptr);
  EXPECT_EQ(rec.bound, nullptr);
  EXPECT_EQ(rec.trigger, nullptr);
  EXPECT_EQ(rec.freeze, nullptr);

  // K is 0 initially, grows by one out of a state where a is false and
  // stays otherwise.
  ic3_test::Evaluator eval(m);
  const Term_* K = rec.counter;
  const Term_* Kn = mm.next_var(K);
  EXPECT_TRUE(eval(mm.init_formula(), {{a, 1}, {K, 0}}));
  EXPECT_FALSE(eval(mm.init_formula(), {{a, 1}, {K, 1}}));
  for (long av : {0L, 1L}) {
    for (long step : {0L, 1L, 2L}) {
      const ic3_test::Assignment s = {{a, av}, {mm.next_var(a), 1 - av}, {K, 3}, {Kn, 3 + step}};
      EXPECT_EQ(eval(mm.trans_formula(), s), step == (av ? 0 : 1)) << "a " << av << ", step " << step;
    }
  }

  EXPECT_EQ(klive_refusal([&] { mm.setup_klive(0, false, false); }), "klive data already initialized for property");
  EXPECT_EQ(klive_refusal([&] { mm.setup_klive(1, false, false); }), "invalid klive property index");
  EXPECT_EQ(klive_refusal([&] { mm.setup_klive(0, true, false); }), "no kzeno bound for the property");
  EXPECT_EQ(mm.get_klive_data(5).counter, nullptr);
}

TEST_F(KLiveFixture, KZenoCopiesTriggerAndFreeze) {
  const Type* R = m.get_real_type();
  const Term_* t = state("t", R);
  const Term_* d = state("d", R);
  const Term_* b = state("b", m.get_bool_type());
  const Term_* in = var("in", R);
  ts.set_init(m.make_equal(t, m.make_number(0)));
  ts.set_trans(m.make_leq(t, m.make_plus(var("t.next", R), in)));
  const Term_* p = m.make_leq(m.make_number(7), t);
  for (int i = 0; i < 5; ++i) ts.add_property(p, Property::KIND_LIVE);
  ts.set_kzeno_time_var(t);
  ts.add_kzeno_bound(0, d);
  ts.add_kzeno_bound(1, m.make_number(2));
  ts.add_kzeno_bound(2, m.make_plus(d, in));
  ts.add_kzeno_bound(3, m.make_term_ite(b, d, m.make_number(1)));
  ModelManager mm(&m);
  mm.init(ts);
  const std::string id = std::to_string(p->get_id());

  // The full encoding: time copy, freeze flag, bound variable, the copy of
  // d, the trigger and the counter, in that order.
  std::size_t before = mm.statevars().size();
  mm.setup_klive(0, true, false);
  EXPECT_EQ(added_names(mm, before), (std::vector<std::string>{".{kz-T}" + id, ".{kz-T-set}" + id, ".{kz-B}" + id,
                                                               ".{kz-d}" + id, ".{sv}", ".{kz-K}" + id}));
  ModelManager::KLiveData rec = mm.get_klive_data(0);
  EXPECT_EQ(name_of(rec.time_copy), ".{kz-T}" + id);
  EXPECT_EQ(name_of(rec.freeze), ".{kz-T-set}" + id);
  EXPECT_EQ(name_of(rec.bound_var), ".{kz-B}" + id);
  EXPECT_EQ(name_of(rec.bound), ".{kz-d}" + id);
  EXPECT_EQ(name_of(rec.trigger), ".{sv}");
  EXPECT_EQ(klive_refusal([&] { mm.set_kzeno_bound(0, d); }), "property already initialized, can't set kzeno bound");

  // No extra variables and a constant bound: the time copy, the trigger
  // and the counter only; the bound stays and the freeze is the formula
  // that keeps the copy.
  before = mm.statevars().size();
  mm.setup_klive(1, true, true);
  EXPECT_EQ(mm.statevars().size(), before + 3);
  rec = mm.get_klive_data(1);
  EXPECT_EQ(rec.bound, m.make_number(2));
  EXPECT_EQ(rec.bound_var, nullptr);
  const Term_* Z = rec.time_copy;
  const Term_* S = rec.trigger;
  ASSERT_NE(Z, nullptr);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(rec.freeze, m.make_equal(Z, mm.next_var(Z)));
  for (const std::string& name : added_names(mm, before)) {
    EXPECT_EQ(name.find("{kz-T-set}"), std::string::npos);
    EXPECT_EQ(name.find("{kz-B}"), std::string::npos);
  }

  // The trigger fires only out of a failing state whose time is past the
  // copy by more than the bound, and then the copy takes the next time;
  // without it the copy keeps its value. Every other variable is 0, which
  // the other encodings allow.
  ic3_test::Evaluator eval(m);
  auto trans_holds = [&](long time, long time_next, long z, long z_next, long trig_next) {
    ic3_test::Assignment s;
    for (std::size_t i = 0; i < mm.statevars().size(); ++i) {
      s[mm.statevars()[i]] = 0;
      s[mm.nextstatevars()[i]] = 0;
    }
    for (const Term_* i : mm.inputs()) s[i] = 0;
    s[t] = time;
    s[mm.next_var(t)] = time_next;
    s[Z] = z;
    s[mm.next_var(Z)] = z_next;
    s[mm.next_var(S)] = trig_next;
    return eval(mm.trans_formula(), s) != 0;
  };
  EXPECT_TRUE(trans_holds(3, 5, 0, 5, 1));
  EXPECT_FALSE(trans_holds(3, 5, 0, 4, 1));     // the copy misses the time
  EXPECT_FALSE(trans_holds(2, 5, 0, 5, 1));     // not past the bound
  EXPECT_FALSE(trans_holds(10, 12, 0, 12, 1));  // the property holds
  EXPECT_TRUE(trans_holds(3, 5, 0, 0, 0));
  EXPECT_FALSE(trans_holds(3, 5, 0, 1, 0));  // frozen while not firing

  EXPECT_EQ(klive_refusal([&] { mm.setup_klive(2, true, false); }), "non-state var found in kzeno bound");
  EXPECT_EQ(klive_refusal([&] { mm.setup_klive(3, true, false); }), "Boolean var found in kzeno bound");
  EXPECT_FALSE(mm.get_klive_data(2).initialized);
  EXPECT_EQ(klive_refusal([&] { mm.setup_klive(4, true, false); }), "no kzeno bound for the property");
}

TEST_F(KLiveFixture, KZenoWithoutATimeVariableIsRefused) {
  const Term_* x = state("x", m.get_real_type());
  ts.add_property(m.make_leq(x, m.make_number(1)), Property::KIND_LIVE);
  ModelManager mm(&m);
  mm.init(ts);
  mm.set_kzeno_bound(0, m.make_number(1));
  EXPECT_EQ(klive_refusal([&] { mm.setup_klive(0, true, false); }), "no kzeno time variable");
  mm.setup_klive(0, false, false);
  EXPECT_TRUE(mm.get_klive_data(0).initialized);
}

// The names the encoding makes pass over those the caller holds.
TEST_F(KLiveFixture, FreshNamesAvoidTheCallersSymbols) {
  const Term_* a = state("a", m.get_bool_type());
  ts.add_property(a, Property::KIND_LIVE);
  const std::string taken = ".{kz-K}" + std::to_string(a->get_id());
  const Term_* user = var(taken, m.get_int_type());
  ModelManager mm(&m);
  mm.init(ts);
  mm.setup_klive(0, false, false);
  EXPECT_NE(mm.get_klive_data(0).counter, user);
  EXPECT_NE(name_of(mm.get_klive_data(0).counter), taken);
}

}  // namespace
