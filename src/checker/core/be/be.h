// Boolean expressions (BEs): the layer through which the SAT-based engines
// build formulas, convert them to CNF and name their variables. BEs are
// stored as reduced boolean circuits; a be_ptr is a circuit edge.
#ifndef TELD_CHECKER_CORE_BE_BE_H
#define TELD_CHECKER_CORE_BE_BE_H

#include <cstdio>
#include <unordered_set>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/Slist.h"

// Gives callers opaque handles for a formula, its manager and its CNF, with the functions that
// work on them. A caller creates a manager, builds formulas bottom up from variables and
// constants, and converts the result to a Be_Cnf whose clauses can go to a SAT solver. A model
// found there comes back to BE variables through Be_CnfModelToBeModel. A be_ptr means something
// only with the manager it was built in, so formulas of two managers must not be combined.
typedef struct be_ptr_TAG* be_ptr;
typedef struct Be_Manager_TAG* Be_Manager_ptr;
typedef struct Be_Cnf_TAG* Be_Cnf_ptr;

// A backend supplies this function and its inverse below. Each receives the manager, so it can
// reach the backend through Be_Manager_GetSpecManager.
typedef be_ptr (*Be_Spec2Be)(Be_Manager_ptr self, void* spec_expr);
typedef void* (*Be_Be2Spec)(Be_Manager_ptr self, be_ptr be);

// ---- Package and managers ---------------------------------------------------
void Be_Init();
void Be_Quit();
Be_Manager_ptr Be_Manager_Create(MarvoEnv_ptr env, void* spec_manager, Be_Spec2Be spec2be, Be_Be2Spec be2spec);
void Be_Manager_Delete(Be_Manager_ptr self);
MarvoEnv_ptr Be_Manager_GetEnvironment(Be_Manager_ptr self);
void* Be_Manager_GetSpecManager(Be_Manager_ptr self);
void* Be_Manager_GetData(Be_Manager_ptr self);
void Be_Manager_SetData(Be_Manager_ptr self, void* data);
be_ptr Be_Manager_Spec2Be(Be_Manager_ptr self, void* spec_expr);
void* Be_Manager_Be2Spec(Be_Manager_ptr self, be_ptr be);

Be_Manager_ptr Be_RbcManager_Create(MarvoEnv_ptr env, int capacity);
// Formulas built in this manager must not be used afterwards, since a be_ptr is an edge of its
// circuits.
void Be_RbcManager_Delete(Be_Manager_ptr self);
void Be_RbcManager_Reserve(Be_Manager_ptr self, int size);
void Be_RbcManager_Reset(Be_Manager_ptr self);
void Be_PrintStats(Be_Manager_ptr self, int clustsz, std::FILE* file);

// ---- Operators -------------------------------------------------------------------
be_ptr Be_Truth(Be_Manager_ptr m);
be_ptr Be_Falsity(Be_Manager_ptr m);
bool Be_IsTrue(Be_Manager_ptr m, be_ptr f);
bool Be_IsFalse(Be_Manager_ptr m, be_ptr f);
bool Be_IsConstant(Be_Manager_ptr m, be_ptr f);
be_ptr Be_Not(Be_Manager_ptr m, be_ptr f);
be_ptr Be_And(Be_Manager_ptr m, be_ptr a, be_ptr b);
be_ptr Be_Or(Be_Manager_ptr m, be_ptr a, be_ptr b);
be_ptr Be_Xor(Be_Manager_ptr m, be_ptr a, be_ptr b);
be_ptr Be_Iff(Be_Manager_ptr m, be_ptr a, be_ptr b);
be_ptr Be_Implies(Be_Manager_ptr m, be_ptr a, be_ptr b);
be_ptr Be_Ite(Be_Manager_ptr m, be_ptr c, be_ptr t, be_ptr e);
be_ptr Be_LogicalShiftVar(Be_Manager_ptr m, be_ptr f, int shift, const int* log2phy, const int* phy2log);
be_ptr Be_LogicalVarSubst(Be_Manager_ptr m, be_ptr f, const int* subst, const int* log2phy, const int* phy2log);
be_ptr Be_apply_inlining(Be_Manager_ptr m, be_ptr f, bool add_conj);

// ---- Variables and literals ---------------------------------------------------------
be_ptr Be_Index2Var(Be_Manager_ptr m, int index);
int Be_Var2Index(Be_Manager_ptr m, be_ptr f);
// Three numberings meet here: an index counts from 0, a BE literal is the index plus one with a
// sign, and a CNF literal carries the variable number that the circuit manager relates to the
// index.
int Be_BeIndex2BeLiteral(Be_Manager_ptr m, int index);
int Be_BeLiteral2BeIndex(Be_Manager_ptr m, int literal);
int Be_BeIndex2CnfLiteral(Be_Manager_ptr m, int index);
int Be_BeLiteral2CnfLiteral(Be_Manager_ptr m, int literal);
int Be_CnfLiteral2BeLiteral(Be_Manager_ptr m, int cnf_literal);
// The cells of both lists hold the literals themselves, cast to pointers. The caller destroys the
// returned list.
Slist_ptr Be_CnfModelToBeModel(Be_Manager_ptr m, Slist_ptr cnf_model);
bool Be_CnfLiteral_IsSignPositive(Be_Manager_ptr m, int l);
bool Be_BeLiteral_IsSignPositive(Be_Manager_ptr m, int l);
int Be_CnfLiteral_Negate(Be_Manager_ptr m, int l);
int Be_BeLiteral_Negate(Be_Manager_ptr m, int l);

// ---- CNF ------------------------------------------------------------------------------
Be_Cnf_ptr Be_ConvertToCnf(Be_Manager_ptr m, be_ptr f, int polarity, int algorithm);
// The definitional (tseitin) clauses of the vertices of f that converted
// does not hold yet, which then holds them (Rbc_Convert2CnfSimpleBeyond),
// with the formula literal of f; a constant f as Be_ConvertToCnf gives it.
Be_Cnf_ptr Be_ConvertToCnfBeyond(Be_Manager_ptr m, be_ptr f, std::unordered_set<const void*>& converted);
// Starts with empty lists and with 0 as maximum variable index and formula literal; a caller that
// does not use the conversions fills these in through the lists and the setters.
Be_Cnf_ptr Be_Cnf_Create(be_ptr f);
void Be_Cnf_Delete(Be_Cnf_ptr cnf);
be_ptr Be_Cnf_GetOriginalProblem(Be_Cnf_ptr cnf);
// This list and the clause list stay the property of the CNF and end with it, so a caller must not
// destroy them.
Slist_ptr Be_Cnf_GetVarsList(Be_Cnf_ptr cnf);
Slist_ptr Be_Cnf_GetClausesList(Be_Cnf_ptr cnf);
int Be_Cnf_GetMaxVarIndex(Be_Cnf_ptr cnf);
// Adding the clauses does not yet assert the formula: this literal stands for it and has to be
// made true as well.
int Be_Cnf_GetFormulaLiteral(Be_Cnf_ptr cnf);
void Be_Cnf_SetMaxVarIndex(Be_Cnf_ptr cnf, int index);
void Be_Cnf_SetFormulaLiteral(Be_Cnf_ptr cnf, int literal);
int Be_Cnf_GetVarsNumber(Be_Cnf_ptr cnf);
int Be_Cnf_GetClausesNumber(Be_Cnf_ptr cnf);
// Both conversions call this already; it is of use for clauses a caller has added since.
void Be_Cnf_RemoveDuplicateLiterals(Be_Cnf_ptr cnf);
void Be_Cnf_PrintStat(Be_Cnf_ptr cnf, std::FILE* file, const char* prefix);

// ---- Dumps -------------------------------------------------------------------------------
void Be_DumpDavinci(Be_Manager_ptr m, be_ptr f, std::FILE* file);
void Be_DumpGdl(Be_Manager_ptr m, be_ptr f, std::FILE* file);
void Be_DumpSexpr(Be_Manager_ptr m, be_ptr f, std::FILE* file);

#endif
