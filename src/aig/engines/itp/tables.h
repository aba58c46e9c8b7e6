// Truth tables of formulas over a short fixed list of variables, and the
// one circuit per table that the engines rebuild such formulas as: the
// elements of DAR's sequences over few latches are compared, conjoined and
// tested for containment as tables, without a solver, and their images by
// one step of the model computed.
#ifndef BRENLOX_AIG_TABLES_H
#define BRENLOX_AIG_TABLES_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "aig/cnf/cnf.h"
#include "aig/graph/aig.h"

namespace brenlox {

// Bit p of a table is the value of the formula under the assignment that
// gives column j bit j of p; below six columns the pattern repeats within
// one word. A formula's table is kept per node once computed, so a formula
// built from tabled parts costs the simulation of its new gates only.
class TruthTables {
 public:
  typedef AigManager::Aig Aig;
  // The most columns (2^16 bits, 1,024 words per table).
  static constexpr std::size_t kMaxColumns = 16;

  // The columns (variables of one manager, in order); without tables when
  // there are more than kMaxColumns. Forgets every table.
  void set_columns(const std::vector<Aig>& columns);
  bool enabled() const { return words_ != 0; }
  std::size_t words() const { return words_; }
  std::size_t columns() const { return columns_.size(); }
  // Word w of the table of column j.
  static uint64_t column_word(std::size_t j, std::size_t w);

  // The table of `f` in `out`, or false when its cone reads a variable
  // outside the columns (or the tables are off).
  bool table(Aig f, std::vector<uint64_t>& out);
  // Computes and keeps the tables of several formulas in one simulation of
  // their cones (which may share most gates); false when one reads a
  // variable outside the columns.
  bool keep_tables(const std::vector<Aig>& fs);
  // The circuit of the table `t` in `m` (the manager of the columns):
  // Shannon expansion on the columns from the last one down, the equal
  // parts of the expansion shared and a function and its complement one
  // circuit; a column the function does not depend on is left out. Equal
  // tables give the same literal. The result's table is kept.
  Aig build(AigManager& m, const std::vector<uint64_t>& t);
  // The first i >= 1 for which seq[i] lies within seq[0] ... seq[i-1]
  // (their union), 0 when there is none, and -1 when the sequence is
  // empty or an element has no table; `checks` counts the elements
  // compared.
  int first_within_earlier(const std::vector<Aig>& seq, std::size_t* checks);
  // Forgets the tables of every node but those of `keep`.
  void retain(const std::vector<Aig>& keep);
  // From now on a simulation keeps the table of every gate it computes,
  // not only its roots': formulas that share most gates with earlier ones
  // (interpolants of one incremental solver) cost their new gates only.
  void keep_gate_tables() { keep_gates_ = true; }
  // About the memory the kept tables take: each table's words and its
  // entry in the map (node, key, vector and allocation), which outweighs
  // the words below eight columns.
  std::size_t kept_bytes() const { return tables_.size() * (words_ * sizeof(uint64_t) + kEntryBytes); }
  static constexpr std::size_t kEntryBytes = 96;

 private:
  bool simulate(const std::vector<Aig>& roots);
  Aig build_word(AigManager& m, uint64_t w, std::size_t vars);
  Aig build_words(AigManager& m, const uint64_t* t, std::size_t vars);
  Aig ite(AigManager& m, Aig c, Aig hi, Aig lo);
  // The kept table of a node, null when there is none.
  const std::vector<uint64_t>* kept(Aig node) const;

  // The variables of the columns, column j at j (empty when off).
  std::vector<Aig> columns_;
  // The column of each variable node + 1; 0 for another node.
  AigIdMap<uint32_t> column_of_;
  // The words of one table (1 below seven columns); 0 when the tables are
  // off.
  std::size_t words_ = 0;
  // Tables of positive literals.
  std::unordered_map<Aig, std::vector<uint64_t>> tables_;
  bool keep_gates_ = false;  // whether every gate's table is kept (`keep_gate_tables`)
  // Scratch of a simulation: the cones in post-order and each node's
  // position + 1; per position its readers not yet computed and its slot
  // in `scratch_`, which holds the tables of the live positions; the free
  // slots; the walk's stack.
  std::vector<Aig> order_;
  AigIdMap<uint32_t> position_;
  std::vector<uint64_t> scratch_;
  std::vector<uint32_t> readers_, slot_, free_slots_;
  std::vector<Aig> stack_;
  // A scratch larger than this (8 MB) is released after its simulation.
  static constexpr std::size_t kKeptScratchWords = std::size_t(1) << 20;
  // The union and the element of a containment check.
  std::vector<uint64_t> union_, element_;
  // Scratch of a build: per number of columns, the circuits of the parts
  // met so far (keyed by their words).
  std::vector<std::unordered_map<std::string, Aig>> parts_;
  std::vector<std::unordered_map<uint64_t, Aig>> small_parts_;
};

// One step of a model over few variables as a map from each assignment of
// the latches and inputs to the latches' next values: the successors and
// predecessors of a set given by its table over the columns of a
// TruthTables object (the latches first, then the inputs), by one pass
// over the assignments.
class StepImages {
 public:
  typedef AigManager::Aig Aig;
  // The step from the next-state functions of the first `next.size()`
  // columns (the latches, in their order) and the constraint, all over
  // the columns of `tables`; off (false) when one of them reads another
  // variable or the tables are off.
  bool set(TruthTables& tables, const std::vector<Aig>& next, Aig constraint);
  bool enabled() const { return words_ != 0; }
  void clear();
  // The assignments whose latches are a successor of an assignment of `s`
  // that meets the constraint (whatever the inputs), and those whose
  // latches have such a successor in `s` under some inputs: each a table
  // over the same columns.
  void post(const std::vector<uint64_t>& s, std::vector<uint64_t>& out);
  void pre(const std::vector<uint64_t>& s, std::vector<uint64_t>& out);

 private:
  // Out's bits from `marks_`: every assignment whose latches' values are
  // a marked state.
  void spread(std::vector<uint64_t>& out) const;

  // The latch columns and all columns; the words of a table (0: off).
  std::size_t latches_ = 0, columns_ = 0, words_ = 0;
  // Per assignment, the latches' next values as the low bits of an
  // assignment, or kNone where the constraint is false.
  std::vector<uint32_t> next_;
  static constexpr uint32_t kNone = ~uint32_t(0);
  // Scratch, a flag per state (an assignment of the latches): the states
  // of the set whose predecessors are asked for, and those of the image.
  std::vector<char> flags_, marks_;
};

}  // namespace brenlox

#endif
