/* The flat interface of the AIG engines as a C program uses it, compiled as
   C and run under the sanitizers: options and their errors, loading, proof
   runs with BMC, witnesses in both forms, statistics, initial clauses,
   callbacks and the version text. Every block handed out is released with
   brenlox_free, so that the leak checker sees any the interface loses. */
/* dup, dup2 and fileno. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "aig/front/brenlox.h"

static int failures = 0;

#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

#define CHECK_ERROR(h, text) CHECK(strcmp(brenlox_last_error_message(h), (text)) == 0)

/* A two-bit counter (latches 4 and 6, reset 0) that counts while input 2
   is true. Property 0: the counter never reaches 3 (first violated at step
   3); property 1: latch 6 holds infinitely often (a lasso exists). */
static aiger* counter_circuit(void) {
  aiger* a = aiger_init();
  const unsigned justice[1] = {6};
  aiger_add_input(a, 2, "i");
  aiger_add_and(a, 8, 4, 3);
  aiger_add_and(a, 10, 5, 2);
  aiger_add_and(a, 12, 9, 11);
  aiger_add_and(a, 14, 4, 2);
  aiger_add_and(a, 16, 6, 15);
  aiger_add_and(a, 18, 7, 14);
  aiger_add_and(a, 20, 17, 19);
  aiger_add_and(a, 22, 4, 6);
  aiger_add_latch(a, 4, 13, 0, "b0");
  aiger_add_latch(a, 6, 21, 0, "b1");
  aiger_add_bad(a, 22, "three");
  aiger_add_justice(a, 1, justice, "b1 often");
  return a;
}

/* Runs brenlox_init and returns what it wrote on standard output. */
static void init_capturing(brenlox_prover* h, aiger* a, int* result, char* out, size_t size) {
  FILE* tmp = tmpfile();
  int saved;
  size_t n;
  fflush(stdout);
  saved = dup(1);
  dup2(fileno(tmp), 1);
  *result = brenlox_init(h, a);
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  rewind(tmp);
  n = fread(out, 1, size - 1, tmp);
  out[n] = 0;
  fclose(tmp);
}

static int bounds_seen = 0;
static int last_bound = -1;

static int on_bound(int bound, void* user_data) {
  CHECK(user_data == &bounds_seen);
  ++bounds_seen;
  last_bound = bound;
  return 0;
}

static void options_and_errors(void) {
  brenlox_prover* h = brenlox_new();
  char* help;
  const char* line;
  int lines_with_a = 0;
  char** stats;

  CHECK(brenlox_stats(h) == NULL);
  CHECK_ERROR(h, "no prover available");
  CHECK(brenlox_setopt(h, "-k", "") == -1);
  CHECK_ERROR(h, "missing argument for option-k");
  CHECK(brenlox_setopt(h, "-a", "IC3") == -1);
  CHECK_ERROR(h, "unknown algorithm `IC3'");
  CHECK(brenlox_getopt(h, "-a") == NULL);
  CHECK_ERROR(h, "unknown option `-a'");
  CHECK(brenlox_setopt(h, "-s", "l2s-ic3") == -1);
  CHECK_ERROR(h, "unknown solver `l2s-ic3'");
  CHECK(strcmp(brenlox_getopt(h, "-s"), "l2s-ic3") == 0);
  CHECK(brenlox_setopt(h, "-no-such", "1") == -1);
  CHECK_ERROR(h, "unknown option `-no-such'");
  CHECK(brenlox_setopt(h, "-k", NULL) == -1);
  CHECK(brenlox_getopt(h, NULL) == NULL);

  /* The synthesis front end writes -1 as an unsigned 32-bit number. */
  CHECK(brenlox_setopt(h, "-paramic3-monotonic-atmost", "4294967295") == 0);
  CHECK(strcmp(brenlox_getopt(h, "-paramic3-monotonic-atmost"), "-1") == 0);
  CHECK(brenlox_setopt(h, "-v", "2") == 0);
  CHECK(strcmp(brenlox_getopt(h, "-verb"), "2") == 0);

  help = brenlox_opthelp(h);
  CHECK(help != NULL);
  for (line = help; line != NULL && *line; line = strchr(line, '\n') ? strchr(line, '\n') + 1 : NULL) {
    const char* end = strchr(line, '\n');
    size_t len = end ? (size_t)(end - line) : strlen(line);
    char buf[1024];
    if (len >= sizeof buf) len = sizeof buf - 1;
    memcpy(buf, line, len);
    buf[len] = 0;
    if (strstr(buf, "-A ") != NULL) {
      ++lines_with_a;
      CHECK(strncmp(buf, "  -ic3-sat-approx N, -A N : ", 28) == 0);
    }
  }
  CHECK(lines_with_a == 1);
  brenlox_free(help);

  /* Nothing is loaded: no run. */
  CHECK(brenlox_prove(h, 0) == -1);
  CHECK(brenlox_witness(h) == NULL);
  CHECK_ERROR(h, "error computing witness");
  stats = brenlox_stats(h);
  CHECK(stats == NULL);
  brenlox_delete(h);
}

static void null_handle(void) {
  int clauses[2] = {0, 0};
  CHECK(brenlox_init(NULL, NULL) == -1);
  CHECK(brenlox_setopt(NULL, "-k", "1") == -1);
  CHECK(brenlox_getopt(NULL, "-k") == NULL);
  CHECK(brenlox_opthelp(NULL) == NULL);
  CHECK(brenlox_set_search_bound_callback(NULL, on_bound, NULL) == -1);
  CHECK(brenlox_set_param_region_callbacks(NULL, NULL, NULL, NULL) == -1);
  CHECK(brenlox_set_initial_clauses(NULL, clauses) == -1);
  CHECK(brenlox_prove(NULL, 0) == -1);
  CHECK(brenlox_witness(NULL) == NULL);
  CHECK(brenlox_stats(NULL) == NULL);
  CHECK(brenlox_check_witness(NULL) == -1);
  CHECK(brenlox_dump_check_witness(NULL, "x") == -1);
  CHECK(brenlox_last_error_message(NULL) == NULL);
  brenlox_delete(NULL);
  brenlox_free(NULL);
}

/* The counter's value at each step of a safety witness: step t holds the
   input and both latches, and the latches count up from 0. */
static void check_counter_trace(const int* w) {
  int step = 0, i = 0;
  while (w[i] != 0) {
    int b0 = -1, b1 = -1, input = -1;
    for (; w[i] != 0; ++i) {
      if (w[i] / 2 == 1) input = w[i] & 1 ? 0 : 1;
      if (w[i] / 2 == 2) b0 = w[i] & 1 ? 0 : 1;
      if (w[i] / 2 == 3) b1 = w[i] & 1 ? 0 : 1;
      CHECK(w[i] >= 2 && w[i] <= 7);
    }
    CHECK(b0 == (step & 1) && b1 == (step >> 1));
    if (step < 3) CHECK(input == 1);
    ++step;
    ++i;
  }
  CHECK(step == 4);
}

static void proof_runs(void) {
  brenlox_prover* h = brenlox_new();
  aiger* a = counter_circuit();
  char out[512];
  int r, i, steps, loop, found_depth = 0;
  int* w;
  char** stats;
  const int empty_clause[4] = {0, 3, 0, 0};
  const int clear[2] = {0, 0};
  const int good[3] = {5, 0, 0};
  const int negative[3] = {-4, 0, 0};
  const int gate[3] = {22, 0, 0};
  const int beyond[3] = {200, 0, 0};

  CHECK(brenlox_setopt(h, "-v", "1") == 0);
  init_capturing(h, a, &r, out, sizeof out);
  CHECK(r == 0);
  CHECK(strcmp(out, "initialized model with 2 latches, 1 inputs and 2 properties\n") == 0);
  CHECK(brenlox_setopt(h, "-v", "0") == 0);
  /* A second model is refused and the first one kept. */
  aiger_reset(a);
  a = aiger_init();
  aiger_add_input(a, 2, NULL);
  aiger_add_bad(a, 2, NULL);
  CHECK(brenlox_init(h, a) == -1);
  aiger_reset(a);

  /* The default algorithm, IC3, finds the counter reaching 3. */
  CHECK(brenlox_prove(h, 0) == 1);
  w = brenlox_witness(h);
  CHECK(w != NULL);
  brenlox_free(w);

  CHECK(brenlox_setopt(h, "-a", "bmc") == 0);
  CHECK(brenlox_set_search_bound_callback(h, on_bound, &bounds_seen) == 0);
  CHECK(brenlox_prove(h, 0) == 1);
  /* Each bound refuted is reported: 0, 1 and 2 before the failure at 3. */
  CHECK(bounds_seen == 3 && last_bound == 2);
  w = brenlox_witness(h);
  CHECK(w != NULL);
  if (w != NULL) check_counter_trace(w);
  brenlox_free(w);
  stats = brenlox_stats(h);
  CHECK(stats != NULL);
  for (i = 0; stats != NULL && stats[i] != NULL; i += 2) {
    CHECK(stats[i + 1] != NULL);
    if (strcmp(stats[i], "reached_depth") == 0) found_depth = 1;
    brenlox_free(stats[i]);
    brenlox_free(stats[i + 1]);
  }
  CHECK(found_depth);
  brenlox_free(stats);

  /* An index equal to the number of properties: -1, last error kept. */
  CHECK(brenlox_setopt(h, "-no-such", "") == -1);
  CHECK(brenlox_prove(h, 2) == -1);
  CHECK_ERROR(h, "unknown option `-no-such'");

  /* The liveness witness starts with the loop index. */
  CHECK(brenlox_set_search_bound_callback(h, NULL, NULL) == 0);
  CHECK(brenlox_prove(h, 1) == 1);
  w = brenlox_witness(h);
  CHECK(w != NULL);
  if (w != NULL) {
    loop = w[0];
    for (i = 1, steps = 0; w[i] != 0; ++i, ++steps) {
      while (w[i] != 0) ++i;
    }
    CHECK(loop >= 0 && loop < steps);
  }
  brenlox_free(w);

  /* A bound without a counterexample: unknown, and BMC has no invariant. */
  CHECK(brenlox_setopt(h, "-k", "2") == 0);
  CHECK(brenlox_prove(h, 0) == 2);
  CHECK(brenlox_witness(h) == NULL);
  CHECK_ERROR(h, "error computing witness");
  CHECK(brenlox_check_witness(h) == -1);
  CHECK_ERROR(h, "invalid prover state");

  /* Invariant reduction no longer refuses the run: the bound still ends
     it without an answer. */
  CHECK(brenlox_setopt(h, "-reduce-inv", "1") == 0);
  CHECK(brenlox_prove(h, 0) == 2);
  CHECK(brenlox_setopt(h, "-reduce-inv", "0") == 0);

  /* Initial clauses. */
  CHECK(brenlox_set_initial_clauses(h, empty_clause) == -1);
  CHECK_ERROR(h, "empty initial clause");
  CHECK(brenlox_set_initial_clauses(h, clear) == 0);
  CHECK(brenlox_set_initial_clauses(h, good) == 0);
  CHECK(brenlox_set_initial_clauses(h, negative) == -1);
  CHECK_ERROR(h, "negative literal -4 in an initial clause");
  CHECK(brenlox_set_initial_clauses(h, gate) == -1);
  CHECK_ERROR(h, "initial clause literal 22 names no input or latch of the model");
  CHECK(brenlox_set_initial_clauses(h, beyond) == -1);
  CHECK(brenlox_prove(h, 0) == 2);

  brenlox_delete(h);
}

/* A circuit of no variables whose justice property has two conditions:
   every variable of the model is one the fairness encoding added, so each
   step of the witness is emptied and written 1, 0. */
static void emptied_steps(void) {
  brenlox_prover* h = brenlox_new();
  aiger* a = aiger_init();
  const unsigned justice[2] = {1, 1};
  int* w;
  int i;
  aiger_add_justice(a, 2, justice, NULL);
  CHECK(brenlox_init(h, a) == 0);
  aiger_reset(a);
  CHECK(brenlox_setopt(h, "-a", "bmc") == 0);
  CHECK(brenlox_prove(h, 0) == 1);
  w = brenlox_witness(h);
  CHECK(w != NULL);
  if (w != NULL) {
    CHECK(w[0] >= 0);
    CHECK(w[1] == 1 && w[2] == 0);
    for (i = 1; w[i] != 0; i += 2) CHECK(w[i] == 1 && w[i + 1] == 0);
  }
  brenlox_free(w);
  brenlox_delete(h);
}

/* Circuits that fail the structural check are refused and leave the
   handle without a model: one whose indices give literals no int holds, and
   one that reads an undefined variable. */
static void refused_circuits(void) {
  brenlox_prover* h = brenlox_new();
  aiger* a = aiger_init();
  aiger_add_input(a, 1u << 30, NULL);
  aiger_add_bad(a, 1u << 30, NULL);
  CHECK(brenlox_init(h, a) == -1);
  aiger_reset(a);
  a = aiger_init();
  aiger_add_input(a, 2, NULL);
  aiger_add_bad(a, 4, NULL);
  CHECK(brenlox_init(h, a) == -1);
  CHECK(brenlox_prove(h, 0) == -1);
  aiger_reset(a);
  a = counter_circuit();
  CHECK(brenlox_init(h, a) == 0);
  aiger_reset(a);
  brenlox_delete(h);
}

static void version(void) {
  char* v = brenlox_get_version();
  const char* id = brenlox_get_version_id();
  char prefix[128];
  CHECK(v != NULL && id != NULL && strlen(id) > 0);
  snprintf(prefix, sizeof prefix, "brenlox version %s (", id);
  CHECK(strncmp(v, prefix, strlen(prefix)) == 0);
  CHECK(strstr(v, ", 64-bit), with solvers: tinsat, tinsat-core") != NULL);
  brenlox_free(v);
}

int main(void) {
  options_and_errors();
  null_handle();
  proof_runs();
  emptied_steps();
  refused_circuits();
  version();
  if (failures != 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
