// AIGER circuits: the structure, its reader and writer for the ASCII ("aag")
// and binary ("aig") forms, the structural check and the look-ups that the
// model loader needs (the functions C programs call are in aiger_c.h). A
// literal is twice a variable index plus the negation bit; 0 and 1 are the
// constants false and true.
#ifndef BRENLOX_AIG_AIGER_H
#define BRENLOX_AIG_AIGER_H

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "aig/graph/aiger_c.h"

// The largest variable index the reader accepts: every literal and every
// literal count then fits in a signed 32-bit int, the type of the literal
// arrays of the engines' flat interface.
constexpr unsigned AIGER_MAX_VAR = (1u << 29) - 1;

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

// Readers and writer of texts, for C++ callers; see aiger_c.h for the rest.
const char* aiger_read_from_string(aiger* a, const std::string& text);
int aiger_write_to_string(aiger* a, aiger_mode mode, std::string& out);

// `aiger_reencode`, giving the new variable index of every variable the
// circuit defines (empty when the circuit was numbered so already, or
// fails the check).
std::unordered_map<unsigned, unsigned> aiger_reencode_vars(aiger* a);

// The AND gate defining `lit`'s variable, or null.
const aiger_and* aiger_is_and(aiger* a, unsigned lit);

// Marks the variables that a loader keeps. The whole circuit is kept: every
// defined variable is marked, so that inputs nothing reads still appear in
// traces (the engines reduce the model to its cone themselves).
void aiger_coi(aiger* a);
// Whether `aiger_coi` marked the variable of `lit`.
bool aiger_coi_marked(const aiger* a, unsigned lit);

#endif
