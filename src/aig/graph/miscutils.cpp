// Process figures through the SMT solver's resource functions, and the text
// form of literal lists.
#include "aig/graph/miscutils.h"

#include "aig/graph/aig.h"
#include "smt/terms/utils/rusage.h"

namespace brenlox {

double get_cpu_time_sec() { return zolt::get_cpu_time_sec(); }

unsigned long get_mem_used_bytes() { return static_cast<unsigned long>(zolt::get_mem_used_bytes()); }

std::string aiglist2str(const std::vector<unsigned long>& literals) {
  std::string out = "[ ";
  for (const unsigned long l : literals) {
    if (l == 0) {
      out += "<ERR>";
      continue;
    }
    if (AigManager::is_negated(l)) out += "~";
    const AigManager::Aig_* n = AigManager::get_node(l);
    // Appended piece by piece: GCC 12 warns wrongly about a literal plus a
    // temporary string.
    if (n->right != 0) {
      out += '{';
      out += std::to_string(n->id);
      out += "} ";
    } else {
      out += 'v';
      out += std::to_string(static_cast<int64_t>(n->left));
      out += ' ';
    }
  }
  out += "]";
  return out;
}

}  // namespace brenlox
