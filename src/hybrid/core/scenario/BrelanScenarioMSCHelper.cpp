// The ordered run of a chart over an asynchronous network, its
// partial-order groups, and the iterator over them.
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "hybrid/core/scenario/BrelanScenarioCompile.h"

// Merges the separate event sequences of a chart into one order of steps. A builder keeps a
// position for each process and in turn lets a process that can move take its event, together with
// the neighbours that share it; every position consumed becomes a tuple. The helper owns the
// tuples, while groups, lists and iterators only point at them, so nothing read through these is
// valid once the helper is destroyed. Callers create the helper from a network or a ready view,
// read it as a list, as groups or through an iterator, and destroy it last.
struct BrelanScenarioMSTuple_TAG {
  BrelanMessageSequence_ptr ms;  // the sequence the event belongs to
  int event;                     // index of the event; the length for an end marker
};

namespace {

// A synchronisation: the tuples that move together in one step.
using ScenarioSync = std::vector<BrelanScenarioMSTuple_ptr>;
// A group: consecutive steps over pairwise distinct sequences.
using ScenarioGroup = std::vector<ScenarioSync>;

}  // namespace

// The vector of unique_ptr keeps each tuple at a fixed address while it grows, and the bare
// pointers in po_groups and ordered_list depend on that. The two lists are not freed by the
// destructor but by hand in BrelanScenarioMSCHelper_destroy.
struct BrelanScenarioMSCHelper_TAG {
  std::vector<ScenarioGroup> po_groups;                            // the groups in order, the final one last
  std::vector<std::unique_ptr<BrelanScenarioMSTuple_TAG>> tuples;  // every tuple once, in creation order
  Olist_ptr ordered_list;                                          // the same tuples as a list, for the callers
  // Its elements point into po_groups, which must not be resized once this list exists.
  Olist_ptr group_list = nullptr;                                  // the groups as a list, made when asked
};

// Three nested indices, each meaningful only while the outer one is in range. The iterator borrows
// the helper and does not keep it alive.
struct BrelanScenarioMSCIter_TAG {
  BrelanScenarioMSCHelper_ptr helper;  // the run walked
  size_t group;                        // index of the current group
  size_t sync;                         // of the current synchronisation in it
  size_t event;                        // of the current tuple in that
};

namespace {

// Working data of one process while the run is built.
struct ScenarioProcess {
  node_ptr name;                   // the process name
  BrelanMessageSequence_ptr ms;    // its sequence in the chart
  // Runs from 0 to the sequence length; at the length there is no current event to ask for.
  int position;                    // events consumed so far
  std::vector<size_t> neighbours;  // indices of the processes sharing events with it
};

// Good for one run(), since positions and finished_ are not reset. The view is held by reference
// and must live until run() returns.
class ScenarioRunBuilder {
 public:
  ScenarioRunBuilder(const BrelanScenarioNetworkView& view, BrelanMSC_ptr msc, BrelanScenarioMSCHelper_ptr out)
      : view_(view), msc_(msc), out_(out), env_(NodeMgr_get_environment(BrelanMSC_get_node_mgr(msc))) {}

  // With the steps {A}, {B}, {A, B}, the first two share a group, the third meets A again and
  // opens a second group, and the end markers form a third.
  void run() {
    collect();
    ScenarioGroup group;
    std::set<BrelanMessageSequence_ptr> seen;
    size_t candidate = 0;
    while (finished_ < procs_.size()) {
      ScenarioSync step = next_step(&candidate);
      bool repeats = false;
      for (BrelanScenarioMSTuple_ptr t : step) repeats = repeats || seen.count(t->ms) != 0;
      // The cut comes before the step is added, so the repeating step opens the new group. The
      // first step cannot repeat, as seen starts empty, so no empty group is pushed.
      if (repeats) {
        out_->po_groups.push_back(std::move(group));
        group.clear();
        seen.clear();
      }
      for (BrelanScenarioMSTuple_ptr t : step) seen.insert(t->ms);
      group.push_back(std::move(step));
    }
    // The group still open is empty only when no process had any event.
    if (!group.empty()) out_->po_groups.push_back(std::move(group));
    // The end markers, one synchronisation of every sequence of the chart.
    ScenarioSync last;
    // Taken from the chart and not from procs_, so a sequence outside the view gets a marker too.
    // A sequence of 3 events, indexed 0 to 2, gets the marker 3.
    Olist_ptr list = BrelanMSC_get_ms_list(msc_);
    for (BrelanMessageSequence_ptr ms : Olist_range<BrelanMessageSequence_ptr>(list)) {
      last.push_back(tuple(ms, BrelanMessageSequence_get_length(ms)));
    }
    Olist_destroy(list);
    out_->po_groups.push_back(ScenarioGroup{last});
  }

 private:
  bool consumed(const ScenarioProcess& p) const { return p.position >= BrelanMessageSequence_get_length(p.ms); }
  node_ptr current_event(const ScenarioProcess& p) const { return BrelanMessageSequence_get_event_i(p.ms, p.position); }
  node_ptr normalize(node_ptr n) const { return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env_), n); }

  [[noreturn]] void inconsistent() const {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env_), MarvoEnv_get_wff_printer(env_),
                           "Inconsistent MS structure\nin the MSC %N\n", BrelanMSC_get_name(msc_));
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_), 1);
  }

  // Tuples are made only here, which keeps the vector and ordered_list in the same order.
  BrelanScenarioMSTuple_ptr tuple(BrelanMessageSequence_ptr ms, int event) {
    out_->tuples.push_back(std::make_unique<BrelanScenarioMSTuple_TAG>(BrelanScenarioMSTuple_TAG{ms, event}));
    BrelanScenarioMSTuple_ptr t = out_->tuples.back().get();
    Olist_append(out_->ordered_list, t);
    return t;
  }

  // Works in two passes: neighbours are stored as indices, so every process needs its index before
  // the first neighbour is looked up.
  void collect() {
    std::map<node_ptr, size_t> index;
    for (node_ptr name : view_.processes) {
      BrelanMessageSequence_ptr ms = BrelanMSC_get_ms(msc_, name);
      if (ms == nullptr) {
        // The run needs every process: one the chart leaves out is a
        // mistake of the scenario.
        StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env_), MarvoEnv_get_wff_printer(env_),
                               "The process %N has no MS in the MSC %N\n", name, BrelanMSC_get_name(msc_));
        ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_), 1);
      }
      index[name] = procs_.size();
      procs_.push_back(ScenarioProcess{name, ms, 0, {}});
      // next_step raises finished_ only when a move reaches the length. An empty sequence never
      // moves, so it must be counted here or the loop in run() would not end.
      if (BrelanMessageSequence_get_length(ms) == 0) ++finished_;
    }
    for (ScenarioProcess& p : procs_) {
      for (node_ptr other : view_.neighbours(p.name)) {
        auto it = index.find(other);
        // A neighbour outside the view has no entry in procs_ and takes no part in the steps.
        if (it != index.end()) p.neighbours.push_back(it->second);
      }
    }
  }

  // The participants of a step of candidate i, i last; empty when i
  // cannot move now.
  std::vector<size_t> try_candidate(size_t i, std::map<size_t, node_ptr>* tried) {
    const ScenarioProcess& p = procs_[i];
    // Leaves before the candidate is noted in tried, so a consumed process that comes round twice
    // is not mistaken for a deadlock.
    if (consumed(p)) return {};
    node_ptr e = current_event(p);
    // Back at a candidate already tried for this step with the same
    // event: every process waits for another.
    auto again = tried->find(i);
    if (again != tried->end() && again->second == e) inconsistent();
    (*tried)[i] = e;
    std::vector<size_t> joined;
    for (size_t j : p.neighbours) {
      const ScenarioProcess& q = procs_[j];
      node_ptr s = view_.shared_event(p.name, e, q.name);
      if (consumed(q)) {
        // A partner that has run out of events matters only if this event needs it.
        if (s == Nil) continue;
        StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env_), MarvoEnv_get_wff_printer(env_),
                               "The MS for the process %Nmove on the event %Nwhich synchronize with process %Non "
                               "event %N, but there is no MS or the MS is incomplete for %N\n",
                               p.name, e, q.name, s, q.name);
        inconsistent();
      }
      if (s == Nil) continue;
      // The partner must stand at the shared event now. If A waits to share b with B while B is
      // still at c, A is refused and B has to move first. Both sides are normalized because the
      // comparison is by pointer.
      if (normalize(s) != normalize(current_event(q))) return {};
      joined.push_back(j);
    }
    // As the candidate goes last, the first tuple of a step belongs to a neighbour whenever one
    // takes part.
    joined.push_back(i);
    return joined;
  }

  // With process 1 of three consumed, 0 is followed by 2, and 2 by 0. The wrap does not check
  // whether process 0 is consumed; try_candidate returns empty for it and the search moves on.
  size_t next_candidate(size_t i) const {
    for (size_t k = i + 1; k < procs_.size(); ++k) {
      if (!consumed(procs_[k])) return k;
    }
    return 0;
  }

  // The candidate is kept between calls, so the processes take turns instead of the first one
  // running as far as it can. The tried map is new for each step, because a process blocked in one
  // step may be able to move in the next.
  ScenarioSync next_step(size_t* candidate) {
    std::map<size_t, node_ptr> tried;
    for (;;) {
      const size_t i = *candidate;
      // Positions change only after the whole set of participants is known, so a refused candidate
      // leaves nothing to undo.
      std::vector<size_t> participants = try_candidate(i, &tried);
      *candidate = next_candidate(i);
      if (participants.empty()) continue;
      ScenarioSync step;
      for (size_t k : participants) {
        ScenarioProcess& q = procs_[k];
        step.push_back(tuple(q.ms, q.position));
        if (++q.position == BrelanMessageSequence_get_length(q.ms)) ++finished_;
      }
      return step;
    }
  }

  const BrelanScenarioNetworkView& view_;
  BrelanMSC_ptr msc_;
  BrelanScenarioMSCHelper_ptr out_;
  MarvoEnv_ptr env_;
  std::vector<ScenarioProcess> procs_;
  size_t finished_ = 0;
};

void print_tuple_line(BrelanScenarioMSTuple_ptr t, MasterPrinter_ptr printer, std::FILE* file) {
  print_node(printer, file, BrelanMessageSequence_get_name(t->ms));
  std::fprintf(file, " %d\n", t->event);
}

}  // namespace

BrelanScenarioMSCHelper_ptr BrelanScenarioMSCHelper_create_from_view(const BrelanScenarioNetworkView& view,
                                                                     BrelanMSC_ptr msc) {
  auto helper = std::make_unique<BrelanScenarioMSCHelper_TAG>();
  helper->ordered_list = Olist_create();
  // Destroys the list if run() is left by an exception. It is declared after helper and therefore
  // destroyed before it, while the list pointer can still be read.
  struct ListGuard {
    BrelanScenarioMSCHelper_TAG* h;
    ~ListGuard() {
      if (h != nullptr) Olist_destroy(h->ordered_list);
    }
  } guard{helper.get()};
  ScenarioRunBuilder(view, msc, helper.get()).run();
  // Disarms the guard; otherwise it would destroy the list of the helper being returned.
  guard.h = nullptr;
  return helper.release();
}

void BrelanScenarioMSCHelper_destroy(BrelanScenarioMSCHelper_ptr self) {
  if (self == nullptr) return;
  Olist_destroy(self->ordered_list);
  if (self->group_list != nullptr) Olist_destroy(self->group_list);
  delete self;
}

Olist_ptr BrelanScenarioMSCHelper_get_ordered_list(BrelanScenarioMSCHelper_ptr self) { return self->ordered_list; }

// The group of end markers is counted, so a chart without events gives 1.
int BrelanScenarioMSCHelper_get_group_count(BrelanScenarioMSCHelper_ptr self) {
  return static_cast<int>(self->po_groups.size());
}

// The list is built on the first call and reused afterwards; its elements are pointers to
// ScenarioGroup.
Oiter BrelanScenarioMSCHelper_get_po_groups_iter(BrelanScenarioMSCHelper_ptr self) {
  if (self->group_list == nullptr) {
    self->group_list = Olist_create();
    for (ScenarioGroup& g : self->po_groups) Olist_append(self->group_list, &g);
  }
  return Olist_first(self->group_list);
}

// Hides the network behind the view the builder questions. The view is local, which is enough
// because it is used only until the run is built.
BrelanScenarioMSCHelper_ptr BrelanScenarioMSCHelper_create(BrelanNetworkDiscAsync_ptr network, BrelanMSC_ptr msc) {
  BrelanNetworkAsync_ptr net = BRELAN_NETWORK_ASYNC(network);
  BrelanScenarioNetworkView view;
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(BRELAN_NETWORK(net), BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    view.processes.push_back(BrelanNetworkProcess_get_name(BrelanNetworkIter_get_proc(it)));
  }
  view.neighbours = [net](node_ptr process) {
    std::vector<node_ptr> out;
    Set_t names = BrelanNetworkAsync_get_neighbor_processes_name(net, process);
    Set_Iterator_t i;
    SET_FOREACH(names, i) out.push_back(static_cast<node_ptr>(Set_GetMember(names, i)));
    Set_ReleaseSet(names);
    return out;
  };
  view.shared_event = [net](node_ptr process, node_ptr event, node_ptr other) {
    return BrelanNetworkAsync_lookup_shared_event(net, process, event, other);
  };
  return BrelanScenarioMSCHelper_create_from_view(view, msc);
}

BrelanMessageSequence_ptr BrelanScenarioMSTuple_get_ms(BrelanScenarioMSTuple_ptr self) { return self->ms; }
int BrelanScenarioMSTuple_get_event(BrelanScenarioMSTuple_ptr self) { return self->event; }

void BrelanScenarioMSTuple_print_event_list(BrelanScenarioMSCHelper_ptr helper, MasterPrinter_ptr printer,
                                            std::FILE* file) {
  for (const auto& t : helper->tuples) print_tuple_line(t.get(), printer, file);
}

void BrelanScenarioMSTuple_print_po_groups(BrelanScenarioMSCHelper_ptr helper, MasterPrinter_ptr printer,
                                           std::FILE* file) {
  for (const ScenarioGroup& group : helper->po_groups) {
    std::fputs("PO GROUP: \n", file);
    for (const ScenarioSync& sync : group) {
      std::fputs("EVENTS: \n", file);
      for (BrelanScenarioMSTuple_ptr t : sync) print_tuple_line(t, printer, file);
    }
  }
}

// ---------------------------------------------------------------- iterator

BrelanScenarioMSCIter_ptr BrelanScenarioMSCHelper_get_iter(BrelanScenarioMSCHelper_ptr helper) {
  return new BrelanScenarioMSCIter_TAG{helper, 0, 0, 0};
}

void BrelanScenarioMSCIter_destroy(BrelanScenarioMSCIter_ptr self) { delete self; }

// The end tests are chained: the one for synchronisations asks this one first, and the one for
// events asks that in turn, so an index past the end is not used as a subscript.
bool BrelanScenarioMSCIter_is_end_group(BrelanScenarioMSCIter_ptr self) {
  return self->group >= self->helper->po_groups.size();
}

bool BrelanScenarioMSCIter_is_end_sync(BrelanScenarioMSCIter_ptr self) {
  return BrelanScenarioMSCIter_is_end_group(self) || self->sync >= self->helper->po_groups[self->group].size();
}

bool BrelanScenarioMSCIter_is_end_event(BrelanScenarioMSCIter_ptr self) {
  return BrelanScenarioMSCIter_is_end_sync(self) ||
         self->event >= self->helper->po_groups[self->group][self->sync].size();
}

// Goes from (0, 2, 1) to (1, 0, 0). At the end the group index stays where it is.
void BrelanScenarioMSCIter_next_group(BrelanScenarioMSCIter_ptr self) {
  if (!BrelanScenarioMSCIter_is_end_group(self)) ++self->group;
  self->sync = 0;
  self->event = 0;
}

void BrelanScenarioMSCIter_next_sync(BrelanScenarioMSCIter_ptr self) {
  if (!BrelanScenarioMSCIter_is_end_sync(self)) ++self->sync;
  self->event = 0;
}

// Stops at the end of the synchronisation and does not carry over into the next, so a full walk
// needs three nested loops.
void BrelanScenarioMSCIter_next_event(BrelanScenarioMSCIter_ptr self) {
  if (!BrelanScenarioMSCIter_is_end_event(self)) ++self->event;
}

void BrelanScenarioMSCIter_reset_sync(BrelanScenarioMSCIter_ptr self) {
  self->sync = 0;
  self->event = 0;
}

void BrelanScenarioMSCIter_reset_event(BrelanScenarioMSCIter_ptr self) { self->event = 0; }

BrelanScenarioMSTuple_ptr BrelanScenarioMSCIter_get_event(BrelanScenarioMSCIter_ptr self) {
  if (BrelanScenarioMSCIter_is_end_event(self)) return nullptr;
  return self->helper->po_groups[self->group][self->sync][self->event];
}

// Tells the end markers from real steps, since run() puts them alone in the last group. With three
// groups it holds at group 2, synchronisation 0, and also past the last group.
bool BrelanScenarioMSCIter_is_last_local_path(BrelanScenarioMSCIter_ptr self) {
  const auto& groups = self->helper->po_groups;
  if (self->group >= groups.size()) return true;
  return self->group + 1 == groups.size() && self->sync + 1 == groups[self->group].size();
}

// Moves the iterator it is given: printing starts at its current position and leaves it at the
// end.
void BrelanScenarioMSCIter_print_msc(BrelanScenarioMSCIter_ptr self, MasterPrinter_ptr printer, std::FILE* file) {
  for (; !BrelanScenarioMSCIter_is_end_group(self); BrelanScenarioMSCIter_next_group(self)) {
    std::fputs("Group:\n", file);
    for (; !BrelanScenarioMSCIter_is_end_sync(self); BrelanScenarioMSCIter_next_sync(self)) {
      std::fputs("Sync:\n", file);
      for (; !BrelanScenarioMSCIter_is_end_event(self); BrelanScenarioMSCIter_next_event(self)) {
        BrelanScenarioMSTuple_ptr t = BrelanScenarioMSCIter_get_event(self);
        std::fputs("MS ", file);
        print_node(printer, file, BrelanMessageSequence_get_name(t->ms));
        // A marker's index is one past the last event, so there is no event node to print for it.
        if (t->event == BrelanMessageSequence_get_length(t->ms)) {
          std::fprintf(file, "\nLast local segment %d ", t->event);
        } else {
          std::fprintf(file, "\nEvent %d ", t->event);
          print_node(printer, file, BrelanMessageSequence_get_event_i(t->ms, t->event));
        }
        std::fputs("\n", file);
      }
    }
  }
}
