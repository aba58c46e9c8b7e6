// Unique strings: one record per text, found through a growing hash of
// chains.
#include "checker/core/utils/ustring.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bdd/util.h"
#include "checker/core/utils/fatal.h"

namespace {

// The bucket array starts at kBuckets and doubles once the strings
// outnumber the buckets: a fixed array made a million names quadratic.
constexpr std::size_t kBuckets = 512;
constexpr std::size_t kChunkBytes = 16368;
constexpr std::size_t kChunkHeader = 16;
constexpr std::size_t kRecordsPerChunk = (kChunkBytes - kChunkHeader) / sizeof(string_TAG);
static_assert(sizeof(string_TAG) == 16, "a unique-string record is two words");
static_assert(kRecordsPerChunk == 1022, "a chunk holds 1022 records");

// FNV-1a over the bytes, reduced to a power-of-two bucket count.
std::size_t bucket_of(const char* text, std::size_t buckets) {
  std::uint64_t h = UINT64_C(1469598103934665603);
  for (const char* p = text; *p != '\0'; ++p) {
    h = (h ^ static_cast<unsigned char>(*p)) * UINT64_C(1099511628211);
  }
  return static_cast<std::size_t>(h ^ (h >> 32)) & (buckets - 1);
}

}  // namespace

struct UStringMgr_TAG {
  std::int64_t string_count;
  std::int64_t memory_in_use;
  void* chunks;  // newest chunk; its first word links to the previous one
  string_ptr free_list;
  string_ptr* buckets;
  std::size_t bucket_count;  // a power of two
};

UStringMgr_ptr UStringMgr_create() {
  auto self = static_cast<UStringMgr_ptr>(MMalloc(sizeof(UStringMgr_TAG)));
  self->string_count = 0;
  self->memory_in_use = 0;
  self->chunks = nullptr;
  self->free_list = nullptr;
  self->bucket_count = kBuckets;
  self->buckets = static_cast<string_ptr*>(MMalloc(sizeof(string_ptr) * kBuckets));
  if (self->buckets == nullptr) {
    std::printf("UStringMgr: Out of Memory in allocating the string hash.\n");
    error_unreachable_code();
  }
  for (std::size_t i = 0; i < kBuckets; ++i) self->buckets[i] = nullptr;
  return self;
}

void UStringMgr_destroy(UStringMgr_ptr self) {
  for (std::size_t i = 0; i < self->bucket_count; ++i) {
    for (string_ptr s = self->buckets[i]; s != nullptr; s = s->link) std::free(s->text);
  }
  std::free(self->buckets);
  void* chunk = self->chunks;
  while (chunk != nullptr) {
    void* previous = *static_cast<void**>(chunk);
    std::free(chunk);
    chunk = previous;
  }
  std::free(self);
}

namespace {
// Twice the buckets, every string moved to its new chain.
void grow(UStringMgr_ptr self) {
  const std::size_t count = self->bucket_count * 2;
  auto buckets = static_cast<string_ptr*>(MMalloc(sizeof(string_ptr) * count));
  if (buckets == nullptr) {
    std::printf("UStringMgr: Out of Memory in allocating the string hash.\n");
    error_unreachable_code();
  }
  for (std::size_t i = 0; i < count; ++i) buckets[i] = nullptr;
  for (std::size_t i = 0; i < self->bucket_count; ++i) {
    for (string_ptr s = self->buckets[i], next; s != nullptr; s = next) {
      next = s->link;
      const std::size_t b = bucket_of(s->text, count);
      s->link = buckets[b];
      buckets[b] = s;
    }
  }
  std::free(self->buckets);
  self->buckets = buckets;
  self->bucket_count = count;
}

string_ptr new_record(UStringMgr_ptr self) {
  if (self->free_list == nullptr) {
    void* chunk = MMalloc(kChunkBytes);
    if (chunk == nullptr) {
      std::printf("string_alloc: out of memory\n");
      std::printf("Memory in use for UStringMgr = %ld\n", static_cast<long>(self->memory_in_use));
      error_unreachable_code();
    }
    self->memory_in_use += kChunkBytes;
    *static_cast<void**>(chunk) = self->chunks;
    self->chunks = chunk;
    auto records = reinterpret_cast<string_ptr>(static_cast<char*>(chunk) + kChunkHeader);
    for (std::size_t i = 0; i + 1 < kRecordsPerChunk; ++i) records[i].link = &records[i + 1];
    records[kRecordsPerChunk - 1].link = nullptr;
    self->free_list = records;
  }
  string_ptr s = self->free_list;
  self->free_list = s->link;
  return s;
}
}  // namespace

string_ptr UStringMgr_find_string(UStringMgr_ptr self, const char* text) {
  std::size_t b = bucket_of(text, self->bucket_count);
  for (string_ptr s = self->buckets[b]; s != nullptr; s = s->link) {
    if (std::strcmp(s->text, text) == 0) return s;
  }
  if (static_cast<std::size_t>(self->string_count) >= self->bucket_count) {
    grow(self);
    b = bucket_of(text, self->bucket_count);
  }
  string_ptr s = new_record(self);
  self->string_count++;
  s->text = util_strsav(text);
  s->link = self->buckets[b];
  self->buckets[b] = s;
  return s;
}

const char* UStringMgr_get_string_text(string_ptr str) { return str->text; }

string_ptr UStringMgr_escape_string_for_atom(UStringMgr_ptr self, const char* text) {
  const std::size_t n = std::strlen(text);
  const char* first = std::strchr(text, '"');
  if (first == nullptr) return UStringMgr_find_string(self, text);
  const std::size_t f = static_cast<std::size_t>(first - text);
  // The last double quote after the first one that is not escaped.
  std::size_t last = 0;
  for (std::size_t k = n; k-- > f + 1;) {
    if (text[k] == '"' && text[k - 1] != '\\') {
      last = k;
      break;
    }
  }
  if (last == 0) return UStringMgr_find_string(self, text);
  std::size_t count = 0;
  for (std::size_t k = f + 1; k < last; ++k) {
    if (text[k] == '"' && text[k - 1] != '\\') ++count;
  }
  if (count == 0) return UStringMgr_find_string(self, text);

  char* escaped = static_cast<char*>(MMalloc(n + 1 + count));
  std::size_t o = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > f && k < last && text[k] == '"' && text[k - 1] != '\\') escaped[o++] = '\\';
    escaped[o++] = text[k];
  }
  escaped[o] = '\0';
  string_ptr result = UStringMgr_find_string(self, escaped);
  MMfree(escaped);
  return result;
}

std::int64_t UStringMgr_get_string_count(UStringMgr_ptr self) { return self->string_count; }

std::int64_t UStringMgr_get_memory_in_use(UStringMgr_ptr self) { return self->memory_in_use; }

void init_string(MarvoEnv_ptr env) { MarvoEnv_set_value(env, ENV_STRING_MGR, UStringMgr_create()); }

void quit_string(MarvoEnv_ptr env) {
  auto mgr = static_cast<UStringMgr_ptr>(MarvoEnv_remove_value(env, ENV_STRING_MGR));
  if (mgr != nullptr) UStringMgr_destroy(mgr);
}
