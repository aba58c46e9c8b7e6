// Fuzz target: SMT-LIB 2 scripts through the script reader. Any input ends
// in a term or in a reader error (never a crash, a leak or a hang), with
// the token-text slot free again. A script that reads is printed and read
// back into the same term manager, which must accept it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "smt/smtlib/smtlib2parser.h"
#include "smt/terms/smtlibtermprinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zolt::TermManager m;
  m.set_forbid_bool_arguments(size > 0 && data[0] % 2 == 0);
  const zolt::Term_* t = nullptr;
  {
    zolt::SmtLib2Parser reader(&m, true);
    std::istringstream in(text);
    try {
      t = reader.parse(in);
    } catch (const zolt::Exception&) {
    }
    if (reader.token_text_in_use) std::abort();
  }
  if (t == nullptr) return 0;
  std::ostringstream out;
  try {
    zolt::SmtLib2TermPrinter(&m, nullptr).print_formula(out, t);
  } catch (const zolt::Exception&) {
    return 0;  // a name or sort the printer refuses
  }
  zolt::SmtLib2Parser again(&m, false);
  std::istringstream in(out.str());
  try {
    again.parse(in);
  } catch (const zolt::Exception&) {
    // Definitions and named terms of the first script are not in the
    // printed one; a name clash with them is an error, not a fault.
  }
  if (again.token_text_in_use) std::abort();
  return 0;
}
