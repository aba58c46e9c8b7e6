// AIG-to-CNF conversion of the engines: each AIG literal asked for gets an
// equisatisfiable SAT literal of a clause sink, and only the part of its
// cone that no earlier request converted is written, by Tseitin's method
// over multi-input ANDs or by a mapping onto cuts of four leaves.
#ifndef BRENLOX_AIG_CNF_H
#define BRENLOX_AIG_CNF_H

#include <cstdint>
#include <memory>
#include <vector>

#include "aig/graph/aig.h"
#include "aig/sat/satsolver.h"

namespace brenlox {

// A table indexed by AIG node id; writing beyond its end extends it with
// default entries, reading beyond it gives a default entry. The entries
// live in pages allocated on first write: a converter of one interpolation
// group or one time step touches a narrow band of recent ids of a manager
// that holds millions, and must not pay for all of them.
template <class T>
class AigIdMap {
 public:
  T& operator[](AigManager::Aig l) { return at(AigManager::get_id(l)); }
  T get(AigManager::Aig l) const {
    const uint64_t id = AigManager::get_id(l);
    const uint64_t p = id >> kPageBits;
    return p < pages_.size() && pages_[p] ? pages_[p][id & kPageMask] : T();
  }
  T& at(uint64_t id) {
    const uint64_t p = id >> kPageBits;
    if (p >= pages_.size()) pages_.resize(p + 1);
    if (!pages_[p]) pages_[p] = std::make_unique<T[]>(std::size_t(1) << kPageBits);
    return pages_[p][id & kPageMask];
  }

 private:
  static constexpr unsigned kPageBits = 10;
  static constexpr uint64_t kPageMask = (uint64_t(1) << kPageBits) - 1;
  std::vector<std::unique_ptr<T[]>> pages_;
};

// Visit marks: a flag per node id and the ids flagged, so that clearing
// costs the size of the walk, not of the manager.
class SeenMap {
 public:
  bool is_set(AigManager::Aig l) const { return flags_.get(l) != 0; }
  void set(AigManager::Aig l) {
    char& f = flags_[l];
    if (f == 0) touched_.push_back(AigManager::get_id(l));
    f = 1;
  }
  void reset() {
    for (const uint64_t id : touched_) flags_.at(id) = 0;
    touched_.clear();
  }

 private:
  AigIdMap<char> flags_;
  std::vector<uint64_t> touched_;
};

class CnfConv {
 public:
  // Takes a variable for the constant true (never frozen) and writes its
  // unit clause.
  CnfConv(AigManager* mgr, CnfSink* sink, bool simple, bool freeze);
  ~CnfConv();
  CnfConv(const CnfConv&) = delete;
  CnfConv& operator=(const CnfConv&) = delete;

  // The SAT literal of `lit`, converting what its cone holds unconverted.
  SatLit clausify(AigManager::Aig lit);
  // The literal of a converted node, satLit_Undef for another.
  SatLit lookup(AigManager::Aig lit) const;
  // Ties the node of `lit` to a variable of the caller's.
  void set_label(AigManager::Aig lit, int var);
  // Frees the per-node tables of the conversion; the labels stay.
  void gc();
  // From now on only the variables of AIG variables (and the constant) are
  // decisions of the sink's search; a gate's variable follows from its
  // inputs by propagation, since every conversion writes both directions
  // of its definition. A satisfiable answer then costs a decision per
  // state variable instead of one per gate of every formula converted.
  void decide_on_variables_only() { variables_only = true; }

  // The per-node tables that the conversions of the manager read and write
  // (see zolt::aigcnf::HashTables for the operations): parent counts of the
  // unconverted cone, cut lists, area flows and visit marks, indexed by
  // node id and kept between conversions, each walk overwriting what it
  // visits.
  class CnfData;

 private:
  class ClauseSink;

  AigManager* mgr;
  CnfSink* sink;
  std::unique_ptr<CnfData> data;
  bool simple;
  bool freeze;
  bool variables_only = false;  // whether only variables, not gates, are decisions
  AigIdMap<int> labels;
  std::vector<SatLit> clause;
};

}  // namespace brenlox

#endif
