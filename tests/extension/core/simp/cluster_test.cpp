// Predicate clusters: the clusters of shown cases and, on generated
// relations, against a union-find over each predicate's variables; the
// clustering report with its filters; per-cluster models that read back;
// a file that cannot be opened stops the clusters and leaves the earlier
// files whole.
#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "extension/core/simp/simp.h"
#include "simp_fixture.h"

namespace {

// These tests load a small model, compute the predicate clusters of its flattened hierarchy, and
// compare them as plain strings. clusters_of_model returns the sets themselves, while report runs
// the compute-and-write call and returns the text it prints. Both run inside guarded, so an error
// raised by the library comes back as an empty set or "<failed>" and does not end the test
// program. The generated relations are checked against groups computed here without the library,
// and the file test feeds a written cluster model back through load.
class ClusterTest : public SimpTest {
 protected:
  // The clusters as sorted, space-separated variable names.
  std::set<std::string> clusters_of_model() {
    Set_t cs = nullptr;
    if (!guarded([&] { cs = Simp_Abs_compute_clusters(flat()); })) return {};
    std::set<std::string> out;
    Set_Iterator_t it;
    SET_FOREACH(cs, it) {
      Set_t c = static_cast<Set_t>(Set_GetMember(cs, it));
      std::vector<std::string> names;
      Set_Iterator_t m;
      SET_FOREACH(c, m) names.push_back(text_of(static_cast<node_ptr>(Set_GetMember(c, m))));
      // Sorting makes the text independent of the order in which the set yields its members: {z,
      // x, y} reads "x y z". The outer std::set does the same for the order of the clusters.
      std::sort(names.begin(), names.end());
      std::string s;
      for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
      out.insert(s);
      // Both levels are released here, each member set once its names are copied and the outer set
      // after the loop. Only the strings outlive the call.
      Set_ReleaseSet(c);
    }
    Set_ReleaseSet(cs);
    return out;
  }
  std::string report(Set_t indices, Set_t filter, const char* model_prefix = nullptr,
                     const char* cegar_prefix = nullptr) {
    TeldCapture cap;
    const bool ok = guarded([&] {
      Simp_Abs_compute_clusters_and_write(env, st, MarvoEnv_get_fsm_builder(env), flat(), cap.file(), true, indices,
                                          filter, model_prefix, false, false, nullptr, cegar_prefix);
    });
    // Pushes out what stdio still buffers before the text is read.
    std::fflush(cap.file());
    return ok ? cap.text() : "<failed>";
  }
  static std::string read_file(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(ClusterTest, VariablesSharingPredicatesFormOneCluster) {
  ASSERT_TRUE(
      load("MODULE main\nVAR x : 0..3; y : 0..3; z : 0..3; a : 0..3; b : 0..3;\n"
           "INVAR x < y & y = z + 1 & a < 3\n"));
  // x < y and y = z + 1 share y, which joins x, y and z. The bound on a stands alone, and b occurs
  // in no predicate, so it has no cluster at all.
  EXPECT_EQ(clusters_of_model(), (std::set<std::string>{"a", "x y z"}));
  restart();
  ASSERT_TRUE(load("MODULE main\nVAR x : 0..3; y : 0..3; a : 0..3; b : 0..3;\nINVAR x < y & a < b & b = x\n"));
  // x < y and a < b share nothing by themselves; b = x is the link that merges them.
  EXPECT_EQ(clusters_of_model(), (std::set<std::string>{"a b x y"}));
}

TEST_F(ClusterTest, ClustersAreTheComponentsOfThePredicatesVariables) {
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    const int n = 6;
    std::vector<int> parent(n);
    for (int i = 0; i < n; ++i) parent[i] = i;
    // Finds the root of i and points i straight at it on the way back. It is a std::function
    // because the lambda has to call itself by name.
    std::function<int(int)> find = [&](int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); };
    std::string model = "MODULE main\nVAR\n";
    for (int i = 0; i < n; ++i) model += "  v" + std::to_string(i) + " : 0..5;\n";
    // Only variables that occur in a relation are expected: the others belong to no cluster, not
    // to a cluster of their own.
    std::set<int> used;
    const int relations = 1 + static_cast<int>(rng() % 5);
    for (int r = 0; r < relations; ++r) {
      const int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
      if (a == b) continue;  // folds to a constant: no predicate
      used.insert(a);
      used.insert(b);
      parent[find(a)] = find(b);
      const char* rel = (rng() % 2) ? " < " : " = ";
      model += "INVAR v" + std::to_string(a) + rel + "v" + std::to_string(b) + " + " + std::to_string(rng() % 3) + "\n";
    }
    std::map<int, std::vector<std::string>> groups;
    // The groups are formed after the last relation, since a later union can change the root of a
    // variable seen earlier. With v0-v1, then v1-v4, all three end under one root.
    for (int i : used) groups[find(i)].push_back("v" + std::to_string(i));
    std::set<std::string> expected;
    for (auto& [root, names] : groups) {
      std::sort(names.begin(), names.end());
      std::string s;
      for (const std::string& x : names) s += (s.empty() ? "" : " ") + x;
      expected.insert(s);
    }
    SCOPED_TRACE(model);
    restart();
    ASSERT_TRUE(load(model)) << problems;
    EXPECT_EQ(clusters_of_model(), expected);
  }
}

TEST_F(ClusterTest, TheReportShowsTheClustersAskedFor) {
  ASSERT_TRUE(load("MODULE main\nVAR x : 0..3; y : 0..3; a : 0..3; c : boolean;\nINVAR x < y & a < 3\n"));
  const std::string all = report(nullptr, nullptr);
  EXPECT_EQ(all.rfind("------------ Predicate Clustering Information ------------\n", 0), 0u) << all;
  EXPECT_NE(all.find("---- Cluster 0 \n \t [\n"), std::string::npos) << all;
  EXPECT_NE(all.find("---- Cluster 1 \n"), std::string::npos) << all;
  EXPECT_NE(all.find(" \t Predicates for Cluster 0\n \t (\n"), std::string::npos) << all;
  // Cluster numbers are stored in the set as integers packed into node pointers. The cluster
  // picked keeps its own number in the report: it is still headed "Cluster 1", not renumbered from
  // 0.
  Set_t one = Set_MakeSingleton(NODE_FROM_INT(1));
  const std::string second = report(one, nullptr);
  Set_ReleaseSet(one);
  EXPECT_EQ(second.find("---- Cluster 0 "), std::string::npos) << second;
  EXPECT_NE(second.find("---- Cluster 1 "), std::string::npos) << second;
  // c is declared but stands in no predicate, so no cluster matches this filter and just the
  // opening and closing lines remain.
  Set_t none = Set_MakeSingleton(qualified("c"));
  EXPECT_EQ(report(nullptr, none),
            "------------ Predicate Clustering Information ------------\n"
            "--------------------------------------------------\n");
  Set_ReleaseSet(none);
}

TEST_F(ClusterTest, ClusterModelsReadBackAndAnUnopenableFileStopsTheRest) {
  const std::string model =
      "MODULE main\nVAR x : 0..3; y : 0..3; a : 0..3;\n"
      "ASSIGN init(x) := 0; next(x) := case x < y : (x + 1) mod 4; TRUE : x; esac;\nnext(a) := (a + 1) mod 4;\n"
      "INVAR a < 3\n";
  ASSERT_TRUE(load(model));
  const std::string dir = ::testing::TempDir();
  const std::string prefix = dir + "teld_cluster";
  // The model prefix can be written and the CEGAR prefix cannot, so cluster 0 gets its model file
  // first and fails on the second one.
  const std::string text = report(nullptr, nullptr, prefix.c_str(), "/nonexistent-dir/cegar");
  EXPECT_NE(text.find("---- Printing FSM DUZ model for Cluster 0 on file \"" + prefix + "_0.duz\"\n"),
            std::string::npos)
      << text;
  // The CEGAR file of cluster 0 cannot be opened: cluster 1 is not reached.
  EXPECT_EQ(text.find("---- Cluster 1 "), std::string::npos) << text;
  EXPECT_NE(err_text().find("Error: unable to open file '/nonexistent-dir/cegar_0.duz'.\n"
                            "Cegar Test Model output is cancelled\n"),
            std::string::npos);
  // The text is read into memory before the machine is replaced, so the load below works on the
  // string and the file can be removed at the end.
  const std::string written = read_file(prefix + "_0.duz");
  EXPECT_NE(written.find("MODULE main"), std::string::npos) << written;
  release_machine();
  restart();
  EXPECT_TRUE(load(written)) << problems << written;
  std::remove((prefix + "_0.duz").c_str());
}

TEST_F(ClusterTest, NamedPredicatesAreNamedByTheirText) {
  ASSERT_TRUE(load("MODULE main\nVAR x : 0..5;\n"));
  node_ptr e = op(LT, qualified("x"), num(3));
  node_ptr p = pred_create(env, Nil, e, 2);
  EXPECT_EQ(text_of(pred_get_name(p)), "x < 3");
  EXPECT_EQ(pred_get_expr(p), e);
  EXPECT_EQ(pred_get_time(p), 2);
  // The comparison is by pointer: the same expression and time give back the same predicate node.
  EXPECT_EQ(p, pred_create(env, Nil, e, 2));
  // NEXT sits below PLUS here, so the search has to go beneath the top operator.
  EXPECT_TRUE(expr_contains_next(op(PLUS, op(NEXT, qualified("x")), num(1))));
  EXPECT_FALSE(expr_contains_init(e));
}

}  // namespace
