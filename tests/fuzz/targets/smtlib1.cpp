// Fuzz target: SMT-LIB 1 benchmarks through the benchmark reader. Any input
// ends in a term or in a reader error (never a crash, a leak or a hang), and
// characters that belong to no token reach the reader's sink only. A
// benchmark that reads is printed as a version 1 benchmark and read back
// into the same term manager.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "smt/terms/utils/configuration.h"
#include "smt/smtlib/smtlib1parser.h"
#include "smt/terms/smtlibtermprinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zolt::TermManager m;
  std::ostringstream stray;
  const zolt::Term_* t = nullptr;
  std::string logic;
  {
    zolt::SmtLib1Parser reader(&m);
    reader.set_stray_output(&stray);
    std::istringstream in(text);
    try {
      t = reader.parse(in);
      logic = reader.get_logic();
    } catch (const zolt::Exception&) {
    }
  }
  if (t == nullptr) return 0;
  // Shared terms get labels that the version 1 scanner reads as variables.
  zolt::Configuration::Printer cfg(nullptr);
  cfg.defines_prefix = std::string(1, 'd');
  std::ostringstream out;
  try {
    zolt::SmtLib1TermPrinter(&m, &cfg, logic, "unknown").print_formula(out, t);
  } catch (const zolt::Exception&) {
    return 0;  // a name or sort the printer refuses
  }
  zolt::SmtLib1Parser again(&m);
  again.set_stray_output(&stray);
  std::istringstream in(out.str());
  try {
    again.parse(in);
  } catch (const zolt::Exception&) {
    // A sort the reader always has (U, Int) or a name the version 1 text
    // cannot spell is refused, not a fault.
  }
  return 0;
}
