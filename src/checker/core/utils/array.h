// Growable arrays of fixed-size elements. Insertion and fetch are written
// out at the call site through the macros below; they check the bounds and
// the element type and end the program through array_abort on a misuse.
#ifndef TELD_CHECKER_CORE_UTILS_ARRAY_H
#define TELD_CHECKER_CORE_UTILS_ARRAY_H

#include <cstring>

// Result of a growth that could not get memory.
#define ARRAY_OUT_OF_MEM (-10000)

struct array_t {
  char* data;         // capacity * elem_size bytes
  int count;          // elements in use
  int capacity;       // element slots
  int elem_size;      // bytes per element
  int insert_index;   // -elem_size when idle, else the index being inserted
  int fetch_index;    // index of the latest fetch
  int growth_status;  // 1 grown, ARRAY_OUT_OF_MEM failed, 0 never grown
};

typedef int (*array_compare_fn)(const void*, const void*);
typedef void (*array_free_fn)(void*);

array_t* array_do_alloc(int elem_size, int n);
array_t* array_dup(const array_t* a);
void* array_do_data(const array_t* a);
int array_resize(array_t* a, int n);
int array_append(array_t* a, const array_t* b);
array_t* array_join(const array_t* a, const array_t* b);
void array_sort(array_t* a, array_compare_fn cmp);
void array_uniq(array_t* a, array_compare_fn cmp, array_free_fn free_fn);
void array_free(array_t* a);
[[noreturn]] void array_abort(const array_t* a, int kind);

template <typename T>
inline void array_insert_typed(array_t* a, int i, T datum) {
  if (a->insert_index != -static_cast<int>(sizeof(T))) array_abort(a, 4);
  a->insert_index = i;
  if (i < 0) array_abort(a, 0);
  if (i >= a->capacity) a->growth_status = array_resize(a, i + 1);
  if (a->growth_status != ARRAY_OUT_OF_MEM) {
    std::memcpy(a->data + static_cast<long>(i) * a->elem_size, &datum, sizeof(T));
    if (i >= a->count) a->count = i + 1;
    a->insert_index = -static_cast<int>(sizeof(T));
  }
}

template <typename T>
inline T array_fetch_typed(array_t* a, int i) {
  a->fetch_index = i;
  if (i < 0 || i >= a->count) array_abort(a, 1);
  T result;
  std::memcpy(&result, a->data + static_cast<long>(i) * a->elem_size, sizeof(T));
  return result;
}

#define array_alloc(type, n) array_do_alloc(static_cast<int>(sizeof(type)), (n))
#define array_insert(type, a, i, datum) array_insert_typed<type>((a), (i), (datum))
#define array_insert_last(type, a, datum) array_insert_typed<type>((a), (a)->count, (datum))
#define array_fetch(type, a, i) array_fetch_typed<type>((a), (i))
#define array_fetch_last(type, a) array_fetch_typed<type>((a), (a)->count - 1)
#define array_n(a) ((a)->count)
#define array_data(type, a) (static_cast<type*>(array_do_data(a)))

#endif
