// Clusters and cluster lists: list handling, the quantification schedule,
// images and k-images through the clusters, the monolithic relation, the
// synchronous product and the short print.
#include <climits>
#include <cstdint>
#include <vector>

#include "bdd/bdxAdd.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/dd_private.h"
#include "checker/core/dd/operators.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/ClusterList_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "bdd/util.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Implements clusters, each a part of the transition relation with two quantification cubes, and
// the linked lists that hold them. A list must be scheduled before images are taken: the schedule
// stores in each cluster the variables to quantify there, and the image functions follow those
// cubes from head to tail. A change of order or content calls for a new schedule. Clusters hold
// their own BDD references, and a list destroys its clusters along with itself.
bdd_handle dup_or_null(bdd_handle b) { return b != nullptr ? bdd_dup(b) : nullptr; }

void replace(DDMgr_ptr dd, bdd_handle* field, bdd_handle value) {
  // The old handle is released only after the new one is referenced. If both are the same BDD,
  // freeing first could drop its last reference.
  bdd_handle old = *field;
  *field = dup_or_null(value);
  if (old != nullptr) bdd_free(dd, old);
}

void cluster_finalize(Object_ptr object, void*) {
  Cluster_ptr self = CLUSTER(object);
  cluster_deinit(self);
  MMfree(self);
}

Object_ptr cluster_copy(const Object_ptr object) {
  Cluster_ptr copy = static_cast<Cluster_ptr>(MMalloc(sizeof(Cluster_TAG)));
  cluster_copy_aux(CLUSTER(object), copy);
  return OBJECT(copy);
}

void iwls95_finalize(Object_ptr object, void*) {
  ClusterIwls95_ptr self = CLUSTER_IWLS95(object);
  // The benefit is a plain number, so the cluster part is all there is to release.
  cluster_deinit(CLUSTER(self));
  MMfree(self);
}

Object_ptr iwls95_copy(const Object_ptr object) {
  ClusterIwls95_ptr copy = static_cast<ClusterIwls95_ptr>(MMalloc(sizeof(ClusterIwls95_TAG)));
  cluster_copy_aux(CLUSTER(object), CLUSTER(copy));
  // The shared helper knows only the cluster part, so the benefit is carried over here.
  copy->benefit = CLUSTER_IWLS95(object)->benefit;
  return OBJECT(copy);
}

MarvoEnv_ptr env_of(DDMgr_ptr dd) { return DDMgr_get_environment(dd); }
OptsHandler_ptr opts_of(DDMgr_ptr dd) { return OptsHandler_get_instance(env_of(dd)); }

// Counts of the k-image saturate at INT_MAX: the shared leaf operators
// wrap at 32 bits, so 2^32 combinations would otherwise count as none.
node_ptr kimage_count_op(node_ptr a, node_ptr b, MarvoEnv_ptr env, bool times) {
  // A failure node passes through unchanged, the left one first, so an error is not turned into a
  // count.
  if (node_get_type(a) == FAILURE) return a;
  if (node_get_type(b) == FAILURE) return b;
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  if (node_get_type(a) != NUMBER || node_get_type(b) != NUMBER) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "k-image: a count that is not a number");
  }
  // Widened to 64 bits before the arithmetic: the product of two 32-bit values always fits.
  const std::int64_t x = node_get_int(a);
  const std::int64_t y = node_get_int(b);
  std::int64_t r = times ? x * y : x + y;
  // For example 65536 * 65536 is 4294967296, which is stored as INT_MAX.
  if (r > INT_MAX) r = INT_MAX;
  return ExprMgr_number(exprs, static_cast<int>(r));
}
// The operator type has no room for a flag, so addition and multiplication each get a function of
// their own.
node_ptr kimage_plus(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return kimage_count_op(a, b, env, false); }
node_ptr kimage_times(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return kimage_count_op(a, b, env, true); }

// The sum of a over the variables of cube, with the saturating addition.
add_handle kimage_sum_abstract(DDMgr_ptr dd, add_handle a, bdd_handle cube) {
  // The abstraction works on ADDs, so the cube is converted first and held until the sum is done.
  DdHeld add_cube(dd, dd_referenced(dd, Bdx_BddToAdd(dd->dd, cube), "add_exist_abstract: cube = NULL"));
  DdLeafCall call{dd, kimage_plus, nullptr};
  DiagramNode* r = Bdx_addAbstract(dd->dd, dd_leaf_call, a, add_cube.get(), &call);
  dd_leaf_call_finish(&call, r);
  return dd_referenced(dd, r, "add_exist_abstract: result = NULL");
}

// Passes the set through the clusters in order: each step conjoins one part of the relation and
// quantifies the variables that no later cluster needs. This keeps the intermediate results
// smaller than building the whole relation first would.
bdd_handle image(ClusterList_ptr self, bdd_handle s, bool keep_inputs) {
  DDMgr_ptr dd = self->dd;
  Logger_ptr logger = MarvoEnv_get_logger(env_of(dd));
  OptsHandler_ptr opts = opts_of(dd);
  long max_trans = 0, max_cube = 0, max_product = 0;
  // Takes a reference of its own, so that the loop can free each intermediate result without
  // touching the caller's set. An empty list returns the set itself.
  bdd_handle result = bdd_dup(s);
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    // Every fixpoint of the machine steps through here: an interrupt is
    // taken between two clusters.
    if (ErrorMgr_interrupt_pending()) {
      // A bare handle has no holder to release it, so it is freed before the poll, which is not
      // expected to return while an interrupt is pending.
      bdd_free(dd, result);
      ErrorMgr_poll_interrupt();
    }
    // The quant_state cube leaves out the input variables, so they survive into the result.
    bdd_handle cube = keep_inputs ? c->cluster->quant_state : c->cluster->quant_state_input;
    // Conjoins and quantifies in one operation, without building the full conjunction in between.
    bdd_handle next = bdd_and_abstract(dd, result, c->cluster->trans, cube);
    bdd_free(dd, result);
    result = next;
    // Counting nodes means walking the diagrams, so it is done only when the sizes will be logged.
    if (get_verbose_level(opts) > 5) {
      const long trans = bdd_size(dd, c->cluster->trans), cube_size = bdd_size(dd, cube),
                 product = bdd_size(dd, result);
      Logger_log(logger, "          Size of intermediate trans   = %10ld (BDD nodes).\n", trans);
      Logger_log(logger, "          Size of intermediate EX vars = %10ld (BDD nodes).\n", cube_size);
      Logger_log(logger, "          Size of intermediate product = %10ld (BDD nodes).\n", product);
      if (trans > max_trans) max_trans = trans;
      if (cube_size > max_cube) max_cube = cube_size;
      if (product > max_product) max_product = product;
    }
  }
  if (get_verbose_level(opts) > 5) {
    Logger_log(logger, "Max. BDD size for intermediate trans   = %10ld (BDD nodes)\n", max_trans);
    Logger_log(logger, "Max. BDD size for intermediate EX vars = %10ld (BDD nodes)\n", max_cube);
    Logger_log(logger, "Max. BDD size for intermediate product = %10ld (BDD nodes)\n", max_product);
  }
  return result;
}

// Works like image, but with numbers in place of truth values: it counts the quantified
// assignments that lead to each result and keeps the results with at least k of them.
bdd_handle k_image(ClusterList_ptr self, bdd_handle s, int k, bool keep_inputs) {
  DDMgr_ptr dd = self->dd;
  Logger_ptr logger = MarvoEnv_get_logger(env_of(dd));
  OptsHandler_ptr opts = opts_of(dd);
  long max_product = 0;
  // Each member of the set starts with count 1, everything else with 0.
  DdHeld counts(dd, bdd_to_01_add(dd, s));
  // The schedule quantifies a variable after its last cluster and again
  // after every later one (the last cluster's cube is the whole cube):
  // harmless for an existential image, but a sum over a variable the
  // counts no longer depend on doubles them, so each is summed only once.
  DdHeld summed(dd, bdd_true(dd));
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    ErrorMgr_poll_interrupt();
    bdd_handle cube = keep_inputs ? c->cluster->quant_state : c->cluster->quant_state_input;
    // If the cubes of two clusters are {a} and {a, b}, the first step sums over a and the second
    // over b alone. Summing over a again would turn a count of 1 into 2.
    DdHeld fresh(dd, bdd_cube_diff(dd, cube, summed.get()));
    // Updated only after fresh is taken, or the current cube would cancel itself out.
    summed.reset(bdd_cube_union(dd, summed.get(), cube));
    DdHeld relation(dd, bdd_to_01_add(dd, c->cluster->trans));
    // The relation is 0 or 1, so the product keeps a count where the relation holds and clears it
    // elsewhere.
    DdHeld product(dd, add_apply(dd, kimage_times, counts.get(), relation.get()));
    counts.reset(kimage_sum_abstract(dd, product.get(), fresh.get()));
    if (get_verbose_level(opts) > 5) {
      const long size = add_size(dd, counts.get());
      Logger_log(logger, "          Size of intermediate product = %10ld (ADD nodes).\n", size);
      if (size > max_product) max_product = size;
    }
  }
  if (get_verbose_level(opts) > 5) {
    Logger_log(logger, "Max. ADD size for intermediate product = %10ld (ADD nodes)\n", max_product);
  }
  // Counts are whole numbers, so more than k - 1 means at least k: with k = 2 a count of 2 stays
  // and a count of 1 goes. A saturated count passes for any positive k.
  return add_to_bdd_strict_threshold(dd, counts.get(), k - 1);
}

ClusterListCell* new_cell(Cluster_ptr cluster, ClusterListCell* next) { return new ClusterListCell{cluster, next}; }

}  // namespace

// ---- Clusters ----------------------------------------------------------------------

void cluster_init(Cluster_ptr self, DDMgr_ptr dd) {
  object_init(OBJECT(self));
  self->dd = dd;
  // True is the neutral relation and also the empty cube, so a new cluster restricts nothing and
  // quantifies nothing. Each field holds its own reference.
  self->trans = bdd_true(dd);
  self->quant_state_input = bdd_true(dd);
  self->quant_state = bdd_true(dd);
  OBJECT(self)->finalize = cluster_finalize;
  OBJECT(self)->copy = cluster_copy;
}

void cluster_deinit(Cluster_ptr self) {
  // The setters accept null, so each field is checked before it is freed.
  if (self->trans != nullptr) bdd_free(self->dd, self->trans);
  if (self->quant_state_input != nullptr) bdd_free(self->dd, self->quant_state_input);
  if (self->quant_state != nullptr) bdd_free(self->dd, self->quant_state);
  object_deinit(OBJECT(self));
}

void cluster_copy_aux(const Cluster_ptr self, Cluster_ptr copy) {
  object_copy_aux(OBJECT(self), OBJECT(copy));
  copy->dd = self->dd;
  // The copy takes references of its own, so either cluster can be destroyed first; only the
  // manager pointer is shared.
  copy->trans = dup_or_null(self->trans);
  copy->quant_state_input = dup_or_null(self->quant_state_input);
  copy->quant_state = dup_or_null(self->quant_state);
}

Cluster_ptr Cluster_create(DDMgr_ptr dd) {
  Cluster_ptr self = static_cast<Cluster_ptr>(MMalloc(sizeof(Cluster_TAG)));
  cluster_init(self, dd);
  return self;
}

// The getters return a new reference that the caller has to free.
bdd_handle Cluster_get_trans(Cluster_ptr self) { return dup_or_null(self->trans); }
// The setters take their own reference, so the caller still owns the handle it passed.
void Cluster_set_trans(Cluster_ptr self, DDMgr_ptr dd, bdd_handle trans) { replace(dd, &self->trans, trans); }
bdd_handle Cluster_get_quantification_state_input(Cluster_ptr self) { return dup_or_null(self->quant_state_input); }
void Cluster_set_quantification_state_input(Cluster_ptr self, DDMgr_ptr dd, bdd_handle cube) {
  replace(dd, &self->quant_state_input, cube);
}
bdd_handle Cluster_get_quantification_state(Cluster_ptr self) { return dup_or_null(self->quant_state); }
void Cluster_set_quantification_state(Cluster_ptr self, DDMgr_ptr dd, bdd_handle cube) {
  replace(dd, &self->quant_state, cube);
}
// Within one manager equal functions share one node, so comparing handles compares relations. The
// quantification cubes play no part.
bool Cluster_is_equal(Cluster_ptr self, Cluster_ptr other) { return self->trans == other->trans; }
void Cluster_destroy(Cluster_ptr self) { Object_destroy(OBJECT(self), nullptr); }

ClusterIwls95_ptr ClusterIwls95_create(DDMgr_ptr dd, ClusterOptions_ptr options, double v, double w, double x, double y,
                                       double z, double m, double M) {
  ClusterIwls95_ptr self = static_cast<ClusterIwls95_ptr>(MMalloc(sizeof(ClusterIwls95_TAG)));
  cluster_init(CLUSTER(self), dd);
  // Replaces the handlers set by cluster_init, whose copy would allocate a plain cluster and lose
  // the benefit.
  OBJECT(self)->finalize = iwls95_finalize;
  OBJECT(self)->copy = iwls95_copy;
  // The IWLS95 cost: favour clusters that let many of their variables be
  // quantified at once, that mention many of the variables still to
  // quantify, few next-state variables, and sit low in the order.
  double benefit = w != 0 ? options->w1 * (v / w) : 0.0;
  // A term whose divisor is zero is left out. With all weights 1 and v=2, w=4, x=8, y=1, z=4, m=3,
  // M=6 the benefit is 0.5 + 0.5 - 0.25 + 0.5 = 1.25.
  if (x != 0) benefit += options->w2 * (w / x);
  if (z != 0) benefit -= options->w3 * (y / z);
  if (M != 0) benefit += options->w4 * (m / M);
  self->benefit = benefit;
  return self;
}

double ClusterIwls95_get_benefit(ClusterIwls95_ptr self) { return self->benefit; }

// ---- Lists -------------------------------------------------------------------------

ClusterList_ptr ClusterList_create(DDMgr_ptr dd) { return new ClusterList_TAG{nullptr, nullptr, dd}; }

void ClusterList_destroy(ClusterList_ptr self) {
  ClusterListCell* c = self->head;
  while (c != nullptr) {
    // Read before the cell is deleted. The cluster is destroyed through its own finalizer, so both
    // kinds of cluster can sit in one list.
    ClusterListCell* next = c->next;
    Object_destroy(OBJECT(c->cluster), nullptr);
    delete c;
    c = next;
  }
  delete self;
}

ClusterList_ptr ClusterList_copy(ClusterList_ptr self) {
  ClusterList_ptr copy = ClusterList_create(self->dd);
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    // Copying through the object handler keeps an IWLS95 cluster what it is, and appending keeps
    // the order that the schedule depends on.
    ClusterList_append_cluster(copy, CLUSTER(Object_copy(OBJECT(c->cluster))));
  }
  return copy;
}

// Walks the whole list, as no length is stored.
int ClusterList_length(ClusterList_ptr self) {
  int n = 0;
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) ++n;
  return n;
}

// The list takes over the cluster and destroys it along with itself.
void ClusterList_prepend_cluster(ClusterList_ptr self, Cluster_ptr cluster) {
  self->head = new_cell(cluster, self->head);
  // The first cell is head and tail at once; a null tail marks an empty list, which append relies
  // on.
  if (self->tail == nullptr) self->tail = self->head;
}

void ClusterList_append_cluster(ClusterList_ptr self, Cluster_ptr cluster) {
  ClusterListCell* cell = new_cell(cluster, nullptr);
  if (self->tail == nullptr) {
    self->head = cell;
  } else {
    self->tail->next = cell;
  }
  self->tail = cell;
}

ClusterListIterator_ptr ClusterList_begin(ClusterList_ptr self) { return self->head; }
// Stepping on from the end stays at the end.
ClusterListIterator_ptr ClusterListIterator_next(ClusterListIterator_ptr iter) {
  return iter != nullptr ? iter->next : nullptr;
}
bool ClusterListIterator_is_end(ClusterListIterator_ptr iter) { return iter == nullptr; }
// The iterator must not be at the end, since it is dereferenced unchecked.
Cluster_ptr ClusterList_get_cluster(ClusterList_ptr, ClusterListIterator_ptr iter) { return iter->cluster; }
void ClusterList_set_cluster(ClusterList_ptr, ClusterListIterator_ptr iter, Cluster_ptr cluster) {
  // The cluster that was in the cell is not destroyed here; it stays the caller's concern.
  iter->cluster = cluster;
}

void ClusterList_reverse(ClusterList_ptr self) {
  ClusterListCell* prev = nullptr;
  ClusterListCell* c = self->head;
  // The old head becomes the tail; this is noted before the links are turned round.
  self->tail = c;
  while (c != nullptr) {
    ClusterListCell* next = c->next;
    c->next = prev;
    prev = c;
    c = next;
  }
  self->head = prev;
}

// Removes each cell whose cluster has the same relation as the given one, so taking A out of A, B,
// A returns 2. Only the cells are deleted, not the cluster objects.
int ClusterList_remove_cluster(ClusterList_ptr self, Cluster_ptr cluster) {
  int removed = 0;
  ClusterListCell* prev = nullptr;
  ClusterListCell* c = self->head;
  while (c != nullptr) {
    ClusterListCell* next = c->next;
    if (Cluster_is_equal(c->cluster, cluster)) {
      if (prev == nullptr) {
        self->head = next;
      } else {
        prev->next = next;
      }
      // When the last cell goes, the tail moves back to the cell before it, or to null if the list
      // is now empty.
      if (self->tail == c) self->tail = prev;
      delete c;
      ++removed;
    } else {
      prev = c;
    }
    c = next;
  }
  return removed;
}

DDMgr_ptr ClusterList_get_dd_manager(ClusterList_ptr self) { return self->dd; }

// ---- Relation and schedule ---------------------------------------------------------

bdd_handle ClusterList_get_monolithic_bdd(ClusterList_ptr self) {
  // Starting from true makes an empty list the unrestricted relation. The caller owns the result.
  bdd_handle result = bdd_true(self->dd);
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    bdd_and_accumulate(self->dd, &result, c->cluster->trans);
  }
  return result;
}

bdd_handle ClusterList_get_clusters_cube(ClusterList_ptr self) {
  DDMgr_ptr dd = self->dd;
  bdd_handle result = bdd_true(dd);
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    // A support is a cube, and the conjunction of cubes is the cube of all their variables.
    bdd_handle support = bdd_support(dd, c->cluster->trans);
    bdd_and_accumulate(dd, &result, support);
    bdd_free(dd, support);
  }
  return result;
}

void ClusterList_build_schedule(ClusterList_ptr self, bdd_handle state_vars_cube, bdd_handle input_vars_cube) {
  DDMgr_ptr dd = self->dd;
  if (self->head == nullptr) return;
  // Walked from the last cluster back, with `later` the variables of the
  // clusters after the current one: a variable is quantified right after
  // the last cluster that mentions it, the earliest point where no later
  // cluster can depend on it.
  std::vector<ClusterListCell*> cells;
  // The cells link forward only, so they are collected first to be walked backwards.
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) cells.push_back(c);
  DdHeld all(dd, bdd_and(dd, state_vars_cube, input_vars_cube));
  DdHeld later(dd, bdd_true(dd));
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    Cluster_ptr cluster = (*it)->cluster;
    // Take clusters over {a, b} and then {b, c}, with state variables a, b, c. The last cluster
    // gets all three; later is then {b, c}, so the first gets {a}.
    DdHeld state(dd, bdd_cube_diff(dd, state_vars_cube, later.get()));
    DdHeld state_input(dd, bdd_cube_diff(dd, all.get(), later.get()));
    // The setter takes its own reference, and the local holder releases the other one.
    Cluster_set_quantification_state(cluster, dd, state.get());
    Cluster_set_quantification_state_input(cluster, dd, state_input.get());
    DdHeld support(dd, bdd_support(dd, cluster->trans));
    // Extended only after the current cluster has its cubes, since its own variables may be
    // quantified at that very step.
    later.reset(bdd_and(dd, later.get(), support.get()));
  }
}

// Compares the relations as wholes, so lists that split the same relation differently are equal.
// Both must use one manager for the handles to be comparable.
bool ClusterList_check_equality(ClusterList_ptr self, ClusterList_ptr other) {
  bdd_handle a = ClusterList_get_monolithic_bdd(self);
  bdd_handle b = ClusterList_get_monolithic_bdd(other);
  const bool equal = a == b;
  bdd_free(self->dd, a);
  bdd_free(other->dd, b);
  return equal;
}

// Compares each cluster with those after it: a variable quantified here must not occur in a later
// relation. Only the state-input cube is tested, which in a built schedule includes the state
// cube. An empty list passes.
bool ClusterList_check_schedule(ClusterList_ptr self) {
  DDMgr_ptr dd = self->dd;
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    for (ClusterListCell* d = c->next; d != nullptr; d = d->next) {
      DdHeld support(dd, bdd_support(dd, d->cluster->trans));
      DdHeld shared(dd, bdd_cube_intersection(dd, c->cluster->quant_state_input, support.get()));
      // A cube other than true means that at least one variable is shared, so it would be
      // quantified too early.
      if (!bdd_is_true(dd, shared.get())) return false;
    }
  }
  return true;
}

// ---- Images ------------------------------------------------------------------------

bdd_handle ClusterList_get_image_state(ClusterList_ptr self, bdd_handle s) { return image(self, s, false); }
bdd_handle ClusterList_get_image_state_input(ClusterList_ptr self, bdd_handle s) { return image(self, s, true); }
bdd_handle ClusterList_get_k_image_state(ClusterList_ptr self, bdd_handle s, int k) {
  return k_image(self, s, k, false);
}
bdd_handle ClusterList_get_k_image_state_input(ClusterList_ptr self, bdd_handle s, int k) {
  return k_image(self, s, k, true);
}

// ---- Monolithic partition and product ----------------------------------------------

ClusterList_ptr ClusterList_apply_monolithic(ClusterList_ptr self) {
  ClusterList_ptr result = ClusterList_create(self->dd);
  Cluster_ptr cluster = Cluster_create(self->dd);
  bdd_handle relation = ClusterList_get_monolithic_bdd(self);
  Cluster_set_trans(cluster, self->dd, relation);
  // The cluster holds its own reference by now, so the local one is given back.
  bdd_free(self->dd, relation);
  ClusterList_append_cluster(result, cluster);
  return result;
}

// Appends copies of the other list's clusters to self and schedules the joined list anew. The
// variables to quantify are recovered from the cubes of both lists, as no cubes are passed in.
void ClusterList_apply_synchronous_product(ClusterList_ptr self, ClusterList_ptr other) {
  DDMgr_ptr dd = self->dd;
  DdHeld state(dd, bdd_true(dd));
  DdHeld state_input(dd, bdd_true(dd));
  for (ClusterList_ptr list : {self, other}) {
    for (ClusterListCell* c = list->head; c != nullptr; c = c->next) {
      // Collected before anything is appended, because the new schedule overwrites these cubes.
      state.reset(bdd_and(dd, state.get(), c->cluster->quant_state));
      state_input.reset(bdd_and(dd, state_input.get(), c->cluster->quant_state_input));
    }
  }
  // The state-input cubes hold state and input variables together; taking out the state ones
  // leaves the inputs.
  DdHeld input(dd, bdd_cube_diff(dd, state_input.get(), state.get()));
  for (ClusterListCell* c = other->head; c != nullptr; c = c->next) {
    ClusterList_append_cluster(self, CLUSTER(Object_copy(OBJECT(c->cluster))));
  }
  // The old cubes no longer hold: a variable done with in self may occur in an appended cluster,
  // and would be quantified too soon.
  ClusterList_build_schedule(self, state.get(), input.get());
}

void ClusterList_print_short_info(ClusterList_ptr self, std::FILE* file) {
  int i = 1;
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next, ++i) {
    // Clusters are numbered from 1 in list order, which is the order the images use.
    std::fprintf(file, "cluster %d\t:\tsize %d\n", i, bdd_size(self->dd, c->cluster->trans));
  }
}
