// Fault-tree output with probabilities: exact probabilities of seeded
// random trees (shared and latent events) against a brute-force sum over
// every assignment of their events in rationals, the printed probability,
// the files written, and the probability scripts run by python3 (and by
// octave when it is installed).
#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/dd.h"
#include "safety/core/sa/ft/ftProb.h"
#include "safety/core/sa/sa_fixture.h"
#include "teld_test_join.h"
#include "teld_test_paths.h"

class FtProbTest : public SaTest {
 protected:
  void SetUp() override {
    SaTest::SetUp();
    task = VESTREL_task_create(env);
    prefix = dir.str() + "/";
  }
  void TearDown() override {
    for (FaultTree_ptr t : trees) ft_destroy_tree(t);
    VESTREL_task_free(task);
    // Nothing of the computations stays referenced in the environment's
    // manager (the private one checks itself before it goes).
    EXPECT_EQ(Bdx_CheckZeroRef(DDMgr_get_dd_manager(MarvoEnv_get_dd_mgr(env))), 0);
    SaTest::TearDown();
  }

  // A fault mode of the task named by its history variable, the event's
  // expression.
  void fault(const std::string& expr, double p) {
    auto* fm = new VestrelFaultMode{};
    fm->name = name(expr.c_str());
    fm->nominal_value = "FALSE";
    fm->probability = p;
    fm->latent_probability = 0.0;
    fm->history.push_back({"TRUE", fm->name});
    task->fault_modes.push_back(fm);
    task->fm_map[fm->name] = fm;
    task->history_map[fm->name] = fm->name;
  }
  FaultTree_ptr event(const std::string& leaf, const std::string& expr, double latent = -1.0) {
    FaultTree_ptr e = ft_make_leaf(env, leaf.c_str(), expr.c_str(), expr.c_str(), "TRUE");
    if (latent != -1.0) ft_set_latent_prob(e, latent);
    return e;
  }
  FaultTree_ptr gate(std::uint32_t type, const std::string& gate_name, std::vector<FaultTree_ptr> children) {
    ft_list_ptr list = ft_list_init();
    for (FaultTree_ptr c : children) ft_list_cons(c, list);
    return ft_set_type(ft_make_and(env, gate_name.c_str(), gate_name.c_str(), list), type);
  }
  // The tree is released at the end.
  FaultTree_ptr own(FaultTree_ptr t) {
    trees.push_back(t);
    return t;
  }
  // Sa_print_ft's status, with what it printed on the output stream.
  int print(FaultTree_ptr tree, bool with_prob, bool top_only = false, bool symbolic = false, const char* xml = nullptr,
            bool replace = false) {
    return Sa_print_ft(env, task, tree, nullptr, prefix.c_str(), with_prob, top_only, symbolic, xml, replace);
  }
  bool exists(const std::string& file) { return std::filesystem::exists(prefix + file); }
  std::string read(const std::string& file) { return teld_read_file(prefix + file); }
  // The output of a command run in the test directory.
  std::string run(const std::string& command) {
    const std::string out = prefix + "run.out";
    const int status = std::system(("cd '" + dir.str() + "' && " + command + " > '" + out + "' 2>&1").c_str());
    EXPECT_EQ(status, 0) << command << ": " << teld_read_file(out);
    return teld_read_file(out);
  }

  VestrelTask_ptr task = nullptr;
  std::string prefix;
  std::vector<FaultTree_ptr> trees;
};

TEST_F(FtProbTest, IndependentEventsAndTheirGates) {
  fault("x", 0.1);
  fault("y", 0.2);
  struct Case {
    std::uint32_t type;
    const char* printed;
  };
  for (const Case& c : {Case{FT_TYPE_AND, "\nProbability = 2.00e-02\n"}, Case{FT_TYPE_OR, "\nProbability = 2.80e-01\n"},
                        Case{FT_TYPE_PAND, "\nProbability = 2.00e-02\n"}}) {
    FaultTree_ptr ex = event("ex", "x");
    FaultTree_ptr ey = event("ey", "y");
    FaultTree_ptr top = own(gate(c.type, "top", {ex, ey}));
    EXPECT_EQ(print(top, true, false, false, nullptr, true), 0) << errors();
    EXPECT_EQ(output(), std::string("\nComputing probability ... done!\n") + c.printed);
    // Every node carries its probability.
    EXPECT_DOUBLE_EQ(ft_get_prob(ex), 0.1);
    EXPECT_DOUBLE_EQ(ft_get_prob(ey), 0.2);
  }
  // With the top-only flag the other nodes keep -1.0.
  FaultTree_ptr ex = event("ex", "x");
  FaultTree_ptr top = own(gate(FT_TYPE_AND, "top", {ex, event("ey", "y")}));
  EXPECT_EQ(print(top, true, true, false, nullptr, true), 0);
  EXPECT_DOUBLE_EQ(ft_get_prob(top), 0.1 * 0.2);
  EXPECT_EQ(ft_get_prob(ex), -1.0);
  // The digits after the point follow the option.
  OptsHandler_set_option_value(opts, SA_OPT_PRINT_PROBABILITY_DIGITS, "4");
  output();
  EXPECT_EQ(print(top, true, true, false, nullptr, true), 0);
  EXPECT_EQ(output(), "\nComputing probability ... done!\n\nProbability = 2.0000e-02\n");
}

TEST_F(FtProbTest, SharedEventsAndConstants) {
  fault("x", 0.1);
  // Two events with one expression are one event.
  for (std::uint32_t type : {FT_TYPE_OR, FT_TYPE_AND}) {
    FaultTree_ptr top = own(gate(type, "top", {event("e1", "x"), event("e2", "x")}));
    EXPECT_EQ(print(top, true, false, false, nullptr, true), 0);
    EXPECT_DOUBLE_EQ(ft_get_prob(top), 0.1);
  }
  // A latent event is a variable of its own, with its latent probability.
  FaultTree_ptr top = own(gate(FT_TYPE_AND, "top", {event("e1", "x"), event("e2", "x", 0.5)}));
  EXPECT_EQ(print(top, true, false, false, nullptr, true), 0);
  EXPECT_DOUBLE_EQ(ft_get_prob(top), 0.05);
  // A NULL gate over the true leaf has probability 1, over the false one 0.
  FaultTree_ptr yes = own(gate(FT_TYPE_NULL, "yes", {ft_make_true_leaf(env)}));
  FaultTree_ptr no = own(gate(FT_TYPE_NULL, "no", {ft_make_false_leaf(env)}));
  EXPECT_EQ(print(yes, true, false, false, nullptr, true), 0);
  EXPECT_EQ(print(no, true, false, false, nullptr, true), 0);
  EXPECT_EQ(ft_get_prob(yes), 1.0);
  EXPECT_EQ(ft_get_prob(no), 0.0);
}

// An event the task knows nothing of has no probability: it is reported,
// nothing is computed, and the call fails.
TEST_F(FtProbTest, EventsWithoutProbability) {
  fault("x", 0.1);
  FaultTree_ptr top = own(gate(FT_TYPE_OR, "top", {event("ex", "x"), event("eu", "unknown")}));
  EXPECT_EQ(print(top, true, false, true), 1);
  EXPECT_EQ(errors(), "Error: the VESTREL task gives no probability to event \"eu\" (expression \"unknown\")\n");
  EXPECT_EQ(output().find("Probability ="), std::string::npos);
  EXPECT_EQ(ft_get_prob(top), -1.0);
  EXPECT_FALSE(exists("fault_probability.py"));
  // Without a task no event has one.
  VestrelTask_ptr none = nullptr;
  std::swap(task, none);
  EXPECT_EQ(print(top, true, false, false, nullptr, true), 1);
  std::swap(task, none);
  EXPECT_NE(errors().find("\"ex\""), std::string::npos);
  // Nor has a missing tree.
  EXPECT_EQ(print(nullptr, true, false, false, nullptr, true), 1);
  EXPECT_EQ(output().find("Probability ="), std::string::npos);
}

TEST_F(FtProbTest, FilesWritten) {
  fault("x", 0.5);
  FaultTree_ptr top = own(gate(FT_TYPE_NULL, "top", {event("ex", "x")}));
  EXPECT_EQ(print(top, false), 0);
  EXPECT_TRUE(exists("gates.txt"));
  EXPECT_TRUE(exists("events.txt"));
  EXPECT_TRUE(exists("ft.xml"));
  EXPECT_EQ(read("ft.xml").find("probability"), std::string::npos);
  // With an XML path no tables are written.
  const std::string xml = prefix + "other.xml";
  std::filesystem::remove(prefix + "gates.txt");
  EXPECT_EQ(print(top, true, false, false, xml.c_str()), 0);
  EXPECT_FALSE(exists("gates.txt"));
  EXPECT_NE(read("other.xml").find("probability=\"5.00e-01\""), std::string::npos);
  // Files that exist are refused unless replacing is asked.
  EXPECT_EQ(print(top, false), 1);
  EXPECT_EQ(print(top, false, false, false, nullptr, true), 0);
}

TEST_F(FtProbTest, PythonScriptOfOneEvent) {
  fault("x", 0.5);
  FaultTree_ptr top = own(gate(FT_TYPE_NULL, "top", {event("ex", "x")}));
  EXPECT_EQ(print(top, true, false, true), 0) << errors();
  EXPECT_EQ(read("fault_probability.py"),
            "def fault_probability(PROB_x=5.000000e-01):\n"
            "    EXPR_1 = PROB_x\n"
            "    prob = EXPR_1\n"
            "    return prob\n"
            "\n"
            "if __name__ == '__main__':\n"
            "    p = fault_probability()\n"
            "    print(\"Default probability of TLE is: %e\\n\" % p)\n");
  EXPECT_EQ(read("fault_probability.m"),
            "function prob = fault_probability(PROB_x)\n"
            "    EXPR_1 = PROB_x;\n"
            "    prob = EXPR_1;\n");
  EXPECT_EQ(run("python3 fault_probability.py"), "Default probability of TLE is: 5.000000e-01\n\n");

  // A script path that exists is refused and left as it was.
  std::FILE* f = std::fopen((prefix + "fault_probability.py").c_str(), "w");
  std::fputs("kept\n", f);
  std::fclose(f);
  std::filesystem::remove(prefix + "fault_probability.m");
  EXPECT_EQ(print(top, true, false, true, (prefix + "t.xml").c_str()), 1);
  EXPECT_EQ(read("fault_probability.py"), "kept\n");
  EXPECT_NE(errors().find("Unable to open file \"" + prefix + "fault_probability.py\""), std::string::npos);
  EXPECT_TRUE(exists("fault_probability.m"));
  EXPECT_EQ(print(top, true, false, true, (prefix + "t.xml").c_str(), true), 0);
  EXPECT_NE(read("fault_probability.py"), "kept\n");
}

// Texts that differ only in punctuation get variables of their own, and
// a latent event its _LATENT variable.
TEST_F(FtProbTest, ScriptVariablesStayApart) {
  fault("a.b", 0.5);
  fault("a_b", 0.25);
  FaultTree_ptr top = own(gate(FT_TYPE_AND, "top", {event("e1", "a.b"), event("e2", "a_b"), event("e3", "a.b", 0.5)}));
  EXPECT_EQ(print(top, true, false, true, (prefix + "t.xml").c_str()), 0) << errors();
  const std::string script = read("fault_probability.py");
  EXPECT_EQ(script.substr(0, script.find('\n')),
            "def fault_probability(PROB_a_b=5.000000e-01, PROB_a_b_LATENT=5.000000e-01, PROB_a_b_2=2.500000e-01):");
  EXPECT_EQ(run("python3 fault_probability.py"), "Default probability of TLE is: 6.250000e-02\n\n");
}

// ---- Random trees against a brute-force sum ---------------------------------------

namespace {

// A random tree over m expressions, some of whose events are latent (each
// expression with one latent probability), of AND, PAND, OR and NULL gates
// over earlier nodes (so that they share inputs), with constant leaves now
// and then. Its variables: one per expression and one per latent
// expression, at most 14.
struct FtProbTree {
  FaultTree_ptr root = nullptr;
  std::vector<FaultTree_ptr> nodes;
  std::vector<std::string> exprs;
  std::vector<double> p;         // per expression
  std::vector<double> latent_p;  // per expression; -1 when it has no latent events
};

double ft_prob_random_probability(std::mt19937& rng) {
  const unsigned kind = rng() % 4;
  if (kind == 0) return static_cast<double>(rng() % 17) / 16.0;
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}

// With full, the tree has all 14 variables: ten expressions, four of them
// latent, each variable in some event.
FtProbTree ft_prob_random_tree(MarvoEnv_ptr env, std::mt19937& rng, bool full = false) {
  FtProbTree t;
  const int m = full ? 10 : 1 + static_cast<int>(rng() % 10);
  int vars = 0;
  for (int i = 0; i < m; ++i) {
    // Punctuation in the texts: their script variables must stay apart.
    t.exprs.push_back(teld_join({i % 3 == 0 ? "s." : "s_", std::to_string(i / 3), i % 2 == 0 ? "" : ".h"}));
    t.p.push_back(ft_prob_random_probability(rng));
    ++vars;
    const bool latent = full ? i < 4 : vars < 14 && rng() % 2 == 0;
    t.latent_p.push_back(latent ? ft_prob_random_probability(rng) : -1.0);
    if (t.latent_p.back() != -1.0) ++vars;
  }
  std::vector<FaultTree_ptr> pool;
  for (int k = 0; full && k < m; ++k) {
    for (bool latent : {false, true}) {
      if (latent && t.latent_p[k] == -1.0) continue;
      FaultTree_ptr e = ft_make_leaf(env, teld_join({"V", std::to_string(k), latent ? "L" : ""}).c_str(),
                                     t.exprs[k].c_str(), t.exprs[k].c_str(), "TRUE");
      if (latent) ft_set_latent_prob(e, t.latent_p[k]);
      pool.push_back(e);
      t.nodes.push_back(e);
    }
  }
  const int n_events = 1 + static_cast<int>(rng() % 12);
  for (int i = 0; i < n_events; ++i) {
    const int k = static_cast<int>(rng() % m);
    const std::string leaf = teld_join({"E", std::to_string(i)});
    FaultTree_ptr e = nullptr;
    const unsigned kind = rng() % 12;
    if (kind == 0) {
      e = ft_make_true_leaf(env);
    } else if (kind == 1) {
      e = ft_make_false_leaf(env);
    } else {
      e = ft_make_leaf(env, leaf.c_str(), t.exprs[k].c_str(), t.exprs[k].c_str(), "TRUE");
      if (t.latent_p[k] != -1.0 && rng() % 2 == 0) ft_set_latent_prob(e, t.latent_p[k]);
    }
    pool.push_back(e);
    t.nodes.push_back(e);
  }
  const int n_gates = 1 + static_cast<int>(rng() % 10);
  for (int g = 0; g < n_gates; ++g) {
    static const std::uint32_t types[] = {FT_TYPE_AND, FT_TYPE_PAND, FT_TYPE_OR, FT_TYPE_NULL};
    const std::uint32_t type = types[rng() % 4];
    const int want = type == FT_TYPE_NULL ? 1 : static_cast<int>(rng() % 5);
    ft_list_ptr list = ft_list_init();
    for (int k = 0; k < want; ++k) ft_list_cons(pool[rng() % pool.size()], list);
    const std::string gate_name = teld_join({"G", std::to_string(g)});
    FaultTree_ptr gate = ft_set_type(ft_make_and(env, gate_name.c_str(), gate_name.c_str(), list), type);
    pool.push_back(gate);
    t.nodes.push_back(gate);
  }
  // The root reaches every node.
  ft_list_ptr top = ft_list_init();
  for (FaultTree_ptr n : pool) ft_list_cons(n, top);
  t.root = ft_set_type(ft_make_or(env, "TOP", "TOP", top), rng() % 2 == 0 ? FT_TYPE_OR : FT_TYPE_AND);
  return t;
}

}  // namespace

TEST_F(FtProbTest, RandomTreesAgreeWithBruteForce) {
  std::mt19937 rng(717);
  int largest = 0;
  for (int round = 0; round < 40; ++round) {
    FtProbTree t = ft_prob_random_tree(env, rng, round % 8 == 7);
    own(t.root);
    VESTREL_task_free(task);
    task = VESTREL_task_create(env);
    for (std::size_t i = 0; i < t.exprs.size(); ++i) fault(t.exprs[i], t.p[i]);

    // The variables of the brute force: each expression, and its latent
    // variant where a latent event of it is in the tree.
    std::map<std::pair<std::string, bool>, int> var;
    std::vector<mpq_class> prob;
    for (FaultTree_ptr n : t.nodes) {
      if (n->type != FT_TYPE_BASIC || ft_is_true_leaf(n) || ft_is_false_leaf(n)) continue;
      const auto key = std::make_pair(n->expr, ft_is_latent(n));
      if (var.count(key) != 0) continue;
      var[key] = static_cast<int>(prob.size());
      std::size_t k = 0;
      while (t.exprs[k] != n->expr) ++k;
      prob.emplace_back(ft_is_latent(n) ? t.latent_p[k] : t.p[k]);
    }
    const int v = static_cast<int>(prob.size());
    ASSERT_LE(v, 14);
    largest = std::max(largest, v);
    const std::size_t points = std::size_t{1} << v;
    // The weight of every assignment over one common denominator (the
    // probabilities are doubles, whose denominators are powers of two):
    // integer sums then stay exact and cheap.
    mpz_class denominator(1);
    std::vector<mpz_class> weight{mpz_class(1)};
    for (int i = 0; i < v; ++i) {
      const mpz_class num = prob[i].get_num();
      const mpz_class den = prob[i].get_den();
      denominator *= den;
      std::vector<mpz_class> next(weight.size() * 2);
      for (std::size_t x = 0; x < weight.size(); ++x) {
        next[x] = weight[x] * (den - num);
        next[x + weight.size()] = weight[x] * num;
      }
      weight = std::move(next);
    }
    // Truth over the assignments as bit masks, 64 assignments a word.
    using Bits = std::vector<std::uint64_t>;
    const std::size_t words = (points + 63) / 64;
    std::vector<Bits> var_bits(static_cast<std::size_t>(v), Bits(words, 0));
    for (int i = 0; i < v; ++i)
      for (std::size_t x = 0; x < points; ++x)
        if ((x >> i & 1) != 0) var_bits[i][x / 64] |= std::uint64_t{1} << (x % 64);
    const Bits none(words, 0);
    Bits every(words, 0);
    for (std::size_t x = 0; x < points; ++x) every[x / 64] |= std::uint64_t{1} << (x % 64);
    std::unordered_map<FaultTree_ptr, Bits> truth;
    std::function<const Bits&(FaultTree_ptr)> eval = [&](FaultTree_ptr n) -> const Bits& {
      auto it = truth.find(n);
      if (it != truth.end()) return it->second;
      Bits value;
      if (ft_is_true_leaf(n)) {
        value = every;
      } else if (ft_is_false_leaf(n)) {
        value = none;
      } else if (n->type == FT_TYPE_BASIC) {
        value = var_bits[var.at({n->expr, ft_is_latent(n)})];
      } else {
        const bool is_or = n->type == FT_TYPE_OR;
        value = is_or ? none : every;
        const int size = n->children != nullptr ? ft_list_get_size(n->children) : 0;
        for (int c = 0; c < size; ++c) {
          const Bits& child = eval(ft_list_get(n->children, c));
          for (std::size_t w = 0; w < words; ++w) value[w] = is_or ? value[w] | child[w] : value[w] & child[w];
        }
      }
      return truth.emplace(n, std::move(value)).first->second;
    };

    SaProbMgr* mgr = sa_prob_mgr_create(env, task, false);
    ASSERT_TRUE(sa_prob_mgr_ft_to_add(mgr, t.root));
    std::vector<FaultTree_ptr> all = t.nodes;
    all.push_back(t.root);
    for (FaultTree_ptr n : all) {
      const double p = sa_prob_mgr_add_to_probability(mgr, n, false, nullptr);
      mpz_class sum(0);
      const Bits& holds = eval(n);
      for (std::size_t x = 0; x < points; ++x)
        if ((holds[x / 64] >> (x % 64) & 1) != 0) sum += weight[x];
      mpq_class expected(sum, denominator);
      expected.canonicalize();
      ASSERT_EQ(sa_prob_mgr_exact(mgr, n), expected) << "round " << round << " node " << n->name;
      ASSERT_EQ(p, expected.get_d());
      ASSERT_EQ(ft_get_prob(n), p);
    }
    sa_prob_mgr_destroy(mgr);
  }
  EXPECT_EQ(largest, 14);
}

// The scripts of a few random trees, each run beside teld's own value: the
// Python one prints the default probability that teld printed; the MATLAB
// one, under octave, gives it for the same arguments.
class FtScriptTest : public FtProbTest {
 protected:
  // Runs check on the printed probability of each tree after its scripts
  // were written.
  template <typename Check>
  void for_random_trees(Check&& check) {
    std::mt19937 rng(4242);
    for (int round = 0; round < 4; ++round) {
      FtProbTree t = ft_prob_random_tree(env, rng);
      own(t.root);
      VESTREL_task_free(task);
      task = VESTREL_task_create(env);
      for (std::size_t i = 0; i < t.exprs.size(); ++i) fault(t.exprs[i], t.p[i]);
      ASSERT_EQ(print(t.root, true, false, true, nullptr, true), 0) << errors();
      check(ft_get_prob(t.root));
    }
  }
  static void expect_close(double got, double expected) {
    EXPECT_NEAR(got, expected, 1e-6 * std::abs(expected) + 1e-12) << got << " vs " << expected;
  }
};

TEST_F(FtScriptTest, PythonScriptsGiveTheProbability) {
  for_random_trees([&](double probability) {
    const std::string printed = run("python3 fault_probability.py");
    const std::string head = "Default probability of TLE is: ";
    ASSERT_EQ(printed.rfind(head, 0), 0u) << printed;
    expect_close(std::strtod(printed.c_str() + head.size(), nullptr), probability);
  });
}

TEST_F(FtScriptTest, MatlabScriptsGiveTheProbabilityUnderOctave) {
  if (std::system("command -v octave > /dev/null 2>&1") != 0) GTEST_SKIP() << "octave is not installed";
  for_random_trees([&](double probability) {
    // The defaults of the Python head are the MATLAB call's arguments.
    const std::string head = read("fault_probability.py");
    const std::string list = head.substr(head.find('(') + 1, head.find(')') - head.find('(') - 1);
    std::string args;
    for (std::size_t at = 0; at < list.size();) {
      const std::size_t eq = list.find('=', at);
      const std::size_t comma = list.find(", ", at);
      if (!args.empty()) args += ", ";
      args += list.substr(eq + 1, (comma == std::string::npos ? list.size() : comma) - eq - 1);
      at = comma == std::string::npos ? list.size() : comma + 2;
    }
    const std::string printed =
        run("octave --no-gui --quiet --eval 'printf(\"%e\\n\", fault_probability(" + args + "))'");
    expect_close(std::strtod(printed.c_str(), nullptr), probability);
  });
}
