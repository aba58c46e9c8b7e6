/* Flat interface of the SAT solver: functions over an opaque handle, with
   literals written as signed integers (variable v >= 1 is the positive
   literal v, -v its negation).

   A handle with bit 0 clear designates a simplifying solver; with bit 0 set
   (TinSat_CreateExt with proof logging) a core solver that records
   resolution proofs. 0 and 1 designate no solver.

   Running out of memory inside the solver never terminates the process:
   the function that ran out answers TINSAT_OUT_OF_MEMORY (where it answers
   an int), the handle is marked (TinSat_Out_Of_Memory answers 1) and every
   later call that would change or solve the problem answers
   TINSAT_OUT_OF_MEMORY too. Such a handle can still be deleted. */
#ifndef TELD_SAT_TINSAT_H
#define TELD_SAT_TINSAT_H

#include <signal.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* TinSat_ptr;
typedef void* TinSat_proof_node;

#define TINSAT_OUT_OF_MEMORY (-1)
/* What a solve answers when it stopped on the interrupt flag. */
#define TINSAT_INTERRUPTED (-2)

TinSat_ptr TinSat_Create(void);
TinSat_ptr TinSat_CreateExt(int proof);
void TinSat_Delete(TinSat_ptr handle);

int TinSat_Nof_Variables(TinSat_ptr handle);
uint64_t TinSat_Nof_Clauses(TinSat_ptr handle);
int TinSat_New_Variable(TinSat_ptr handle);
int TinSat_Add_Clause(TinSat_ptr handle, const int* lits, unsigned n);
int TinSat_simplifyDB(TinSat_ptr handle);

int TinSat_Solve(TinSat_ptr handle);
int TinSat_Solve_Assume(TinSat_ptr handle, int n, const int* lits);

int TinSat_Get_Value(TinSat_ptr handle, int v);
int TinSat_Get_Nof_Conflict_Lits(TinSat_ptr handle);
void TinSat_Get_Conflict_Lits(TinSat_ptr handle, int* out);

void TinSat_Set_Polarity_Mode(TinSat_ptr handle, int mode);
int TinSat_Get_Polarity_Mode(TinSat_ptr handle);
void TinSat_Set_Random_Seed(TinSat_ptr handle, double seed);
void TinSat_Set_Preferred_Variable(TinSat_ptr handle, int var);
void TinSat_Clear_Preferred_Variables(TinSat_ptr handle);
/* Keeps the variable v (numbered from 1) out of the decisions while dormant
   is 1: only for a variable whose every clause is satisfied by a literal
   that is never false, so that a model may leave it unassigned. */
void TinSat_Set_Dormant(TinSat_ptr handle, int v, int dormant);

TinSat_proof_node TinSat_Get_Unsat_Proof(TinSat_ptr handle);
int TinSat_Proof_IsRes(TinSat_ptr handle, TinSat_proof_node node);
int TinSat_Proof_Size(TinSat_ptr handle, TinSat_proof_node node);
int TinSat_Proof_Lit(TinSat_ptr handle, TinSat_proof_node node, int i);
void TinSat_Proof_Res(TinSat_ptr handle, TinSat_proof_node node, int i, int* pivot, TinSat_proof_node* ante);

/* A flag outside the solver (a signal handler's, null for none) that stops
   a solve, polled at restarts and before each decision: the solve then
   answers TINSAT_INTERRUPTED. The solver never writes it. */
void TinSat_Set_Interrupt_Flag(TinSat_ptr handle, const volatile sig_atomic_t* flag);

/* 1 when the solver behind the handle ran out of memory, else 0. */
int TinSat_Out_Of_Memory(TinSat_ptr handle);

#ifdef __cplusplus
}
#endif

#endif
