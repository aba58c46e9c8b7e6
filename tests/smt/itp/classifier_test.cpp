// The atom classifier: random registrations, pushes, pops and queries
// checked at every step against a model rebuilt from the live
// registrations, and the query edge cases (sides of clauses shared by
// groups, purity of interpreted terms, mixed terms, frontiers, errors,
// stale colours, the dump).
#include "smt/dpll/dpllclause.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/itp/classifier.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zolt {
namespace {

namespace itp = zolt::itp;

// An engine whose variables stand for a fixed pool of atoms over a few
// uninterpreted constants, a function, a predicate and arithmetic.
struct ClsTerms {
  // Declared before the engine because members are built in this order and destroyed in reverse:
  // the engine is given the addresses of both m and cfg.
  TermManager m;
  Configuration cfg;
  std::unique_ptr<DpllSolver> engine = std::make_unique<DpllSolver>(&cfg.dpll, &m);
  const Type* U = m.get_type_universe()->make_type("U");
  std::vector<const Term_*> cs, xs, atoms, probes;
  std::vector<int> vars;
  const Symbol* f = nullptr;
  const Symbol* p = nullptr;

  // Puts the application type in front and the result at the end, so fn({U}, U) asks for the type
  // made of [application, U, U].
  const Type* fn(std::vector<const Type*> args, const Type* result) {
    args.insert(args.begin(), m.get_type_universe()->get_application_type());
    args.push_back(result);
    return m.get_type_universe()->make_type(args);
  }
  ClsTerms() {
    for (int i = 0; i < 4; ++i) {
      cs.push_back(m.make_constant(m.make_symbol("c" + std::to_string(i), U)));
      xs.push_back(m.make_constant(m.make_symbol("x" + std::to_string(i), m.get_real_type())));
    }
    f = m.make_symbol("f", fn({U}, U));
    p = m.make_symbol("p", fn({U}, m.get_bool_type()));
    // Each round adds three atoms, so atoms[3i] is p(ci), atoms[3i+1] is ci = f(c(i+1)) and
    // atoms[3i+2] is xi + 1 <= x(i+2), with indices taken modulo 4. For example, atoms[4] is c1 =
    // f(c2). The tests pick atoms by these positions.
    for (int i = 0; i < 4; ++i) {
      atoms.push_back(m.make_term(p, {cs[i]}));
      atoms.push_back(m.make_equal(cs[i], m.make_term(f, {cs[(i + 1) % 4]})));
      atoms.push_back(m.make_leq(m.make_plus(xs[i], m.make_number(1)), xs[(i + 2) % 4]));
    }
    // A connective: its variable's symbols are never counted.
    atoms.push_back(m.make_and(atoms[0], atoms[3]));
    // Keeps vars parallel to atoms: vars[i] is the engine variable of atoms[i].
    for (const Term_* a : atoms) {
      int v = -1;
      engine->make_proxy(a, &v);
      vars.push_back(v);
    }
    // The atoms plus four terms that are never registered: a numeral, a sum, a nested application
    // and a bare constant. They reach the answers that come from symbols alone.
    probes = atoms;
    probes.push_back(m.make_number(7));
    probes.push_back(m.make_plus(xs[0], xs[1]));
    probes.push_back(m.make_term(f, {m.make_term(f, {cs[2]})}));
    probes.push_back(cs[3]);
  }
  // The symbols of a term that purity looks at.
  std::set<const Symbol*> uninterpreted_symbols(const Term_* t) {
    std::set<const Symbol*> out;
    std::vector<const Term_*> todo{t};
    while (!todo.empty()) {
      const Term_* u = todo.back();
      todo.pop_back();
      // Interpreted symbols are skipped, so the numeral 7 yields an empty set and counts as pure
      // in every table, even an empty one.
      if (!m.is_interpreted(u->get_symbol())) {
        out.insert(u->get_symbol());
      }
      todo.insert(todo.end(), u->begin(), u->end());
    }
    return out;
  }
  // Unlike the walk above, this keeps interpreted symbols too. The group tables are made from this
  // set, while purity looks up only the uninterpreted ones in them.
  std::set<const Symbol*> all_symbols(const Term_* t) {
    std::set<const Symbol*> out;
    std::vector<const Term_*> todo{t};
    while (!todo.empty()) {
      const Term_* u = todo.back();
      todo.pop_back();
      out.insert(u->get_symbol());
      todo.insert(todo.end(), u->begin(), u->end());
    }
    return out;
  }
};

// What the classifier should know, rebuilt from the registrations that no
// pop has taken back.
struct ClsModel {
  // Fields that don't apply hold fillers: var is -1 for a clause, clause is null for the other two
  // kinds, and group is -1 for a backtrack-point atom.
  struct Reg {
    enum Kind { ATOM, CLAUSE, BTPOINT } kind;
    int var;
    const dpll::Clause* clause;
    int group;
  };
  // Level 0 is permanent; each backtrack point opens a level.
  std::vector<std::vector<Reg>> levels{1};
  // Runs parallel to levels: the indices of the groups made while that level was on top. Both
  // stacks must be pushed and popped together.
  std::vector<std::vector<int>> new_groups{1};
  int groups = 0;
  std::set<int> A;
  // Sides given to single variables without registering them in a group. Rebuilding the symbol
  // sets drops them.
  std::set<int> tmp_A, tmp_B;

  std::vector<Reg> live() const {
    std::vector<Reg> out;
    for (const auto& l : levels) {
      out.insert(out.end(), l.begin(), l.end());
    }
    return out;
  }
  // Takes back the top level's registrations but leaves the group count alone: a group made inside
  // the level remains as an empty index. The fresh set has to be copied out before new_groups is
  // popped.
  void pop() {
    std::set<int> fresh(new_groups.back().begin(), new_groups.back().end());
    levels.pop_back();
    new_groups.pop_back();
    for (auto& l : levels) {
      l.erase(std::remove_if(l.begin(), l.end(), [&](const Reg& r) { return fresh.count(r.group); }), l.end());
    }
  }
};

// Applies each operation to the classifier and to the model, then compares them. Inheriting the
// terms means that the term manager and the engine are built before cl and destroyed after it.
struct ClsRandomRun : ClsTerms {
  itp::AtomClassifier cl{&m};
  ClsModel model;
  std::vector<dpll::Clause*> clauses;

  ClsRandomRun() {
    cl.set_dpll(engine.get());
    // Clause i is vars[i] or not vars[i + 3]. The fixture holds one reference to each clause from
    // its creation, which is the 1 in the reference count that check() expects.
    for (int i = 0; i < 5; ++i) {
      clauses.push_back(
          dpll::Clause_new(false, 0, {dpll::mk_lit(vars[i]), dpll::mk_lit(vars[i + 3], true)}, false, false));
    }
  }
  // Returns only the fixture's own reference. The classifier is a member, so it is destroyed after
  // this body and may still hold registrations of these clauses here.
  ~ClsRandomRun() {
    for (dpll::Clause* c : clauses) {
      dpll::Clause_release(c);
    }
  }

  std::set<const Symbol*> group_symbols(int g) {
    std::set<const Symbol*> out;
    for (const auto& r : model.live()) {
      if (r.kind == ClsModel::Reg::ATOM && r.group == g) {
        const Term_* t = engine->term_of_var(r.var);
        // Atoms headed by the and-symbol add nothing to a group's table, though they still count
        // as registered. Clauses add no symbols either, only ATOM entries do.
        if (t->get_symbol() != m.get_and_symbol()) {
          auto s = all_symbols(t);
          out.insert(s.begin(), s.end());
        }
      }
    }
    return out;
  }
  bool held(int var, int g) {
    for (const auto& r : model.live()) {
      if (r.kind == ClsModel::Reg::ATOM && r.var == var && r.group == g) {
        return true;
      }
    }
    return false;
  }
  // Counts registrations, not distinct groups: adding a clause twice to one group gives 2. A
  // negative g counts over all groups.
  int clause_regs(const dpll::Clause* c, int g) {
    int n = 0;
    for (const auto& r : model.live()) {
      n += r.kind == ClsModel::Reg::CLAUSE && r.clause == c && (g < 0 || r.group == g);
    }
    return n;
  }
  bool pure_in(const Term_* t, const std::set<const Symbol*>& table) {
    for (const Symbol* s : uninterpreted_symbols(t)) {
      if (!table.count(s)) {
        return false;
      }
    }
    return true;
  }

  void check(const std::string& where) {
    SCOPED_TRACE(where);
    // An ASSERT, because it leaves check() at once: the loops below use the model's group indices
    // on the classifier, which makes sense only if both have the same number of groups.
    ASSERT_EQ(cl.num_groups(), static_cast<std::size_t>(model.groups));
    std::set<const Symbol*> a_syms, b_syms;
    std::vector<std::set<const Symbol*>> gsyms;
    for (int g = 0; g < model.groups; ++g) {
      gsyms.push_back(group_symbols(g));
      (model.A.count(g) ? a_syms : b_syms).insert(gsyms[g].begin(), gsyms[g].end());
    }
    for (dpll::Clause* c : clauses) {
      EXPECT_EQ(c->ref_count(), 1u + clause_regs(c, -1)) << "one reference per holding registration";
      // The sides aren't exclusive. A clause held by one group in A and one outside it belongs to
      // both, and each group not in A counts as B.
      bool of_a = false, of_b = false;
      for (int g = 0; g < model.groups; ++g) {
        const bool h = clause_regs(c, g) > 0;
        EXPECT_EQ(cl.has_clause(c, g), h) << g;
        (model.A.count(g) ? of_a : of_b) |= h;
      }
      EXPECT_EQ(cl.is_of_A(c), of_a);
      EXPECT_EQ(cl.is_of_B(c), of_b);
    }
    for (int v : vars) {
      // Temporary sides start off of_a and of_b but not any: a temporary colour gives a variable a
      // side without making has_atom() true.
      bool any = false, of_a = model.tmp_A.count(v), of_b = model.tmp_B.count(v);
      for (int g = 0; g < model.groups; ++g) {
        const bool h = held(v, g);
        EXPECT_EQ(cl.has_atom(v, g), h) << v << " in " << g;
        any |= h;
        (model.A.count(g) ? of_a : of_b) |= h;
      }
      EXPECT_EQ(cl.has_atom(v), any) << v;
      EXPECT_EQ(cl.atom_is_of_A(v), of_a) << v;
      EXPECT_EQ(cl.atom_is_of_B(v), of_b) << v;
    }
    for (const Term_* t : probes) {
      const bool ap = pure_in(t, a_syms), bp = pure_in(t, b_syms);
      EXPECT_EQ(cl.term_is_A_pure(t), ap) << t->to_str();
      EXPECT_EQ(cl.term_is_B_pure(t), bp) << t->to_str();
      EXPECT_EQ(cl.term_is_AB_mixed(t), !ap && !bp);
      // B purity is tested first, so a term pure on both sides gets 1. The numeral 7 therefore has
      // status 1, a term pure in A alone has 0, and one pure in neither has 2.
      EXPECT_EQ(cl.get_term_status(t), bp ? 1 : ap ? 0 : 2);
      std::vector<int> compatible;
      int rejected = 0;
      for (int g = 0; g < model.groups; ++g) {
        if (pure_in(t, gsyms[g])) {
          compatible.push_back(g);
        } else {
          ++rejected;
        }
      }
      EXPECT_EQ(cl.get_compatible_groups(t, false), compatible) << t->to_str();
      // Negative when the term has no engine variable; such a term can't be registered, so only
      // the count of rejecting groups decides whether it is mixed.
      const int v = engine->proxy_for_term(t);
      bool registered = false;
      for (int g = 0; g < model.groups; ++g) {
        registered |= v >= 0 && held(v, g);
      }
      // One rejecting group isn't enough. With three groups of which one fits the term, two reject
      // it and it is mixed, unless some group holds it as a registered atom.
      EXPECT_EQ(cl.term_is_mixed(t), !registered && rejected >= 2) << t->to_str();
      // Needs a single group in which both terms are pure; a separate fitting group for each
      // doesn't count.
      EXPECT_EQ(cl.are_compatible(t, probes[0], false), [&] {
        for (int g = 0; g < model.groups; ++g) {
          if (pure_in(t, gsyms[g]) && pure_in(probes[0], gsyms[g])) {
            return true;
          }
        }
        return false;
      }());
      // One call: each call refills the set the last one returned.
      const auto& symbols = cl.get_term_symbols(t);
      std::set<const Symbol*> got(symbols.begin(), symbols.end());
      EXPECT_EQ(got, all_symbols(t));
    }
    for (const Symbol* s : {f, p, cs[0]->get_symbol(), m.get_rat_plus_symbol()}) {
      const bool common = a_syms.count(s) && b_syms.count(s);
      // The side tables include interpreted symbols, so with true the plus symbol is common only
      // if registered atoms use it on both sides. With false, interpreted symbols are common
      // regardless.
      EXPECT_EQ(cl.symbol_is_common(s, true), common);
      EXPECT_EQ(cl.symbol_is_common(s, false), common || m.is_interpreted(s));
    }
  }

  void step(std::mt19937& rng) {
    // Takes a plain remainder of the generator's output. The C++ standard fixes the sequence of
    // mt19937, so a seed replays the same run everywhere, which the standard distributions don't
    // promise.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int op = pick(12);
    const bool inside = model.levels.size() > 1;
    auto record = [&](ClsModel::Reg r) { model.levels.back().push_back(r); };
    // Until a group exists, whatever was drawn becomes a new group, since pick(0) below would
    // divide by zero. Level 0 groups aren't noted in new_groups because no pop ever reaches that
    // level.
    if (op == 0 || model.groups == 0) {
      EXPECT_EQ(cl.new_group_index(), model.groups);
      if (inside) {
        model.new_groups.back().push_back(model.groups);
      }
      ++model.groups;
      check("new group");
      return;
    }
    const int g = pick(model.groups);
    const int v = vars[static_cast<std::size_t>(pick(static_cast<int>(vars.size())))];
    switch (op) {
      case 1:
      case 2: {
        cl.add_atom(v, g);
        record({ClsModel::Reg::ATOM, v, nullptr, g});
        EXPECT_FALSE(cl.symbols_built());
        check("add atom");
        break;
      }
      case 3: {
        dpll::Clause* c = clauses[static_cast<std::size_t>(pick(static_cast<int>(clauses.size())))];
        cl.set_current_group(g);
        // A group of -1 stands for the current group, so the clause lands in g, set one line
        // earlier.
        cl.add_clause(c, -1);
        record({ClsModel::Reg::CLAUSE, -1, c, g});
        EXPECT_FALSE(cl.symbols_built());
        check("add clause");
        break;
      }
      case 4: {
        const int other = vars[static_cast<std::size_t>(pick(static_cast<int>(vars.size())))];
        // Puts v in every group that holds other. The model must work this out from the state
        // before the classifier call; if no group holds other, nothing is registered.
        for (int h = 0; h < model.groups; ++h) {
          if (held(other, h)) {
            record({ClsModel::Reg::ATOM, v, nullptr, h});
          }
        }
        cl.add_atom_to_same_groups(v, other);
        check("same groups");
        break;
      }
      case 5:
        cl.push_backtrack_point();
        model.levels.emplace_back();
        model.new_groups.emplace_back();
        EXPECT_FALSE(cl.symbols_built());
        check("push");
        break;
      case 6:
      case 7:
        // The permanent level can't be popped, so outside a backtrack point this operation does
        // nothing.
        if (inside) {
          cl.pop_backtrack_point();
          model.pop();
          EXPECT_FALSE(cl.symbols_built());
          check("pop");
        }
        break;
      case 8: {
        std::vector<int> a;
        model.A.clear();
        for (int i = pick(4); i > 0; --i) {
          // Draws from -1 up to groups + 1, so some indices are invalid on purpose. With two
          // groups the range is -1 to 3, and only 0 and 1 enter the model's A.
          const int x = pick(model.groups + 3) - 1;
          a.push_back(x);
          if (x >= 0 && x < model.groups) {
            model.A.insert(x);
          }
        }
        // Setting the A groups also rebuilds the symbol sets, so the temporary sides vanish here
        // just as they do in an explicit build.
        cl.set_A_groups(a);
        model.tmp_A.clear();
        model.tmp_B.clear();
        EXPECT_TRUE(cl.symbols_built());
        check("set A groups");
        break;
      }
      case 9:
        cl.build_symbols_sets();
        model.tmp_A.clear();
        model.tmp_B.clear();
        check("build");
        break;
      case 10:
        if (pick(2)) {
          model.tmp_A.insert(v);
          cl.add_temporary_A_atom(v);
        } else {
          model.tmp_B.insert(v);
          cl.add_temporary_B_atom(v);
        }
        check("temporary");
        break;
      default:
        // The engine makes a new variable for every backtrack point.
        if (!cl.get_btpoint_atoms().count(v)) {
          cl.add_btpoint_atom(v);
          record({ClsModel::Reg::BTPOINT, v, nullptr, -1});
        }
        break;
    }
    std::set<int> bt;
    for (const auto& r : model.live()) {
      if (r.kind == ClsModel::Reg::BTPOINT) {
        bt.insert(r.var);
      }
    }
    EXPECT_EQ(std::set<int>(cl.get_btpoint_atoms().begin(), cl.get_btpoint_atoms().end()), bt);
  }
};

TEST(AtomClassifier, RandomRunsMatchTheLiveRegistrations) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    ClsRandomRun run;
    std::mt19937 rng(seed);
    // HasFailure() covers the whole test, so the first mismatch ends this run and also keeps the
    // later seeds from taking any step.
    for (int i = 0; i < 70 && !::testing::Test::HasFailure(); ++i) {
      run.step(rng);
    }
  }
}

struct ClsEdge : ClsTerms {
  itp::AtomClassifier cl{&m};
  ClsEdge() { cl.set_dpll(engine.get()); }
  // Takes positions in atoms, not engine variables, and makes both literals positive. The caller
  // owns the returned reference and must release it.
  dpll::Clause* clause(int a, int b) {
    return dpll::Clause_new(false, 0, {dpll::mk_lit(vars[a]), dpll::mk_lit(vars[b])}, false, false);
  }
};

TEST(AtomClassifier, ClauseSidesFrontiersAndPurity) {
  ClsEdge e;
  itp::AtomClassifier& cl = e.cl;
  EXPECT_TRUE(cl.term_is_A_pure(e.m.make_number(3))) << "a numeral is pure in an empty table";
  EXPECT_FALSE(cl.term_is_A_pure(e.cs[0]));
  EXPECT_FALSE(cl.term_is_mixed(e.cs[0])) << "no groups";
  dpll::Clause* c = e.clause(0, 1);
  cl.new_group_index();
  cl.new_group_index();
  cl.add_clause(c, 0);
  cl.add_clause(c, 1);
  cl.set_A_groups({0});
  EXPECT_TRUE(cl.is_of_A(c));
  EXPECT_TRUE(cl.is_of_B(c)) << "a clause of groups on both sides is of both";
  cl.set_frontier(-1);
  EXPECT_TRUE(cl.get_A_groups().empty());
  EXPECT_FALSE(cl.is_of_A(c));
  EXPECT_TRUE(cl.is_of_B(c));
  // A frontier of n puts groups 0 to n in A and creates those not yet there: the two groups grow
  // to six. A frontier of -1 leaves A empty.
  cl.set_frontier(5);
  EXPECT_EQ(cl.num_groups(), 6u);
  EXPECT_EQ(std::set<int>(cl.get_A_groups().begin(), cl.get_A_groups().end()), (std::set<int>{0, 1, 2, 3, 4, 5}));
  // Indices without a group are dropped, not created: of 1, 7 and -2, only 1 is among groups 0 to
  // 5.
  cl.set_A_groups({1, 7, -2});
  EXPECT_EQ(std::set<int>(cl.get_A_groups().begin(), cl.get_A_groups().end()), (std::set<int>{1}));

  // Three groups, a term over group-0 symbols only: rejected by two
  // groups, so mixed.
  itp::AtomClassifier three(&e.m);
  three.set_dpll(e.engine.get());
  for (int i = 0; i < 3; ++i) {
    three.new_group_index();
  }
  three.add_atom(e.vars[0], 0);  // p(c0)
  three.add_atom(e.vars[4], 1);  // c1 = f(c2)
  const Term_* pc0 = e.atoms[0];
  three.add_atom(e.vars[1], 0);  // c0 = f(c1)
  // p(f(c0)) fits group 0 only because the atom c0 = f(c1) brought f in beside p and c0. Group 1
  // lacks p and c0, and group 2 is empty, so two groups reject the term.
  const Term_* only0 = e.m.make_term(e.p, {e.m.make_term(e.f, {e.cs[0]})});
  EXPECT_EQ(three.get_compatible_groups(only0, false), (std::vector<int>{0}));
  EXPECT_TRUE(three.term_is_mixed(only0));
  EXPECT_FALSE(three.term_is_mixed(pc0)) << "a registered atom is never mixed";
  three.set_A_groups({0});
  EXPECT_EQ(three.get_term_status(pc0), 0);
  // Group 2 is on the B side, so p and c0 now occur on both sides and the status moves from 0 to
  // 1.
  three.add_atom(e.vars[0], 2);
  EXPECT_EQ(three.get_term_status(pc0), 1) << "pure on both sides: 1, answered from the groups before a rebuild";
  dpll::Clause_release(c);
}

TEST(AtomClassifier, MissingGroupsRaiseAndChangeNothing) {
  ClsEdge e;
  itp::AtomClassifier& cl = e.cl;
  dpll::Clause* c = e.clause(0, 2);
  // With -1 the current group is asked for, but none has been set, so each call must throw. The 12
  // is a plain variable number, and the clause message lists the variables of its literals.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { cl.add_atom(12, -1); }, "No interpolation group for atom: 12"},
      {[&] { cl.pre_add_atom(12, -1); }, "No interpolation group for atom: 12"},
      {[&] { cl.add_clause(c, -1); },
       "No interpolation group for clause: " + std::to_string(e.vars[0]) + " " + std::to_string(e.vars[2])},
  };
  for (const auto& [call, msg] : cases) {
    try {
      call();
      ADD_FAILURE() << "no error for " << msg;
    } catch (const itp::AtomClassifier::error& err) {
      EXPECT_EQ(err.get_msg(), msg);
    }
    // A refused call must leave no trace: no group created, no reference kept on the clause and no
    // atom recorded.
    EXPECT_EQ(cl.num_groups(), 0u);
    EXPECT_EQ(c->ref_count(), 1u);
    EXPECT_FALSE(cl.has_atom(12));
  }
  // Queries outside the range, whether by variable or by group, answer false instead of throwing.
  EXPECT_FALSE(cl.has_atom(-1));
  EXPECT_FALSE(cl.has_atom(-1, 0));
  EXPECT_FALSE(cl.has_atom(e.vars[0], 9));
  dpll::Clause_release(c);
}

TEST(AtomClassifier, PopTakesBackOnlyItsOwnRegistrations) {
  ClsEdge e;
  itp::AtomClassifier& cl = e.cl;
  dpll::Clause* c = e.clause(0, 1);
  cl.new_group_index();
  cl.add_atom(e.vars[0], 0);
  cl.add_clause(c, 0);
  cl.push_backtrack_point();
  EXPECT_EQ(cl.new_group_index(), 1);
  // Repeats registrations made before the point, so the pop has to undo the second copy and keep
  // the first.
  cl.add_atom(e.vars[0], 0);
  cl.add_clause(c, 0);
  cl.add_clause(c, 1);
  cl.add_atom(e.vars[2], 1);
  // One reference of the test plus three registrations, one outside the point and two inside. The
  // pop returns the inner two, which leaves 2.
  EXPECT_EQ(c->ref_count(), 4u);
  cl.pop_backtrack_point();
  EXPECT_TRUE(cl.has_atom(e.vars[0], 0)) << "registered before the point: kept";
  EXPECT_TRUE(cl.has_clause(c, 0));
  EXPECT_EQ(c->ref_count(), 2u);
  EXPECT_EQ(cl.num_groups(), 2u) << "the group made inside stays, empty";
  EXPECT_FALSE(cl.has_clause(c, 1));
  EXPECT_EQ(cl.get_compatible_groups(e.atoms[0], false), (std::vector<int>{0}));
  // Index 1 isn't handed out again, although the pop emptied its group.
  EXPECT_EQ(cl.new_group_index(), 2);

  // A pre-registered variable's registration inside a point is undone
  // whole by its pop.
  cl.set_current_group(0);
  cl.push_backtrack_point();
  cl.pre_add_atom(e.vars[5], -1);
  cl.add_atom(e.vars[5], -1);
  cl.pop_backtrack_point();
  EXPECT_FALSE(cl.has_atom(e.vars[5]));

  // gc frees the clauses only the groups hold.
  dpll::Clause* only_groups = e.clause(2, 3);
  cl.add_clause(only_groups, 0);
  cl.add_clause(only_groups, 2);
  // Gives up the test's reference, leaving the two held by groups 0 and 2. After gc the pointer
  // serves only as a lookup key and must not be dereferenced.
  dpll::Clause_release(only_groups);
  EXPECT_EQ(only_groups->ref_count(), 2u);
  cl.set_A_groups({0});
  cl.gc(true);
  EXPECT_FALSE(cl.symbols_built());
  EXPECT_FALSE(cl.has_clause(only_groups, 0));
  EXPECT_FALSE(cl.has_clause(only_groups, 2));
  EXPECT_TRUE(cl.has_clause(c, 0)) << "still held by its owner";
  EXPECT_TRUE(cl.atom_is_of_A(e.vars[0])) << "answered from the groups after gc";
  dpll::Clause_release(c);
}

TEST(AtomClassifier, DumpListsTheAIndicesAndTheGroupsAtoms) {
  ClsEdge e;
  itp::AtomClassifier& cl = e.cl;
  cl.new_group_index();
  cl.new_group_index();
  // Added as vars[3] then vars[1] but printed the other way round: the dump doesn't follow the
  // order of registration. An empty group still gets its line, and the trailing spaces are part of
  // the format.
  cl.add_atom(e.vars[3], 1);
  cl.add_atom(e.vars[1], 1);
  cl.set_A_groups({1});
  std::ostringstream out;
  cl.debug_dump(out);
  EXPECT_EQ(out.str(), "BEGIN CLASSIFIER DUMP\nA INDICES: 1 \nGROUPS:\n#0: \n#1: " + std::to_string(e.vars[1]) + " " +
                           std::to_string(e.vars[3]) + " \nEND CLASSIFIER DUMP\n");
}

}  // namespace
}  // namespace zolt
