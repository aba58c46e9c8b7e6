// The synchronisation matrix: links between the events of processes, their
// transitive closure, the synchronisation vectors of a move and the DOT
// dump.
#include "hybrid/core/network/BrelanNetworkMatrix.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// The link from process i taking the key event to process j.
struct MatrixElem {
  node_ptr partner;  // the event j takes together with the key
  // Items equal during the move: pairs of variables (CONS) or conditions.
  std::vector<node_ptr> items;
  // The pairs among items made here (fresh cells, freed with the element).
  std::vector<node_ptr> owned;
  bool strong;     // SYNC: j must move; WEAK: j moves if it can
  node_ptr guard;  // WEAK: i's can-do guard on this link; null otherwise
};

// A cell: key event to element, in insertion order (at most one element
// per key).
using Cell = std::vector<std::pair<node_ptr, MatrixElem*>>;

}  // namespace

// The record is raw memory from MMalloc, so no constructor runs for it: the containers are held by
// pointer, made with new in BrelanNetworkMatrix_create and deleted in the finalizer. A new
// container member needs both steps.
struct BrelanNetworkMatrix_TAG {
  // Must stay the first member, since the finalizer casts the Object_ptr it receives straight back
  // to this record.
  EnvObject_TAG parent;
  // n * n cells, row-major, (i, j) at i * n + j with zero-based indices;
  // null for an absent cell.
  std::vector<Cell*>* cells;
  // Also the row length that cell() multiplies by, so it must be set before a cell is addressed.
  int n;  // the number of processes
  // Normalised process name to its index 1..n, and back (names[index - 1]).
  std::unordered_map<node_ptr, int>* name_to_index;
  std::vector<node_ptr>* names;
};

namespace {

MarvoEnv_ptr env_of(BrelanNetworkMatrix_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// Names and events are compared by pointer throughout, so both what is stored and what is looked
// up must pass through here. Nil is handed back without reaching the normalizer.
node_ptr normalize(MarvoEnv_ptr env, node_ptr n) {
  return n == Nil ? Nil : MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

bool verbose_above(MarvoEnv_ptr env, int level) { return opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), level); }

// Zero-based index of a process, -1 when unknown.
int index_of(BrelanNetworkMatrix_ptr self, node_ptr name) {
  // The map counts from 1 and the cells from 0, so a process stored as 3 is returned as 2. The
  // lookup uses find rather than operator[], which would insert unknown names with the value 0.
  auto it = self->name_to_index->find(normalize(env_of(self), name));
  return it == self->name_to_index->end() ? -1 : it->second - 1;
}

// Returns a reference so that a caller can put a new Cell into the slot. There is no range check:
// callers that start from a name must first rule out the -1 of index_of. With n = 3, the cell (1,
// 2) is at position 5.
Cell*& cell(BrelanNetworkMatrix_ptr self, int i, int j) { return (*self->cells)[i * self->n + j]; }

// A linear search by pointer, so the key must already be normalised. An absent cell and an absent
// key both give null.
MatrixElem* find_elem(const Cell* c, node_ptr key) {
  if (c == nullptr) return nullptr;
  for (const auto& entry : *c) {
    if (entry.first == key) return entry.second;
  }
  return nullptr;
}

// The lookup has a direction: the event is one of p1's, and the element found holds p2's event as
// its partner. An unknown process gives null, just like a missing link.
MatrixElem* brelan_network_matrix_lookup_matrix_elem(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr event,
                                                     node_ptr p2) {
  const int i = index_of(self, p1);
  const int j = index_of(self, p2);
  if (i < 0 || j < 0) return nullptr;
  return find_elem(cell(self, i, j), normalize(env_of(self), event));
}

void destroy_elem(NodeMgr_ptr nodes, MatrixElem* e) {
  // Only the pairs made by fresh_pair are freed. A condition taken from a constraint may also be
  // among the items, but it belongs to the constraint and is left alone.
  for (node_ptr pair : e->owned) NodeMgr_free_node(nodes, pair);
  delete e;
}

// Shared by the finalizer and the update. It empties the containers without deleting them and sets
// n to 0, so that build can start again on the same object.
void brelan_network_matrix_destroy_hash(BrelanNetworkMatrix_ptr self) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_of(self));
  for (Cell* c : *self->cells) {
    if (c == nullptr) continue;
    for (auto& entry : *c) destroy_elem(nodes, entry.second);
    delete c;
  }
  self->cells->clear();
  self->name_to_index->clear();
  self->names->clear();
  self->n = 0;
}

// On true the cell owns the element. On false the key was already there, nothing has changed and
// the element still belongs to the caller. The indices in the log line are zero-based, whereas the
// dump numbers its nodes from 1.
bool brelan_network_matrix_new_edge(BrelanNetworkMatrix_ptr self, int i, int j, node_ptr key, MatrixElem* elem) {
  // The reference matters: assigning a new Cell to c below stores it in the matrix itself.
  Cell*& c = cell(self, i, j);
  if (find_elem(c, key) != nullptr) return false;
  if (c == nullptr) c = new Cell();
  c->emplace_back(key, elem);
  MarvoEnv_ptr env = env_of(self);
  if (verbose_above(env, 5)) {
    Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), "Adding %d %N-> %d %N\n", i, key, j,
                elem->partner);
  }
  return true;
}

// Adds the element, freeing it when the cell already holds the key.
bool add_edge(BrelanNetworkMatrix_ptr self, int i, int j, node_ptr key, MatrixElem* elem) {
  // The element is given away in either case, so a caller must not touch it after this call unless
  // the result was true.
  if (brelan_network_matrix_new_edge(self, i, j, key, elem)) return true;
  destroy_elem(MarvoEnv_get_node_mgr(env_of(self)), elem);
  return false;
}

node_ptr fresh_pair(MarvoEnv_ptr env, MatrixElem* e, node_ptr a, node_ptr b) {
  node_ptr p = NodeMgr_new_node(MarvoEnv_get_node_mgr(env), CONS, a, b);
  // Recording the pair as owned is what gets it freed; a pair only put into items would leak.
  e->owned.push_back(p);
  return p;
}

void report_duplicate(BrelanNetworkMatrix_ptr self, node_ptr constraint, node_ptr e1, node_ptr e2) {
  MarvoEnv_ptr env = env_of(self);
  if (verbose_above(env, 5)) BrelanNetworkMatrix_dump(self, Logger_get_stream(MarvoEnv_get_logger(env)));
  node_ptr p1 = brelan_expr_sync_get_p1_name(constraint);
  node_ptr p2 = brelan_expr_sync_get_p2_name(constraint);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  // A user's model, not the program, is at fault: the caller's region gets
  // the report; with none open the second link is ignored, not the process
  // ended.
  if (ErrorMgr_get_jump_depth(errors) > 0) brelan_error_duplicate_insertion(errors, p1, p2, e1, e2);
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                         "Duplicate insertion in matrix indexes.\n (p1,p2): (%N, %N) EVENT {%N, %N}\n", p1, p2, e1, e2);
}

// Enters one constraint as two mirrored links. If p takes a together with q's b, the cell (p, q)
// maps a to partner b and the cell (q, p) maps b to partner a, each with the guard of its own
// side.
void add_constraint(BrelanNetworkMatrix_ptr self, node_ptr constraint) {
  MarvoEnv_ptr env = env_of(self);
  const int i1 = index_of(self, brelan_expr_sync_get_p1_name(constraint));
  const int i2 = index_of(self, brelan_expr_sync_get_p2_name(constraint));
  node_ptr e1;
  node_ptr e2;
  node_ptr g1 = Nil;
  node_ptr g2 = Nil;
  bool strong;
  // A SYNC names its two events directly and has no guards. A WEAK keeps events and guards in its
  // can-do element, one of each per side.
  switch (node_get_type(constraint)) {
    case BRELAN_SYNC:
      e1 = normalize(env, brelan_expr_strong_sync_get_p1_event(constraint));
      e2 = normalize(env, brelan_expr_strong_sync_get_p2_event(constraint));
      strong = true;
      break;
    case BRELAN_WEAK: {
      node_ptr element = brelan_expr_weak_sync_get_can_do(constraint);
      e1 = normalize(env, brelan_expr_can_do_get_e1(element));
      e2 = normalize(env, brelan_expr_can_do_get_e2(element));
      g1 = brelan_expr_can_do_get_guard1(element);
      g2 = brelan_expr_can_do_get_guard2(element);
      strong = false;
      break;
    }
    default:
      brelan_error_unknown_sync_type(MarvoEnv_get_error_mgr(env), constraint);
  }
  // A constraint naming a process outside the network links nothing.
  if (i1 < 0 || i2 < 0) return;
  auto* first = new MatrixElem{e2, {}, {}, strong, g1};
  auto* second = new MatrixElem{e1, {}, {}, strong, g2};
  node_ptr condition = brelan_expr_sync_get_condition(constraint);
  if (condition != Nil && node_get_type(condition) == CONS) {
    // The pair is made for this element and owned by it, while the condition cell next to it is
    // only borrowed from the constraint. The constraint must therefore outlive the matrix
    // contents.
    first->items = {fresh_pair(env, first, car(condition), cdr(condition)), condition};
    // The mirrored link gets its own pair with the sides swapped. Sharing one pair between the two
    // elements would free it twice.
    second->items = {fresh_pair(env, second, cdr(condition), car(condition)), condition};
  } else if (condition != Nil) {
    first->items = {condition};
    second->items = {condition};
  }
  // Both insertions run before either result is tested. Joining the calls with a short-circuit
  // operator could skip the second and leak its element, and the report may throw, by which time
  // both elements must have an owner or be gone.
  const bool ok_first = add_edge(self, i1, i2, e1, first);
  const bool ok_second = add_edge(self, i2, i1, e2, second);
  // One direction can be refused alone: after p.a with q.b, a constraint p.c with q.b adds c to
  // the cell (p, q) but finds b taken in (q, p).
  if (!ok_first || !ok_second) report_duplicate(self, constraint, e1, e2);
}

// Classes of variables made equal through a common variable.
class EqualityClasses {
 public:
  // Records that s equals t. For example join(a, b), join(c, d) and then join(b, c) leave one
  // class a, b, c, d: both classes have size two, so the one holding c is moved into the one
  // holding b.
  void join(node_ptr s, node_ptr t) {
    const int cs = class_of(s);
    const int ct = class_of(t);
    if (cs < 0 && ct < 0) {
      add(s, add_class());
      add(t, static_cast<int>(classes_.size()) - 1);
    } else if (cs < 0) {
      add(s, ct);
    } else if (ct < 0) {
      add(t, cs);
    } else if (cs != ct) {
      // The smaller class goes into the larger; on equal sizes t's into s's.
      const int into = classes_[cs].size() >= classes_[ct].size() ? cs : ct;
      const int from = into == cs ? ct : cs;
      // The two indices differ here, so add pushes into another inner vector than the one being
      // walked, and it also redirects the member's entry in the map.
      for (node_ptr m : classes_[from]) add(m, into);
      // The emptied class keeps its slot, because erasing it would shift the indices stored in
      // member_of_. Readers of classes() must therefore expect empty classes.
      classes_[from].clear();
    }
  }
  const std::vector<std::vector<node_ptr>>& classes() const { return classes_; }

 private:
  int class_of(node_ptr v) const {
    auto it = member_of_.find(v);
    return it == member_of_.end() ? -1 : it->second;
  }
  int add_class() {
    classes_.emplace_back();
    return static_cast<int>(classes_.size()) - 1;
  }
  void add(node_ptr v, int c) {
    member_of_[v] = c;
    classes_[c].push_back(v);
  }

  std::vector<std::vector<node_ptr>> classes_;
  std::unordered_map<node_ptr, int> member_of_;
};

// Links j and k through m. If m's event e goes together with j's f and with k's g, then f and g
// happen together as well, so (j, k) gets f with partner g and (k, j) gets g with partner f.
void brelan_network_matrix_add_transitivity(BrelanNetworkMatrix_ptr self, int m, int j, int k) {
  MarvoEnv_ptr env = env_of(self);
  Cell* cj = cell(self, m, j);
  Cell* ck = cell(self, m, k);
  if (cj == nullptr || ck == nullptr) return;
  // New links may be added to other cells only (j, k and k, j), so the
  // two cells of m stay as they are during the loop.
  for (const auto& [event, a] : *cj) {
    // Both cells are keyed by events of m, so finding the same key means that one move of m
    // involves both j and k.
    MatrixElem* b = find_elem(ck, event);
    if (b == nullptr) continue;
    EqualityClasses classes;
    for (node_ptr x : a->items) {
      for (node_ptr y : b->items) {
        // Two pairs with a common variable make their other ends equal, on whichever sides it
        // stands: (u, v) with (u, w) joins v and w, and (u, v) with (w, u) does too. The branches
        // cover the four placements, and the first that matches is used.
        if (car(x) == car(y)) {
          classes.join(cdr(x), cdr(y));
        } else if (car(x) == cdr(y)) {
          classes.join(cdr(x), car(y));
        } else if (cdr(x) == car(y)) {
          classes.join(car(x), cdr(y));
        } else if (cdr(x) == cdr(y)) {
          classes.join(car(x), car(y));
        }
      }
    }
    // A derived link forces the move only if both steps do; one weak step makes it weak. It
    // carries no guard, so it adds nothing to the guards built for the synchronisation vectors.
    const bool strong = a->strong && b->strong;
    auto* jk = new MatrixElem{b->partner, {}, {}, strong, Nil};
    auto* kj = new MatrixElem{a->partner, {}, {}, strong, Nil};
    for (const auto& members : classes.classes()) {
      // A class is written as a chain of neighbours, not as every combination: v, w, x gives (w,
      // v) and (x, w), with the later pair in front. An empty or one-member class gives none.
      for (size_t t = 1; t < members.size(); ++t) {
        jk->items.insert(jk->items.begin(), fresh_pair(env, jk, members[t], members[t - 1]));
        kj->items.insert(kj->items.begin(), fresh_pair(env, kj, members[t], members[t - 1]));
      }
    }
    // An existing link is kept.
    add_edge(self, j, k, a->partner, jk);
    // Each direction has its own element and its own pairs, so one may be dropped as a duplicate
    // while the other is kept.
    add_edge(self, k, j, b->partner, kj);
  }
}

// Enters the constraints first and then closes the links over common partners. As existing links
// are kept, a link stated by a constraint wins over a derived one with the same key.
void brelan_network_matrix_create_matrix(BrelanNetworkMatrix_ptr self, Olist_ptr constraints, int n) {
  // Overwrites the slots without freeing what they point to, so the old cells must already have
  // been destroyed.
  self->cells->assign(static_cast<size_t>(n) * n, nullptr);
  for (node_ptr e : Olist_range<node_ptr>(constraints)) {
    add_constraint(self, e);
  }
  // The process in the middle is the outermost loop, as in Warshall's closure, so links found
  // through an earlier m serve a later one. In a chain 0-1-2-3 on one event, m = 1 adds 0-2, and m
  // = 2 then adds 1-3 and 0-3.
  for (int m = 0; m < n; ++m) {
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) {
        if (j == k || cell(self, j, m) == nullptr || cell(self, m, k) == nullptr) continue;
        // Ordering the two indices makes (j, k) and (k, j) the same request. The second visit for
        // the same m finds its keys present, and its elements are freed again.
        brelan_network_matrix_add_transitivity(self, m, std::min(j, k), std::max(j, k));
      }
    }
  }
}

// Expects empty containers, as create makes them and destroy_hash leaves them. Processes are
// numbered from 1 in list order; a name listed twice takes two slots, and lookups find the later
// one.
void build(BrelanNetworkMatrix_ptr self, Olist_ptr constraints, Olist_ptr names) {
  MarvoEnv_ptr env = env_of(self);
  int index = 0;
  for (node_ptr e : Olist_range<node_ptr>(names)) {
    node_ptr name = normalize(env, e);
    (*self->name_to_index)[name] = ++index;
    self->names->push_back(name);
  }
  // Has to come before the matrix is filled, because cell() uses n as its row length.
  self->n = index;
  brelan_network_matrix_create_matrix(self, constraints, index);
}

void brelan_network_matrix_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanNetworkMatrix_ptr>(object);
  // Comes first: it needs the containers, and it reaches the node manager through the environment
  // held by the parent, which is torn down below.
  brelan_network_matrix_destroy_hash(self);
  delete self->cells;
  delete self->name_to_index;
  delete self->names;
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

// ---- Synchronisation vectors ------------------------------------------------------

struct Participant {
  node_ptr name;
  node_ptr event;
};

using Participants = std::vector<Participant>;

MatrixElem* elem_between(BrelanNetworkMatrix_ptr self, const Participant& a, node_ptr event, const Participant& b) {
  return brelan_network_matrix_lookup_matrix_elem(self, a.name, event, b.name);
}

// Builds the single vector in which the group moves, the rest stutters and the decided processes
// do what was settled for them. Each entry pairs a process name with its guard AND event variable
// = event.
Olist_ptr brelan_network_matrix_generate_moving(BrelanNetworkMatrix_ptr self, const Participants& group,
                                                const Participants& rest, const Participants& decided) {
  MarvoEnv_ptr env = env_of(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr stutter = brelan_utils_get_stutter_event_value(env);
  Participants movers = group;
  Participants stutterers = rest;
  // A decided process carries the stutter event exactly when an earlier step left it behind, so
  // the event alone tells the two kinds apart.
  for (const Participant& d : decided) (d.event == stutter ? stutterers : movers).push_back(d);

  Olist_ptr vector = Olist_create();
  auto append = [&](node_ptr name, node_ptr guard, node_ptr event) {
    node_ptr eq = ExprMgr_equal(em, brelan_utils_get_event_var(env, name), event, nullptr);
    Olist_append(vector, Pair_create(name, ExprMgr_and(em, guard, eq)));
  };
  for (const Participant& m : movers) {
    node_ptr guard = ExprMgr_true(em);
    for (const Participant& o : movers) {
      // Both references point into the same vector, so comparing addresses is enough. The
      // stutterers below are in another vector and are compared by name.
      if (&o == &m) continue;
      MatrixElem* e = elem_between(self, m, m.event, o);
      // Only guarded weak links contribute. For two movers p and q on a weak link with guards g1
      // and g2, p's entry requires g1 and q's entry requires g2.
      if (e != nullptr && !e->strong && e->guard != Nil) guard = ExprMgr_and(em, guard, e->guard);
    }
    append(m.name, guard, m.event);
  }
  for (const Participant& s : stutterers) {
    // A process may stay behind only while it cannot take part.
    node_ptr guard = ExprMgr_true(em);
    for (const Participant& o : movers) {
      if (o.name == s.name) continue;
      MatrixElem* e = elem_between(self, s, o.event, o);
      if (e != nullptr && !e->strong && e->guard != Nil) guard = ExprMgr_and(em, guard, ExprMgr_not(em, e->guard));
    }
    append(s.name, guard, stutter);
  }
  return vector;
}

// Each call takes one group off pending, appends the vector where it moves, and recurses with the
// group moving and with it staying. For unlinked p and q this gives p alone, then p with q, then q
// alone. In general g groups give 2^g - 1 vectors, so the result grows exponentially; the case
// where everyone stutters is never produced.
void brelan_network_matrix_get_sync_vectors(BrelanNetworkMatrix_ptr self, const Participants& pending,
                                            const Participants& decided, bool look_for_strong, Olist_ptr result) {
  if (pending.empty()) return;
  Participants rest = pending;
  Participants group;
  if (look_for_strong) {
    // Stops at the first process with a strong link to another pending one. It and its strongly
    // linked partners form one group, so the recursion moves or holds them together and never
    // splits them.
    for (size_t a = 0; a < rest.size() && group.empty(); ++a) {
      Participants linked;
      for (size_t b = 0; b < rest.size(); ++b) {
        if (b == a) continue;
        MatrixElem* e = elem_between(self, rest[a], rest[a].event, rest[b]);
        if (e != nullptr && e->strong) linked.push_back(rest[b]);
      }
      if (linked.empty()) continue;
      group.push_back(rest[a]);
      group.insert(group.end(), linked.begin(), linked.end());
      Participants left;
      for (size_t t = 0; t < rest.size(); ++t) {
        const bool in_group = t == a || std::any_of(linked.begin(), linked.end(),
                                                    [&](const Participant& g) { return g.name == rest[t].name; });
        if (!in_group) left.push_back(rest[t]);
      }
      rest = left;
    }
  }
  if (group.empty()) {
    group.push_back(rest.front());
    rest.erase(rest.begin());
    // The search has just compared every pending pair without finding a strong link, and a smaller
    // set cannot contain one, so the deeper calls skip it.
    look_for_strong = false;
  }
  Olist_append(result, brelan_network_matrix_generate_moving(self, group, rest, decided));

  node_ptr stutter = brelan_utils_get_stutter_event_value(env_of(self));
  // The group keeps its events here, while the second branch replaces them with stutter. Both
  // branches go on with the same rest, which is shorter than pending, so the recursion ends.
  Participants moving = group;
  moving.insert(moving.end(), decided.begin(), decided.end());
  brelan_network_matrix_get_sync_vectors(self, rest, moving, look_for_strong, result);
  Participants staying;
  for (const Participant& g : group) staying.push_back({g.name, stutter});
  staying.insert(staying.end(), decided.begin(), decided.end());
  brelan_network_matrix_get_sync_vectors(self, rest, staying, look_for_strong, result);
}

// ---- Dump ------------------------------------------------------------------------------

void brelan_network_matrix_dump(BrelanNetworkMatrix_ptr self, std::FILE* file) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env_of(self));
  std::fprintf(file, "graph {\n  center = true;\n  edge [fontname=\"Courier\", fontsize=10];\n");
  for (int i = 0; i < self->n; ++i) {
    std::fprintf(file, "node%d [shape = circle] [label = \"", i + 1);
    print_node(printer, file, (*self->names)[i]);
    std::fprintf(file, "\"]\n");
  }
  for (int i = 0; i < self->n; ++i) {
    // Starts at i because a constraint is entered in both directions and the graph is undirected;
    // a full scan would draw such links twice.
    for (int j = i; j < self->n; ++j) {
      Cell* c = cell(self, i, j);
      if (c == nullptr) continue;
      std::fprintf(file, "\"node%d\" -- \"node%d\" [label = \"", i + 1, j + 1);
      const MatrixElem* last = nullptr;
      for (size_t t = 0; t < c->size(); ++t) {
        const auto& [key, e] = (*c)[t];
        if (t > 0) std::fprintf(file, ", ");
        print_node(printer, file, key);
        std::fprintf(file, "_");
        print_node(printer, file, e->partner);
        if (!e->items.empty()) {
          std::fprintf(file, "_[");
          for (size_t k = 0; k < e->items.size(); ++k) {
            if (k > 0) std::fprintf(file, "::");
            std::fprintf(file, "(");
            print_node(printer, file, car(e->items[k]));
            std::fprintf(file, ",");
            print_node(printer, file, cdr(e->items[k]));
            std::fprintf(file, ")");
          }
          std::fprintf(file, "]");
        }
        last = e;
      }
      if (last != nullptr) {
        if (last->strong) {
          std::fprintf(file, "_sync");
        } else {
          std::fprintf(file, "_weak");
          if (last->guard != Nil) {
            std::fprintf(file, "_(");
            print_node(printer, file, last->guard);
            std::fprintf(file, ",");
            // The guard of the other side is stored in the mirrored cell under the partner event.
            // A weak link thus ends in _weak_(g1,g2), with the second place left empty if that
            // side has no guard.
            MatrixElem* back = find_elem(cell(self, j, i), last->partner);
            if (back != nullptr && back->guard != Nil) print_node(printer, file, back->guard);
            std::fprintf(file, ")");
          }
        }
      }
      std::fprintf(file, "\"]\n");
    }
  }
  std::fprintf(file, "}\n");
}

}  // namespace

// Frees only the record made by BrelanNetworkMatrix_convert_to_list, not the nodes it points to.
void BrelanNetworkMatrixEdge_destroy(BrelanNetworkMatrixEdge* edge) { delete edge; }

BrelanNetworkMatrix_ptr BrelanNetworkMatrix_create(MarvoEnv_ptr env, Olist_ptr constraints, Olist_ptr names) {
  auto* self = static_cast<BrelanNetworkMatrix_ptr>(MMalloc(sizeof(BrelanNetworkMatrix_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = brelan_network_matrix_finalize;
  self->cells = new std::vector<Cell*>();
  self->n = 0;
  self->name_to_index = new std::unordered_map<node_ptr, int>();
  self->names = new std::vector<node_ptr>();
  // The finalizer and all containers are in place before this point, because a failure in build
  // destroys the half-built object through the normal path.
  try {
    build(self, constraints, names);
  } catch (...) {
    // A duplicate insertion reported to the caller's region: nothing stays.
    BrelanNetworkMatrix_destroy(self);
    throw;
  }
  return self;
}

// Rebuilds from nothing, which frees every element and its pairs, so item pointers obtained
// earlier must not be used afterwards. If a duplicate is reported to the caller's region, the
// exception passes through and the object survives with the links entered so far but no derived
// ones.
void BrelanNetworkMatrix_update(BrelanNetworkMatrix_ptr self, Olist_ptr constraints, Olist_ptr names) {
  brelan_network_matrix_destroy_hash(self);
  build(self, constraints, names);
}

void BrelanNetworkMatrix_destroy(BrelanNetworkMatrix_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Nil stands for an unknown process as well as for an event without a link to p2.
node_ptr BrelanNetworkMatrix_lookup_shared_event(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr event,
                                                 node_ptr p2) {
  MatrixElem* e = brelan_network_matrix_lookup_matrix_elem(self, p1, event, p2);
  return e != nullptr ? e->partner : Nil;
}

// False also covers the case of no link at all, so it does not by itself mean a strong one.
bool BrelanNetworkMatrix_sync_involves_weak(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr event, node_ptr p2) {
  MatrixElem* e = brelan_network_matrix_lookup_matrix_elem(self, p1, event, p2);
  return e != nullptr && !e->strong;
}

bool BrelanNetworkMatrix_is_event_shared(BrelanNetworkMatrix_ptr self, node_ptr p, node_ptr event) {
  const int i = index_of(self, p);
  if (i < 0) return false;
  node_ptr key = normalize(env_of(self), event);
  for (int j = 0; j < self->n; ++j) {
    if (j != i && find_elem(cell(self, i, j), key) != nullptr) return true;
  }
  return false;
}

Set_t BrelanNetworkMatrix_lookup_connected_process(BrelanNetworkMatrix_ptr self, node_ptr p) {
  Set_t result = Set_MakeEmpty();
  const int i = index_of(self, p);
  if (i < 0) return result;
  node_ptr time_event = brelan_utils_get_time_event_value(env_of(self));
  for (int j = 0; j < self->n; ++j) {
    const Cell* c = cell(self, i, j);
    if (j == i || c == nullptr) continue;
    // A cell holding nothing but the time event does not count as a connection. Derived links do
    // count, so processes joined only through a third one are reported too.
    if (std::any_of(c->begin(), c->end(), [&](const auto& entry) { return entry.first != time_event; })) {
      result = Set_AddMember(result, (*self->names)[j]);
    }
  }
  return result;
}

Set_t BrelanNetworkMatrix_get_shared_events(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr p2) {
  Set_t result = Set_MakeEmpty();
  const int i = index_of(self, p1);
  const int j = index_of(self, p2);
  if (i < 0 || j < 0 || cell(self, i, j) == nullptr) return result;
  // The keys are p1's events; swap the arguments to get p2's. The time event is not filtered out
  // here.
  for (const auto& entry : *cell(self, i, j)) result = Set_AddMember(result, entry.first);
  return result;
}

Set_t BrelanNetworkMatrix_get_shared_alphabet(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr p2) {
  return BrelanNetworkMatrix_get_shared_events(self, p1, p2);
}

Set_t BrelanNetworkMatrix_get_shared_vars(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr p2) {
  Set_t result = Set_MakeEmpty();
  const int i = index_of(self, p1);
  const int j = index_of(self, p2);
  if (i < 0 || j < 0 || cell(self, i, j) == nullptr) return result;
  for (const auto& entry : *cell(self, i, j)) {
    // The members are whole items, that is pairs or conditions, not single variables. The pairs
    // made by the matrix are freed by an update or by its destruction.
    for (node_ptr item : entry.second->items) result = Set_AddMember(result, item);
  }
  return result;
}

// The conjunction of the link's items, with a pair turned into an equality and a condition taken
// as it is. Without a link or without items it is simply true, so callers can conjoin it
// unconditionally.
node_ptr BrelanNetworkMatrix_get_shared_vars_eq(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr event, int time1,
                                                node_ptr p2, node_ptr, int time2) {
  MarvoEnv_ptr env = env_of(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr result = ExprMgr_true(em);
  MatrixElem* e = brelan_network_matrix_lookup_matrix_elem(self, p1, event, p2);
  if (e == nullptr) return result;
  for (node_ptr item : e->items) {
    node_ptr f = node_get_type(item) == CONS ? ExprMgr_equal(em, car(item), cdr(item), nullptr) : item;
    f = brelan_utils_expr_attime_context(env, f, normalize(env, p1), time1);
    // Works on the result of the previous call, so one formula gets p1's context at time1 and then
    // p2's at time2.
    f = brelan_utils_expr_attime_context(env, f, normalize(env, p2), time2);
    result = ExprMgr_and(em, result, f);
  }
  return result;
}

Olist_ptr BrelanNetworkMatrix_convert_to_list(BrelanNetworkMatrix_ptr self) {
  MarvoEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  Olist_ptr result = Olist_create();
  for (int i = 0; i < self->n; ++i) {
    for (int j = 0; j < self->n; ++j) {
      const Cell* c = cell(self, i, j);
      if (i == j || c == nullptr) continue;
      for (const auto& [key, e] : *c) {
        node_ptr list = Nil;
        // Walks the items backwards because each step puts a cell in front: items x, y become the
        // list x, y again, and no items give Nil.
        for (auto it = e->items.rbegin(); it != e->items.rend(); ++it) list = NodeMgr_find_node(nodes, CONS, *it, list);
        // A link stored in both directions yields two edges, one from each side. The caller owns
        // the records and releases each with BrelanNetworkMatrixEdge_destroy.
        Olist_append(result, new BrelanNetworkMatrixEdge{(*self->names)[i], (*self->names)[j], key, e->partner, list});
      }
    }
  }
  return result;
}

Olist_ptr BrelanNetworkMatrix_get_sync_vectors(BrelanNetworkMatrix_ptr self, Olist_ptr participants) {
  MarvoEnv_ptr env = env_of(self);
  Participants pending;
  for (Pair_ptr p : Olist_range<Pair_ptr>(participants)) {
    // The first of a pair is the process name and the second its event. Both are normalised
    // because the stutter test and the cell keys compare pointers.
    pending.push_back({normalize(env, static_cast<node_ptr>(Pair_get_first(p))),
                       normalize(env, static_cast<node_ptr>(Pair_get_second(p)))});
  }
  Olist_ptr result = Olist_create();
  brelan_network_matrix_get_sync_vectors(self, pending, {}, true, result);
  return result;
}

void BrelanNetworkMatrix_dump(BrelanNetworkMatrix_ptr self, std::FILE* file) { brelan_network_matrix_dump(self, file); }
