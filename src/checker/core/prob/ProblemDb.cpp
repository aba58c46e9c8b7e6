// The problem database and its accessors.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/prob/ProblemDb.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/util.h"
#include "checker/core/prob/ProblemDbAccessor_private.h"
#include "checker/core/prob/Problem_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/utils.h"

// Keeps problems in index slots and ties tag masks to them through a shared table. The two maps
// store positions in that table rather than masks, so rewriting one entry retags whatever is bound
// to it. Adding a problem takes an owner reference; removal goes through pdb_release, which
// empties the slot and gives the reference back. Iteration walks the slots in index order and
// passes over the emptied ones. Accessors hold no problems themselves: they apply a fixed mask to
// the same database and so see its changes at once.
struct ProblemDb_TAG {
  EnvObject_TAG parent;
  // A non-null entry stands for one owner reference taken by ProblemDb_add_problem.
  std::vector<Problem_ptr> slots;
  // Problem -> position of its mask in the mask table, plus 1.
  std::unordered_map<Problem_ptr, int> problem_tags;
  UStringMgr_ptr tag_strings;  // the tag names' own strings
  // Tag name -> position in the mask table, plus 1.
  std::unordered_map<string_ptr, int> tag_names;
  std::vector<string_ptr> names;  // parallel to masks; null for a nameless entry
  // Entries are appended or rewritten in place but not erased, so the positions stored in the two
  // maps stay valid.
  std::vector<int64_t> masks;
  // After the last bit, 2^30, this becomes 2^31, which 64 bits can hold and ProblemDb_new_tag
  // recognises as exhausted.
  int64_t next_tag;
};

namespace {

// The last bit ProblemDb_new_tag hands out: 31 fresh tags in an int.
constexpr int64_t kLastTag = int64_t{1} << 30;

bool pdb_matches(ProblemDb_ptr self, int index, int64_t mask) {
  Problem_ptr p = self->slots[index];
  if (p == nullptr) return false;
  const int64_t tags = ProblemDb_get_problem_tags(self, p);
  // An untagged problem passes whatever the mask, even 0. With tags 6, mask 2 gives 6 & 2 = 2 and
  // matches, while mask 1 gives 0 and does not.
  return tags == 0 || (tags & mask) != 0;
}

void pdb_release(ProblemDb_ptr self, int index) {
  Problem_ptr p = self->slots[index];
  self->slots[index] = nullptr;
  // The map is keyed by address, so a leftover entry would hand these tags to a later problem
  // allocated at the same place.
  self->problem_tags.erase(p);
  // Has to come before Problem_destroy, whose veto would otherwise keep the problem alive. A
  // problem that still has another owner survives the call.
  problem_owner_dec(p);
  Problem_destroy(p);
}

// The position of the first mask-table entry equal to mask, or -1.
int pdb_find_mask(ProblemDb_ptr self, int64_t mask) {
  // The first hit counts, because ProblemDb_set_tags can rewrite an entry to a mask another one
  // already has: with masks {0, -1, 1, 1}, mask 1 gives position 2.
  for (size_t i = 0; i < self->masks.size(); ++i) {
    if (self->masks[i] == mask) return static_cast<int>(i);
  }
  return -1;
}

int pdb_append_mask(ProblemDb_ptr self, int64_t mask, string_ptr name) {
  // Both vectors grow together so that one position serves both. The result is zero-based; callers
  // add 1 before they store it in a map.
  self->masks.push_back(mask);
  self->names.push_back(name);
  return static_cast<int>(self->masks.size()) - 1;
}

void pdb_finalize(Object_ptr object, void*) {
  ProblemDb_ptr self = PROBLEM_DB(object);
  // The size stays the same during the loop, since pdb_release empties slots without shrinking the
  // vector.
  for (int i = 0; i < ProblemDb_get_size(self); ++i) {
    if (self->slots[i] != nullptr) pdb_release(self, i);
  }
  UStringMgr_destroy(self->tag_strings);
  env_object_deinit(ENV_OBJECT(self));
  delete self;
}

// A whole decimal number of the index list, or the invalid-number error.
int pdb_read_index(ProblemDb_ptr self, const std::string& text) {
  int value = 0;
  if (util_str2int(text.c_str(), &value) != 0) {
    ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self));
    ErrorMgr_error_invalid_number(errmgr, text.c_str());
    ErrorMgr_finish_parsing_err(errmgr);
  }
  return value;
}

// The accessor's problem at index when it sees one there.
Problem_ptr pda_visible(ProblemDbAccessor_ptr self, int index) {
  // The range test must come first, as pdb_matches indexes the slots unchecked. It also turns the
  // -1 of an ended iterator into null.
  if (!ProblemDb_is_index_valid(self->db, index) || !pdb_matches(self->db, index, self->mask)) return nullptr;
  return self->db->slots[index];
}

void pda_finalize(Object_ptr object, void*) {
  problem_db_accessor_deinit(PROBLEM_DB_ACCESSOR(object));
  MMfree(object);
}

}  // namespace

ProblemDb_ptr ProblemDb_create(MarvoEnv_ptr env) {
  // Allocated with new because the vectors and maps need their constructors run; pdb_finalize
  // pairs it with delete, not MMfree.
  auto* self = new ProblemDb_TAG();
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = pdb_finalize;
  self->tag_strings = UStringMgr_create();
  // These two calls must stay first and in this order: they fill positions 0 and 1, which the
  // names are bound to below as 1 and 2.
  pdb_append_mask(self, 0, UStringMgr_find_string(self->tag_strings, "no-tag"));
  pdb_append_mask(self, -1, UStringMgr_find_string(self->tag_strings, "all-tags"));
  self->tag_names[self->names[0]] = 1;
  self->tag_names[self->names[1]] = 2;
  self->next_tag = 1;
  return self;
}

void ProblemDb_destroy(ProblemDb_ptr self) { Object_destroy(OBJECT(self), nullptr); }

int ProblemDb_get_size(ProblemDb_ptr self) { return static_cast<int>(self->slots.size()); }

int ProblemDb_add_problem(ProblemDb_ptr self, Problem_ptr problem) {
  // Duplicates are not looked for: one problem added twice takes two slots and two references.
  problem_owner_inc(problem);
  self->slots.push_back(problem);
  return ProblemDb_get_size(self) - 1;
}

Problem_ptr ProblemDb_get_last_problem(ProblemDb_ptr self) {
  return self->slots.empty() ? nullptr : self->slots.back();
}

bool ProblemDb_is_index_valid(ProblemDb_ptr self, int index) { return 0 <= index && index < ProblemDb_get_size(self); }

Problem_ptr ProblemDb_get_problem_at(ProblemDb_ptr self, int index) {
  if (!ProblemDb_is_index_valid(self, index)) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self)), "ProblemDB %x: invalid problem index %d",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(self)), index);
  }
  return self->slots[index];
}

int ProblemDb_find_problem(ProblemDb_ptr self, Problem_ptr problem) {
  for (int i = 0; i < ProblemDb_get_size(self); ++i) {
    if (self->slots[i] == problem) return i;
  }
  return -1;
}

int ProblemDb_remove_problem(ProblemDb_ptr self, Problem_ptr problem) {
  const int index = ProblemDb_find_problem(self, problem);
  if (index >= 0) pdb_release(self, index);
  return index;
}

void ProblemDb_remove_problem_at(ProblemDb_ptr self, int index) {
  // The null test makes a second removal at the same index harmless, as pdb_release needs a
  // problem in the slot.
  if (ProblemDb_is_index_valid(self, index) && self->slots[index] != nullptr) pdb_release(self, index);
}

int ProblemDb_remove_problems(ProblemDb_ptr self, int64_t mask) {
  int removed = 0;
  for (int i = 0; i < ProblemDb_get_size(self); ++i) {
    Problem_ptr p = self->slots[i];
    if (p == nullptr) continue;
    // Stricter than pdb_matches: an untagged problem has tags 0, so it goes only with mask -1.
    if (mask == -1 || (ProblemDb_get_problem_tags(self, p) & mask) != 0) {
      pdb_release(self, i);
      ++removed;
    }
  }
  return removed;
}

// Slots {A, null, B, null, null} shrink to {A, null, B}, and the next problem added gets index 3.
// The gap in the middle stays, since closing it would move B to another index.
void ProblemDb_forget_emptied_tail(ProblemDb_ptr self) {
  while (!self->slots.empty() && self->slots.back() == nullptr) self->slots.pop_back();
}

Vector_ptr ProblemDb_get_problems_at_indices(ProblemDb_ptr self, const char* indices, int64_t mask) {
  // Collected first: an error leaves through the error manager, and
  // nothing allocated may be left behind.
  std::vector<Problem_ptr> found;
  const std::string text = indices != nullptr ? indices : "";
  size_t start = 0;
  // The end position itself is let in, so empty text or a trailing separator yields one empty
  // token, which is skipped. After the last token start is size + 1, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find_first_of(",:", start);
    if (end == std::string::npos) end = text.size();
    const std::string token = text.substr(start, end - start);
    start = end + 1;
    if (token.empty()) continue;
    int low = 0;
    int high = 0;
    // The search starts at 1 so that a leading '-' stays part of the number: "-1" is one token,
    // while "2-5" splits into 2 and 5.
    const size_t dash = token.find('-', 1);
    if (dash == std::string::npos) {
      low = high = pdb_read_index(self, token);
    } else {
      low = pdb_read_index(self, token.substr(0, dash));
      high = pdb_read_index(self, token.substr(dash + 1));
      if (high < low) ErrorMgr_rpterr(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self)), "Range error: %d-%d", low, high);
    }
    // The wide counter can step past a high of INT_MAX, where an int would overflow.
    for (long long i = low; i <= high; ++i) {
      if (!ProblemDb_is_index_valid(self, static_cast<int>(i))) {
        ErrorMgr_rpterr(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self)),
                        "Problem index %d is not valid (must be in the range [0,%d])", static_cast<int>(i),
                        ProblemDb_get_size(self) - 1);
      }
      Problem_ptr p = self->slots[i];
      if (p == nullptr) continue;
      if (mask == -1 || (ProblemDb_get_problem_tags(self, p) & mask) != 0) found.push_back(p);
    }
  }
  Vector_ptr result = Vector_create();
  for (Problem_ptr p : found) Vector_push(result, p);
  return result;
}

int64_t ProblemDb_get_problem_tags(ProblemDb_ptr self, Problem_ptr problem) {
  auto it = self->problem_tags.find(problem);
  // Undoes the plus 1 of the stored position. An unbound problem reads as 0, which pdb_matches
  // takes as untagged.
  return it == self->problem_tags.end() ? 0 : self->masks[it->second - 1];
}

void ProblemDb_set_problem_tags(ProblemDb_ptr self, Problem_ptr problem, int64_t mask) {
  // The entry found may be one that a name uses. If "x" is bound to mask 4 and a problem is given
  // mask 4, a later ProblemDb_set_tags of "x" to 8 moves the problem to 8 too.
  int pos = pdb_find_mask(self, mask);
  if (pos < 0) pos = pdb_append_mask(self, mask, nullptr);
  self->problem_tags[problem] = pos + 1;
}

void ProblemDb_add_problem_tags(ProblemDb_ptr self, Problem_ptr problem, int64_t mask) {
  // Moves the problem to another entry instead of editing its current one: tags 1 with mask 4
  // added select the entry for 5, and problems left on 1 are unaffected.
  ProblemDb_set_problem_tags(self, problem, ProblemDb_get_problem_tags(self, problem) | mask);
}

void ProblemDb_remove_problem_tags(ProblemDb_ptr self, Problem_ptr problem, int64_t mask) {
  // Tags 5 without mask 4 leave 1. Clearing the last bit leaves 0, and the problem then matches
  // any mask.
  ProblemDb_set_problem_tags(self, problem, ProblemDb_get_problem_tags(self, problem) & ~mask);
}

int64_t ProblemDb_new_tag(ProblemDb_ptr self) {
  // The tags are bits of an int: after 2^30 the next one would overflow it.
  if (self->next_tag > kLastTag) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self)),
                            "ProblemDB %x: no tag bit left (%d tags handed out)",
                            static_cast<unsigned>(reinterpret_cast<uintptr_t>(self)), 31);
  }
  const int64_t tag = self->next_tag;
  self->next_tag *= 2;
  return tag;
}

int64_t ProblemDb_get_tags(ProblemDb_ptr self, const char* name) {
  string_ptr key = UStringMgr_find_string(self->tag_strings, name);
  auto it = self->tag_names.find(key);
  if (it != self->tag_names.end()) return self->masks[it->second - 1];
  const int64_t tag = ProblemDb_new_tag(self);
  int pos = pdb_find_mask(self, tag);
  // The fresh bit may already be in the table through a mask set directly; the name then joins
  // that entry, whose recorded name stays as it was.
  if (pos < 0) pos = pdb_append_mask(self, tag, key);
  self->tag_names[key] = pos + 1;
  return tag;
}

bool ProblemDb_tag_name_exists(ProblemDb_ptr self, const char* name) {
  return self->tag_names.count(UStringMgr_find_string(self->tag_strings, name)) != 0;
}

int64_t ProblemDb_set_tags(ProblemDb_ptr self, const char* name, int64_t mask) {
  string_ptr key = UStringMgr_find_string(self->tag_strings, name);
  auto it = self->tag_names.find(key);
  if (it != self->tag_names.end()) {
    // Every problem bound to the entry changes tags with it.
    const int64_t old = self->masks[it->second - 1];
    self->masks[it->second - 1] = mask;
    return old;
  }
  int pos = pdb_find_mask(self, mask);
  if (pos < 0) pos = pdb_append_mask(self, mask, key);
  self->tag_names[key] = pos + 1;
  // A known name whose mask was 0 returns 0 as well; ProblemDb_tag_name_exists, asked beforehand,
  // tells the two apart.
  return 0;
}

const char* ProblemDb_tags_to_name(ProblemDb_ptr self, int64_t mask) {
  const int pos = pdb_find_mask(self, mask);
  if (pos < 0 || self->names[pos] == nullptr) return nullptr;
  return UStringMgr_get_string_text(self->names[pos]);
}

void ProblemDb_iter_begin_at(ProblemDb_ptr self, int index, int64_t mask, ProblemDbIter* iter) {
  // Must be set before ProblemDb_iter_next runs below, which reads it.
  iter->mask = mask;
  if (index < 0 || index >= ProblemDb_get_size(self)) {
    iter->index = -1;
    return;
  }
  iter->index = index;
  if (!pdb_matches(self, index, mask)) ProblemDb_iter_next(self, iter);
}

void ProblemDb_iter_begin(ProblemDb_ptr self, int64_t mask, ProblemDbIter* iter) {
  ProblemDb_iter_begin_at(self, 0, mask, iter);
}

void ProblemDb_iter_next(ProblemDb_ptr self, ProblemDbIter* iter) {
  // Without this test an ended iterator would start again at slot 0, since -1 + 1 is 0. The search
  // resumes after the current slot, so the current problem may be removed during a walk.
  if (iter->index < 0) return;
  for (int i = iter->index + 1; i < ProblemDb_get_size(self); ++i) {
    if (pdb_matches(self, i, iter->mask)) {
      iter->index = i;
      return;
    }
  }
  iter->index = -1;
}

bool ProblemDb_iter_is_end(ProblemDb_ptr, const ProblemDbIter* iter) { return iter->index < 0; }

Problem_ptr ProblemDb_iter_get_problem(ProblemDb_ptr self, const ProblemDbIter* iter) {
  return ProblemDb_get_problem_at(self, iter->index);
}

int ProblemDb_count_problems(ProblemDb_ptr self, int64_t mask) {
  int count = 0;
  for (int i = 0; i < ProblemDb_get_size(self); ++i) count += pdb_matches(self, i, mask) ? 1 : 0;
  return count;
}

// ---- Accessors ------------------------------------------------------------------------

void problem_db_accessor_init(ProblemDbAccessor_ptr self, ProblemDb_ptr db, int64_t mask) {
  env_object_init(ENV_OBJECT(self), ENV_OBJ_GET_ENV(db));
  OBJECT(self)->finalize = pda_finalize;
  self->db = db;
  self->mask = mask;
  self->print = problem_db_accessor_print;
}

void problem_db_accessor_deinit(ProblemDbAccessor_ptr self) { env_object_deinit(ENV_OBJECT(self)); }

void problem_db_accessor_print(ProblemDbAccessor_ptr self, OStream_ptr stream, int64_t mask) {
  ProblemDbIter iter;
  // Mask 6 over an accessor mask of 3 iterates with 2. If the masks share no bit, the result is 0
  // and just the untagged problems are printed.
  for (ProblemDb_iter_begin(self->db, mask & self->mask, &iter); !ProblemDb_iter_is_end(self->db, &iter);
       ProblemDb_iter_next(self->db, &iter)) {
    Problem_ptr p = pda_visible(self, iter.index);
    if (p == nullptr) continue;
    OStream_printf(stream, "%03d: ", iter.index);
    Problem_print(p, stream);
    OStream_printf(stream, "\n");
  }
}

ProblemDbAccessor_ptr ProblemDbAccessor_create(ProblemDb_ptr db, int64_t mask) {
  auto* self = static_cast<ProblemDbAccessor_ptr>(MMalloc(sizeof(ProblemDbAccessor_TAG)));
  problem_db_accessor_init(self, db, mask);
  return self;
}

void ProblemDbAccessor_destroy(ProblemDbAccessor_ptr self) { Object_destroy(OBJECT(self), nullptr); }
ProblemDb_ptr ProblemDbAccessor_get_db(ProblemDbAccessor_ptr self) { return self->db; }
int64_t ProblemDbAccessor_get_tags_mask(ProblemDbAccessor_ptr self) { return self->mask; }

int ProblemDbAccessor_add(ProblemDbAccessor_ptr self, Problem_ptr problem) {
  return ProblemDb_add_problem(self->db, problem);
}

int ProblemDbAccessor_clean(ProblemDbAccessor_ptr self) { return ProblemDb_remove_problems(self->db, self->mask); }

int ProblemDbAccessor_count_problems(ProblemDbAccessor_ptr self) {
  return ProblemDb_count_problems(self->db, self->mask);
}

IntVector_ptr ProblemDbAccessor_get_problem_indices(ProblemDbAccessor_ptr self) {
  IntVector_ptr result = IntVector_create();
  ProblemDbIter iter;
  for (ProblemDb_iter_begin(self->db, self->mask, &iter); !ProblemDb_iter_is_end(self->db, &iter);
       ProblemDb_iter_next(self->db, &iter)) {
    IntVector_push(result, iter.index);
  }
  return result;
}

Problem_ptr ProblemDbAccessor_get_problem_at_index(ProblemDbAccessor_ptr self, int index) {
  return pda_visible(self, index);
}

bool ProblemDbAccessor_is_index_valid(ProblemDbAccessor_ptr self, int index) {
  return pda_visible(self, index) != nullptr;
}

bool ProblemDbAccessor_is_iter_valid(ProblemDbAccessor_ptr self, const ProblemDbIter* iter) {
  return pda_visible(self, iter->index) != nullptr;
}

Problem_ptr ProblemDbAccessor_get_problem_at_iter(ProblemDbAccessor_ptr self, const ProblemDbIter* iter) {
  return pda_visible(self, iter->index);
}

Problem_ptr ProblemDbAccessor_get_first_problem(ProblemDbAccessor_ptr self, int* index) {
  for (int i = 0; i < ProblemDb_get_size(self->db); ++i) {
    if (Problem_ptr p = pda_visible(self, i)) {
      if (index != nullptr) *index = i;
      return p;
    }
  }
  if (index != nullptr) *index = -1;
  return nullptr;
}

Problem_ptr ProblemDbAccessor_get_last_problem(ProblemDbAccessor_ptr self, int* index) {
  for (int i = ProblemDb_get_size(self->db) - 1; i >= 0; --i) {
    if (Problem_ptr p = pda_visible(self, i)) {
      if (index != nullptr) *index = i;
      return p;
    }
  }
  if (index != nullptr) *index = -1;
  return nullptr;
}

void ProblemDbAccessor_get_indices_range(ProblemDbAccessor_ptr self, int* first, int* last) {
  // One visible problem at index 4 sets both ends to 4; an empty view sets both to -1.
  ProblemDbAccessor_get_first_problem(self, first);
  ProblemDbAccessor_get_last_problem(self, last);
}

void ProblemDbAccessor_print(ProblemDbAccessor_ptr self, OStream_ptr stream, int64_t mask) {
  self->print(self, stream, mask);
}
