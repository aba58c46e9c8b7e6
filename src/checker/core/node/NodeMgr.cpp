// The node manager: record chunks, the hash-consing table and fresh nodes.
#include "checker/core/node/node.h"
#include "checker/core/node/node_private.h"
#include "checker/core/node/NodePrefetch.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "bdd/util.h"
#include "checker/core/utils/EnvObject_private.h"
#include "kit/HugePages.h"
#include "kit/StackRoom.h"

namespace {

// Chunks of 1,023 slots of 40 bytes; the first slot links the chunks.
constexpr std::size_t kChunkSlots = 1023;
constexpr std::size_t kChunkBytes = kChunkSlots * sizeof(node_rec);
static_assert(kChunkBytes == 40920, "node chunks are 40,920 bytes");
// Slabs of 2 MB once the chunks hold this many bytes.
constexpr std::size_t kSlabBytes = teld::kHugePageBytes;
constexpr std::size_t kSlabFrom = std::size_t(16) << 20;

constexpr unsigned kPrimeCount = 17;
constexpr uint32_t node_primes[kPrimeCount] = {49157u,     98317u,     196613u,    393241u,     786433u,    1572869u,
                                               3145739u,   6291469u,   12582917u,  25165843u,   50331653u,  100663319u,
                                               201326611u, 402653189u, 805306457u, 1610612741u, 3221225081u};

constexpr double kMaxLoad = 0.85;

inline uint32_t node_hash(int kind, node_ptr left, node_ptr right) {
  uint32_t l = (uint32_t)(uintptr_t)left;
  uint32_t r = (uint32_t)(uintptr_t)right;
  return 4u * l + 2u * r + (uint32_t)kind + 31u;
}

// h mod d without a division, exact for every 32-bit h and d (Lemire's
// direct remainder: magic = floor((2^64 - 1) / d) + 1). A division costs
// more than the rest of a lookup that hits the head of its chain.
inline uint64_t mod_magic(uint32_t d) { return UINT64_C(0xFFFFFFFFFFFFFFFF) / d + 1; }
inline uint32_t fast_mod(uint32_t h, uint64_t magic, uint32_t d) {
  return (uint32_t)(((unsigned __int128)(magic * h) * d) >> 64);
}

node_ptr* alloc_buckets(uint32_t size) {
  // Bucket arrays reach hundreds of megabytes and are read at random.
  node_ptr* b = (node_ptr*)teld::alloc_large(sizeof(node_ptr) * size);
  if (b == nullptr) return nullptr;
  std::memset(b, 0, sizeof(node_ptr) * size);
  return b;
}

}  // namespace

struct NodeMgr_TAG {
  EnvObject_TAG parent;
  uint64_t allocated;
  uint64_t hashed;
  uint64_t memory;
  node_ptr* buckets;
  node_ptr chunks;
  // The released records, the last released first.
  node_ptr free_list;
  // The slots of the newest chunk not handed out yet, in address order: a
  // slot is first written when it is taken, so that making a slab of 2 MB
  // is no pass over its fifty thousand records (each a page's first touch).
  node_ptr unused;
  node_ptr unused_end;
  uint32_t size;
  uint8_t prime_index;
  // Set once a reservation announced records past kSlabFrom: the chunks
  // are slabs from then on, so that a large model's records take huge
  // pages from the first (the memory of 4 KB pages costs several times as
  // much to fault in).
  bool slabs;
  // Interned node arrays (see NodeMgr_intern_block), made on first use.
  std::set<std::vector<node_ptr>>* blocks;
  // Derived from size and prime index: the divisor-free modulus, and the
  // first count of hashed nodes whose load passes kMaxLoad (no further
  // growth once the prime table is used up).
  uint64_t magic;
  uint64_t grow_at;
};

static void node_mgr_set_size(NodeMgr_ptr self, uint32_t size) {
  self->size = size;
  self->magic = mod_magic(size);
  if (self->prime_index >= kPrimeCount) {
    self->grow_at = UINT64_MAX;
    return;
  }
  // The smallest n with n / size > kMaxLoad as the lookup computes it.
  uint64_t n = (uint64_t)(kMaxLoad * size);
  while (n > 0 && (double)(n - 1) / (double)size > kMaxLoad) --n;
  while (!((double)n / (double)size > kMaxLoad)) ++n;
  self->grow_at = n;
}

static inline uint32_t node_mgr_bucket(NodeMgr_ptr self, int kind, node_ptr left, node_ptr right) {
  return fast_mod(node_hash(kind, left, right), self->magic, self->size);
}

static void node_mgr_alloc_chunk(NodeMgr_ptr self) {
  // A manager that holds many nodes (a model read from a large circuit has
  // millions, reached at random) takes them from slabs of one huge page:
  // a page fault and a TLB entry for 52,428 nodes rather than for 102.
  const bool slab = self->slabs || self->memory >= kSlabFrom;
  const std::size_t bytes = slab ? kSlabBytes : kChunkBytes;
  node_ptr chunk = (node_ptr)(slab ? teld::alloc_large(kSlabBytes) : nullptr);
  if (chunk == nullptr) chunk = (node_ptr)MMalloc(bytes);
  if (chunk == nullptr) {
    node_report_out_of_chunks(ENV_OBJ_GET_ENV(self), (long)self->memory);
    return;
  }
  self->memory += bytes;
  chunk->link = self->chunks;
  self->chunks = chunk;
  // Slots 1.. are handed out in address order.
  self->unused = chunk + 1;
  self->unused_end = chunk + bytes / sizeof(node_rec);
}

// A released record first, else the next slot of the newest chunk: the
// order in which the records come is the same as if the chunk's slots
// were all on the free list below the released ones.
static inline node_ptr node_mgr_take_record(NodeMgr_ptr self) {
  node_ptr n = self->free_list;
  if (n != nullptr) {
    self->free_list = n->link;
  } else {
    if (self->unused == self->unused_end) node_mgr_alloc_chunk(self);
    n = self->unused++;
  }
  ++self->allocated;
  return n;
}

// Enlarges the old bucket array in place and moves only the nodes whose
// bucket changes; used when a new array cannot be allocated.
static void node_mgr_grow_in_place(NodeMgr_ptr self, uint32_t new_size) {
  node_ptr* b = (node_ptr*)MMrealloc(self->buckets, sizeof(node_ptr) * new_size);
  if (b == nullptr) return;  // keep the old table; chains simply lengthen
  std::memset(b + self->size, 0, sizeof(node_ptr) * (new_size - self->size));
  uint32_t old_size = self->size;
  self->buckets = b;
  self->size = new_size;
  const uint64_t magic = mod_magic(new_size);
  for (uint32_t i = 0; i < old_size; ++i) {
    node_ptr* pp = &b[i];
    while (*pp != nullptr) {
      node_ptr n = *pp;
      uint32_t j = fast_mod(node_hash(n->kind, n->left, n->right), magic, new_size);
      if (j == i) {
        pp = &n->link;
        continue;
      }
      *pp = n->link;
      n->link = nullptr;
      node_ptr* tail = &b[j];
      while (*tail != nullptr) tail = &(*tail)->link;
      *tail = n;
    }
  }
}

static void node_mgr_grow(NodeMgr_ptr self) {
  uint32_t new_size = node_primes[self->prime_index];
  node_log_reallocating(ENV_OBJ_GET_ENV(self), true, new_size);
  node_ptr* nb = alloc_buckets(new_size);
  if (nb == nullptr) {
    node_mgr_grow_in_place(self, new_size);
  } else {
    // Each node moves to the tail of its new chain, taking the old buckets
    // from the first and each chain from its head. Taking them in exactly
    // the reverse order (last bucket first, each chain from its tail) and
    // pushing onto the new heads builds the same chains while touching
    // every node once: the nodes, spread over the whole heap, are where
    // the time of a growth goes.
    const uint64_t magic = mod_magic(new_size);
    node_ptr* old = self->buckets;
    std::vector<node_ptr> chain;
    for (uint32_t i = self->size; i-- > 0;) {
      // Two-stage prefetch: the head node a few buckets ahead, and the new
      // bucket of a nearer head whose node should have arrived by now.
      if (i >= 32 && old[i - 32] != nullptr) __builtin_prefetch(old[i - 32]);
      if (i >= 12 && old[i - 12] != nullptr) {
        node_ptr h = old[i - 12];
        __builtin_prefetch(&nb[fast_mod(node_hash(h->kind, h->left, h->right), magic, new_size)], 1);
      }
      node_ptr n = old[i];
      if (n == nullptr) continue;
      chain.clear();
      for (; n != nullptr; n = n->link) chain.push_back(n);
      for (std::size_t k = chain.size(); k-- > 0;) {
        node_ptr m = chain[k];
        uint32_t j = fast_mod(node_hash(m->kind, m->left, m->right), magic, new_size);
        m->link = nb[j];
        nb[j] = m;
      }
    }
    MMfree(old);
    self->buckets = nb;
    self->size = new_size;
  }
  ++self->prime_index;
  node_mgr_set_size(self, self->size);
  node_log_reallocating(ENV_OBJ_GET_ENV(self), false, self->size);
}

static void node_mgr_finalize(Object_ptr object, void*) {
  NodeMgr_ptr self = (NodeMgr_ptr)object;
  node_ptr c = self->chunks;
  while (c != nullptr) {
    node_ptr prev = c->link;
    MMfree(c);
    c = prev;
  }
  MMfree(self->buckets);
  delete self->blocks;
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

NodeMgr_ptr NodeMgr_create(MarvoEnv_ptr env) {
  // The bucket array first: its failure ends the command (or the process)
  // with nothing else taken yet.
  node_ptr* buckets = alloc_buckets(node_primes[0]);
  if (buckets == nullptr) node_report_no_hash(env, sizeof(node_ptr) * node_primes[0]);
  NodeMgr_ptr self = (NodeMgr_ptr)MMalloc(sizeof(NodeMgr_TAG));
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = node_mgr_finalize;
  self->allocated = 0;
  self->hashed = 0;
  self->memory = 0;
  self->chunks = nullptr;
  self->free_list = nullptr;
  self->unused = nullptr;
  self->unused_end = nullptr;
  self->prime_index = 1;
  self->slabs = false;
  node_mgr_set_size(self, node_primes[0]);
  self->blocks = nullptr;
  self->buckets = buckets;
  return self;
}

void NodeMgr_destroy(NodeMgr_ptr self) { Object_destroy(OBJECT(self), nullptr); }

MarvoEnv_ptr NodeMgr_get_environment(NodeMgr_ptr self) { return ENV_OBJ_GET_ENV(self); }

node_ptr NodeMgr_find_node(NodeMgr_ptr self, int kind, node_ptr left, node_ptr right) {
  // Trees are built by recursive walks: one the input nests too deep for
  // the stack stops here, as a command out of memory.
  teld::stack_check();
  const int32_t line = marvo_yylineno;

  if (self->hashed >= self->grow_at) node_mgr_grow(self);

  const int16_t k = (int16_t)kind;
  node_ptr* head = &self->buckets[node_mgr_bucket(self, kind, left, right)];
  node_ptr* pp = head;      // link that points to n
  node_ptr* ppp = nullptr;  // link that points to n's predecessor
  for (node_ptr n = *pp; n != nullptr; n = *pp) {
    if (n->left == left && n->right == right && n->kind == k) {
      if (ppp != nullptr) {
        // One step towards the head: swap with the predecessor.
        node_ptr prev = *ppp;
        prev->link = n->link;
        n->link = prev;
        *ppp = n;
      }
      return n;
    }
    ppp = pp;
    pp = &n->link;
  }

  node_ptr n = node_mgr_take_record(self);
  n->kind = k;
  n->found = 1;
  n->no_next = 0;
  n->left = left;
  n->right = right;
  n->lineno = line;
  n->spare = nullptr;
  n->link = *head;
  *head = n;
  ++self->hashed;
  return n;
}

void NodeMgr_prefetch_find(NodeMgr_ptr self, int kind, node_ptr left, node_ptr right) {
  __builtin_prefetch(&self->buckets[node_mgr_bucket(self, kind, left, right)]);
}

void NodeMgr_reserve(NodeMgr_ptr self, uint64_t count) {
  // Each growth moves every node, and the nodes lie all over the heap: one
  // growth to the final size is a fraction of the several on the way.
  const uint64_t wanted = self->hashed + count;
  if (wanted * sizeof(node_rec) >= kSlabFrom) self->slabs = true;
  uint8_t index = self->prime_index;
  while (index < kPrimeCount && (double)wanted / (double)node_primes[index - 1] > kMaxLoad) ++index;
  if (index == self->prime_index) return;
  self->prime_index = (uint8_t)(index - 1);
  node_mgr_grow(self);
}

bool NodeMgr_holds(NodeMgr_ptr self, node_ptr node) {
  if (node == Nil || node == NODE_NO_VALUE || node->found == 0) return false;
  for (node_ptr n = self->buckets[node_mgr_bucket(self, node->kind, node->left, node->right)]; n != nullptr;
       n = n->link) {
    if (n == node) return true;
  }
  return false;
}

node_ptr NodeMgr_find_atom(NodeMgr_ptr self, node_ptr node) {
  if (node == Nil) return Nil;
  return NodeMgr_find_node(self, node->kind, node->left, node->right);
}

node_ptr NodeMgr_new_lined_node(NodeMgr_ptr self, int kind, node_ptr left, node_ptr right, int lineno) {
  teld::stack_check();
  node_ptr n = node_mgr_take_record(self);
  n->link = nullptr;
  n->kind = (int16_t)kind;
  n->found = 0;
  n->no_next = 0;
  n->left = left;
  n->right = right;
  n->lineno = lineno;
  return n;
}

node_ptr NodeMgr_new_node(NodeMgr_ptr self, int kind, node_ptr left, node_ptr right) {
  return NodeMgr_new_lined_node(self, kind, left, right, marvo_yylineno);
}

node_ptr NodeMgr_cons(NodeMgr_ptr self, node_ptr element, node_ptr rest) {
  return NodeMgr_new_node(self, CONS, element, rest);
}

void NodeMgr_free_node(NodeMgr_ptr self, node_ptr node) {
  // A found node is never released.
  if (node == Nil || node == NODE_NO_VALUE || node->found != 0) return;
  node->link = self->free_list;
  self->free_list = node;
}

void NodeMgr_self_check(NodeMgr_ptr self, bool flag) {
  (void)flag;
  for (uint32_t i = 0; i < self->size; ++i) {
    for (node_ptr n = self->buckets[i]; n != nullptr; n = n->link) {
    }
  }
}

uint64_t NodeMgr_get_allocated(NodeMgr_ptr self) { return self->allocated; }
uint64_t NodeMgr_get_hashed(NodeMgr_ptr self) { return self->hashed; }
uint64_t NodeMgr_get_memory(NodeMgr_ptr self) { return self->memory; }
uint32_t NodeMgr_get_size(NodeMgr_ptr self) { return self->size; }

// The model-language lexer's line counter: 1 before any input is read.
int marvo_yylineno = 1;

const node_ptr* NodeMgr_intern_block(NodeMgr_ptr self, const node_ptr* elements, size_t count) {
  if (self->blocks == nullptr) self->blocks = new std::set<std::vector<node_ptr>>();
  return self->blocks->insert(std::vector<node_ptr>(elements, elements + count)).first->data();
}
