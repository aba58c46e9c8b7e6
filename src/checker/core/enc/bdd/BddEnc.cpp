// The BDD encoding's life cycle: creation, commit and removal of layers
// (placement of the new variables in blocks of levels, reuse of freed
// indices, reshuffling), variable creation and removal, copy and
// finalisation.
#include "checker/core/enc/bdd/BddEnc_private.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_set>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"

// ---- Environment services ------------------------------------------------------------

MarvoEnv_ptr bdd_enc_env(BddEnc_ptr self) { return SymbTable_get_environment(bdd_enc_symb_table(self)); }
// The getters below reach the environment through the symbol table held by the base, so they work
// only between the base's init and deinit. bdd_enc_deinit logs through them and therefore
// deinitialises the base last.
SymbTable_ptr bdd_enc_symb_table(BddEnc_ptr self) { return BaseEnc_get_symb_table(BASE_ENC(self)); }
BoolEnc_ptr bdd_enc_bool_enc(BddEnc_ptr self) { return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self)); }
OptsHandler_ptr bdd_enc_opts(BddEnc_ptr self) { return MarvoEnv_get_opts_handler(bdd_enc_env(self)); }
Logger_ptr bdd_enc_logger(BddEnc_ptr self) { return MarvoEnv_get_logger(bdd_enc_env(self)); }
MasterPrinter_ptr bdd_enc_printer(BddEnc_ptr self) { return MarvoEnv_get_wff_printer(bdd_enc_env(self)); }
ErrorMgr_ptr bdd_enc_errmgr(BddEnc_ptr self) { return MarvoEnv_get_error_mgr(bdd_enc_env(self)); }
NodeMgr_ptr bdd_enc_nodes(BddEnc_ptr self) { return MarvoEnv_get_node_mgr(bdd_enc_env(self)); }

namespace {

constexpr int kInitialIndices = 4096;

bool verbose_gt(BddEnc_ptr self, int level) { return opt_verbose_level_gt(bdd_enc_opts(self), level); }

std::vector<node_ptr> list_items(NodeList_ptr l) {
  std::vector<node_ptr> out;
  ListIter it;
  NODE_LIST_FOREACH(l, it) out.push_back(static_cast<node_ptr>(NodeList_get_elem_at(l, it)));
  return out;
}

// Collects the layer's symbols of the kinds in mask. A null bool_filter takes all of them; a
// symbol table restricts the result to boolean variables, which leaves out the scalar variables,
// whose bits stand in the boolean layer.
std::vector<node_ptr> layer_symbols(SymbLayer_ptr layer, unsigned mask, SymbTable_ptr bool_filter) {
  std::vector<node_ptr> out;
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, mask);
  if (bool_filter != nullptr)
    SymbLayer_iter_set_filter(layer, &iter, SymbLayerIterFilterFun_take_bool_vars, bool_filter);
  for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
    out.push_back(SymbLayer_iter_get_symbol(layer, &iter));
  }
  return out;
}

// The index arrays are grown to hold index.
void ensure_index(BddEnc_ptr self, int index) {
  // The three arrays have the same length, so one test serves for all. Growth at least doubles:
  // with 4096 entries, index 4096 gives 8192 entries and index 10000 gives 10001.
  if (index < array_n(self->index2name)) return;
  const int n = std::max(index + 1, 2 * array_n(self->index2name));
  array_insert(node_ptr, self->index2name, n - 1, static_cast<node_ptr>(Nil));
  array_insert(int, self->current2next, n - 1, 0);
  array_insert(int, self->next2current, n - 1, 0);
}

void set_index_entries(BddEnc_ptr self, int index, node_ptr name, int cur2next, int next2cur) {
  ensure_index(self, index);
  self->current2next_perm.clear();
  self->next2current_perm.clear();
  array_insert(node_ptr, self->index2name, index, name);
  array_insert(int, self->current2next, index, cur2next);
  array_insert(int, self->next2current, index, next2cur);
}

// name2index is keyed by node pointer, so storing and later erasing a next variable relies on
// getting the same node here for the same name.
node_ptr next_of(BddEnc_ptr self, node_ptr name) { return NodeMgr_find_node(bdd_enc_nodes(self), NEXT, name, Nil); }

SymbLayer_ptr bool_layer_of(BddEnc_ptr self, const char* layer_name) {
  return SymbTable_get_layer(bdd_enc_symb_table(self),
                             BoolEnc_scalar_layer_to_bool_layer(bdd_enc_bool_enc(self), layer_name));
}

void release_var_array(BddEnc_ptr self, BddEncVarArray* vars) {
  for (bdd_handle b : *vars) {
    if (b != nullptr) bdd_free(self->dd, b);
  }
  vars->clear();
}

void compact(BddEncVarArray* vars) { vars->erase(std::remove(vars->begin(), vars->end(), nullptr), vars->end()); }

// ---- The gap list -----------------------------------------------------------------------

// Gives index x back: it joins the gap that ends at it, or the gap that
// starts after it, or forms a gap of its own.
void gap_insert(BddEnc_ptr self, int x) {
  auto& gaps = self->gaps;
  // The list is sorted by first index and holds pairs of first index and length. With the single
  // gap {3, 2}, giving back 5 yields {3, 3}, giving back 2 yields {2, 3}, and giving back 9 adds
  // {9, 1}.
  auto it = std::find_if(gaps.begin(), gaps.end(), [x](const std::pair<int, int>& g) { return g.first > x; });
  if (it != gaps.begin()) {
    auto prev = std::prev(it);
    if (prev->first + prev->second == x) {
      prev->second += 1;
      return;
    }
  }
  if (it != gaps.end() && it->first == x + 1) {
    it->first = x;
    it->second += 1;
    return;
  }
  gaps.insert(it, {x, 1});
}

// Takes index x out of its gap; unit is only reported.
void gap_remove(BddEnc_ptr self, int x, int unit) {
  auto& gaps = self->gaps;
  auto it = std::find_if(gaps.begin(), gaps.end(),
                         [x](const std::pair<int, int>& g) { return g.first <= x && x < g.first + g.second; });
  if (it == gaps.end()) {
    ErrorMgr_internal_error(bdd_enc_errmgr(self), "bdd_enc_remove_gap: gap index=%d size=%d not found", x, unit);
  }
  const int first = it->first;
  const int last = it->first + it->second - 1;
  if (first == last) {
    gaps.erase(it);
  } else if (x == first) {
    it->first += 1;
    it->second -= 1;
  } else if (x == last) {
    it->second -= 1;
  } else {
    // An index from the middle splits the gap: {10, 5} covers 10 to 14, and taking 12 leaves {10,
    // 2} and {13, 2}. The old gap is shortened in place and the new one goes right after it, so
    // the list stays sorted.
    it->second = x - first;
    gaps.insert(std::next(it), {x + 1, last - x});
  }
}

// ---- Creation and removal of variables -----------------------------------------------

// A variable the cubes of its kind are still to be multiplied by: the
// cube and the variable's ADD, referenced.
using PendingCubes = std::vector<std::pair<add_handle*, add_handle>>;

// Encodes one boolean state variable on two given indices: its ADDs go to the cache under the name
// and its next form, its BDDs to the variable arrays. The cubes themselves are not touched yet.
// The references to the two ADDs pass to the cubes list, whose holder must free them.
void create_state_var(BddEnc_ptr self, node_ptr name, int cur, int next, PendingCubes* cubes) {
  DDMgr_ptr dd = self->dd;
  if (verbose_gt(self, 4)) {
    Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self),
                "BddEnc: creating state variable %N\n  BDD variable index %d, level %d\n", name, cur,
                dd_get_level_at_index(dd, cur));
    Logger_log(bdd_enc_logger(self), "  BDD next state variable index %d, level %d\n", next,
               dd_get_level_at_index(dd, next));
  }
  node_ptr next_name = next_of(self, name);
  add_handle cur_add = add_new_var_with_index(dd, cur);
  add_handle next_add = add_new_var_with_index(dd, next);
  BddEncCache_new_boolean_var(self->cache, name, cur_add);
  BddEncCache_new_boolean_var(self->cache, next_name, next_add);

  bdd_handle cur_bdd = bdd_new_var_with_index(dd, cur);
  self->state_vars.push_back(cur_bdd);
  // Each array owns its entries, so the variable gets one reference per array; sweep_arrays and
  // release_var_array free them separately.
  self->state_frozen_vars.push_back(bdd_dup(cur_bdd));
  self->state_frozen_input_vars.push_back(bdd_dup(cur_bdd));
  self->next_state_vars.push_back(bdd_new_var_with_index(dd, next));

  // Both indices get the same pair of entries: current2next sends cur and next to next,
  // next2current sends both to cur. A variable that already is of the wanted kind is thereby
  // mapped to itself.
  set_index_entries(self, cur, name, next, cur);
  set_index_entries(self, next, next_name, next, cur);
  self->name2index[name] = cur;
  self->name2index[next_name] = next;
  self->num_state_vars += 2;

  cubes->emplace_back(&self->state_vars_add, cur_add);
  cubes->emplace_back(&self->next_state_vars_add, next_add);
  bdd_enc_drop_state_caches(self);
}

// Input and frozen variables have one index and no next form. A frozen variable also joins
// state_frozen_vars, an input variable does not. As with state variables, the reference to the ADD
// passes to the cubes list.
void create_single_var(BddEnc_ptr self, node_ptr name, int index, bool input, PendingCubes* cubes) {
  DDMgr_ptr dd = self->dd;
  if (verbose_gt(self, 4)) {
    Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self),
                input ? "BddEnc: creating input variable %N\n  BDD input variable index %d, level %d\n"
                      : "BddEnc: creating frozen variable %N\n  BDD variable index %d, level %d\n",
                name, index, dd_get_level_at_index(dd, index));
  }
  add_handle var_add = add_new_var_with_index(dd, index);
  BddEncCache_new_boolean_var(self->cache, name, var_add);
  bdd_handle var_bdd = bdd_new_var_with_index(dd, index);
  if (input) {
    self->input_vars.push_back(var_bdd);
  } else {
    self->frozen_vars.push_back(var_bdd);
    self->state_frozen_vars.push_back(bdd_dup(var_bdd));
  }
  self->state_frozen_input_vars.push_back(bdd_dup(var_bdd));
  // The variable is mapped to itself in both directions, so going from current to next or back
  // leaves it as it is.
  set_index_entries(self, index, name, index, index);
  self->name2index[name] = index;
  if (input) {
    self->num_input_vars += 1;
    cubes->emplace_back(&self->input_vars_add, var_add);
    bdd_enc_drop_input_caches(self);
  } else {
    self->num_frozen_vars += 1;
    cubes->emplace_back(&self->frozen_vars_add, var_add);
    bdd_enc_drop_frozen_caches(self);
  }
}

// The variables removed from a layer, with the cubes they leave. A
// difference of cubes walks the whole first cube, so dividing the
// variables out one by one cost the number of removed variables times the
// cube's size: each cube is now divided once by the product of all of its
// removed variables, built from the deepest up (each new variable goes on
// top of the product in one step). The cubes come out the same, being
// canonical. The variable arrays likewise drop the removed indices in one pass each
// (a search of the array per variable was n * n for a layer of n).
struct PendingRemovals {
  BddEnc_ptr self;
  PendingCubes cubes;
  std::unordered_set<int> indices;

  // Frees the entries and sets them to null but does not close the holes. bdd_enc_remove_layer
  // calls compact for that afterwards, so the arrays contain nulls in between.
  void sweep_arrays() {
    for (BddEncVarArray* vars : {&self->input_vars, &self->state_vars, &self->next_state_vars, &self->frozen_vars,
                                 &self->state_frozen_vars, &self->state_frozen_input_vars}) {
      for (bdd_handle& b : *vars) {
        if (b != nullptr && indices.count(bdd_index(self->dd, b)) != 0) {
          bdd_free(self->dd, b);
          b = nullptr;
        }
      }
    }
    indices.clear();
  }

  void divide_out() {
    DDMgr_ptr dd = self->dd;
    // The levels used for sorting must not move until the products are built.
    BddEncReorderingLock lock(self);
    std::vector<std::pair<int, std::size_t>> by_level;
    by_level.reserve(cubes.size());
    for (std::size_t i = 0; i < cubes.size(); ++i) {
      // The level is negated so that an ascending sort puts the deepest variable first: levels 3,
      // 7 and 5 are taken as -7, -5, -3. The second member is the position in cubes.
      by_level.emplace_back(-dd_get_level_at_index(dd, add_index(dd, cubes[i].second)), i);
    }
    std::sort(by_level.begin(), by_level.end());
    std::vector<std::pair<add_handle*, add_handle>> products;  // one per cube, referenced
    struct Products {
      DDMgr_ptr dd;
      std::vector<std::pair<add_handle*, add_handle>>& list;
      ~Products() {
        for (auto& [cube, product] : list) add_free(dd, product);
      }
    } guard{dd, products};
    for (const auto& [level, i] : by_level) {
      add_handle* cube = cubes[i].first;
      // At most four different cubes occur, those of the state, next state, input and frozen
      // variables, so a linear search is enough.
      auto it = std::find_if(products.begin(), products.end(), [cube](const auto& p) { return p.first == cube; });
      if (it == products.end()) {
        products.emplace_back(cube, add_true(dd));
        it = products.end() - 1;
      }
      add_and_accumulate(dd, &it->second, cubes[i].second);
    }
    for (auto& [cube, product] : products) {
      // The quotient is computed before the old cube is released, so a division that fails by an
      // exception leaves the stored cube as it was.
      add_handle rest = add_cube_diff(dd, *cube, product);
      add_free(dd, *cube);
      *cube = rest;
      // What was derived from the cube is out of date.
      bdd_enc_drop_caches_of_cube(self, cube);
    }
  }
  ~PendingRemovals() {
    for (auto& [cube, var] : cubes) add_free(self->dd, var);
  }
};

// The variable leaves the cubes and arrays of its kind with the rest of
// its layer (see PendingRemovals): each removal notes the cube with the
// variable's ADD, and its indices.
void remove_var(BddEnc_ptr self, node_ptr name, PendingRemovals* removals) {
  auto found = self->name2index.find(name);
  if (found == self->name2index.end()) return;  // never encoded (not booleanizable)
  const int index = found->second;
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = bdd_enc_symb_table(self);
  if (verbose_gt(self, 4)) {
    Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self), "BddEnc: removing variable %N (index = %d)\n", name,
                index);
  }
  // The lookup hands out a reference, which is freed at the end of the function. The removal
  // records take their own through add_dup, because divide_out still needs the ADDs after the
  // cache entries are gone.
  add_handle var_add = BddEncCache_lookup_boolean_var(self->cache, name);
  auto divide_out = [&](add_handle* cube, add_handle var) { removals->cubes.emplace_back(cube, add_dup(var)); };

  if (SymbTable_is_symbol_state_var(st, name)) {
    node_ptr next_name = next_of(self, name);
    // The partner index and its ADD have to be read first: the cache removals and
    // set_index_entries below wipe what these lookups need.
    const int next = array_fetch(int, self->current2next, index);
    add_handle next_add = BddEncCache_lookup_boolean_var(self->cache, next_name);
    divide_out(&self->state_vars_add, var_add);
    divide_out(&self->next_state_vars_add, next_add);
    add_free(dd, next_add);
    removals->indices.insert(index);
    removals->indices.insert(next);
    // Both indices become free again, and a later commit can place new variables on them through
    // find_reusable_levels.
    gap_insert(self, index);
    gap_insert(self, next);
    BddEncCache_remove_boolean_var(self->cache, name);
    BddEncCache_remove_boolean_var(self->cache, next_name);
    set_index_entries(self, index, Nil, 0, 0);
    set_index_entries(self, next, Nil, 0, 0);
    self->name2index.erase(name);
    self->name2index.erase(next_name);
    self->num_state_vars -= 2;
    bdd_enc_drop_state_caches(self);
  } else {
    const bool input = SymbTable_is_symbol_input_var(st, name);
    divide_out(input ? &self->input_vars_add : &self->frozen_vars_add, var_add);
    removals->indices.insert(index);
    gap_insert(self, index);
    BddEncCache_remove_boolean_var(self->cache, name);
    set_index_entries(self, index, Nil, 0, 0);
    self->name2index.erase(name);
    if (input) {
      self->num_input_vars -= 1;
      bdd_enc_drop_input_caches(self);
    } else {
      self->num_frozen_vars -= 1;
      bdd_enc_drop_frozen_caches(self);
    }
  }
  add_free(dd, var_add);
}

// ---- Placement of a committed layer's variables -----------------------------------------

// The start level of the shortest run of reusable levels that holds
// size levels in units of unit, or -1.
int find_reusable_levels(BddEnc_ptr self, int size, int unit) {
  DDMgr_ptr dd = self->dd;
  std::vector<int> candidates;
  bool done = false;
  for (const auto& [first, length] : self->gaps) {
    if (done) break;
    // Runs of indices whose levels follow each other: a block needs
    // consecutive levels, and reordering may have scattered the gap.
    int run_start = first;
    for (int idx = first; idx <= first + length - 1 && !done; ++idx) {
      // A run ends at the gap's last index or where the next index is not on the next level. If
      // indices 4 to 7 stand on levels 4, 5, 9 and 10, the runs are 4 to 5 and 6 to 7, each with k
      // = 2.
      const bool last = idx == first + length - 1;
      const bool breaks = !last && dd_get_level_at_index(dd, idx + 1) != dd_get_level_at_index(dd, idx) + 1;
      if (!last && !breaks) continue;
      const int k = idx - run_start + 1;
      const int level = dd_get_level_at_index(dd, run_start);
      // A run shorter than one unit cannot hold a state variable's pair, and the variables handler
      // must agree to a group on these levels. Accepted runs are noted level by level, so that
      // runs of different gaps can join below when their levels meet.
      if (k >= unit && VarsHandler_can_group(self->dd_vars_hndr, level, k, unit)) {
        for (int j = 0; j < k; ++j) candidates.push_back(level + j);
        // A single variable takes the first place that fits.
        if (size == unit) done = true;
      }
      run_start = idx + 1;
    }
  }
  std::sort(candidates.begin(), candidates.end());
  // The shortest stretch that is long enough wins, and the upper one on a tie. With candidates 5,
  // 6, 7, 12, 13 and size 2 the result is 12, as that stretch has length 2 against 3; size 4 gives
  // -1.
  int best_start = -1;
  int best_length = INT_MAX;
  for (std::size_t i = 0; i < candidates.size();) {
    std::size_t j = i + 1;
    while (j < candidates.size() && candidates[j] == candidates[j - 1] + 1) ++j;
    const int length = static_cast<int>(j - i);
    if (length >= size && length < best_length) {
      best_start = candidates[i];
      best_length = length;
    }
    i = j;
  }
  return best_start;
}

SymbLayer_ptr declaring_layer(BddEnc_ptr self, node_ptr var) {
  return SymbTable_symbol_get_layer(bdd_enc_symb_table(self), var);
}

// Blocks are reserved through this function so that each one is filed in layer2groups, from which
// the removal of the layer and bdd_enc_deinit release it. The level actually obtained comes back
// in first_level, and place_group goes on from that one, not from the level it asked for.
GroupInfo_ptr create_block(BddEnc_ptr self, SymbLayer_ptr layer, int from_level, int size, int unit, bool shared,
                           int* first_level) {
  GroupInfo_ptr group = VarsHandler_reserve_group(self->dd_vars_hndr, from_level, size, unit, shared, first_level);
  self->layer2groups[layer].push_back(group);
  if (verbose_gt(self, 4)) {
    Logger_log(bdd_enc_logger(self),
               "BddEnc: created a (%s) block of %lu variables: Asked from level %d, obtained from level %d to level "
               "%lu\n",
               shared ? "shared" : "not shared", static_cast<unsigned long>(size), from_level, *first_level,
               static_cast<unsigned long>(*first_level + size - 1));
  }
  return group;
}

// Finds levels for a local group of new variables and creates them there.
void place_group(BddEnc_ptr self, SymbLayer_ptr layer, const std::vector<node_ptr>& group, PendingCubes* cubes) {
  SymbTable_ptr st = bdd_enc_symb_table(self);
  DDMgr_ptr dd = self->dd;
  // A state variable takes two adjoining levels, current above next, so its unit is 2 and three of
  // them ask for 6 levels. Input and frozen variables have unit 1.
  const int unit = SymbTable_is_symbol_state_var(st, group.front()) ? 2 : 1;
  const int size = unit * static_cast<int>(group.size());

  int from_level = find_reusable_levels(self, size, unit);
  if (from_level < 0) {
    // No gap fits, so the block is asked for right below the deepest level used so far.
    from_level = self->max_used_level + 1;
  } else {
    if (verbose_gt(self, 4)) {
      Logger_log(bdd_enc_logger(self), "BddEnc: removing gaps for reusing of %lu variables from level %d, index %d\n",
                 static_cast<unsigned long>(size), from_level, dd_get_index_at_level(dd, from_level));
    }
    // The indices leave the gap list before they are used, so that no later search offers them
    // again. The list holds indices, not levels, hence the translation.
    for (int p = 0; p < size; ++p) gap_remove(self, dd_get_index_at_level(dd, from_level + p), unit);
  }

  int level = -1;
  create_block(self, layer, from_level, size, unit, true, &level);
  // A block in a reused gap leaves the mark as it is; only one that reaches deeper raises it,
  // which keeps the next append below everything placed here.
  self->max_used_level = std::max(self->max_used_level, level + size - 1);
  for (node_ptr var : group) {
    if (SymbTable_is_symbol_state_var(st, var)) {
      create_state_var(self, var, dd_get_index_at_level(dd, level), dd_get_index_at_level(dd, level + 1), cubes);
      level += 2;
    } else {
      create_single_var(self, var, dd_get_index_at_level(dd, level), SymbTable_is_symbol_input_var(st, var), cubes);
      level += 1;
    }
  }
}

// Splits up the blocks of the committed layers so that the reshuffle can move their variables
// apart. The map entries go too, because a dissolved group must not be released later;
// bdd_enc_commit_layer files new blocks afterwards.
void dissolve_committed_groups(BddEnc_ptr self) {
  BddEncReorderingLock lock(self);
  NodeList_ptr layers = BaseEnc_get_committed_layers(BASE_ENC(self));
  for (node_ptr l : list_items(layers)) {
    auto layer = reinterpret_cast<SymbLayer_ptr>(l);
    auto it = self->layer2groups.find(layer);
    if (it == self->layer2groups.end()) continue;
    if (verbose_gt(self, 5)) {
      Logger_log(bdd_enc_logger(self), "BddEnc: dissolving dd groups associated with layer '%s'\n",
                 SymbLayer_get_name(layer));
    }
    for (GroupInfo_ptr g : it->second) VarsHandler_dissolve_group(self->dd_vars_hndr, g);
    self->layer2groups.erase(it);
  }
}

// kNewSeen means that a new variable was met and no old one after it, kInterleaved that an old one
// followed. The order old, old, new ends in kNewSeen; old, new, old ends in kInterleaved, and only
// that one asks for a reshuffle.
enum class Placement { kNone, kNewSeen, kInterleaved };

// Enters the layer in the base, encodes its constants, works out the wished order of the committed
// variables, cuts the new ones into local groups and places each group as one block. If new
// variables belong above old ones, the levels are then reshuffled. Joining the new variables to
// the cubes comes last.
void bdd_enc_commit_layer(BaseEnc_ptr base, const char* layer_name) {
  BddEnc_ptr self = BDD_ENC(base);
  SymbTable_ptr st = bdd_enc_symb_table(self);
  Logger_vlog(bdd_enc_logger(self), bdd_enc_opts(self), 4, "BddEnc committing layer '%s'\n", layer_name);

  // The layer must be entered first: the new variables are placed by walking the committed layers
  // below, and one not met there would get no index.
  bool_enc_client_commit_layer(base, layer_name);
  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
  SymbLayer_ptr bool_layer = bool_layer_of(self, layer_name);
  if (bool_layer != nullptr) bool_enc_client_commit_layer(base, SymbLayer_get_name(bool_layer));

  // Constants become leaves.
  for (SymbLayer_ptr l : {layer, bool_layer}) {
    if (l == nullptr) continue;
    for (node_ptr c : layer_symbols(l, STT_CONSTANT, nullptr)) {
      if (verbose_gt(self, 4)) {
        Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self), "BddEnc: encoding constant %N\n", c);
      }
      add_handle leaf = add_leaf(self->dd, NodeMgr_find_atom(bdd_enc_nodes(self), c));
      BddEncCache_new_constant(self->cache, c, leaf);
      add_free(self->dd, leaf);
    }
  }

  NodeList_ptr one = NodeList_create();
  NodeList_append(one, layer);
  bool unused = false;
  NodeList_ptr new_list = bdd_enc_append_bool_vars_from_layers(self, one, &unused);
  NodeList_destroy(one);
  const std::vector<node_ptr> new_vars_vec = list_items(new_list);
  NodeList_destroy(new_list);
  // A layer without variables (the determinisation layer of a deterministic
  // model) places nothing and moves no level: the wished order of all the
  // committed variables below would go unused.
  if (new_vars_vec.empty()) return;
  const std::unordered_set<node_ptr> new_vars(new_vars_vec.begin(), new_vars_vec.end());

  NodeList_ptr scalar_layers = NodeList_create();
  for (node_ptr l : list_items(BaseEnc_get_committed_layers(base))) {
    if (bool_layer_of(self, SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(l))) != nullptr) {
      NodeList_append(scalar_layers, l);
    }
  }
  bool dissolve = false;
  NodeList_ptr full_list = bdd_enc_append_bool_vars_from_layers(self, scalar_layers, &dissolve);
  NodeList_destroy(scalar_layers);
  const std::vector<node_ptr> full = list_items(full_list);
  NodeList_destroy(full_list);
  const std::unordered_set<node_ptr> in_full(full.begin(), full.end());

  // The wished order R of every variable, and the new variables cut into
  // local groups: the bits of one scalar variable, or one user group.
  std::vector<std::vector<node_ptr>> local_groups;
  std::vector<node_ptr> order;
  std::unordered_set<node_ptr> in_order;
  Placement state = Placement::kNone;
  BoolEnc_ptr bool_enc = bdd_enc_bool_enc(self);
  node_ptr current_scalar = Nil;
  int last_free_group = -1;  // the local group last opened for a variable without user group
  int next_user_group = 0;

  // Appends the variable to the wished order, moves the placement state on and tells whether the
  // variable is new, since only new ones go into local groups.
  auto note = [&](node_ptr v) {
    order.push_back(v);
    in_order.insert(v);
    if (new_vars.count(v) != 0) {
      if (state == Placement::kNone) state = Placement::kNewSeen;
      return true;
    }
    if (state == Placement::kNewSeen) state = Placement::kInterleaved;
    return false;
  };

  for (node_ptr v : full) {
    const int g = OrdGroups_get_var_group(self->ord_groups, v);
    if (g < 0) {
      if (in_order.count(v) != 0) continue;
      if (!note(v)) continue;
      if (BoolEnc_is_var_bit(bool_enc, v)) {
        node_ptr scalar = BoolEnc_get_scalar_var_from_bit(bool_enc, v);
        // Successive new bits of one scalar variable share a local group and so end up in one
        // block. Old variables and user groups met in between do not break it up, since only a new
        // variable without user group changes current_scalar.
        if (scalar == current_scalar && last_free_group >= 0) {
          local_groups[last_free_group].push_back(v);
          continue;
        }
        current_scalar = scalar;
      } else {
        current_scalar = Nil;
      }
      local_groups.push_back({v});
      last_free_group = static_cast<int>(local_groups.size()) - 1;
      continue;
    }
    // User groups enter the order whole and by number: if the first grouped variable met has group
    // 2, groups 0, 1 and 2 are written here. A later member of group 1 then adds nothing, as
    // next_user_group is already 3.
    for (; next_user_group <= g; ++next_user_group) {
      int opened = -1;
      for (node_ptr w : list_items(OrdGroups_get_vars_in_group(self->ord_groups, next_user_group))) {
        // A group's list can name variables that are not among the committed ones, and a name
        // moved between groups stands in two lists; both cases are passed over.
        if (in_full.count(w) == 0 || in_order.count(w) != 0) continue;
        if (!note(w)) continue;
        // The local group is opened at the first new member, so a user group of old variables
        // leaves no empty one behind, whose front place_group would read.
        if (opened < 0) {
          local_groups.push_back({});
          opened = static_cast<int>(local_groups.size()) - 1;
        }
        local_groups[opened].push_back(w);
      }
    }
  }

  // The new variables join the cubes of their kind only once they are at
  // their final levels: until then no node but their own reads them, so
  // that every swap of the reshuffle below exchanges two levels without
  // moving a node. The cubes come out the same, being canonical.
  struct JoinCubes {
    BddEnc_ptr self;
    PendingCubes cubes;
    void join() {
      BddEncReorderingLock lock(self);
      // A cube is a chain of its variables, and a product with a variable
      // walks the chain down to the variable's level: multiplied from the
      // deepest variable up, each new one goes on top in one step, where
      // in the order of creation a layer of n variables took n^2 / 2.
      std::vector<std::pair<int, std::size_t>> by_level;
      by_level.reserve(cubes.size());
      for (std::size_t i = 0; i < cubes.size(); ++i) {
        by_level.emplace_back(-dd_get_level_at_index(self->dd, add_index(self->dd, cubes[i].second)), i);
      }
      std::sort(by_level.begin(), by_level.end());
      PendingCubes sorted;
      sorted.reserve(cubes.size());
      for (const auto& [level, i] : by_level) sorted.push_back(cubes[i]);
      cubes.swap(sorted);
      for (auto& [cube, var] : cubes) {
        add_and_accumulate(self->dd, cube, var);
        add_free(self->dd, var);
        // The reference is given back, so the destructor must not free it again if a later product
        // fails.
        var = nullptr;
        // What was derived from the cube meanwhile is out of date.
        bdd_enc_drop_caches_of_cube(self, cube);
      }
      cubes.clear();
    }
    // On a failure half-way the variables' references go.
    ~JoinCubes() {
      for (auto& [cube, var] : cubes) {
        if (var != nullptr) add_free(self->dd, var);
      }
    }
  } join{self, {}};
  for (const auto& group : local_groups) {
    BddEncReorderingLock lock(self);
    place_group(self, layer, group, &join.cubes);
  }

  if (state == Placement::kInterleaved) {
    VarsHandler_update_levels(self->dd_vars_hndr);
    if (dissolve) dissolve_committed_groups(self);
    // Once dynamic reordering has run since the last reset, its order is kept; forcing the wished
    // order would undo its result.
    if (BddEnc_get_reordering_count(self) == 0) {
      if (verbose_gt(self, 4)) Logger_log(bdd_enc_logger(self), "BddEnc: Reshuffling layer '%s'...\n", layer_name);
      NodeList_ptr r = NodeList_create();
      for (node_ptr v : order) NodeList_append(r, v);
      bdd_enc_shuffle_variables_order(self, r);
      NodeList_destroy(r);
    } else if (verbose_gt(self, 0)) {
      Logger_log(bdd_enc_logger(self), "BddEnc: Warning:\nSkipping reshuffle as dynamic reordering occurred.\n");
    }
    VarsHandler_update_levels(self->dd_vars_hndr);
    if (dissolve) {
      BddEncReorderingLock lock(self);
      // Each variable gets an unshared block of its own at its present level in place of the
      // dissolved ones, filed under the layer that declares it. A state variable's block has 2
      // levels, which holds its current and next together. This is needed even when the reshuffle
      // was skipped, since the old blocks are gone either way.
      for (node_ptr v : order) {
        const bool state_var = SymbTable_is_symbol_state_var(st, v);
        const int index = BddEnc_get_var_index_from_name(self, v);
        int first = -1;
        create_block(self, declaring_layer(self, v), dd_get_level_at_index(self->dd, index), state_var ? 2 : 1,
                     state_var ? 2 : 1, false, &first);
      }
    }
  }
  join.join();
}

// A layer that has no blocks has no map entry and is passed over. The entry is erased after the
// release so that bdd_enc_deinit does not release the same groups a second time.
void release_layer_groups(BddEnc_ptr self, SymbLayer_ptr layer) {
  auto it = self->layer2groups.find(layer);
  if (it == self->layer2groups.end()) return;
  if (verbose_gt(self, 5)) {
    Logger_log(bdd_enc_logger(self), "BddEnc: removing dd groups associated with layer '%s'\n",
               SymbLayer_get_name(layer));
  }
  BddEncReorderingLock lock(self);
  for (GroupInfo_ptr g : it->second) VarsHandler_release_group(self->dd_vars_hndr, g);
  self->layer2groups.erase(it);
}

// Undoes a commit: the blocks go first, then constants and variables, then the cubes and arrays in
// one go, the cached evaluations and at last the entry in the base. The symbol table must still
// know the layer's symbols meanwhile, since remove_var asks it for their kinds.
void bdd_enc_remove_layer(BaseEnc_ptr base, const char* layer_name) {
  BddEnc_ptr self = BDD_ENC(base);
  SymbTable_ptr st = bdd_enc_symb_table(self);
  Logger_ptr logger = bdd_enc_logger(self);
  const bool indent = verbose_gt(self, 4);
  if (indent) Logger_inc_indent_size(logger);

  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
  SymbLayer_ptr bool_layer = bool_layer_of(self, layer_name);
  const std::vector<SymbLayer_ptr> layers =
      bool_layer != nullptr ? std::vector<SymbLayer_ptr>{layer, bool_layer} : std::vector<SymbLayer_ptr>{layer};

  for (SymbLayer_ptr l : layers) release_layer_groups(self, l);
  // remove_var takes notes here for the cubes and arrays; the noted ADD references live until this
  // object is destroyed on return.
  PendingRemovals removals{self, {}, {}};
  for (SymbLayer_ptr l : layers) {
    for (node_ptr c : layer_symbols(l, STT_CONSTANT, nullptr)) {
      if (verbose_gt(self, 4)) Logger_nlog(logger, bdd_enc_printer(self), "BddEnc: removing constant %N\n", c);
      BddEncCache_remove_constant(self->cache, c);
    }
    // The filter leaves out scalar variables, which have no index of their own; their bits come
    // with the boolean layer.
    for (node_ptr v : layer_symbols(l, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR, st)) {
      remove_var(self, v, &removals);
    }
  }
  removals.divide_out();
  removals.sweep_arrays();

  NodeList_ptr symbols = NodeList_create();
  for (SymbLayer_ptr l : layers) {
    for (node_ptr s : layer_symbols(l, STT_ALL, nullptr)) NodeList_append(symbols, s);
  }
  BddEncCache_clean_evaluation_about(self->cache, symbols);
  NodeList_destroy(symbols);

  for (BddEncVarArray* vars : {&self->input_vars, &self->state_vars, &self->next_state_vars, &self->frozen_vars,
                               &self->state_frozen_vars, &self->state_frozen_input_vars}) {
    compact(vars);
  }

  bool_enc_client_remove_layer(base, layer_name);
  if (bool_layer != nullptr) bool_enc_client_remove_layer(base, SymbLayer_get_name(bool_layer));
  if (indent) Logger_dec_indent_size(logger);
}

// Frees what the encoding owns, including the ordering groups given to BddEnc_create. The DD
// manager and the variables handler are not freed, as an encoding made by BddEnc_copy uses the
// same ones.
void bdd_enc_deinit(BddEnc_ptr self) {
  BddEncCache_destroy(self->cache);
  OrdGroups_destroy(self->ord_groups);
  for (BddEncVarArray* vars : {&self->input_vars, &self->state_vars, &self->next_state_vars, &self->frozen_vars,
                               &self->state_frozen_vars, &self->state_frozen_input_vars}) {
    release_var_array(self, vars);
  }
  bdd_enc_free_cubes_and_masks(self);
  for (auto& [layer, groups] : self->layer2groups) {
    if (verbose_gt(self, 5)) {
      Logger_log(bdd_enc_logger(self), "BddEnc: releasing dd groups associated with layer '%s'\n",
                 SymbLayer_get_name(layer));
    }
    // Newest first: a layer's blocks were made one after another at the
    // end of the order, so each release takes the last of the handler's
    // top-level groups instead of moving all those after it.
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) VarsHandler_release_group(self->dd_vars_hndr, *g);
  }
  self->layer2groups.clear();
  for (add_handle a : self->failure_checked) add_free(self->dd, a);
  self->failure_checked.clear();
  BddEnc_clear_leaf_paths(self);
  array_free(self->index2name);
  array_free(self->current2next);
  array_free(self->next2current);
  NodeList_destroy(self->print_stack);
  bool_enc_client_deinit(BOOL_ENC_CLIENT(self));
}

// Takes the place of the client's finalize, which ends in std::free: this record comes from new,
// and delete also runs the destructors of its containers.
void bdd_enc_finalize(Object_ptr object, void*) {
  BddEnc_ptr self = BDD_ENC(object);
  bdd_enc_deinit(self);
  delete self;
}

}  // namespace

void bdd_enc_dissolve_committed_groups(BddEnc_ptr self) { dissolve_committed_groups(self); }

void BddEnc_clear_leaf_paths(BddEnc_ptr self) {
  // The keys are referenced ADDs, so each one is freed before the map is emptied.
  for (auto& entry : self->leaf_paths) add_free(self->dd, entry.first);
  self->leaf_paths.clear();
}

GroupInfo_ptr bdd_enc_create_block(BddEnc_ptr self, SymbLayer_ptr layer, int from_level, int size, int unit,
                                   bool shared, int* first_level) {
  return create_block(self, layer, from_level, size, unit, shared, first_level);
}

SymbLayer_ptr bdd_enc_bool_layer_of(BddEnc_ptr self, const char* layer_name) { return bool_layer_of(self, layer_name); }

// ---- Public operations --------------------------------------------------------------------

BddEnc_ptr BddEnc_create(SymbTable_ptr symb_table, BoolEnc_ptr bool_enc, VarsHandler_ptr dd_vars_hndr,
                         OrdGroups_ptr ord_groups) {
  auto self = new BddEnc_TAG();
  // The client's init writes its own functions into the finalize and layer slots, so the
  // assignments at the end of this function have to come after it.
  bool_enc_client_init(BOOL_ENC_CLIENT(self), symb_table, bool_enc);
  self->type_checker = SymbTable_get_type_checker(symb_table);
  self->dd_vars_hndr = dd_vars_hndr;
  self->dd = VarsHandler_get_dd_manager(dd_vars_hndr);
  self->cache = BddEncCache_create(symb_table, self->dd);
  // The encoding takes over the ordering groups it is given and destroys them itself; null stands
  // for an empty set of groups.
  self->ord_groups = ord_groups != nullptr ? ord_groups : OrdGroups_create();
  self->index2name = array_alloc(node_ptr, kInitialIndices);
  self->current2next = array_alloc(int, kInitialIndices);
  self->next2current = array_alloc(int, kInitialIndices);
  // Writing the last entry gives the arrays their full length, which ensure_index and
  // BddEnc_has_var_at_index test.
  array_insert(node_ptr, self->index2name, kInitialIndices - 1, static_cast<node_ptr>(Nil));
  array_insert(int, self->current2next, kInitialIndices - 1, 0);
  array_insert(int, self->next2current, kInitialIndices - 1, 0);
  for (BddEncVarArray* vars : {&self->input_vars, &self->state_vars, &self->next_state_vars, &self->frozen_vars,
                               &self->state_frozen_vars, &self->state_frozen_input_vars}) {
    vars->reserve(kInitialIndices);
  }
  // True is the empty product, so the first variable joined to a cube makes the cube just that
  // variable.
  self->input_vars_add = add_true(self->dd);
  self->state_vars_add = add_true(self->dd);
  self->next_state_vars_add = add_true(self->dd);
  self->frozen_vars_add = add_true(self->dd);
  self->print_stack = NodeList_create();
  BddEnc_reset_reordering_count(self);
  OBJECT(self)->finalize = bdd_enc_finalize;
  BASE_ENC(self)->commit_layer = bdd_enc_commit_layer;
  BASE_ENC(self)->remove_layer = bdd_enc_remove_layer;
  return self;
}

void BddEnc_destroy(BddEnc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

DDMgr_ptr BddEnc_get_dd_manager(BddEnc_ptr self) { return self->dd; }
VarsHandler_ptr BddEnc_get_dd_vars_handler(BddEnc_ptr self) { return self->dd_vars_hndr; }
OrdGroups_ptr BddEnc_get_ord_groups(BddEnc_ptr self) { return self->ord_groups; }

// Locks nest: the outermost one saves the status and method and switches reordering off, inner
// ones only raise the depth. Two locks followed by two unlocks thus switch it off once and on
// once, and if it was off before, it stays off.
void bdd_enc_lock_reordering(BddEnc_ptr self) {
  if (self->reorder_lock_depth == 0) {
    self->saved_reorder_status = dd_reordering_status(self->dd, &self->saved_reorder_method);
    if (self->saved_reorder_status == 1) dd_autodyn_disable(self->dd);
  }
  self->reorder_lock_depth += 1;
}

void bdd_enc_unlock_reordering(BddEnc_ptr self) {
  self->reorder_lock_depth -= 1;
  if (self->reorder_lock_depth == 0 && self->saved_reorder_status == 1) {
    dd_autodyn_enable(self->dd, self->saved_reorder_method);
  }
}

// Lists the boolean variables and bits of the given layers in the order chosen by the options; the
// caller destroys the list. It creates no BDD variables, so bdd_enc_commit_layer can call it for
// the new layer alone and again for the committed layers.
NodeList_ptr bdd_enc_append_bool_vars_from_layers(BddEnc_ptr self, NodeList_ptr layers, bool* interleaved) {
  SymbTable_ptr st = bdd_enc_symb_table(self);
  OptsHandler_ptr opts = bdd_enc_opts(self);
  BoolEnc_ptr bool_enc = bdd_enc_bool_enc(self);
  *interleaved = false;

  // Each mask stands for one walk over a layer, and the walks are repeated for each layer in turn.
  // With inputs first, the state variables of one layer are therefore added before the inputs of
  // the next layer.
  std::vector<unsigned> passes;
  bool bits_interleaved = false;
  switch (get_vars_order_type(opts)) {
    case VARS_ORD_INPUTS_BEFORE_BI:
      bits_interleaved = true;
      [[fallthrough]];
    case VARS_ORD_INPUTS_BEFORE:
      passes = {STT_INPUT_VAR, STT_STATE_VAR | STT_FROZEN_VAR};
      break;
    case VARS_ORD_INPUTS_AFTER_BI:
      bits_interleaved = true;
      [[fallthrough]];
    case VARS_ORD_INPUTS_AFTER:
      passes = {STT_STATE_VAR | STT_FROZEN_VAR, STT_INPUT_VAR};
      break;
    case VARS_ORD_TOPOLOGICAL_BI:
      bits_interleaved = true;
      [[fallthrough]];
    case VARS_ORD_TOPOLOGICAL:
      passes = {STT_INPUT_VAR | STT_STATE_VAR | STT_FROZEN_VAR};
      break;
    default:
      error_unreachable_code();
  }
  const bool word_unbooleanizable = !opt_bdd_encoding_word_bits(opts);

  NodeList_ptr result = NodeList_create();
  // The markers are shared by the walks over all layers, so that bits of different layers can be
  // sorted in among each other, and are freed after the last layer.
  node_ptr markers = Nil;
  auto add = [&](node_ptr name) {
    if (bits_interleaved) {
      Enc_append_bit_to_sorted_list(st, result, name, &markers);
    } else {
      NodeList_append(result, name);
    }
  };
  for (node_ptr l : list_items(layers)) {
    auto layer = reinterpret_cast<SymbLayer_ptr>(l);
    for (unsigned mask : passes) {
      for (node_ptr var : layer_symbols(layer, mask, nullptr)) {
        // A boolean variable stands for itself, another one for its bits. One that cannot be
        // booleanized is skipped and gets no index, and remove_var later passes over it.
        if (SymbTable_is_symbol_bool_var(st, var)) {
          add(var);
        } else if (Compile_is_expr_booleanizable(st, var, word_unbooleanizable, nullptr)) {
          NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, var);
          for (node_ptr bit : list_items(bits)) add(bit);
          NodeList_destroy(bits);
        }
      }
    }
  }
  free_list(bdd_enc_nodes(self), markers);
  // Bits of one layer cannot mix with those of another if there is only one, so the flag can be
  // true only for two or more layers. bdd_enc_commit_layer then dissolves the old blocks before it
  // reshuffles.
  if (NodeList_get_length(layers) > 1) *interleaved = bits_interleaved;
  return result;
}

// Only looks in the map: an unknown name gives -1 and, unlike in BddEnc_get_var_index_from_name,
// no layer is committed.
int BddEnc_find_var_index(BddEnc_ptr self, node_ptr name) {
  auto found = self->name2index.find(name);
  return found == self->name2index.end() ? -1 : found->second;
}

// Commits the declaring layer if this encoding does not have it yet, so a mere lookup can create
// variables and move levels. A name without a variable even after that is an internal error.
int BddEnc_get_var_index_from_name(BddEnc_ptr self, node_ptr name) {
  SymbTable_ptr st = bdd_enc_symb_table(self);
  // The layer is looked up by the declared name, so next(x) is reduced to x. The cache below is
  // asked for the name as given, since it holds both forms.
  node_ptr declared = node_get_type(name) == NEXT ? car(name) : name;
  SymbLayer_ptr layer = SymbTable_variable_get_layer(st, declared);
  if (layer != nullptr && !BaseEnc_layer_occurs(BASE_ENC(self), SymbLayer_get_name(layer))) {
    BaseEnc_commit_layer(BASE_ENC(self), SymbLayer_get_name(layer));
  }
  add_handle var = BddEncCache_lookup_boolean_var(self->cache, name);
  if (var == nullptr) {
    ErrorMgr_internal_error(bdd_enc_errmgr(self), "BddEnc_get_var_index_from_name: variable not encoded");
  }
  const int index = add_index(self->dd, var);
  add_free(self->dd, var);
  return index;
}

node_ptr BddEnc_get_var_name_from_index(BddEnc_ptr self, int index) {
  return array_fetch(node_ptr, self->index2name, index);
}

// Tests the bounds of the table only: an index freed by remove_var passes too, and its name then
// reads as Nil.
bool BddEnc_has_var_at_index(BddEnc_ptr self, int index) { return index >= 0 && index < array_n(self->index2name); }

// Turns the wished names into a full permutation of the n indices and has the manager apply it.
// Take n = 6 and two names, a state variable with index 3 and next index 4, then an input with
// index 1: index 0 goes first, the unlisted ones last by number, which gives 0, 3, 4, 1, 2, 5.
void bdd_enc_shuffle_variables_order(BddEnc_ptr self, NodeList_ptr vars) {
  DDMgr_ptr dd = self->dd;
  Logger_ptr logger = bdd_enc_logger(self);
  const int n = dd_get_size(dd);
  const bool verbose = verbose_gt(self, 5);
  // Column width for the log, the number of digits of n: 120 gives 2 + 1 = 3.
  const int width = n > 0 ? static_cast<int>(std::floor(std::log10(static_cast<double>(n)))) + 1 : 1;
  if (verbose) {
    Logger_log(logger, "BddEnc:        Index: \t");
    for (int i = 0; i < n; ++i) Logger_log(logger, "%*d ", width, i);
    Logger_log(logger, "\nBddEnc: Before Level: \t");
    for (int i = 0; i < n; ++i) Logger_log(logger, "%*d ", width, dd_get_level_at_index(dd, i));
    Logger_log(logger, "\n");
  }

  std::vector<int> order;
  std::vector<bool> placed(static_cast<std::size_t>(std::max(n, 1)), false);
  auto place = [&](int index) {
    // Duplicates and indices outside 0 to n - 1 are dropped, so order holds each index at most
    // once and the loop that fills it up can simply offer them all.
    if (index < 0 || index >= n || placed[static_cast<std::size_t>(index)]) return;
    placed[static_cast<std::size_t>(index)] = true;
    order.push_back(index);
  };
  place(0);
  const std::vector<node_ptr> names = list_items(vars);
  const std::unordered_set<node_ptr> listed(names.begin(), names.end());
  SymbTable_ptr st = bdd_enc_symb_table(self);
  for (node_ptr name : names) {
    const int index = BddEnc_get_var_index_from_name(self, name);
    place(index);
    // A state variable's next goes right below it, unless the caller lists the next name as well;
    // then the caller's position counts.
    if (node_get_type(name) != NEXT && SymbTable_is_symbol_state_var(st, name) &&
        listed.count(next_of(self, name)) == 0) {
      place(array_fetch(int, self->current2next, index));
    }
  }
  for (int i = 1; i < n; ++i) place(i);

  // order[p] is the index wanted at level p. If each one stands there already, the manager is not
  // called at all.
  bool in_place = true;
  for (std::size_t p = 0; p < order.size(); ++p)
    in_place = in_place && dd_get_level_at_index(dd, order[p]) == static_cast<int>(p);
  if (in_place) {
    if (verbose) Logger_log(logger, "(No reordering was needed)\n");
    return;
  }
  self->level2index.assign(static_cast<std::size_t>(n) + 1, 0);
  std::copy(order.begin(), order.end(), self->level2index.begin());
  // The inverse of order, used for the log only: in the example above, index 3 is requested at
  // level 1.
  std::vector<int> requested_level(static_cast<std::size_t>(n), 0);
  for (std::size_t p = 0; p < order.size(); ++p)
    requested_level[static_cast<std::size_t>(order[p])] = static_cast<int>(p);
  dd_set_order(dd, self->level2index.data());
  if (verbose) {
    Logger_log(logger, "BddEnc:   Lev2Index:  \t");
    for (int i = 0; i < n; ++i) Logger_log(logger, "%*d ", width, order[static_cast<std::size_t>(i)]);
    Logger_log(logger, "\n");
    Logger_log(logger, "BddEnc:    Req Level: \t");
    for (int i = 0; i < n; ++i) Logger_log(logger, "%*d ", width, requested_level[static_cast<std::size_t>(i)]);
    Logger_log(logger, "\nBddEnc:  After Level: \t");
    for (int i = 0; i < n; ++i) Logger_log(logger, "%*d ", width, dd_get_level_at_index(dd, i));
    Logger_log(logger, "\n");
  }
}

// Builds a second encoding instead of cloning the record: the symbol table is copied, a new
// boolean encoding commits the same layers, and the new BDD encoding then commits its own. Both
// encodings use one variables handler and DD manager, while the ordering groups are copied, since
// each encoding destroys its own.
BddEnc_ptr BddEnc_copy(BddEnc_ptr self) {
  Logger_ptr logger = bdd_enc_logger(self);
  const bool verbose = verbose_gt(self, 4);
  if (verbose) Logger_log(logger, "[BddEnc_clone] copying a BoolEnc...\n");
  Set_t nothing = Set_MakeEmpty();
  SymbTable_ptr table = SymbTable_copy(bdd_enc_symb_table(self), nothing);
  Set_ReleaseSet(nothing);
  BoolEnc_ptr bool_enc = BoolEnc_create(table);
  // The boolean encoding needs its layers first, because committing a layer to the BDD encoding
  // asks it for the boolean layers and the bits.
  BaseEnc_commit_layers(BASE_ENC(bool_enc), *BaseEnc_get_committed_layer_names(BASE_ENC(bdd_enc_bool_enc(self))));
  if (verbose) Logger_log(logger, "[BddEnc_clone] copied a BoolEnc.\n");
  BddEnc_ptr copy = BddEnc_create(table, bool_enc, self->dd_vars_hndr, OrdGroups_copy(self->ord_groups));
  BaseEnc_commit_layers(BASE_ENC(copy), *BaseEnc_get_committed_layer_names(BASE_ENC(self)));
  return copy;
}

// Counts from the last reset, not from the manager's start: a baseline of 5 and a manager total of
// 7 give 2. bdd_enc_commit_layer reshuffles only while this is 0.
int BddEnc_get_reordering_count(BddEnc_ptr self) { return dd_get_reorderings(self->dd) - self->reorderings_baseline; }

void BddEnc_reset_reordering_count(BddEnc_ptr self) { self->reorderings_baseline = dd_get_reorderings(self->dd); }
