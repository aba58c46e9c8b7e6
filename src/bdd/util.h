// Process-level services of the structure-based code: the checked allocator
// with its replaceable out-of-memory hook, string and path helpers, and
// resource usage.
#ifndef TELD_BDD_UTIL_H
#define TELD_BDD_UTIL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Out-of-memory hook: receives the size of the failed request.
typedef void (*MMOutOfMemoryHook)(std::size_t size);

// The process-wide hook; may be null. Starts as MMout_of_memory.
extern MMOutOfMemoryHook MMoutOfMemory;

// Allocates size bytes (8 when size is 0). On failure calls the hook, if
// any, with the adjusted size and returns null when the hook returns.
void* MMalloc(std::size_t size);
// Allocates n zeroed items of size bytes each, failing as MMalloc does. A
// large block comes as fresh pages that take no memory until written.
void* MMcalloc(std::size_t n, std::size_t size);
// Resizes a block (a null block is allocated as by MMalloc). On failure
// calls the hook and returns null; the old block is then left untouched.
void* MMrealloc(void* ptr, std::size_t size);
// For memory taken outside these allocators (huge pages, a library's own
// allocator): reports a request of size bytes that failed the way MMalloc
// does, by calling the hook, if any, and returns when the hook returns.
void MMreport_failure(std::size_t size);
// Releases a block of MMalloc/MMrealloc (same as free); null is ignored.
void MMfree(void* ptr);
// The initial hook: reports the failure on stderr ("### Out of memory
// allocating N bytes", as teld does) and exits with status 1.
void MMout_of_memory(std::size_t size);

// Fresh copy (through MMalloc) of a NUL-terminated string; null gives null.
char* util_strsav(const char* s);

// CPU time used so far in milliseconds: user time of the process plus the
// user time of its waited-for children.
std::int64_t util_cpu_time();

// Writes the resource-usage report to fp.
void util_print_cpu_stats(std::FILE* fp);

// Copy of path with a leading "~" or "~user" expanded from $HOME. The
// caller frees the result with MMfree.
char* util_tilde_expand(const char* path);

// Searches file along the colon-separated directories of path (null or
// empty means ".") and returns the first candidate passing the access test
// of mode ("r", "w", "x", anything else: existence), or null. The caller
// frees the result.
char* util_file_search(const char* file, const char* path, const char* mode);

// util_file_search(program, $PATH, "x").
char* util_path_search(const char* program);

// Soft limit of the data segment in bytes; 64 MiB when unreadable or
// unlimited.
std::uint64_t getSoftDataLimit();

#endif
