#ifndef ZOLT_OPT_OPTSEARCHSTACK_H
#define ZOLT_OPT_OPTSEARCHSTACK_H

// The objective searches asserted in an optimising instance, oldest first,
// with the marks of its objective backtrack points. Every entry holds one
// reference to its search; a search asserted twice is held twice.

#include "smt/opt/optsearch.h"

#include <cstdint>
#include <vector>

namespace zolt::opt {

class OptSearchStack {
 public:
  OptSearchStack() = default;
  OptSearchStack(const OptSearchStack&) = delete;
  OptSearchStack& operator=(const OptSearchStack&) = delete;
  virtual ~OptSearchStack();

  // Adds a reference to s and appends it.
  void assert_optsearch(OptSearch* s);
  void push_backtrack_point();
  // Drops the entries asserted since the last push (nothing without one).
  void pop_backtrack_point();
  // Drops every entry, newest first, and every mark.
  void reset();

  OptSearchIterator begin() { return searches.begin(); }
  OptSearchIterator end() { return searches.end(); }
  std::size_t size() const { return searches.size(); }
  bool empty() const { return searches.empty(); }
  std::size_t num_backtrack_points() const { return marks.size(); }

 private:
  std::vector<OptSearch*> searches;
  std::vector<uint64_t> marks;
};

}  // namespace zolt::opt

#endif
