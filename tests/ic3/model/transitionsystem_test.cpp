// The transition system and the model term collectors: fixed cases, and
// seeded random systems built by random sequences of operations, checked
// against a plain model of what each operation does and a naive recursive
// search for the variables and function applications of a formula.
#include "ic3/model/modelmanager.h"
#include "ic3/model/transitionsystem.h"
#include "smt/terms/termvisitor.h"

#include "teld_test_seeds.h"

using zolt::Symbol;
using zolt::Term_;
using zolt::TermManager;
using zolt::TermVisitor;
using zolt::Type;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;
using zolt::ic3::TrueVarsClassifier;
using zolt::ic3::UFCollector;
using VarsCollector = zolt::ic3::VarsCollector<TrueVarsClassifier>;

namespace {

// A term manager with integer and Boolean variables and three uninterpreted
// functions, and random formulas over them.
class Vocabulary {
 public:
  // Builds x0 to x3, x0.next to x3.next and b0 to b3. ints and ints_next are filled in step, so
  // the same index gives a variable and its next-state partner; the tests rely on that pairing
  // when they add state variables.
  Vocabulary() {
    const Type* I = m.get_int_type();
    const Type* B = m.get_bool_type();
    for (const char* digit : {"0", "1", "2", "3"}) {
      const std::string x = std::string("x") + digit;
      ints.push_back(var(x, I));
      ints_next.push_back(var(x + ".next", I));
      bools.push_back(var(std::string("b") + digit, B));
    }
    // f takes one integer and g two, both giving an integer, so they nest inside int_term. p gives
    // a Boolean and can appear only as an atom in formula.
    f = m.make_symbol("f", m.get_function_type({I}, I));
    g = m.make_symbol("g", m.get_function_type({I, I}, I));
    p = m.make_symbol("p", m.get_function_type({I}, B));
    // is_var looks symbols up in this set, so it must hold each variable that a random term can
    // contain. A variable missing here would be passed over by naive_walk and make a correct
    // collector look wrong.
    for (const Term_* t : ints) vars.insert(t->get_symbol());
    for (const Term_* t : ints_next) vars.insert(t->get_symbol());
    for (const Term_* t : bools) vars.insert(t->get_symbol());
  }

  const Term_* var(const std::string& name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term_* app(const Symbol* s, std::vector<const Term_*> args) { return m.make_term(s, args); }

  // Operands are drawn one per statement, so that a seed makes the same
  // term whatever order the compiler evaluates arguments in.
  const Term_* int_term(std::mt19937& rng, int depth) {
    // At depth 0 or below only the two leaf cases can be drawn. Each recursive call passes depth -
    // 1, so the recursion ends. Callers may pass a negative depth.
    const int pick = static_cast<int>(rng() % (depth <= 0 ? 2 : 6));
    switch (pick) {
      case 0:
        return rng() % 3 == 0 ? ints_next[rng() % ints_next.size()] : ints[rng() % ints.size()];
      case 1:
        return m.make_number(static_cast<int>(rng() % 5));
      case 2: {
        const Term_* a = int_term(rng, depth - 1);
        return m.make_plus(a, int_term(rng, depth - 1));
      }
      case 3: {
        // The factor is a numeral from 2 to 4, so products stay linear.
        const Term_* k = m.make_number(static_cast<int>(rng() % 3) + 2);
        return m.make_times(k, int_term(rng, depth - 1));
      }
      case 4:
        return app(f, {int_term(rng, depth - 1)});
      default:
        // The two draws stand in a braced list, which C++ evaluates left to right, so the order is
        // fixed here too.
        return app(g, {int_term(rng, depth - 1), int_term(rng, depth - 1)});
    }
  }

  const Term_* formula(std::mt19937& rng, int depth) {
    // At depth 0 or below the choice is a Boolean variable, a comparison or an application of p.
    // Their operands then come from int_term with a negative depth, so they are leaves.
    const int pick = static_cast<int>(rng() % (depth <= 0 ? 3 : 8));
    switch (pick) {
      case 0:
        return bools[rng() % bools.size()];
      case 1: {
        const Term_* a = int_term(rng, depth - 1);
        return m.make_leq(a, int_term(rng, depth - 1));
      }
      case 2:
        return app(p, {int_term(rng, depth - 1)});
      case 3: {
        const Term_* a = int_term(rng, depth - 1);
        return m.make_equal(a, int_term(rng, depth - 1));
      }
      case 4:
        return m.make_not(formula(rng, depth - 1));
      case 5: {
        const Term_* a = formula(rng, depth - 1);
        return m.make_or(a, formula(rng, depth - 1));
      }
      // Takes both 6 and 7, so conjunction is drawn twice as often as any other shape when depth
      // is positive.
      default: {
        const Term_* a = formula(rng, depth - 1);
        return m.make_and(a, formula(rng, depth - 1));
      }
    }
  }

  bool is_var(const Term_* t) const { return vars.count(t->get_symbol()) != 0; }
  // Knows just the three functions of the vocabulary. An application of a function made elsewhere,
  // such as h in OrderAndScope, does not count here, so such terms are unfit for naive_walk.
  bool is_app(const Term_* t) const {
    const Symbol* s = t->get_symbol();
    return s == f || s == g || s == p;
  }

  // Declared first, so it exists before the constructor asks it for types and terms, and is
  // destroyed after the containers that point to its terms.
  TermManager m;
  std::vector<const Term_*> ints, ints_next, bools;
  std::set<const Symbol*> vars;
  const Symbol* f;
  const Symbol* g;
  const Symbol* p;
};

// The order of a depth-first walk that takes the last argument first, met
// terms once: variables as they are entered, applications as they are left.
void naive_walk(const Vocabulary& v, const Term_* t, std::set<const Term_*>& seen, std::vector<const Term_*>& vars,
                std::vector<const Term_*>& apps) {
  // Keyed by term pointer, so a subterm shared by two parents is entered once and adds its
  // variables once. The caller must pass an empty set for each new walk.
  if (!seen.insert(t).second) return;
  if (v.is_var(t)) vars.push_back(t);
  // The test reads i before the decrement, which keeps the unsigned index from wrapping: arity 2
  // visits children 1 and 0, arity 0 visits none.
  for (std::size_t i = t->get_arity(); i-- > 0;) naive_walk(v, t->get_child(i), seen, vars, apps);
  // Pushed after the children, so for f(f(x)) the inner application comes before the outer one.
  if (v.is_app(t)) apps.push_back(t);
}

// Runs one collector over one term and returns what it wrote to out, in walk order. A caller may
// pass its own marks vector and use it again for the next term, which works only because a walk
// leaves no mark set.
template <class Collector>
std::vector<const Term_*> collect(TermManager& m, const Term_* t, std::vector<bool>* marks = nullptr) {
  std::vector<const Term_*> out;
  Collector c(&m, &out);
  TermVisitor<Collector> walk(&c, true, marks);
  walk.visit(t, true);
  return out;
}

TEST(IC3Collectors, OrderAndScope) {
  Vocabulary v;
  TermManager& m = v.m;
  const Term_* x = v.ints[0];
  const Term_* y = v.ints[1];
  const Term_* z = v.ints[2];
  // The last argument goes first: z, then into the sum for y and then x.
  EXPECT_EQ(collect<VarsCollector>(m, m.make_equal(m.make_plus(x, y), z)), (std::vector<const Term_*>{z, y, x}));

  // h is not part of the vocabulary, so this also checks that the collector recognises an
  // uninterpreted function by itself, not from a list of f, g and p.
  const Symbol* h = m.make_symbol("h", m.get_function_type({m.get_int_type()}, m.get_int_type()));
  const Term_* gx = v.app(v.f, {x});
  const Term_* hy = v.app(h, {y});
  const Term_* top = v.app(v.g, {gx, hy});
  // top is g(f(x), h(y)). The walk leaves h(y) first as the last argument, then f(x), and top once
  // both are done.
  EXPECT_EQ(collect<UFCollector>(m, top), (std::vector<const Term_*>{hy, gx, top}));
  const Term_* ffx = v.app(v.f, {gx});
  EXPECT_EQ(collect<UFCollector>(m, ffx), (std::vector<const Term_*>{gx, ffx}));
  EXPECT_EQ(collect<VarsCollector>(m, ffx), (std::vector<const Term_*>{x}));

  // Nothing from numerals, true, or interpreted structure over them.
  for (const Term_* t : {m.make_number(3), m.get_true_term(), m.make_leq(m.make_number(1), m.make_number(2))}) {
    EXPECT_TRUE(collect<VarsCollector>(m, t).empty());
    EXPECT_TRUE(collect<UFCollector>(m, t).empty());
  }

  // Two walks into one output, the marks cleared after each: a shared
  // variable is collected once per walk.
  std::vector<bool> marks;
  std::vector<const Term_*> out;
  VarsCollector c(&m, &out);
  TermVisitor<VarsCollector> walk(&c, true, &marks);
  // Gives y, x: the sum is entered first, and x on the left is by then already marked. The second
  // walk gives z, y, so y stands in the output twice.
  walk.visit(m.make_leq(x, m.make_plus(x, y)), true);
  walk.visit(m.make_leq(y, z), true);
  EXPECT_EQ(out, (std::vector<const Term_*>{y, x, z, y}));
  // A mark left behind would make a later walk with the same vector skip that term.
  // RandomTermsAgainstANaiveWalk shares one vector among all its walks and depends on this.
  EXPECT_TRUE(std::none_of(marks.begin(), marks.end(), [](bool b) { return b; }));
}

TEST(IC3Collectors, RandomTermsAgainstANaiveWalk) {
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_IC3_COLLECTOR_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8})) {
    SCOPED_TRACE(seed);
    Vocabulary v;
    std::mt19937 rng(seed);
    std::vector<bool> marks;
    for (int i = 0; i < 40; ++i) {
      // The depth cycles through 1 to 5.
      const Term_* t = v.formula(rng, 1 + i % 5);
      std::set<const Term_*> seen;
      std::vector<const Term_*> vars, apps;
      naive_walk(v, t, seen, vars, apps);
      // Vectors are compared, not sets, so order and duplicates count as well. Both collectors use
      // the same marks, so a mark left by the first would hide applications from the second.
      EXPECT_EQ(collect<VarsCollector>(v.m, t, &marks), vars);
      EXPECT_EQ(collect<UFCollector>(v.m, t, &marks), apps);
    }
  }
}

// Copies into an ordered set, so that comparisons do not depend on the iteration order of the hash
// set.
std::set<const Term_*> set_of(const TransitionSystem::TermSet& s) { return {s.begin(), s.end()}; }
std::set<const Symbol*> set_of(const zolt::hsh::HashSet<const Symbol*>& s) { return {s.begin(), s.end()}; }

TEST(IC3TransitionSystem, FixedCases) {
  Vocabulary v;
  TermManager& m = v.m;
  const Term_* x = v.ints[0];
  const Term_* y = v.ints[1];

  TransitionSystem ts(&m);
  EXPECT_EQ(ts.init(), m.get_true_term());
  EXPECT_EQ(ts.trans(), m.get_true_term());
  EXPECT_EQ(ts.kzeno_time_var(), nullptr);
  EXPECT_TRUE(ts.statevars().empty() && ts.properties().empty() && ts.visible_vars().size() == 0 &&
              ts.visible_ufs().size() == 0);

  // f(g(x), y) > 0 makes the variables and both applications visible, and
  // f and g visible symbols; numerals and interpreted symbols stay out.
  const Term_* gx = v.app(v.f, {x});
  // The term is g(f(x), y), since gx holds f(x).
  const Term_* fgxy = v.app(v.g, {gx, y});
  ts.add_property(m.make_not(m.make_leq(fgxy, m.make_number(0))), Property::KIND_INVAR);
  EXPECT_EQ(set_of(ts.visible_vars()), (std::set<const Term_*>{x, y, gx, fgxy}));
  EXPECT_EQ(set_of(ts.visible_ufs()), (std::set<const Symbol*>{v.f, v.g}));

  // add_init conjoins to true; set_init replaces, the old variables stay.
  TransitionSystem t2(&m);
  const Term_* b0 = v.bools[0];
  const Term_* f1 = m.make_leq(x, m.make_number(3));
  t2.add_init(f1);
  // Terms are compared by pointer, so this relies on the manager returning the same term when the
  // same conjunction is built twice.
  EXPECT_EQ(t2.init(), m.make_and(m.get_true_term(), f1));
  t2.set_init(b0);
  EXPECT_EQ(t2.init(), b0);
  EXPECT_EQ(set_of(t2.visible_vars()), (std::set<const Term_*>{x, b0}));

  // State variables: duplicates kept, visible once.
  t2.add_state_var(y, v.ints_next[1]);
  t2.add_state_var(y, v.ints_next[1]);
  EXPECT_EQ(t2.statevars().size(), 2u);
  EXPECT_EQ(set_of(t2.visible_vars()), (std::set<const Term_*>{x, b0, y, v.ints_next[1]}));

  // The k-zeno time variable: visible when set, cleared by null.
  const Term_* time = v.ints[3];
  t2.set_kzeno_time_var(time);
  EXPECT_TRUE(t2.visible_vars().count(time));
  t2.set_kzeno_time_var(nullptr);
  EXPECT_EQ(t2.kzeno_time_var(), nullptr);
  // Baseline for the next block, taken after the time variable has been set and cleared.
  const std::size_t visible = t2.visible_vars().size();

  // Diverging predicates: a set per variable, nothing made visible.
  const Term_* z = v.ints[2];
  const Term_* p1 = m.make_leq(z, m.make_number(1));
  const Term_* p2 = m.make_leq(m.make_number(1), z);
  t2.add_diverging_var_predicate(z, p1);
  t2.add_diverging_var_predicate(z, p1);
  t2.add_diverging_var_predicate(z, p2);
  // p1 was added twice and p2 once, which leaves two predicates in the set of z.
  EXPECT_EQ(t2.diverging_var_predicates().find(z)->second.size(), 2u);
  EXPECT_EQ(t2.visible_vars().size(), visible);
  // Must come before the property over z below, which makes z visible.
  EXPECT_FALSE(t2.visible_vars().count(z));

  // Removing properties restarts the indices; what they showed stays.
  t2.add_property(m.make_leq(z, m.make_number(9)), Property::KIND_LIVE);
  t2.remove_properties();
  t2.add_property(b0, Property::KIND_INVAR);
  // Stops the test here on a wrong size, since the next lines index element 0.
  ASSERT_EQ(t2.properties().size(), 1u);
  EXPECT_EQ(t2.properties()[0].formula, b0);
  EXPECT_EQ(t2.properties()[0].status, Property::STATUS_UNKNOWN);
  EXPECT_TRUE(t2.visible_vars().count(z));

  // A bound for a property that does not exist is kept as given.
  t2.add_kzeno_bound(7, m.make_plus(z, x));
  ASSERT_EQ(t2.kzeno_bounds().size(), 1u);
  // The only property has index 0 at this point, yet the bound keeps index 7.
  EXPECT_EQ(t2.kzeno_bounds()[0].first, 7u);

  // A copy goes its own way.
  TransitionSystem copy = t2;
  // b2 has not been used in t2 so far, so its visibility shows whether the two systems share
  // state.
  copy.add_init(v.bools[2]);
  copy.remove_kzeno_bounds();
  EXPECT_EQ(t2.init(), b0);
  EXPECT_EQ(t2.kzeno_bounds().size(), 1u);
  EXPECT_FALSE(t2.visible_vars().count(v.bools[2]));
  EXPECT_TRUE(copy.visible_vars().count(v.bools[2]));
}

// What a transition system should hold after a sequence of operations,
// kept in plain containers.
struct Expected {
  // Null until the test sets init and trans to the true term, which is how a new system starts.
  const Term_* init = nullptr;
  const Term_* trans = nullptr;
  const Term_* time = nullptr;
  std::vector<std::pair<const Term_*, const Term_*>> statevars;
  std::vector<std::pair<const Term_*, int>> properties;
  std::vector<const Term_*> params, predicates;
  std::vector<std::pair<uint64_t, const Term_*>> bounds;
  std::map<const Term_*, std::set<const Term_*>> diverging;
  // Only ever grows, as does ufs: replacing a formula or removing properties, predicates or bounds
  // takes nothing out.
  std::set<const Term_*> visible;
  std::set<const Symbol*> ufs;

  // Records what adding t should make visible: its variables and applications as terms, and the
  // function symbols of the applications in ufs.
  void show(const Vocabulary& v, const Term_* t) {
    std::set<const Term_*> seen;
    std::vector<const Term_*> vars, apps;
    naive_walk(v, t, seen, vars, apps);
    visible.insert(vars.begin(), vars.end());
    visible.insert(apps.begin(), apps.end());
    for (const Term_* a : apps) ufs.insert(a->get_symbol());
  }
};

void expect_same(const TransitionSystem& ts, const Expected& e) {
  EXPECT_EQ(ts.init(), e.init);
  EXPECT_EQ(ts.trans(), e.trans);
  EXPECT_EQ(ts.kzeno_time_var(), e.time);
  EXPECT_EQ(ts.statevars(), e.statevars);
  // The loop indexes both lists, so a size mismatch must end this function first. The caller still
  // carries on.
  ASSERT_EQ(ts.properties().size(), e.properties.size());
  for (std::size_t i = 0; i < e.properties.size(); ++i) {
    EXPECT_EQ(ts.properties()[i].formula, e.properties[i].first);
    EXPECT_EQ(static_cast<int>(ts.properties()[i].kind), e.properties[i].second);
  }
  EXPECT_EQ(ts.params(), e.params);
  EXPECT_EQ(ts.predicates(), e.predicates);
  EXPECT_EQ(ts.kzeno_bounds(), e.bounds);
  std::map<const Term_*, std::set<const Term_*>> diverging;
  for (const auto& [var, preds] : ts.diverging_var_predicates()) diverging[var] = {preds.begin(), preds.end()};
  EXPECT_EQ(diverging, e.diverging);
  EXPECT_EQ(set_of(ts.visible_vars()), e.visible);
  EXPECT_EQ(set_of(ts.visible_ufs()), e.ufs);
}

TEST(IC3TransitionSystem, RandomSystemsAgainstAPlainModel) {
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_IC3_TS_SEEDS", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20})) {
    SCOPED_TRACE(seed);
    Vocabulary v;
    TermManager& m = v.m;
    std::mt19937 rng(seed);
    TransitionSystem ts(&m);
    Expected e;
    e.init = e.trans = m.get_true_term();
    for (int step = 0; step < 60; ++step) {
      // Both are drawn at each step, even if the chosen operation uses neither. The formula depth
      // is 1 to 4.
      const Term_* f = v.formula(rng, 1 + static_cast<int>(rng() % 4));
      const Term_* x = v.ints[rng() % v.ints.size()];
      switch (rng() % 14) {
        case 0: {
          const std::size_t i = rng() % v.ints.size();
          ts.add_state_var(v.ints[i], v.ints_next[i]);
          e.statevars.emplace_back(v.ints[i], v.ints_next[i]);
          e.visible.insert(v.ints[i]);
          e.visible.insert(v.ints_next[i]);
          break;
        }
        case 1:
          ts.set_init(f);
          e.init = f;
          e.show(v, f);
          break;
        case 2:
          ts.add_init(f);
          // Built with the old formula first and the new one second. The result is compared by
          // pointer, so the operand order has to match that of the system.
          e.init = m.make_and(e.init, f);
          // Walks the whole conjunction, not just f. What the old part showed is already in
          // visible, so it adds nothing twice.
          e.show(v, e.init);
          break;
        case 3:
          ts.set_trans(f);
          e.trans = f;
          e.show(v, f);
          break;
        case 4:
          ts.add_trans(f);
          e.trans = m.make_and(e.trans, f);
          e.show(v, e.trans);
          break;
        case 5: {
          const auto kind = rng() % 2 ? Property::KIND_LIVE : Property::KIND_INVAR;
          ts.add_property(f, kind);
          e.properties.emplace_back(f, static_cast<int>(kind));
          e.show(v, f);
          break;
        }
        case 6:
          ts.add_parameter(x);
          e.params.push_back(x);
          e.visible.insert(x);
          break;
        case 7:
          ts.add_predicate(f);
          e.predicates.push_back(f);
          e.show(v, f);
          break;
        case 8: {
          // Null one time in three, which clears the time variable but leaves earlier ones
          // visible.
          const Term_* time = rng() % 3 == 0 ? nullptr : x;
          ts.set_kzeno_time_var(time);
          e.time = time;
          if (time != nullptr) e.visible.insert(time);
          break;
        }
        case 9: {
          const Term_* bound = v.int_term(rng, 3);
          // Ranges over 0 to 3 whatever number of properties exists, so bounds for absent
          // properties occur too.
          const uint64_t index = rng() % 4;
          ts.add_kzeno_bound(index, bound);
          e.bounds.emplace_back(index, bound);
          e.show(v, bound);
          break;
        }
        case 10:
          ts.add_diverging_var_predicate(x, f);
          // No call to show here: neither x nor the variables of f become visible through a
          // diverging predicate. Adding the same pair again changes nothing.
          e.diverging[x].insert(f);
          break;
        case 11:
          ts.remove_properties();
          e.properties.clear();
          break;
        case 12:
          ts.remove_predicates();
          e.predicates.clear();
          break;
        default:
          ts.remove_kzeno_bounds();
          e.bounds.clear();
          break;
      }
    }
    // Compared once, after all 60 steps, so a failure names the seed but not the step that caused
    // it.
    expect_same(ts, e);
    // A copy holds the same.
    const TransitionSystem copy = ts;
    expect_same(copy, e);
  }
}

}  // namespace
