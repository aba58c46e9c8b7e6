/*
 * Keeps pairs of pointers that can be looked up from either side, using one hash table per
 * direction. Two parallel lists record the same pairs in insertion order, and iteration walks them
 * in lockstep. Both lookups share a one-pair cache, which putting and clearing also update.
 */
#include "checker/core/utils/BiMap.h"

#include <cstdlib>

#include "bdd/util.h"

struct BiMap_TAG {
  hash_ptr map;          // domain -> codomain
  hash_ptr inverse_map;  // codomain -> domain
  NodeList_ptr domain;
  NodeList_ptr codomain;
  // Lookups write these fields, so even a query modifies the map.
  void* last_d;  // cached pair of the last put or query
  void* last_c;
};

namespace {

// Sets every field, as the record comes from raw allocation; it also empties the cache, so no pair
// survives a clear.
void init_contents(BiMap_ptr map) {
  map->map = new_assoc();
  map->inverse_map = new_assoc();
  map->domain = NodeList_create();
  map->codomain = NodeList_create();
  map->last_d = nullptr;
  map->last_c = nullptr;
}

void free_contents(BiMap_ptr map) {
  free_assoc(map->map);
  free_assoc(map->inverse_map);
  NodeList_destroy(map->domain);
  NodeList_destroy(map->codomain);
}

}  // namespace

BiMap_ptr BiMap_create() {
  BiMap_ptr map = static_cast<BiMap_ptr>(MMalloc(sizeof(BiMap_TAG)));
  init_contents(map);
  return map;
}

void BiMap_destroy(BiMap_ptr map) {
  free_contents(map);
  std::free(map);
}

// Expects a d and a c that are both new: the lists are appended to without looking for an earlier
// entry.
void BiMap_put(BiMap_ptr map, void* d, void* c) {
  insert_assoc(map->map, d, c);
  insert_assoc(map->inverse_map, c, d);
  NodeList_append(map->domain, d);
  NodeList_append(map->codomain, c);
  // Needed for correctness too: a failed lookup of d caches null, which would otherwise still be
  // returned after this put.
  map->last_d = d;
  map->last_c = c;
}

void* BiMap_get(BiMap_ptr map, void* d) {
  if (d != map->last_d) {
    map->last_d = d;
    map->last_c = find_assoc(map->map, d);
  }
  return map->last_c;
}

void* BiMap_inverse_get(BiMap_ptr map, void* c) {
  if (c != map->last_c) {
    map->last_c = c;
    map->last_d = find_assoc(map->inverse_map, c);
  }
  return map->last_d;
}

// A null partner counts as absent. The lookup fills the cache, so a following get of the same key
// needs no second search.
bool BiMap_domain_contains(BiMap_ptr map, void* d) { return BiMap_get(map, d) != nullptr; }

bool BiMap_codomain_contains(BiMap_ptr map, void* c) { return BiMap_inverse_get(map, c) != nullptr; }

unsigned BiMap_size(BiMap_ptr map) { return static_cast<unsigned>(st_count(map->inverse_map)); }

bool BiMap_is_empty(BiMap_ptr map) { return BiMap_size(map) == 0; }

// Lists, tables and iterators obtained earlier become invalid, because the containers are
// replaced.
void BiMap_clear(BiMap_ptr map) {
  free_contents(map);
  init_contents(map);
}

void BiMap_gen_iter(BiMap_ptr map, BiMapIter* iter) {
  iter->d_iter = NodeList_get_first_iter(map->domain);
  iter->c_iter = NodeList_get_first_iter(map->codomain);
}

// Checking one list is enough, since each put appends to both.
bool BiMap_iter_is_end(BiMap_ptr, BiMapIter* iter) { return ListIter_is_end(iter->d_iter); }

void BiMap_iter_next(BiMap_ptr, BiMapIter* iter) {
  iter->d_iter = ListIter_get_next(iter->d_iter);
  iter->c_iter = ListIter_get_next(iter->c_iter);
}

void* BiMap_iter_get_domain_element(BiMap_ptr map, BiMapIter* iter) {
  return NodeList_get_elem_at(map->domain, iter->d_iter);
}

void* BiMap_iter_get_codomain_element(BiMap_ptr map, BiMapIter* iter) {
  return NodeList_get_elem_at(map->codomain, iter->c_iter);
}

// This and the three getters below hand out the map's own containers, which the caller must not
// destroy.
NodeList_ptr BiMap_domain(BiMap_ptr map) { return map->domain; }

NodeList_ptr BiMap_codomain(BiMap_ptr map) { return map->codomain; }

hash_ptr BiMap_map(BiMap_ptr map) { return map->map; }

hash_ptr BiMap_inverse_map(BiMap_ptr map) { return map->inverse_map; }
