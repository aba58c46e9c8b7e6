// The problem database and its accessors.
#include "checker/core/prob/ProblemDb.h"

#include <unordered_map>
#include <vector>

#include "checker/core/prob/Problem_private.h"
#include "checker/core/utils/ErrorMgr.h"

struct ProblemDb_TAG {
  MarvoEnv_ptr env;
  std::vector<Problem_ptr> slots;
  std::unordered_map<Problem_ptr, int64_t> tags;
};

struct ProblemDbAccessor_TAG {
  ProblemDb_ptr db;
  int64_t mask;
};

namespace {

bool problem_db_matches(ProblemDb_ptr self, int index, int64_t mask) {
  Problem_ptr p = self->slots[index];
  if (p == nullptr) return false;
  const int64_t tags = ProblemDb_get_problem_tags(self, p);
  return tags == 0 || (tags & mask) != 0;
}

void problem_db_release(ProblemDb_ptr self, int index) {
  Problem_ptr p = self->slots[index];
  self->slots[index] = nullptr;
  self->tags.erase(p);
  problem_owner_dec(p);
  Problem_destroy(p);
}

}  // namespace

ProblemDb_ptr ProblemDb_create(MarvoEnv_ptr env) { return new ProblemDb_TAG{env, {}, {}}; }

void ProblemDb_destroy(ProblemDb_ptr self) {
  for (int i = 0; i < static_cast<int>(self->slots.size()); ++i) {
    if (self->slots[i] != nullptr) problem_db_release(self, i);
  }
  delete self;
}

int ProblemDb_get_size(ProblemDb_ptr self) { return static_cast<int>(self->slots.size()); }

int ProblemDb_add_problem(ProblemDb_ptr self, Problem_ptr problem) {
  problem_owner_inc(problem);
  self->slots.push_back(problem);
  return ProblemDb_get_size(self) - 1;
}

bool ProblemDb_is_index_valid(ProblemDb_ptr self, int index) { return 0 <= index && index < ProblemDb_get_size(self); }

Problem_ptr ProblemDb_get_problem_at(ProblemDb_ptr self, int index) {
  if (!ProblemDb_is_index_valid(self, index)) {
    ErrorMgr_rpterr(ERROR_MGR(MarvoEnv_get_value(self->env, ENV_ERROR_MANAGER)), "ProblemDB %x: invalid problem index %d",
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
  if (index >= 0) problem_db_release(self, index);
  return index;
}

int ProblemDb_remove_problems(ProblemDb_ptr self, int64_t mask) {
  int removed = 0;
  for (int i = 0; i < ProblemDb_get_size(self); ++i) {
    Problem_ptr p = self->slots[i];
    if (p == nullptr) continue;
    if (mask == -1 || (ProblemDb_get_problem_tags(self, p) & mask) != 0) {
      problem_db_release(self, i);
      ++removed;
    }
  }
  return removed;
}

int64_t ProblemDb_get_problem_tags(ProblemDb_ptr self, Problem_ptr problem) {
  auto it = self->tags.find(problem);
  return it == self->tags.end() ? 0 : it->second;
}

void ProblemDb_set_problem_tags(ProblemDb_ptr self, Problem_ptr problem, int64_t mask) { self->tags[problem] = mask; }

int ProblemDb_count_problems(ProblemDb_ptr self, int64_t mask) {
  int count = 0;
  for (int i = 0; i < ProblemDb_get_size(self); ++i) count += problem_db_matches(self, i, mask) ? 1 : 0;
  return count;
}

ProblemDbAccessor_ptr ProblemDbAccessor_create(ProblemDb_ptr db, int64_t mask) {
  return new ProblemDbAccessor_TAG{db, mask};
}

void ProblemDbAccessor_destroy(ProblemDbAccessor_ptr self) { delete self; }
ProblemDb_ptr ProblemDbAccessor_get_db(ProblemDbAccessor_ptr self) { return self->db; }
int64_t ProblemDbAccessor_get_tags_mask(ProblemDbAccessor_ptr self) { return self->mask; }

int ProblemDbAccessor_add(ProblemDbAccessor_ptr self, Problem_ptr problem) {
  return ProblemDb_add_problem(self->db, problem);
}

int ProblemDbAccessor_clean(ProblemDbAccessor_ptr self) { return ProblemDb_remove_problems(self->db, self->mask); }

int ProblemDbAccessor_count_problems(ProblemDbAccessor_ptr self) {
  return ProblemDb_count_problems(self->db, self->mask);
}

Problem_ptr ProblemDbAccessor_get_problem_at_index(ProblemDbAccessor_ptr self, int index) {
  if (!ProblemDb_is_index_valid(self->db, index) || !problem_db_matches(self->db, index, self->mask)) return nullptr;
  return self->db->slots[index];
}

bool ProblemDbAccessor_is_index_valid(ProblemDbAccessor_ptr self, int index) {
  return ProblemDbAccessor_get_problem_at_index(self, index) != nullptr;
}
