// Random sequences of commits and removals of layers with state, frozen
// and input variables, timed-block extensions and shifts, checked after
// every step against a model of the layout: each kind in commit order of
// the live layers, the arrays inverse of each other, one physical index
// per frozen variable, every physical index either in use or free, and
// shifts equal to expressions built from the model's positions.
#include <algorithm>
#include <random>
#include <set>

#include "be_enc_fixture.h"

namespace {

struct ModelLayer {
  std::string name;
  std::vector<node_ptr> states, frozens, inputs;
};

class BeEncRandomTest : public BeEncTest {
 protected:
  std::vector<ModelLayer> live;
  int model_time = -1;
  int made = 0;

  std::vector<node_ptr> all(std::vector<node_ptr> ModelLayer::*kind) {
    std::vector<node_ptr> out;
    for (const ModelLayer& l : live) out.insert(out.end(), (l.*kind).begin(), (l.*kind).end());
    return out;
  }

  void add_layer(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(0, 3);
    ModelLayer l;
    l.name = "L" + std::to_string(made++) + "_";
    const int s = count(rng), f = count(rng), i = count(rng);
    declare(l.name, s, f, i);
    for (int k = 0; k < s; ++k) l.states.push_back(var((l.name + "s" + std::to_string(k)).c_str()));
    for (int k = 0; k < f; ++k) l.frozens.push_back(var((l.name + "f" + std::to_string(k)).c_str()));
    for (int k = 0; k < i; ++k) l.inputs.push_back(var((l.name + "i" + std::to_string(k)).c_str()));
    commit(l.name);
    live.push_back(l);
  }

  // The model's logical position of every named untimed variable.
  std::vector<std::pair<node_ptr, int>> expected_positions() {
    const std::vector<node_ptr> s = all(&ModelLayer::states), f = all(&ModelLayer::frozens),
                                i = all(&ModelLayer::inputs);
    const int S = static_cast<int>(s.size()), F = static_cast<int>(f.size()), I = static_cast<int>(i.size());
    std::vector<std::pair<node_ptr, int>> out;
    for (int k = 0; k < S; ++k) out.emplace_back(s[k], k);
    for (int k = 0; k < F; ++k) out.emplace_back(f[k], S + k);
    for (int k = 0; k < I; ++k) out.emplace_back(i[k], S + F + k);
    for (int k = 0; k < S; ++k) out.emplace_back(op(NEXT, s[k]), S + F + I + k);
    return out;
  }

  void check_layout() {
    ASSERT_EQ(S(), static_cast<int>(all(&ModelLayer::states).size()));
    ASSERT_EQ(F(), static_cast<int>(all(&ModelLayer::frozens).size()));
    ASSERT_EQ(I(), static_cast<int>(all(&ModelLayer::inputs).size()));
    ASSERT_EQ(T(), model_time);
    for (const auto& [name, log] : expected_positions()) {
      const int p = index(name);
      ASSERT_EQ(log_of(p), log) << show(name);
      ASSERT_EQ(phy(log), p);
      ASSERT_EQ(BeEnc_index_to_name(enc, p), name);
    }
    std::set<int> in_use;
    for (int log = 0; log < used(); ++log) {
      const int p = phy(log);
      ASSERT_GE(p, 1) << log;
      const bool timed = log >= U();
      const int pos = timed ? (log - U()) % B() : log;
      const bool frozen = pos >= S() && pos < S() + F();
      if (timed && frozen) {
        ASSERT_EQ(p, phy(pos)) << log;  // the untimed frozen variable
        ASSERT_EQ(BeEnc_index_to_time(enc, p), -1);
        continue;
      }
      ASSERT_EQ(log_of(p), log);
      ASSERT_TRUE(in_use.insert(p).second) << log;
      if (timed) {
        ASSERT_EQ(BeEnc_index_to_time(enc, p), (log - U()) / B());
        ASSERT_EQ(BeEnc_index_to_untimed_index(enc, p), phy(pos));
        ASSERT_FALSE(BeEnc_is_index_untimed(enc, p));
      }
      ASSERT_EQ(BeEnc_is_index_state_var(enc, p), (log < U() && log >= B() ? log - B() : pos) < S());
    }
    for (std::size_t log = static_cast<std::size_t>(used()); log < enc->log2phy.size(); ++log) {
      ASSERT_EQ(enc->log2phy[log], -1) << log;
    }
    // Every index handed out is in use or waits on the free list.
    std::set<int> handed(in_use);
    for (int p : enc->free_phy) ASSERT_TRUE(handed.insert(p).second) << p;
    ASSERT_EQ(static_cast<int>(handed.size()), enc->max_used_phy);
    if (!handed.empty()) {
      ASSERT_EQ(*handed.rbegin(), enc->max_used_phy);
    }
  }

  // A random expression over the live untimed variables, built twice: from
  // the untimed variables, and with each leaf replaced by what the model
  // says it becomes at the given times.
  struct Pair {
    be_ptr untimed, shifted;
  };
  Pair random_expr(std::mt19937& rng, int depth, int tc, int ti, int tn) {
    const std::vector<node_ptr> s = all(&ModelLayer::states), f = all(&ModelLayer::frozens),
                                i = all(&ModelLayer::inputs);
    const int S = static_cast<int>(s.size()), F = static_cast<int>(f.size()), I = static_cast<int>(i.size());
    const int Bm = S + F + I, Um = Bm + S;
    std::uniform_int_distribution<int> pick(0, 3);
    if (depth == 0 || Bm == 0) {
      if (Bm == 0) return {Be_Truth(be), Be_Truth(be)};
      std::uniform_int_distribution<int> leaf(0, Um - 1);
      const int log = leaf(rng);
      int target;
      if (log < S) {
        target = Um + tc * Bm + log;
      } else if (log < S + F) {
        target = log;
      } else if (log < Bm) {
        target = Um + ti * Bm + log;
      } else {
        target = Um + tn * Bm + (log - Bm);
      }
      return {at(log), at(target)};
    }
    Pair a = random_expr(rng, depth - 1, tc, ti, tn), b = random_expr(rng, depth - 1, tc, ti, tn);
    switch (pick(rng)) {
      case 0:
        return {Be_And(be, a.untimed, b.untimed), Be_And(be, a.shifted, b.shifted)};
      case 1:
        return {Be_Or(be, a.untimed, b.untimed), Be_Or(be, a.shifted, b.shifted)};
      case 2:
        return {Be_Xor(be, a.untimed, b.untimed), Be_Xor(be, a.shifted, b.shifted)};
      default:
        return {Be_Not(be, a.untimed), Be_Not(be, a.shifted)};
    }
  }

  void check_shifts(std::mt19937& rng) {
    std::uniform_int_distribution<int> time(0, 4);
    const int t = time(rng);
    // Blocks first, so that the model's positions exist when it builds.
    const int tc = time(rng), ti = time(rng), tn = time(rng);
    const int top = std::max({t + 1, tc, ti, tn});
    if (B() > 0) {
      BeEnc_index_to_timed(enc, BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_ALL), top);
      model_time = std::max(model_time, top);
    }
    std::mt19937 replay = rng;
    Pair p = random_expr(rng, 3, t, t, t + 1);
    ASSERT_EQ(BeEnc_untimed_expr_to_timed(enc, p.untimed, t), p.shifted);
    ASSERT_EQ(BeEnc_untimed_expr_to_timed(enc, p.untimed, t), p.shifted);  // from the memo
    Pair q = random_expr(replay, 3, tc, ti, tn);
    ASSERT_EQ(BeEnc_untimed_expr_to_times(enc, q.untimed, tc, 0, ti, tn), q.shifted);
  }
};

TEST_F(BeEncRandomTest, LayoutFollowsTheModelAfterEveryStep) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> action(0, 9);
    for (int step = 0; step < 30; ++step) {
      SCOPED_TRACE(step);
      const int a = action(rng);
      if (a < 4 || live.empty()) {
        add_layer(rng);
      } else if (a < 6) {
        std::uniform_int_distribution<std::size_t> which(0, live.size() - 1);
        const std::size_t k = which(rng);
        remove(live[k].name);
        live.erase(live.begin() + static_cast<long>(k));
      } else if (a < 8 && B() > 0) {
        // A timed copy of a random untimed variable, next copies included.
        std::uniform_int_distribution<int> pos(0, U() - 1), time(0, 6);
        const int log = pos(rng), t = time(rng);
        be_ptr v = BeEnc_index_to_timed(enc, phy(log), t);
        const bool next = log >= B();
        model_time = std::max(model_time, next ? t + 1 : t);
        const int block_pos = next ? log - B() : log;
        const int expected = U() + (next ? t + 1 : t) * B() + block_pos;
        ASSERT_EQ(v, at(expected));
        ASSERT_EQ(BeEnc_var_to_untimed(enc, v), at(block_pos));
      } else {
        check_shifts(rng);
      }
      check_layout();
      if (HasFatalFailure()) return;
    }
    while (!live.empty()) {
      remove(live.back().name);
      live.pop_back();
      check_layout();
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
