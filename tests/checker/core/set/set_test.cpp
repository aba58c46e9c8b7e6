// Ordered node sets: the operations against an ordered-vector model on
// random sequences (frozen sets included), and the conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "checker/core/node/node_env_fixture.h"
#include "checker/core/set/set.h"
#include "teld_test_capture.h"
#define TELD_TEST_WRAP_NEW
#include "teld_test_alloc_limit.h"

namespace {

using Model = std::vector<std::intptr_t>;

Set_Element_t el(std::intptr_t v) { return reinterpret_cast<Set_Element_t>(v); }

Model members(Set_t s) {
  Model out;
  Set_Iterator_t it;
  SET_FOREACH(s, it) out.push_back(reinterpret_cast<std::intptr_t>(Set_GetMember(s, it)));
  return out;
}

Set_t make(const Model& v) {
  Set_t s = Set_MakeEmpty();
  for (auto x : v) s = Set_AddMember(s, el(x));
  return s;
}

bool has(const Model& m, std::intptr_t x) { return std::find(m.begin(), m.end(), x) != m.end(); }

class SetTest : public NodeEnvTest {
 protected:
  void SetUp() override {
    NodeEnvTest::SetUp();
    set_pkg_init(env);
  }
  void TearDown() override {
    set_pkg_quit(env);
    NodeEnvTest::TearDown();
  }
  std::vector<int> numbers(Set_t s) {
    std::vector<int> out;
    Set_Iterator_t it;
    SET_FOREACH(s, it) out.push_back(node_get_int(static_cast<node_ptr>(Set_GetMember(s, it))));
    return out;
  }
};

// Random changes on a set and on its model; every few steps the set is
// frozen and a copy taken, which must keep its members through the later
// changes of the working set.
TEST_F(SetTest, RandomOperationsFollowAnOrderedVectorModel) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 200; ++round) {
    Set_t s = Set_MakeEmpty();
    Model m;
    std::vector<std::pair<Set_t, Model>> snapshots;
    for (int step = 0; step < 30; ++step) {
      const std::intptr_t x = 1 + static_cast<std::intptr_t>(rng() % 8);
      Model other_m;
      for (int i = rng() % 4; i > 0; --i) {
        const std::intptr_t y = 1 + static_cast<std::intptr_t>(rng() % 8);
        if (!has(other_m, y)) other_m.push_back(y);
      }
      Set_t other = make(other_m);
      switch (rng() % 6) {
        case 0:
          s = Set_AddMember(s, el(x));
          if (!has(m, x)) m.push_back(x);
          break;
        case 1:
          s = Set_RemoveMember(s, el(x));
          m.erase(std::remove(m.begin(), m.end(), x), m.end());
          break;
        case 2:
          s = Set_Union(s, other);
          for (auto y : other_m)
            if (!has(m, y)) m.push_back(y);
          break;
        case 3:
          s = Set_Difference(s, other);
          m.erase(std::remove_if(m.begin(), m.end(), [&](auto y) { return has(other_m, y); }), m.end());
          break;
        case 4:
          s = Set_Intersection(s, other);
          m.erase(std::remove_if(m.begin(), m.end(), [&](auto y) { return !has(other_m, y); }), m.end());
          break;
        case 5:
          s = Set_Freeze(s);
          snapshots.emplace_back(Set_Copy(s), m);
          break;
      }
      ASSERT_EQ(members(s), m);
      ASSERT_EQ(s == nullptr, m.empty()) << "an emptied set is the null set";
      EXPECT_EQ(Set_GiveCardinality(s), static_cast<int>(m.size()));
      EXPECT_EQ(Set_IsMember(s, el(x)), has(m, x));
      EXPECT_EQ(Set_Contains(s, other), std::all_of(other_m.begin(), other_m.end(), [&](auto y) { return has(m, y); }));
      EXPECT_EQ(Set_Intersects(s, other),
                std::any_of(other_m.begin(), other_m.end(), [&](auto y) { return has(m, y); }));
      EXPECT_EQ(Set_Equals(s, other), Set_Contains(s, other) && m.size() == other_m.size());
      Set_ReleaseSet(other);
    }
    for (auto& [snap, snap_m] : snapshots) {
      EXPECT_EQ(members(snap), snap_m);
      Set_ReleaseSet(snap);
    }
    Set_ReleaseSet(s);
  }
}

TEST_F(SetTest, FrozenSetsAreCopiedOnFirstChange) {
  Set_t s = Set_Freeze(make({1, 2}));
  Set_t t = Set_Copy(s);
  EXPECT_EQ(t, s);
  EXPECT_TRUE(Set_IsFrozen(t));
  Set_t u = Set_AddMember(t, el(3));
  EXPECT_NE(u, s);
  EXPECT_FALSE(Set_IsFrozen(u));
  EXPECT_EQ(members(s), (Model{1, 2}));
  EXPECT_EQ(members(u), (Model{1, 2, 3}));
  // s holds one share again: one release frees it (the sanitizer sees a
  // leak or a double free otherwise)
  Set_ReleaseSet(s);
  Set_ReleaseSet(u);

  // unchanged results keep the frozen set itself
  s = Set_Freeze(make({1, 2}));
  EXPECT_EQ(Set_AddMember(s, el(1)), s);
  EXPECT_EQ(Set_RemoveMember(s, el(7)), s);
  // the only member of a frozen set shared twice: the other holder keeps it
  Set_t one = Set_Freeze(Set_MakeSingleton(el(5)));
  Set_t held = Set_Copy(one);
  EXPECT_EQ(Set_RemoveMember(one, el(5)), nullptr);
  EXPECT_EQ(members(held), (Model{5}));
  Set_ReleaseSet(held);
  Set_ReleaseSet(s);
}

TEST_F(SetTest, OperationsKeepTheFirstArgumentsOrder) {
  struct Case {
    const char* what;
    Model a, b, want;
    Set_t (*fn)(Set_t, Set_t);
  };
  const Case cases[] = {
      {"intersection", {1, 2, 3}, {3, 1}, {1, 3}, Set_Intersection},
      {"union", {1, 2}, {3, 2}, {1, 2, 3}, Set_Union},
      {"union with empty", {}, {2, 1}, {2, 1}, Set_Union},
      {"difference", {4, 1, 2, 3}, {2, 9}, {4, 1, 3}, Set_Difference},
      {"intersection with empty", {1}, {}, {}, Set_Intersection},
  };
  for (const Case& c : cases) {
    Set_t b = make(c.b);
    Set_t r = c.fn(make(c.a), b);
    EXPECT_EQ(members(r), c.want) << c.what;
    EXPECT_EQ(members(b), c.b) << c.what << ": the second argument is only read";
    Set_ReleaseSet(r);
    Set_ReleaseSet(b);
  }
  Set_t ab = make({1, 2}), ba = make({2, 1});
  EXPECT_TRUE(Set_Equals(ab, ba));
  EXPECT_FALSE(Set_IsSingleton(ab));
  Set_t rest = Set_GetRest(ab, Set_GetNextIter(Set_GetFirstIter(ab)));
  EXPECT_EQ(members(rest), (Model{2}));
  EXPECT_TRUE(Set_IsSingleton(rest));
  // a set of sets releases its members with it
  Set_t sets = Set_AddMember(Set_MakeSingleton(rest), ab);
  Set_ReleaseSetOfSet(sets);
  Set_ReleaseSet(ba);
}

// Unions of frozen sets, as a dependency cache makes them for the gates of
// a circuit: each gate's set is the union of two earlier ones (a share of
// each), left pending until asked; members, order and shares must be those
// of the eager union, whether the members are asked at once, late or never.
TEST_F(SetTest, PendingUnionsOfSharedSetsFollowTheModel) {
  std::mt19937 rng(977);
  for (int round = 0; round < 20; ++round) {
    std::vector<Set_t> gates;
    std::vector<Model> models;
    for (std::intptr_t v = 1; v <= 6; ++v) {
      gates.push_back(Set_Freeze(Set_MakeSingleton(el(v))));
      models.push_back({v});
    }
    for (int g = 0; g < 60; ++g) {
      const std::size_t a = rng() % gates.size(), b = rng() % gates.size();
      Set_t u = Set_Union(Set_Copy(gates[a]), gates[b]);
      Model m = models[a];
      for (auto y : models[b])
        if (!has(m, y)) m.push_back(y);
      if (rng() % 3 == 0) {
        // a third part on a set still pending and not shared
        const std::size_t c = rng() % gates.size();
        u = Set_Union(u, gates[c]);
        for (auto y : models[c])
          if (!has(m, y)) m.push_back(y);
      }
      if (rng() % 5 == 0) {
        ASSERT_EQ(members(u), m);
      }
      gates.push_back(Set_Freeze(u));
      models.push_back(m);
    }
    for (std::size_t i = gates.size(); i-- > 0;) {
      if (i % 2 == 0) {
        EXPECT_EQ(members(gates[i]), models[i]);
        EXPECT_EQ(Set_GiveCardinality(gates[i]), static_cast<int>(models[i].size()));
      }
      // a change of a pending frozen set leaves the shared one as it was
      Set_t changed = Set_AddMember(Set_Copy(gates[i]), el(99));
      Model want = models[i];
      want.push_back(99);
      EXPECT_EQ(members(changed), want);
      Set_ReleaseSet(changed);
    }
    for (Set_t s : gates) Set_ReleaseSet(s);
  }

  // A pending set not shared takes part after part, more than its record
  // holds, one of them twice; every walk starts with no part met.
  std::vector<Set_t> parts;
  for (std::intptr_t v = 1; v <= 9; ++v) parts.push_back(Set_Freeze(make({v, v + 1})));
  Model whole{1, 2, 3};
  Set_t many = Set_Union(Set_Copy(parts[0]), parts[1]);
  for (std::size_t i = 2; i < parts.size(); ++i) {
    many = Set_Union(many, parts[i]);
    whole.push_back(static_cast<std::intptr_t>(i) + 2);
  }
  many = Set_Union(many, parts[3]);
  Set_t again = Set_Union(Set_Copy(parts[2]), parts[8]);
  EXPECT_EQ(members(many), whole);
  EXPECT_EQ(members(again), (Model{3, 4, 9, 10}));
  Set_ReleaseSet(many);
  Set_ReleaseSet(again);
  for (Set_t s : parts) Set_ReleaseSet(s);

  // A chain as long as a large circuit's: made, asked and released without
  // a recursion as deep as the chain.
  Set_t chain = Set_Freeze(Set_MakeSingleton(el(1)));
  for (std::intptr_t i = 2; i <= 200000; ++i) {
    Set_t one = Set_MakeSingleton(el(i % 1000 + 1));
    chain = Set_Freeze(Set_Union(chain, one));
    Set_ReleaseSet(one);
  }
  Set_t copy = Set_Copy(chain);
  EXPECT_FALSE(Set_IsEmpty(chain));
  EXPECT_EQ(Set_GiveCardinality(chain), 1000);
  Set_ReleaseSet(chain);
  Set_ReleaseSet(copy);
  Set_t unasked = Set_Freeze(Set_MakeSingleton(el(1)));
  for (std::intptr_t i = 2; i <= 200000; ++i) {
    Set_t one = Set_MakeSingleton(el(i));
    unasked = Set_Freeze(Set_Union(unasked, one));
    Set_ReleaseSet(one);
  }
  Set_ReleaseSet(unasked);
}

// Releasing allocates nothing: a command abandoned for lack of memory frees
// its sets on the way out, shared parts and a chain of pending unions as
// deep as a large circuit's included.
TEST_F(SetTest, ReleasingTakesNoMemory) {
  Set_t shared = Set_Freeze(make({1, 2, 3}));
  Set_t four = Set_Freeze(Set_MakeSingleton(el(4)));
  Set_t chain = Set_Freeze(Set_Union(Set_Copy(shared), four));
  for (std::intptr_t i = 5; i <= 20000; ++i) {
    Set_t one = Set_MakeSingleton(el(i));
    chain = Set_Freeze(Set_Union(chain, one));
    Set_ReleaseSet(one);
  }
  Set_t other = Set_Union(Set_Copy(shared), chain);
  g_allocation_limit = 0;
  Set_ReleaseSet(chain);
  Set_ReleaseSet(other);
  Set_ReleaseSet(shared);
  Set_ReleaseSet(four);
  g_allocation_limit = SIZE_MAX;
  Set_t after = make({7});
  EXPECT_EQ(members(after), Model{7});
  Set_ReleaseSet(after);
}

// A member batch answers sets whose pending parts overlap with each member
// once, also when its bound makes it fall back to the sets' lists; the parts
// it has read stay valid when their owners let them go and new sets take
// their place; a chain as long as a large circuit's is read without a
// recursion as deep as it.
TEST_F(SetTest, MemberBatchAnswersEachMemberOnce) {
  // Each element keeps the number it was first given, numbers from 0 on.
  std::map<std::intptr_t, std::size_t> number_of;
  struct Seen {
    Model members;
    std::map<std::intptr_t, std::size_t>* numbers;
    bool consistent = true;
    std::vector<std::size_t> order;  // the numbers as given
  };
  // The members as foreach gives them; the bits of a set read through its
  // parts name the same members, which foreach gives in increasing number.
  auto batch_members = [&](SetMemberBatch_ptr batch, Set_t s) {
    Seen seen{{}, &number_of, true, {}};
    SetMemberBatch_foreach(
        batch, s,
        [](Set_Element_t e, std::size_t number, void* arg) {
          Seen* seen = static_cast<Seen*>(arg);
          const auto v = reinterpret_cast<std::intptr_t>(e);
          seen->members.push_back(v);
          seen->order.push_back(number);
          auto [it, fresh] = seen->numbers->emplace(v, number);
          seen->consistent = seen->consistent && it->second == number && number < 4000;
        },
        &seen);
    EXPECT_TRUE(seen.consistent);
    std::sort(seen.members.begin(), seen.members.end());
    std::vector<std::uint64_t> bits;
    if (SetMemberBatch_bits(batch, s, &bits)) {
      Model from_bits;
      for (std::size_t w = 0; w < bits.size(); ++w) {
        for (std::uint64_t x = bits[w]; x != 0; x &= x - 1) {
          const std::size_t n = w * 64 + static_cast<std::size_t>(__builtin_ctzll(x));
          from_bits.push_back(reinterpret_cast<std::intptr_t>(SetMemberBatch_member(batch, n)));
        }
      }
      std::sort(from_bits.begin(), from_bits.end());
      EXPECT_EQ(from_bits, seen.members);
      EXPECT_TRUE(std::is_sorted(seen.order.begin(), seen.order.end()));
    } else {
      EXPECT_TRUE(bits.empty());
    }
    return seen.members;
  };
  auto sorted = [](Model m) {
    std::sort(m.begin(), m.end());
    return m;
  };
  // a batch bounded to a few words answers through the sets' own lists
  for (const std::size_t bound : {std::size_t(1) << 24, std::size_t(8)}) {
    std::mt19937 rng(5150);
    SetMemberBatch_ptr batch = SetMemberBatch_create(bound);
    std::vector<Set_t> gates;
    std::vector<Model> models;
    for (std::intptr_t v = 1; v <= 80; ++v) {
      gates.push_back(Set_Freeze(v % 7 == 0 ? make({v, v + 100}) : Set_MakeSingleton(el(v))));
      models.push_back(v % 7 == 0 ? Model{v, v + 100} : Model{v});
    }
    for (int g = 0; g < 400; ++g) {
      const std::size_t a = rng() % gates.size(), b = rng() % gates.size(), c = rng() % gates.size();
      Set_t u = Set_Union(Set_Union(Set_Copy(gates[a]), gates[b]), gates[c]);
      Model m = models[a];
      for (const Model* other : {&models[b], &models[c]}) {
        for (auto y : *other)
          if (!has(m, y)) m.push_back(y);
      }
      // asked while still pending and not frozen, then frozen and kept
      ASSERT_EQ(batch_members(batch, u), sorted(m));
      gates.push_back(Set_Freeze(u));
      models.push_back(m);
      if (g % 50 == 49) {
        // owners drop half the gates the batch has read; new sets come
        const std::size_t n = gates.size();
        for (std::size_t i = 0; i < n; i += 2) {
          Set_ReleaseSet(gates[i]);
          gates[i] = Set_Freeze(Set_Union(Set_Copy(gates[(i + 1) % n]), gates[(i + 3) % n]));
          Model mm = models[(i + 1) % n];
          for (auto y : models[(i + 3) % n])
            if (!has(mm, y)) mm.push_back(y);
          models[i] = mm;
        }
      }
    }
    for (std::size_t i = 0; i < gates.size(); ++i) {
      ASSERT_EQ(batch_members(batch, gates[i]), sorted(models[i])) << i;
    }
    EXPECT_EQ(batch_members(batch, Set_MakeEmpty()), Model{});
    Set_t plain = make({5, 3, 4});
    EXPECT_EQ(batch_members(batch, plain), (Model{3, 4, 5}));
    Set_ReleaseSet(plain);
    for (Set_t s : gates) Set_ReleaseSet(s);
    SetMemberBatch_destroy(batch);
  }

  number_of.clear();
  SetMemberBatch_ptr batch = SetMemberBatch_create();
  Set_t chain = Set_Freeze(Set_MakeSingleton(el(1)));
  for (std::intptr_t i = 2; i <= 200000; ++i) {
    Set_t one = Set_MakeSingleton(el(i % 1000 + 1));
    chain = Set_Freeze(Set_Union(chain, one));
    Set_ReleaseSet(one);
  }
  Set_t last = Set_Freeze(Set_MakeSingleton(el(5000)));
  Set_t top = Set_Union(Set_Copy(chain), last);
  EXPECT_EQ(batch_members(batch, top).size(), 1001u);
  Set_ReleaseSet(last);
  Set_ReleaseSet(chain);
  Set_ReleaseSet(top);
  SetMemberBatch_destroy(batch);
}

TEST_F(SetTest, MakeFromUnionExpandsRanges) {
  auto range = [&](int lo, int hi) { return op(TWODOTS, num(lo), num(hi)); };
  Set_t s = Set_MakeFromUnion(nodes, op(UNION, range(1, 3), num(7)));
  EXPECT_EQ(numbers(s), (std::vector<int>{1, 2, 3, 7}));
  Set_ReleaseSet(s);
  EXPECT_EQ(Set_MakeFromUnion(nodes, range(3, 1)), nullptr);
  // a range ending at the largest integer ends there
  s = Set_MakeFromUnion(nodes, range(INT_MAX - 2, INT_MAX));
  EXPECT_EQ(numbers(s), (std::vector<int>{INT_MAX - 2, INT_MAX - 1, INT_MAX}));
  Set_ReleaseSet(s);
  s = Set_MakeFromUnion(nodes, range(INT_MAX, INT_MAX));
  EXPECT_EQ(numbers(s), (std::vector<int>{INT_MAX}));
  Set_ReleaseSet(s);
  // duplicates of a cons list are dropped
  node_ptr list = NodeMgr_cons(nodes, num(2), NodeMgr_cons(nodes, num(1), NodeMgr_cons(nodes, num(2), Nil)));
  s = Set_Make(list);
  EXPECT_EQ(numbers(s), (std::vector<int>{2, 1}));
  Set_ReleaseSet(s);
  free_list(nodes, list);
}

TEST_F(SetTest, ConversionsAndPrinting) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  Set_t s = Set_AddMember(Set_AddMember(Set_MakeSingleton(a), b), c);

  node_ptr list = Set_Set2Node(s, nodes);
  ASSERT_EQ(llength(list), 3);
  EXPECT_EQ(car(list), c);
  EXPECT_EQ(car(cdr(cdr(list))), a);
  free_list(nodes, list);

  EXPECT_EQ(Set_Set2Union(s, nodes), op(UNION, c, op(UNION, b, a)));
  Set_t one = Set_MakeSingleton(a);
  EXPECT_EQ(Set_Set2Union(one, nodes), a);
  EXPECT_EQ(Set_Set2Union(nullptr, nodes), Nil);

  EXPECT_EQ(NodeList_get_length(Set_Set2List(s)), 3);
  EXPECT_TRUE(NodeList_is_empty(Set_Set2List(nullptr)));
  EXPECT_EQ(Set_Set2List(nullptr), Set_Set2List(Set_MakeEmpty())) << "one shared empty list";

  EXPECT_EQ(teld_written_text([&](std::FILE* f) {
              Set_PrintSet(wff(), f, s, nullptr, nullptr);
              Set_PrintSet(wff(), f, nullptr, nullptr, nullptr);
            }),
            "{a, b, c}{}");
  Set_ReleaseSet(one);
  Set_ReleaseSet(s);
}

TEST_F(SetTest, SharedEmptyListLivesUntilTheLastEnvironmentQuits) {
  MarvoEnv_ptr other = MarvoEnv_create();
  set_pkg_init(other);
  NodeList_ptr empty = Set_Set2List(nullptr);
  set_pkg_quit(other);
  EXPECT_EQ(Set_Set2List(nullptr), empty);
  EXPECT_TRUE(NodeList_is_empty(empty));
  MarvoEnv_destroy(other);
}

}  // namespace
