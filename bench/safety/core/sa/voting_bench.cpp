// Exact probability of a k-out-of-n voting fault tree (n = 10 .. 40, k =
// n / 2): the top event fails when at least k of n independent events of
// probability 1/100 fail. The tree is the shared decomposition "at least j
// of events i .. n-1" = (e_i and at least j-1 of i+1 ..) or (at least j of
// i+1 ..), O(k n) gates, while its flat cut-set form would have C(n, k)
// AND gates. No packaged tool computes these probabilities, so the run
// compares sizes: the tree's nodes, the cut sets it stands for, and the
// ADD the probability is expanded over. Each iteration builds the ADDs in
// a fresh private manager and values the root (building the tree, the task
// and the manager is not timed); the result is checked against the
// binomial tail in rationals.
#include <benchmark/benchmark.h>
#include <gmpxx.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "safety/core/sa/ft/ftProb.h"
#include "safety/core/sa/kesp.h"

namespace {

// stem_j_i, built by appending (which GCC 12 does not misreport as an
// overlapping copy).
std::string voting_label(const char* stem, int j, int i) {
  std::string text(stem);
  text.append("_").append(std::to_string(j)).append("_").append(std::to_string(i));
  return text;
}

// An environment with the safety layer and the task of the n events.
struct VotingEnv {
  MarvoEnv_ptr env = nullptr;
  VestrelTask_ptr task = nullptr;
  FaultTree_ptr root = nullptr;
  int nodes = 0;

  VotingEnv(int n, int k, double p) {
    env = MarvoEnv_create();
    CInit_init(env);
    KESP_init(env);
    task = VESTREL_task_create(env);
    UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
    std::vector<FaultTree_ptr> events;
    for (int i = 0; i < n; ++i) {
      const std::string name = std::string("e").append(std::to_string(i));
      auto* fm = new VestrelFaultMode{};
      fm->name = UStringMgr_find_string(strings, name.c_str());
      fm->nominal_value = "FALSE";
      fm->probability = p;
      fm->history.push_back({"TRUE", fm->name});
      task->fault_modes.push_back(fm);
      task->fm_map[fm->name] = fm;
      task->history_map[fm->name] = fm->name;
      events.push_back(ft_make_leaf(env, name.c_str(), name.c_str(), name.c_str(), "TRUE"));
    }
    nodes = n;
    // at_least(j, i): at least j of the events i .. n-1, made as the root
    // reaches it, each once.
    std::map<std::pair<int, int>, FaultTree_ptr> at_least;
    FaultTree_ptr yes = nullptr;
    FaultTree_ptr no = nullptr;
    std::function<FaultTree_ptr(int, int)> make = [&](int j, int i) -> FaultTree_ptr {
      auto it = at_least.find({j, i});
      if (it != at_least.end()) return it->second;
      FaultTree_ptr g = nullptr;
      if (j == 0) {
        if (yes == nullptr) {
          yes = ft_make_true_leaf(env);
          ++nodes;
        }
        g = yes;
      } else if (j > n - i) {
        if (no == nullptr) {
          no = ft_make_false_leaf(env);
          ++nodes;
        }
        g = no;
      } else {
        ft_list_ptr both = ft_list_init();
        ft_list_cons(events[i], both);
        ft_list_cons(make(j - 1, i + 1), both);
        ft_list_ptr either = ft_list_init();
        ft_list_cons(ft_make_and(env, voting_label("and", j, i).c_str(), "", both), either);
        ft_list_cons(make(j, i + 1), either);
        g = ft_make_or(env, voting_label("vote", j, i).c_str(), "", either);
        nodes += 2;
      }
      at_least[{j, i}] = g;
      return g;
    };
    root = make(k, 0);
  }
  ~VotingEnv() {
    ft_destroy_tree(root);
    VESTREL_task_free(task);
    KESP_quit(env);
    CInit_end(env);
    MarvoEnv_destroy(env);
  }
};

// The probability that at least k of n independent events of probability p
// occur.
mpq_class binomial_tail(int n, int k, double p) {
  const mpq_class q(p);
  mpq_class sum(0);
  for (int i = k; i <= n; ++i) {
    mpz_class c;
    mpz_bin_uiui(c.get_mpz_t(), static_cast<unsigned long>(n), static_cast<unsigned long>(i));
    mpq_class term(c);
    for (int a = 0; a < i; ++a) term *= q;
    for (int b = 0; b < n - i; ++b) term *= 1 - q;
    sum += term;
  }
  return sum;
}

void BM_VotingProbability(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int k = n / 2;
  const double p = 0.01;
  VotingEnv voting(n, k, p);
  int add_nodes = 0;
  mpq_class exact;
  for (auto _ : state) {
    // Making the private manager (its tables) is not timed.
    state.PauseTiming();
    SaProbMgr* mgr = sa_prob_mgr_create(voting.env, voting.task, false);
    state.ResumeTiming();
    sa_prob_mgr_ft_to_add(mgr, voting.root);
    benchmark::DoNotOptimize(sa_prob_mgr_add_to_probability(mgr, voting.root, false, nullptr));
    state.PauseTiming();
    add_nodes = sa_prob_mgr_add_size(mgr, voting.root);
    exact = sa_prob_mgr_exact(mgr, voting.root);
    sa_prob_mgr_destroy(mgr);
    state.ResumeTiming();
  }
  if (exact != binomial_tail(n, k, p)) state.SkipWithError("the probability is not the binomial tail");
  mpz_class cut_sets;
  mpz_bin_uiui(cut_sets.get_mpz_t(), static_cast<unsigned long>(n), static_cast<unsigned long>(k));
  state.counters["k"] = k;
  state.counters["tree_nodes"] = voting.nodes;
  state.counters["cut_sets"] = cut_sets.get_d();
  state.counters["add_nodes"] = add_nodes;
  state.counters["log10_probability"] = std::log10(exact.get_d());
}

}  // namespace

BENCHMARK(BM_VotingProbability)->DenseRange(10, 40, 5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
