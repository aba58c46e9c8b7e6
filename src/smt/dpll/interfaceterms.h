// The theory manager's records of theory combination: the undo frames that
// let every record be taken back when an atom is retracted, the argument
// positions of terms, and the per-term solver-group set.
#ifndef ZOLT_DPLL_INTERFACETERMS_H
#define ZOLT_DPLL_INTERFACETERMS_H

#include "smt/terms/signature.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>

namespace zolt {

// Which solver groups use a term: bit 0 the EUF group, bit 1 the others.
struct TSolverIndexSet {
  uint16_t mask = 0;
  uint16_t count = 0;
};

// A term occurs as argument pos of an application of sym; pos -1: the term
// is equated with an application of sym.
struct ArgPos {
  const Symbol* sym = nullptr;
  int32_t pos = 0;
  bool operator==(const ArgPos& o) const { return sym == o.sym && pos == o.pos; }
};

struct ArgPos_hash_eq {
  uint64_t operator()(const ArgPos& p) const {
    return p.sym->get_id() + (static_cast<uint64_t>(static_cast<uint32_t>(p.pos)) << 40);
  }
};

// One record of the undo trail. The fields a kind does not use stay empty.
struct TCombUndoFrame {
  // Included: var left the excluded variables; undone, it goes back.
  enum Kind : uint8_t {
    AtomMark = 0,
    InterfaceTerm = 1,
    OwnerGroup = 2,
    ArgPosition = 3,
    ExtraConstEq = 4,
    Included = 5
  };
  Kind kind;
  int32_t var = -1;
  const Term_* term = nullptr;
  const Symbol* sym = nullptr;
  int64_t index = 0;  // the group of OwnerGroup, the position of ArgPosition
};

typedef hsh::HashSet<ArgPos, ArgPos_hash_eq> ArgPosSet;

}  // namespace zolt

#endif
