// Construction and copying of the solver configuration record.

#include "smt/terms/utils/configuration.h"

namespace zolt {

// Each nested record keeps a plain pointer to the record around it, which the copy_to methods must
// restore after an assignment.
Configuration::Debug::Debug(Configuration* o) : owner(o) {}

Configuration::Preprocessor::Preprocessor(Configuration* o) : owner(o) {}

Configuration::Dpll::Preprocessor::Preprocessor(Dpll* o) : owner(o) {}

Configuration::Dpll::Dpll(Configuration* o) : preprocessor(this), owner(o) {}

// Copies the settings but leaves dst attached to its own configuration.
void Configuration::Dpll::copy_to(Dpll* dst) const {
  if (dst == this) {
    return;
  }
  // The assignment overwrites both back pointers with the source's, so dst's owner is saved first.
  Configuration* keep = dst->owner;
  *dst = *this;
  dst->owner = keep;
  dst->preprocessor.owner = dst;
}

Configuration::Theory::Euf::Euf(Theory* o) : owner(o) {}

Configuration::Theory::La::La(Theory* o) : owner(o) {}

Configuration::Theory::Arr::Arr(Theory* o) : owner(o) {}

// Reads o->owner while the Theory is still being built, so that field must be initialized before
// bv and fp. The inner engine's owner is the Configuration, not the Bv.
Configuration::Theory::Bv::Bv(Theory* o) : lazydpll(o->owner), owner(o) { lazydpll.branching_random_frequency = 0; }

Configuration::Theory::Fp::Fp(Theory* o) : bv(o), owner(o) {
  // The floating-point solver bit-blasts through logic synthesis and runs
  // its inner engine with Glucose-style restarts and learning.
  bv.bit_blast_mode = 2;
  // The Bv constructor has already run, so these values replace its own, including the random
  // frequency of 0. Theory's separate bv record is unaffected.
  bv.lazydpll.restart_strategy = 3;
  bv.lazydpll.branching_random_frequency = 0.01;
  bv.lazydpll.branching_cache_phase = 1;
  bv.lazydpll.glucose_var_activity = true;
  bv.lazydpll.glucose_learnt_minimization = true;
}

Configuration::Theory::Na::Na(Theory* o) : owner(o) {}

Configuration::Theory::Theory(Configuration* o)
    : owner(o), euf(this), la(this), arr(this), bv(this), fp(this), na(this) {}

Configuration::Printer::Printer(Configuration* o) : owner(o) {}

Configuration::Optimization::Dpll::Dpll(Optimization* o) : owner(o) {}

Configuration::Optimization::MaxDpll::MaxDpll(Optimization* o) : owner(o) {}

Configuration::Optimization::Optimization(Configuration* o) : owner(o), dpll(this), maxdpll(this) {}

Configuration::Configuration()
    : debug(this), preprocessor(this), dpll(this), theory(this), printer(this), optimization(this) {}

Configuration::~Configuration() = default;

void Configuration::copy_to(Configuration* dst) const {
  if (dst == this) {
    return;
  }
  *dst = *this;

  // After the assignment the owners still point into the source and would dangle once it is
  // destroyed. A new nested record with an owner needs its line here too.
  dst->debug.owner = dst;
  dst->preprocessor.owner = dst;
  dst->dpll.owner = dst;
  dst->dpll.preprocessor.owner = &dst->dpll;
  dst->printer.owner = dst;

  Theory& t = dst->theory;
  t.owner = dst;
  t.euf.owner = &t;
  t.la.owner = &t;
  t.arr.owner = &t;
  t.bv.owner = &t;
  // Matches the constructor, which gives the inner engine the Configuration as owner.
  t.bv.lazydpll.owner = dst;
  t.bv.lazydpll.preprocessor.owner = &t.bv.lazydpll;
  t.fp.owner = &t;
  // The owner is the Theory, not the enclosing Fp, as set by bv(o) at construction.
  t.fp.bv.owner = &t;
  t.fp.bv.lazydpll.owner = dst;
  t.fp.bv.lazydpll.preprocessor.owner = &t.fp.bv.lazydpll;
  t.na.owner = &t;

  Optimization& o = dst->optimization;
  o.owner = dst;
  o.dpll.owner = &o;
  o.maxdpll.owner = &o;
}

}  // namespace zolt
