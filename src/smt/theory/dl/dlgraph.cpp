// The constraint graph: telling, queueing, activating, popping and
// retracting edges, the incremental negative-cycle check, conflict sets,
// statistics and debug dumps.
#include "smt/theory/dl/dlgraph.h"

#include "kit/Assert.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace zolt::dl {

// Prints the edge with its rational weight and only the sign of its epsilon part, so the size of
// that part is not visible. A constant of 1/2 with a negative epsilon prints as "x3 -[1/2 - eps]->
// x5 [id: 8]"; a denominator of 1 is dropped.
std::ostream& operator<<(std::ostream& os, const Edge& e) {
  const QNumber& c = e.weight.get_c();
  os << "x" << e.from << " -[" << c.get_num();
  if (!(c.get_den() == 1)) {
    os << "/" << c.get_den();
  }
  const int k = e.weight.get_k().sign();
  os << (k < 0 ? " - eps" : k > 0 ? " + eps" : "") << "]-> x" << e.to << " [id: " << e.id << "]";
  return os;
}

std::string Edge::to_str() const {
  std::ostringstream s;
  s << *this;
  return s.str();
}

// ---- nodes ----

bool Node::tell_edge(int e) {
  notified.push_back(e);
  return true;
}

// Moves e from the told edges to the end of the active ones. The end matters: pop_edge accepts
// only the last entry. erase-remove drops every copy of e, and does nothing if there is none.
bool Node::push_edge(int e) {
  pushed.push_back(e);
  notified.erase(std::remove(notified.begin(), notified.end(), e), notified.end());
  return true;
}

bool Node::pop_edge(int e) {
  // Taking another edge off would leave e active with nothing to pop it
  // and the potential no longer bound to the active set.
  if (pushed.empty() || pushed.back() != e) {
    throw Graph::error(std::string("DL(graph) - internal error: edge ")
                           .append(std::to_string(e))
                           .append(" is not the last active edge of its source"));
  }
  pushed.pop_back();
  // The edge stays known after backtracking; it is merely inactive again until the next push or
  // retract_edge.
  notified.push_back(e);
  return true;
}

bool Node::retract_edge(int e) {
  notified.erase(std::remove(notified.begin(), notified.end(), e), notified.end());
  return true;
}

// ---- the graph ----

Graph::Graph(Configuration::Theory::La* config, la::LinearTermMapper* mapper, TermManager* mgr)
    : config_(config), mapper_(mapper), mgr_(mgr) {}

// Constraint c owns the edge ids 2c and 2c + 1. A single edge takes the even one, so constraint 3
// gives edge 6, and the pair of tell_bi_edge gives 6 and 7.
void Graph::tell_edge(int c, const Edge& e) { do_tell_edge(2 * c, e); }

void Graph::tell_bi_edge(int c, const Edge& e1, const Edge& e2) {
  do_tell_edge(2 * c, e1);
  do_tell_edge(2 * c + 1, e2);
}

void Graph::do_tell_edge(int eid, const Edge& e) {
  for (int n : {e.from, e.to}) {
    // No active edge touches a node seen for the first time, so zero is as good a potential as
    // any. A known node keeps its potential, which the active edges rely on.
    if (!saved_beta_.has_key(n)) {
      saved_beta_[n] = la::DNumber::zero();
      cur_beta_[n] = la::DNumber::zero();
      nodes_[n] = Node();
    }
  }
  edges_[eid] = e;
  nodes_[e.from].tell_edge(eid);
}

// Only queues the edges of c. They become active one by one in check, which is where an
// inconsistency shows up.
bool Graph::push_edge(int c) {
  unchecked_.push_back(2 * c);
  if (edges_.has_key(2 * c + 1)) {
    unchecked_.push_back(2 * c + 1);
  }
  return true;
}

// Activates the queued edges in order. Returns 1 when all of them fit, also for an empty queue,
// and 0 at the first that closes a negative cycle. The argument is ignored.
int Graph::check(bool) {
  if (unchecked_.empty()) {
    return 1;
  }
  for (std::size_t i = 0; i < unchecked_.size(); ++i) {
    if (!do_check_edge(unchecked_[i])) {
      // Drops the edges that were activated before the failure but keeps the failing one at the
      // front. With 4, 6, 8 queued and 6 failing, 6 and 8 remain, so pop_edge finds them here and
      // does not look for them among the active edges.
      unchecked_.erase(unchecked_.begin(), unchecked_.begin() + static_cast<std::ptrdiff_t>(i));
      return 0;
    }
  }
  unchecked_.clear();
  return 1;
}

// Repairs the potentials so that beta[to] <= beta[from] + weight also holds for eid, lowering
// nodes and following their active out-edges breadth first. The active edges had no negative cycle
// before, so a new one must run through eid and shows itself by lowering its source s.
bool Graph::do_check_edge(int eid) {
  const int s = edges_.find(eid)->from;
  queue_.clear();
  changed_.clear();
  queue_.push_back(eid);
  int f = -1;
  bool cycle = false;
  while (!queue_.empty() && !cycle) {
    f = queue_.front();
    queue_.pop_front();
    const Edge& e = *edges_.find(f);
    la::DNumber cand = cur_beta_[e.from] + e.weight;
    if (la::cmp(cand, cur_beta_[e.to]) < 0) {
      cur_beta_[e.to] = cand;
      changed_.push_back(e.to);
      nodes_[e.to].pred = f;
      if (e.to == s) {
        cycle = true;
      } else {
        // Lowering a node can break only the edges leaving it, so just those are queued again.
        const std::vector<int>& out = nodes_[e.to].pushed;
        queue_.insert(queue_.end(), out.begin(), out.end());
      }
    }
  }
  if (!cycle) {
    // Outside a check the saved and current potentials agree. A node lowered several times is
    // listed several times, which only repeats the same copy.
    for (int n : changed_) {
      saved_beta_[n] = cur_beta_[n];
    }
    nodes_[s].push_edge(eid);
    return true;
  }
  // A failed check leaves no trace on the potentials.
  for (int n : changed_) {
    cur_beta_[n] = saved_beta_[n];
  }
  // With x0 -[-1]-> x1 active as edge 0, checking edge 2, x1 -[0]-> x0, lowers x0 to -1 and then
  // x1 to -2. As x1 is the source of edge 2, f is 0; the walk from x0 adds its predecessor 2 and
  // stops at x1. The reversed set is 2, 0.
  prev_conflict_ = cur_conflict_;
  cur_conflict_.assign(1, f);
  const Edge& last = *edges_.find(f);
  // A self-loop is a whole cycle by itself and needs no walk.
  if (last.from != last.to) {
    // Every node lowered in this check has a predecessor chain back to s
    // (all lowering starts at eid), so the walk ends there; the bound only
    // guards against a broken chain.
    int n = last.from;
    std::size_t steps = 0;
    const std::size_t limit = nodes_.num_keys() + 1;
    do {
      const int p = nodes_[n].pred;
      TELD_ASSERT(p >= 0 && edges_.has_key(p));
      if (p < 0 || !edges_.has_key(p) || ++steps > limit) {
        break;
      }
      if (std::find(cur_conflict_.begin(), cur_conflict_.end(), p) == cur_conflict_.end()) {
        cur_conflict_.push_back(p);
      }
      n = edges_.find(p)->from;
    } while (n != last.to);
  }
  // The walk went against the edges; reversing it lists the cycle in path order, starting at s.
  std::reverse(cur_conflict_.begin(), cur_conflict_.end());
  ++conflicts_;
  do_search_lemmas();
  return false;
}

// Undoes push_edge for c. The potentials stay as they are, since values that satisfy a set of
// edges also satisfy any subset of it.
bool Graph::pop_edge(int c) {
  // The reverse of the activation order: when both edges leave the same node, the odd one is last
  // in its active list and has to go first.
  for (int eid : {2 * c + 1, 2 * c}) {
    const Edge* e = edges_.find(eid);
    if (!e) {
      continue;
    }
    // A queued edge was never activated, so it is only taken out of the queue.
    auto it = std::find(unchecked_.begin(), unchecked_.end(), eid);
    if (it != unchecked_.end()) {
      unchecked_.erase(std::remove(unchecked_.begin(), unchecked_.end(), eid), unchecked_.end());
      continue;
    }
    const int from = e->from;
    const int to = e->to;
    nodes_[from].pop_edge(eid);
    if (nodes_[to].pred == eid) {
      nodes_[to].pred = -1;
    }
  }
  return true;
}

// Forgets the edges of c altogether, the opposite of tell_edge and tell_bi_edge. They must have
// been popped before.
bool Graph::retract_edge(int c) {
  TELD_ASSERT(edges_.has_key(2 * c));
  for (int eid : {2 * c, 2 * c + 1}) {
    const Edge* e = edges_.find(eid);
    if (!e) {
      continue;
    }
    const int from = e->from;
    const int to = e->to;
    // An edge forgotten while active or queued would stay in a list with
    // no stored edge behind its id.
    const std::vector<int>& active = nodes_[from].pushed;
    if (std::find(active.begin(), active.end(), eid) != active.end() ||
        std::find(unchecked_.begin(), unchecked_.end(), eid) != unchecked_.end()) {
      const bool is_active = std::find(active.begin(), active.end(), eid) != active.end();
      throw error(std::string("DL(graph) - internal error: retracting edge ")
                      .append(std::to_string(eid))
                      .append(is_active ? " while it is active" : " while it is queued"));
    }
    nodes_[from].retract_edge(eid);
    if (nodes_[to].pred == eid) {
      nodes_[to].pred = -1;
    }
    edges_.remove(eid);
    // The id may come back for another bound: a kept cycle through it
    // would no longer be a cycle for the lemma search.
    for (std::vector<int>* cycle : {&cur_conflict_, &prev_conflict_}) {
      if (std::find(cycle->begin(), cycle->end(), eid) != cycle->end()) {
        cycle->clear();
      }
    }
  }
  return true;
}

Edge Graph::get_edge(int eid) const {
  const Edge* e = edges_.find(eid);
  TELD_ASSERT(e != nullptr);
  return *e;
}

// Halving maps both edge ids of a constraint back to it: 6 and 7 give 3. A cycle through both
// edges therefore lists the constraint twice.
bool Graph::get_conflict_set(std::vector<int>* out) {
  out->clear();
  for (int e : cur_conflict_) {
    out->push_back(e / 2);
  }
  return true;
}

// Tests the given potential against the active edges and returns true at the first one it
// violates; queued edges are not looked at. beta needs a value for both ends of every active edge.
bool Graph::has_negative_cycle(const Map<la::DNumber>& beta) const {
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    const Node* node = nodes_.find(static_cast<int>(n));
    if (!node) {
      continue;
    }
    for (int eid : node->pushed) {
      const Edge& e = *edges_.find(eid);
      if (la::cmp(*beta.find(e.to), *beta.find(e.from) + e.weight) > 0) {
        return true;
      }
    }
  }
  return false;
}

bool Graph::var_is_known(int v) const {
  return v >= 0 && cur_beta_.has_key(v) && saved_beta_.has_key(v) && nodes_.has_key(v);
}

// Without clear_potentials the next checks start from the old values, which is sound because no
// edge is left to contradict them. The statistics counters run on.
void Graph::reset(bool clear_potentials) {
  unchecked_.clear();
  edges_ = Map<Edge>();
  nodes_ = Map<Node>();
  cur_conflict_.clear();
  learnt_lemmas_.clear();
  if (clear_potentials) {
    cur_beta_ = Map<la::DNumber>();
    saved_beta_ = Map<la::DNumber>();
  }
}

// Removes the lemma it returns, so each is handed out once. The caller must know that one is
// waiting.
Graph::Lemma Graph::get_next_lemma() {
  TELD_ASSERT(!lemmas_.empty());
  Lemma l = lemmas_.front();
  lemmas_.pop_front();
  return l;
}

// ---- statistics and dumps ----

void Graph::print_stats(std::ostream& os) const {
  os << "DL - Conflicts: " << conflicts_ << "\n";
  os << "DL - TLemma Searches: " << searches_ << "\n";
  os << "DL - Short TLemmas: " << short_tlemmas_ << "\n";
  os << "DL - Long TLemmas: " << long_tlemmas_ << "\n";
  os << "DL - Dup Short TLemmas: " << dup_short_tlemmas_ << "\n";
  os << "DL - Dup Long TLemmas: " << dup_long_tlemmas_ << "\n";
  if (searches_ != 0) {
    // The stream belongs to the caller, so its number format is put back after the averages.
    const std::ios::fmtflags flags = os.flags();
    const std::streamsize precision = os.precision();
    os << std::fixed << std::setprecision(2);
    os << "DL - Avg. Searches for Conflicts: " << static_cast<float>(searches_) / static_cast<float>(conflicts_)
       << "\n";
    os << "DL - Avg. Short TLemmas for search: " << static_cast<float>(short_tlemmas_) / static_cast<float>(searches_)
       << "\n";
    os << "DL - Avg. Long TLemmas for search: " << static_cast<float>(long_tlemmas_) / static_cast<float>(searches_)
       << "\n";
    os.flags(flags);
    os.precision(precision);
  }
}

void Graph::get_stats(std::vector<std::pair<std::string, std::string>>& out) const {
  out.push_back({"dl conflicts", std::to_string(conflicts_)});
  out.push_back({"dl tlemma searches", std::to_string(searches_)});
  out.push_back({"dl short tlemmas", std::to_string(short_tlemmas_)});
  out.push_back({"dl long tlemmas", std::to_string(long_tlemmas_)});
  out.push_back({"dl dup short tlemmas", std::to_string(dup_short_tlemmas_)});
  out.push_back({"dl dup long tlemmas", std::to_string(dup_long_tlemmas_)});
  if (searches_ != 0) {
    auto fixed2 = [](float x) {
      std::ostringstream s;
      s << std::fixed << std::setprecision(2) << x;
      return s.str();
    };
    out.push_back(
        {"dl avg searches for conflicts", fixed2(static_cast<float>(searches_) / static_cast<float>(conflicts_))});
    out.push_back({"dl avg short tlemmas for search",
                   fixed2(static_cast<float>(short_tlemmas_) / static_cast<float>(searches_))});
    out.push_back(
        {"dl avg long tlemmas for search", fixed2(static_cast<float>(long_tlemmas_) / static_cast<float>(searches_))});
  }
}

void Graph::dump_debug_status(std::ostream& os) const {
  os << "DL - Saved Beta:\n";
  for (std::size_t n = 0; n < saved_beta_.size(); ++n) {
    // Node numbers may have gaps, hence the test for a missing entry.
    if (const la::DNumber* b = saved_beta_.find(static_cast<int>(n))) {
      os << "saved_beta_[" << n << "]: " << *b << "\n";
    }
  }
  os << "DL - Current Beta:\n";
  for (std::size_t n = 0; n < cur_beta_.size(); ++n) {
    if (const la::DNumber* b = cur_beta_.find(static_cast<int>(n))) {
      os << "cur_beta_[" << n << "]: " << *b << "\n";
    }
  }
  os << "DL - Graph:\n";
  for (std::size_t n = 0; n < cur_beta_.size(); ++n) {
    if (!cur_beta_.has_key(static_cast<int>(n))) {
      continue;
    }
    const Node* node = nodes_.find(static_cast<int>(n));
    os << "nodes_[" << n << "] - pushed: { ";
    if (node) {
      for (int e : node->pushed) {
        os << *edges_.find(e) << ", ";
      }
    }
    os << "}, notified: { ";
    if (node) {
      for (int e : node->notified) {
        os << *edges_.find(e) << ", ";
      }
    }
    os << "}\n";
  }
}

void Graph::dump_edge_list(const std::vector<int>& list, std::ostream& os, bool as_edges) const {
  os << "{ ";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) {
      os << ", ";
    }
    // An id whose edge is gone since (a cycle kept across a retraction)
    // prints as a number.
    if (as_edges && edges_.has_key(list[i])) {
      os << *edges_.find(list[i]);
    } else {
      os << list[i];
    }
  }
  os << (list.empty() ? "}" : " }");
}

// Dereferences the logger without a test, so callers check it first, as dump_conflict_sets does.
Logger& Graph::log(int level) { return (*logger_)("DL") << loglevel(level) << "DL(graph) - "; }

void Graph::dump_conflict_sets() {
  if (!logger_) {
    return;
  }
  std::ostringstream cur;
  std::ostringstream prev;
  dump_edge_list(cur_conflict_, cur, true);
  dump_edge_list(prev_conflict_, prev, true);
  log(loglevel_) << "cur_conflict_:  " << cur.str() << endlog;
  log(loglevel_) << "prev_conflict_: " << prev.str() << endlog;
}

}  // namespace zolt::dl
