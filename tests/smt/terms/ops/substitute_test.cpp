#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zolt {
namespace {

class Substitute : public ::testing::Test {
 protected:
  const Type* fun(std::initializer_list<const Type*> comps) {
    std::vector<const Type*> v{m.get_type_universe()->get_application_type()};
    v.insert(v.end(), comps);
    return m.get_type_universe()->make_type(v);
  }
  const Term_* app(const Symbol* s, TermManager::TermList args) { return m.make_uninterpreted_function(s, args); }
  bool marks_clear() {
    return std::none_of(marks.begin(), marks.end(), [](bool b) { return b; });
  }

  TermManager m;
  const Type* I = m.get_int_type();
  const Type* R = m.get_real_type();
  const Term_* x = m.make_constant(m.make_symbol("x", I));
  const Term_* y = m.make_constant(m.make_symbol("y", I));
  const Term_* r = m.make_constant(m.make_symbol("r", R));
  const Symbol* f = m.make_symbol("f", fun({I, I, I}));
  const Symbol* g = m.make_symbol("g", fun({I, I}));
  TermManager::TermMap map;
  std::vector<bool> marks;
};

TEST_F(Substitute, SwapIsSimultaneous) {
  const Term_* fxy = app(f, {x, y});
  map[x] = y;
  map[y] = x;
  EXPECT_EQ(m.substitute(fxy, map, marks, true), app(f, {y, x}));
  EXPECT_TRUE(marks_clear());

  // Keys inside a value are left alone: {x -> g(x)} on g(x) is g(g(x)).
  TermManager::TermMap once;
  once[x] = app(g, {x});
  EXPECT_EQ(m.substitute(app(g, {x}), once, marks, false), app(g, {app(g, {x})}));

  // Shared subterms are rebuilt once and the same image is used at both places.
  const Term_* gx = app(g, {x});
  EXPECT_EQ(m.substitute(app(f, {gx, gx}), {x}, {y}), app(f, {app(g, {y}), app(g, {y})}));
}

TEST_F(Substitute, EmptyMapRebuildsAndMemoisesEverySubterm) {
  const Term_* t = app(f, {app(g, {x}), y});
  EXPECT_EQ(m.substitute(t, map, marks, false), t);
  EXPECT_EQ(map.size(), 4u);
  for (const Term_* u : {t, app(g, {x}), x, y}) {
    EXPECT_EQ(map[u], u);
  }
  // A key at the top is not descended into.
  TermManager::TermMap top;
  top[t] = x;
  EXPECT_EQ(m.substitute(t, top, marks, false), x);
  EXPECT_EQ(top.size(), 1u);
}

TEST_F(Substitute, RangeAndVectorForms) {
  const Term_* t = app(f, {x, y});
  TermManager::TermList from{x, y, x};
  TermManager::TermList to{y, x};
  // The range form stops at the shorter range.
  EXPECT_EQ(m.substitute(t, from.begin(), from.end(), to.begin(), to.end()), app(f, {y, x}));
  try {
    m.substitute(t, from, to);
    FAIL() << "no error";
  } catch (const TermManager::error& e) {
    EXPECT_STREQ(e.what(), "Incompatible arguments to substitute");
  }
  EXPECT_THROW(m.substitute(t, from, to, map, marks), TermManager::error);
  EXPECT_EQ(map.size(), 0u);

  // A later pair wins over an earlier one with the same key.
  TermManager::TermList twice{x, x};
  TermManager::TermList values{y, m.make_number(3)};
  EXPECT_EQ(m.substitute(t, twice.begin(), twice.end(), values.begin(), values.end()), app(f, {m.make_number(3), y}));
}

TEST_F(Substitute, TypeCheckedPairsAndCleanStateAfterErrors) {
  const Symbol* h = m.make_symbol("h", fun({R, I}));
  const Term_* hr = app(h, {r});
  // An Int for a Real is fine, a Real for an Int is not.
  EXPECT_EQ(m.substitute(hr, {r}, {x}), app(h, {x}));
  try {
    m.substitute(app(g, {x}), {x}, {r});
    FAIL() << "no error";
  } catch (const TermManager::error& e) {
    EXPECT_STREQ(e.what(), "substitution between terms of incompatible types");
  }
  EXPECT_TRUE(m.typecheck_enabled());

  // The map form checks every entry when asked to, before touching anything.
  map[x] = r;
  EXPECT_THROW(m.substitute(app(g, {x}), map, marks, true), TermManager::error);
  EXPECT_EQ(map.size(), 1u);

  // Without the check the pair passes, and the rebuilt term is not checked
  // either; the switch comes back afterwards.
  EXPECT_EQ(m.substitute(app(g, {x}), map, marks, false)->get_child(0), r);
  EXPECT_TRUE(m.typecheck_enabled());
  EXPECT_TRUE(marks_clear());

  // A failure while rebuilding leaves the marks clear and the switch back.
  struct Refuser : TermSimplifier {
    const Symbol* refused;
    const Term_* operator()(const Symbol* s, const std::vector<const Term_*>&) override {
      if (s == refused) {
        throw TermManager::error("refused");
      }
      return nullptr;
    }
  } refuser;
  refuser.refused = f;
  const Term_* deep = app(f, {app(g, {app(g, {y})}), app(g, {x})});
  {
    TermManager::SimplifierSwitch with(m, &refuser);
    TermManager::SimplifySwitch on(m, true);
    TermManager::TermMap some;
    some[y] = x;
    EXPECT_THROW(m.substitute(deep, some, marks, true), TermManager::error);
    // The images made before the failure stay in the map.
    EXPECT_EQ(some[app(g, {y})], app(g, {x}));
  }
  EXPECT_TRUE(marks_clear());
  EXPECT_TRUE(m.typecheck_enabled());
  {
    TermManager::TypecheckSwitch off(m, false);
    EXPECT_THROW(m.substitute(deep, {x, y}, {y}), TermManager::error);
    EXPECT_FALSE(m.typecheck_enabled());
  }
  // The next call with the same vector sees every term afresh.
  TermManager::TermMap fresh;
  fresh[y] = x;
  EXPECT_EQ(m.substitute(deep, fresh, marks, true), app(f, {app(g, {app(g, {x})}), app(g, {x})}));
  EXPECT_TRUE(marks_clear());
}

TEST_F(Substitute, BinderIsNeverReplaced) {
  const Term_* v = m.make_fresh_variable(I);
  const Term_* body = m.make_leq(v, y);
  const Term_* all = m.make_forall(v, body);

  // Free occurrences below the quantifier are replaced.
  EXPECT_EQ(m.substitute(all, {y}, {x}), m.make_forall(v, m.make_leq(v, x)));

  // A key that is the bound variable leaves the binder alone: the result is
  // still a quantifier over a variable.
  const Term_* out = m.substitute(all, {v}, {m.make_number(3)});
  EXPECT_TRUE(m.is_forall(out->get_symbol()));
  EXPECT_EQ(out->get_child(0), v);
  EXPECT_TRUE(m.is_variable(out->get_child(0)->get_symbol()));
}

}  // namespace
}  // namespace zolt
