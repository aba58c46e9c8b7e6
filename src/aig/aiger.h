// AIGER circuits: the structure, its reader and writer for the ASCII ("aag")
// and binary ("aig") forms, the structural check and the look-ups that the
// model loader needs. A literal is twice a variable index plus the negation
// bit; 0 and 1 are the constants false and true.
#ifndef BRENLOX_AIG_AIGER_H
#define BRENLOX_AIG_AIGER_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The largest variable index the reader accepts: every literal and every
// literal count then fits in a signed 32-bit int, the type of the literal
// arrays of the engines' flat interface.
constexpr unsigned AIGER_MAX_VAR = (1u << 29) - 1;

enum aiger_mode { aiger_binary_mode = 0, aiger_ascii_mode = 1 };

struct aiger_and {
  unsigned lhs;
  unsigned rhs0;
  unsigned rhs1;
};

// An input, latch, output, bad-state literal, constraint, justice property
// or fairness constraint. `next` and `reset` are used by latches only,
// `lits` by justice properties only.
struct aiger_symbol {
  unsigned lit = 0;
  unsigned next = 0;
  unsigned reset = 0;
  std::vector<unsigned> lits;
  std::string name;
};

struct aiger_index;

struct aiger {
  aiger();
  ~aiger();
  aiger(const aiger&) = delete;
  aiger& operator=(const aiger&) = delete;

  unsigned maxvar = 0;
  std::vector<aiger_symbol> inputs;
  std::vector<aiger_symbol> latches;
  std::vector<aiger_symbol> outputs;
  std::vector<aiger_symbol> bad;
  std::vector<aiger_symbol> constraints;
  std::vector<aiger_symbol> justice;
  std::vector<aiger_symbol> fairness;
  std::vector<aiger_and> ands;
  std::vector<std::string> comments;
  // Marks of `aiger_coi`: one per variable index, or the marked indices
  // when the circuit uses few of its indices.
  std::vector<unsigned char> coi;
  std::vector<unsigned> coi_sparse;

  // Variable -> definition, built on demand and dropped by every change.
  std::unique_ptr<aiger_index> index;
};

aiger* aiger_init();
void aiger_reset(aiger* a);

// Building. Each call raises `maxvar` to cover the literals it is given;
// names may be null.
void aiger_add_input(aiger* a, unsigned lit, const char* name);
void aiger_add_latch(aiger* a, unsigned lit, unsigned next, unsigned reset, const char* name);
void aiger_add_and(aiger* a, unsigned lhs, unsigned rhs0, unsigned rhs1);
void aiger_add_output(aiger* a, unsigned lit, const char* name);
void aiger_add_bad(aiger* a, unsigned lit, const char* name);
void aiger_add_constraint(aiger* a, unsigned lit, const char* name);
void aiger_add_justice(aiger* a, unsigned size, const unsigned* lits, const char* name);
void aiger_add_fairness(aiger* a, unsigned lit, const char* name);
void aiger_add_comment(aiger* a, const char* text);

// The structural check: null when the circuit is well formed, else a
// message. Well formed: every literal within `maxvar`; inputs, latches and
// AND outputs are positive, not constant and define distinct variables;
// every literal read is a constant or defined; latch resets are 0, 1 or the
// latch itself; the AND definitions have no cycle.
const char* aiger_check(aiger* a);

// Readers: null on success, else a message; on failure `a` is left as it
// was. Every circuit read has passed `aiger_check`. A file whose name ends
// in ".gz" is decompressed by gzip, started without a shell.
const char* aiger_read_from_string(aiger* a, const std::string& text);
const char* aiger_read_from_file(aiger* a, FILE* file);
const char* aiger_open_and_read_from_file(aiger* a, const char* path);

// Writers: nonzero on success, 0 when the circuit fails the check or the
// output fails. The binary form numbers inputs, latches and AND gates
// anew when they are not already in its order.
int aiger_write_to_string(aiger* a, aiger_mode mode, std::string& out);
int aiger_write_to_file(aiger* a, aiger_mode mode, FILE* file);

// The AND gate defining `lit`'s variable, or null.
const aiger_and* aiger_is_and(aiger* a, unsigned lit);

// Marks the variables that a loader keeps. The whole circuit is kept: every
// defined variable is marked, so that inputs nothing reads still appear in
// traces (the engines reduce the model to its cone themselves).
void aiger_coi(aiger* a);
// Whether `aiger_coi` marked the variable of `lit`.
bool aiger_coi_marked(const aiger* a, unsigned lit);

#endif
