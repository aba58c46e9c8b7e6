// Record of BeEnc, for the tests that check its index layout.
#ifndef TELD_CHECKER_CORE_ENC_BE_BEENC_PRIVATE_H
#define TELD_CHECKER_CORE_ENC_BE_BEENC_PRIVATE_H

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/enc/BoolEncClient_private.h"
#include "checker/core/enc/be/BeEnc.h"

// A shift is known by its expression and the times of the current,
// frozen, input and next-state variables.
struct BeEncShiftKey {
  be_ptr expr;
  int ctime, ftime, itime, ntime;
  bool operator==(const BeEncShiftKey& o) const {
    return expr == o.expr && ctime == o.ctime && ftime == o.ftime && itime == o.itime && ntime == o.ntime;
  }
};

struct BeEncShiftKeyHash {
  std::size_t operator()(const BeEncShiftKey& k) const {
    std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k.expr));
    for (int t : {k.ctime, k.ftime, k.itime, k.ntime}) {
      h = (h * 4) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
    }
    return static_cast<std::size_t>(h * 4);
  }
};

struct BeEnc_TAG {
  BoolEncClient_TAG parent;

  Be_Manager_ptr be_mgr;  // owned

  int phy_capacity = 0;
  int max_used_phy = 0;  // physical indices are handed out from 1
  int log_capacity = 0;
  int grow_reserve = 0;

  int max_time = -1;
  int state_vars_num = 0;
  int frozen_vars_num = 0;
  int input_vars_num = 0;

  std::deque<int> free_phy;  // freed physical indices, reused oldest first
  std::unordered_map<node_ptr, be_ptr> name2var;
  std::vector<node_ptr> index2name;  // untimed logical index -> name
  std::vector<int> log2phy;
  std::vector<int> phy2log;
  std::vector<int> subst;  // scratch substitution over the untimed indices
  std::unordered_map<BeEncShiftKey, be_ptr, BeEncShiftKeyHash> shift_memo;
  // The name of the table's hash that keeps this encoding's untimed
  // conversions: BEs of one encoding mean nothing in another over the
  // same table.
  std::string conversion_cache;
};

#endif
