#ifndef ZOLT_OPT_PBCIRCUIT_H
#define ZOLT_OPT_PBCIRCUIT_H

// Counting circuits: an output term o tied to a weight c times the number
// of true input literals. The sequential counter defines its unary count
// cell by cell as the inputs arrive; the sorting network sorts the inputs
// by odd-even merging whenever its definition is asked for after a change.
// Both hand out one formula, the range of o with the connector from the
// unary count to o, and keep it until the inputs change.

#include <cstdint>
#include <vector>

namespace zolt {

class TermManager;
class Term_;
// The atom's term with the negation in bit 0 (as in theorysolver.h).
typedef uintptr_t TheoryLit;

namespace opt {

class OptEnvironment;

class Circuit {
 public:
  Circuit(OptEnvironment* env, const Term_* output, const Term_* weight);
  virtual ~Circuit();
  Circuit(const Circuit&) = delete;
  Circuit& operator=(const Circuit&) = delete;

  virtual uint64_t size() const = 0;
  virtual bool is_empty() const = 0;
  virtual void push_clause(const Term_* literal) = 0;
  virtual void pop_clause() = 0;
  // False, with out untouched, while there is no input.
  virtual bool has_pending_push(const Term_*& out) = 0;
  virtual bool has_pending_assumptions(const std::vector<TheoryLit>& assumptions);

  // The range of o for n inputs: between 0 and c·n.
  const Term_* make_circuit_bounded(unsigned long n);
  const Term_* get_output() const { return output; }

 protected:
  // Conjoins to def the tie between the unary count y (y[i]: at least
  // i + 1 true inputs) and o.
  void connect(const std::vector<const Term_*>& y, const Term_*& def);
  const Term_* times(long n);

  OptEnvironment* env;
  TermManager* term_manager;
  const Term_* output;
  const Term_* weight;
  const Term_* zero;
  bool positive;
};

class SeqCounter : public Circuit {
 public:
  SeqCounter(OptEnvironment* env, const Term_* output, const Term_* weight);

  uint64_t size() const override { return count; }
  bool is_empty() const override { return count == 0; }
  // Defines the new row of cells at once, asserted at the current level.
  void push_clause(const Term_* literal) override;
  void pop_clause() override;
  bool has_pending_push(const Term_*& out) override;
  void circuit_connector(const Term_*& def);

  // Row k, cell j: at least j + 1 of the first k + 1 inputs are true.
  const Term_* cell(uint64_t k, uint64_t j) const { return cells[k * (k + 1) / 2 + j]; }
  uint64_t num_cells() const { return cells.size(); }

 private:
  std::vector<const Term_*> cells;
  uint64_t count = 0;
  const Term_* false_term;
  const Term_* cached_definition = nullptr;
};

class CardConstr : public Circuit {
 public:
  CardConstr(OptEnvironment* env, const Term_* output, const Term_* weight);

  uint64_t size() const override { return inputs.size(); }
  bool is_empty() const override { return inputs.empty(); }
  void push_clause(const Term_* literal) override;
  void pop_clause() override;
  // Builds the network afresh (new comparator variables) after a change.
  bool has_pending_push(const Term_*& out) override;

  void sorting_network(const std::vector<const Term_*>& in, std::vector<const Term_*>& out, const Term_*& def);
  void merge_network(const std::vector<const Term_*>& a, const std::vector<const Term_*>& b,
                     std::vector<const Term_*>& out, const Term_*& def);
  void two_comparator(const Term_* a, const Term_* b, std::vector<const Term_*>& out, const Term_*& def);
  void circuit_connector(const std::vector<const Term_*>& y, const Term_*& def);

 private:
  std::vector<const Term_*> inputs;
  const Term_* cached_definition = nullptr;
};

}  // namespace opt
}  // namespace zolt

#endif
