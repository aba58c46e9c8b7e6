// Conjunct sets of the inlining: definitions, their resolution against
// each other and the substitution they make.
#include "extension/core/rbc/ConjSet.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "extension/core/rbc/rbcInt.h"

namespace {
struct Entry {
  RbcEdge expr;
  RbcEdge flat;
  std::vector<Rbc_t> deps;  // the variable vertices of expr
  unsigned visit = 0;       // the last flattening that reached it
};
}  // namespace

struct ConjSet_TAG {
  RbcManager_ptr m;
  std::unordered_map<Rbc_t, Entry> entries;
  std::vector<Rbc_t> order;           // variables in order of first insertion
  std::vector<RbcEdge> substitution;  // built by ConjSet_flattenize
  int first = 0;                      // the variable index of its first entry
  unsigned flattenings = 0;           // ConjSet_flattenize calls so far
};

namespace {

// The variable vertices of expr, in the order the dependency list of the
// circuit package gives them (the reverse of a post-order walk). The walk is
// made here, without the list's cell per variable: the inlining asks this of
// every definition it finds.
std::vector<Rbc_t> dependencies(RbcManager_ptr m, RbcEdge expr) {
  // Called while the inlining traversal runs: this walk touches only the
  // traversal marks, which the inlining does not read.
  std::vector<Rbc_t> out;
  if (Rbc_IsConstant(m, expr)) return out;
  const unsigned cur = ++m->dfs_counter;
  struct Frame {
    Rbc_t v;
    int next;
  };
  thread_local std::vector<Frame> stack;
  stack.clear();
  Rbc_t root = rbc_vertex(expr);
  rbc_rec(root)->mark = static_cast<int>(cur);
  stack.push_back({root, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    Rbc_t v = top.v;
    if (top.next < rbc_num_children(v)) {
      Rbc_t cv = rbc_vertex(rbc_child(v, top.next++));
      if (rbc_rec(cv)->mark != static_cast<int>(cur)) {
        rbc_rec(cv)->mark = static_cast<int>(cur);
        stack.push_back({cv, 0});
      }
      continue;
    }
    stack.pop_back();
    if (v->kind == RBCVAR) out.push_back(v);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

void merge(ConjSet_ptr cs, Rbc_t var, Entry entry) {
  auto found = cs->entries.find(var);
  if (found == cs->entries.end()) {
    cs->entries.emplace(var, std::move(entry));
    cs->order.push_back(var);
    return;
  }
  if (entry.deps.size() <= found->second.deps.size()) found->second = std::move(entry);
}

void print_sexpr(RbcManager_ptr m, RbcEdge f, std::FILE* file) { Rbc_OutputSexpr(m, f, file); }

}  // namespace

ConjSet_ptr ConjSet_create(RbcManager_ptr m) {
  auto cs = new ConjSet_TAG();
  cs->m = m;
  return cs;
}

ConjSet_ptr ConjSet_copy(ConjSet_ptr cs) { return new ConjSet_TAG(*cs); }

void ConjSet_destroy(ConjSet_ptr cs) { delete cs; }

void ConjSet_add_var_assign(ConjSet_ptr cs, Rbc_t var, RbcEdge expr) {
  merge(cs, var, Entry{expr, nullptr, dependencies(cs->m, expr)});
}

void ConjSet_inherit_from(ConjSet_ptr cs, ConjSet_ptr other) {
  for (Rbc_t var : other->order) merge(cs, var, other->entries.at(var));
}

void ConjSet_flattenize(ConjSet_ptr cs) {
  RbcManager_ptr m = cs->m;
  // The table spans the defined variables only: the bounded substitution
  // keeps every variable outside it, so a small set costs no table over all
  // of the manager's variables.
  int first = Rbc_ManagerCapacity(m);
  int n = 0;
  for (Rbc_t var : cs->order) {
    first = std::min(first, rbc_var_index(var));
    n = std::max(n, rbc_var_index(var) + 1);
  }
  n = std::min(n, Rbc_ManagerCapacity(m));
  if (first >= n) first = n = 0;
  cs->first = first;
  cs->substitution.assign(static_cast<std::size_t>(n - first), nullptr);
  for (int i = first; i < n; i++) {
    RbcEdge v = m->vars[i];
    cs->substitution[i - first] = v != nullptr ? v : Rbc_GetIthVar(m, i);
  }
  // Definitions are flattened after those they depend on; a variable still
  // being flattened (a cycle) is seen unchanged. Iterative, as chains of
  // definitions can be long. A variable without a definition ends its walk at once, so only the
  // definitions record that they were reached.
  const unsigned visit = ++cs->flattenings;
  struct Frame {
    Rbc_t var;
    Entry* entry;
    std::size_t next_dep;
  };
  std::vector<Frame> stack;
  for (Rbc_t root : cs->order) {
    Entry& re = cs->entries.find(root)->second;
    if (re.visit == visit) continue;
    re.visit = visit;
    stack.push_back({root, &re, 0});
    while (!stack.empty()) {
      Frame& top = stack.back();
      Entry& e = *top.entry;
      if (top.next_dep < e.deps.size()) {
        Rbc_t dep = e.deps[top.next_dep++];
        auto found = cs->entries.find(dep);
        if (found != cs->entries.end() && found->second.visit != visit) {
          found->second.visit = visit;
          stack.push_back({dep, &found->second, 0});
        }
        continue;
      }
      e.flat = e.deps.empty() ? e.expr
                              : rbc_subst_rbc_bounded(m, e.expr, cs->substitution.data(), first,
                                                      static_cast<int>(cs->substitution.size()));
      const int index = rbc_var_index(top.var);
      if (index >= first && index < n) cs->substitution[index - first] = e.flat;
      stack.pop_back();
    }
  }
}

RbcEdge ConjSet_substitute(ConjSet_ptr cs, RbcEdge f) {
  return rbc_subst_rbc_bounded(cs->m, f, cs->substitution.data(), cs->first, static_cast<int>(cs->substitution.size()));
}

RbcEdge ConjSet_conjoin(ConjSet_ptr cs, RbcEdge f) {
  RbcEdge result = f;
  for (Rbc_t var : cs->order) {
    const Entry& e = cs->entries.at(var);
    RbcEdge def = e.flat != nullptr ? e.flat : e.expr;
    result = Rbc_MakeAnd(cs->m, result, Rbc_MakeIff(cs->m, var, def, 0), 0);
  }
  return result;
}

void ConjSet_print(ConjSet_ptr cs, std::FILE* file) {
  std::fprintf(file, "ConjSet:\n");
  for (Rbc_t var : cs->order) {
    const Entry& e = cs->entries.at(var);
    print_sexpr(cs->m, var, file);
    std::fprintf(file, " := ");
    print_sexpr(cs->m, e.expr, file);
    std::fprintf(file, "\n");
    if (e.flat != nullptr) {
      std::fprintf(file, "(flat) := ");
      print_sexpr(cs->m, e.flat, file);
      std::fprintf(file, "\n");
    }
  }
}

void ConjSet_add_constant_definitions(ConjSet_ptr cs, ConjSet_ptr other) {
  RbcManager_ptr m = cs->m;
  for (Rbc_t var : other->order) {
    const Entry& e = other->entries.at(var);
    RbcEdge def = e.flat != nullptr ? e.flat : e.expr;
    if (!Rbc_IsConstant(m, def)) continue;
    const int index = rbc_var_index(var);
    if (cs->substitution.empty()) cs->first = index;
    if (index < cs->first) {
      std::vector<RbcEdge> front;
      for (int i = index; i < cs->first; i++) front.push_back(Rbc_GetIthVar(m, i));
      cs->substitution.insert(cs->substitution.begin(), front.begin(), front.end());
      cs->first = index;
    }
    while (cs->first + static_cast<int>(cs->substitution.size()) <= index) {
      cs->substitution.push_back(Rbc_GetIthVar(m, cs->first + static_cast<int>(cs->substitution.size())));
    }
    cs->substitution[static_cast<std::size_t>(index - cs->first)] = def;
  }
}

RbcEdge ConjSet_get_definition(ConjSet_ptr cs, Rbc_t var) {
  auto found = cs->entries.find(var);
  return found == cs->entries.end() ? nullptr : found->second.expr;
}
