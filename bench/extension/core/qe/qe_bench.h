// What the quantifier-elimination benchmarks share: an environment with a
// model read, flattened and encoded, its layer in the QE class, and the
// SMT-LIB 2 text of the families' formulas.
#ifndef TELD_BENCH_EXTENSION_CORE_QE_QE_BENCH_H
#define TELD_BENCH_EXTENSION_CORE_QE_QE_BENCH_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "extension/core/zoltrix/tavox.h"

namespace qe_bench {

// An environment with the model read, flattened and encoded, its layer in
// the QE class.
struct QeEnv {
  // The environment and the sink are set before the constructor body runs, so the destructor can
  // release both even after an early return.
  MarvoEnv_ptr env = MarvoEnv_create();
  std::FILE* sink = std::fopen("/dev/null", "w");
  bool ok = false;

  explicit QeEnv(const char* model) {
    CInit_init(env);
    Tavox_Init(env);
    // Both streams write to the sink from here on, so it has to stay open until the destructor has
    // reset them.
    StreamMgr_set_output_stream(MarvoEnv_get_stream_mgr(env), sink);
    StreamMgr_set_error_stream(MarvoEnv_get_stream_mgr(env), sink);
    // A writable array, because mkstemp replaces the X's in place; the same name later serves the
    // writer, the parser and the removal.
    char path[] = "/tmp/teld_qe_bench_XXXXXX";
    const int fd = mkstemp(path);
    // This return leaves ok false, and the callers then skip the benchmark.
    if (fd < 0) return;
    close(fd);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the parser opens it by name.
    std::ofstream(path) << model;
    ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
      if (Parser_ReadDUZFromFile(env, path) != 0 || CompileFlatten_flatten_duz(env, true) != 0) return;
      // Both encodings have to exist before the commits below, which fetch them from the
      // environment.
      Enc_init_bool_encoding(env);
      Enc_init_bdd_encoding(env, nullptr);
      BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bool_enc(env)), "model");
      BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bdd_enc(env)), "model");
      SymbTable_layer_add_to_class(MarvoEnv_get_symb_table(env), "model", QE_LAYER_CLASS);
    });
    std::remove(path);
  }
  // Undoes the constructor in reverse: the streams let go of the sink before it is closed, and the
  // environment goes after the packages set up in it.
  ~QeEnv() {
    StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env));
    StreamMgr_reset_error_stream(MarvoEnv_get_stream_mgr(env));
    Tavox_Quit(env);
    CInit_end(env);
    MarvoEnv_destroy(env);
    std::fclose(sink);
  }
  // A unary operator such as NOT leaves the right child Nil.
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, l, r);
  }
  node_ptr num(int v) { return ExprMgr_number(MarvoEnv_get_expr_mgr(env), v); }
  node_ptr var(const char* name) {
    // An atom keeps its string pointer in the left child slot, hence the cast; smt() casts it
    // back.
    node_ptr atom = op(ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), name)));
    // The variable x becomes DOT(Nil, ATOM x), the shape whose name smt() reads through
    // car(cdr(e)).
    return op(DOT, Nil, atom);
  }
};

// The SMT-LIB 2 text of a formula of the family.
inline std::string smt(node_ptr e) {
  // Prefix form, both children written recursively: -3 + 1 * x <= 0 gives "(<= (+ (- 3) (* 1 x))
  // 0)".
  auto bin = [&](const char* o) { return std::string("(") + o + " " + smt(car(e)) + " " + smt(cdr(e)) + ")"; };
  switch (node_get_type(e)) {
    case NUMBER: {
      const int v = node_get_int(e);
      // SMT-LIB has no negative literals, so -3 is written as the application "(- 3)".
      return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v);
    }
    case DOT:
      return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(cdr(e))));
    case PLUS:
      return bin("+");
    case TIMES:
      return bin("*");
    case AND:
      return bin("and");
    case OR:
      return bin("or");
    case NOT:
      return "(not " + smt(car(e)) + ")";
    case LT:
      return bin("<");
    case LE:
      return bin("<=");
    case GT:
      return bin(">");
    case GE:
      return bin(">=");
    case EQUAL:
      return bin("=");
    default:
      // EXIST also ends here, so callers holding a quantified formula pass its body, cdr(f), and
      // write the quantifier themselves.
      return "?";
  }
}

}  // namespace qe_bench

#endif
