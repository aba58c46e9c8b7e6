// Ordering groups: the container, groups read from ordering files, and
// the static order heuristic.
#include <gtest/gtest.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/pne/pne.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/enc.h"
#include "checker/core/enc/enc_fixture.h"
#include "checker/core/enc/enc_utils.h"
#include "checker/core/enc/enc_utils_int.h"

namespace {

int open_fds() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

TEST_F(EncTest, OrdGroupsContainer) {
  node_ptr a = var("a"), b = var("b");
  OrdGroups_ptr groups = OrdGroups_create();
  EXPECT_EQ(OrdGroups_get_var_group(groups, a), -1);
  EXPECT_EQ(OrdGroups_create_group(groups), 0);
  EXPECT_EQ(OrdGroups_create_group(groups), 1);
  EXPECT_EQ(OrdGroups_create_group(groups), 2) << "past the first capacity";
  OrdGroups_add_variable(groups, a, 0);
  OrdGroups_add_variable(groups, a, 0);
  OrdGroups_add_variable(groups, b, 0);
  EXPECT_EQ(items(OrdGroups_get_vars_in_group(groups, 0)), (std::vector<node_ptr>{a, b}));

  // a moved name keeps its place in the earlier group's list
  OrdGroups_add_variable(groups, a, 2);
  EXPECT_EQ(OrdGroups_get_var_group(groups, a), 2);
  EXPECT_EQ(items(OrdGroups_get_vars_in_group(groups, 0)), (std::vector<node_ptr>{a, b}));

  OrdGroups_ptr copy = OrdGroups_copy(groups);
  OrdGroups_add_variable(copy, b, 1);
  EXPECT_EQ(OrdGroups_create_group(copy), 3);
  EXPECT_EQ(OrdGroups_get_var_group(groups, b), 0);
  EXPECT_TRUE(NodeList_is_empty(OrdGroups_get_vars_in_group(groups, 1)));
  EXPECT_EQ(OrdGroups_get_size(groups), 3);
  EXPECT_EQ(OrdGroups_get_size(copy), 4);
  OrdGroups_destroy(copy);
  OrdGroups_destroy(groups);
}

class OrderFileTest : public EncTest {
 protected:
  void SetUp() override {
    EncTest::SetUp();
    SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    SymbLayer_declare_state_var(model, var("x"), word(2));
    SymbLayer_declare_state_var(model, var("b"), boolean());
    enc = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    // One file per process: CTest runs the tests of this suite in parallel.
    path = testing::TempDir() + "order_file_test_" + std::to_string(getpid()) + ".ord";
  }
  void TearDown() override {
    BoolEnc_destroy(enc);
    std::remove(path.c_str());
    EncTest::TearDown();
  }
  // The groups of a file with the given text, shown name by name.
  std::vector<std::vector<std::string>> groups_of(const std::string& text) {
    std::ofstream(path) << text;
    OrdGroups_ptr groups = enc_utils_parse_ordering_file(env, path.c_str(), enc);
    std::vector<std::vector<std::string>> out;
    for (int g = 0; g < OrdGroups_get_size(groups); ++g) {
      out.push_back(shown(OrdGroups_get_vars_in_group(groups, g)));
    }
    OrdGroups_destroy(groups);
    return out;
  }
  BoolEnc_ptr enc = nullptr;
  std::string path;
};

TEST_F(OrderFileTest, GroupsFromFiles) {
  using Groups = std::vector<std::vector<std::string>>;
  const struct {
    const char* text;
    Groups want;
  } cases[] = {
      {"x\n", {{"x.1", "x.0"}}},
      {"x.1\nx\n", {{"x.1"}, {}, {"x.0"}}},
      {"x\nx.0\n", {{"x.1"}, {"x.0"}}},
      {"b x.0 x\n", {{"b"}, {"x.0"}, {"x.1"}, {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(groups_of(c.text), c.want) << c.text;
    EXPECT_EQ(errors(), "") << c.text;
  }

  EXPECT_EQ(groups_of("b\nb\n"), (Groups{{"b"}}));
  const std::string twice = errors();
  EXPECT_NE(twice.find("variable appears twice in order file:b"), std::string::npos) << twice;
  EXPECT_EQ(twice.find("appears twice", twice.find("appears twice") + 1), std::string::npos) << "one warning";

  EXPECT_EQ(groups_of("z\nb\n"), (Groups{{"b"}}));
  EXPECT_NE(errors().find("has not been declared"), std::string::npos);

  OrdGroups_ptr none = enc_utils_parse_ordering_file(env, "", enc);
  EXPECT_EQ(OrdGroups_get_size(none), 0);
  OrdGroups_destroy(none);
  none = enc_utils_parse_ordering_file(env, nullptr, enc);
  EXPECT_EQ(OrdGroups_get_size(none), 0);
  OrdGroups_destroy(none);
}

// The file and the parser are released on every path: a missing file, and a
// syntax error that ends the operation (batch mode). The sanitizer's leak
// check sees a parser left behind; the descriptor count shows the file.
TEST_F(OrderFileTest, FailuresReleaseTheFileAndTheParser) {
  const std::string missing = testing::TempDir() + "no_such_order_file.ord";
  EXPECT_TRUE(reports([&] { OrdGroups_destroy(enc_utils_parse_ordering_file(env, missing.c_str(), enc)); }));
  EXPECT_NE(errors().find("Error: file '" + missing + "' not found."), std::string::npos);

  std::ofstream(path) << "x\nb [ 1\n";
  set_batch(opts);
  const int fds = open_fds();
  EXPECT_TRUE(reports([&] { OrdGroups_destroy(enc_utils_parse_ordering_file(env, path.c_str(), enc)); }));
  EXPECT_EQ(open_fds(), fds);
  EXPECT_NE(errors().find("syntax error"), std::string::npos);

  // outside batch mode the error is reported and the groups are empty
  unset_batch(opts);
  OrdGroups_ptr groups = enc_utils_parse_ordering_file(env, path.c_str(), enc);
  EXPECT_EQ(OrdGroups_get_size(groups), 0);
  EXPECT_NE(errors().find("syntax error"), std::string::npos);
  OrdGroups_destroy(groups);
  EXPECT_EQ(open_fds(), fds);
}

class StaticOrderTest : public EncTest {
 protected:
  void SetUp() override {
    EncTest::SetUp();
    w1 = var("w1"), w2 = var("w2"), i = var("i"), e = var("e"), n = var("n");
    SymbLayer_ptr model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    SymbLayer_declare_state_var(model, w1, word(2));
    SymbLayer_declare_state_var(model, w2, word(2));
    SymbLayer_declare_input_var(model, i, boolean());
    SymbLayer_declare_frozen_var(model, e, enumeration(values(3)));
    SymbLayer_declare_state_var(model, n, integer());
    enc = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    pair = Set_AddMember(Set_MakeSingleton(w1), w2);
  }
  void TearDown() override {
    Set_ReleaseSet(pair);
    BoolEnc_destroy(enc);
    EncTest::TearDown();
  }
  // Every group holds one name: the names in group order.
  std::vector<std::string> order(OrdGroups_ptr groups) {
    std::vector<std::string> out;
    for (int g = 0; g < OrdGroups_get_size(groups); ++g) {
      NodeList_ptr names = OrdGroups_get_vars_in_group(groups, g);
      EXPECT_EQ(NodeList_get_length(names), 1);
      for (const std::string& s : shown(names)) out.push_back(s);
    }
    OrdGroups_destroy(groups);
    return out;
  }
  std::vector<std::string> with_pair(int type) {
    OrdGroups_ptr groups = OrdGroups_create();
    enc_utils_static_order_groups_from_clusters(
        enc, type, [this](node_ptr v) { return v == w1 || v == w2 ? pair : nullptr; }, groups);
    return order(groups);
  }
  node_ptr w1 = Nil, w2 = Nil, i = Nil, e = Nil, n = Nil;
  BoolEnc_ptr enc = nullptr;
  Set_t pair = nullptr;
};

TEST_F(StaticOrderTest, ClustersKindsAndInterleaving) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(with_pair(VARS_ORD_TOPOLOGICAL_BI), (Names{"w1.1", "w2.1", "w1.0", "w2.0", "i", "e.1", "e.0"}));
  EXPECT_EQ(with_pair(VARS_ORD_INPUTS_BEFORE), (Names{"i", "w1.1", "w1.0", "w2.1", "w2.0", "e.1", "e.0"}));
  EXPECT_EQ(with_pair(VARS_ORD_INPUTS_AFTER_BI), (Names{"w1.1", "w2.1", "w1.0", "w2.0", "e.1", "e.0", "i"}));

  // the clusters of the predicate extractor: without predicates every
  // variable is a cluster of its own; the option gives the kinds' order
  PnePkg_init(env);
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  set_vars_order_type(opts, VARS_ORD_INPUTS_AFTER_BI);
  OrdGroups_ptr groups = OrdGroups_create();
  enc_utils_static_order_groups(fh, enc, groups);
  EXPECT_EQ(order(groups), (Names{"w1.1", "w1.0", "w2.1", "w2.0", "e.1", "e.0", "i"}));
  // an INVAR w1 = w2 puts both words in one cluster, whose bits interleave
  FlatHierarchy_set_invar(fh, op(EQUAL, w1, w2));
  groups = OrdGroups_create();
  enc_utils_static_order_groups(fh, enc, groups);
  EXPECT_EQ(order(groups), (Names{"w1.1", "w2.1", "w1.0", "w2.0", "e.1", "e.0", "i"}));
  FlatHierarchy_destroy(fh);
  PnePkg_quit(env);
}

}  // namespace
