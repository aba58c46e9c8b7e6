#ifndef ZOLT_OPT_PBMANAGER_H
#define ZOLT_OPT_PBMANAGER_H

// The keeper of an optimising instance's pseudo-Boolean sums: one sum per
// identifier of soft formulas, whose constant equals the total weight of
// the violated ones. Before every check it asserts the ties of the sum
// constants to their soft formulas in a backtrack point of its own (the
// definitions frame), which the next change to what is asserted closes
// again. Identifiers live in a namespace of their own: each names an
// internal constant, never a symbol of the user's.

#include "smt/opt/optengine.h"
#include "smt/opt/pbsum.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zolt {

class TermManager;
class Term_;

namespace opt {

class OptEnvironment;

class PBManager : public OptNotify {
 public:
  explicit PBManager(OptEnvironment* env);
  ~PBManager() override;

  void notify_check() override {}
  void notify_assert_formula() override { pop(); }
  void notify_assert_soft_formula() override { pop(); }
  void notify_push_backtrack_point() override;
  void notify_pop_backtrack_point() override;
  virtual void reset();
  // Opens the definitions frame when some sum has a definition to assert.
  virtual void push();
  virtual void assert_soft_formula(const Term_* formula, const Term_* weight, const std::string& id);
  // Closes the definitions frame.
  virtual void pop();
  // The formula that defines t as the weighted count of the violated
  // formulas, built by a sum of its own that is not kept (the labels and
  // weight variables it makes are asserted at the current level).
  virtual const Term_* make_circuit(std::vector<const Term_*>& formulas, std::vector<const Term_*>& weights,
                                    const Term_* t);
  virtual bool is_tracked_pseudo_boolean(const Term_* t) const;
  virtual PBSum::SoftClauses::const_iterator softclauses_begin(const Term_* t) const;
  virtual PBSum::SoftClauses::const_iterator softclauses_end(const Term_* t) const;
  virtual PBSum::SoftClauses::const_reverse_iterator softclauses_rbegin(const Term_* t) const;
  virtual PBSum::SoftClauses::const_reverse_iterator softclauses_rend(const Term_* t) const;
  virtual void notify_push_minimize() {}
  virtual void notify_push_maximize() {}
  virtual void notify_push_minmax() {}
  virtual void notify_push_maxmin() {}

  // The constant of the sum of id, null when there is none.
  const Term_* get_sum_term(const std::string& id) const;
  // The sum of the constant t, null when t is no sum's.
  const PBSum* get_sum(const Term_* t) const;
  bool frame_open() const { return pushed; }

 private:
  struct Entry {
    std::string id;
    const Term_* term;
    std::unique_ptr<PBSum> sum;
  };

  // A new sum of the kind pb_sum_encoding asks for.
  std::unique_ptr<PBSum> make_sum(const Term_* t) const;
  const PBSum& tracked(const Term_* t) const;
  void release(Entry& e);
  // Runs f with the instance's optimizing flag set: the frame's own
  // operations reach no listener.
  template <class F>
  void quietly(F f);

  OptEnvironment* env;
  TermManager* term_manager;
  // In the order the identifiers came.
  std::vector<Entry> sums;
  bool pushed = false;
  int32_t saved_level = 0;
};

}  // namespace opt
}  // namespace zolt

#endif
