// The polarity map: for every literal name, its positive and negative
// occurrences in a formula tree.
#include "extension/core/cores/PolarityMap.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

// Files each literal occurrence under its name by the polarity the node reports. A hash map finds
// the pair of lists, and a vector of the same names fixes the iteration order; both change
// together whenever an entry is made or dropped. Names are compared as pointers, so occurrences
// share an entry only when they share the string_ptr. The map owns the pairs and lists, which are
// destroyed as they empty, so an entry holds at least one list between calls. Iterators walk a
// copied list of names but look the pairs up in the live map.
struct PolarityMap_TAG {
  // Names in the order they were first added: the iteration order.
  std::vector<string_ptr> order;
  std::unordered_map<string_ptr, Pair_ptr> entries;
};

struct PolarityMapIter_TAG {
  PolarityMap_ptr map;
  NodeMgr_ptr nodes;
  node_ptr keys;  // remaining cells of the snapshot
};

namespace {

// Destroys the lists and the pair, so pointers handed out earlier for this name dangle afterwards.
// An unknown name changes nothing.
void polarity_map_drop_entry(PolarityMap_ptr self, string_ptr name) {
  auto it = self->entries.find(name);
  if (it == self->entries.end()) return;
  Pair_ptr sets = it->second;
  if (auto* pos = static_cast<Olist_ptr>(Pair_get_first(sets))) Olist_destroy(pos);
  if (auto* neg = static_cast<Olist_ptr>(Pair_get_second(sets))) Olist_destroy(neg);
  Pair_destroy(sets);
  self->entries.erase(it);
  self->order.erase(std::find(self->order.begin(), self->order.end(), name));
}

void polarity_map_append(Pair_ptr sets, bool positive, Cnode_ptr node) {
  auto* list = static_cast<Olist_ptr>(positive ? Pair_get_first(sets) : Pair_get_second(sets));
  if (list == nullptr) {
    list = Olist_create();
    if (positive) {
      Pair_set_first(sets, list);
    } else {
      Pair_set_second(sets, list);
    }
  }
  Olist_append(list, node);
}

// Removes node's first occurrence; an emptied list is destroyed.
void polarity_map_remove_from(Pair_ptr sets, bool positive, Cnode_ptr node) {
  auto* list = static_cast<Olist_ptr>(positive ? Pair_get_first(sets) : Pair_get_second(sets));
  // Only a removal that leaves the list empty goes on to destroy it; a missing list, an absent
  // node or remaining members end here.
  if (list == nullptr || !Olist_remove(list, node) || !Olist_is_empty(list)) return;
  Olist_destroy(list);
  if (positive) {
    Pair_set_first(sets, nullptr);
  } else {
    Pair_set_second(sets, nullptr);
  }
}

}  // namespace

PolarityMap_ptr PolarityMap_create() { return new PolarityMap_TAG(); }

void PolarityMap_destroy(PolarityMap_ptr self) {
  while (!self->order.empty()) polarity_map_drop_entry(self, self->order.back());
  delete self;
}

void PolarityMap_add(PolarityMap_ptr self, Cnode_ptr node) {
  string_ptr name = Cnode_get_value(node);
  auto it = self->entries.find(name);
  if (it == self->entries.end()) {
    it = self->entries.emplace(name, Pair_create(nullptr, nullptr)).first;
    self->order.push_back(name);
  }
  const int polarity = Cnode_get_polarity(node);
  // Testing for "not the opposite" sends a node of both polarities through both lines. Nothing
  // checks for duplicates: a node added twice is listed twice and needs two removals.
  if (polarity != CNODE_POLARITY_NEGATIVE) polarity_map_append(it->second, true, node);
  if (polarity != CNODE_POLARITY_POSITIVE) polarity_map_append(it->second, false, node);
}

void PolarityMap_remove(PolarityMap_ptr self, Cnode_ptr node) {
  string_ptr name = Cnode_get_value(node);
  auto it = self->entries.find(name);
  if (it == self->entries.end()) return;
  // Both lists are tried whatever the node's polarity is now, so an occurrence is found even if
  // the polarity changed after it was added.
  polarity_map_remove_from(it->second, true, node);
  polarity_map_remove_from(it->second, false, node);
  if (Pair_get_first(it->second) == nullptr && Pair_get_second(it->second) == nullptr) {
    polarity_map_drop_entry(self, name);
  }
}

void PolarityMap_key_remove_all(PolarityMap_ptr self, string_ptr name) { polarity_map_drop_entry(self, name); }

void PolarityMap_remove_all(PolarityMap_ptr self, Cnode_ptr node) {
  polarity_map_drop_entry(self, Cnode_get_value(node));
}

Pair_ptr PolarityMap_get_polarity_sets(PolarityMap_ptr self, Cnode_ptr node) {
  auto it = self->entries.find(Cnode_get_value(node));
  return it == self->entries.end() ? nullptr : it->second;
}

Olist_ptr PolarityMap_get_positive_set(PolarityMap_ptr self, Cnode_ptr node) {
  Pair_ptr sets = PolarityMap_get_polarity_sets(self, node);
  return sets == nullptr ? nullptr : static_cast<Olist_ptr>(Pair_get_first(sets));
}

Olist_ptr PolarityMap_get_negative_set(PolarityMap_ptr self, Cnode_ptr node) {
  Pair_ptr sets = PolarityMap_get_polarity_sets(self, node);
  return sets == nullptr ? nullptr : static_cast<Olist_ptr>(Pair_get_second(sets));
}

PolarityMapIter_ptr PolarityMap_iter_create(PolarityMap_ptr self, NodeMgr_ptr nodes) {
  auto* iter = new PolarityMapIter_TAG{self, nodes, Nil};
  // Cons puts each name in front, so walking backwards restores the order: for a, b, c the cells
  // are made c, b, a and read a, b, c.
  for (auto it = self->order.rbegin(); it != self->order.rend(); ++it) {
    iter->keys = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(*it), iter->keys);
  }
  return iter;
}

void PolarityMap_iter_next(PolarityMapIter_ptr iter) {
  if (iter->keys == Nil) return;
  node_ptr cell = iter->keys;
  // The tail must be read before the cell goes back to the manager that made it.
  iter->keys = cdr(cell);
  NodeMgr_free_node(iter->nodes, cell);
}

bool PolarityMap_iter_is_valid(const PolarityMapIter_ptr iter) { return iter->keys != Nil; }

string_ptr PolarityMap_iter_get_key(const PolarityMapIter_ptr iter) {
  return reinterpret_cast<string_ptr>(car(iter->keys));
}

Pair_ptr PolarityMap_iter_get_sets(const PolarityMapIter_ptr iter) {
  // A name dropped since the snapshot was taken is still visited, but yields null here.
  auto it = iter->map->entries.find(PolarityMap_iter_get_key(iter));
  return it == iter->map->entries.end() ? nullptr : it->second;
}

// Frees the cells not yet visited, so a loop may stop early.
void PolarityMap_iter_destroy(PolarityMapIter_ptr iter) {
  while (iter->keys != Nil) PolarityMap_iter_next(iter);
  delete iter;
}
