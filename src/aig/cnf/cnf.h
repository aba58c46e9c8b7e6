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
// default entries, reading beyond it gives a default entry.
template <class T>
class AigIdMap {
 public:
  T& operator[](AigManager::Aig l) { return at(AigManager::get_id(l)); }
  T get(AigManager::Aig l) const {
    const uint64_t id = AigManager::get_id(l);
    return id < table_.size() ? table_[id] : T();
  }
  T& at(uint64_t id) {
    if (id >= table_.size()) table_.resize(id + 1);
    return table_[id];
  }

 private:
  std::vector<T> table_;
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
  AigIdMap<int> labels;
  std::vector<SatLit> clause;
};

}  // namespace brenlox

#endif
