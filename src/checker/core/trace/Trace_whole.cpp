// Whole-trace operations: copying a prefix, appending one trace to another,
// equality and the completeness check.
#include <cstring>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/trace/Trace_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Copies n_sect entries and leaves the end marker that the allocation wrote behind them. The size
// comes from self, so self's section sizes must be set before the call and `from` must hold at
// least that many entries.
node_ptr* whole_dup_array(Trace_ptr self, int section, const node_ptr* from) {
  node_ptr* array = trace_alloc_section_array(self, section);
  std::memcpy(array, from, sizeof(node_ptr) * static_cast<std::size_t>(self->n_sect[section]));
  return array;
}

// Copies the existing arrays of a source step into the matching step of the
// destination (which has the same layout).
void whole_copy_step(Trace_ptr src, TraceIter from, Trace_ptr dst, TraceIter to) {
  std::memcpy(to->state_values, from->state_values,
              sizeof(node_ptr) * static_cast<std::size_t>(src->n_sect[SECT_STATE_VARS]));
  std::memcpy(to->input_values, from->input_values,
              sizeof(node_ptr) * static_cast<std::size_t>(src->n_sect[SECT_INPUT_VARS]));
  // A define array exists only once something was stored in it, so a null source slot leaves the
  // destination slot alone.
  if (from->own_record[0] != nullptr) {
    MMfree(to->own_record[0]);
    to->own_record[0] = whole_dup_array(dst, SECT_STATE_DEFINES, from->own_record[0]);
  }
  // Slots 1 to 6 are copied through the predecessor's record, so a transition's defines travel
  // with the step it leads to. Copying steps 1 to 3 thus brings over transitions 1-2 and 2-3, but
  // not the defines of the transition leaving step 3, for which the copy has no following step.
  if (from->prev_record == nullptr || to->prev_record == nullptr) return;
  for (int slot = 1; slot < TRACE_TRANSITION_SLOTS; ++slot) {
    if (from->prev_record[slot] == nullptr) continue;
    MMfree(to->prev_record[slot]);
    to->prev_record[slot] = whole_dup_array(dst, SECT_STATE_DEFINES + slot, from->prev_record[slot]);
  }
}

// Fills the unassigned slots of `into` from `from` (n slots).
void whole_fill_unassigned(node_ptr* into, const node_ptr* from, int n) {
  // Assigned slots win: [a, null] filled from [b, c] becomes [a, c].
  for (int i = 0; i < n; ++i) {
    if (into[i] == nullptr) into[i] = from[i];
  }
}

// Whether the two traces index every symbol alike.
bool whole_same_layout(Trace_ptr a, Trace_ptr b) {
  for (int s = SECT_FROZEN_VARS; s < SECT_END; ++s) {
    if (a->n_sect[s] != b->n_sect[s]) return false;
    // Symbols are compared as node pointers, position by position. The size test comes first
    // because an empty section may have no array.
    if (a->n_sect[s] != 0 && std::memcmp(a->sect_symbols[s], b->sect_symbols[s],
                                         sizeof(node_ptr) * static_cast<std::size_t>(a->n_sect[s])) != 0) {
      return false;
    }
  }
  return true;
}

// An array of b's layout rewritten into a's (same language, other order).
void whole_relayout(Trace_ptr a, Trace_ptr b, int section, node_ptr* array) {
  if (array == nullptr) return;
  const int n = b->n_sect[section];
  // The values are read from a copy because the array is rewritten in place. With b ordered x, y,
  // z and a ordered z, x, y, the values [1, 2, 3] become [3, 1, 2]; without the copy, writing x's
  // 1 into position 1 would destroy y's 2 before it was read.
  std::vector<node_ptr> values(array, array + n);
  for (int i = 0; i < n; ++i) {
    int s, index;
    trace_symbol_fwd_lookup(a, b->sect_symbols[section][i], &s, &index);
    array[index] = values[static_cast<std::size_t>(i)];
  }
}

void whole_relayout_frame(Trace_ptr a, Trace_ptr b, TraceIter frame) {
  whole_relayout(a, b, SECT_STATE_VARS, frame->state_values);
  whole_relayout(a, b, SECT_INPUT_VARS, frame->input_values);
  // Only own_record is rewritten. prev_record is the predecessor's own_record, so going through it
  // as well would permute the same arrays twice.
  for (int slot = 0; slot < TRACE_TRANSITION_SLOTS; ++slot) {
    whole_relayout(a, b, SECT_STATE_DEFINES + slot, frame->own_record[slot]);
  }
}

}  // namespace

// Expects dst freshly set up by trace_init over the same symbols. The layout is copied first, then
// the steps up to and including `until`, and last the rigid functions.
void trace_copy(Trace_ptr src, Trace_ptr dst, TraceIter until, bool is_volatile) {
  (void)is_volatile;  // dst was initialised with it
  dst->frozen = false;
  dst->id = -1;
  for (int s = SECT_FROZEN_VARS; s < SECT_END; ++s) {
    MMfree(dst->sect_symbols[s]);
    dst->sect_symbols[s] = nullptr;
    // The size must be set before the next line, since whole_dup_array allocates by dst's size.
    dst->n_sect[s] = src->n_sect[s];
    if (src->sect_symbols[s] != nullptr) dst->sect_symbols[s] = whole_dup_array(dst, s, src->sect_symbols[s]);
  }
  *dst->places = *src->places;
  trace_init_initial_frame(dst, dst->create_frame(dst));
  std::memcpy(dst->frozen_values, src->frozen_values,
              sizeof(node_ptr) * static_cast<std::size_t>(src->n_sect[SECT_FROZEN_VARS]));
  TraceIter from = src->first_frame;
  TraceIter to = dst->first_frame;
  // The end iterator copies every step: the walk stops at the last one.
  for (;;) {
    whole_copy_step(src, from, dst, to);
    to->loopback = from->loopback;
    if (from == until || from->next == nullptr) break;
    from = from->next;
    to = Trace_append_step(dst);
  }
  if (src->frozen) dst->frozen = true;
  *dst->rigid_apps = *src->rigid_apps;
  *dst->rigid_values = *src->rigid_values;
  // The map is rebuilt from the two parallel vectors, in which entry i of rigid_apps has its value
  // at entry i of rigid_values.
  dst->rigid_map->clear();
  for (std::size_t i = 0; i < dst->rigid_apps->size(); ++i) {
    (*dst->rigid_map)[(*dst->rigid_apps)[i]] = (*dst->rigid_values)[i];
  }
}

Trace_ptr Trace_copy(Trace_ptr self, TraceIter until, bool is_volatile) {
  auto copy = static_cast<Trace_ptr>(MMalloc(sizeof(Trace_TAG)));
  trace_init(copy, self->st, self->kind, self->desc, self->type, self->symbols, is_volatile, self->allow_bits);
  trace_copy(self, copy, until, is_volatile);
  return copy;
}

// Consumes *other: its steps move into self, what is left is destroyed and the caller's pointer
// becomes null. With nothing to append, self is still thawed and returned.
Trace_ptr trace_concat(Trace_ptr self, Trace_ptr* other) {
  Trace_thaw(self);
  if (other == nullptr || *other == nullptr) return self;
  Trace_ptr t2 = *other;
  // Equal counts plus every symbol of self being found in t2 make the languages equal, as long as
  // neither list repeats a symbol, so the opposite direction is not walked.
  bool same = NodeList_get_length(self->symbols) == NodeList_get_length(t2->symbols);
  ListIter it;
  NODE_LIST_FOREACH(self->symbols, it) {
    if (!same) break;
    same = Trace_symbol_in_language(t2, static_cast<node_ptr>(NodeList_get_elem_at(self->symbols, it)));
  }
  if (!same) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self)),
                            "%s:%d:%s: Trace languages mismatch detected. [L(t1) != L(t2)]", __FILE__, __LINE__,
                            __func__);
  }
  // t2 is taken apart and destroyed below, so it must not be a trace that is still registered.
  if (Trace_is_registered(t2)) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self)),
                            "%s:%d:%s: Cannot concatenate a registered trace", __FILE__, __LINE__, __func__);
  }
  // Equal languages may still be laid out in another order: the frames
  // that move over are rewritten into this trace's layout first.
  if (!whole_same_layout(self, t2)) {
    whole_relayout(self, t2, SECT_FROZEN_VARS, t2->frozen_values);
    for (TraceIter f = t2->first_frame; f != nullptr; f = f->next) whole_relayout_frame(self, t2, f);
  }
  // This and the fills below work by position, which is why the layouts had to be matched first.
  // Where both traces have a value, self's stays.
  whole_fill_unassigned(self->frozen_values, t2->frozen_values, self->n_sect[SECT_FROZEN_VARS]);

  // t2's first step is the state of self's last step: it is dropped, and
  // what it holds that the kept step lacks is carried over (its state,
  // inputs and state defines, and the defines of the transition leaving
  // it, which the next step reads through the kept step's record).
  TraceIter kept = self->last_frame;
  TraceIter dropped = t2->first_frame;
  whole_fill_unassigned(kept->state_values, dropped->state_values, self->n_sect[SECT_STATE_VARS]);
  whole_fill_unassigned(kept->input_values, dropped->input_values, self->n_sect[SECT_INPUT_VARS]);
  for (int slot = 0; slot < TRACE_TRANSITION_SLOTS; ++slot) {
    node_ptr*& from = dropped->own_record[slot];
    if (from == nullptr) continue;
    node_ptr*& into = kept->own_record[slot];
    if (into == nullptr) {
      // The kept step takes over the whole array; nulling the source keeps Trace_destroy from
      // freeing it together with t2.
      into = from;
      from = nullptr;
    } else {
      whole_fill_unassigned(into, from, self->n_sect[SECT_STATE_DEFINES + slot]);
    }
  }
  TraceIter second = dropped->next;
  if (second != nullptr) {
    kept->next = second;
    second->prev = kept;
    // The second step read its transition defines through the dropped step's record, which goes
    // away with t2. The kept step's record now holds the same defines, merged above.
    second->prev_record = kept->own_record;
    self->last_frame = t2->last_frame;
    // Length counts transitions, not steps. Joining 2 transitions (3 steps) with 3 transitions (4
    // steps) gives 5 transitions and 6 steps, as one step is dropped. If t2 has a single step,
    // there is nothing to link and the length stays.
    self->length += t2->length;
  }
  for (std::size_t i = 0; i < t2->rigid_apps->size(); ++i) {
    node_ptr app = (*t2->rigid_apps)[i];
    // An application that self already values keeps self's value. A new one goes into the map and
    // both vectors, which must stay in step.
    if (self->rigid_map->count(app) != 0) continue;
    (*self->rigid_map)[app] = (*t2->rigid_values)[i];
    self->rigid_apps->push_back(app);
    self->rigid_values->push_back((*t2->rigid_values)[i]);
  }
  // What is left of t2 is its first step alone.
  dropped->next = nullptr;
  // Together with the cut link above, this limits the destruction to the dropped step; the frames
  // that moved now belong to self.
  t2->last_frame = dropped;
  t2->length = 0;
  Trace_destroy(t2);
  *other = nullptr;
  return self;
}

Trace_ptr Trace_concat(Trace_ptr self, Trace_ptr* other) { return trace_concat(self, other); }

bool trace_equals(Trace_ptr self, Trace_ptr other) {
  // Two null traces count as equal here; the next line then rejects a null on one side only.
  if (self == other) return true;
  if (self == nullptr || other == nullptr) return false;
  if (self->length != other->length || self->kind != other->kind) return false;
  if (NodeList_get_length(self->symbols) != NodeList_get_length(other->symbols)) return false;
  ListIter it;
  NODE_LIST_FOREACH(self->symbols, it) {
    if (!Trace_symbol_in_language(other, static_cast<node_ptr>(NodeList_get_elem_at(self->symbols, it)))) {
      return false;
    }
  }
  // Values are compared by node identity, so two values match only when they are the same node.
  // The test for n == 0 keeps memcmp away from arrays that may be null.
  auto same = [](const node_ptr* a, const node_ptr* b, int n) {
    return n == 0 || std::memcmp(a, b, sizeof(node_ptr) * static_cast<std::size_t>(n)) == 0;
  };
  if (!same(self->frozen_values, other->frozen_values, self->n_sect[SECT_FROZEN_VARS])) return false;
  for (TraceIter a = self->first_frame, b = other->first_frame; a != nullptr && b != nullptr;
       a = a->next, b = b->next) {
    if (!same(a->input_values, b->input_values, self->n_sect[SECT_INPUT_VARS])) return false;
    if (!same(a->state_values, b->state_values, self->n_sect[SECT_STATE_VARS])) return false;
    // Asked through the function and not read from the frame, whose loopback field is meaningful
    // only while the trace is frozen.
    if (Trace_step_is_loopback(self, a) != Trace_step_is_loopback(other, b)) return false;
  }
  return *self->rigid_apps == *other->rigid_apps && *self->rigid_values == *other->rigid_values;
}

bool Trace_equals(Trace_ptr self, Trace_ptr other) { return trace_equals(self, other); }

// A gap ends the check of its step but not the walk, so the report names at most one variable per
// step and may still list several steps. A null report keeps the check silent without changing the
// result.
bool trace_is_complete_vars(Trace_ptr self, NodeList_ptr vars, std::FILE* report) {
  auto printer = MarvoEnv_get_wff_printer(ENV_OBJ_GET_ENV(self));
  bool complete = true;
  int i = 1;
  for (TraceIter step = self->first_frame; step != nullptr; step = step->next, ++i) {
    ListIter it;
    NODE_LIST_FOREACH(vars, it) {
      node_ptr var = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
      // Functions have no value per step, so they cannot make a step incomplete.
      if (SymbTable_get_symbol_category(self->st, var) == SYMBOL_CATEGORY_FUNCTION) continue;
      const bool input = SymbTable_is_symbol_input_var(self->st, var);
      if (!Trace_symbol_in_language(self, var)) {
        // A trace without transitions has no use for inputs, so an input missing from its language
        // is not a gap.
        if (input && self->length == 0) continue;
        complete = false;
        if (report != nullptr) {
          std::fprintf(report, "Variable does not belong to trace language : ");
          print_node(printer, report, var);
          std::fprintf(report, "\n");
        }
        break;
      }
      // The first step has no inputs.
      if (step == self->first_frame && input) continue;
      if (trace_step_get_value(self, step, var) == Nil) {
        complete = false;
        if (report != nullptr) {
          std::fprintf(report, "Trace is missing a value for variable at step %d : ", i);
          print_node(printer, report, var);
          std::fprintf(report, "\n");
        }
        break;
      }
    }
  }
  return complete;
}

bool Trace_is_complete(Trace_ptr self, NodeList_ptr vars, bool report) {
  std::FILE* stream = nullptr;
  if (report) {
    stream = StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(ENV_OBJ_GET_ENV(self)));
  }
  // Called through the trace's own pointer, so a derived trace type can supply another check.
  return self->is_complete(self, vars, stream);
}
