// Reduced boolean circuits: hash-consed AND/IFF/ITE graphs over numbered
// variables, negation carried in bit 0 of the edge, simplified while they
// are built; their depth-first traversal, CNF conversion, substitution,
// inlining and text outputs.
#ifndef TELD_EXTENSION_CORE_RBC_RBC_H
#define TELD_EXTENSION_CORE_RBC_RBC_H

#include <cstdio>
#include <unordered_set>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Slist.h"

typedef struct RbcManager_TAG RbcManager;
typedef RbcManager* RbcManager_ptr;

// A vertex (never negated) and an edge (a vertex address, bit 0 the negation).
typedef node_ptr Rbc_t;
typedef node_ptr RbcEdge;

// The four operations of a traversal; each gets the vertex, the caller's
// data and the sign (0 or 1) of the edge through which it was reached.
// Set answers -1 (enter in any case), 0 (enter unless already visited by
// this traversal) or 1 (do not enter).
typedef int (*RbcDfsSet)(Rbc_t v, void* data, int sign);
typedef void (*RbcDfsOp)(Rbc_t v, void* data, int sign);
struct RbcDfsFunctions {
  RbcDfsSet Set;
  RbcDfsOp First;
  RbcDfsOp Back;
  RbcDfsOp Last;
};
typedef RbcDfsFunctions* RbcDfsFunctions_ptr;

// ---- Manager ---------------------------------------------------------------
RbcManager_ptr Rbc_ManagerAlloc(MarvoEnv_ptr env, int var_capacity);
void Rbc_ManagerReserve(RbcManager_ptr m, int size);
int Rbc_ManagerCapacity(RbcManager_ptr m);
void Rbc_ManagerReset(RbcManager_ptr m);
void Rbc_ManagerFree(RbcManager_ptr m);
MarvoEnv_ptr Rbc_ManagerGetEnvironment(RbcManager_ptr m);
void Rbc_pkg_init();
void Rbc_pkg_quit();
void Rbc_PrintStats(RbcManager_ptr m, int clustsz, std::FILE* file);

// ---- Constants and variables -----------------------------------------------
RbcEdge Rbc_GetOne(RbcManager_ptr m);
RbcEdge Rbc_GetZero(RbcManager_ptr m);
bool Rbc_IsConstant(RbcManager_ptr m, RbcEdge f);
// Variable index (0 <= index < INT_MAX), created on first request.
RbcEdge Rbc_GetIthVar(RbcManager_ptr m, int index);
int Rbc_GetVarIndex(RbcEdge f);
bool Rbc_is_top(RbcEdge f);
bool Rbc_is_and(RbcEdge f);
bool Rbc_is_iff(RbcEdge f);
bool Rbc_is_var(RbcEdge f);
bool Rbc_is_ite(RbcEdge f);

// ---- Constructors (sign 1 negates the result) -------------------------------
RbcEdge Rbc_MakeNot(RbcManager_ptr m, RbcEdge f);
RbcEdge Rbc_MakeAnd(RbcManager_ptr m, RbcEdge left, RbcEdge right, int sign);
RbcEdge Rbc_MakeOr(RbcManager_ptr m, RbcEdge left, RbcEdge right, int sign);
RbcEdge Rbc_MakeIff(RbcManager_ptr m, RbcEdge left, RbcEdge right, int sign);
RbcEdge Rbc_MakeXor(RbcManager_ptr m, RbcEdge left, RbcEdge right, int sign);
RbcEdge Rbc_MakeIte(RbcManager_ptr m, RbcEdge c, RbcEdge t, RbcEdge e, int sign);
Rbc_t Rbc_find_and_init(int kind, node_ptr left, node_ptr right, RbcManager_ptr m);

// ---- Traversals --------------------------------------------------------------
void Rbc_Dfs(RbcEdge f, RbcDfsFunctions_ptr functions, void* data, RbcManager_ptr m);
void Rbc_Dfs_do_only_last(RbcEdge f, RbcDfsFunctions_ptr functions, void* data, RbcManager_ptr m);
void Rbc_Dfs_clean(RbcEdge f, RbcManager_ptr m);
void Rbc_Dfs_exported(RbcEdge f, RbcDfsFunctions_ptr functions, void* data, RbcManager_ptr m);
void Rbc_Dfs_clean_exported(RbcEdge f, RbcManager_ptr m);
// A new list of the VAR vertices f depends on, each once; the caller frees it.
Slist_ptr RbcUtils_get_dependencies(RbcManager_ptr m, RbcEdge f, bool reset_dag);

// ---- CNF conversion -----------------------------------------------------------
#define RBC_TSEITIN_CONVERSION 1
#define RBC_SHERIDAN_CONVERSION 2
int Rbc_Convert2Cnf(RbcManager_ptr m, RbcEdge f, int polarity, int algorithm, Slist_ptr clauses, Slist_ptr vars,
                    int* literal_out);
int Rbc_Convert2CnfSimple(RbcManager_ptr m, RbcEdge f, Slist_ptr clauses, Slist_ptr vars, int* literal_out);
// The definitional translation of the vertices of f's cone that converted
// does not hold, which then holds them too; the literal of f is the one
// Rbc_Convert2CnfSimple gives. A vertex's clauses are the same in every
// translation (its CNF variable is kept by the manager), and a vertex is
// converted with its whole cone: a caller that keeps every clause made
// for the vertices in converted gets from this what a full translation
// would add, in the order that translation makes it. f is no constant.
int Rbc_Convert2CnfSimpleBeyond(RbcManager_ptr m, RbcEdge f, std::unordered_set<const void*>& converted,
                                Slist_ptr clauses, Slist_ptr vars, int* literal_out);
int Rbc_Convert2CnfCompact(RbcManager_ptr m, RbcEdge f, int polarity, Slist_ptr clauses, Slist_ptr vars,
                           int* literal_out);
int Rbc_get_node_cnf(RbcManager_ptr m, Rbc_t vertex, int* counter);
int Rbc_CnfVar2RbcIndex(RbcManager_ptr m, int cnf_var);
int Rbc_RbcIndex2CnfVar(RbcManager_ptr m, int index);
int Rbc_CnfConversionAlgorithmFromStr(const char* name);
const char* Rbc_CnfConversionAlgorithm2Str(int algorithm);
const char* Rbc_CnfGetValidRbc2CnfAlgorithms();

// ---- Substitution ---------------------------------------------------------------
RbcEdge Rbc_Subst(RbcManager_ptr m, RbcEdge f, const int* subst);
RbcEdge Rbc_LogicalSubst(RbcManager_ptr m, RbcEdge f, const int* subst, const int* log2phy, const int* phy2log);
RbcEdge Rbc_Shift(RbcManager_ptr m, RbcEdge f, int shift);
RbcEdge Rbc_LogicalShift(RbcManager_ptr m, RbcEdge f, int shift, const int* log2phy, const int* phy2log);
RbcEdge Rbc_SubstRbc(RbcManager_ptr m, RbcEdge f, const RbcEdge* subst_rbc);
RbcEdge Rbc_LogicalSubstRbc(RbcManager_ptr m, RbcEdge f, const RbcEdge* subst_rbc, const int* phy2log);

// ---- Outputs ------------------------------------------------------------------------
void Rbc_OutputDaVinci(RbcManager_ptr m, RbcEdge f, std::FILE* file);
void Rbc_OutputGdl(RbcManager_ptr m, RbcEdge f, std::FILE* file);
void Rbc_OutputSexpr(RbcManager_ptr m, RbcEdge f, std::FILE* file);
void Rbc_Output_print_in_duz_format(RbcManager_ptr m, RbcEdge f, std::FILE* file);

#endif
