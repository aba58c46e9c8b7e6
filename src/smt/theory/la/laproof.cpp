// Proof nodes of linear arithmetic: construction and release. Conflict
// explanations are left-deep chains of combinations as long as the rows they
// explain, and chains of chains grow without bound, so a node's children are
// released with a work list instead of through nested destructors.

#include "smt/theory/la/laproof.h"

#include <vector>

namespace zolt::la {
namespace {

// Drops one reference on each of the given nodes; the nodes whose last
// reference goes are deleted after their own children have been taken
// out, so no destructor ever reaches another one.
void release_all(std::vector<proof::Proof*>& work) {
  while (!work.empty()) {
    proof::Proof* p = work.back();
    work.pop_back();
    if (!p || --p->refcount > 0) {
      continue;
    }
    if (auto* c = dynamic_cast<LaComb*>(p)) {
      work.push_back(c->premise1);
      work.push_back(c->premise2);
      c->premise1 = nullptr;
      c->premise2 = nullptr;
    } else if (auto* i = dynamic_cast<LaCombImp*>(p)) {
      work.push_back(i->premise);
      i->premise = nullptr;
    } else if (auto* n = dynamic_cast<LaNeq*>(p)) {
      work.push_back(n->upper_conflict);
      work.push_back(n->lower_conflict);
      n->upper_conflict = nullptr;
      n->lower_conflict = nullptr;
    }
    delete p;
  }
}

void release_children(proof::Proof* a, proof::Proof* b) {
  if (!a && !b) {
    return;
  }
  // The first child is released first, as by two release calls.
  std::vector<proof::Proof*> work{b, a};
  release_all(work);
}

}  // namespace

LaComb::LaComb(QNumber* coeff1, proof::Proof* premise1, QNumber* coeff2, proof::Proof* premise2, int32_t side,
               int32_t sign, int32_t cmp)
    : coeff1(coeff1), coeff2(coeff2), premise1(premise1), premise2(premise2), side(side), sign(sign), cmp(cmp) {}

LaComb::~LaComb() {
  delete coeff1;
  delete coeff2;
  release_children(premise1, premise2);
}

LaCombImp::LaCombImp(int32_t constraint, int32_t eq_side, proof::Proof* premise)
    : constraint(constraint), eq_side(eq_side), premise(premise) {}

LaCombImp::~LaCombImp() { release_children(premise, nullptr); }

LaNeq::~LaNeq() { release_children(upper_conflict, lower_conflict); }

}  // namespace zolt::la
