// Cubes of the variables by kind, renaming between current and next
// state, masks of the legal encodings, counting and picking of states and
// inputs, and the variables a cube mentions.
#include <algorithm>
#include <memory>
#include <vector>

#include "checker/core/compile/compile.h"
#include "checker/core/enc/bdd/BddEnc_private.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"

namespace {

// Builds the variable cubes and encoding masks of a BDD encoding, renames between current and next
// state, and counts, picks and looks up variables in sets and cubes. Cubes and masks are made on
// first request, kept in fields of the BddEnc, and handed out as new references that the caller
// frees. Masks start as ADDs gathered from the committed layers and are converted to BDDs
// afterwards. The bdd_enc_drop functions must run when the variables behind a cached value change,
// or the getters go on returning the old one. Counting and picking rest instead on the encoding's
// variable counters and arrays.
void drop_bdd(BddEnc_ptr self, bdd_handle* b) {
  if (*b != nullptr) bdd_free(self->dd, *b);
  *b = nullptr;
}
void drop_add(BddEnc_ptr self, add_handle* a) {
  if (*a != nullptr) add_free(self->dd, *a);
  *a = nullptr;
}

// Converts the ADD cube on the first call and gives out a duplicate each time, so the field keeps
// its own reference. A filled cache is not compared with the cube again: whoever changes the cube
// has to drop the cache. With neither present the result is null.
bdd_handle cached_cube(BddEnc_ptr self, add_handle cube, bdd_handle* cache) {
  if (*cache == nullptr) {
    if (cube == nullptr) return nullptr;
    *cache = add_to_bdd(self->dd, cube);
  }
  return bdd_dup(*cache);
}

// The copy outlives the list, so a caller may destroy the list first and then evaluate the
// elements, as BddEnc_get_layer_vars_cube does.
std::vector<node_ptr> items_of(NodeList_ptr l) {
  std::vector<node_ptr> out;
  ListIter it;
  NODE_LIST_FOREACH(l, it) out.push_back(static_cast<node_ptr>(NodeList_get_elem_at(l, it)));
  return out;
}

// The conjunction of the BDDs of the boolean variables of the kinds the
// filter selects (next copies for filter bit 2).
bdd_handle filtered_cube(BddEnc_ptr self, const std::vector<node_ptr>& vars, int filter) {
  SymbTable_ptr st = bdd_enc_symb_table(self);
  DDMgr_ptr dd = self->dd;
  // TRUE is the neutral start: when no variable passes the filter, the empty cube comes back
  // rather than null.
  bdd_handle result = bdd_true(dd);
  for (node_ptr v : vars) {
    const bool state = SymbTable_is_symbol_state_var(st, v);
    // The current and next copies are chosen independently. A state variable x with both filter
    // bits set adds x and next(x); an input or frozen variable has no next copy to add.
    const bool take = (SymbTable_is_symbol_input_var(st, v) && (filter & BDD_ENC_INPUT) != 0) ||
                      (state && (filter & BDD_ENC_CURRENT_STATE) != 0) ||
                      (SymbTable_is_symbol_frozen_var(st, v) && (filter & BDD_ENC_FROZEN) != 0);
    const bool take_next = state && (filter & BDD_ENC_NEXT_STATE) != 0;
    // Tested before the evaluation below, which can commit the layer declaring the variable: one
    // that is filtered out must not cause that.
    if (!take && !take_next) continue;
    bdd_handle var = BddEnc_expr_to_bdd(self, v, Nil);
    if (take) bdd_and_accumulate(dd, &result, var);
    if (take_next) {
      // The next copy is found by renaming the BDD just built, so it relies on current2next
      // already covering this variable.
      bdd_handle next = BddEnc_state_var_to_next_state_var(self, var);
      bdd_and_accumulate(dd, &result, next);
      bdd_free(dd, next);
    }
    bdd_free(dd, var);
  }
  return result;
}

// The conjunction of the masks of the variables of the kinds in every
// committed layer.
add_handle layers_mask(BddEnc_ptr self, unsigned kinds) {
  DDMgr_ptr dd = self->dd;
  add_handle result = add_true(dd);
  // Runs over a copy of the layer list, because evaluating a mask further down can itself commit a
  // layer.
  for (node_ptr l : items_of(BaseEnc_get_committed_layers(BASE_ENC(self)))) {
    auto layer = reinterpret_cast<SymbLayer_ptr>(l);
    // A layer without variables of these kinds leaves this TRUE and so restricts nothing; the same
    // holds for the whole result when no layer is committed.
    add_handle layer_mask = add_true(dd);
    SymbLayerIter iter;
    SymbLayer_gen_iter(layer, &iter, kinds);
    // The symbols are gathered first, so that the layer iterator is finished before any evaluation
    // starts.
    std::vector<node_ptr> vars;
    for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      vars.push_back(SymbLayer_iter_get_symbol(layer, &iter));
    }
    for (node_ptr v : vars) {
      add_handle m = BddEnc_get_var_mask(self, v);
      add_and_accumulate(dd, &layer_mask, m);
      add_free(dd, m);
    }
    add_and_accumulate(dd, &result, layer_mask);
    add_free(dd, layer_mask);
  }
  return result;
}

// The field takes the reference that make returns, and the caller gets a second one. Freeing the
// result therefore leaves the cached mask alive.
add_handle cached_add(BddEnc_ptr self, add_handle* cache, add_handle (*make)(BddEnc_ptr)) {
  if (*cache == nullptr) *cache = make(self);
  return add_dup(*cache);
}

// Goes through the ADD getter, so a first request for the BDD form fills the ADD field as well.
// The ADD freed here is the getter's duplicate, not the cached one.
bdd_handle cached_mask_bdd(BddEnc_ptr self, bdd_handle* cache, add_handle (*get_add)(BddEnc_ptr)) {
  if (*cache == nullptr) {
    add_handle a = get_add(self);
    *cache = add_to_bdd(self->dd, a);
    add_free(self->dd, a);
  }
  return bdd_dup(*cache);
}

add_handle make_input_mask(BddEnc_ptr self) { return layers_mask(self, STT_INPUT_VAR); }
add_handle make_state_frozen_mask(BddEnc_ptr self) { return layers_mask(self, STT_STATE_VAR | STT_FROZEN_VAR); }
// Built from the two cached getters rather than from a third walk over the layers. One request
// thus fills up to three fields, and this mask goes stale as soon as either half does.
add_handle make_state_frozen_input_mask(BddEnc_ptr self) {
  add_handle i = BddEnc_get_input_vars_mask_add(self);
  add_handle sf = BddEnc_get_state_frozen_vars_mask_add(self);
  add_handle r = add_and(self->dd, i, sf);
  add_free(self->dd, i);
  add_free(self->dd, sf);
  return r;
}

// Leaves the caller's reference to b untouched; the conjunction is a separate result to be freed.
bdd_handle apply_bdd(BddEnc_ptr self, bdd_handle b, bdd_handle (*get)(BddEnc_ptr)) {
  bdd_handle mask = get(self);
  bdd_handle r = bdd_and(self->dd, b, mask);
  bdd_free(self->dd, mask);
  return r;
}

add_handle apply_add(BddEnc_ptr self, add_handle a, add_handle (*get)(BddEnc_ptr)) {
  add_handle mask = get(self);
  add_handle r = add_and(self->dd, a, mask);
  add_free(self->dd, mask);
  return r;
}

// An index map as the package's permutation: one entry per variable of
// the manager, which other users may have grown beyond the map; their
// variables keep their own index. Kept in perm until the map changes or
// the manager grows: images call this at every step.
std::vector<int>& permutation(BddEnc_ptr self, array_t* map, std::vector<int>& perm) {
  const int n = std::max(array_n(map), dd_get_size(self->dd));
  // The size is the one sign of freshness. A change to map entries that leaves this size as it was
  // goes unnoticed unless perm is cleared as well.
  if (static_cast<int>(perm.size()) == n) return perm;
  perm.resize(static_cast<std::size_t>(n));
  // With a map of 4 entries and a manager of 6 variables, n is 6: entries 0 to 3 come from the
  // map, while 4 and 5 stand for themselves.
  for (int i = 0; i < n; ++i) perm[static_cast<std::size_t>(i)] = i < array_n(map) ? array_fetch(int, map, i) : i;
  return perm;
}

// Points into the vector's own storage, so it holds just until the array is next resized.
bdd_handle* vars_of(BddEncVarArray& vars) { return vars.data(); }
int count_of(const BddEncVarArray& vars) { return static_cast<int>(vars.size()); }

}  // namespace

// ---- Dropping cached cubes and masks ---------------------------------------------------

void bdd_enc_drop_input_caches(BddEnc_ptr self) {
  drop_bdd(self, &self->input_vars_bdd);
  drop_add(self, &self->input_vars_mask_add);
  drop_bdd(self, &self->input_vars_mask_bdd);
  // The combined mask has the input mask as a factor, so it goes too, although the state and
  // frozen half is still valid and stays cached.
  drop_add(self, &self->state_frozen_input_vars_mask_add);
  drop_bdd(self, &self->state_frozen_input_vars_mask_bdd);
}

// Covers whatever is derived from current or next state variables, including values shared with
// the frozen ones. The ADD cubes are sources, not derived values, and are left alone.
void bdd_enc_drop_state_caches(BddEnc_ptr self) {
  drop_bdd(self, &self->state_vars_bdd);
  drop_bdd(self, &self->next_state_vars_bdd);
  drop_bdd(self, &self->state_frozen_vars_bdd);
  drop_add(self, &self->state_frozen_vars_mask_add);
  drop_bdd(self, &self->state_frozen_vars_mask_bdd);
  drop_add(self, &self->state_frozen_input_vars_mask_add);
  drop_bdd(self, &self->state_frozen_input_vars_mask_bdd);
}

// Overlaps with the state caches on purpose of content: the state-frozen cube and the masks depend
// on both kinds. Dropping a field twice does no harm, as the first drop sets it to null.
void bdd_enc_drop_frozen_caches(BddEnc_ptr self) {
  drop_bdd(self, &self->frozen_vars_bdd);
  drop_bdd(self, &self->state_frozen_vars_bdd);
  drop_add(self, &self->state_frozen_vars_mask_add);
  drop_bdd(self, &self->state_frozen_vars_mask_bdd);
  drop_add(self, &self->state_frozen_input_vars_mask_add);
  drop_bdd(self, &self->state_frozen_input_vars_mask_bdd);
}

// Recognizes the cube by the address of its field, not by its value, so callers must pass a
// pointer to the field inside self. Any other address, such as that of state_vars_add or
// next_state_vars_add, selects the state caches.
void bdd_enc_drop_caches_of_cube(BddEnc_ptr self, const add_handle* cube) {
  if (cube == &self->input_vars_add) {
    bdd_enc_drop_input_caches(self);
  } else if (cube == &self->frozen_vars_add) {
    bdd_enc_drop_frozen_caches(self);
  } else {
    bdd_enc_drop_state_caches(self);
  }
}

// Leaves each field null, so that the cube getters return null until new ADD cubes are set.
void bdd_enc_free_cubes_and_masks(BddEnc_ptr self) {
  bdd_enc_drop_input_caches(self);
  bdd_enc_drop_state_caches(self);
  bdd_enc_drop_frozen_caches(self);
  drop_add(self, &self->input_vars_add);
  drop_add(self, &self->state_vars_add);
  drop_add(self, &self->next_state_vars_add);
  drop_add(self, &self->frozen_vars_add);
}

// ---- Cubes -------------------------------------------------------------------------------

bdd_handle BddEnc_get_state_vars_cube(BddEnc_ptr self) {
  return cached_cube(self, self->state_vars_add, &self->state_vars_bdd);
}
// Converted from an ADD cube of its own, not renamed from the current cube, so both ADD cubes have
// to be kept in step.
bdd_handle BddEnc_get_next_state_vars_cube(BddEnc_ptr self) {
  return cached_cube(self, self->next_state_vars_add, &self->next_state_vars_bdd);
}
bdd_handle BddEnc_get_input_vars_cube(BddEnc_ptr self) {
  return cached_cube(self, self->input_vars_add, &self->input_vars_bdd);
}
bdd_handle BddEnc_get_frozen_vars_cube(BddEnc_ptr self) {
  return cached_cube(self, self->frozen_vars_add, &self->frozen_vars_bdd);
}

// Kept in a field that belongs to two kinds of variables, which is why the state and the frozen
// drops both clear it.
bdd_handle BddEnc_get_state_frozen_vars_cube(BddEnc_ptr self) {
  if (self->state_frozen_vars_bdd == nullptr) {
    bdd_handle s = BddEnc_get_state_vars_cube(self);
    bdd_handle f = BddEnc_get_frozen_vars_cube(self);
    self->state_frozen_vars_bdd = bdd_and(self->dd, s, f);
    bdd_free(self->dd, s);
    bdd_free(self->dd, f);
  }
  return bdd_dup(self->state_frozen_vars_bdd);
}

// Not cached: each call builds the conjunction anew from the cached parts, so there is no further
// field to drop.
bdd_handle BddEnc_get_state_next_state_frozen_vars_cube(BddEnc_ptr self) {
  bdd_handle sf = BddEnc_get_state_frozen_vars_cube(self);
  bdd_handle n = BddEnc_get_next_state_vars_cube(self);
  bdd_handle r = bdd_and(self->dd, sf, n);
  bdd_free(self->dd, sf);
  bdd_free(self->dd, n);
  return r;
}

bdd_handle BddEnc_get_layer_vars_cube(BddEnc_ptr self, SymbLayer_ptr layer, int vars_type) {
  NodeList_ptr layers = NodeList_create();
  NodeList_append(layers, layer);
  bool unused = false;
  // The callee takes a list of layers and reports a flag through its last argument; here the list
  // holds one layer and the flag is ignored.
  NodeList_ptr vars = bdd_enc_append_bool_vars_from_layers(self, layers, &unused);
  NodeList_destroy(layers);
  const std::vector<node_ptr> names = items_of(vars);
  NodeList_destroy(vars);
  return filtered_cube(self, names, vars_type);
}

bdd_handle BddEnc_get_vars_cube(BddEnc_ptr self, Set_t vars, int vars_type) {
  SymbTable_ptr st = bdd_enc_symb_table(self);
  std::vector<node_ptr> names;
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto v = static_cast<node_ptr>(Set_GetMember(vars, it));
    // Boolean variables enter under their own name and other booleanizable ones through their
    // bits. A variable that is neither is left out without a report, so the cube may cover less
    // than the set.
    if (SymbTable_is_symbol_bool_var(st, v)) {
      names.push_back(v);
    } else if (Compile_is_expr_booleanizable(st, v, false, nullptr)) {
      // A variable encoded on two bits adds two names. filtered_cube then asks the symbol table
      // for the kind of each bit, not of the variable the bits belong to.
      NodeList_ptr bits = BoolEnc_get_var_bits(bdd_enc_bool_enc(self), v);
      for (node_ptr b : items_of(bits)) names.push_back(b);
      NodeList_destroy(bits);
    }
  }
  return filtered_cube(self, names, vars_type);
}

bdd_handle BddEnc_get_unfiltered_vars_cube(BddEnc_ptr self, Set_t vars) {
  Set_t current = Set_MakeEmpty();
  Set_t next = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto v = static_cast<node_ptr>(Set_GetMember(vars, it));
    if (node_get_type(v) == NEXT) {
      // NEXT is stripped because filtered_cube expects the current name and makes the next copy
      // itself. For {x, NEXT(y)} with state variables x and y, the sets are {x} and {y}, and the
      // result is x and next(y).
      next = Set_AddMember(next, car(v));
    } else {
      current = Set_AddMember(current, v);
    }
  }
  bdd_handle a = BddEnc_get_vars_cube(self, current, BDD_ENC_ALL_BUT_NEXT);
  bdd_handle b = BddEnc_get_vars_cube(self, next, BDD_ENC_NEXT_STATE);
  Set_ReleaseSet(current);
  Set_ReleaseSet(next);
  bdd_handle r = bdd_and(self->dd, a, b);
  bdd_free(self->dd, a);
  bdd_free(self->dd, b);
  return r;
}

// ---- Renaming ------------------------------------------------------------------------------

bdd_handle BddEnc_state_var_to_next_state_var(BddEnc_ptr self, bdd_handle states) {
  // The array belongs to the encoding and is reused between calls, so nothing is freed here.
  // Variables that the permutation maps to themselves stay as they are in the result.
  std::vector<int>& perm = permutation(self, self->current2next, self->current2next_perm);
  return bdd_permute(self->dd, states, perm.data());
}
bdd_handle BddEnc_next_state_var_to_state_var(BddEnc_ptr self, bdd_handle states) {
  // The opposite direction has its own map and its own kept permutation; a change of the variable
  // pairs must reach both.
  std::vector<int>& perm = permutation(self, self->next2current, self->next2current_perm);
  return bdd_permute(self->dd, states, perm.data());
}
add_handle BddEnc_state_var_to_next_state_var_add(BddEnc_ptr self, add_handle states) {
  std::vector<int>& perm = permutation(self, self->current2next, self->current2next_perm);
  return add_permute(self->dd, states, perm.data());
}
add_handle BddEnc_next_state_var_to_state_var_add(BddEnc_ptr self, add_handle states) {
  std::vector<int>& perm = permutation(self, self->next2current, self->next2current_perm);
  return add_permute(self->dd, states, perm.data());
}

// ---- Masks ---------------------------------------------------------------------------------

add_handle BddEnc_get_var_mask(BddEnc_ptr self, node_ptr var) {
  // The mask is an expression from the boolean encoding, evaluated like any other one. Repeated
  // requests can thus be answered from the evaluation cache.
  return BddEnc_expr_to_add(self, BoolEnc_get_var_mask(bdd_enc_bool_enc(self), var), Nil);
}

add_handle BddEnc_get_input_vars_mask_add(BddEnc_ptr self) {
  return cached_add(self, &self->input_vars_mask_add, make_input_mask);
}
add_handle BddEnc_get_state_frozen_vars_mask_add(BddEnc_ptr self) {
  return cached_add(self, &self->state_frozen_vars_mask_add, make_state_frozen_mask);
}
add_handle BddEnc_get_state_frozen_input_vars_mask_add(BddEnc_ptr self) {
  return cached_add(self, &self->state_frozen_input_vars_mask_add, make_state_frozen_input_mask);
}
bdd_handle BddEnc_get_input_vars_mask_bdd(BddEnc_ptr self) {
  return cached_mask_bdd(self, &self->input_vars_mask_bdd, BddEnc_get_input_vars_mask_add);
}
bdd_handle BddEnc_get_state_frozen_vars_mask_bdd(BddEnc_ptr self) {
  return cached_mask_bdd(self, &self->state_frozen_vars_mask_bdd, BddEnc_get_state_frozen_vars_mask_add);
}
bdd_handle BddEnc_get_state_frozen_input_vars_mask_bdd(BddEnc_ptr self) {
  return cached_mask_bdd(self, &self->state_frozen_input_vars_mask_bdd, BddEnc_get_state_frozen_input_vars_mask_add);
}

bdd_handle BddEnc_apply_input_vars_mask_bdd(BddEnc_ptr self, bdd_handle b) {
  return apply_bdd(self, b, BddEnc_get_input_vars_mask_bdd);
}
bdd_handle BddEnc_apply_state_frozen_vars_mask_bdd(BddEnc_ptr self, bdd_handle b) {
  return apply_bdd(self, b, BddEnc_get_state_frozen_vars_mask_bdd);
}
bdd_handle BddEnc_apply_state_frozen_input_vars_mask_bdd(BddEnc_ptr self, bdd_handle b) {
  return apply_bdd(self, b, BddEnc_get_state_frozen_input_vars_mask_bdd);
}
add_handle BddEnc_apply_input_vars_mask_add(BddEnc_ptr self, add_handle a) {
  return apply_add(self, a, BddEnc_get_input_vars_mask_add);
}
add_handle BddEnc_apply_state_frozen_vars_mask_add(BddEnc_ptr self, add_handle a) {
  return apply_add(self, a, BddEnc_get_state_frozen_vars_mask_add);
}
add_handle BddEnc_apply_state_frozen_input_vars_mask_add(BddEnc_ptr self, add_handle a) {
  return apply_add(self, a, BddEnc_get_state_frozen_input_vars_mask_add);
}

// ---- Counting and picking ------------------------------------------------------------------

double BddEnc_count_states_of_bdd(BddEnc_ptr self, bdd_handle b) {
  // State variables are counted with their next copies, hence the half. With num_state_vars 6 and
  // one frozen variable, the count runs over 3 + 1 = 4 variables, so TRUE gives 16. The set should
  // not mention inputs or next variables, which this width leaves out.
  return bdd_count_minterm(self->dd, b, self->num_state_vars / 2 + self->num_frozen_vars);
}
double BddEnc_count_states_of_add(BddEnc_ptr self, add_handle a) {
  return add_count_minterm(self->dd, a, self->num_state_vars / 2 + self->num_frozen_vars);
}
double BddEnc_count_inputs_of_bdd(BddEnc_ptr self, bdd_handle b) {
  return bdd_count_minterm(self->dd, b, self->num_input_vars);
}
double BddEnc_count_states_inputs_of_bdd(BddEnc_ptr self, bdd_handle b) {
  return bdd_count_minterm(self->dd, b, self->num_state_vars / 2 + self->num_frozen_vars + self->num_input_vars);
}
double BddEnc_get_minterms_of_bdd(BddEnc_ptr self, bdd_handle b) {
  // The width comes from the length of the picking array here, not from the num_ counters used
  // above, so array and counters have to be updated together.
  return bdd_count_minterm(self->dd, b, count_of(self->state_frozen_input_vars));
}
double BddEnc_get_minterms_of_add(BddEnc_ptr self, add_handle a) {
  return add_count_minterm(self->dd, a, count_of(self->state_frozen_input_vars));
}

bdd_handle BddEnc_pick_one_state(BddEnc_ptr self, bdd_handle states) {
  // The term is picked over state and frozen variables together, so a picked state also fixes the
  // frozen ones.
  return bdd_pick_one_minterm(self->dd, states, vars_of(self->state_frozen_vars), count_of(self->state_frozen_vars));
}
bdd_handle BddEnc_pick_one_input(BddEnc_ptr self, bdd_handle inputs) {
  return bdd_pick_one_minterm(self->dd, inputs, vars_of(self->input_vars), count_of(self->input_vars));
}
bdd_handle BddEnc_pick_one_input_state(BddEnc_ptr self, bdd_handle set) {
  return bdd_pick_one_minterm(self->dd, set, vars_of(self->state_frozen_input_vars),
                              count_of(self->state_frozen_input_vars));
}
bdd_handle BddEnc_pick_one_state_rand(BddEnc_ptr self, bdd_handle states) {
  return bdd_pick_one_minterm_rand(self->dd, states, vars_of(self->state_frozen_vars),
                                   count_of(self->state_frozen_vars));
}
bdd_handle BddEnc_pick_one_input_rand(BddEnc_ptr self, bdd_handle inputs) {
  return bdd_pick_one_minterm_rand(self->dd, inputs, vars_of(self->input_vars), count_of(self->input_vars));
}
bdd_handle BddEnc_pick_one_input_state_rand(BddEnc_ptr self, bdd_handle set) {
  return bdd_pick_one_minterm_rand(self->dd, set, vars_of(self->state_frozen_input_vars),
                                   count_of(self->state_frozen_input_vars));
}

bool BddEnc_pick_all_terms_states(BddEnc_ptr self, bdd_handle states, bdd_handle* result, int size) {
  // Without state and frozen variables there is one state, TRUE. Each slot gets its own reference
  // to it, and false is returned as for a completed pick.
  if (self->state_frozen_vars.empty()) {
    for (int i = 0; i < size; ++i) result[i] = bdd_true(self->dd);
    return false;
  }
  return bdd_pick_all_terms(self->dd, states, vars_of(self->state_frozen_vars), count_of(self->state_frozen_vars),
                            result, size) != 0;
}
bool BddEnc_pick_all_terms_inputs(BddEnc_ptr self, bdd_handle inputs, bdd_handle* result, int size) {
  // Unlike the version for states, an empty variable array returns true here and leaves result
  // unwritten, so the caller must not read or free its slots.
  if (self->input_vars.empty()) return true;
  return bdd_pick_all_terms(self->dd, inputs, vars_of(self->input_vars), count_of(self->input_vars), result, size) != 0;
}
bool BddEnc_pick_all_terms_states_inputs(BddEnc_ptr self, bdd_handle set, bdd_handle* result, int size) {
  if (self->state_frozen_input_vars.empty()) return true;
  return bdd_pick_all_terms(self->dd, set, vars_of(self->state_frozen_input_vars),
                            count_of(self->state_frozen_input_vars), result, size) != 0;
}

// ---- Variables in a cube --------------------------------------------------------------------

bool BddEnc_is_var_in_cube(BddEnc_ptr self, node_ptr name, add_handle cube) {
  DDMgr_ptr dd = self->dd;
  AddArray_ptr value = BddEnc_expr_to_addarray(self, name, Nil);
  bool found = false;
  // One ADD per bit of a word is tried, and the search ends at the first hit: a variable counts as
  // present even when the cube holds just some of its bits.
  for (int i = AddArray_get_size(value) - 1; i >= 0 && !found; --i) {
    add_handle support = add_support(dd, AddArray_get_n(value, i));
    add_handle rest = add_cube_diff(dd, cube, support);
    // Diagrams are canonical, so comparing handles is enough. For the cube a and b and the support
    // b and c, the difference is a, another node, hence found; for the support c alone, the cube
    // itself comes back.
    found = rest != cube;
    add_free(dd, rest);
    add_free(dd, support);
  }
  AddArray_destroy(dd, value);
  return found;
}

NodeList_ptr BddEnc_get_vars_in_cube_NodeList(BddEnc_ptr self, bdd_handle cube, NodeList_ptr vars, bool with_next) {
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = bdd_enc_symb_table(self);
  NodeMgr_ptr nodes = bdd_enc_nodes(self);
  // Converted once for the whole list, since BddEnc_is_var_in_cube works on ADDs.
  add_handle cube_add = bdd_to_add(dd, cube);
  NodeList_ptr result = NodeList_create();
  for (node_ptr v : items_of(vars)) {
    if (BddEnc_is_var_in_cube(self, v, cube_add)) NodeList_append(result, v);
    if (with_next && SymbTable_is_symbol_state_var(st, v)) {
      node_ptr next = NodeMgr_find_node(nodes, NEXT, v, Nil);
      // The next copy follows its current variable directly, so the result keeps the order of
      // vars. The caller owns the new list.
      if (BddEnc_is_var_in_cube(self, next, cube_add)) NodeList_append(result, next);
    }
  }
  add_free(dd, cube_add);
  return result;
}

NodeList_ptr BddEnc_get_vars_in_cube(BddEnc_ptr self, bdd_handle cube, node_ptr vars, bool with_next) {
  NodeList_ptr list = NodeList_create_from_list(vars);
  NodeList_ptr result = BddEnc_get_vars_in_cube_NodeList(self, cube, list, with_next);
  NodeList_destroy(list);
  return result;
}

void BddEnc_print_vars_in_cube(BddEnc_ptr self, bdd_handle cube, node_ptr vars, std::FILE* out) {
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = bdd_enc_symb_table(self);
  MasterPrinter_ptr printer = bdd_enc_printer(self);
  NodeMgr_ptr nodes = bdd_enc_nodes(self);
  add_handle cube_add = bdd_to_add(dd, cube);
  std::fprintf(out, "Current VARS:\n");
  for (node_ptr l = vars; l != Nil; l = cdr(l)) {
    if (BddEnc_is_var_in_cube(self, car(l), cube_add)) {
      print_node(printer, out, car(l));
      std::fprintf(out, " ");
    }
  }
  std::fprintf(out, "\nNext VARS:\n");
  // A second pass over the same list, so that the current names are all printed before the next
  // ones. Variables other than state variables are skipped, as they have no next copy.
  for (node_ptr l = vars; l != Nil; l = cdr(l)) {
    if (!SymbTable_is_symbol_state_var(st, car(l))) continue;
    node_ptr next = NodeMgr_find_node(nodes, NEXT, car(l), Nil);
    if (BddEnc_is_var_in_cube(self, next, cube_add)) {
      print_node(printer, out, next);
      std::fprintf(out, " ");
    }
  }
  std::fprintf(out, "\n");
  add_free(dd, cube_add);
}
