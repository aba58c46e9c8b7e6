// The sequential model of the AIG engines: inputs, latches with initial
// values and next-state functions, an invariant constraint and safety and
// liveness properties, all literals of one AIG manager the model owns.
#ifndef BRENLOX_AIG_MODEL_H
#define BRENLOX_AIG_MODEL_H

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "aig/graph/aig.h"
#include "aig/graph/aiger.h"
#include "aig/model/opts.h"

namespace brenlox {

typedef AigManager::Aig Aig;
typedef std::vector<Aig> AigList;
typedef std::vector<AigList> AigListList;
typedef std::vector<std::pair<Aig, Aig>> FairnessList;

class Property {
 public:
  enum kind : int32_t { INVAR = 0, LIVE = 1 };

  Property(Aig l, kind k) : lit(l), kind(k) {}
  Property(const Property& other);
  Property& operator=(const Property& other);
  ~Property() = default;

  void set_witness(const AigListList& w);
  void set_fairness(const FairnessList& f);
  const AigListList* get_witness() const { return witness.get(); }
  const FairnessList* get_fairness() const { return fairness.get(); }

  Aig lit;
  enum kind kind;
  int32_t status = 2;

 private:
  std::unique_ptr<AigListList> witness;
  std::unique_ptr<FairnessList> fairness;
};

class Model {
 public:
  struct Latch {
    Aig init_value;
    Aig next_value;
  };

  explicit Model(const Options* opts);
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  AigManager* aigmgr() const { return aigmgr_.get(); }
  const Options* options() const { return options_; }
  const AigList& inputs() const { return inputs_; }
  const AigList& statevars() const { return statevars_; }
  const std::vector<Property>& properties() const { return properties_; }
  std::vector<Property>& properties() { return properties_; }
  Aig constraint() const { return constraint_; }
  int32_t next_var() const { return next_var_; }
  // Hands out a fresh variable index.
  int32_t new_var() { return next_var_++; }
  void set_next_var(int32_t v) { next_var_ = v; }
  int32_t maxvar() const { return maxvar_; }

  bool is_statevar(Aig l) const { return cur2next_.count(l) != 0; }
  bool is_inputvar(Aig l) const { return inputset_.count(l) != 0; }
  bool is_nextstatevar(Aig l) const { return next2cur_.count(l) != 0; }
  Aig init_value(Aig l) const;
  Aig next_value(Aig l) const;
  Aig next(Aig l) const;
  Aig cur(Aig v) const;
  Aig init_formula(Aig l);

  void add_aiger_input(Aig l);
  void add_aiger_latch(Aig l, Aig init, Aig next);
  void add_aiger_property(Aig l, enum Property::kind k);
  void add_aiger_constraint(Aig c);
  void set_aiger_constraint(Aig c) { constraint_ = c; }
  Aig multi_fairness_degeneralisation(FairnessList& pairs, int mode);

  // Fills this empty model from a circuit. A circuit that fails the
  // structural check of aiger.h (undefined literals, cyclic gates, resets
  // other than 0, 1 and the latch itself) is refused with false and leaves
  // the model empty.
  bool init_from_aiger(aiger* a);
  bool init_from_aiger(const std::string& path);

  Aig init_relation();
  Aig trans_relation();
  Aig prop_formula(std::size_t i);

  void copy_to(Model& dst) const;
  void transfer_to(Model& dst);

  void debug_dump(bool brief) const;
  void debug_dump_aiger() const;

 private:
  void clear();

  std::unique_ptr<AigManager> aigmgr_;
  const Options* options_;
  AigList inputs_;
  AigList statevars_;
  std::vector<Property> properties_;
  std::unordered_map<Aig, Latch> latches_;
  std::unordered_map<Aig, Aig> cur2next_;
  std::unordered_map<Aig, Aig> next2cur_;
  std::unordered_set<Aig> inputset_;
  Aig constraint_;
  int32_t next_var_ = 0;
  int32_t maxvar_ = 0;
};

}  // namespace brenlox

#endif
