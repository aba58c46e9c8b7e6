/* The part of the AIGER layer that C programs call: an opaque circuit, its
   building, checking, reading and writing. aiger.h holds the structure and
   the rest for C++ callers. A literal is twice a variable index plus the
   negation bit; 0 and 1 are the constants false and true. */
#ifndef BRENLOX_AIG_AIGER_C_H
#define BRENLOX_AIG_AIGER_C_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct aiger aiger;

enum aiger_mode { aiger_binary_mode = 0, aiger_ascii_mode = 1 };
typedef enum aiger_mode aiger_mode;

aiger* aiger_init(void);
void aiger_reset(aiger* a);

/* Building. Each call raises the maximum variable index to cover the
   literals it is given; names may be null. */
void aiger_add_input(aiger* a, unsigned lit, const char* name);
void aiger_add_latch(aiger* a, unsigned lit, unsigned next, unsigned reset, const char* name);
void aiger_add_and(aiger* a, unsigned lhs, unsigned rhs0, unsigned rhs1);
void aiger_add_output(aiger* a, unsigned lit, const char* name);
void aiger_add_bad(aiger* a, unsigned lit, const char* name);
void aiger_add_constraint(aiger* a, unsigned lit, const char* name);
void aiger_add_justice(aiger* a, unsigned size, const unsigned* lits, const char* name);
void aiger_add_fairness(aiger* a, unsigned lit, const char* name);
void aiger_add_comment(aiger* a, const char* text);
/* Sets the reset literal of the latch on `lit` (0, 1, or the latch itself
   for a latch that starts with any value); a literal that is no latch's is
   ignored. */
void aiger_add_reset(aiger* a, unsigned lit, unsigned reset);

/* The name of the input or latch on `lit`, else of the first output on
   `lit`; null when none of them is named. */
const char* aiger_get_symbol(aiger* a, unsigned lit);

/* The structural check: null when the circuit is well formed, else a
   message. Well formed: every literal within the maximum index; inputs,
   latches and AND outputs are positive, not constant and define distinct
   variables; every literal read is a constant or defined; latch resets are
   0, 1 or the latch itself; the AND definitions have no cycle. */
const char* aiger_check(aiger* a);

/* Readers: null on success, else a message; on failure `a` is left as it
   was. Every circuit read has passed `aiger_check`. A file whose name ends
   in ".gz" is decompressed by gzip, started without a shell. */
const char* aiger_read_from_file(aiger* a, FILE* file);
const char* aiger_open_and_read_from_file(aiger* a, const char* path);

/* Writer: nonzero on success, 0 when the circuit fails the check or the
   output fails. The binary form numbers inputs, latches and AND gates anew
   when they are not already in its order. */
int aiger_write_to_file(aiger* a, aiger_mode mode, FILE* file);

/* Whether the circuit is numbered as the binary form numbers it: inputs
   1 ... I, latches after them, AND gates after the latches, each gate
   after its inputs. */
int aiger_is_reencoded(aiger* a);
/* Numbers the circuit so in place (a circuit that fails the check is left
   as it is); every literal of every section follows. */
void aiger_reencode(aiger* a);

#ifdef __cplusplus
}
#endif

#endif
