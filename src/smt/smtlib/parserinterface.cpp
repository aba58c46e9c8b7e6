// The readers' base and the input function of the SMT-LIB scanners.

#include "smt/smtlib/parserinterface.h"

namespace zolt {

ParserInterface::~ParserInterface() = default;

SmtLib2AbstractParser::~SmtLib2AbstractParser() = default;

std::size_t ParserInterface::flex_get_input(std::istream* in, char* buf, std::size_t max) {
  std::size_t total = 0;
  while (max > 0) {
    std::streamsize n = in->readsome(buf, static_cast<std::streamsize>(max));
    if (n > 0 || in->eof()) {
      return total + static_cast<std::size_t>(n > 0 ? n : 0);
    }
    // Nothing ready: block for one character so that piped or
    // interactive input is consumed as soon as it arrives.
    int c = in->get();
    if (!*in) {
      return total;
    }
    *buf++ = static_cast<char>(c);
    ++total;
    --max;
  }
  return total;
}

}  // namespace zolt
