// Delta-rational arithmetic, comparison, floor and text, and the pool of
// their cells.

#include "smt/theory/la/deltanumber.h"

#include <new>
#include <utility>
#include <ostream>
#include <sstream>

namespace zolt::la {

namespace {

// The constants of the type, made once. The pool is deliberately never
// destroyed: a number inside a static object of another file may be
// released after every function-local static of this one is gone.
struct DNumberStatics {
  // Members are initialised in declaration order, and both infinities are taken from the pool, so
  // it has to stay declared ahead of them.
  DNumber::Pool* pool;
  DNumber::num_repr* minus_inf;
  DNumber::num_repr* plus_inf;
  // Lies in this struct and not in a pool cell. counted() leaves it out, so its count stays at 2
  // and release() never hands it to the pool.
  DNumber::num_repr zero;

  DNumberStatics()
      : pool(new DNumber::Pool(DNumber::chunk_cells, 1.0f, 0)),
        minus_inf(take_from(*pool, 0, 0)),
        plus_inf(take_from(*pool, 1, 0)),
        zero{QNumber(0), QNumber(0), 2} {}

  // Works on the pool it is given, because DNumber::pool() would enter statics() again while its
  // static is still being initialised. For the infinities only the sign of c matters: 0 reads as
  // minus, 1 as plus.
  static DNumber::num_repr* take_from(DNumber::Pool& p, int c, int k) {
    DNumber::num_repr* r = p.alloc();
    new (r) DNumber::num_repr{QNumber(c), QNumber(k), 1};
    return r;
  }
};

DNumberStatics& statics() {
  static DNumberStatics* s = new DNumberStatics();
  return *s;
}

}  // namespace

template <class C, class K>
DNumber::num_repr* DNumber::num_repr::alloc(const C& c, const K& k, int32_t count) {
  num_repr* r = pool().alloc();
  new (r) num_repr{QNumber(c), QNumber(k), count};
  return r;
}

DNumber::num_repr* DNumber::num_repr::alloc_moved(QNumber&& c, QNumber&& k) {
  num_repr* r = pool().alloc();
  new (r) num_repr{std::move(c), std::move(k), 1};
  return r;
}

// The template body is visible in this file only, so these are the pairs of argument types that
// other files can link against. A constructor with a new pair needs its own line here.
template DNumber::num_repr* DNumber::num_repr::alloc<QNumber, QNumber>(const QNumber&, const QNumber&, int32_t);
template DNumber::num_repr* DNumber::num_repr::alloc<int, int>(const int&, const int&, int32_t);
template DNumber::num_repr* DNumber::num_repr::alloc<QNumber, int>(const QNumber&, const int&, int32_t);

DNumber::Pool& DNumber::pool() { return *statics().pool; }

DNumber::num_repr* DNumber::zero_repr() { return &statics().zero; }

// Bit 0 of the word marks an infinity. Tagged words are not counted, so copying or destroying one
// leaves the cell's count alone and the cell is never given back.
const DNumber& DNumber::minus_inf() {
  static const DNumber* m = new DNumber(reinterpret_cast<uintptr_t>(statics().minus_inf) | 1u, Word());
  return *m;
}

const DNumber& DNumber::plus_inf() {
  static const DNumber* p = new DNumber(reinterpret_cast<uintptr_t>(statics().plus_inf) | 1u, Word());
  return *p;
}

const DNumber& DNumber::zero() {
  static const DNumber* z = new DNumber();
  return *z;
}

void DNumber::release(uintptr_t w) {
  if (!counted(w)) {
    return;
  }
  num_repr* r = reinterpret_cast<num_repr*>(w);
  // The test sees the count before the decrement, so 1 means that this was the last reference.
  if (r->refcount-- == 1) {
    r->~num_repr();
    pool().release(r);
  }
}

// The left operand decides when both are infinite: +inf + -inf is +inf.
DNumber DNumber::operator+(const DNumber& o) const {
  if (is_inf()) {
    return *this;
  }
  if (o.is_inf()) {
    return o;
  }
  return DNumber(cell_word(num_repr::alloc_moved(cell()->c + o.cell()->c, cell()->k + o.cell()->k)), Word());
}

DNumber DNumber::operator-(const DNumber& o) const {
  if (is_inf()) {
    return *this;
  }
  if (o.is_inf()) {
    // Taking away an unbounded amount goes the other way.
    return o.is_plus_inf() ? minus_inf() : plus_inf();
  }
  return DNumber(cell_word(num_repr::alloc_moved(cell()->c - o.cell()->c, cell()->k - o.cell()->k)), Word());
}

DNumber& DNumber::operator+=(const DNumber& o) {
  if (is_inf()) {
    return *this;
  }
  if (o.is_inf()) {
    return *this = o;
  }
  num_repr* r = cell();
  // A count of 1 means that no other number sees this cell, so it can be changed in place.
  if (r->refcount < 2) {
    // Unshared (the shared zero counts 2 and never gets here).
    r->c += o.cell()->c;
    r->k += o.cell()->k;
    return *this;
  }
  num_repr* sum = num_repr::alloc_moved(r->c + o.cell()->c, r->k + o.cell()->k);
  if (counted(word_)) {
    --r->refcount;  // others still hold it: at least one reference is left
  }
  word_ = cell_word(sum);
  return *this;
}

// An infinite operand or a shared cell takes the general path, where a product of an infinite d
// and a zero q throws. Otherwise <3,1> with d = <2,0> and q = 4 becomes <11,1> within its own
// cell.
DNumber& DNumber::add_product(const DNumber& d, const QNumber& q) {
  if (is_inf() || d.is_inf() || cell()->refcount >= 2) {
    return *this += d * q;
  }
  num_repr* r = cell();
  r->c.self_addmul(d.cell()->c, q);
  if (!d.cell()->k.is_zero()) {
    r->k.self_addmul(d.cell()->k, q);
  }
  return *this;
}

DNumber DNumber::operator*(const QNumber& q) const {
  if (is_inf()) {
    int s = q.sign();
    if (s == 0) {
      throw error("infinite delta-rational multiplied by zero");
    }
    return s > 0 ? *this : (is_plus_inf() ? minus_inf() : plus_inf());
  }
  // Most delta parts are zero (integer bounds are never strict), and a
  // zero takes no product.
  const QNumber& k = cell()->k;
  if (k.is_zero()) {
    return DNumber(cell_word(num_repr::alloc_moved(cell()->c * q, QNumber())), Word());
  }
  return DNumber(cell_word(num_repr::alloc_moved(cell()->c * q, k * q)), Word());
}

// Delta is smaller than any positive rational, so it matters only when c is itself an integer:
// <5/2,-3> gives 2, <3,1> gives 3, but <3,-1> lies just below 3 and gives 2.
QNumber DNumber::floor() const {
  const QNumber& c = cell()->c;
  if (!c.is_integer()) {
    return c.floor();
  }
  if (cell()->k.sign() < 0) {
    return c - 1L;
  }
  return c;
}

int cmp(const DNumber& a, const DNumber& b) {
  // Equal words mean the same cell or the same infinity. Unequal words prove nothing, since two
  // cells can hold equal values, so the parts are compared below.
  if (a.word_ == b.word_) {
    return 0;
  }
  if (a.is_inf() != b.is_inf()) {
    if (a.is_inf()) {
      return a.is_plus_inf() ? 1 : -1;
    }
    return b.is_plus_inf() ? -1 : 1;
  }
  // Two different infinities also get here, and their c values of 0 and 1 put minus below plus.
  // Finite numbers are ordered by c first and by k only on a tie: <2,5> is below <3,-7>.
  const DNumber::num_repr* x = a.cell();
  const DNumber::num_repr* y = b.cell();
  if (x->c < y->c) {
    return -1;
  }
  if (y->c < x->c) {
    return 1;
  }
  if (x->k < y->k) {
    return -1;
  }
  if (y->k < x->k) {
    return 1;
  }
  return 0;
}

std::string DNumber::to_str() const {
  if (is_inf()) {
    return is_plus_inf() ? "+INF" : "-INF";
  }
  std::ostringstream out;
  out << '<' << cell()->c << ',' << cell()->k << '>';
  return out.str();
}

std::ostream& operator<<(std::ostream& os, const DNumber& d) { return os << d.to_str(); }

}  // namespace zolt::la
