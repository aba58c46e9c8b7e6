// Interpolant lemmas of the constraint graph: the new negative cycle is
// aligned with the previous one, and the paths along which the two leave
// each other and meet again (short lemmas) or run together (long lemmas)
// become clauses stating the bound that each path implies.
#include "smt/theory/dl/dlgraph.h"

#include "kit/Assert.h"
#include "smt/dpll/theorysolver.h"

#include <algorithm>

namespace zolt::dl {

namespace {

// An open chain of edges common to both cycles.
struct Chain {
  bool open = false;
  int first = -1;
  int last = -1;
  la::DNumber total;
  std::vector<int> ids;
};

}  // namespace

const Term_* Graph::negated_constraint_atom(int e) {
  const TheoryLit lit = mapper_->constraint_to_lit(e / 2);
  if (lit == tlit_Undef) {
    return nullptr;
  }
  const Term_* atom = tlit_negated(lit) ? mgr_->make_not(tlit_atom(lit)) : tlit_atom(lit);
  return mgr_->make_not(atom);
}

const Term_* Graph::do_make_not_and_constraints(const std::vector<int>& edges) {
  const Term_* result = nullptr;
  for (int e : edges) {
    const Term_* n = negated_constraint_atom(e);
    if (!n) {
      // An interface equality has no atom of its own to name in a clause.
      return nullptr;
    }
    result = result ? mgr_->make_or(result, n) : n;
  }
  return result;
}

const Term_* Graph::do_make_edge_term(int x, int y, const la::DNumber& c) {
  const Term_* tx = x == 0 ? mgr_->make_number(0) : mapper_->term(x);
  const Term_* ty = y == 0 ? mgr_->make_number(0) : mapper_->term(y);
  if (!tx || !ty) {
    return nullptr;
  }
  const Term_* sum = mgr_->make_plus(tx, mgr_->make_number(c.get_c()));
  if (c.get_k().sign() == 0) {
    return mgr_->make_leq(ty, sum);
  }
  return mgr_->make_not(mgr_->make_leq(sum, ty));
}

namespace {

// True when ids is a chain of present edges from a to b.
bool dl_is_path(const Graph::Map<Edge>& edges, int a, int b, const std::vector<int>& ids) {
  int at = a;
  for (int id : ids) {
    const Edge* e = edges.find(id);
    if (!e || e->from != at) {
      return false;
    }
    at = e->to;
  }
  return !ids.empty() && at == b;
}

}  // namespace

void Graph::queue_lemma(const Term_* lemma, std::vector<const Term_*> lits, bool is_short) {
  if (config_->dl_lemma_dup_check) {
    if (learnt_lemmas_.count(lemma)) {
      ++(is_short ? dup_short_tlemmas_ : dup_long_tlemmas_);
      return;
    }
    learnt_lemmas_.insert({lemma, lemma});
  }
  lemmas_.push_back({lemma, std::move(lits)});
  ++(is_short ? short_tlemmas_ : long_tlemmas_);
}

void Graph::do_learn_short_interpolant_lemmas(int a, int b, const la::DNumber& bound, const std::vector<int>& path_cur,
                                              const std::vector<int>& path_prev) {
  // Each lemma is valid only over a real path between its end nodes; a
  // meeting back at the divergence node states nothing.
  if (a == b || !dl_is_path(edges_, a, b, path_cur) || !dl_is_path(edges_, a, b, path_prev)) {
    return;
  }
  if (logger_) {
    log(loglevel_) << "found short interpolant: x" << a << " -[" << bound.to_str() << "]-> x" << b << endlog;
  }
  const Term_* t = do_make_edge_term(a, b, bound);
  if (!t) {
    return;
  }
  const Term_* n_cur = do_make_not_and_constraints(path_cur);
  const Term_* n_prev = do_make_not_and_constraints(path_prev);
  const Term_* l_cur = n_cur ? mgr_->make_or(n_cur, t) : nullptr;
  const Term_* l_prev = n_prev ? mgr_->make_or(n_prev, t) : nullptr;
  for (const auto& [lemma, path] : {std::pair{l_cur, &path_cur}, std::pair{l_prev, &path_prev}}) {
    // Each lemma stands on its own path alone: one over a constraint
    // without a literal is dropped, the other kept.
    if (!lemma) {
      continue;
    }
    std::vector<const Term_*> lits;
    for (int e : *path) {
      lits.push_back(negated_constraint_atom(e));
    }
    lits.push_back(t);
    queue_lemma(lemma, std::move(lits), true);
  }
}

void Graph::do_learn_long_interpolant_lemmas(int a, int b, const la::DNumber& sum, const std::vector<int>& run) {
  if (run.size() < 2 || a == b || !dl_is_path(edges_, a, b, run)) {
    return;
  }
  if (logger_) {
    log(loglevel_) << "found long interpolant: x" << a << " -[" << sum.to_str() << "]-> x" << b << endlog;
  }
  const Term_* t = do_make_edge_term(a, b, sum);
  const Term_* n = do_make_not_and_constraints(run);
  if (!t || !n) {
    return;
  }
  std::vector<const Term_*> lits;
  for (int e : run) {
    lits.push_back(negated_constraint_atom(e));
  }
  lits.push_back(t);
  queue_lemma(mgr_->make_or(n, t), std::move(lits), false);
}

void Graph::do_synch_conflicts(std::size_t n_cur, std::size_t n_prev, std::size_t& off_cur, std::size_t& off_prev,
                               Map<std::pair<int, int>>& map) {
  for (std::size_t i = off_cur; i < n_cur; ++i) {
    map[edges_.find(cur_conflict_[i])->from].first = cur_conflict_[i];
  }
  int d = -1;
  for (std::size_t j = off_prev; j < n_prev; ++j) {
    const int src = edges_.find(prev_conflict_[j])->from;
    std::pair<int, int>& entry = map[src];
    entry.second = prev_conflict_[j];
    if (entry.first != 0 && entry.first != prev_conflict_[j]) {
      d = src;
    }
  }
  off_cur = n_cur;
  off_prev = n_prev;
  if (d < 0) {
    return;
  }
  const std::pair<int, int> at = *map.find(d);
  off_cur =
      static_cast<std::size_t>(std::find(cur_conflict_.begin(), cur_conflict_.end(), at.first) - cur_conflict_.begin());
  off_prev = static_cast<std::size_t>(std::find(prev_conflict_.begin(), prev_conflict_.end(), at.second) -
                                      prev_conflict_.begin());
}

void Graph::do_search_lemmas() {
  const int mode = config_->dl_lemma_mode;
  if (prev_conflict_.empty() || mode == 0) {
    return;
  }
  const std::size_t n_cur = cur_conflict_.size();
  const std::size_t n_prev = prev_conflict_.size();
  std::size_t common = 0;
  for (std::size_t i = 0; i < n_cur; ++i) {
    const int e = cur_conflict_[i];
    const bool seen = std::find(cur_conflict_.begin(), cur_conflict_.begin() + static_cast<std::ptrdiff_t>(i), e) !=
                      cur_conflict_.begin() + static_cast<std::ptrdiff_t>(i);
    if (!seen && std::find(prev_conflict_.begin(), prev_conflict_.end(), e) != prev_conflict_.end()) {
      ++common;
    }
  }
  const float share = static_cast<float>(common) / static_cast<float>(std::max(n_cur, n_prev));
  if (share < config_->dl_lemma_threshold) {
    return;
  }
  ++searches_;
  // Retracted edges take their ids out of both cycles, so every id names a
  // stored edge here.
  for (const std::vector<int>* cycle : {&cur_conflict_, &prev_conflict_}) {
    for (int e : *cycle) {
      TELD_ASSERT(edges_.has_key(e));
      if (!edges_.has_key(e)) {
        return;
      }
    }
  }
  Map<std::pair<int, int>> map;
  std::size_t off_cur = 0;
  std::size_t off_prev = 0;
  do_synch_conflicts(n_cur, n_prev, off_cur, off_prev, map);
  // Cycles that never leave each other (the same edges) have no two paths
  // to compare.
  if (off_cur >= n_cur || off_prev >= n_prev) {
    return;
  }
  auto shared = [&map](int n) {
    const std::pair<int, int>* p = map.find(n);
    return p && p->first != 0 && p->second != 0;
  };
  const bool want_short = (mode & 1) != 0;
  const bool want_long = (mode & 2) != 0;
  std::size_t i = 0;
  std::size_t j = 0;
  Chain chain;
  int div_src = -1;
  la::DNumber sum_cur;
  la::DNumber sum_prev;
  std::vector<int> path_cur;
  std::vector<int> path_prev;
  bool wait_cur = false;
  bool wait_prev = false;
  while (i < n_cur && j < n_prev) {
    const int ec = cur_conflict_[(off_cur + i) % n_cur];
    const int ep = prev_conflict_[(off_prev + j) % n_prev];
    const Edge& e_cur = *edges_.find(ec);
    const Edge& e_prev = *edges_.find(ep);
    if (ec == ep) {
      if (!chain.open) {
        chain = Chain();
        chain.open = true;
        chain.first = e_cur.from;
      }
      chain.last = e_cur.to;
      chain.total += e_cur.weight;
      chain.ids.push_back(ec);
      ++i;
      ++j;
      continue;
    }
    if (chain.open && want_long) {
      do_learn_long_interpolant_lemmas(chain.first, chain.last, chain.total, chain.ids);
    }
    chain.open = false;
    if (div_src == -1) {
      div_src = e_cur.from;
    }
    if (!wait_cur) {
      sum_cur += e_cur.weight;
      path_cur.push_back(ec);
    }
    if (!wait_prev) {
      sum_prev += e_prev.weight;
      path_prev.push_back(ep);
    }
    const int nc = e_cur.to;
    const int np = e_prev.to;
    if (nc == np) {
      if (want_short) {
        const la::DNumber& bound = la::cmp(sum_cur, sum_prev) >= 0 ? sum_cur : sum_prev;
        do_learn_short_interpolant_lemmas(div_src, nc, bound, path_cur, path_prev);
      }
      sum_cur = la::DNumber::zero();
      sum_prev = la::DNumber::zero();
      path_cur.clear();
      path_prev.clear();
      div_src = -1;
      wait_cur = false;
      wait_prev = false;
      ++i;
      ++j;
      continue;
    }
    const bool nc_shared = shared(nc);
    const bool np_shared = shared(np);
    // Each walk halts at a node of the other cycle until the other walk
    // gets there too. When both have halted at different nodes neither
    // can move again: the paths found so far are all the search gives.
    if (!wait_cur && !wait_prev) {
      if (nc_shared && np_shared) {
        break;
      }
      if (nc_shared) {
        wait_cur = true;
        ++j;
      } else if (np_shared) {
        wait_prev = true;
        ++i;
      } else {
        ++i;
        ++j;
      }
    } else if (wait_prev) {
      if (nc_shared) {
        break;
      }
      ++i;
    } else {
      if (np_shared) {
        break;
      }
      ++j;
    }
  }
  if (chain.open && want_long) {
    do_learn_long_interpolant_lemmas(chain.first, chain.last, chain.total, chain.ids);
  }
}

}  // namespace zolt::dl
