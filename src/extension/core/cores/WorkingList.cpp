// The working list of core extraction: a plain list (policies 1 and 2) or
// buckets of nodes by subtree size (policies 3 and 4).
#include "extension/core/cores/WorkingList.h"

#include <algorithm>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

#include "bdd/util.h"
#include "checker/core/utils/fatal.h"

// Holds the candidate nodes in one of two stores chosen by the policy, which is fixed at creation.
// Policies 1 and 2 use the plain list, where the end a node is added to decides the order and
// choosing takes the front. Policies 3 and 4 use buckets ordered by subtree size, with the size of
// each node recorded when it is added so that its bucket can be found again later. A bucket is
// erased as soon as it empties, and choosing relies on this. The nodes themselves are not owned.
struct WorkingList_TAG {
  int policy;
  std::list<Cnode_ptr> items;                   // policies 1 and 2
  std::map<int, std::list<Cnode_ptr>> buckets;  // policies 3 and 4
  std::unordered_map<Cnode_ptr, int> sizes;     // recorded size per node
};

struct WorkingListIter_TAG {
  std::vector<Cnode_ptr> values;  // snapshot in iteration order
  std::size_t at;
};

namespace {

bool working_list_bucketed(const WorkingList_ptr self) {
  switch (self->policy) {
    case 1:
    case 2:
      return false;
    case 3:
    case 4:
      return true;
    default:
      error_unreachable_code_msg("Invalid picking policy\n");
  }
}

// Searches by the recorded size rather than the node's present one, since the tree under it may
// have been changed after it was added.
bool working_list_bucket_remove(WorkingList_ptr self, Cnode_ptr node) {
  auto size = self->sizes.find(node);
  if (size == self->sizes.end()) return false;
  auto bucket = self->buckets.find(size->second);
  if (bucket == self->buckets.end()) return false;
  auto it = std::find(bucket->second.begin(), bucket->second.end(), node);
  if (it == bucket->second.end()) return false;
  bucket->second.erase(it);
  // An empty bucket left behind would be picked by choose, which takes the front of a bucket
  // without a test.
  if (bucket->second.empty()) self->buckets.erase(bucket);
  // A node may have been added more than once: its size stays recorded
  // while an occurrence is left.
  bool left = false;
  // Looked up afresh because the bucket's iterator is invalid if the bucket was just erased.
  auto again = self->buckets.find(size->second);
  if (again != self->buckets.end()) {
    left = std::find(again->second.begin(), again->second.end(), node) != again->second.end();
  }
  if (!left) self->sizes.erase(size);
  return true;
}

}  // namespace

WorkingList_ptr WorkingList_create(int policy) {
  if (policy < 1 || policy > 4) error_unreachable_code_msg("Invalid picking policy\n");
  auto* self = new WorkingList_TAG();
  self->policy = policy;
  return self;
}

void WorkingList_destroy(WorkingList_ptr self) { delete self; }

void WorkingList_add(WorkingList_ptr self, Cnode_ptr node) {
  if (!working_list_bucketed(self)) {
    // Choosing pops the front in both cases: after adding a, b, c, policy 1 gives c first and
    // policy 2 gives a.
    if (self->policy == 1) {
      self->items.push_front(node);
    } else {
      self->items.push_back(node);
    }
    return;
  }
  const int size = Cnode_get_size(node);
  self->sizes[node] = size;
  self->buckets[size].push_back(node);
}

bool WorkingList_remove(WorkingList_ptr self, Cnode_ptr node) {
  if (working_list_bucketed(self)) return working_list_bucket_remove(self, node);
  auto it = std::find(self->items.begin(), self->items.end(), node);
  if (it == self->items.end()) return false;
  self->items.erase(it);
  return true;
}

Cnode_ptr WorkingList_choose(WorkingList_ptr self) {
  if (!working_list_bucketed(self)) {
    if (self->items.empty()) return nullptr;
    Cnode_ptr n = self->items.front();
    self->items.pop_front();
    return n;
  }
  if (self->buckets.empty()) return nullptr;
  // The map is sorted by size, so with buckets 1, 3 and 7 policy 3 takes from 1 and policy 4 from
  // 7. The emptiness test above must come first, as an empty map has no last element to step back
  // to.
  auto bucket = self->policy == 3 ? self->buckets.begin() : std::prev(self->buckets.end());
  // Copied out before the removal, which may erase the bucket it is read from.
  Cnode_ptr n = bucket->second.front();
  working_list_bucket_remove(self, n);
  return n;
}

bool WorkingList_is_empty(const WorkingList_ptr self) { return WorkingList_get_size(self) == 0; }

// A node added twice counts twice.
int WorkingList_get_size(const WorkingList_ptr self) {
  if (!working_list_bucketed(self)) return static_cast<int>(self->items.size());
  std::size_t n = 0;
  for (const auto& bucket : self->buckets) n += bucket.second.size();
  return static_cast<int>(n);
}

bool WorkingList_replace(WorkingList_ptr self, Cnode_ptr old_node, Cnode_ptr new_node) {
  if (!working_list_bucketed(self)) {
    auto it = std::find(self->items.begin(), self->items.end(), old_node);
    if (it == self->items.end()) return false;
    *it = new_node;
    return true;
  }
  auto size = self->sizes.find(old_node);
  if (size == self->sizes.end()) return false;
  // With equal sizes the new node keeps the old one's position in the bucket, and so its turn
  // among nodes of that size.
  if (size->second == Cnode_get_size(new_node)) {
    auto& bucket = self->buckets[size->second];
    auto it = std::find(bucket.begin(), bucket.end(), old_node);
    if (it == bucket.end()) return false;
    // Saved now because erasing the old node's record below invalidates the iterator.
    const int recorded = size->second;
    *it = new_node;
    // The old node's record must stay while another occurrence of it is in the bucket.
    if (std::find(bucket.begin(), bucket.end(), old_node) == bucket.end()) self->sizes.erase(old_node);
    self->sizes[new_node] = recorded;
    return true;
  }
  // A different size means a different bucket: replacing a node of size 5 by one of size 1 appends
  // it to bucket 1. The result is then false although new_node is on the list, so false does not
  // prove that old_node was absent.
  working_list_bucket_remove(self, old_node);
  WorkingList_add(self, new_node);
  return false;
}

int WorkingList_replace_all(WorkingList_ptr self, hash_ptr replacements) {
  int count = 0;
  if (!working_list_bucketed(self)) {
    for (auto& item : self->items) {
      // Each element is looked up once and its replacement is not looked up again: with a -> b and
      // b -> c, an element a ends as b.
      auto* replacement = static_cast<Cnode_ptr>(find_assoc(replacements, item));
      if (replacement == nullptr) continue;
      item = replacement;
      ++count;
    }
    return count;
  }
  // The callback captures nothing, so the list and the counter reach it through the argument
  // pointer.
  struct Pass {
    WorkingList_ptr list;
    int* count;
  } pass{self, &count};
  assoc_foreach(
      replacements,
      [](void* key, void* value, void* arg) -> assoc_retval {
        auto* p = static_cast<Pass*>(arg);
        // Nodes moved to another bucket are replaced too but not counted, since replace returns
        // false for them.
        if (WorkingList_replace(p->list, static_cast<Cnode_ptr>(key), static_cast<Cnode_ptr>(value))) {
          ++*p->count;
        }
        return ASSOC_CONTINUE;
      },
      &pass);
  return count;
}

// Copies the node pointers, so the list may be changed during the walk without disturbing it.
// Under policy 4 this order, smallest first, is not the order of choosing.
WorkingListIter_ptr WorkingList_iter_create(WorkingList_ptr self) {
  auto* iter = new WorkingListIter_TAG{{}, 0};
  if (!working_list_bucketed(self)) {
    iter->values.assign(self->items.begin(), self->items.end());
  } else {
    for (const auto& bucket : self->buckets) {
      iter->values.insert(iter->values.end(), bucket.second.begin(), bucket.second.end());
    }
  }
  return iter;
}

void WorkingList_iter_next(WorkingListIter_ptr iter) {
  if (iter->at < iter->values.size()) ++iter->at;
}
bool WorkingList_iter_is_valid(const WorkingListIter_ptr iter) { return iter->at < iter->values.size(); }
// The index is not checked, so call this only while the iterator is valid.
Cnode_ptr WorkingList_iter_get_value(const WorkingListIter_ptr iter) { return iter->values[iter->at]; }
void WorkingList_iter_destroy(WorkingListIter_ptr iter) { delete iter; }

void WorkingList_print(WorkingList_ptr self, std::FILE* out) {
  std::fprintf(out, "=> Working List (size: %d) <=\n", WorkingList_get_size(self));
  WorkingListIter_ptr iter = WorkingList_iter_create(self);
  for (int i = 1; WorkingList_iter_is_valid(iter); WorkingList_iter_next(iter), ++i) {
    std::fprintf(out, "\t%d => ", i);
    Cnode_print(WorkingList_iter_get_value(iter), out);
    std::fprintf(out, "\n");
  }
  WorkingList_iter_destroy(iter);
  std::fprintf(out, "=> End of Working List <=\n\n");
}
