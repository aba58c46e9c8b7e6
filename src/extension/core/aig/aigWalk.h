// The bottom-up rebuild of an expression DAG that the AIGER translations
// share: every walk over gate definitions runs on an explicit stack, since
// a chain of gates may be as deep as the file is long.
#ifndef TELD_EXTENSION_CORE_AIG_AIGWALK_H
#define TELD_EXTENSION_CORE_AIG_AIGWALK_H

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace aig_walk {

// The result of `root`, memoised in `memo` with those of everything below
// it. `children(key, out)` appends the keys whose results `key` needs;
// `build(key)` makes the result of `key` once theirs are in `memo`.
template <class Key, class Result, class Hash, class Children, class Build>
Result rebuild(const Key& root, std::unordered_map<Key, Result, Hash>& memo, Children&& children, Build&& build) {
  auto done = memo.find(root);
  if (done != memo.end()) return done->second;
  struct Frame {
    Key key;
    bool expanded;
  };
  std::vector<Frame> stack{Frame{root, false}};
  std::vector<Key> kids;
  while (!stack.empty()) {
    const Key key = stack.back().key;
    if (memo.count(key) != 0) {
      stack.pop_back();
      continue;
    }
    if (!stack.back().expanded) {
      stack.back().expanded = true;
      kids.clear();
      children(key, kids);
      for (const Key& k : kids) {
        if (memo.count(k) == 0) stack.push_back(Frame{k, false});
      }
      continue;
    }
    Result r = build(key);
    memo.emplace(key, r);
    stack.pop_back();
  }
  return memo.at(root);
}

}  // namespace aig_walk

#endif
