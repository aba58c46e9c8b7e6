// The BE encoding: the logical index layout with its two translation
// arrays, commit and removal of layers, timed blocks made on demand, the
// index queries and the memoised shifts of untimed expressions.
#include "checker/core/enc/be/BeEnc_private.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"

namespace {

// ---- Environment services and sizes ---------------------------------------------------

MarvoEnv_ptr be_enc_env(BeEnc_ptr self) { return ENV_OBJ_GET_ENV(self); }
SymbTable_ptr be_enc_table(BeEnc_ptr self) { return BaseEnc_get_symb_table(BASE_ENC(self)); }
bool verbose_gt(BeEnc_ptr self, int level) {
  return opt_verbose_level_gt(MarvoEnv_get_opts_handler(be_enc_env(self)), level);
}

// The size of one timed block. Frozen variables count as well: they have a position in each timed
// block, though no physical variable of their own there. With 2 state, 1 frozen and 1 input
// variable this is 4, untimed_size is 6, and the block of time t starts at logical index 6 + 4t.
int block_size(const BeEnc_TAG* self) { return self->state_vars_num + self->frozen_vars_num + self->input_vars_num; }
int untimed_size(const BeEnc_TAG* self) { return block_size(self) + self->state_vars_num; }
// The logical indices in use: the untimed ones and every timed block.
int logical_size(const BeEnc_TAG* self) { return untimed_size(self) + (self->max_time + 1) * block_size(self); }

// Builds the name under which the next copy of a state variable is stored. Creation and removal
// both come here, and remove_var finds the copy in name2var only if both calls yield the same
// node.
node_ptr next_name(BeEnc_ptr self, node_ptr name) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(be_enc_env(self)), NEXT, name, Nil);
}

// The logical index of a physical one, or -1 for one never handed out.
int logical_of(const BeEnc_TAG* self, int phy) {
  // Entries of phy2log are -1 until create_var_at fills them and again once remove_position
  // releases them, so a released index also answers -1.
  if (phy < 0 || phy >= static_cast<int>(self->phy2log.size())) return -1;
  return self->phy2log[static_cast<std::size_t>(phy)];
}

// Whether a position of a timed block holds a frozen variable: those share
// the physical index of the untimed variable, whose logical index stays.
bool is_timed_frozen(const BeEnc_TAG* self, int log) {
  const int u = untimed_size(self);
  // The test for an empty block also keeps the modulo below from dividing by zero.
  if (log < u || block_size(self) == 0) return false;
  const int k = (log - u) % block_size(self);
  return k >= self->state_vars_num && k < self->state_vars_num + self->frozen_vars_num;
}

// Runs after each commit and removal and on destruction. After a removal the freed physical
// indices are handed to new variables, so a remembered result could come to speak of a different
// variable.
void clean_memo(BeEnc_ptr self) {
  if (verbose_gt(self, 4)) {
    Logger_log(MarvoEnv_get_logger(be_enc_env(self)), "BeEnc: Cleaning up the shifting memoizing cache.\n");
  }
  self->shift_memo.clear();
}

// ---- Space ---------------------------------------------------------------------------------

// Makes room for n more logical indices (and as many physical ones). The
// index arithmetic is done on 64 bits: a need beyond 32-bit indices is a
// fatal error, never a wrapped index.
void make_space(BeEnc_ptr self, long long n, long long for_time) {
  // Counts the physical indices from 0 up to the highest one that n new variables could reach.
  // Indices waiting in free_phy are reused first and lower the need.
  const long long phy_need =
      static_cast<long long>(self->max_used_phy) + n - static_cast<long long>(self->free_phy.size()) + 1;
  // The present layout plus n. It reads the current counts and max_time, so callers reserve first
  // and raise those afterwards; the other way round the new positions would be counted twice.
  const long long log_need = static_cast<long long>(self->max_time + 1) * block_size(self) + untimed_size(self) + n;
  if (phy_need > INT_MAX || log_need > INT_MAX) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(be_enc_env(self)),
                    "BE encoding: the variables up to time %lld need more indices than 32 bits "
                    "can hold\n",
                    for_time);
  }
  // Growth leaves slack that follows the recent requests, so that repeated small extensions do not
  // each reallocate. With n = 10 and a reserve of 0, r is 10, the reserve becomes 5 and the
  // capacity is the need plus 5; a later growth for another 10 gives r = 15 and a slack of 7.
  if (phy_need > self->phy_capacity) {
    const long long r = n + self->grow_reserve;
    self->grow_reserve = static_cast<int>(r / 2);
    self->phy_capacity = static_cast<int>(std::min<long long>(phy_need + r / 2, INT_MAX));
    Be_RbcManager_Reserve(self->be_mgr, self->phy_capacity);
    self->phy2log.resize(static_cast<std::size_t>(self->phy_capacity), -1);
  }
  // The logical array grows separately, because timed frozen positions take a logical index
  // without a physical one. If both arrays grow in one call, this step starts from the reserve
  // already updated above.
  if (log_need > self->log_capacity) {
    const long long r = n + self->grow_reserve;
    self->grow_reserve = static_cast<int>(r / 2);
    self->log_capacity = static_cast<int>(std::min<long long>(log_need + r / 2, INT_MAX));
    self->log2phy.resize(static_cast<std::size_t>(self->log_capacity), -1);
  }
}

// Hands out the index that was freed longest ago, or else the next fresh one. It does not check
// the capacity: make_space must have reserved room beforehand, since the callers write to phy2log
// at the result without a bounds check.
int take_phy(BeEnc_ptr self) {
  if (!self->free_phy.empty()) {
    const int phy = self->free_phy.front();
    self->free_phy.pop_front();
    return phy;
  }
  return ++self->max_used_phy;
}

// Gives a variable to a logical position; named untimed variables enter the
// name map and the names array.
void create_var_at(BeEnc_ptr self, int log, node_ptr name) {
  // Both translation arrays are written together, so that log2phy and phy2log stay inverse to each
  // other for every variable created here. Whatever log2phy held at this position is overwritten,
  // which is how instantiate_layer fills the gaps left by its moves.
  const int phy = take_phy(self);
  Be_Index2Var(self->be_mgr, phy);
  self->log2phy[static_cast<std::size_t>(log)] = phy;
  self->phy2log[static_cast<std::size_t>(phy)] = log;
  if (name != Nil) {
    if (verbose_gt(self, 4)) {
      Logger_nlog(MarvoEnv_get_logger(be_enc_env(self)), MarvoEnv_get_wff_printer(be_enc_env(self)),
                  "BeEnc: creating untimed variable '%N' at log index %d, phy index %d\n", name, log, phy);
    }
    self->name2var[name] = Be_Index2Var(self->be_mgr, phy);
    // The names array covers the untimed positions, so it must already have its new size when a
    // named variable is created; instantiate_layer resizes it before it creates any.
    if (log < static_cast<int>(self->index2name.size())) {
      self->index2name[static_cast<std::size_t>(log)] = name;
    }
  } else if (verbose_gt(self, 4)) {
    Logger_log(MarvoEnv_get_logger(be_enc_env(self)), "BeEnc: creating timed variable at log index %d, phy index %d\n",
               log, phy);
  }
}

// Extends the timed blocks up to time t.
void extend_timed_blocks(BeEnc_ptr self, long long t) {
  // Blocks are added but not taken away here: asking for an earlier time changes nothing, and
  // every time from 0 to max_time has a complete block.
  if (t <= self->max_time) return;
  const int b = block_size(self);
  // The request counts frozen positions too, which overstates the physical need but is exact for
  // the logical one. With max_time -1 and t = 2 it covers three blocks.
  make_space(self, (t - self->max_time) * b, t);
  const int u = untimed_size(self);
  // logical_size depends on max_time, so the start of the new range is taken before max_time is
  // raised at the end.
  const int first = logical_size(self);
  const int last = u + static_cast<int>(t + 1) * b;
  for (int log = first; log < last; ++log) {
    // With no variables at all, first equals last and the loop body does not run, so b is not zero
    // here.
    const int k = (log - u) % b;
    if (k >= self->state_vars_num && k < self->state_vars_num + self->frozen_vars_num) {
      // A timed block has the order of the untimed current, frozen and input blocks, so k is also
      // the untimed position of the frozen variable. Its physical index is shared and phy2log
      // keeps pointing at the untimed position.
      self->log2phy[static_cast<std::size_t>(log)] = self->log2phy[static_cast<std::size_t>(k)];
    } else {
      create_var_at(self, log, Nil);
    }
  }
  self->max_time = static_cast<int>(t);
}

// ---- Commit ---------------------------------------------------------------------------

std::vector<node_ptr> bool_vars_of(BeEnc_ptr self, SymbLayer_ptr layer, unsigned mask) {
  // Collects the names into a vector first, so that callers can change the encoding while they go
  // through them. The mask selects the kinds and the filter keeps the boolean variables; symbols
  // that are not boolean are reached through the layer found by bool_layer_of.
  std::vector<node_ptr> out;
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, mask);
  SymbLayer_iter_set_filter(layer, &iter, SymbLayerIterFilterFun_take_bool_vars, be_enc_table(self));
  for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
    out.push_back(SymbLayer_iter_get_symbol(layer, &iter));
  }
  return out;
}

// Finds the layer in which the boolean encoding keeps the bits of the scalar variables of the
// named layer. The result may be null, and commit and removal both test for that.
SymbLayer_ptr bool_layer_of(BeEnc_ptr self, const char* layer_name) {
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self));
  return SymbTable_get_layer(be_enc_table(self), BoolEnc_scalar_layer_to_bool_layer(bool_enc, layer_name));
}

// Moves len logical entries from src to dst (dst >= src), last first.
// Timed frozen entries leave the physical -> logical entry alone: it names
// the untimed position.
void move_part(BeEnc_ptr self, int src, int dst, int len, bool timed_frozen) {
  if (len == 0) return;
  if (verbose_gt(self, 5)) {
    Logger_log(MarvoEnv_get_logger(be_enc_env(self)), "BeEnc: moving a log block of %d indices from %d to %d\n", len,
               src, dst);
  }
  const int names = static_cast<int>(self->index2name.size());
  // Source and destination may overlap. With src 4, dst 5 and len 3, entry 6 goes to 7, then 5 to
  // 6, then 4 to 5; going upwards would copy entry 4 over the two others.
  for (int i = len - 1; i >= 0; --i) {
    const int from = src + i;
    const int to = dst + i;
    const int phy = self->log2phy[static_cast<std::size_t>(from)];
    self->log2phy[static_cast<std::size_t>(to)] = phy;
    if (phy >= 0 && !timed_frozen) self->phy2log[static_cast<std::size_t>(phy)] = to;
    // Names travel with untimed entries. The destination of a timed entry lies beyond the names
    // array, so nothing is copied for it.
    if (from < names && to < names) {
      self->index2name[static_cast<std::size_t>(to)] = self->index2name[static_cast<std::size_t>(from)];
    }
  }
}

// Inserts the boolean variables of one layer into the layout. It reserves room, spreads the
// existing entries apart so that each block gets a gap at the end of each kind, fills the gaps
// with new variables and raises the counts last. Physical indices of existing variables stay as
// they are, so expressions already built remain valid; only their logical positions change.
void instantiate_layer(BeEnc_ptr self, SymbLayer_ptr layer) {
  Logger_ptr logger = MarvoEnv_get_logger(be_enc_env(self));
  // The level is read once, so that the indentation is taken back exactly when it was added.
  const bool indent = verbose_gt(self, 2);
  if (indent) {
    Logger_log(logger, "BeEnc: encoding layer %s\n", SymbLayer_get_name(layer));
    Logger_inc_indent_size(logger);
  }
  SymbTable_ptr st = be_enc_table(self);
  const std::vector<node_ptr> inputs = bool_vars_of(self, layer, STT_INPUT_VAR);
  const std::vector<node_ptr> states = bool_vars_of(self, layer, STT_STATE_VAR);
  const std::vector<node_ptr> frozens = bool_vars_of(self, layer, STT_FROZEN_VAR);
  const long long a = static_cast<long long>(inputs.size());
  const long long s = static_cast<long long>(states.size());
  const long long f = static_cast<long long>(frozens.size());
  const long long T = self->max_time;
  // The number of logical positions needed: a state variable takes a current, a next and T + 1
  // timed ones, an input or frozen variable one untimed and T + 1 timed ones. Before any timed
  // block T is -1, which leaves 2 per state variable and 1 for each of the others.
  const long long n = s * (T + 3) + (T + 2) * (a + f);

  if (n > 0) {
    make_space(self, n, T);
    // Capital letters hold the old counts, those ending in 1 the new ones. With S = 2, F = 0, I =
    // 1 and one new state variable, B goes from 3 to 4 and U from 5 to 7, so the block of time 0
    // moves from 5 to 7.
    const int S = self->state_vars_num, F = self->frozen_vars_num, I = self->input_vars_num;
    const int B = S + F + I, U = B + S;
    const int S1 = S + static_cast<int>(s), F1 = F + static_cast<int>(f), I1 = I + static_cast<int>(a);
    const int B1 = S1 + F1 + I1, U1 = B1 + S1;
    // Must come before the moves: move_part copies a name only where both ends lie inside this
    // array.
    self->index2name.resize(static_cast<std::size_t>(U1), Nil);

    // Every entry moves to its place under the new counts, the highest
    // first, so that none is overwritten before it moved.
    for (int t = static_cast<int>(T); t >= 0; --t) {
      const int ob = U + t * B, nb = U1 + t * B1;
      // Inside a block the kinds also go from the highest to the lowest. Every destination is at
      // or above its source and everything still waiting lies below that source, so no waiting
      // entry is hit.
      move_part(self, ob + S + F, nb + S1 + F1, I, false);
      move_part(self, ob + S, nb + S1, F, true);
      move_part(self, ob, nb, S, false);
    }
    // The untimed blocks follow in the same downward order: next, input, frozen. The current block
    // starts at 0 under both layouts and needs no move.
    move_part(self, B, B1, S, false);
    move_part(self, S + F, S1 + F1, I, false);
    move_part(self, S, S1, F, false);

    if (a > 0 && verbose_gt(self, 3))
      Logger_log(logger, "BeEnc: encoding %d input variables...\n", static_cast<int>(a));
    for (int i = 0; i < static_cast<int>(a); ++i) {
      node_ptr name = inputs[static_cast<std::size_t>(i)];
      if (!SymbTable_is_symbol_input_var(st, name)) {
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(be_enc_env(self)),
                                "be_enc_instantiate_var: undefined identifier");
      }
      // New variables go behind the old ones of their kind. The same offset serves the untimed
      // block and every timed block, which is what makes a shift in time a constant offset.
      const int pos = S1 + F1 + I + i;
      create_var_at(self, pos, name);
      for (int t = 0; t <= T; ++t) create_var_at(self, U1 + t * B1 + pos, Nil);
    }
    if (s > 0 && verbose_gt(self, 3))
      Logger_log(logger, "BeEnc: encoding %d state variables...\n", static_cast<int>(s));
    for (int i = 0; i < static_cast<int>(s); ++i) {
      node_ptr name = states[static_cast<std::size_t>(i)];
      if (!SymbTable_is_symbol_state_var(st, name)) {
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(be_enc_env(self)),
                                "be_enc_instantiate_var: undefined identifier");
      }
      const int pos = S + i;
      create_var_at(self, pos, name);
      // The next copy sits one new block size above the current one and is stored under its NEXT
      // name, so that name lookups and removal can find it.
      create_var_at(self, pos + B1, next_name(self, name));
      for (int t = 0; t <= T; ++t) create_var_at(self, U1 + t * B1 + pos, Nil);
    }
    if (f > 0 && verbose_gt(self, 3))
      Logger_log(logger, "BeEnc: encoding %d frozen variables...\n", static_cast<int>(f));
    for (int i = 0; i < static_cast<int>(f); ++i) {
      node_ptr name = frozens[static_cast<std::size_t>(i)];
      if (!SymbTable_is_symbol_frozen_var(st, name)) {
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(be_enc_env(self)),
                                "be_enc_instantiate_var: undefined identifier");
      }
      const int pos = S1 + F + i;
      create_var_at(self, pos, name);
      const int phy = self->log2phy[static_cast<std::size_t>(pos)];
      // Only log2phy is filled for the timed positions; phy2log was set by create_var_at and must
      // go on naming the untimed position.
      for (int t = 0; t <= T; ++t) self->log2phy[static_cast<std::size_t>(U1 + t * B1 + pos)] = phy;
    }
    // The helpers that compute sizes read these counts, so they change only after every entry has
    // its new place.
    self->state_vars_num = S1;
    self->frozen_vars_num = F1;
    self->input_vars_num = I1;
  }
  if (indent) Logger_dec_indent_size(logger);
}

// Registers the layer, and its layer of bits if there is one, with the base client before any
// variable is made. The two layers are then inserted one after the other, the second into the
// layout the first one left.
void be_enc_commit_layer(BaseEnc_ptr base, const char* layer_name) {
  BeEnc_ptr self = BE_ENC(base);
  bool_enc_client_commit_layer(base, layer_name);
  SymbLayer_ptr layer = SymbTable_get_layer(be_enc_table(self), layer_name);
  SymbLayer_ptr bool_layer = bool_layer_of(self, layer_name);
  if (bool_layer != nullptr) bool_enc_client_commit_layer(base, SymbLayer_get_name(bool_layer));
  instantiate_layer(self, layer);
  if (bool_layer != nullptr) instantiate_layer(self, bool_layer);
  clean_memo(self);
}

// ---- Removal --------------------------------------------------------------------------------

void remove_position(BeEnc_ptr self, int log, bool free_phy) {
  // Empties one logical position and leaves a hole, marked by -1, for compact to close. With
  // free_phy false the physical index is left alone, which is meant for timed frozen positions
  // that share it.
  const int phy = self->log2phy[static_cast<std::size_t>(log)];
  const bool untimed = log < static_cast<int>(self->index2name.size());
  node_ptr name = untimed ? self->index2name[static_cast<std::size_t>(log)] : Nil;
  if (name != Nil) {
    if (verbose_gt(self, 4)) {
      Logger_nlog(MarvoEnv_get_logger(be_enc_env(self)), MarvoEnv_get_wff_printer(be_enc_env(self)),
                  "BeEnc: removing untimed variable '%N' at log index %d, phy index %d\n", name, log, phy);
    }
    self->name2var.erase(name);
    self->index2name[static_cast<std::size_t>(log)] = Nil;
  } else if (verbose_gt(self, 4)) {
    Logger_log(MarvoEnv_get_logger(be_enc_env(self)), "BeEnc: removing timed variable at log index %d, phy index %d\n",
               log, phy);
  }
  self->log2phy[static_cast<std::size_t>(log)] = -1;
  if (phy >= 0 && free_phy) {
    self->phy2log[static_cast<std::size_t>(phy)] = -1;
    self->free_phy.push_back(phy);
  }
}

// Removes an untimed variable with its next copy and all its timed copies. A name that has no
// variable is passed over silently.
void remove_var(BeEnc_ptr self, node_ptr name) {
  if (verbose_gt(self, 4)) {
    Logger_nlog(MarvoEnv_get_logger(be_enc_env(self)), MarvoEnv_get_wff_printer(be_enc_env(self)),
                "Preparing to remove var '%N' ... \n", name);
  }
  auto found = self->name2var.find(name);
  if (found == self->name2var.end()) return;
  const int log = logical_of(self, Be_Var2Index(self->be_mgr, found->second));
  if (log < 0) return;
  // Removals leave holes and do not change the counts, so these offsets stay correct for every
  // variable of the layer until compact runs.
  const int S = self->state_vars_num, F = self->frozen_vars_num;
  const int B = block_size(self), U = untimed_size(self);
  remove_position(self, log, true);
  // The physical index of a frozen variable was released just above. Releasing it again for a
  // timed position would put it in free_phy twice and give two later variables the same index.
  if (log >= S && log < S + F) {
    for (int t = 0; t <= self->max_time; ++t) remove_position(self, U + t * B + log, false);
    return;
  }
  if (log < S) {
    // The next copy has a physical index of its own and must be released as well; compact relies
    // on the next block having the same holes as the current one.
    auto next = self->name2var.find(next_name(self, name));
    if (next != self->name2var.end()) {
      const int next_log = logical_of(self, Be_Var2Index(self->be_mgr, next->second));
      if (next_log >= 0) remove_position(self, next_log, true);
    }
  }
  for (int t = 0; t <= self->max_time; ++t) remove_position(self, U + t * B + log, true);
}

// Closes the holes the removed variables left, keeping the order of the
// others, and lowers the counts.
void compact(BeEnc_ptr self) {
  // Slides the remaining entries down in a single upward pass. Example with S = 2, F = 0, I = 1
  // and one timed block: the order is a, b, i, a', b', a0, b0, i0. Removing a leaves holes at 0, 3
  // and 5; the rest becomes b, i, b', b0, i0, which is the layout for S = 1 and I = 1 with U = 3.
  const int S = self->state_vars_num, F = self->frozen_vars_num;
  const int B = block_size(self);
  const int total = logical_size(self);
  const int names = static_cast<int>(self->index2name.size());
  int removed_curr = 0, removed_frozen = 0, removed_input = 0, removed = 0;
  int to = 0;
  for (int from = 0; from < total; ++from) {
    const int phy = self->log2phy[static_cast<std::size_t>(from)];
    if (phy < 0) {
      ++removed;
      // Holes are counted by kind in the first B positions alone. Those in the next and timed
      // blocks repeat the same variables and would lower the counts several times.
      if (from < S) {
        ++removed_curr;
      } else if (from < S + F) {
        ++removed_frozen;
      } else if (from < B) {
        ++removed_input;
      }
      continue;
    }
    if (to != from) {
      self->log2phy[static_cast<std::size_t>(to)] = phy;
      // The position is judged by the old counts, which still hold during the loop. Without this
      // test phy2log of a frozen variable would end up naming a timed copy.
      if (!is_timed_frozen(self, from)) self->phy2log[static_cast<std::size_t>(phy)] = to;
      if (from < names && to < names) {
        self->index2name[static_cast<std::size_t>(to)] = self->index2name[static_cast<std::size_t>(from)];
      }
    }
    ++to;
  }
  // The tail still holds entries that have moved down; they are reset so that each position beyond
  // the new layout reads as empty.
  for (int p = to; p < total; ++p) self->log2phy[static_cast<std::size_t>(p)] = -1;
  if (removed > 0 && verbose_gt(self, 5)) {
    Logger_log(MarvoEnv_get_logger(be_enc_env(self)),
               "BeEnc: compacted the log block of %d untimed indices, %d total indices\n",
               removed_curr * 2 + removed_frozen + removed_input, removed);
  }
  // Lowering the state count by one shortens the untimed part by two positions, current and next.
  // The resize below therefore has to follow the new counts.
  self->state_vars_num -= removed_curr;
  self->frozen_vars_num -= removed_frozen;
  self->input_vars_num -= removed_input;
  self->index2name.resize(static_cast<std::size_t>(untimed_size(self)));
}

// Works through the layer and then its layer of bits, closing the holes after each, so that the
// second pass starts from a complete layout. The names are read from the layers before the base
// client is told to remove them.
void be_enc_remove_layer(BaseEnc_ptr base, const char* layer_name) {
  BeEnc_ptr self = BE_ENC(base);
  Logger_ptr logger = MarvoEnv_get_logger(be_enc_env(self));
  SymbLayer_ptr layer = SymbTable_get_layer(be_enc_table(self), layer_name);
  SymbLayer_ptr bool_layer = bool_layer_of(self, layer_name);
  for (SymbLayer_ptr l : {layer, bool_layer}) {
    if (l == nullptr) continue;
    const bool indent = verbose_gt(self, 3);
    if (indent) {
      Logger_log(logger, "BeEnc: removing layer %s\n", SymbLayer_get_name(l));
      Logger_inc_indent_size(logger);
    }
    for (node_ptr v : bool_vars_of(self, l, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR)) remove_var(self, v);
    compact(self);
    if (indent) Logger_dec_indent_size(logger);
  }
  bool_enc_client_remove_layer(base, layer_name);
  if (bool_layer != nullptr) bool_enc_client_remove_layer(base, SymbLayer_get_name(bool_layer));
  // Freed physical indices may now be reused, so no remembered shift may outlive this point.
  clean_memo(self);
}

// The tableau memo of bounded model checking ("btlh") is one per symbol
// table and holds expressions of whichever encoding filled it: an encoding
// made or destroyed on the table empties it, so that no encoding reads
// expressions of a manager it does not own (a later encoding on the same
// table, a proxy's over the model's own, would otherwise read freed ones).
void forget_tableau_memo(SymbTable_ptr st) {
  clear_assoc(SymbTable_get_handled_hash_ptr(st, "btlh", nullptr, nullptr, nullptr, nullptr,
                                             SymbTable_clear_handled_remove_action_hash, nullptr));
}

// Installed as the finalizer by BeEnc_create. The memo and the symbol table's hashes hold
// expressions of the owned manager, so they are emptied before the manager is deleted. The symbol
// table is fetched while the base client is still initialised, and the object itself is freed
// last.
void be_enc_finalize(Object_ptr object, void*) {
  BeEnc_ptr self = BE_ENC(object);
  clean_memo(self);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self));
  clear_assoc(SymbTable_get_handled_hash_ptr(st, self->conversion_cache.c_str(), nullptr, nullptr, nullptr, nullptr,
                                             SymbTable_clear_handled_remove_action_hash, nullptr));
  forget_tableau_memo(st);
  Be_RbcManager_Delete(self->be_mgr);
  bool_enc_client_deinit(BOOL_ENC_CLIENT(self));
  delete self;
}

// ---- Shifts -------------------------------------------------------------------------------

be_ptr memo_lookup(BeEnc_ptr self, const BeEncShiftKey& key) {
  // Null stands for a miss, and the callers then compute the result and store it.
  auto found = self->shift_memo.find(key);
  return found != self->shift_memo.end() ? found->second : nullptr;
}

// Where an untimed position goes under the given times; negative times
// name the untimed blocks (see BeEnc_untimed_expr_to_times).
int subst_target(BeEnc_ptr self, int log, int ctime, int ftime, int itime, int ntime) {
  // Returns a logical index. Example with S = 2, F = 1, I = 1, so B = 4 and U = 6: position 1 with
  // ctime 3 goes to 6 + 12 + 1 = 19, and its next copy at 5 goes with ntime 3 to the same 19.
  const int S = self->state_vars_num, F = self->frozen_vars_num;
  const int B = block_size(self), U = untimed_size(self);
  if (log < S) {
    if (ctime >= 0) return U + ctime * B + log;
    if (ctime == -1) return B + log;
    if (ctime == -2 || ctime == -3) return log;
  } else if (log < S + F) {
    // A frozen variable has the same value at all times, so any real time leaves it at its untimed
    // position.
    if (ftime >= 0 || ftime == -3 || ftime == -4) return log;
  } else if (log < B) {
    if (itime >= 0) return U + itime * B + log;
    if (itime == -3 || itime == -4) return log;
  } else {
    if (ntime >= 0) return U + ntime * B + (log - B);
    if (ntime == -2) return log - B;
    if (ntime == -1 || ntime == -3 || ntime == -4) return log;
  }
  // Reached when a code has no meaning for the kind at hand, such as ctime -4 or itime -1. A kind
  // without variables has no position to ask about, so its code is not looked at here.
  error_unreachable_code();
}

}  // namespace

// ---- Public operations ------------------------------------------------------------------

BeEnc_ptr BeEnc_create(SymbTable_ptr symb_table, BoolEnc_ptr bool_enc) {
  auto self = new BeEnc_TAG();
  bool_enc_client_init(BOOL_ENC_CLIENT(self), symb_table, bool_enc);
  // The manager starts with a capacity of 0 and grows through make_space as layers and time steps
  // arrive.
  self->be_mgr = Be_RbcManager_Create(SymbTable_get_environment(symb_table), 0);
  // Unique among the live encodings; the hash is emptied on destruction,
  // so an encoding made later at the same address starts afresh.
  self->conversion_cache = "bcbh:" + std::to_string(reinterpret_cast<std::uintptr_t>(self));
  forget_tableau_memo(symb_table);
  // The client's own handlers are replaced after its initialisation; the new commit and removal
  // handlers call the client's versions themselves.
  OBJECT(self)->finalize = be_enc_finalize;
  BASE_ENC(self)->commit_layer = be_enc_commit_layer;
  BASE_ENC(self)->remove_layer = be_enc_remove_layer;
  return self;
}

void BeEnc_destroy(BeEnc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

Be_Manager_ptr BeEnc_get_be_manager(const BeEnc_ptr self) { return self->be_mgr; }
int BeEnc_get_state_vars_num(const BeEnc_ptr self) { return self->state_vars_num; }
int BeEnc_get_frozen_vars_num(const BeEnc_ptr self) { return self->frozen_vars_num; }
int BeEnc_get_input_vars_num(const BeEnc_ptr self) { return self->input_vars_num; }
// Counts each variable once: next and timed copies are not included.
int BeEnc_get_vars_num(const BeEnc_ptr self) { return block_size(self); }
// Grows when a timed query or shift asks for a later step, so a caller should not keep the value
// across such calls.
int BeEnc_get_max_time(const BeEnc_ptr self) { return self->max_time; }
// The text belongs to the encoding, and the pointer is valid as long as the encoding lives.
const char* BeEnc_get_conversion_cache_name(const BeEnc_ptr self) { return self->conversion_cache.c_str(); }

be_ptr BeEnc_name_to_untimed(const BeEnc_ptr self, node_ptr name) {
  auto found = self->name2var.find(name);
  return found != self->name2var.end() ? found->second : nullptr;
}

// Requires an encoded name; use BeEnc_name_to_untimed, which answers null, to test for one.
int BeEnc_name_to_index(const BeEnc_ptr self, node_ptr name) {
  be_ptr var = BeEnc_name_to_untimed(self, name);
  if (var == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(be_enc_env(self)), "BeEnc_name_to_index: variable not encoded");
  }
  return Be_Var2Index(self->be_mgr, var);
}

// A frozen variable taken from a timed block still has its name here, because its physical index
// translates to the untimed position.
node_ptr BeEnc_index_to_name(const BeEnc_ptr self, int index) {
  const int log = logical_of(self, index);
  if (log < 0 || log >= static_cast<int>(self->index2name.size())) return Nil;
  return self->index2name[static_cast<std::size_t>(log)];
}

node_ptr BeEnc_var_to_name(const BeEnc_ptr self, be_ptr var) {
  return BeEnc_index_to_name(self, Be_Var2Index(self->be_mgr, var));
}

be_ptr BeEnc_index_to_var(const BeEnc_ptr self, int index) { return Be_Index2Var(self->be_mgr, index); }
int BeEnc_var_to_index(const BeEnc_ptr self, be_ptr var) { return Be_Var2Index(self->be_mgr, var); }

// Accepts untimed and timed indices. The time of a timed index is dropped and only its position in
// the block counts. With B = 4 and U = 6, the next-state position 5 at time 3 becomes pos 1 and t
// 4, hence logical index 6 + 16 + 1 = 23.
be_ptr BeEnc_index_to_timed(BeEnc_ptr self, int index, int time) {
  const int log = logical_of(self, index);
  if (log < 0 || time < 0) error_unreachable_code();
  const int B = block_size(self), U = untimed_size(self);
  long long t = time;
  long long pos = log;
  if (log >= U) {
    pos = (log - U) % B;
  } else if (log >= B) {
    // The next copy of a state variable is that variable one step later.
    pos = log - B;
    t += 1;
  }
  // Must run before log2phy is read. It adds blocks without changing the counts, so B and U
  // computed above still hold.
  extend_timed_blocks(self, t);
  const long long timed = U + t * block_size(self) + pos;
  return Be_Index2Var(self->be_mgr, self->log2phy[static_cast<std::size_t>(timed)]);
}

be_ptr BeEnc_name_to_timed(BeEnc_ptr self, node_ptr name, int time) {
  return BeEnc_index_to_timed(self, BeEnc_name_to_index(self, name), time);
}

be_ptr BeEnc_var_to_timed(BeEnc_ptr self, be_ptr var, int time) {
  return BeEnc_index_to_timed(self, Be_Var2Index(self->be_mgr, var), time);
}

int BeEnc_index_to_untimed_index(const BeEnc_ptr self, int index) {
  const int log = logical_of(self, index);
  if (log < 0) error_unreachable_code();
  const int B = block_size(self), U = untimed_size(self);
  // Current, frozen and input variables stand for themselves, and so does a frozen variable
  // obtained from a timed block.
  if (log < B) return index;
  const int pos = log < U ? log - B : (log - U) % B;
  return self->log2phy[static_cast<std::size_t>(pos)];
}

be_ptr BeEnc_var_to_untimed(const BeEnc_ptr self, be_ptr var) {
  return Be_Index2Var(self->be_mgr, BeEnc_index_to_untimed_index(self, Be_Var2Index(self->be_mgr, var)));
}

int BeEnc_index_to_time(const BeEnc_ptr self, int index) {
  const int log = logical_of(self, index);
  const int U = untimed_size(self);
  // An index that is not in use translates to -1 and so gets the same answer as an untimed one.
  if (log < U) return -1;
  return (log - U) / block_size(self);
}

// A plain step of one block size: a current-state variable reaches its next copy, and a timed
// state or input variable the same variable one step later. No blocks are made here, so a variable
// of the last time step is refused.
be_ptr BeEnc_var_curr_to_next(const BeEnc_ptr self, be_ptr var) {
  const int log = logical_of(self, Be_Var2Index(self->be_mgr, var));
  const int to = log + block_size(self);
  if (log < 0 || to >= logical_size(self)) error_unreachable_code();
  return Be_Index2Var(self->be_mgr, self->log2phy[static_cast<std::size_t>(to)]);
}

// The reverse step: a next copy reaches its current variable, and a timed state or input variable
// from time 1 on the one of the step before. An untimed current variable would fall below 0 and is
// refused.
be_ptr BeEnc_var_next_to_curr(const BeEnc_ptr self, be_ptr var) {
  const int log = logical_of(self, Be_Var2Index(self->be_mgr, var));
  const int to = log - block_size(self);
  if (log < 0 || to < 0) error_unreachable_code();
  return Be_Index2Var(self->be_mgr, self->log2phy[static_cast<std::size_t>(to)]);
}

namespace {

// The position in the untimed current, frozen and input blocks that an
// index stands for, or -1.
int block_position(const BeEnc_TAG* self, int index) {
  const int log = logical_of(self, index);
  if (log < 0) return -1;
  const int B = block_size(self), U = untimed_size(self);
  if (log < B) return log;
  if (log < U) return log - B;
  return (log - U) % B;
}

bool logical_in(const BeEnc_TAG* self, int index, int from, int to) {
  const int log = logical_of(self, index);
  return log >= from && log < to;
}

}  // namespace

// True for current, next and timed state variables alike, since block_position maps all of them to
// the current block.
bool BeEnc_is_index_state_var(const BeEnc_ptr self, int index) {
  const int pos = block_position(self, index);
  return pos >= 0 && pos < self->state_vars_num;
}
bool BeEnc_is_index_input_var(const BeEnc_ptr self, int index) {
  const int pos = block_position(self, index);
  return pos >= self->state_vars_num + self->frozen_vars_num && pos < block_size(self);
}
bool BeEnc_is_index_frozen_var(const BeEnc_ptr self, int index) {
  // Looking at the untimed range is enough, because timed frozen positions share the physical
  // index that translates to it.
  return logical_in(self, index, self->state_vars_num, self->state_vars_num + self->frozen_vars_num);
}
bool BeEnc_is_index_untimed_frozen(const BeEnc_ptr self, int index) { return BeEnc_is_index_frozen_var(self, index); }
bool BeEnc_is_index_untimed(const BeEnc_ptr self, int index) { return logical_in(self, index, 0, untimed_size(self)); }
bool BeEnc_is_index_untimed_curr(const BeEnc_ptr self, int index) {
  return logical_in(self, index, 0, self->state_vars_num);
}
bool BeEnc_is_index_untimed_input(const BeEnc_ptr self, int index) {
  return logical_in(self, index, self->state_vars_num + self->frozen_vars_num, block_size(self));
}
bool BeEnc_is_index_untimed_curr_frozen_input(const BeEnc_ptr self, int index) {
  return logical_in(self, index, 0, block_size(self));
}
bool BeEnc_is_index_untimed_next(const BeEnc_ptr self, int index) {
  return logical_in(self, index, block_size(self), untimed_size(self));
}

// The else-if chain follows the order of the layout. A kind that is asked for but has no variables
// is skipped; otherwise its start would name the first variable of another kind.
int BeEnc_get_first_untimed_var_index(const BeEnc_ptr self, int kinds) {
  const int S = self->state_vars_num, F = self->frozen_vars_num, I = self->input_vars_num;
  int log = -1;
  if ((kinds & BE_VAR_TYPE_CURR) != 0 && S > 0) {
    log = 0;
  } else if ((kinds & BE_VAR_TYPE_FROZEN) != 0 && F > 0) {
    log = S;
  } else if ((kinds & BE_VAR_TYPE_INPUT) != 0 && I > 0) {
    log = S + F;
  } else if ((kinds & BE_VAR_TYPE_NEXT) != 0 && S > 0) {
    log = S + F + I;
  }
  return log < 0 ? -1 : self->log2phy[static_cast<std::size_t>(log)];
}

int BeEnc_get_var_index_with_offset(const BeEnc_ptr self, int from_index, int offset, int kinds) {
  // Passing -1 through lets a loop go on calling this after the end of the iteration.
  if (from_index == -1) return -1;
  const int log = logical_of(self, from_index);
  if (log < 0) error_unreachable_code();
  const int S = self->state_vars_num, F = self->frozen_vars_num;
  const int B = block_size(self), U = untimed_size(self);
  const long long pos = static_cast<long long>(log) + offset;
  // Timed positions are walked with the filter set to timed and inside the existing blocks;
  // leaving them is an error, not an end marked by -1.
  if (log >= U) {
    if ((kinds & BE_VAR_TYPE_TIMED) != 0 && pos >= U && pos < logical_size(self)) {
      return self->log2phy[static_cast<std::size_t>(pos)];
    }
    error_unreachable_code();
  }
  int kind, lo, hi;
  if (log < S) {
    kind = BE_VAR_TYPE_CURR, lo = 0, hi = S;
  } else if (log < S + F) {
    kind = BE_VAR_TYPE_FROZEN, lo = S, hi = S + F;
  } else if (log < B) {
    kind = BE_VAR_TYPE_INPUT, lo = S + F, hi = B;
  } else {
    kind = BE_VAR_TYPE_NEXT, lo = B, hi = U;
  }
  if ((kinds & kind) != 0 && pos >= lo && pos < hi) return self->log2phy[static_cast<std::size_t>(pos)];
  // The kinds that come after this one.
  const int later =
      kinds & ~((kind << 1) - 1) & (BE_VAR_TYPE_CURR | BE_VAR_TYPE_FROZEN | BE_VAR_TYPE_INPUT | BE_VAR_TYPE_NEXT);
  return later == 0 ? -1 : BeEnc_get_first_untimed_var_index(self, later);
}

int BeEnc_get_next_var_index(const BeEnc_ptr self, int index, int kinds) {
  return BeEnc_get_var_index_with_offset(self, index, 1, kinds);
}

bool BeEnc_is_var_index_valid(const BeEnc_ptr, int index) { return index != -1; }

be_ptr BeEnc_untimed_expr_to_timed(BeEnc_ptr self, be_ptr expr, int time) {
  // INT_MAX is refused because time + 1 is computed right below.
  if (time < 0 || time == INT_MAX) error_unreachable_code();
  const BeEncShiftKey key{expr, time, time, time, time + 1};
  if (be_ptr known = memo_lookup(self, key)) return known;
  be_ptr result = expr;
  if (!Be_IsConstant(self->be_mgr, expr)) {
    // One block more than the given time is needed, as the next-state variables land in the block
    // of time + 1. It also has to happen before data() is taken, since growing the arrays can move
    // them.
    extend_timed_blocks(self, static_cast<long long>(time) + 1);
    // With S = 2, F = 1, I = 1 and time 2 the shift is 6 + 8 = 14: the current variable at 1 goes
    // to 15 in block 2, and its next copy at 5 goes to 19, the same place in block 3.
    const long long shift = untimed_size(self) + static_cast<long long>(time) * block_size(self);
    result =
        Be_LogicalShiftVar(self->be_mgr, expr, static_cast<int>(shift), self->log2phy.data(), self->phy2log.data());
  }
  self->shift_memo[key] = result;
  return result;
}

// Negative times stand for the untimed blocks: current-state variables go
// to the next-state block with -1 and stay with -2 or -3; next-state
// variables go to the current-state block with -2 and stay with -1, -3 or
// -4; frozen and input variables stay with -3 or -4. Other negative values
// are refused.
be_ptr BeEnc_untimed_expr_to_times(BeEnc_ptr self, be_ptr expr, int ctime, int ftime, int itime, int ntime) {
  if (ctime < -4 || ftime < -4 || itime < -4 || ntime < -4) error_unreachable_code();
  // The key has the form used by BeEnc_untimed_expr_to_timed, so a call with times t, t, t and t +
  // 1 shares its entry.
  const BeEncShiftKey key{expr, ctime, ftime, itime, ntime};
  if (be_ptr known = memo_lookup(self, key)) return known;
  be_ptr result = expr;
  if (!Be_IsConstant(self->be_mgr, expr)) {
    const int highest = std::max(std::max(ctime, ftime), std::max(itime, ntime));
    if (highest >= 0) extend_timed_blocks(self, highest);
    const int U = untimed_size(self);
    // The table has one target for each untimed position, so the expression must hold untimed
    // variables only. It is filled after the extension, when all the timed targets exist.
    self->subst.resize(static_cast<std::size_t>(U));
    for (int log = 0; log < U; ++log) {
      self->subst[static_cast<std::size_t>(log)] = subst_target(self, log, ctime, ftime, itime, ntime);
    }
    result = Be_LogicalVarSubst(self->be_mgr, expr, self->subst.data(), self->log2phy.data(), self->phy2log.data());
  }
  self->shift_memo[key] = result;
  return result;
}

be_ptr BeEnc_shift_curr_to_next(BeEnc_ptr self, be_ptr expr) {
  // Codes no real time takes: current to next, everything else in place.
  return BeEnc_untimed_expr_to_times(self, expr, -1, -3, -4, -4);
}

// The conjunction of the shifts, built from the first step on. An empty interval gives truth
// before the times are checked.
be_ptr BeEnc_untimed_to_timed_and_interval(BeEnc_ptr self, be_ptr expr, int from, int to) {
  if (to < from) return Be_Truth(self->be_mgr);
  be_ptr result = BeEnc_untimed_expr_to_timed(self, expr, from);
  for (int t = from + 1; t <= to; ++t) {
    result = Be_And(self->be_mgr, result, BeEnc_untimed_expr_to_timed(self, expr, t));
  }
  return result;
}

be_ptr BeEnc_untimed_to_timed_or_interval(BeEnc_ptr self, be_ptr expr, int from, int to) {
  if (to < from) return Be_Falsity(self->be_mgr);
  // Built from the last step back: shift(from) OR (shift(from + 1) OR ...).
  be_ptr result = BeEnc_untimed_expr_to_timed(self, expr, to);
  for (int t = to - 1; t >= from; --t) {
    result = Be_Or(self->be_mgr, BeEnc_untimed_expr_to_timed(self, expr, t), result);
  }
  return result;
}
