// The simplex tableau: adding and removing rows, substitution, pivoting,
// elimination of variables and their restoration.

#include "smt/theory/la/tableau.h"

#include <algorithm>
#include <sstream>

namespace zolt::la {

Tableau::Tableau(int debug_level) : debug_level(debug_level) {}

Tableau::~Tableau() = default;

// Rows and elimination records point at the stored equation, so the container must keep addresses
// stable. Without add_now the equation waits for build_initial_matrix. Variables brought back from
// elimination are reported in out.
void Tableau::add_equation(const Equation& eq, bool add_now, std::vector<int>* out) {
  equations.push_back(eq);
  if (add_now) {
    do_add_equation(equations.back(), out);
  }
}

bool Tableau::check() {
  if (!matrix_built) {
    build_initial_matrix();
    matrix_built = true;
  }
  return true;
}

// matrix_built is still false here, so the equations enter as they stand, without being
// substituted into each other. They must therefore not mention one another's basic variables.
void Tableau::build_initial_matrix() {
  int largest = -1;
  for (const Equation& eq : equations) {
    largest = std::max(largest, eq.get_basic_var());
  }
  if (largest >= 0) {
    rows.reserve(static_cast<std::size_t>(largest) + 1);
  }
  for (Equation& eq : equations) {
    do_add_equation(eq, nullptr);
  }
}

// Keeps the rule that a row mentions only nonbasic variables besides its own: basic ones are
// replaced by their rows, and eliminated ones first become basic again.
void Tableau::do_add_equation(Equation& eq, std::vector<int>* out) {
  const int b = eq.get_basic_var();
  if (!matrix_built) {
    add_row(b, &eq);
    return;
  }
  std::vector<int> subst;
  std::vector<int> restore;
  for (const Equation::VarCoeff& e : eq) {
    if (e.var == b) {
      continue;
    }
    if (is_basic(e.var)) {
      subst.push_back(e.var);
    } else if (is_eliminated(e.var)) {
      subst.push_back(e.var);
      restore.push_back(e.var);
    }
  }
  if (!restore.empty()) {
    // Latest eliminated first: a kept row mentions only variables that
    // were eliminated after its own, so those come back before it.
    std::sort(restore.begin(), restore.end(),
              [this](int x, int y) { return elim_index.find(x)->second > elim_index.find(y)->second; });
    if (out) {
      out->insert(out->end(), restore.begin(), restore.end());
    }
    for (int v : restore) {
      if (is_eliminated(v)) {
        uneliminate(v, out);
      }
    }
  }
  // Runs after the restoration, when each listed variable has a row. One pass is enough, as those
  // rows bring in no further basic variables. eq is not in the columns yet, so cancelled variables
  // need no tracking.
  for (int v : subst) {
    eq.substitute_var(v, *get_row(v), nullptr, coeff_scratch);
  }
  add_row(b, &eq);
}

// The column of a variable is the set of basic variables whose rows mention it. The row's own
// variable and those not above zero get no column.
void Tableau::add_row(int b, Equation* row) {
  rows[b] = row;
  for (const Equation::VarCoeff& e : *row) {
    if (e.var != b && e.var > 0) {
      column_of(e.var).insert(b);
    }
  }
}

// Takes the row out of the index but neither changes nor frees the equation, so the caller may
// pivot it, keep it or erase it. b must be basic.
Equation* Tableau::remove_row(int b) {
  Equation* row = rows[b];
  for (const Equation::VarCoeff& e : *row) {
    if (e.var == b || e.var <= 0) {
      continue;
    }
    auto it = columns.find(e.var);
    if (it == columns.end()) {
      continue;
    }
    it->second.erase(b);
    if (it->second.empty()) {
      release_column(e.var);
    }
  }
  rows.remove(b);
  return row;
}

void Tableau::substitute_var(int v, const Equation& e) {
  auto vit = columns.find(v);
  if (vit == columns.end()) {
    return;
  }
  // Column nodes keep their addresses while the map grows.
  const VarSet& vcol = vit->second;
  // The columns first gain every row that mentions v, which may be too many; the loop below takes
  // out the rows where a variable cancelled.
  for (const Equation::VarCoeff& x : e) {
    if (x.var != v && x.var > 0) {
      column_of(x.var).unite(vcol, unite_scratch);
    }
  }
  for (int r : vcol) {
    cancelled_scratch.clear();
    coeff_scratch.clear();
    rows[r]->substitute_var(v, e, &cancelled_scratch, coeff_scratch);
    // If row 7 is x2 + x3 and x2 becomes x4 - x3, then x3 cancels and 7 has to leave its column.
    for (int y : cancelled_scratch) {
      if (y <= 0) {
        continue;
      }
      auto yit = columns.find(y);
      if (yit == columns.end()) {
        continue;
      }
      yit->second.erase(r);
      if (yit->second.empty()) {
        release_column(y);
      }
    }
  }
  // Only now may the column go, because vcol refers to it throughout the loop above.
  release_column(v);
}

VarSet& Tableau::column_of(int x) {
  auto it = columns.find(x);
  if (it != columns.end()) {
    return it->second;
  }
  VarSet& c = columns[x];
  if (!spare_columns.empty()) {
    c = std::move(spare_columns.back());
    spare_columns.pop_back();
  }
  // Lists change hands between columns; a modest capacity spares most of
  // them a reallocation when they pass to a longer column.
  c.reserve(8);
  return c;
}

// Ends the life of the column's set in the map, so references to it must not be used afterwards.
void Tableau::release_column(int x) {
  auto it = columns.find(x);
  if (it == columns.end()) {
    return;
  }
  // Every pivot ends one column and starts another: keeping the emptied
  // list for the next new column saves an allocation per pivot.
  it->second.clear();
  spare_columns.push_back(std::move(it->second));
  columns.erase(x);
}

// The row leaves the index first so that the substitution does not touch it, and returns last
// under its new variable. Pivoting x1 = 2 x2 + x3 on x2 gives x2 = 1/2 x1 - 1/2 x3. entering must
// occur in the row of leaving.
void Tableau::pivot(int leaving, int entering) {
  Equation* row = remove_row(leaving);
  row->change_basic_var(entering);
  substitute_var(entering, *row);
  add_row(entering, row);
}

uint64_t Tableau::get_num_variables() const { return rows.num_keys() + columns.size(); }

// Basic variables come first, then those with a column. The two groups do not overlap as long as
// no row mentions a basic variable of another.
std::vector<int> Tableau::get_all_variables() const {
  std::vector<int> vars;
  vars.reserve(rows.num_keys() + columns.size());
  for (auto it = rows.keys_begin(), end = rows.keys_end(); it != end; ++it) {
    vars.push_back(*it);
  }
  for (const auto& kv : columns) {
    vars.push_back(kv.first);
  }
  return vars;
}

std::string Tableau::to_str() const {
  std::ostringstream out;
  out << "ROWS:\n";
  for (auto it = rows.keys_begin(), end = rows.keys_end(); it != end; ++it) {
    int i = *it;
    out << "s: " << i << " <--> ";
    Equation* row = get_row(i);
    if (row) {
      out << row->to_str(false);
    } else {
      out << " NULL! ";
    }
    out << "\n";
  }
  out << "\nCOLS:\n";
  return out.str();
}

// A variable without a column gets the iterators of a shared empty set, so loops need no special
// case; basics_of_end makes the same choice.
Tableau::ColumnIterator Tableau::basics_of_begin(int x) const {
  auto it = columns.find(x);
  return it == columns.end() ? empty_column.begin() : it->second.begin();
}

Tableau::ColumnIterator Tableau::basics_of_end(int x) const {
  auto it = columns.find(x);
  return it == columns.end() ? empty_column.end() : it->second.end();
}

std::size_t Tableau::column_size(int x) const {
  auto it = columns.find(x);
  return it == columns.end() ? 0 : it->second.size();
}

// Returns 0 if no row mentions v, which the callers recognise by testing for a value above zero.
int Tableau::shortest_row_of(int v) const {
  bool found = false;
  int chosen = 0;
  std::size_t best = 0;
  for (auto it = basics_of_begin(v), end = basics_of_end(v); it != end; ++it) {
    std::size_t n = get_row(*it)->size();
    // Increasing order: a later basic variable wins only when strictly
    // shorter, so the smaller one keeps ties.
    if (!found || n < best) {
      found = true;
      chosen = *it;
      best = n;
    }
  }
  return chosen;
}

void Tableau::drop_empty_columns() {
  // Collected first, because erasing from the map during the walk would invalidate the iterator in
  // use.
  std::vector<int> empty;
  for (const auto& kv : columns) {
    if (kv.second.empty()) {
      empty.push_back(kv.first);
    }
  }
  for (int x : empty) {
    columns.erase(x);
  }
}

void Tableau::eliminate_variables(const VarSet& vars) {
  elim_records.reserve(elim_records.size() + vars.size());
  for (int f : vars) {
    if (!is_basic(f)) {
      // Pivoting f into the shortest row that mentions it keeps the
      // fill-in of the substitution small.
      int chosen = shortest_row_of(f);
      // A variable that occurs in no row has nothing to be solved from and stays uneliminated.
      if (chosen <= 0) {
        continue;
      }
      pivot(chosen, f);
    }
    // The size before the append is the position of the new record.
    elim_index[f] = elim_records.size();
    // Once f is basic no other row mentions it, so taking out its row removes it from the tableau.
    // Rows kept later therefore never refer back to f.
    Equation* row = remove_row(f);
    elim_records.emplace_back(f, row);
    // Once false the flag stays false here; a single coefficient such as 1/2 is enough.
    if (eliminated_rows_integral_) {
      for (const Equation::VarCoeff& e : *row) {
        if (!e.coeff.is_integer()) {
          eliminated_rows_integral_ = false;
          break;
        }
      }
    }
  }
  drop_empty_columns();
}

// v must be eliminated. Its row is brought up to date with the current basic variables on the way
// in, which may restore further variables. The record itself stays in the list, so the positions
// held in elim_index remain right.
void Tableau::uneliminate(int v, std::vector<int>* out) {
  uint64_t i = elim_index.find(v)->second;
  do_add_equation(*elim_records[i].second, out);
  elim_index.erase(v);
}

const Equation& Tableau::get_eliminated_equation(int v) const {
  return *elim_records[elim_index.find(v)->second].second;
}

// A nonbasic variable is first made basic, so that no other row mentions it when its row is
// dropped. This costs the tableau one equation, and the variable that left the basis in the pivot
// becomes nonbasic.
void Tableau::remove_variable(int v) {
  Equation* row = nullptr;
  if (is_basic(v)) {
    row = remove_row(v);
  } else {
    int chosen = shortest_row_of(v);
    if (chosen > 0) {
      pivot(chosen, v);
      row = remove_row(v);
    }
  }
  drop_empty_columns();
  if (row) {
    for (auto it = equations.begin(); it != equations.end(); ++it) {
      // Matched by address, since equal equations may be stored more than once. The row is already
      // out of the index, so erasing it leaves no pointer in rows.
      if (&*it == row) {
        equations.erase(it);
        break;
      }
    }
  }
}

}  // namespace zolt::la
