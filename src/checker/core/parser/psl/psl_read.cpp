// Reading one PSL property from a string or an open file.
#include <cstdio>
#include <string>

#include "checker/core/parser/psl/psl_parser.h"
#include "checker/core/parser/psl/psl_private.h"
#include "kit/Owned.h"

namespace {

int parse(MarvoEnv_ptr env, node_ptr* tree) {
  int result = 1;
  if (!ErrorMgr_protect(psl_env_errmgr(env), [&] { result = psl_yyparse(); })) result = 1;
  *tree = psl_parsed_tree;
  return result != 0 ? 1 : 0;
}

// Drops whatever buffer an earlier parse left behind, then sets the state
// of a new parse.
void start(MarvoEnv_ptr env) {
  psl_yylex_destroy();
  __psl_parser_env__ = env;
  psl_parsed_tree = Nil;
  psl_property_name = Nil;
  psl_yylineno = 1;
}

}  // namespace

int PslParser_read_string(MarvoEnv_ptr env, const char* text, node_ptr* tree) {
  start(env);
  PslBufferState buffer = psl_yy_scan_string(text);
  teld::Owned<psl_yy_delete_buffer> release(buffer);
  return parse(env, tree);
}

int PslParser_read_file(MarvoEnv_ptr env, std::FILE* file, node_ptr* tree) {
  start(env);
  psl_yyin = file;
  psl_yyrestart(file);
  struct Release {
    ~Release() { psl_yylex_destroy(); }
  } release;
  const int result = parse(env, tree);
  // The scanner reads a word at a time: the file goes back to the first
  // character behind the property (a stream that cannot seek stays where
  // the scanner left it).
  const std::string rest = psl_scanner_unread();
  if (!rest.empty()) std::fseek(file, -static_cast<long>(rest.size()), SEEK_CUR);
  return result;
}
