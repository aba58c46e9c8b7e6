// Basic types of the SAT solver: variables, literals, lifted booleans,
// clauses in the arena and literal sets.
#ifndef TELD_SAT_SOLVERTYPES_H
#define TELD_SAT_SOLVERTYPES_H

#include <cstdint>
#include <cstring>

#include "sat/Containers.h"

namespace Tinsat {

typedef int Var;
const Var var_Undef = -1;

// 2 * var + sign; sign 1 is the negative literal.
struct Lit {
  int x;
  bool operator==(Lit p) const { return x == p.x; }
  bool operator!=(Lit p) const { return x != p.x; }
  bool operator<(Lit p) const { return x < p.x; }
};

inline Lit mkLit(Var var, bool sign = false) {
  Lit p;
  p.x = var + var + (int)sign;
  return p;
}
inline Lit operator~(Lit p) {
  Lit q;
  q.x = p.x ^ 1;
  return q;
}
inline Lit operator^(Lit p, bool b) {
  Lit q;
  q.x = p.x ^ (unsigned int)b;
  return q;
}
inline bool sign(Lit p) { return p.x & 1; }
inline int var(Lit p) { return p.x >> 1; }
inline int toInt(Var v) { return v; }
inline int toInt(Lit p) { return p.x; }
inline Lit toLit(int i) {
  Lit p;
  p.x = i;
  return p;
}

const Lit lit_Undef = {-2};
const Lit lit_Error = {-1};

// Lifted boolean: 0 true, 1 false, 2 undefined; a value with bit 1 set reads
// as undefined.
class lbool {
  uint8_t value;

 public:
  explicit constexpr lbool(uint8_t v) : value(v) {}
  constexpr lbool() : value(0) {}
  explicit lbool(bool x) : value(!x) {}

  bool operator==(lbool b) const { return ((b.value & 2) & (value & 2)) | (!(b.value & 2) & (value == b.value)); }
  bool operator!=(lbool b) const { return !(*this == b); }
  lbool operator^(bool b) const { return lbool((uint8_t)(value ^ (uint8_t)b)); }
  lbool operator&&(lbool b) const {
    uint8_t sel = (this->value << 1) | (b.value << 3);
    uint8_t v = (0xF7F755F4 >> sel) & 3;
    return lbool(v);
  }
  lbool operator||(lbool b) const {
    uint8_t sel = (this->value << 1) | (b.value << 3);
    uint8_t v = (0xFCFCF400 >> sel) & 3;
    return lbool(v);
  }
  uint8_t raw() const { return value; }
  friend int toInt(lbool l);
  friend lbool toLbool(int v);
};
inline int toInt(lbool l) { return l.value; }
inline lbool toLbool(int v) { return lbool((uint8_t)v); }

constexpr lbool l_True((uint8_t)0);
constexpr lbool l_False((uint8_t)1);
constexpr lbool l_Undef((uint8_t)2);

// Set of literals: a membership byte per literal code and the members in
// insertion order.
class LSet {
  vec<char> in;
  vec<Lit> xs;

 public:
  void clear() {
    for (int i = 0; i < xs.size(); i++) in[toInt(xs[i])] = 0;
    xs.clear();
  }
  void insert(Lit l) {
    in.growTo(toInt(l) + 1, 0);
    if (!in[toInt(l)]) {
      in[toInt(l)] = 1;
      xs.push(l);
    }
  }
  bool has(Lit l) const { return toInt(l) < in.size() && in[toInt(l)]; }
  int size() const { return xs.size(); }
  Lit operator[](int i) const { return xs[i]; }
  const vec<Lit>& toVec() const { return xs; }
};

typedef RegionAllocator::Ref CRef;
const CRef CRef_Undef = RegionAllocator::Ref_Undef;

// A clause in the arena: a header word (bits 0-1 mark, bit 2 learnt, bit 3
// extra word, bit 4 relocated, bits 5-31 size), the literals, and an
// optional extra word (activity of a learnt clause, abstraction otherwise).
class Clause {
  uint32_t header;

  uint32_t* words() { return reinterpret_cast<uint32_t*>(this) + 1; }
  const uint32_t* words() const { return reinterpret_cast<const uint32_t*>(this) + 1; }

  friend class ClauseAllocator;

 public:
  int size() const { return (int)(header >> 5); }
  unsigned mark() const { return header & 3u; }
  void mark(unsigned m) { header = (header & ~3u) | (m & 3u); }
  bool learnt() const { return (header >> 2) & 1u; }
  bool has_extra() const { return (header >> 3) & 1u; }
  bool reloced() const { return (header >> 4) & 1u; }
  uint32_t headerWord() const { return header; }

  void setSize(int n) { header = (header & 31u) | ((uint32_t)n << 5); }

  Lit& operator[](int i) { return reinterpret_cast<Lit*>(words())[i]; }
  Lit operator[](int i) const { return reinterpret_cast<const Lit*>(words())[i]; }
  const Lit* lits() const { return reinterpret_cast<const Lit*>(words()); }
  Lit last() const { return (*this)[size() - 1]; }

  // Drops the last n literals; the extra word moves with the end.
  void shrink(int n) {
    if (has_extra()) words()[size() - n] = words()[size()];
    setSize(size() - n);
  }
  void pop() { shrink(1); }

  float activity() const {
    float f;
    std::memcpy(&f, &words()[size()], sizeof f);
    return f;
  }
  void setActivity(float f) { std::memcpy(&words()[size()], &f, sizeof f); }
  uint32_t abstraction() const { return words()[size()]; }
  void calcAbstraction() {
    uint32_t abstraction = 0;
    for (int i = 0; i < size(); i++) abstraction |= 1u << (var((*this)[i]) & 31);
    words()[size()] = abstraction;
  }

  CRef relocation() const { return words()[0]; }
  void relocate(CRef c) {
    header |= 1u << 4;
    words()[0] = c;
  }

  // Subsumption test: lit_Error when this clause does not subsume other,
  // lit_Undef when it does, else the literal whose negation can be removed
  // from other.
  Lit subsumes(const Clause& other) const;
  void strengthen(Lit p);
};

class ClauseAllocator {
  RegionAllocator ra;

  static int clauseWord32Size(int size, bool has_extra) { return 1 + size + (int)has_extra; }

 public:
  bool extra_clause_field = false;

  ClauseAllocator() = default;
  explicit ClauseAllocator(uint32_t start_cap) : ra(start_cap) {}

  void moveTo(ClauseAllocator& to) {
    to.extra_clause_field = extra_clause_field;
    ra.moveTo(to.ra);
  }

  template <class Lits>
  CRef alloc(const Lits& ps, bool learnt = false) {
    bool use_extra = learnt || extra_clause_field;
    int n = ps.size();
    CRef cid = ra.alloc(clauseWord32Size(n, use_extra));
    Clause& c = (*this)[cid];
    c.header = ((uint32_t)n << 5) | ((uint32_t)use_extra << 3) | ((uint32_t)learnt << 2);
    for (int i = 0; i < n; i++) c[i] = ps[i];
    if (use_extra) {
      if (learnt)
        c.setActivity(0.0f);
      else
        c.calcAbstraction();
    }
    return cid;
  }

  uint32_t size() const { return ra.size(); }
  uint32_t wasted() const { return ra.wasted(); }

  Clause& operator[](CRef r) { return *reinterpret_cast<Clause*>(ra.lea(r)); }
  const Clause& operator[](CRef r) const { return *reinterpret_cast<const Clause*>(ra.lea(r)); }
  Clause* lea(CRef r) { return reinterpret_cast<Clause*>(ra.lea(r)); }
  CRef ael(const Clause* t) const { return ra.ael(reinterpret_cast<const uint32_t*>(t)); }

  void free(CRef cid) {
    Clause& c = (*this)[cid];
    ra.free(clauseWord32Size(c.size(), c.has_extra()));
  }

  void reloc(CRef& cr, ClauseAllocator& to) {
    Clause& c = (*this)[cr];
    if (c.reloced()) {
      cr = c.relocation();
      return;
    }
    bool use_extra = c.learnt() || to.extra_clause_field;
    int n = c.size();
    CRef ncr = to.ra.alloc(clauseWord32Size(n, use_extra));
    Clause& nc = to[ncr];
    Clause& oc = (*this)[cr];  // the source arena did not move
    nc.header = (oc.header & ~(1u << 3)) | ((uint32_t)use_extra << 3);
    for (int i = 0; i < n; i++) nc[i] = oc[i];
    if (use_extra) {
      if (oc.has_extra())
        nc.words()[n] = oc.words()[n];
      else
        nc.calcAbstraction();
    }
    oc.relocate(ncr);
    cr = ncr;
  }
};

// A watcher: the clause and a literal that, when true, shows it satisfied.
// The watcher of a two-literal clause carries the clause's other literal,
// tagged in the blocker's top bit (never set in a literal): propagation
// then knows the clause without reading it.
struct Watcher {
  CRef cref;
  Lit blocker;
  static Watcher binary(CRef cr, Lit other) { return Watcher{cr, Lit{int(unsigned(other.x) | 0x80000000u)}}; }
  bool isBinary() const { return blocker.x < 0; }
  // The blocker as a literal, the tag cleared.
  Lit lit() const { return Lit{int(unsigned(blocker.x) & 0x7fffffffu)}; }
  bool operator==(const Watcher& w) const { return cref == w.cref; }
  bool operator!=(const Watcher& w) const { return cref != w.cref; }
};

}  // namespace Tinsat

#endif
