// Heap stacks of the bison parsers, recorded so that a parse left by an
// exception does not leak them.
#include "checker/core/parser/parser_stack.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Blocks handed out and not yet freed, oldest first. A parse nested in
// another (a PSL or formula read during a model read) frees its own blocks
// before the outer one goes on.
std::vector<void*>& held() {
  static std::vector<void*> blocks;
  return blocks;
}

}  // namespace

void* ParserStack_alloc(std::size_t size) {
  void* block = std::malloc(size);
  if (block != nullptr) held().push_back(block);
  return block;
}

void ParserStack_free(void* block) {
  if (block == nullptr) return;
  std::vector<void*>& h = held();
  auto it = std::find(h.rbegin(), h.rend(), block);
  if (it != h.rend()) h.erase(std::next(it).base());
  std::free(block);
}

ParserStackScope::ParserStackScope() : mark_(held().size()) {}

ParserStackScope::~ParserStackScope() {
  std::vector<void*>& h = held();
  while (h.size() > mark_) {
    std::free(h.back());
    h.pop_back();
  }
}
