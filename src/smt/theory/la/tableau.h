#ifndef ZOLT_LA_TABLEAU_H
#define ZOLT_LA_TABLEAU_H

// The simplex tableau: one row per basic variable in solved form over the
// nonbasic variables, the column of each nonbasic variable (the basic
// variables whose rows mention it), pivoting, and the elimination of
// variables into rows kept aside.

#include "smt/theory/la/laequation.h"
#include "smt/theory/la/lacontainers.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace zolt::la {

class Tableau {
 public:
  using ColumnIterator = VarSet::iterator;

  explicit Tableau(int debug_level);
  ~Tableau();
  Tableau(const Tableau&) = delete;
  Tableau& operator=(const Tableau&) = delete;

  // Stores a copy of eq (whose basic variable is set); with add_now the
  // copy becomes a row at once, and out receives the eliminated variables
  // restored on the way.
  void add_equation(const Equation& eq, bool add_now, std::vector<int>* out = nullptr);
  // Builds the rows of the stored equations on the first call.
  bool check();
  void build_initial_matrix();
  void do_add_equation(Equation& eq, std::vector<int>* out);

  void add_row(int b, Equation* row);
  Equation* remove_row(int b);
  // Replaces v by e (the row of v) in every row that mentions v.
  void substitute_var(int v, const Equation& e);
  void pivot(int leaving, int entering);

  uint64_t get_num_variables() const;
  std::vector<int> get_all_variables() const;
  std::string to_str() const;

  bool is_basic(int v) const {
    Equation* const* r = rows.find(v);
    return r && *r;
  }
  // The row of a basic variable, null for any other.
  Equation* get_row(int b) const {
    Equation* const* r = rows.find(b);
    return r ? *r : nullptr;
  }
  // Basic variables whose rows mention x, increasing; empty without a
  // column. Neither call creates a column.
  ColumnIterator basics_of_begin(int x) const;
  ColumnIterator basics_of_end(int x) const;
  // Number of rows that mention x.
  std::size_t column_size(int x) const;
  bool has_column(int x) const { return columns.find(x) != columns.end(); }
  uint64_t num_rows() const { return rows.num_keys(); }
  uint64_t num_columns() const { return columns.size(); }
  const std::list<Equation>& get_equations() const { return equations; }

  // Takes each variable of vars that occurs in the matrix out of it,
  // keeping its row aside.
  void eliminate_variables(const VarSet& vars);
  // Puts the kept row of an eliminated variable back; out receives the
  // further variables restored on the way.
  void uneliminate(int v, std::vector<int>* out);
  const Equation& get_eliminated_equation(int v) const;
  // (variable, kept row) in elimination order; a restored variable's
  // record stays behind, so callers ask is_eliminated.
  const std::vector<std::pair<int, Equation*>>& get_eliminated_records() const { return elim_records; }
  bool is_eliminated(int v) const { return elim_index.find(v) != elim_index.end(); }
  // Removes v and one row that mentions it for good.
  void remove_variable(int v);
  // True while every row ever eliminated has integer coefficients only.
  bool eliminated_rows_integral() const { return eliminated_rows_integral_; }

 private:
  // Among the rows that mention v, the one with the fewest entries (the
  // smaller basic variable on ties); 0 when v is in no row.
  int shortest_row_of(int v) const;
  void drop_empty_columns();
  // The column of x, made (from a spare list when one is left) if absent;
  // and the removal of a column, keeping its list as a spare.
  VarSet& column_of(int x);
  void release_column(int x);

  int debug_level;
  VarMap<Equation*, true, true> rows;
  hsh::HashMap<int, VarSet> columns;
  std::vector<std::pair<int, Equation*>> elim_records;
  hsh::HashMap<int, uint64_t> elim_index;
  bool eliminated_rows_integral_ = true;
  std::list<Equation> equations;
  bool matrix_built = false;
  std::vector<int> cancelled_scratch;
  std::vector<Equation::VarCoeff> coeff_scratch;
  std::vector<VarSet> spare_columns;
  std::vector<int32_t> unite_scratch;
  // The range handed out for a variable without a column.
  VarSet empty_column;
};

}  // namespace zolt::la

#endif
