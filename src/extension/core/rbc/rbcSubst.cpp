// Renaming of circuit variables: by variables, by shifts, by circuits, and
// the "logical" forms that go through the encoding's index tables.
#include <climits>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "extension/core/rbc/rbcInt.h"

namespace {

enum class Mode { Subst, LogicalSubst, Shift, LogicalShift, SubstRbc, LogicalSubstRbc };

const char* last_name(Mode mode) {
  switch (mode) {
    case Mode::Subst:
      return "SubstLast";
    case Mode::LogicalSubst:
      return "LogicalSubstLast";
    case Mode::Shift:
      return "ShiftLast";
    case Mode::LogicalShift:
      return "LogicalShiftLast";
    case Mode::SubstRbc:
      return "SubstRbcLast";
    case Mode::LogicalSubstRbc:
      return "LogicalSubstRbcLast";
  }
  return "";
}

// The images of a gate's children, gathered while its children are done.
struct ChildImages {
  RbcEdge e[3];
  int n;
};

struct SubstState {
  RbcManager_ptr m;
  Mode mode;
  const int* subst;
  const int* log2phy;
  const int* phy2log;
  int shift;
  const RbcEdge* subst_rbc;
  int rbc_first;   // the variable index of subst_rbc's first entry
  int rbc_length;  // entries of subst_rbc, -1 when unknown
  RbcEdge current;
  RbcScratch<ChildImages> buffers;
};

int checked(SubstState* st, int index) {
  if (index == INT_MAX) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(st->m->env), "%s: Tried to substitute an invalid index",
                            last_name(st->mode));
  }
  return index;
}

RbcEdge var_image(SubstState* st, int i) {
  RbcManager_ptr m = st->m;
  switch (st->mode) {
    case Mode::Subst:
      return Rbc_GetIthVar(m, checked(st, st->subst[i]));
    case Mode::LogicalSubst:
      return Rbc_GetIthVar(m, st->log2phy[checked(st, st->subst[st->phy2log[i]])]);
    case Mode::Shift:
      return Rbc_GetIthVar(m, i + st->shift);
    case Mode::LogicalShift:
      return Rbc_GetIthVar(m, st->log2phy[st->phy2log[i] + st->shift]);
    case Mode::SubstRbc:
      if (st->rbc_length >= 0 && (i < st->rbc_first || i - st->rbc_first >= st->rbc_length)) {
        return Rbc_GetIthVar(m, i);
      }
      return st->subst_rbc[i - st->rbc_first];
    case Mode::LogicalSubstRbc:
      return st->subst_rbc[st->phy2log[i]];
  }
  return nullptr;
}

int subst_set(Rbc_t v, void* data, int sign) {
  auto st = static_cast<SubstState*>(data);
  st->current = rbc_xor(static_cast<RbcEdge>(rbc_get_data(v)), sign);
  return 0;
}

void subst_first(Rbc_t v, void* data, int) {
  if (rbc_num_children(v) == 0) return;
  rbc_set_data(v, static_cast<SubstState*>(data)->buffers.take());
  rbc_set_int(v, 0);
}

void subst_back(Rbc_t v, void* data, int) {
  auto st = static_cast<SubstState*>(data);
  auto imgs = static_cast<ChildImages*>(rbc_get_data(v));
  imgs->e[imgs->n++] = st->current;
}

void subst_last(Rbc_t v, void* data, int sign) {
  auto st = static_cast<SubstState*>(data);
  RbcEdge image;
  if (v->kind == RBCVAR) {
    image = var_image(st, rbc_var_index(v));
  } else if (v->kind == RBCAND || v->kind == RBCIFF || v->kind == RBCITE) {
    auto imgs = static_cast<ChildImages*>(rbc_get_data(v));
    const ChildImages c = *imgs;
    st->buffers.give(imgs);
    rbc_set_data(v, nullptr);
    // A gate none of whose inputs changed is its own image: rebuilding it
    // would only find it again in the unique table.
    bool same = true;
    for (int i = 0; i < c.n; i++) same = same && c.e[i] == rbc_child(v, i);
    if (same && c.n == rbc_num_children(v))
      image = static_cast<RbcEdge>(v);
    else if (v->kind == RBCAND)
      image = Rbc_MakeAnd(st->m, c.e[0], c.e[1], 0);
    else if (v->kind == RBCIFF)
      image = Rbc_MakeIff(st->m, c.e[0], c.e[1], 0);
    else
      image = Rbc_MakeIte(st->m, c.e[0], c.e[1], c.e[2], 0);
  } else {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(st->m->env), "%s: unknown RBC symbol", last_name(st->mode));
  }
  rbc_set_data(v, image);
  st->current = rbc_xor(image, sign);
}

// No cleaning pass first: the traversal's marks tell visited vertices from
// the others, and a vertex's scratch word is read only once this pass has
// written it (the set step reads stale words too, but its answer is then
// overwritten when the vertex is entered).
RbcEdge run(SubstState& st, RbcEdge f) {
  RbcDfsFunctions fns = {subst_set, subst_first, subst_back, subst_last};
  Rbc_Dfs(f, &fns, &st, st.m);
  return st.current;
}

void init(SubstState& st, RbcManager_ptr m, Mode mode) {
  st.m = m;
  st.mode = mode;
  st.subst = nullptr;
  st.log2phy = nullptr;
  st.phy2log = nullptr;
  st.shift = 0;
  st.subst_rbc = nullptr;
  st.rbc_first = 0;
  st.rbc_length = -1;
  st.current = nullptr;
}

}  // namespace

RbcEdge Rbc_Subst(RbcManager_ptr m, RbcEdge f, const int* subst) {
  SubstState st;
  init(st, m, Mode::Subst);
  st.subst = subst;
  return run(st, f);
}

RbcEdge Rbc_LogicalSubst(RbcManager_ptr m, RbcEdge f, const int* subst, const int* log2phy, const int* phy2log) {
  SubstState st;
  init(st, m, Mode::LogicalSubst);
  st.subst = subst;
  st.log2phy = log2phy;
  st.phy2log = phy2log;
  return run(st, f);
}

RbcEdge Rbc_Shift(RbcManager_ptr m, RbcEdge f, int shift) {
  SubstState st;
  init(st, m, Mode::Shift);
  st.shift = shift;
  return run(st, f);
}

RbcEdge Rbc_LogicalShift(RbcManager_ptr m, RbcEdge f, int shift, const int* log2phy, const int* phy2log) {
  SubstState st;
  init(st, m, Mode::LogicalShift);
  st.shift = shift;
  st.log2phy = log2phy;
  st.phy2log = phy2log;
  return run(st, f);
}

RbcEdge Rbc_SubstRbc(RbcManager_ptr m, RbcEdge f, const RbcEdge* subst_rbc) {
  return rbc_subst_rbc_bounded(m, f, subst_rbc, 0, -1);
}

RbcEdge rbc_subst_rbc_bounded(RbcManager_ptr m, RbcEdge f, const RbcEdge* subst_rbc, int first, int length) {
  if (Rbc_IsConstant(m, f)) return f;
  SubstState st;
  init(st, m, Mode::SubstRbc);
  st.subst_rbc = subst_rbc;
  st.rbc_first = first;
  st.rbc_length = length;
  return run(st, f);
}

RbcEdge Rbc_LogicalSubstRbc(RbcManager_ptr m, RbcEdge f, const RbcEdge* subst_rbc, const int* phy2log) {
  SubstState st;
  init(st, m, Mode::LogicalSubstRbc);
  st.subst_rbc = subst_rbc;
  st.phy2log = phy2log;
  return run(st, f);
}
