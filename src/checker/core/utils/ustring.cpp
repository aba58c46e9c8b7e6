// The unique-string manager: a chained hash table of texts that grows with
// them, its records taken from chunks of a thousand, its texts from blocks.
#include "checker/core/utils/ustring.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "bdd/util.h"
#include "checker/core/utils/fatal.h"

namespace {

// Buckets to start with; the table doubles whenever the strings outnumber
// its buckets, so that a lookup walks a chain of a few records however many
// names a model interns (a model read from a large circuit has millions).
constexpr std::size_t kFirstBuckets = 512;
constexpr std::size_t kChunkBytes = 16368;
constexpr std::size_t kChunkHeader = 16;
constexpr std::size_t kRecordsPerChunk = (kChunkBytes - kChunkHeader) / sizeof(string_TAG);
static_assert(sizeof(string_TAG) == 16, "a unique-string record is two words");
static_assert(kRecordsPerChunk == 1022, "a chunk holds 1022 records");

// The hash of a text: FNV-1a over its letters (each run of digits as one
// mark), mixed with the values of every run of digits but the last, plus
// the value of the last run. Texts that differ in their other characters
// land far apart, and numbered names (a circuit's "i1", "i2", ..., a
// million of them, made in order) land in consecutive buckets: interning
// them reads and writes the buckets in sequence rather than at random.
std::uint64_t hash_of(const char* text) {
  constexpr std::uint64_t prime = 1099511628211ull;
  std::uint64_t h = 14695981039346656037ull;
  std::uint64_t runs = 0;   // the runs before the last one
  std::uint64_t last = 0;   // the value of the last run ended
  std::uint64_t value = 0;  // the run being read
  bool in_run = false;
  for (const char* p = text;; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= '0' && c <= '9') {
      value = in_run ? value * 10 + (c - '0') : c - '0';
      in_run = true;
      continue;
    }
    if (in_run) {
      runs = (runs ^ last) * prime + 1;
      last = value;
      h = (h ^ '#') * prime;
      in_run = false;
    }
    if (c == '\0') break;
    h = (h ^ c) * prime;
  }
  h ^= runs * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h + last;
}

string_ptr* new_buckets(std::size_t n) {
  auto buckets = static_cast<string_ptr*>(MMalloc(sizeof(string_ptr) * n));
  if (buckets == nullptr) {
    std::printf("UStringMgr: Out of Memory in allocating the string hash.\n");
    error_unreachable_code();
  }
  for (std::size_t i = 0; i < n; ++i) buckets[i] = nullptr;
  return buckets;
}

}  // namespace

// Texts are copied into blocks of this size (a longer text gets a block of
// its own): a model read from a circuit interns millions of short names,
// which then cost no allocation each, lie side by side, and go block by
// block.
constexpr std::size_t kTextBlockBytes = 65536;

struct UStringMgr_TAG {
  std::int64_t string_count;
  std::int64_t memory_in_use;
  void* chunks;           // newest chunk; its first word links to the previous one
  void* text_blocks;      // newest text block; its first word links to the previous one
  char* text_free;        // the unused end of the newest text block
  std::size_t text_left;  // its bytes
  string_ptr free_list;
  string_ptr* buckets;
  std::size_t bucket_count;  // a power of two
};

UStringMgr_ptr UStringMgr_create() {
  auto self = static_cast<UStringMgr_ptr>(MMalloc(sizeof(UStringMgr_TAG)));
  self->string_count = 0;
  self->memory_in_use = 0;
  self->chunks = nullptr;
  self->text_blocks = nullptr;
  self->text_free = nullptr;
  self->text_left = 0;
  self->free_list = nullptr;
  self->buckets = new_buckets(kFirstBuckets);
  self->bucket_count = kFirstBuckets;
  return self;
}

void UStringMgr_destroy(UStringMgr_ptr self) {
  std::free(self->buckets);
  for (void* list : {self->chunks, self->text_blocks}) {
    while (list != nullptr) {
      void* previous = *static_cast<void**>(list);
      std::free(list);
      list = previous;
    }
  }
  std::free(self);
}

namespace {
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

namespace {
// The manager's copy of text, of `bytes` bytes with its terminator.
char* copy_text(UStringMgr_ptr self, const char* text, std::size_t bytes) {
  constexpr std::size_t header = sizeof(void*);
  if (bytes > self->text_left) {
    const std::size_t size = bytes + header > kTextBlockBytes ? bytes + header : kTextBlockBytes;
    void* block = MMalloc(size);
    if (block == nullptr) {
      std::printf("string_alloc: out of memory\n");
      error_unreachable_code();
    }
    *static_cast<void**>(block) = self->text_blocks;
    self->text_blocks = block;
    self->text_free = static_cast<char*>(block) + header;
    self->text_left = size - header;
  }
  char* copy = self->text_free;
  std::memcpy(copy, text, bytes);
  self->text_free += bytes;
  self->text_left -= bytes;
  return copy;
}

// Every record moves to its bucket in a table of n buckets (a power of two
// above the present count).
void grow(UStringMgr_ptr self, std::size_t n) {
  string_ptr* buckets = new_buckets(n);
  for (std::size_t i = 0; i < self->bucket_count; ++i) {
    for (string_ptr s = self->buckets[i], next = nullptr; s != nullptr; s = next) {
      next = s->link;
      const std::size_t b = hash_of(s->text) & (n - 1);
      s->link = buckets[b];
      buckets[b] = s;
    }
  }
  std::free(self->buckets);
  self->buckets = buckets;
  self->bucket_count = n;
}
}  // namespace

string_ptr UStringMgr_find_string(UStringMgr_ptr self, const char* text) {
  std::size_t b = hash_of(text) & (self->bucket_count - 1);
  for (string_ptr s = self->buckets[b]; s != nullptr; s = s->link) {
    if (std::strcmp(s->text, text) == 0) return s;
  }
  if (static_cast<std::size_t>(self->string_count) >= self->bucket_count) {
    grow(self, self->bucket_count * 2);
    b = hash_of(text) & (self->bucket_count - 1);
  }
  string_ptr s = new_record(self);
  self->string_count++;
  s->text = copy_text(self, text, std::strlen(text) + 1);
  s->link = self->buckets[b];
  self->buckets[b] = s;
  return s;
}

void UStringMgr_reserve(UStringMgr_ptr self, std::int64_t count) {
  if (count <= 0) return;
  // The table doubles when the strings reach its bucket count: room for
  // them all is the first power of two above their number.
  const std::size_t wanted = static_cast<std::size_t>(self->string_count + count);
  std::size_t n = self->bucket_count;
  while (n <= wanted) n *= 2;
  if (n != self->bucket_count) grow(self, n);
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
