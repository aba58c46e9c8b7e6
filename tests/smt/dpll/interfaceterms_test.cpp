// Theory combination in the theory manager over scripted EUF and LA
// solvers: interface-term detection and its undo, model values asked
// across the solvers and the statistics report.
#include "theory_test_util.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/dpll/tmanagermodelcomputer.h"
#include "smt/itp/classifier.h"
#include "smt/terms/polaritychecker.h"

#include <algorithm>
#include <memory>
#include <sstream>

using namespace theory_test;
using zolt::TheoryManager;

namespace {

// A scripted solver of either group whose alien test, model values and
// model equalities are given by the test.
class ItSolver : public ScriptedSolver {
 public:
  ItSolver(TermManager* m, const char* name, bool euf) : ScriptedSolver(m, name), euf_(euf) {}
  bool is_euf_extension() const override { return euf_; }
  bool is_alien(const Term_* t) override { return alien(t); }
  void notify_interface_term(const Term_* t) override { notified.push_back(t); }
  void retract_interface_term(const Term_* t) override { retracted.push_back(t); }
  const Term_* get_model_value(const Term_* t) override {
    auto it = values.find(t);
    return it == values.end() ? nullptr : it->second;
  }
  void build_model() override { ++models_built; }
  void build_abstract_model() override {}
  bool is_interesting_interface_equality(const Term_*, const Term_*) override { return interesting; }
  zolt::lbool equal_in_model(const Term_* a, const Term_* b) override {
    ++equal_calls;
    const Term_* va = get_model_value(a);
    return va && va == get_model_value(b) ? zolt::l_True : zolt::l_False;
  }
  Stats get_stats() const override { return {{"own", "7"}}; }

  std::function<bool(const Term_*)> alien = [](const Term_*) { return false; };
  std::vector<const Term_*> notified;
  std::vector<const Term_*> retracted;
  std::map<const Term_*, const Term_*> values;
  int models_built = 0;
  int equal_calls = 0;
  bool interesting = false;

 private:
  bool euf_;
};

struct InterfaceTermsTest : ::testing::Test {
  Terms t;
  zolt::Configuration cfg;
  std::unique_ptr<zolt::DpllSolver> engine;
  std::unique_ptr<TheoryManager> tm;
  ItSolver* euf = nullptr;
  ItSolver* la = nullptr;
  std::ostringstream text;
  zolt::Logger logger;

  const Term_* x = t.cnst("x", t.I);
  const Term_* y = t.cnst("y", t.I);
  const Term_* three = t.m.make_number(3);
  const zolt::Symbol* f = t.m.make_symbol("f", t.fn({t.I}, t.I));
  const zolt::Symbol* p = t.m.make_symbol("p", t.fn({t.I}, t.B));
  const Term_* fx = t.m.make_term(f, {x});

  bool arith(const Term_* u) {
    const zolt::Symbol* s = u->get_symbol();
    return t.m.is_number(s) || s == t.m.make_leq(x, y)->get_symbol() || s == t.m.make_plus(x, y)->get_symbol();
  }

  // EUF and LA available as asked; the other slots are stand-ins.
  void make(bool with_euf = true, bool with_la = true) {
    engine = std::make_unique<zolt::DpllSolver>(&cfg.dpll, &t.m);
    auto factory = [&, with_euf, with_la](int i, zolt::Configuration::Theory*, TermManager* m, zolt::DpllSolver*,
                                          const std::vector<zolt::TheorySolver*>&) -> zolt::TheorySolverSlot {
      if (i == TheoryManager::EUF) {
        euf = new ItSolver(m, "euf", true);
        return {euf, with_euf};
      }
      if (i == TheoryManager::LA) {
        la = new ItSolver(m, "la", false);
        return {la, with_la};
      }
      return {nullptr, false};
    };
    tm = std::make_unique<TheoryManager>(&cfg.theory, &t.m, engine.get(), factory);
    engine->set_theory_manager(tm.get());
    // EUF takes everything but arithmetic; LA arithmetic and the
    // integer constants.
    euf->alien = [this](const Term_* u) { return arith(u); };
    la->alien = [this](const Term_* u) {
      return !(arith(u) || (t.m.is_constant(u->get_symbol()) && u->get_symbol()->get_output_type() == t.I) ||
               t.m.is_equality(u->get_symbol()));
    };
    logger.set_stream(text);
    logger.set_verbosity(4);
    logger.enable_section("TMANAGER");
    tm->set_logger(&logger);
  }
  int proxy(const Term_* term) {
    int v = -1;
    engine->make_proxy(term, &v);
    return v;
  }
  bool iterm(const Term_* u) { return tm->interface_terms().count(u) != 0; }
  const Term_* seven() { return t.m.make_number(7); }
};

TEST_F(InterfaceTermsTest, OnlyEufEnabledCollectsNothing) {
  make(true, false);
  proxy(t.m.make_leq(fx, three));
  proxy(t.m.make_term(p, {x}));
  EXPECT_TRUE(tm->interface_terms().empty());
  EXPECT_NE(text.str().find("theory combination not needed because some theory solvers are not enabled, "
                            "not collecting interface terms"),
            std::string::npos);
  EXPECT_TRUE(euf->notified.empty());
}

TEST_F(InterfaceTermsTest, AlienArgumentOfArithmeticAtomAndItsArgumentsBecomeInterfaceTerms) {
  make();
  const Term_* atom = t.m.make_leq(fx, three);
  const int v = proxy(atom);
  EXPECT_TRUE(iterm(fx));
  EXPECT_TRUE(iterm(x));
  EXPECT_FALSE(iterm(three));
  EXPECT_EQ(tm->interface_terms().size(), 2u);
  // Every enabled solver hears of each new interface term once.
  for (ItSolver* s : {euf, la}) {
    EXPECT_EQ(s->notified.size(), 2u);
    EXPECT_NE(std::find(s->notified.begin(), s->notified.end(), fx), s->notified.end());
  }
  EXPECT_TRUE(tm->has_arg_position(x, f, 0));
  // Retraction takes it all back and tells the solvers.
  tm->retract_atom(atom, v);
  EXPECT_TRUE(tm->interface_terms().empty());
  EXPECT_EQ(tm->undo_frames(), 0u);
  EXPECT_FALSE(tm->has_arg_position(x, f, 0));
  EXPECT_EQ(euf->retracted.size(), 2u);
  EXPECT_EQ(la->retracted.size(), 2u);
  // Telling it again makes the same records.
  tm->tell_atom(atom, v);
  EXPECT_TRUE(iterm(fx) && iterm(x));
  EXPECT_EQ(euf->notified.size(), 4u);
}

TEST_F(InterfaceTermsTest, GroupBitsFlowAlongConstantEqualitiesInAnyOrder) {
  // x = y links the two; y is used by LA, x under an uninterpreted
  // predicate: both end up in both groups.
  const std::vector<std::string> names = {"eq", "la", "euf"};
  std::vector<int> order = {0, 1, 2};
  do {
    SCOPED_TRACE(names[order[0]] + " " + names[order[1]] + " " + names[order[2]]);
    make();
    const Term_* atoms[] = {t.m.make_equal(x, y), t.m.make_leq(y, three), t.m.make_term(p, {x})};
    std::vector<int> vars;
    for (int i : order) {
      vars.push_back(proxy(atoms[i]));
    }
    EXPECT_TRUE(tm->is_extra_const_eq(atoms[0]));
    EXPECT_TRUE(iterm(x));
    EXPECT_TRUE(iterm(y));
    EXPECT_EQ(tm->owner_groups(x).mask, 3u);
    EXPECT_EQ(tm->owner_groups(y).count, 2u);
    // Retracting the newest atom leaves the older atoms' records.
    tm->retract_atom(atoms[order[2]], vars[2]);
    if (order.back() == 0) {
      EXPECT_FALSE(tm->is_extra_const_eq(atoms[0]));
      EXPECT_FALSE(iterm(x) || iterm(y));
    }
    tm->retract_atom(atoms[order[1]], vars[1]);
    tm->retract_atom(atoms[order[0]], vars[0]);
    EXPECT_TRUE(tm->interface_terms().empty());
    EXPECT_EQ(tm->owner_groups(x).mask, 0u);
    EXPECT_EQ(tm->owner_groups(y).mask, 0u);
    EXPECT_EQ(tm->undo_frames(), 0u);
    tm.reset();
    engine.reset();
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(InterfaceTermsTest, PureEufConstantsIfThenElseAndFiniteSortsArguments) {
  make();
  // Used only under EUF: bit 0 alone, no interface term.
  proxy(t.m.make_term(p, {x}));
  EXPECT_EQ(tm->owner_groups(x).mask, 1u);
  EXPECT_FALSE(iterm(x));
  // An if-then-else is never descended into: alien to LA, it and its
  // arguments are interface terms, but nothing below them is scanned.
  const Term_* c = t.cnst("c", t.B);
  const Term_* ite = t.m.make_term_ite(c, t.m.make_term(f, {y}), three);
  proxy(t.m.make_leq(ite, three));
  EXPECT_EQ(tm->owner_groups(y).mask, 0u);
  EXPECT_TRUE(iterm(ite));
  EXPECT_TRUE(iterm(t.m.make_term(f, {y})));
  EXPECT_FALSE(iterm(y));
  // A bit-vector argument of an uninterpreted application is an
  // interface term even though EUF owns it.
  const Type* bv = t.m.get_bv_type(4);
  const Term_* b = t.cnst("b", bv);
  proxy(t.m.make_term(t.m.make_symbol("q", t.fn({bv}, t.B)), {b}));
  EXPECT_TRUE(iterm(b));
}

TEST_F(InterfaceTermsTest, ModelValuesComeFromTheOtherSolversForInterfaceTerms) {
  make();
  proxy(t.m.make_leq(fx, three));
  const Term_* five = t.m.make_number(5);
  const Term_* seven = t.m.make_number(7);
  const Term_* z = t.cnst("z", t.I);
  euf->values = {{fx, fx}, {x, x}, {z, z}};
  la->values = {{fx, five}, {x, seven}, {z, seven}};
  EXPECT_EQ(tm->get_model_value(fx), five);
  EXPECT_EQ(tm->get_model_value(x), seven);
  // Not an interface term, no group: EUF's own value.
  EXPECT_EQ(tm->get_model_value(z), z);
  // Over a finite sort, the value of the solver that owns the sort: EUF's
  // classes of such terms may outnumber the sort's values.
  const Term_* w = t.cnst("w", t.m.get_bv_type(1));
  const Term_* one = t.m.make_bv_number(1, 1);
  euf->values[w] = w;
  la->values[w] = one;
  EXPECT_EQ(tm->get_model_value(w), w);  // alien to LA
  const auto arith_alien = la->alien;
  la->alien = [&](const Term_* u) { return u != w && arith_alien(u); };
  EXPECT_EQ(tm->get_model_value(w), one);
  la->alien = arith_alien;
  // EUF without a value: none at all.
  EXPECT_EQ(tm->get_model_value(y), nullptr);
  // Policy 3 asks the lookup on the term itself first, then EUF.
  cfg.theory.interface_eq_policy = 3;
  EXPECT_EQ(tm->get_model_value(x), seven);
  EXPECT_EQ(tm->get_model_value(y), nullptr);
}

TEST_F(InterfaceTermsTest, ModelValueWithoutEuf) {
  make(false, true);
  const Term_* seven = t.m.make_number(7);
  la->values = {{x, seven}};
  EXPECT_EQ(tm->get_model_value(x), seven);
  EXPECT_EQ(tm->get_model_value(y), y);
  make(false, false);
  EXPECT_EQ(tm->get_model_value(x), x);
}

TEST_F(InterfaceTermsTest, StatisticsHoldTheCountersThenOneSectionPerEnabledSolver) {
  make();
  proxy(t.m.make_term(p, {x}));
  tm->check_complete();
  const TheoryManager::StatsReport r = tm->get_stats();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].first, "");
  EXPECT_EQ(r[0].second,
            (zolt::TheorySolver::Stats{{"necessary interface equalities", "0"}, {"extra interface equalities", "0"}}));
  EXPECT_EQ(r[1].first, "euf");
  EXPECT_EQ(r[2].first, "la");
  const std::vector<std::string> keys = {"total calls",  "complete calls", "conflicts",
                                         "implications", "explanations",   "own"};
  for (int i = 1; i < 3; ++i) {
    ASSERT_EQ(r[i].second.size(), keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      EXPECT_EQ(r[i].second[k].first, keys[k]);
    }
  }
  EXPECT_EQ(r[1].second[0].second, "1");
  EXPECT_EQ(r[1].second[1].second, "1");
}

// Interface-equality generation over scripted models: n atoms f(x_i) <= 3
// make the x_i (which share f's argument position) and the f(x_i)
// interface terms; EUF keeps every term apart, LA gives the x_i one value.
struct InterfaceEqsTest : InterfaceTermsTest {
  std::vector<const Term_*> xs;

  void tell(int n) {
    const Term_* zero = t.m.make_number(0);
    for (int i = 0; i < n; ++i) {
      const Term_* xi = t.cnst(("x" + std::to_string(i)).c_str(), t.I);
      xs.push_back(xi);
      proxy(t.m.make_leq(t.m.make_term(f, {xi}), three));
      la->values[xi] = zero;
      euf->values[xi] = xi;
    }
  }
  int generate(bool* added = nullptr) {
    bool dummy = false;
    return tm->generate_interface_equalities(added ? added : &dummy);
  }
};

TEST_F(InterfaceEqsTest, OffPolicyOrDisabledEufCreateNothing) {
  make();
  tell(3);
  cfg.theory.interface_eq_policy = 3;
  const int vars = engine->next_var();
  bool added = true;
  EXPECT_EQ(generate(&added), -1);
  EXPECT_FALSE(added);
  EXPECT_EQ(engine->next_var(), vars);
  EXPECT_NE(text.str().find("not generating interface equalities because policy is OFF in the configuration"),
            std::string::npos);
  make(false, true);
  EXPECT_EQ(generate(&added), -1);
  EXPECT_NE(text.str().find("not generating interface equalities because the EUF solver is not enabled"),
            std::string::npos);
}

TEST_F(InterfaceEqsTest, PairsThatLaMakesEqualAndEufApartBecomeNewAtoms) {
  cfg.theory.interface_eq_policy = 0;
  make();
  tell(3);
  bool added = false;
  EXPECT_EQ(generate(&added), -1);
  EXPECT_TRUE(added);
  // The three x pairs; the f(x_i) share no argument position.
  EXPECT_EQ(tm->necessary_interface_eqs(), 3u);
  EXPECT_EQ(tm->extra_interface_eqs(), 0u);
  const Term_* eq = zolt::make_interface_equality(&t.m, xs[0], xs[1]);
  const int v = engine->proxy_for_term(eq);
  ASSERT_NE(v, -1);
  EXPECT_TRUE(engine->is_decision_var(v));
  EXPECT_TRUE(tm->is_excluded_var(v));
  // The new atoms were not scanned for interface terms.
  EXPECT_EQ(tm->interface_terms().size(), 6u);
  // Asked again, the same pairs are found but none is new.
  EXPECT_EQ(generate(&added), -1);
  EXPECT_FALSE(added);
  EXPECT_EQ(tm->necessary_interface_eqs(), 3u);
  // Without the argument-position filter the f(x_i) pair too when LA
  // makes them equal.
  cfg.theory.pairwise_interface_eq = false;
  for (int i = 0; i < 3; ++i) {
    la->values[t.m.make_term(f, {xs[i]})] = three;
    euf->values[t.m.make_term(f, {xs[i]})] = t.m.make_term(f, {xs[i]});
  }
  EXPECT_EQ(generate(&added), -1);
  EXPECT_EQ(tm->necessary_interface_eqs(), 6u);
}

TEST_F(InterfaceEqsTest, WhichModelsMakeACandidate) {
  cfg.theory.interface_eq_policy = 0;
  make();
  tell(2);
  // EUF equal, LA apart: only without equality propagation.
  euf->values[xs[1]] = xs[0];
  la->values[xs[1]] = seven();
  generate();
  EXPECT_EQ(tm->necessary_interface_eqs(), 0u);
  cfg.theory.eq_propagation = false;
  generate();
  EXPECT_EQ(tm->necessary_interface_eqs(), 1u);
  // Two numerals, or sorts neither of which is below the other, are
  // never paired; an integer and a rational term are.
  EXPECT_EQ(tm->do_create_interface_equality(three, seven()).first, nullptr);
  EXPECT_EQ(tm->do_create_interface_equality(xs[0], t.cnst("u", t.U)).first, nullptr);
  EXPECT_EQ(tm->do_create_interface_equality(xs[0], t.cnst("r", t.R)).first, xs[0]);
}

TEST_F(InterfaceEqsTest, SearchKindByCandidateCountAndBatchLimit) {
  cfg.theory.interface_eq_policy = 0;
  struct Case {
    int atoms;
    bool extra_alien;  // one more interface term, alien to LA
    int64_t batch;
    bool model_based;
    uint64_t made;
  };
  // 250 atoms give 500 interface terms; the x_i pairs number 31125.
  const Case cases[] = {{250, false, 100, false, 101},
                        {250, true, 100, true, 101},
                        {20, false, 0, false, 190},
                        {20, false, 100, false, 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.atoms) + (c.extra_alien ? "+1" : "") + " batch " + std::to_string(c.batch));
    xs.clear();
    cfg.theory.interface_eq_batch_size = static_cast<int>(c.batch);
    make();
    tell(c.atoms);
    if (c.extra_alien) {
      const Term_* w = t.cnst("w", t.I);
      la->alien = [this, w](const Term_* u) {
        return u == w || !(arith(u) || t.m.is_constant(u->get_symbol()) || t.m.is_equality(u->get_symbol()));
      };
      proxy(t.m.make_leq(w, three));
    }
    ASSERT_EQ(tm->interface_terms().size(), static_cast<std::size_t>(2 * c.atoms + (c.extra_alien ? 1 : 0)));
    generate();
    EXPECT_EQ(la->models_built > 0, c.model_based);
    EXPECT_EQ(la->equal_calls > 0, !c.model_based);
    EXPECT_EQ(tm->necessary_interface_eqs(), c.made);
    tm.reset();
    engine.reset();
  }
}

TEST_F(InterfaceEqsTest, EagerPassMakesNonDecisionAtomsOnce) {
  cfg.theory.interface_eq_policy = 1;
  make();
  tell(2);
  la->values.clear();  // no lazy candidate
  const int before = engine->next_var();
  generate();
  // Every accepted pair of the four interface terms but the numeral-free
  // sort clash: x0, x1, f(x0), f(x1) are all Int, so six pairs.
  EXPECT_EQ(tm->extra_interface_eqs(), 6u);
  EXPECT_EQ(engine->next_var(), before + 6);
  const int v = engine->proxy_for_term(zolt::make_interface_equality(&t.m, xs[0], xs[1]));
  ASSERT_NE(v, -1);
  EXPECT_FALSE(engine->is_decision_var(v));
  generate();
  EXPECT_EQ(tm->extra_interface_eqs(), 6u);
  // The heuristic policy asks the solvers which pairs are interesting,
  // and only after a retraction.
  cfg.theory.interface_eq_policy = 2;
  la->interesting = true;
  generate();
  EXPECT_EQ(tm->extra_interface_eqs(), 6u);
}

TEST_F(InterfaceEqsTest, UnderInterpolationAFruitlessFilteredSearchIsRepeatedUnfiltered) {
  // Only x0 and x1 are compatible, and their equality already exists:
  // the filtered search finds nothing new, the second finds the rest.
  struct Pairs : zolt::itp::AtomClassifier {
    const Term_* a = nullptr;
    const Term_* b = nullptr;
    std::vector<int> get_compatible_groups(const Term_*, bool) override { return {1}; }
    bool are_compatible(const Term_* x, const Term_* y, bool) override {
      return (x == a && y == b) || (x == b && y == a);
    }
    void add_atom(int var, int group) override { added.push_back({var, group}); }
    std::vector<std::pair<int, int>> added;
  } pairs;
  cfg.interpolation = true;
  cfg.theory.interface_eq_policy = 0;
  make();
  tm->set_classifier(&pairs);
  tell(3);
  pairs.a = xs[0];
  pairs.b = xs[1];
  proxy(zolt::make_interface_equality(&t.m, xs[0], xs[1]));
  bool added = false;
  generate(&added);
  EXPECT_TRUE(added);
  EXPECT_EQ(tm->necessary_interface_eqs(), 2u);
  // Each new atom joins the groups both its sides are compatible with.
  EXPECT_EQ(pairs.added.size(), 2u);
  EXPECT_EQ(pairs.added[0].second, 1);
}

TEST_F(InterfaceEqsTest, AFilteredValueOfAnExistingEqualityIsDecidedAgain) {
  cfg.theory.interface_eq_policy = 0;
  cfg.theory.pure_literal_filtering = true;
  make();
  zolt::PolarityChecker pol(&t.m);
  tm->set_polarity_checker(&pol);
  tell(2);
  const Term_* eq = zolt::make_interface_equality(&t.m, xs[0], xs[1]);
  const int v = proxy(eq);
  pol.add_literal(eq, true);  // occurs negated only
  for (int i = 0; i < 5; ++i) {
    engine->new_decision_level();
  }
  engine->unchecked_enqueue(zolt::dpll::mk_lit(v));
  EXPECT_EQ(generate(), 4);
  EXPECT_EQ(pol(eq), zolt::POLARITY_BOTH);
  // Now recorded with both polarities: nothing to re-decide.
  EXPECT_EQ(generate(), -1);
}

TEST_F(InterfaceTermsTest, ArrayReadsAreInterfaceTermsOnlyWithModelGeneration) {
  // g(read) under EUF, and read = f(x) equated with no owner; the read is
  // an interface term only when models are asked for.
  for (bool models : {false, true}) {
    SCOPED_TRACE(models);
    cfg.model_generation = models;
    make();
    const Term_* arr = t.cnst("arr", t.m.get_array_type(t.I, t.I));
    const Term_* rd = t.m.make_array_read(arr, x);
    const auto old_alien = euf->alien;
    proxy(t.m.make_term(p, {rd}));
    EXPECT_EQ(iterm(rd), models);
    // A mixed equality owned by nobody makes both sides interface terms.
    euf->alien = [&](const Term_* u) { return t.m.is_equality(u->get_symbol()) || old_alien(u); };
    la->alien = [&](const Term_* u) { return t.m.is_equality(u->get_symbol()) || !arith(u); };
    proxy(t.m.make_equal(t.m.make_term(f, {y}), t.m.make_plus(y, three)));
    EXPECT_TRUE(iterm(t.m.make_term(f, {y})));
    EXPECT_TRUE(iterm(t.m.make_plus(y, three)));
    tm.reset();
    engine.reset();
  }
}

// The model computer that the array solver asks.
TEST_F(InterfaceTermsTest, ModelComputerRebuildsStaleModelsOnce) {
  make();
  zolt::TManagerModelComputer* mc = tm->model_computer();
  ASSERT_NE(mc, nullptr);
  EXPECT_FALSE(mc->compute());
  // A complete model without new interface equalities leaves the models
  // to be rebuilt on demand.
  std::vector<zolt::dpll::Lit> unit{zolt::dpll::mk_lit(proxy(t.m.make_term(p, {x})))};
  engine->add_clause_inplace(unit);
  ASSERT_TRUE(engine->solve());
  const int built = la->models_built;
  EXPECT_TRUE(mc->compute());
  EXPECT_EQ(la->models_built, built + 1);
  EXPECT_FALSE(mc->compute());
  EXPECT_EQ(la->models_built, built + 1);
}

TEST_F(InterfaceTermsTest, ModelComputerBaseArrayValues) {
  make();
  zolt::TManagerModelComputer* mc = tm->model_computer();
  const Type* bv8 = t.m.get_bv_type(8);
  const Type* a_bv = t.m.get_array_type(t.I, bv8);
  EXPECT_EQ(mc->get_base_array_value(a_bv), t.m.make_array_const(a_bv, t.m.make_bv_number(0, 8)));
  const Type* nested = t.m.get_array_type(t.I, a_bv);
  EXPECT_EQ(mc->get_base_array_value(nested),
            t.m.make_array_const(nested, t.m.make_array_const(a_bv, t.m.make_bv_number(0, 8))));
  const Type* a_real = t.m.get_array_type(t.I, t.R);
  EXPECT_EQ(mc->get_base_array_value(a_real), t.m.make_array_const(a_real, t.m.make_number(0)));
  // An uninterpreted element sort: a constant no user symbol stands for,
  // the same one every time.
  const Term_* user = t.cnst("@_arr_zero_U", t.U);
  const Type* a_u = t.m.get_array_type(t.I, t.U);
  const Term_* base = mc->get_base_array_value(a_u);
  EXPECT_EQ(mc->get_base_array_value(a_u), base);
  EXPECT_NE(base, t.m.make_array_const(a_u, user));
}

TEST_F(InterfaceTermsTest, ModelComputerNotifySetsTheOtherGroupBit) {
  make();
  // x is under EUF only: group bit 0.
  const int v = proxy(t.m.make_term(p, {x}));
  ASSERT_EQ(tm->owner_groups(x).mask, 1u);
  tm->model_computer()->notify(x);
  // LA takes x: the bit the value lookup reads for the other group.
  EXPECT_EQ(tm->owner_groups(x).mask, 3u);
  EXPECT_EQ(tm->owner_groups(x).count, 2u);
  EXPECT_TRUE(iterm(x));
  EXPECT_EQ(la->notified, std::vector<const Term_*>{x});
  la->values[x] = seven();
  euf->values[x] = x;
  EXPECT_EQ((*tm->model_computer())(x), seven());
  // Undone with the atom it was recorded under.
  tm->retract_atom(t.m.make_term(p, {x}), v);
  EXPECT_EQ(tm->owner_groups(x).mask, 0u);
  EXPECT_FALSE(iterm(x));
}

}  // namespace
