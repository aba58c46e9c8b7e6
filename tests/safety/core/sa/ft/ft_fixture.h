// An environment for the fault-tree tests (streams, strings, options and the
// error manager, the output and error streams captured), builders of small
// trees, and seeded random trees with shared sub-gates and latent marks.
#ifndef TELD_TESTS_SAFETY_CORE_SA_FT_FT_FIXTURE_H
#define TELD_TESTS_SAFETY_CORE_SA_FT_FT_FIXTURE_H

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/core_packages.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/sa/ft/ft.h"
#include "teld_test_capture.h"

class FtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = MarvoEnv_create();
    core = new CorePackages(env, CorePackages::Parts{false, false, false});
    streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    errmgr = static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    StreamMgr_set_output_stream(streams, out.give());
    StreamMgr_set_error_stream(streams, err.give());
  }

  void TearDown() override {
    for (FaultTree_ptr tree : owned) ft_destroy_tree(tree);
    delete core;  // closes both captured files
    MarvoEnv_destroy(env);
  }

  std::string output() { return out.text(); }
  std::string errors() { return err.text(); }

  // The tree is released at the end of the test.
  FaultTree_ptr own(FaultTree_ptr tree) {
    owned.push_back(tree);
    return tree;
  }

  // A random tree and the nodes made for it that it does not reach are
  // released at the end of the test.
  void own_random(const struct FtRandomTree& t);

  FaultTree_ptr leaf(const std::string& name, const std::string& desc = "") {
    const std::string d = desc.empty() ? name : desc;
    return ft_make_leaf(env, name.c_str(), d.c_str(), std::string("expr_").append(name).c_str(), "TRUE");
  }
  FaultTree_ptr gate(std::uint32_t type, const std::string& name, std::initializer_list<FaultTree_ptr> children,
                     const std::string& desc = "") {
    ft_list_ptr list = ft_list_init();
    for (FaultTree_ptr c : children) ft_list_cons(c, list);
    const std::string d = desc.empty() ? "desc of " + name : desc;
    FaultTree_ptr g = ft_make_and(env, name.c_str(), d.c_str(), list);
    return ft_set_type(g, type);
  }

  // Runs body in a protected region; true when a fatal report ended it.
  template <typename Body>
  bool reports(Body&& body) {
    return !ErrorMgr_protect(errmgr, body);
  }

  MarvoEnv_ptr env = nullptr;
  CorePackages* core = nullptr;
  StreamMgr_ptr streams = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  TeldCapture out;  // given to the streams, which close it
  TeldCapture err;
  std::vector<FaultTree_ptr> owned;
};

// Limits the size of the files the process writes: a write past it fails
// (with EFBIG, the signal being ignored). For death-test children only.
inline void ft_limit_file_size(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit;
  limit.rlim_cur = bytes;
  limit.rlim_max = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// stem followed by the number (built by appending, which GCC 12 does not
// misreport as an overflow).
inline std::string ft_num(const char* stem, long n) {
  std::string text(stem);
  text.append(std::to_string(n));
  return text;
}

// The names of the children of a gate.
inline std::vector<std::string> ft_child_names(FaultTree_ptr gate) {
  std::vector<std::string> names;
  if (ft_get_children(gate) == nullptr) return names;
  for (int i = 0; i < ft_list_get_size(ft_get_children(gate)); ++i)
    names.push_back(ft_get_name(ft_list_get(ft_get_children(gate), i)));
  return names;
}

// A random tree: events, then gates of AND, PAND, OR and NULL over earlier
// nodes (so that gates share inputs), up to 60 inputs per gate, and an OR
// root. Events may be latent and carry probabilities; names and descriptions
// hold markup characters, tabs, line breaks, backslashes and UTF-8 text.
// Each name is unique. The number of nodes the tree unfolds to is bounded.
struct FtRandomTree {
  FaultTree_ptr root = nullptr;
  std::vector<FaultTree_ptr> events;
  std::vector<FaultTree_ptr> gates;
};

inline std::string ft_random_text(std::mt19937& rng, const std::string& stem) {
  static const char* const pieces[] = {"a",
                                       "b",
                                       "Z",
                                       "0",
                                       "_",
                                       " ",
                                       "<",
                                       ">",
                                       "&",
                                       "\"",
                                       "'",
                                       "\t",
                                       "\n",
                                       "\r",
                                       "\\",
                                       "%s",
                                       ".",
                                       "\xc3\xa9",
                                       "\xe2\x86\x92",
                                       "&amp;"};
  std::string text = stem;
  const int n = std::uniform_int_distribution<int>(0, 6)(rng);
  for (int i = 0; i < n; ++i) text += pieces[std::uniform_int_distribution<int>(0, 19)(rng)];
  return text;
}

inline FtRandomTree ft_random_tree(MarvoEnv_ptr env, unsigned seed, int max_unfolded = 4000) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  FtRandomTree t;
  std::vector<FaultTree_ptr> pool;
  std::vector<long> unfolded;  // nodes each pool entry unfolds to
  const int n_events = pick(1, 70);
  for (int i = 0; i < n_events; ++i) {
    const std::string name = ft_random_text(rng, ft_num("E", i) + ":");
    FaultTree_ptr e = ft_make_leaf(env, name.c_str(), ft_random_text(rng, "d").c_str(), "x", "TRUE");
    if (pick(0, 3) != 0) ft_set_prob(e, std::uniform_real_distribution<double>(0.0, 1.0)(rng) * pick(0, 1));
    if (pick(0, 2) == 0) ft_set_latent_prob(e, std::uniform_real_distribution<double>(0.0, 1.0)(rng));
    t.events.push_back(e);
    pool.push_back(e);
    unfolded.push_back(1);
  }
  const int n_gates = pick(1, 25);
  for (int g = 0; g < n_gates; ++g) {
    static const std::uint32_t types[] = {FT_TYPE_AND, FT_TYPE_PAND, FT_TYPE_OR, FT_TYPE_NULL};
    const std::uint32_t type = types[pick(0, 3)];
    const int want = type == FT_TYPE_NULL ? 1 : (pick(0, 4) == 0 ? pick(1, 60) : pick(1, 6));
    ft_list_ptr list = ft_list_init();
    long size = 1;
    for (int k = 0; k < want; ++k) {
      const int j = pick(0, static_cast<int>(pool.size()) - 1);
      if (size + unfolded[j] > max_unfolded / 2 && k > 0) continue;
      ft_list_cons(pool[j], list);
      size += unfolded[j];
    }
    const std::string name = ft_random_text(rng, ft_num("G", g) + ":");
    FaultTree_ptr gate = ft_make_and(env, name.c_str(), ft_random_text(rng, "").c_str(), list);
    ft_set_type(gate, type);
    if (pick(0, 4) == 0) ft_set_page(gate, FT_PAGE_OWN);
    if (pick(0, 1) == 0) ft_set_prob(gate, std::uniform_real_distribution<double>(0.0, 1.0)(rng));
    t.gates.push_back(gate);
    pool.push_back(gate);
    unfolded.push_back(size);
  }
  ft_list_ptr top = ft_list_init();
  long size = 1;
  for (int k = pick(1, 8); k > 0; --k) {
    const int j = pick(0, static_cast<int>(pool.size()) - 1);
    if (size + unfolded[j] > max_unfolded && size > 1) continue;
    ft_list_cons(pool[j], top);
    size += unfolded[j];
  }
  t.root = ft_make_or(env, "TOP<&>", "top \"event\"", top);
  return t;
}

inline void FtTest::own_random(const FtRandomTree& t) {
  own(t.root);
  std::set<FaultTree_ptr> reached{t.root};
  std::vector<FaultTree_ptr> work{t.root};
  while (!work.empty()) {
    FaultTree_ptr n = work.back();
    work.pop_back();
    for (int i = 0; ft_get_children(n) != nullptr && i < ft_list_get_size(ft_get_children(n)); ++i)
      if (reached.insert(ft_list_get(ft_get_children(n), i)).second) work.push_back(ft_list_get(ft_get_children(n), i));
  }
  for (FaultTree_ptr n : t.events)
    if (reached.count(n) == 0) own(n);
  // An unreached gate may hold nodes the tree reaches: it goes alone.
  for (FaultTree_ptr n : t.gates) {
    if (reached.count(n) != 0) continue;
    ft_list_destroy(ft_get_children(n));
    own(ft_set_children(n, nullptr));
  }
}

#endif
