// The BE manager over reduced boolean circuits, its operators, the three
// numberings of a variable and the conversion of a BE into CNF.
#include "checker/core/be/be.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/rbc/InlineResult.h"
#include "extension/core/rbc/rbc.h"

// Puts a reduced boolean circuit manager behind a pair of conversion callbacks: the operators turn
// their operands into circuit edges, call the matching Rbc function and turn the result back into
// a BE. The variable functions move between index, BE literal and CNF literal, asking the circuit
// manager for the CNF side. A conversion fills a Be_Cnf with zero-terminated clauses, the
// variables and the literal that stands for the formula, then drops repeated literals inside each
// clause. The caller owns that Be_Cnf and releases it with Be_Cnf_Delete.
struct Be_Manager_TAG {
  MarvoEnv_ptr env;
  // An RbcManager_ptr when the manager comes from Be_RbcManager_Create. The functions that go
  // through rbc() need exactly that, since the cast is not checked.
  void* spec_manager;
  // A pointer that belongs to the caller: null at first, stored and handed back, not freed with
  // the manager.
  void* support_data;
  // The two callbacks must undo each other and give the same be_ptr for the same edge, because
  // Be_IsTrue and Be_IsFalse compare pointers.
  Be_Spec2Be spec2be;
  Be_Be2Spec be2spec;
};

struct Be_Cnf_TAG {
  // Kept for reference only; Be_Cnf_Delete does not release it.
  be_ptr original;
  Slist_ptr vars;
  // Each element is an int array ended by 0, owned by the CNF and freed with MMfree.
  Slist_ptr clauses;
  int max_var_index;
  int formula_literal;
};

namespace {

RbcManager_ptr rbc(Be_Manager_ptr m) { return static_cast<RbcManager_ptr>(m->spec_manager); }
RbcEdge to_rbc(Be_Manager_ptr m, be_ptr f) { return static_cast<RbcEdge>(m->be2spec(m, f)); }
be_ptr to_be(Be_Manager_ptr m, RbcEdge e) { return m->spec2be(m, e); }

// For circuits the be_ptr is the edge pointer itself, so this conversion and its inverse only
// change the type and allocate nothing.
be_ptr beRbc_Rbc2Be(Be_Manager_ptr, void* spec) { return static_cast<be_ptr>(spec); }
void* beRbc_Be2Rbc(Be_Manager_ptr, be_ptr be) { return be; }

// An int travels in a list cell as the pointer value itself, so there is nothing to allocate or
// free. cell_int restores it with its sign: -3 goes in and -3 comes out.
void* int_cell(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i)); }
int cell_int(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

// False when the environment has no options handler, so the conversion then logs nothing.
bool verbose_above(Be_Manager_ptr m, int level) {
  auto opts = MarvoEnv_get_opts_handler(m->env);
  return opts != nullptr && opt_verbose_level_gt(opts, level);
}

}  // namespace

// ---- Package and managers ------------------------------------------------------

void Be_Init() {}
// Empty like Be_Init: the state of this layer lives in its managers and Be_Cnf objects.
void Be_Quit() {}

Be_Manager_ptr Be_Manager_Create(MarvoEnv_ptr env, void* spec_manager, Be_Spec2Be spec2be, Be_Be2Spec be2spec) {
  return new Be_Manager_TAG{env, spec_manager, nullptr, spec2be, be2spec};
}

// Frees the wrapper alone and leaves spec_manager allocated; a manager with a circuit behind it
// goes through Be_RbcManager_Delete.
void Be_Manager_Delete(Be_Manager_ptr self) { delete self; }
MarvoEnv_ptr Be_Manager_GetEnvironment(Be_Manager_ptr self) { return self->env; }
void* Be_Manager_GetSpecManager(Be_Manager_ptr self) { return self->spec_manager; }
void* Be_Manager_GetData(Be_Manager_ptr self) { return self->support_data; }
void Be_Manager_SetData(Be_Manager_ptr self, void* data) { self->support_data = data; }
be_ptr Be_Manager_Spec2Be(Be_Manager_ptr self, void* spec) { return self->spec2be(self, spec); }
void* Be_Manager_Be2Spec(Be_Manager_ptr self, be_ptr be) { return self->be2spec(self, be); }

// Null when the circuit manager cannot be allocated; no wrapper is created then.
Be_Manager_ptr Be_RbcManager_Create(MarvoEnv_ptr env, int capacity) {
  RbcManager_ptr r = Rbc_ManagerAlloc(env, capacity);
  if (r == nullptr) return nullptr;
  return Be_Manager_Create(env, r, beRbc_Rbc2Be, beRbc_Be2Rbc);
}

// The circuit manager is reached through the wrapper, so it has to be freed first. Null is
// accepted.
void Be_RbcManager_Delete(Be_Manager_ptr self) {
  if (self == nullptr) return;
  Rbc_ManagerFree(rbc(self));
  Be_Manager_Delete(self);
}

void Be_RbcManager_Reserve(Be_Manager_ptr self, int size) { Rbc_ManagerReserve(rbc(self), size); }
void Be_RbcManager_Reset(Be_Manager_ptr self) { Rbc_ManagerReset(rbc(self)); }
void Be_PrintStats(Be_Manager_ptr, int, std::FILE*) {}

// ---- Operators ------------------------------------------------------------------

be_ptr Be_Truth(Be_Manager_ptr m) { return to_be(m, Rbc_GetOne(rbc(m))); }
be_ptr Be_Falsity(Be_Manager_ptr m) { return to_be(m, Rbc_GetZero(rbc(m))); }
// Compares edges, not meaning: a formula that is valid but was not reduced to the constant edge
// answers false.
bool Be_IsTrue(Be_Manager_ptr m, be_ptr f) { return f == Be_Truth(m); }
bool Be_IsFalse(Be_Manager_ptr m, be_ptr f) { return f == Be_Falsity(m); }
bool Be_IsConstant(Be_Manager_ptr m, be_ptr f) { return Be_IsTrue(m, f) || Be_IsFalse(m, f); }

be_ptr Be_Not(Be_Manager_ptr m, be_ptr f) { return to_be(m, Rbc_MakeNot(rbc(m), to_rbc(m, f))); }
be_ptr Be_And(Be_Manager_ptr m, be_ptr a, be_ptr b) {
  return to_be(m, Rbc_MakeAnd(rbc(m), to_rbc(m, a), to_rbc(m, b), 0));
}
be_ptr Be_Or(Be_Manager_ptr m, be_ptr a, be_ptr b) {
  return to_be(m, Rbc_MakeOr(rbc(m), to_rbc(m, a), to_rbc(m, b), 0));
}
be_ptr Be_Xor(Be_Manager_ptr m, be_ptr a, be_ptr b) {
  return to_be(m, Rbc_MakeXor(rbc(m), to_rbc(m, a), to_rbc(m, b), 0));
}
be_ptr Be_Iff(Be_Manager_ptr m, be_ptr a, be_ptr b) {
  return to_be(m, Rbc_MakeIff(rbc(m), to_rbc(m, a), to_rbc(m, b), 0));
}
// Built as (not a) or b, so it needs no circuit operator of its own.
be_ptr Be_Implies(Be_Manager_ptr m, be_ptr a, be_ptr b) { return Be_Or(m, Be_Not(m, a), b); }
be_ptr Be_Ite(Be_Manager_ptr m, be_ptr c, be_ptr t, be_ptr e) {
  return to_be(m, Rbc_MakeIte(rbc(m), to_rbc(m, c), to_rbc(m, t), to_rbc(m, e), 0));
}

// A constant holds no variable to shift and is returned before the circuit is touched.
be_ptr Be_LogicalShiftVar(Be_Manager_ptr m, be_ptr f, int shift, const int* log2phy, const int* phy2log) {
  if (Be_IsConstant(m, f)) return f;
  return to_be(m, Rbc_LogicalShift(rbc(m), to_rbc(m, f), shift, log2phy, phy2log));
}

be_ptr Be_LogicalVarSubst(Be_Manager_ptr m, be_ptr f, const int* subst, const int* log2phy, const int* phy2log) {
  return to_be(m, Rbc_LogicalSubst(rbc(m), to_rbc(m, f), subst, log2phy, phy2log));
}

// With add_conj the result is the inlined formula together with the c part of the inlining result,
// otherwise the inlined formula alone. The edge is read out before the InlineResult is destroyed.
be_ptr Be_apply_inlining(Be_Manager_ptr m, be_ptr f, bool add_conj) {
  if (Be_IsConstant(m, f)) return f;
  InlineResult_ptr r = RbcInline_apply_inlining(rbc(m), to_rbc(m, f));
  RbcEdge result = add_conj ? InlineResult_get_inlined_f_and_c(r) : InlineResult_get_inlined_f(r);
  InlineResult_destroy(r);
  return to_be(m, result);
}

// ---- Variables and literals ------------------------------------------------------

be_ptr Be_Index2Var(Be_Manager_ptr m, int index) { return to_be(m, Rbc_GetIthVar(rbc(m), index)); }
int Be_Var2Index(Be_Manager_ptr m, be_ptr f) { return Rbc_GetVarIndex(to_rbc(m, f)); }
// The shift by one keeps 0 free, which could not carry a sign: index 4 gives literal 5, and both 5
// and -5 lead back to index 4.
int Be_BeIndex2BeLiteral(Be_Manager_ptr, int index) { return index + 1; }
int Be_BeLiteral2BeIndex(Be_Manager_ptr, int literal) { return std::abs(literal) - 1; }
int Be_BeIndex2CnfLiteral(Be_Manager_ptr m, int index) { return Rbc_RbcIndex2CnfVar(rbc(m), index); }

// The sign is taken off for the lookup and put back after it: literal -5 is index 4, and if that
// index has CNF variable 12 the result is -12.
int Be_BeLiteral2CnfLiteral(Be_Manager_ptr m, int literal) {
  const int cnf = Rbc_RbcIndex2CnfVar(rbc(m), std::abs(literal) - 1);
  return literal < 0 ? -cnf : cnf;
}

// 0, which is no BE literal, for a CNF variable that has no BE index. Otherwise the sign is kept:
// if CNF variable 12 belongs to index 4, then -12 gives -5.
int Be_CnfLiteral2BeLiteral(Be_Manager_ptr m, int cnf_literal) {
  const int i = Rbc_CnfVar2RbcIndex(rbc(m), std::abs(cnf_literal));
  if (i == -1) return 0;
  return cnf_literal > 0 ? i + 1 : -(i + 1);
}

// Gives a new list and leaves cnf_model as it is. Literals without a BE variable are left out, so
// the result can be shorter than the input.
Slist_ptr Be_CnfModelToBeModel(Be_Manager_ptr m, Slist_ptr cnf_model) {
  Slist_ptr be_model = Slist_create();
  Siter it;
  SLIST_FOREACH(cnf_model, it) {
    const int l = Be_CnfLiteral2BeLiteral(m, cell_int(Siter_element(it)));
    if (l != 0) Slist_push(be_model, int_cell(l));
  }
  return be_model;
}

bool Be_CnfLiteral_IsSignPositive(Be_Manager_ptr, int l) { return l > 0; }
bool Be_BeLiteral_IsSignPositive(Be_Manager_ptr, int l) { return l > 0; }
int Be_CnfLiteral_Negate(Be_Manager_ptr, int l) { return -l; }
int Be_BeLiteral_Negate(Be_Manager_ptr, int l) { return -l; }

// ---- CNF ----------------------------------------------------------------------------

Be_Cnf_ptr Be_ConvertToCnf(Be_Manager_ptr m, be_ptr f, int polarity, int algorithm) {
  if (verbose_above(m, 0)) Logger_log(MarvoEnv_get_logger(m->env), "\nConverting the BE problem into CNF problem...\n");
  Be_Cnf_ptr cnf = Be_Cnf_Create(f);
  int literal = 0;
  // Fills both lists of cnf in place and returns the formula literal through the last argument.
  const int max_var = Rbc_Convert2Cnf(rbc(m), to_rbc(m, f), polarity, algorithm, cnf->clauses, cnf->vars, &literal);
  Be_Cnf_RemoveDuplicateLiterals(cnf);
  cnf->max_var_index = max_var;
  if (verbose_above(m, 1)) {
    Logger_log(MarvoEnv_get_logger(m->env), " Conversion returned maximum variable index = %d\n", max_var);
    Logger_log(MarvoEnv_get_logger(m->env), " Length of list of clauses = %lu\n",
               static_cast<unsigned long>(Slist_get_size(cnf->clauses)));
    Logger_log(MarvoEnv_get_logger(m->env), " Length of list of variables = %lu\n",
               static_cast<unsigned long>(Slist_get_size(cnf->vars)));
  }
  cnf->formula_literal = literal;
  return cnf;
}

Be_Cnf_ptr Be_ConvertToCnfBeyond(Be_Manager_ptr m, be_ptr f, std::unordered_set<const void*>& converted) {
  // A constant takes the ordinary conversion, and converted stays untouched.
  if (Be_IsConstant(m, f)) return Be_ConvertToCnf(m, f, 1, RBC_TSEITIN_CONVERSION);
  Be_Cnf_ptr cnf = Be_Cnf_Create(f);
  int literal = 0;
  // Vertices already in converted get no clauses here, so the result is complete only together
  // with the CNFs of the earlier calls that shared the set.
  const int max_var = Rbc_Convert2CnfSimpleBeyond(rbc(m), to_rbc(m, f), converted, cnf->clauses, cnf->vars, &literal);
  Be_Cnf_RemoveDuplicateLiterals(cnf);
  cnf->max_var_index = max_var;
  cnf->formula_literal = literal;
  return cnf;
}

Be_Cnf_ptr Be_Cnf_Create(be_ptr f) { return new Be_Cnf_TAG{f, Slist_create(), Slist_create(), 0, 0}; }

// The list holds only pointers to the clause arrays, so these are freed before it. The cells of
// vars are not freed one by one. Null is accepted.
void Be_Cnf_Delete(Be_Cnf_ptr cnf) {
  if (cnf == nullptr) return;
  Siter it;
  SLIST_FOREACH(cnf->clauses, it) MMfree(Siter_element(it));
  Slist_destroy(cnf->clauses);
  Slist_destroy(cnf->vars);
  delete cnf;
}

be_ptr Be_Cnf_GetOriginalProblem(Be_Cnf_ptr cnf) { return cnf->original; }
Slist_ptr Be_Cnf_GetVarsList(Be_Cnf_ptr cnf) { return cnf->vars; }
Slist_ptr Be_Cnf_GetClausesList(Be_Cnf_ptr cnf) { return cnf->clauses; }
int Be_Cnf_GetMaxVarIndex(Be_Cnf_ptr cnf) { return cnf->max_var_index; }
int Be_Cnf_GetFormulaLiteral(Be_Cnf_ptr cnf) { return cnf->formula_literal; }
void Be_Cnf_SetMaxVarIndex(Be_Cnf_ptr cnf, int index) { cnf->max_var_index = index; }
void Be_Cnf_SetFormulaLiteral(Be_Cnf_ptr cnf, int literal) { cnf->formula_literal = literal; }
int Be_Cnf_GetVarsNumber(Be_Cnf_ptr cnf) { return Slist_get_size(cnf->vars); }
int Be_Cnf_GetClausesNumber(Be_Cnf_ptr cnf) { return Slist_get_size(cnf->clauses); }

// Works in place and keeps the first occurrence of each literal in order: 3 -2 3 5 0 becomes 3 -2
// 5 0. A literal and its negation are different values, so both stay.
void Be_Cnf_RemoveDuplicateLiterals(Be_Cnf_ptr cnf) {
  std::unordered_set<int> seen;
  Siter it;
  SLIST_FOREACH(cnf->clauses, it) {
    int* clause = static_cast<int*>(Siter_element(it));
    int len = 0;
    while (clause[len] != 0) len++;
    int out = 0;
    // Most clauses of a conversion have two or three literals: a scan of the
    // kept ones is cheaper for them than hashing.
    if (len <= 16) {
      // The kept literals fill clause[0] to clause[out - 1]. As out never passes i, a write cannot
      // overwrite a literal that is still to be read.
      for (int i = 0; i < len; i++) {
        int j = 0;
        while (j < out && clause[j] != clause[i]) j++;
        if (j == out) clause[out++] = clause[i];
      }
    } else {
      // The set is reused from clause to clause. Without the clear, literals of an earlier long
      // clause would count as duplicates and vanish from this one.
      seen.clear();
      for (int i = 0; i < len; i++) {
        if (seen.insert(clause[i]).second) clause[out++] = clause[i];
      }
    }
    // Moves the terminator up to the new end; the array keeps its allocated size.
    clause[out] = 0;
  }
}

// Measures each clause up to its terminating 0. Clauses of 2, 3 and 3 literals print an average of
// 2.67 and a maximum of 3. The prefix starts each of the five lines.
void Be_Cnf_PrintStat(Be_Cnf_ptr cnf, std::FILE* file, const char* prefix) {
  int max_len = 0;
  long long sum = 0;
  Siter it;
  SLIST_FOREACH(cnf->clauses, it) {
    const int* clause = static_cast<const int*>(Siter_element(it));
    int len = 0;
    while (clause[len] != 0) len++;
    sum += len;
    if (len > max_len) max_len = len;
  }
  const int n = Slist_get_size(cnf->clauses);
  // A CNF without clauses has average 0.
  const float average = n > 0 ? static_cast<float>(sum) / static_cast<float>(n) : 0.0f;
  std::fprintf(file,
               "%s Clause number: %i\n%s Var number: %i\n%s Max var index: %i\n"
               "%s Average clause size: %.2f\n%s Max clause size: %i\n",
               prefix, n, prefix, Slist_get_size(cnf->vars), prefix, cnf->max_var_index, prefix,
               static_cast<double>(average), prefix, max_len);
}

// ---- Dumps ----------------------------------------------------------------------------

void Be_DumpDavinci(Be_Manager_ptr m, be_ptr f, std::FILE* file) { Rbc_OutputDaVinci(rbc(m), to_rbc(m, f), file); }
// The dumps pass on the circuit edge itself, so no CNF conversion is involved.
void Be_DumpGdl(Be_Manager_ptr m, be_ptr f, std::FILE* file) { Rbc_OutputGdl(rbc(m), to_rbc(m, f), file); }
void Be_DumpSexpr(Be_Manager_ptr m, be_ptr f, std::FILE* file) { Rbc_OutputSexpr(rbc(m), to_rbc(m, f), file); }
