// BiMap: a bijection kept as a forward and an inverse hash_ptr plus two
// NodeLists recording the pairs in the order they were put, with a cache of
// the last pair queried. It checks nothing: each element is put once.
#ifndef TELD_CHECKER_CORE_UTILS_BIMAP_H
#define TELD_CHECKER_CORE_UTILS_BIMAP_H

#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/assoc.h"

typedef struct BiMap_TAG* BiMap_ptr;

// Held by the caller; both positions advance together.
struct BiMapIter {
  ListIter d_iter;
  ListIter c_iter;
};

BiMap_ptr BiMap_create();
void BiMap_destroy(BiMap_ptr map);
void BiMap_put(BiMap_ptr map, void* d, void* c);
void* BiMap_get(BiMap_ptr map, void* d);
void* BiMap_inverse_get(BiMap_ptr map, void* c);
bool BiMap_domain_contains(BiMap_ptr map, void* d);
bool BiMap_codomain_contains(BiMap_ptr map, void* c);
unsigned BiMap_size(BiMap_ptr map);
bool BiMap_is_empty(BiMap_ptr map);
void BiMap_clear(BiMap_ptr map);
void BiMap_gen_iter(BiMap_ptr map, BiMapIter* iter);
bool BiMap_iter_is_end(BiMap_ptr map, BiMapIter* iter);
void BiMap_iter_next(BiMap_ptr map, BiMapIter* iter);
void* BiMap_iter_get_domain_element(BiMap_ptr map, BiMapIter* iter);
void* BiMap_iter_get_codomain_element(BiMap_ptr map, BiMapIter* iter);
NodeList_ptr BiMap_domain(BiMap_ptr map);
NodeList_ptr BiMap_codomain(BiMap_ptr map);
hash_ptr BiMap_map(BiMap_ptr map);
hash_ptr BiMap_inverse_map(BiMap_ptr map);

#define BIMAP_FOREACH(map, iter) \
  for (BiMap_gen_iter((map), &(iter)); !BiMap_iter_is_end((map), &(iter)); BiMap_iter_next((map), &(iter)))

#endif
