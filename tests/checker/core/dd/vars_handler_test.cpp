// Blocks of variable levels: reservation, sharing, nesting, release,
// dissolution and levels that follow reordering; and a randomized run
// against a plain model of the expected ranges.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bdd/mtr.h"
#include "checker/core/dd/VarsHandler.h"
#include "dd_fixture.h"
#include "teld_test_capture.h"

namespace {

class VarsHandlerTest : public DdTest {
 protected:
  void SetUp() override {
    DdTest::SetUp();
    vh = VARS_HANDLER(MarvoEnv_get_value(env, ENV_DD_VARS_HANDLER));
  }
  std::string printed() {
    return teld_written_text([&](std::FILE* f) { VarsHandler_print(vh, f); });
  }
  BdxManager* mgr() { return DDMgr_get_dd_manager(dd); }
  // The fixed group of the tree over exactly these levels, or null (the
  // whole tree is searched: an imposed order leaves siblings unsorted).
  MtrNode* block(int first, int size) {
    MtrNode* tree = Bdx_ReadTree(mgr());
    return tree == nullptr ? nullptr : find_fixed(tree->child, first, size);
  }
  static MtrNode* find_fixed(MtrNode* node, int first, int size) {
    for (; node != nullptr; node = node->younger) {
      if (Mtr_Test(node, MTR_FIXED) && static_cast<int>(node->low) == first && static_cast<int>(node->size) == size) {
        return node;
      }
      if (MtrNode* inner = find_fixed(node->child, first, size)) return inner;
    }
    return nullptr;
  }

  VarsHandler_ptr vh = nullptr;
};

TEST_F(VarsHandlerTest, FirstBlockLeavesIndexZeroOut) {
  int level = -1;
  GroupInfo_ptr h = VarsHandler_reserve_group(vh, -1, 3, 1, false, &level);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(dd_get_size(dd), 4);
  EXPECT_EQ(GroupInfo_get_first_level(h), 1);
  EXPECT_EQ(GroupInfo_get_last_level(h), 3);
  EXPECT_NE(block(1, 3), nullptr);
  EXPECT_EQ(printed(), "P 1-3 idx:1 chunk:1 (1 users: 0)\n");
  // A negative level always asks for new variables after the last one.
  GroupInfo_ptr h2 = VarsHandler_reserve_group(vh, -1, 2, 2, false, &level);
  EXPECT_EQ(level, 4);
  EXPECT_EQ(dd_get_size(dd), 6);
  EXPECT_TRUE(VarsHandler_release_group(vh, h));
  EXPECT_EQ(block(1, 3), nullptr);
  EXPECT_TRUE(VarsHandler_release_group(vh, h2));
  EXPECT_EQ(printed(), "");
}

TEST_F(VarsHandlerTest, SharingAndNesting) {
  int level = -1;
  GroupInfo_ptr a = VarsHandler_reserve_group(vh, -1, 6, 1, true, &level);
  GroupInfo_ptr b = VarsHandler_reserve_group(vh, 1, 6, 1, true, &level);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(printed(), "P 1-6 idx:1 chunk:1 (2 users: 0 1)\n");
  // Inside with the same chunk: a logical block nested in it.
  GroupInfo_ptr c = VarsHandler_reserve_group(vh, 2, 2, 1, true, &level);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(printed(), "P 1-6 idx:1 chunk:1 (2 users: 0 1)\n  L 2-3 idx:2 chunk:1 (1 users: 2)\n");
  EXPECT_TRUE(VarsHandler_can_group(vh, 4, 2, 1));
  EXPECT_FALSE(VarsHandler_can_group(vh, 4, 2, 2));  // another chunk
  EXPECT_FALSE(VarsHandler_can_group(vh, 5, 4, 1));  // crosses the boundary
  EXPECT_FALSE(VarsHandler_can_group(vh, 3, 2, 1));  // would cut the nested block
  EXPECT_TRUE(VarsHandler_can_group(vh, 2, 1, 1));   // inside the nested block
  // The block goes with its last user only; the nested one then stands
  // alone, with a block of its own so that reordering keeps it together.
  EXPECT_FALSE(VarsHandler_release_group(vh, a));
  EXPECT_NE(block(1, 6), nullptr);
  EXPECT_TRUE(VarsHandler_release_group(vh, b));
  EXPECT_EQ(block(1, 6), nullptr);
  EXPECT_EQ(printed(), "P 2-3 idx:2 chunk:1 (1 users: 2)\n");
  EXPECT_NE(block(2, 2), nullptr);
  EXPECT_TRUE(VarsHandler_release_group(vh, c));
  EXPECT_TRUE(VarsHandler_can_group(vh, 1, 3, 2));
}

TEST_F(VarsHandlerTest, DissolvingANestedBlockKeepsTheTreeWhole) {
  int level = -1;
  GroupInfo_ptr outer = VarsHandler_reserve_group(vh, -1, 8, 1, true, &level);
  GroupInfo_ptr left = VarsHandler_reserve_group(vh, 1, 3, 1, true, &level);
  GroupInfo_ptr right = VarsHandler_reserve_group(vh, 5, 3, 1, true, &level);
  GroupInfo_ptr deep = VarsHandler_reserve_group(vh, 5, 2, 1, true, &level);
  VarsHandler_dissolve_group(vh, deep);
  // The enclosing blocks were dissolved level by level; the sibling kept a
  // block of its own, and the enclosing handles are no longer valid.
  EXPECT_EQ(GroupInfo_get_first_level(outer), -1);
  EXPECT_EQ(GroupInfo_get_first_level(right), -1);
  EXPECT_EQ(printed(), "P 1-3 idx:1 chunk:1 (1 users: 1)\n");
  EXPECT_NE(block(1, 3), nullptr);
  EXPECT_EQ(block(1, 8), nullptr);
  // Handles whose block is gone are only freed.
  EXPECT_FALSE(VarsHandler_release_group(vh, outer));
  VarsHandler_dissolve_group(vh, right);
  EXPECT_EQ(printed(), "P 1-3 idx:1 chunk:1 (1 users: 1)\n");
  EXPECT_TRUE(VarsHandler_release_group(vh, left));
}

TEST_F(VarsHandlerTest, LevelsFollowTheOrder) {
  int level = -1;
  GroupInfo_ptr a = VarsHandler_reserve_group(vh, -1, 2, 2, false, &level);
  GroupInfo_ptr b = VarsHandler_reserve_group(vh, -1, 2, 2, false, &level);
  EXPECT_EQ(level, 3);
  // Swap the two blocks: 0 | 3 4 | 1 2.
  int order[] = {0, 3, 4, 1, 2};
  ASSERT_EQ(dd_set_order(dd, order), 1);
  VarsHandler_update_levels(vh);
  EXPECT_EQ(GroupInfo_get_first_level(a), 3);
  EXPECT_EQ(GroupInfo_get_first_level(b), 1);
  EXPECT_EQ(printed(), "P 1-2 idx:3 chunk:2 (1 users: 1)\nP 3-4 idx:1 chunk:2 (1 users: 0)\n");
  EXPECT_NE(block(1, 2), nullptr);
  VarsHandler_release_group(vh, a);
  VarsHandler_release_group(vh, b);
  EXPECT_EQ(printed(), "");
}

// The groups as printed, read back as a tree: the plain, linear reading of
// where a range stands and where a new block goes, to hold the handler's
// answers against.
struct PrintedGroup {
  int first = 0, last = 0, chunk = 0;
  std::vector<PrintedGroup> nested;
};

std::vector<PrintedGroup> read_groups(const std::string& text) {
  std::vector<PrintedGroup> top;
  std::vector<std::vector<PrintedGroup>*> at_depth{&top};
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t depth = line.find_first_not_of(' ') / 2;
    PrintedGroup g;
    char kind = 0;
    int index = 0;
    std::sscanf(line.c_str() + 2 * depth, "%c %d-%d idx:%d chunk:%d", &kind, &g.first, &g.last, &index, &g.chunk);
    at_depth.resize(depth + 1);
    at_depth[depth]->push_back(g);
    at_depth.push_back(&at_depth[depth]->back().nested);
  }
  return top;
}

enum class Standing { kExact, kDisjoint, kCrossing, kDifferentChunk, kInside };

// Where first..last with chunk stands: the first group of the list that is
// not disjoint from it decides; *exact_first is an exact group's level.
Standing standing(const std::vector<PrintedGroup>& list, int first, int last, int chunk, int* exact_first) {
  for (const PrintedGroup& top : list) {
    const PrintedGroup* g = &top;
    for (;;) {
      if (first == g->first && last == g->last && chunk == g->chunk) {
        *exact_first = g->first;
        return Standing::kExact;
      }
      if (last < g->first || first > g->last) break;
      if (first < g->first || last > g->last) return Standing::kCrossing;
      if (chunk != g->chunk) return Standing::kDifferentChunk;
      const PrintedGroup* deeper = nullptr;
      for (const PrintedGroup& n : g->nested) {
        if (n.first > last) break;
        if (n.last < first) continue;
        if (n.first <= first && n.last >= last) {
          deeper = &n;
          break;
        }
        return Standing::kCrossing;
      }
      if (deeper == nullptr) return Standing::kInside;
      g = deeper;
    }
  }
  return Standing::kDisjoint;
}

// The first level a reservation obtains.
int expected_level(const std::vector<PrintedGroup>& top, int vars, int from, int size, int chunk, bool shared) {
  if (from >= 0 && shared) {
    int exact = -1;
    const Standing s = standing(top, from, from + size - 1, chunk, &exact);
    if (s == Standing::kExact) return exact;
    if (s == Standing::kInside) return from;
  }
  if (from >= 0) {
    int c = from;
    for (const PrintedGroup& e : top) {
      if (e.first - c >= size) return c;
      if (e.first >= from || e.last >= c) c = std::max(c, e.last + 1);
    }
    if (c + size <= vars) return c;
  }
  return std::max(vars, 1);
}

// A run of random reservations, releases, dissolutions and reorderings
// against the plain expectation: each live handle keeps the variables it
// got, on adjacent levels; physical blocks are fixed groups of the tree;
// functions built before keep their truth tables; whether a range can be a
// block and where a reservation lands agree with a plain reading of the
// printed groups.
class VarsHandlerRandomTest : public VarsHandlerTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(VarsHandlerRandomTest, RandomizedAgainstAPlainModel) {
  std::mt19937 rng(GetParam());
  struct Live {
    GroupInfo_ptr handle;
    std::set<int> indices;
  };
  std::vector<Live> live;
  std::vector<GroupInfo_ptr> dead;  // invalidated handles still to free

  auto indices_at = [&](int first, int last) {
    std::set<int> s;
    for (int l = first; l <= last; l++) s.insert(dd_get_index_at_level(dd, l));
    return s;
  };

  // Functions over the first variables, with their truth tables.
  for (int i = 0; i < 10; i++) add_free(dd, add_new_var_with_index(dd, i));
  std::vector<bdd_handle> functions;
  std::vector<std::vector<int>> tables;
  auto table_of = [&](bdd_handle f) {
    std::vector<int> t;
    for (int m = 0; m < 1024; m++) {
      int values[10];
      for (int i = 0; i < 10; i++) values[i] = (m >> i) & 1;
      t.push_back(calculate_bdd_value(dd, f, values));
    }
    return t;
  };
  for (int k = 0; k < 4; k++) {
    bdd_handle f = bdd_false(dd);
    for (int term = 0; term < 3; term++) {
      bdd_handle cube = bdd_true(dd);
      for (int i = 0; i < 10; i++) {
        if (rng() % 3 != 0) continue;
        bdd_handle v = bdd_new_var_with_index(dd, i);
        if (rng() % 2) {
          bdd_handle n = bdd_not(dd, v);
          bdd_free(dd, v);
          v = n;
        }
        bdd_and_accumulate(dd, &cube, v);
        bdd_free(dd, v);
      }
      bdd_or_accumulate(dd, &f, cube);
      bdd_free(dd, cube);
    }
    functions.push_back(f);
    tables.push_back(table_of(f));
  }

  for (int step = 0; step < 300; step++) {
    const int action = static_cast<int>(rng() % 10);
    std::string before = printed();
    bool skipped = false;
    const bool reported = reports([&] {
      if (action < 4 || live.empty()) {
        const int chunk = 1 + static_cast<int>(rng() % 2);
        const int size = chunk * (1 + static_cast<int>(rng() % 3));
        int from = -1;
        if (rng() % 3 != 0 && dd_get_size(dd) > 1) {
          from = 1 + static_cast<int>(rng() % static_cast<unsigned>(dd_get_size(dd) - 1));
        }
        const bool shared = rng() % 2 == 0;
        const std::vector<PrintedGroup> groups = read_groups(before);
        if (from >= 0) {
          int exact = -1;
          const Standing s = standing(groups, from, from + size - 1, chunk, &exact);
          EXPECT_EQ(VarsHandler_can_group(vh, from, size, chunk),
                    s != Standing::kCrossing && s != Standing::kDifferentChunk)
              << "step " << step << ": " << from << " size " << size << " chunk " << chunk;
        }
        if (from >= 0 && !VarsHandler_can_group(vh, from, size, chunk) && shared) {
          skipped = true;
          return;
        }
        if (dd_get_size(dd) + size > 40) from = 1;  // keep the manager small
        const int expected = expected_level(groups, dd_get_size(dd), from, size, chunk, shared);
        int level = -1;
        GroupInfo_ptr h = VarsHandler_reserve_group(vh, from, size, chunk, shared, &level);
        EXPECT_EQ(level, expected) << "step " << step << ": from " << from << " size " << size << " chunk " << chunk;
        EXPECT_EQ(GroupInfo_get_first_level(h), level);
        EXPECT_EQ(GroupInfo_get_last_level(h), level + size - 1);
        live.push_back(Live{h, indices_at(level, level + size - 1)});
      } else if (action < 6) {
        const std::size_t k = rng() % live.size();
        VarsHandler_release_group(vh, live[k].handle);
        live.erase(live.begin() + static_cast<long>(k));
      } else if (action < 7) {
        const std::size_t k = rng() % live.size();
        VarsHandler_dissolve_group(vh, live[k].handle);
        live.erase(live.begin() + static_cast<long>(k));
      } else {
        if (action < 9) {
          dd_reorder(dd, rng() % 2 ? BDX_REORDER_SIFT : BDX_REORDER_GROUP_SIFT, 0);
        } else {
          // A variable inserted before a top-level group (or the first
          // level) moves every group below it.
          const std::vector<PrintedGroup> groups = read_groups(before);
          const int at = groups.empty() ? 1 : groups[rng() % groups.size()].first;
          add_free(dd, add_new_var_at_level(dd, at));
        }
        // The levels follow through one or more updates, or through the
        // update a dissolution starts with.
        const int updates = static_cast<int>(rng() % 3);
        for (int u = 0; u < updates; u++) VarsHandler_update_levels(vh);
        if (updates == 0 && !live.empty()) {
          const std::size_t k = rng() % live.size();
          VarsHandler_dissolve_group(vh, live[k].handle);
          live.erase(live.begin() + static_cast<long>(k));
        } else if (updates == 0) {
          VarsHandler_update_levels(vh);
        }
      }
    });
    ASSERT_FALSE(reported) << "step " << step << " action " << action << ": " << errors() << "\nbefore:\n" << before;
    if (skipped) continue;
    // Handles whose block went with a dissolution.
    for (std::size_t k = 0; k < live.size();) {
      if (GroupInfo_get_first_level(live[k].handle) == -1) {
        dead.push_back(live[k].handle);
        live.erase(live.begin() + static_cast<long>(k));
      } else {
        k++;
      }
    }
    for (const Live& l : live) {
      const int first = GroupInfo_get_first_level(l.handle);
      ASSERT_EQ(indices_at(first, GroupInfo_get_last_level(l.handle)), l.indices) << "step " << step << "\n"
                                                                                  << printed();
    }
    std::istringstream lines(printed());
    std::string line;
    while (std::getline(lines, line)) {
      char kind = 0;
      int first = 0, last = 0, index = 0;
      ASSERT_EQ(
          std::sscanf(line.c_str() + line.find_first_not_of(' '), "%c %d-%d idx:%d", &kind, &first, &last, &index), 4)
          << line;
      // A full recomputation: every group sits at the level of its index.
      ASSERT_EQ(first, dd_get_level_at_index(dd, index)) << "step " << step << ": " << line;
      if (kind == 'P') {
        ASSERT_NE(block(first, last - first + 1), nullptr) << "step " << step << ": " << line;
      }
    }
    for (std::size_t k = 0; k < functions.size(); k++) ASSERT_EQ(table_of(functions[k]), tables[k]) << "step " << step;
  }
  for (const Live& l : live) VarsHandler_release_group(vh, l.handle);
  for (GroupInfo_ptr h : dead) VarsHandler_release_group(vh, h);
  for (bdd_handle f : functions) bdd_free(dd, f);
  EXPECT_EQ(printed(), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, VarsHandlerRandomTest, ::testing::Values(38u, 7u, 2026u));

}  // namespace
