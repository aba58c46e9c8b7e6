// Circuit to CNF: the definitional (tseitin) translation and the compact
// (sheridan) one, and the mapping between circuit variables and CNF
// variables that the manager keeps across conversions.
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/rbc/clg.h"
#include "extension/core/rbc/rbcInt.h"
#include "kit/Assert.h"

namespace {

// Recorded against anonymous CNF variables: the address of a static object
// is never the address of a vertex.
const char kAnonymousMarker = 0;
Rbc_t anonymous() { return reinterpret_cast<Rbc_t>(const_cast<char*>(&kAnonymousMarker)); }

void* int_key(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i)); }
int key_int(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

void push_clause(Slist_ptr clauses, std::initializer_list<int> lits) {
  int* c = static_cast<int*>(MMalloc(sizeof(int) * (lits.size() + 1)));
  int i = 0;
  for (int l : lits) c[i++] = l;
  c[i] = 0;
  Slist_push(clauses, c);
}

void push_var(Slist_ptr vars, int v) { Slist_push(vars, int_key(v)); }

// ---- Tseitin -------------------------------------------------------------

struct TseitinState {
  RbcManager_ptr m;
  Slist_ptr clauses;
  Slist_ptr vars;
  int current;
  RbcScratch<std::vector<int>> lists;
};

int ts_set(Rbc_t v, void* data, int sign) {
  auto st = static_cast<TseitinState*>(data);
  const int d = rbc_get_int(v);
  st->current = sign ? -d : d;
  return 0;
}

void ts_first(Rbc_t v, void* data, int) {
  if (rbc_num_children(v) > 0) rbc_set_data(v, static_cast<TseitinState*>(data)->lists.take());
}

void ts_back(Rbc_t v, void* data, int) {
  auto st = static_cast<TseitinState*>(data);
  static_cast<std::vector<int>*>(rbc_get_data(v))->push_back(-st->current);
}

void ts_last(Rbc_t v, void* data, int sign) {
  auto st = static_cast<TseitinState*>(data);
  const int d = Rbc_get_node_cnf(st->m, v, &st->m->max_cnf);
  rbc_set_int(v, d);
  auto list = static_cast<std::vector<int>*>(rbc_get_data(v));
  // The list holds the negated child literals.
  auto l = [&](int i) { return -(*list)[i]; };
  switch (v->kind) {
    case RBCVAR:
      push_var(st->vars, d);
      break;
    case RBCAND: {
      for (std::size_t i = 0; i < list->size(); i++) push_clause(st->clauses, {-d, l(i)});
      int* c = static_cast<int*>(MMalloc(sizeof(int) * (list->size() + 2)));
      std::size_t i = 0;
      for (; i < list->size(); i++) c[i] = -l(i);
      c[i++] = d;
      c[i] = 0;
      Slist_push(st->clauses, c);
      break;
    }
    case RBCIFF:
      push_clause(st->clauses, {-d, l(0), -l(1)});
      push_clause(st->clauses, {-d, -l(0), l(1)});
      push_clause(st->clauses, {l(0), l(1), d});
      push_clause(st->clauses, {-l(0), -l(1), d});
      break;
    case RBCITE:
      if (list->size() < 3) error_unreachable_code();
      push_clause(st->clauses, {-d, -l(0), l(1)});
      push_clause(st->clauses, {-d, l(0), l(2)});
      push_clause(st->clauses, {d, -l(0), -l(1)});
      push_clause(st->clauses, {d, l(0), -l(2)});
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(st->m->env), "CnfLast: unkown RBC symbol");
  }
  if (list != nullptr) st->lists.give(list);
  rbc_set_data(v, nullptr);
  st->current = sign ? -d : d;
}

// ---- Sheridan ----------------------------------------------------------------

struct PolRecord {
  int neg = 0;
  int pos = 0;
  bool unprocessed = true;
  ClgVertex_ptr pos_graph = nullptr;
  ClgVertex_ptr neg_graph = nullptr;
  ClgVertex_ptr cond_graph = nullptr;
};

// The conversion owns its clause graphs and polarity records, so both are
// released on every way out of it.
struct CompactState {
  RbcManager_ptr m;
  int counter;
  ClgVertex_ptr F = nullptr;
  Slist_ptr vars;
  Slist_ptr clauses;
  ClgVertex_ptr Gp = nullptr;
  ClgVertex_ptr Gn = nullptr;
  int P;
  bool D = false;
  std::unique_ptr<ClgManager_TAG, void (*)(ClgManager_ptr)> clg{Clg_CreateManager(), Clg_DestroyManager};
  std::deque<PolRecord> records;  // one per vertex, allocated in blocks
};

PolRecord* pol(Rbc_t v) { return static_cast<PolRecord*>(rbc_get_data(v)); }

int pol_set(Rbc_t v, void* data, int sign) {
  auto st = static_cast<CompactState*>(data);
  const int e = sign ? -st->P : st->P;
  PolRecord* r = pol(v);
  int answer;
  if (r == nullptr) {
    r = &st->records.emplace_back();
    rbc_set_data(v, r);
    rbc_set_int(v, v->kind == RBCIFF ? 0 : e);
    answer = -1;
  } else if (v->kind == RBCIFF) {
    answer = ((e >= 0 && r->pos == 0) || (e <= 0 && r->neg == 0)) ? -1 : 1;
  } else if (e > 0 && r->pos == 0) {
    rbc_set_int(v, 1);
    answer = -1;
  } else if (e < 0 && r->neg == 0) {
    rbc_set_int(v, -1);
    answer = -1;
  } else if (e == 0 && (r->pos == 0 || r->neg == 0)) {
    rbc_set_int(v, r->neg == 0 && r->pos == 0 ? 0 : (r->neg == 0 ? -1 : 1));
    answer = -1;
  } else {
    answer = 1;
  }
  if (st->D) {
    r->pos += 2;
    r->neg += 2;
  } else {
    if (e >= 0) r->pos++;
    if (e <= 0) r->neg++;
  }
  // The marker tells First/Back that the children need both polarities.
  if (v->kind == RBCITE || (v->kind == RBCIFF && st->P == 0)) rbc_set_int(v, rbc_get_int(v) - 10);
  return answer;
}

void pol_first_back(Rbc_t v, void* data, int) {
  auto st = static_cast<CompactState*>(data);
  const int r = rbc_get_int(v);
  if (r >= -1) {
    st->P = r;
    st->D = false;
  } else if (v->kind == RBCITE) {
    rbc_set_int(v, r + 10);
    st->P = 0;
    if (r == -10) st->D = true;
  } else if (v->kind == RBCIFF) {
    st->P = 0;
    st->D = true;
  }
}

void cnf_empty(Rbc_t, void*, int) {}

ClgVertex_ptr lit(CompactState* st, int l) { return Clg_Lit(st->clg.get(), l); }
ClgVertex_ptr conj(CompactState* st, ClgVertex_ptr a, ClgVertex_ptr b) { return Clg_Conj(st->clg.get(), a, b); }
ClgVertex_ptr disj(CompactState* st, ClgVertex_ptr a, ClgVertex_ptr b) { return Clg_Disj(st->clg.get(), a, b); }

int anon_var(CompactState* st) { return Rbc_get_node_cnf(st->m, anonymous(), &st->counter); }

bool rule_fires(ClgVertex_ptr a, ClgVertex_ptr b) {
  const int sa = Clg_Size(a), sb = Clg_Size(b);
  const int mn = sa < sb ? sa : sb, mx = sa < sb ? sb : sa;
  return mn > 2 || (mn == 2 && mx > 2);
}

// disj(a, b) under the size rule: a distribution that would multiply out
// too many clauses names the larger side by a fresh variable instead.
ClgVertex_ptr size_disj(CompactState* st, ClgVertex_ptr a, ClgVertex_ptr b) {
  if (a == nullptr || b == nullptr) return disj(st, a, b);
  if (rule_fires(a, b)) {
    ClgVertex_ptr& larger = Clg_Size(a) >= Clg_Size(b) ? a : b;
    const int z = anon_var(st);
    st->F = conj(st, st->F, disj(st, lit(st, -z), larger));
    larger = lit(st, z);
  }
  return disj(st, a, b);
}

int total(ClgVertex_ptr p, ClgVertex_ptr n) { return (p ? Clg_Size(p) : 0) + (n ? Clg_Size(n) : 0); }

// One part of an equivalence: conj(disj(A1, B1), disj(A2, B2)) where A1, A2
// are graphs of the first child and B1, B2 of the second. In the first pair
// the chosen child's graph may be named by z, in the second by -z.
ClgVertex_ptr iff_part(CompactState* st, ClgVertex_ptr& a1, ClgVertex_ptr& b1, ClgVertex_ptr& a2, ClgVertex_ptr& b2,
                       bool first_chosen) {
  int z = 0;
  auto pair = [&](ClgVertex_ptr& a, ClgVertex_ptr& b, int polarity) {
    if (a != nullptr && b != nullptr && rule_fires(a, b)) {
      ClgVertex_ptr& target = first_chosen ? a : b;
      if (z == 0) z = anon_var(st);
      const int l = polarity * z;
      st->F = conj(st, st->F, disj(st, lit(st, -l), target));
      target = lit(st, l);
    }
    return disj(st, a, b);
  };
  ClgVertex_ptr first = pair(a1, b1, 1);
  ClgVertex_ptr second = pair(a2, b2, -1);
  return conj(st, first, second);
}

int cc_set(Rbc_t v, void* data, int sign) {
  auto st = static_cast<CompactState*>(data);
  PolRecord* r = pol(v);
  if (r->unprocessed) return -1;
  st->Gp = sign ? r->neg_graph : r->pos_graph;
  st->Gn = sign ? r->pos_graph : r->neg_graph;
  return 1;
}

void cc_back(Rbc_t v, void* data, int) {
  auto st = static_cast<CompactState*>(data);
  if (v->kind == RBCVAR) return;
  PolRecord* r = pol(v);
  if (r->pos_graph == nullptr && r->neg_graph == nullptr) {
    r->pos_graph = st->Gp;
    r->neg_graph = st->Gn;
  } else if (v->kind == RBCITE && r->cond_graph == nullptr) {
    // The then branch is done: fold it with the condition's graphs.
    ClgVertex_ptr cneg = r->neg_graph;
    r->cond_graph = r->pos_graph;
    r->pos_graph = r->pos > 0 ? size_disj(st, cneg, st->Gp) : nullptr;
    r->neg_graph = r->neg > 0 ? size_disj(st, cneg, st->Gn) : nullptr;
  }
}

void cc_last(Rbc_t v, void* data, int sign) {
  auto st = static_cast<CompactState*>(data);
  PolRecord* r = pol(v);
  int x = 0;
  if (v->kind == RBCVAR || r->pos > 1 || r->neg > 1) x = Rbc_get_node_cnf(st->m, v, &st->counter);
  ClgVertex_ptr Xp = r->pos_graph, Xn = r->neg_graph, Yp = st->Gp, Yn = st->Gn;
  ClgVertex_ptr Hp = nullptr, Hn = nullptr;
  switch (v->kind) {
    case RBCVAR:
      push_var(st->vars, x);
      Hp = lit(st, x);
      Hn = lit(st, -x);
      break;
    case RBCAND:
      if (r->pos > 0) Hp = conj(st, Xp, Yp);
      if (r->neg > 0) Hn = size_disj(st, Xn, Yn);
      break;
    case RBCIFF:
      if (r->pos > 0) Hp = iff_part(st, Xn, Yp, Xp, Yn, total(Xp, Xn) >= total(Yp, Yn));
      if (r->neg > 0) Hn = iff_part(st, Xp, Yp, Xn, Yn, total(Xp, Xn) >= total(Yp, Yn));
      break;
    case RBCITE:
      if (r->pos > 0) Hp = conj(st, Xp, size_disj(st, r->cond_graph, Yp));
      if (r->neg > 0) Hn = conj(st, Xn, size_disj(st, r->cond_graph, Yn));
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(st->m->env), "rbcCnf: unexpected node %d\n", v->kind);
  }
  // A vertex met more than once in a polarity is defined once and referred
  // to by its variable.
  if (r->pos > 1) {
    st->F = conj(st, st->F, disj(st, lit(st, -x), Hp));
    Hp = lit(st, x);
  }
  if (r->neg > 1) {
    st->F = conj(st, st->F, disj(st, lit(st, x), Hn));
    Hn = lit(st, -x);
  }
  r->pos_graph = Hp;
  r->neg_graph = Hn;
  st->Gp = sign ? Hn : Hp;
  st->Gn = sign ? Hp : Hn;
  r->unprocessed = false;
}

void compact_commit(void* data, int* clause, int length) {
  if (length <= 0) return;
  auto st = static_cast<CompactState*>(data);
  int* c = static_cast<int*>(MMalloc(sizeof(int) * (static_cast<std::size_t>(length) + 1)));
  for (int i = 0; i < length; i++) c[i] = clause[length - 1 - i];
  c[length] = 0;
  Slist_push(st->clauses, c);
}

}  // namespace

int Rbc_get_node_cnf(RbcManager_ptr m, Rbc_t v, int* counter) {
  if (v != anonymous()) {
    void* found = find_assoc(m->var2cnf, v);
    if (found != nullptr) return key_int(found);
    found = find_assoc(m->node2cnf, v);
    if (found != nullptr) return key_int(found);
  }
  if (v == anonymous()) {
    const int c = ++*counter;
    insert_assoc(m->cnf2node, int_key(c), v);
    return c;
  }
  if (v->kind == RBCVAR && rbc_var_index(v) > 0 && rbc_var_index(v) <= m->max_unchanged) {
    const int i = rbc_var_index(v);
    insert_assoc(m->var2cnf, v, int_key(i));
    insert_assoc(m->cnf2var, int_key(i), v);
    return i;
  }
  const int c = ++*counter;
  insert_assoc(m->node2cnf, v, int_key(c));
  insert_assoc(m->cnf2node, int_key(c), v);
  return c;
}

int Rbc_CnfVar2RbcIndex(RbcManager_ptr m, int cnf_var) {
  if (cnf_var <= 0) return -1;
  auto v = static_cast<Rbc_t>(find_assoc(m->cnf2var, int_key(cnf_var)));
  if (v == nullptr) v = static_cast<Rbc_t>(find_assoc(m->cnf2node, int_key(cnf_var)));
  if (v == nullptr || v == anonymous() || v->kind != RBCVAR) return -1;
  return rbc_var_index(v);
}

int Rbc_RbcIndex2CnfVar(RbcManager_ptr m, int index) {
  Rbc_t v = rbc_vertex(Rbc_GetIthVar(m, index));
  void* found = find_assoc(m->var2cnf, v);
  if (found == nullptr) found = find_assoc(m->node2cnf, v);
  return found == nullptr ? 0 : key_int(found);
}

int Rbc_CnfConversionAlgorithmFromStr(const char* name) {
  if (name == nullptr) return 0;
  if (std::strcmp(name, "tseitin") == 0) return RBC_TSEITIN_CONVERSION;
  if (std::strcmp(name, "sheridan") == 0) return RBC_SHERIDAN_CONVERSION;
  return 0;
}

const char* Rbc_CnfConversionAlgorithm2Str(int algorithm) {
  switch (algorithm) {
    case RBC_TSEITIN_CONVERSION:
      return "tseitin";
    case RBC_SHERIDAN_CONVERSION:
      return "sheridan";
    default:
      return "invalid";
  }
}

const char* Rbc_CnfGetValidRbc2CnfAlgorithms() { return "tseitin, sheridan"; }

namespace {

// The first conversion maps every existing variable to itself; once fresh
// variables exist the identity range stays as it is.
void take_identity_range(RbcManager_ptr m) {
  const int i = m->max_var_index > 0 ? m->max_var_index : 0;
  if (m->max_unchanged == m->max_cnf && m->max_unchanged < i) {
    m->max_unchanged = i;
    m->max_cnf = i;
  }
}

}  // namespace

int Rbc_Convert2Cnf(RbcManager_ptr m, RbcEdge f, int polarity, int algorithm, Slist_ptr clauses, Slist_ptr vars,
                    int* literal_out) {
  *literal_out = INT_MAX;
  if (f == m->one) return 0;
  if (f == m->zero) {
    int* empty = static_cast<int*>(MMalloc(sizeof(int)));
    empty[0] = 0;
    Slist_push(clauses, empty);
    return 0;
  }
  take_identity_range(m);
  switch (algorithm) {
    case RBC_TSEITIN_CONVERSION:
      return Rbc_Convert2CnfSimple(m, f, clauses, vars, literal_out);
    case RBC_SHERIDAN_CONVERSION:
      return Rbc_Convert2CnfCompact(m, f, polarity, clauses, vars, literal_out);
    default: {
      ErrorMgr_error_msg(MarvoEnv_get_error_mgr(m->env), "%s: No RBC2CNF conversion algorithm has been enabled.\n",
                         "Rbc_Convert2Cnf");
      error_unreachable_code();
    }
  }
}

namespace {

struct BeyondState : TseitinState {
  std::unordered_set<const void*>* converted;
};

// A vertex converted before is not entered: its literal is the variable
// the manager keeps for it. Without that variable (the manager was reset)
// it is converted again.
int bs_set(Rbc_t v, void* data, int sign) {
  auto st = static_cast<BeyondState*>(data);
  if (v->kind != RBCVAR && st->converted->count(v) != 0) {
    void* found = find_assoc(st->m->node2cnf, v);
    if (found != nullptr) {
      const int d = key_int(found);
      st->current = sign ? -d : d;
      return 1;
    }
  }
  return ts_set(v, data, sign);
}

void bs_last(Rbc_t v, void* data, int sign) {
  // A variable gets no list in First: whatever an earlier walk left in
  // its scratch slot is not one of this walk's.
  if (rbc_num_children(v) == 0) rbc_set_data(v, nullptr);
  ts_last(v, data, sign);
  if (v->kind != RBCVAR) static_cast<BeyondState*>(data)->converted->insert(v);
}

}  // namespace

int Rbc_Convert2CnfSimpleBeyond(RbcManager_ptr m, RbcEdge f, std::unordered_set<const void*>& converted,
                                Slist_ptr clauses, Slist_ptr vars, int* literal_out) {
  TELD_ASSERT(f != m->one && f != m->zero);
  take_identity_range(m);
  BeyondState st;
  st.m = m;
  st.clauses = clauses;
  st.vars = vars;
  st.current = 0;
  st.converted = &converted;
  // No cleaning walk over the cone: the walk reads the scratch integer and
  // list of a vertex only after this walk has set them, and leaves no
  // scratch list behind.
  RbcDfsFunctions fns = {bs_set, ts_first, ts_back, bs_last};
  Rbc_Dfs(f, &fns, &st, m);
  *literal_out = st.current;
  return m->max_cnf;
}

int Rbc_Convert2CnfSimple(RbcManager_ptr m, RbcEdge f, Slist_ptr clauses, Slist_ptr vars, int* literal_out) {
  TseitinState st;
  st.m = m;
  st.clauses = clauses;
  st.vars = vars;
  st.current = 0;
  Rbc_Dfs_clean(f, m);
  RbcDfsFunctions fns = {ts_set, ts_first, ts_back, ts_last};
  Rbc_Dfs(f, &fns, &st, m);
  *literal_out = st.current;
  return m->max_cnf;
}

int Rbc_Convert2CnfCompact(RbcManager_ptr m, RbcEdge f, int polarity, Slist_ptr clauses, Slist_ptr vars,
                           int* literal_out) {
  CompactState st;
  st.m = m;
  st.counter = m->max_cnf;
  st.vars = vars;
  st.clauses = clauses;
  st.P = polarity;

  // The scratch words are cleared before the passes and left as they are
  // after them: every pass that reads them clears them first, so one
  // clearing per conversion is enough.
  Rbc_Dfs_clean(f, m);
  RbcDfsFunctions pol_fns = {pol_set, pol_first_back, pol_first_back, cnf_empty};
  Rbc_Dfs(f, &pol_fns, &st, m);

  RbcDfsFunctions cc_fns = {cc_set, cnf_empty, cc_back, cc_last};
  Rbc_Dfs(f, &cc_fns, &st, m);

  const int u = anon_var(&st);
  if (polarity >= 0) st.F = conj(&st, st.F, disj(&st, lit(&st, -u), st.Gp));
  if (polarity <= 0) st.F = conj(&st, st.F, disj(&st, lit(&st, u), st.Gn));
  *literal_out = u;

  Clg_Extract(m->env, st.F, CLG_NUSMV, compact_commit, &st);
  Clg_Free(st.clg.get());
  m->max_cnf = st.counter;
  return m->max_cnf;
}
