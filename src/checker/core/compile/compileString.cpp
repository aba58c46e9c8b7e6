// Compiling expressions and properties from text: parse as a one-command
// input, check that nothing but the expression was read, type-check.
#include "checker/core/compile/compileString.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Gives the word used for a kind in the parse error of Compile_compile_spec_from_string. An
// unknown kind gives an empty name, not a null pointer, because the result goes to a "%s".
const char* cstr_kind_name(int kind) {
  switch (kind) {
    case COMPILE_PROP_CTL:
      return "CTL";
    case COMPILE_PROP_LTL:
      return "LTL";
    case COMPILE_PROP_PSL:
      return "PSL";
    case COMPILE_PROP_INVAR:
      return "Invar";
    case COMPILE_PROP_QUANTITATIVE:
      return "Quantitative";
    case 101:
      return "NoType";
    default:
      return "";
  }
}

// The text is glued behind a command word, so it could bring a context of
// its own ("x IN m") or end the command and start another: both are
// refused, only the CONTEXT node with no context that the command builds
// around a lone expression is taken.
bool cstr_is_lone_expression(node_ptr tree, int command) {
  // A text that ends the command and starts another can parse without error, so the kind of the
  // resulting node is compared with the command that was asked for.
  if (tree == Nil || node_get_type(tree) != command) return false;
  node_ptr body = car(tree);
  // For "x IN m" the body is a CONTEXT whose left side is m, so it is refused; a lone "x" leaves
  // that side Nil and passes.
  return body != Nil && (node_get_type(body) != CONTEXT || car(body) == Nil);
}

// The last step for text of either sort: an ill-typed expression is reported and becomes Nil, so a
// caller that gets a node has one that passed the type checker.
node_ptr cstr_checked(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr expr) {
  if (TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, Nil)) return expr;
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Type System Violation\n");
  return Nil;
}

node_ptr cstr_wff(MarvoEnv_ptr env, SymbTable_ptr st, const char* text, bool next) {
  if (text == nullptr) return ExprMgr_true(MarvoEnv_get_expr_mgr(env));
  node_ptr tree = Nil;
  const int status =
      next ? Parser_ReadNextExprFromString(env, text, &tree) : Parser_ReadSimpExprFromString(env, text, &tree);
  if (status == 0 && cstr_is_lone_expression(tree, next ? NEXTWFF : SIMPWFF)) {
    // The command node is peeled off; a CONTEXT node around the expression stays in the result.
    return cstr_checked(env, st, car(tree));
  }
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), next ? "Parsing error: formula must be \"next expression\".\n"
                                                           : "Parsing error: formula must be \"simple expression\".\n");
  return Nil;
}

}  // namespace

node_ptr Compile_compile_simpwff_from_string(MarvoEnv_ptr env, SymbTable_ptr st, const char* text) {
  return cstr_wff(env, st, text, false);
}

node_ptr Compile_compile_nextwff_from_string(MarvoEnv_ptr env, SymbTable_ptr st, const char* text) {
  return cstr_wff(env, st, text, true);
}

node_ptr Compile_compile_spec_from_string(MarvoEnv_ptr env, SymbTable_ptr st, const char* text, int kind) {
  if (text == nullptr) return ExprMgr_true(MarvoEnv_get_expr_mgr(env));
  // The text goes in position 1, as a command's first argument; position 0, the place of the
  // command name, is left null.
  const char* argv[2] = {nullptr, text};
  node_ptr expr = Nil;
  bool parsed = false;
  if (kind == COMPILE_PROP_PSL) {
    node_ptr tree = Nil;
    parsed = Parser_read_psl_from_string(env, 2, argv, &tree) == 0 && tree != Nil;
    // The PSL reader yields the expression itself, so unlike the other kinds there is no command
    // node to peel off.
    expr = tree;
  } else {
    int command = 0;
    const char* prefix = nullptr;
    switch (kind) {
      case COMPILE_PROP_CTL:
        command = CTLWFF;
        prefix = "CTLWFF ";
        break;
      case COMPILE_PROP_LTL:
        command = LTLWFF;
        prefix = "LTLWFF ";
        break;
      case COMPILE_PROP_INVAR:
        // Invariants are read with the next-expression command, so they may refer to next values.
        command = NEXTWFF;
        prefix = "NEXTWFF ";
        break;
      case COMPILE_PROP_QUANTITATIVE:
        command = COMPWFF;
        prefix = "COMPWFF ";
        break;
      default:
        break;
    }
    node_ptr tree = Nil;
    // An unknown kind leaves prefix null, which skips the parser and ends in the error message
    // below. The space closing each prefix keeps the command word apart from the text, and ";\n"
    // ends the command.
    if (prefix != nullptr && Parser_ReadCmdFromString(env, 2, argv, prefix, ";\n", &tree) == 0 &&
        cstr_is_lone_expression(tree, command)) {
      parsed = true;
      expr = car(tree);
    }
  }
  if (!parsed) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Parsing error: expected a \"%s\" expression.\n",
                          cstr_kind_name(kind));
    return Nil;
  }
  return cstr_checked(env, st, expr);
}
