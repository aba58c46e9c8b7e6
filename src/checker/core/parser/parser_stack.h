// Heap stacks of the bison parsers (model language and QCT), released
// however a parse ends.
//
// A report inside a parse leaves it by an exception, past the parser's own
// release of a stack it grew on the heap. The grammars therefore allocate
// their stacks here, and a ParserStackScope around each parse releases
// what is still held when the parse ends. Like the parsers' own state, the
// record is one per process.
#ifndef TELD_CHECKER_CORE_PARSER_PARSER_STACK_H
#define TELD_CHECKER_CORE_PARSER_PARSER_STACK_H

#include <cstddef>

void* ParserStack_alloc(std::size_t size);
void ParserStack_free(void* block);

class ParserStackScope {
 public:
  ParserStackScope();
  ~ParserStackScope();
  ParserStackScope(const ParserStackScope&) = delete;
  ParserStackScope& operator=(const ParserStackScope&) = delete;

 private:
  std::size_t mark_;
};

#endif
