/*
 * Renders terms as prefix text, either in full or one level deep. Shared subterms are written out
 * again at each occurrence, so the full text can be far larger than the DAG.
 */
#include "smt/terms/term.h"

#include <utility>
#include <vector>

namespace zolt {

// Written with an explicit stack so that deep terms cannot exhaust the call
// stack.
std::string Term_::to_str() const {
  std::string out;
  // Each entry pairs a term with the index of its next argument to write.
  std::vector<std::pair<const Term_*, std::size_t>> stack;
  stack.emplace_back(this, 0);
  while (!stack.empty()) {
    auto& top = stack.back();
    const Term_* t = top.first;
    std::size_t n = t->get_arity();
    if (n == 0) {
      out += t->symbol_->get_name();
      stack.pop_back();
      continue;
    }
    if (top.second == 0) {
      out += '(';
      out += t->symbol_->get_name();
    }
    if (top.second == n) {
      out += ')';
      stack.pop_back();
      continue;
    }
    out += ' ';
    // Advance the index before pushing: emplace_back may reallocate and leave top dangling.
    const Term_* child = t->get_child(top.second++);
    stack.emplace_back(child, 0);
  }
  return out;
}

std::string Term_::to_shallow_str() const {
  std::size_t n = get_arity();
  if (n == 0) {
    return symbol_->get_name();
  }
  std::string out = "(";
  out += symbol_->get_name();
  for (std::size_t i = 0; i < n; ++i) {
    out += " _";
  }
  out += ')';
  return out;
}

}  // namespace zolt
