// The runtime of generated trace-executor programs: the reading of an XML
// trace with Expat, the values of two consecutive states, the small sets of
// set expressions, word arithmetic and the verdict. The program is plain C
// and needs nothing but the C library and Expat, so that it builds with any
// system C compiler.
#include "extension/core/trace_executor/runtime.h"

namespace {

// Supplies the two fixed C texts that enclose a model's generated code and, with it, make a
// program that replays an XML trace. In that program Expat calls starter, text and ender. They
// collect the text of the values, and the end of a "node" element hands them to assignVarValue and
// has verifyStep check the step that has just become complete. The global counter cycle ties the
// parts together, as its parity selects one of two state vectors and one of two arrays of read
// flags. print_error ends the program at the first failed check, so the final success message is
// reached only when no check has failed.
constexpr const char* kHeader = R"RUNTIME(/*
 * This file is part of the "runtime" package of generated trace executors.
 *
 * A generated program reads a trace in the XML trace format and checks,
 * state by state, that it is a run of the model whose code follows.
 */
#ifndef __TAVOX_CORE_TRACE_EXECUTOR_RUNTIME_MAIN_H__
#define __TAVOX_CORE_TRACE_EXECUTOR_RUNTIME_MAIN_H__

#ifndef _POSIX_C_SOURCE
#define _POSIX_C_SOURCE 200809L
#endif
#include <stdio.h>
#include <stdlib.h>
#include <assert.h>
#include <string.h>
#include <expat.h>
#include <stdarg.h>
#include <unistd.h>

/* typedef enum{false, true} boolean; */
typedef int boolean;
#ifndef true
#define true 1
#define false 0
#endif

#define BUFF_SIZE 1024
#define MAX_STR_SIZE 128

#define TRACE_XML_CNTX_TAG_STRING "counter-example"
#define TRACE_XML_NODE_TAG_STRING "node"
#define TRACE_XML_STATE_TAG_STRING "state"
#define TRACE_XML_COMB_TAG_STRING "combinatorial"
#define TRACE_XML_INPUT_TAG_STRING "input"
#define TRACE_XML_VALUE_TAG_STRING "value"
#define TRACE_XML_LOOPS_TAG_STRING "loops"

#define FAILURE (failure_assert())

typedef struct Status_TAG {
  enum { OK, FAIL } status;
  enum { INIT, INVAR, TRANS, DEFINE } cause;
  int step;
  const char* formula;
} Status;

typedef enum { INTEGER, BOOLEAN, SIGNEDWORD, UNSIGNEDWORD, FLOAT, ENUMERATIVE } VarType;
typedef enum { DEFINE_SYMBOL, STATE_VAR, INPUT_VAR } VarKind;

/* Words of at most 64 bits: the bits, masked to the width. */
typedef struct WordNumber_TAG {
  unsigned long long value;
  int width;
} WordNumber;
typedef WordNumber* WordNumber_ptr;
typedef struct WordNumberMgr_TAG {
  int unused;
} WordNumberMgr;
typedef WordNumberMgr* WordNumberMgr_ptr;

typedef struct _Set Set;
#define Empty ((Set*)NULL)
typedef struct _SSet {
  struct _SSet* next;
  Set* element;
} SSet;

typedef union _Types Types;

void starter(void* userData, const char* name, const char** attr);
void ender(void* userData, const char* name);
void text(void* userData, const char* s, int len);
const char* getVarName(long idx);
VarType getVarType(long var);
void assignVarValue(long var, char* buff);
int failure_assert(void);
Set* makeset(Types a);
Set* addtoset(Set* set, Types elem);
void add_to_living_sets(Set* s);
void freesets(void);
void reset_values(void);
void setVariableRead(long var);
boolean isVariableRead(long var);
Types castToTypes(int anchor, ...);
boolean set_contains(Set* set, Types elem);
boolean equal_types(Types a, Types b);
void print_error(Status res);
void check_completeness(boolean last_state);
boolean get_bit(void* var, int n);
long getVarIndex(const char* name);

long cycle = -1;
long current_var = -1;
SSet* living_sets = ((SSet*)NULL);
boolean check_defines = true;
boolean defines_completeness = false;
void* env = NULL;
void* errmgr = NULL;
WordNumberMgr_ptr words = NULL;

static unsigned long long word_mask(int width) {
  return width >= 64 ? ~0ULL : ((1ULL << width) - 1ULL);
}
static WordNumber_ptr word_make(unsigned long long value, int width) {
  WordNumber_ptr w = (WordNumber_ptr)malloc(sizeof(WordNumber));
  if (w == NULL) {
    printf("Unable to allocate a word value!\n");
    exit(1);
  }
  if (width < 1) width = 1;
  if (width > 64) width = 64;
  w->value = value & word_mask(width);
  w->width = width;
  return w;
}
static long long word_signed(WordNumber_ptr w) {
  if (w->width < 64 && ((w->value >> (w->width - 1)) & 1ULL)) return (long long)(w->value | ~word_mask(w->width));
  return (long long)w->value;
}
WordNumber_ptr WordNumberMgr_integer_to_word_number(WordNumberMgr_ptr m, unsigned long long v, int width) {
  (void)m;
  return word_make(v, width);
}
WordNumber_ptr WordNumberMgr_signed_integer_to_word_number(WordNumberMgr_ptr m, long long v, int width) {
  (void)m;
  return word_make((unsigned long long)v, width);
}
/* Word constants as the model prints them: [-]0[us]<base><width>_<digits>. */
WordNumber_ptr WordNumberMgr_parsed_string_to_word_number(WordNumberMgr_ptr m, const char* s, void* err) {
  int negative = 0, base = 10, width = 0;
  unsigned long long v = 0;
  (void)m;
  (void)err;
  if (*s == '-') {
    negative = 1;
    ++s;
  }
  if (*s == '0') ++s;
  if (*s == 'u' || *s == 'U' || *s == 's' || *s == 'S') ++s;
  switch (*s) {
    case 'b': case 'B': base = 2; ++s; break;
    case 'o': case 'O': base = 8; ++s; break;
    case 'h': case 'H': base = 16; ++s; break;
    case 'd': case 'D': base = 10; ++s; break;
    default: break;
  }
  while (*s >= '0' && *s <= '9') width = width * 10 + (*s++ - '0');
  if (*s == '_') ++s;
  if (*s == '-') {
    negative = !negative;
    ++s;
  }
  for (; *s; ++s) {
    int d;
    if (*s == '_') continue;
    if (*s >= '0' && *s <= '9') d = *s - '0';
    else if (*s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
    else if (*s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
    else break;
    if (d >= base) break;
    v = v * (unsigned long long)base + (unsigned long long)d;
  }
  if (negative) v = ~v + 1ULL;
  return word_make(v, width);
}
boolean WordNumber_equal(WordNumber_ptr a, WordNumber_ptr b) { return a->value == b->value; }
boolean WordNumber_not_equal(WordNumber_ptr a, WordNumber_ptr b) { return a->value != b->value; }
boolean WordNumber_unsigned_less(WordNumber_ptr a, WordNumber_ptr b) { return a->value < b->value; }
boolean WordNumber_unsigned_greater(WordNumber_ptr a, WordNumber_ptr b) { return a->value > b->value; }
boolean WordNumber_unsigned_less_or_equal(WordNumber_ptr a, WordNumber_ptr b) { return a->value <= b->value; }
boolean WordNumber_unsigned_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b) { return a->value >= b->value; }
boolean WordNumber_signed_less(WordNumber_ptr a, WordNumber_ptr b) { return word_signed(a) < word_signed(b); }
boolean WordNumber_signed_greater(WordNumber_ptr a, WordNumber_ptr b) { return word_signed(a) > word_signed(b); }
boolean WordNumber_signed_less_or_equal(WordNumber_ptr a, WordNumber_ptr b) { return word_signed(a) <= word_signed(b); }
boolean WordNumber_signed_greater_or_equal(WordNumber_ptr a, WordNumber_ptr b) { return word_signed(a) >= word_signed(b); }
boolean WordNumber_get_bit(WordNumber_ptr a, int n) { return n >= 0 && n < a->width && ((a->value >> n) & 1ULL); }
WordNumber_ptr WordNumberMgr_and(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) { (void)m; return word_make(a->value & b->value, a->width); }
WordNumber_ptr WordNumberMgr_or(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) { (void)m; return word_make(a->value | b->value, a->width); }
WordNumber_ptr WordNumberMgr_xor(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) { (void)m; return word_make(a->value ^ b->value, a->width); }
WordNumber_ptr WordNumberMgr_xnor(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) { (void)m; return word_make(~(a->value ^ b->value), a->width); }
WordNumber_ptr WordNumberMgr_implies(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) { (void)m; return word_make(~a->value | b->value, a->width); }
WordNumber_ptr WordNumberMgr_iff(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) { (void)m; return word_make(~(a->value ^ b->value), a->width); }
WordNumber_ptr WordNumberMgr_not(WordNumberMgr_ptr m, WordNumber_ptr a) { (void)m; return word_make(~a->value, a->width); }
WordNumber_ptr WordNumberMgr_unary_minus(WordNumberMgr_ptr m, WordNumber_ptr a) { (void)m; return word_make(~a->value + 1ULL, a->width); }
WordNumber_ptr WordNumberMgr_plus(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) { (void)m; return word_make(a->value + b->value, a->width); }
WordNumber_ptr WordNumberMgr_minus(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) { (void)m; return word_make(a->value - b->value, a->width); }
WordNumber_ptr WordNumberMgr_times(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) { (void)m; return word_make(a->value * b->value, a->width); }
/* Division by zero leaves no defined value: the model layer rejects it, here it gives 0. */
WordNumber_ptr WordNumberMgr_unsigned_divide(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) {
  (void)m;
  return word_make(b->value == 0 ? 0 : a->value / b->value, a->width);
}
WordNumber_ptr WordNumberMgr_unsigned_mod(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) {
  (void)m;
  return word_make(b->value == 0 ? 0 : a->value % b->value, a->width);
}
WordNumber_ptr WordNumberMgr_signed_divide(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) {
  long long x = word_signed(a), y = word_signed(b);
  (void)m;
  return word_make(y == 0 || (y == -1 && x == (long long)(1ULL << 63)) ? 0 : (unsigned long long)(x / y), a->width);
}
WordNumber_ptr WordNumberMgr_signed_mod(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) {
  long long x = word_signed(a), y = word_signed(b);
  (void)m;
  return word_make(y == 0 || y == -1 ? 0 : (unsigned long long)(x % y), a->width);
}
WordNumber_ptr WordNumberMgr_left_shift(WordNumberMgr_ptr m, WordNumber_ptr a, long n) {
  (void)m;
  return word_make(n < 0 || n >= a->width ? 0 : a->value << n, a->width);
}
WordNumber_ptr WordNumberMgr_unsigned_right_shift(WordNumberMgr_ptr m, WordNumber_ptr a, long n) {
  (void)m;
  return word_make(n < 0 || n >= a->width ? 0 : a->value >> n, a->width);
}
WordNumber_ptr WordNumberMgr_signed_right_shift(WordNumberMgr_ptr m, WordNumber_ptr a, long n) {
  long long x = word_signed(a);
  (void)m;
  if (n < 0 || n >= a->width) return word_make(x < 0 ? ~0ULL : 0, a->width);
  return word_make((unsigned long long)(x >> n), a->width);
}
WordNumber_ptr WordNumberMgr_left_rotate(WordNumberMgr_ptr m, WordNumber_ptr a, long n) {
  int w = a->width;
  (void)m;
  n = ((n % w) + w) % w;
  if (n == 0) return word_make(a->value, w);
  return word_make((a->value << n) | (a->value >> (w - n)), w);
}
WordNumber_ptr WordNumberMgr_right_rotate(WordNumberMgr_ptr m, WordNumber_ptr a, long n) {
  return WordNumberMgr_left_rotate(m, a, a->width - ((n % a->width) + a->width) % a->width);
}
WordNumber_ptr WordNumberMgr_bit_select(WordNumberMgr_ptr m, WordNumber_ptr a, int high, int low) {
  (void)m;
  if (low < 0 || high < low || high >= a->width) return word_make(0, high - low + 1);
  return word_make(a->value >> low, high - low + 1);
}
WordNumber_ptr WordNumberMgr_concatenate(WordNumberMgr_ptr m, WordNumber_ptr a, WordNumber_ptr b) {
  (void)m;
  return word_make(b->width >= 64 ? b->value : (a->value << b->width) | b->value, a->width + b->width);
}
long word_amount(WordNumber_ptr a) { return a->value > 64ULL ? 65L : (long)a->value; }

)RUNTIME";

// This text can be compiled only after the model's code, which has to define VARNUM, names,
// vartypes, varkinds, the vectors scalarvector and scalarvector1, and verifyStep, as well as
// getVarIndex, assignVarValue and equal_types. The per-symbol arrays have VARNUM + 1 elements, so
// they remain valid C arrays for a model with no symbols.
constexpr const char* kMain = R"RUNTIME(
char in_value_tag = 0;
char values[VARNUM + 1][MAX_STR_SIZE];
int values_pos[VARNUM + 1];
boolean wasread[VARNUM + 1];
boolean wasread1[VARNUM + 1];

static void usage(const char* program) {
  printf(" This is a generated marvo trace verifier\n");
  printf(" Usage:\n");
  printf(" %s [-h] [-d] [-c] [filename]\n\n", program);
  printf("    -h               Show usage information\n");
  printf("    -d               Disable defines check\n");
  printf("    -c               Force define completeness check (will stop if a define is missing in the trace)\n");
  printf("    <filename>       The filename of the xml trace to verify, if the filename is not specified than STDIN will be used\n\n");
}

int main(int argc, char** argv) {
  FILE* in = stdin;
  int c;
  XML_Parser parser = XML_ParserCreate(NULL);
  if (parser == NULL) {
    printf("Unable to allocate the needed buffer, check the remaining memory or the buffer size!");
    return 1;
  }
  words = (WordNumberMgr_ptr)malloc(sizeof(WordNumberMgr));
  XML_SetElementHandler(parser, starter, ender);
  XML_SetCharacterDataHandler(parser, text);
  opterr = 0;
  optind = 1;
  while ((c = getopt(argc, argv, "hdc")) != -1) {
    switch (c) {
      case 'h':
        usage(argv[0]);
        XML_ParserFree(parser);
        return 0;
      case 'd':
        check_defines = false;
        break;
      case 'c':
        defines_completeness = true;
        break;
      default:
        break;
    }
  }
  if (optind < argc) {
    in = fopen(argv[optind], "rt");
    if (in == NULL) {
      printf("Unable to open the specified file.\n");
      XML_ParserFree(parser);
      exit(1);
    }
  }
  reset_values();
  for (;;) {
    size_t len;
    void* buff = XML_GetBuffer(parser, BUFF_SIZE);
    if (buff == NULL) {
      printf("Unable to allocate the needed buffer, check the remaining memory or the buffer size!");
      XML_ParserFree(parser);
      if (in != stdin) fclose(in);
      return 1;
    }
    len = fread(buff, 1, BUFF_SIZE, in);
    if (ferror(in)) {
      printf("Error while reading from buffer!");
      XML_ParserFree(parser);
      if (in != stdin) fclose(in);
      return 1;
    }
    if (XML_ParseBuffer(parser, (int)len, len == 0) == XML_STATUS_ERROR) {
      printf("The given XML trace file is not sintactically correct!");
      XML_ParserFree(parser);
      if (in != stdin) fclose(in);
      return 1;
    }
    if (len == 0) break;
  }
  print_error(verifyStep((cycle % 2) ? scalarvector1 : scalarvector, (Types*)NULL, cycle));
  printf(" -- The given trace is compatible with the given model. --\n");
  XML_ParserFree(parser);
  if (in != stdin) fclose(in);
  return 0;
}

void starter(void* userData, const char* name, const char** attr) {
  int i;
  (void)userData;
  if (strcmp(name, TRACE_XML_VALUE_TAG_STRING)) return;
  in_value_tag = 1;
  /* A value of a symbol the model does not have is skipped. */
  current_var = -1;
  for (i = 0; attr[i] != NULL; i += 2) {
    if (!strcmp(attr[i], "variable")) current_var = getVarIndex(attr[i + 1]);
  }
  if (current_var >= 0) values_pos[current_var] = 0;
}

void ender(void* userData, const char* name) {
  long i;
  (void)userData;
  in_value_tag = 0;
  if (strcmp(name, TRACE_XML_NODE_TAG_STRING)) return;
  for (i = 0; i < VARNUM; ++i) {
    values[i][values_pos[i]] = 0;
    if (values_pos[i] > 0) {
      assignVarValue(i, values[i]);
      setVariableRead(i);
    }
  }
  if (cycle >= 0) {
    if (cycle % 2) {
      print_error(verifyStep(scalarvector1, scalarvector, cycle));
    } else {
      print_error(verifyStep(scalarvector, scalarvector1, cycle));
    }
  }
  reset_values();
  ++cycle;
}

void text(void* userData, const char* s, int len) {
  (void)userData;
  if (!in_value_tag || current_var < 0 || current_var >= VARNUM || len <= 0) return;
  /* A value must fit with its terminator; a longer one ends the check. */
  if (len > MAX_STR_SIZE - 1 - values_pos[current_var]) {
    printf("A value of the given trace is longer than %d characters!\n", MAX_STR_SIZE - 1);
    exit(1);
  }
  memcpy(values[current_var] + values_pos[current_var], s, (size_t)len);
  values_pos[current_var] += len;
}

const char* getVarName(long idx) { return names[idx]; }
VarType getVarType(long var) { return vartypes[var]; }

int failure_assert(void) {
  printf("Error, reached FAILURE node!\n");
  exit(2);
  return 0;
}

Set* makeset(Types a) {
  Set* s = (Set*)malloc(sizeof(Set));
  if (s == NULL) {
    printf("Unable to allocate a set!\n");
    exit(1);
  }
  s->next = NULL;
  s->previous = NULL;
  s->value = a;
  add_to_living_sets(s);
  return s;
}

Set* addtoset(Set* set, Types elem) {
  Set* s;
  if (set == Empty) return makeset(elem);
  s = (Set*)malloc(sizeof(Set));
  if (s == NULL) {
    printf("Unable to allocate a set!\n");
    exit(1);
  }
  s->value = elem;
  s->next = set;
  s->previous = NULL;
  set->previous = s;
  return s;
}

void add_to_living_sets(Set* s) {
  SSet* l = (SSet*)malloc(sizeof(SSet));
  if (l == NULL) {
    printf("Unable to allocate a set!\n");
    exit(1);
  }
  l->element = s;
  l->next = living_sets;
  living_sets = l;
}

void freesets(void) {
  while (living_sets != NULL) {
    SSet* l = living_sets;
    Set* s = l->element;
    while (s != NULL) {
      Set* p = s->previous;
      free(s);
      s = p;
    }
    living_sets = l->next;
    free(l);
  }
}

Types castToTypes(int anchor, ...) {
  Types t;
  va_list args;
  va_start(args, anchor);
  t = va_arg(args, Types);
  va_end(args);
  return t;
}

boolean set_contains(Set* set, Types elem) {
  for (; set != Empty; set = set->next) {
    if (equal_types(set->value, elem)) return true;
  }
  return false;
}

void reset_values(void) {
  long i;
  for (i = 0; i < VARNUM; ++i) {
    values_pos[i] = 0;
    if (cycle % 2 == 0) {
      wasread1[i] = false;
    } else {
      wasread[i] = false;
    }
  }
}

void setVariableRead(long var) {
  if (cycle % 2 == 0) {
    wasread[var] = true;
  } else {
    wasread1[var] = true;
  }
}

boolean isVariableRead(long var) {
  if (var < 0) return false;
  return cycle % 2 == 0 ? wasread1[var] : wasread[var];
}

void print_error(Status res) {
  if (res.status == OK) return;
  printf(" -- Trace incorrect for the given model from state %d. --\n", res.step + 1);
  switch (res.cause) {
    case INVAR: printf(" --   The problem was caused by an unmatching INVAR    --\n"); break;
    case INIT: printf(" --    The problem was caused by an unmatching INIT    --\n"); break;
    case TRANS: printf(" --   The problem was caused by an unmatching TRANS    --\n"); break;
    case DEFINE: printf(" --   The problem was caused by an unmatching DEFINE   --\n"); break;
  }
  printf(" -- The formula: \n\"%s\"\nis not true as expected --\n\n", res.formula);
  exit(1);
}

void check_completeness(boolean last_state) {
  long i;
  for (i = 0; i < VARNUM; ++i) {
    if (isVariableRead(i)) continue;
    if (varkinds[i] == DEFINE_SYMBOL && !defines_completeness) continue;
    if (last_state && (varkinds[i] == INPUT_VAR || varkinds[i] == DEFINE_SYMBOL)) continue;
    printf(" --   Incomplete trace given!   --\n");
    printf(" --   In state %ld there is no symbol '%s'  --\n", cycle + 1, names[i]);
    printf(" --   Check the value of 'counter_examples_hiding_prefix' variable, because maybe the symbol was omitted by trace printer  --\n");
    exit(1);
  }
}

/* Bit n (from 0) of the integer value at var. */
boolean get_bit(void* var, int n) {
  int v = *(int*)var;
  if (n < 0 || n >= (int)(8 * sizeof(int))) return false;
  return (boolean)((((unsigned)v) >> n) & 1U);
}

#endif
)RUNTIME";

}  // namespace

// Written with fputs and not as a format string, because the text contains conversions such as %s
// and %ld that must reach the generated program unchanged. The result of the write is not
// returned; a caller that needs to know must ask the stream.
void print_runtime_main_h(std::FILE* out) { std::fputs(kHeader, out); }
// Has to follow the model's code in the same stream, as the last part: it uses that code's
// definitions and closes the guard opened by the header text.
void print_runtime_main_c(std::FILE* out) { std::fputs(kMain, out); }
