// The eigen system record, its classification and iteration.
#include "hybrid/core/utils/BrelanEigenSystem.h"

#include <cstdint>

#include "bdd/st.h"
#include "bdd/util.h"
#include "kit/Assert.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Olist.h"
#include "hybrid/core/utils/brelan_utils.h"

struct BrelanEigenSystem_TAG {
  StHashTable* table;  // eigenvalue (Pair of expressions) -> Olist of eigenvectors, both owned
  int n;               // the dimension of the matrix and of every eigenvector
  node_ptr** matrix;   // the dynamics matrix, not owned
  MarvoEnv_ptr env;    // the environment of the matrix's expressions
  ZoltEnc_ptr enc;     // the encoder that decides zero tests, not owned
};

struct BrelanEigenpair_TAG {
  StGenerator* gen;     // over the table, released when the walk ends
  Pair_ptr eigenvalue;  // the current entry's key
  Olist_ptr vectors;    // the current entry's list
  Oiter at;             // the current eigenvector in that list
  bool valid;           // false once the walk has ended
};

namespace {

// The low 32 bits of a pointer as a signed integer.
int low32(const void* p) { return static_cast<int>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p))); }

int eigenvalue_hash(const void* key, int buckets) {
  const auto* pair = static_cast<const Pair_TAG*>(key);
  const long long sum =
      static_cast<long long>(low32(Pair_get_first(pair)) % 65535) + low32(Pair_get_second(pair)) % 65535;
  long long h = sum % buckets;
  if (h < 0) h += buckets;
  return static_cast<int>(h);
}

int eigenvalue_compare(const void* a, const void* b) {
  if (a == b) return 0;
  const auto* x = static_cast<const Pair_TAG*>(a);
  const auto* y = static_cast<const Pair_TAG*>(b);
  if (Pair_get_first(x) == Pair_get_first(y) && Pair_get_second(x) == Pair_get_second(y)) return 0;
  return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b) ? -1 : 1;
}

bool eigen_system_is_zero(ZoltEnc_ptr enc, void* e) {
  return brelan_utils_compare_node_num_zero(enc, static_cast<node_ptr>(e)) == 0;
}

// Moves the iterator to the first vector of the next table entry; an entry
// with an empty list ends the walk.
void advance_entry(BrelanEigenpair_ptr iter) {
  void* key = nullptr;
  void* value = nullptr;
  if (iter->valid && st_gen(iter->gen, &key, &value)) {
    iter->eigenvalue = static_cast<Pair_ptr>(key);
    iter->vectors = static_cast<Olist_ptr>(value);
    iter->at = Olist_first(iter->vectors);
    if (!Oiter_is_end(iter->at)) return;
  }
  if (iter->valid) st_free_gen(iter->gen);
  iter->gen = nullptr;
  iter->valid = false;
}

}  // namespace

BrelanEigenSystem_ptr brelan_eigen_system_alloc(MarvoEnv_ptr env, ZoltEnc_ptr encoder, node_ptr** matrix, int n) {
  auto* self = static_cast<BrelanEigenSystem_ptr>(MMalloc(sizeof(BrelanEigenSystem_TAG)));
  self->table = st_init_table(eigenvalue_compare, eigenvalue_hash);
  self->n = n;
  self->matrix = matrix;
  self->env = env;
  self->enc = encoder;
  return self;
}

BrelanEigenSystem_ptr BrelanEigenSystem_create(MarvoEnv_ptr env, ZoltEnc_ptr encoder, node_ptr** matrix, int n,
                                               bool numerically_sound) {
  static_cast<void>(numerically_sound);
  BrelanEigenSystem_ptr self = brelan_eigen_system_alloc(env, encoder, matrix, n);
  // No eigen solver is linked: release the record before the report leaves.
  BrelanEigenSystem_destroy(self);
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env),
                          "Cannot compute the eigensystem without linking the LAPACK library!\n");
}

void BrelanEigenSystem_destroy(BrelanEigenSystem_ptr self) {
  if (self == nullptr) return;
  StGenerator* gen = nullptr;
  void* key = nullptr;
  void* value = nullptr;
  st_foreach_item(self->table, gen, &key, &value) {
    auto* vectors = static_cast<Olist_ptr>(value);
    for (Pair_ptr vector : Olist_range<Pair_ptr>(vectors)) {
      MMfree(Pair_get_first(vector));
      MMfree(Pair_get_second(vector));
      Pair_destroy(vector);
    }
    Olist_destroy(vectors);
    Pair_destroy(static_cast<Pair_ptr>(key));
  }
  st_free_table(self->table);
  MMfree(self);
}

int BrelanEigenSystem_get_type(BrelanEigenSystem_ptr self, Pair_ptr eigenvalue, Pair_ptr eigenvector) {
  if (eigen_system_is_zero(self->enc, Pair_get_first(eigenvalue)) &&
      eigen_system_is_zero(self->enc, Pair_get_second(eigenvalue)))
    return 0;
  if (!eigen_system_is_zero(self->enc, Pair_get_second(eigenvalue))) return 2;
  auto* imaginary = static_cast<node_ptr*>(Pair_get_second(eigenvector));
  for (int i = 0; i < self->n; ++i) {
    if (!eigen_system_is_zero(self->enc, imaginary[i])) return 2;
  }
  return 1;
}

BrelanEigenpair_ptr BrelanEigenSystem_get_first(BrelanEigenSystem_ptr self) {
  auto* iter = static_cast<BrelanEigenpair_ptr>(MMalloc(sizeof(BrelanEigenpair_TAG)));
  iter->gen = st_init_gen(self->table);
  iter->eigenvalue = nullptr;
  iter->vectors = nullptr;
  iter->at = Oiter{};
  iter->valid = true;
  advance_entry(iter);
  return iter;
}

bool BrelanEigenpair_is_end(BrelanEigenpair_ptr iter) { return !iter->valid; }

void BrelanEigenpair_next(BrelanEigenpair_ptr iter) {
  if (!iter->valid) return;
  iter->at = Oiter_next(iter->at);
  if (Oiter_is_end(iter->at)) advance_entry(iter);
}

void BrelanEigenpair_elements(BrelanEigenpair_ptr iter, Pair_ptr* eigenvalue, Pair_ptr* eigenvector) {
  TELD_ASSERT(iter->valid);
  *eigenvalue = iter->eigenvalue;
  *eigenvector = static_cast<Pair_ptr>(Oiter_element(iter->at));
}

void BrelanEigenpair_destroy(BrelanEigenpair_ptr iter) {
  if (iter == nullptr) return;
  if (iter->valid) st_free_gen(iter->gen);
  MMfree(iter);
}
