// Stands in for the PSL scanner and grammar until the PSL library lands
// (see psl_handover.h): every PSL property is a syntax error. The PSL
// library removes this file.
#include <cstdio>

#include "checker/core/parser/psl_handover.h"
#include "checker/core/utils/StreamMgr.h"

std::FILE* psl_yyin = nullptr;
int psl_yylineno = 1;

int psl_yyparse() {
  if (__psl_parser_env__ != nullptr) {
    auto* streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(__psl_parser_env__, ENV_STREAM_MANAGER));
    if (streams != nullptr) {
      StreamMgr_print_error(streams, "PSL parse error line %d: %s\n", psl_yylineno, "syntax error");
    }
  }
  return 1;
}

void psl_yyrestart(std::FILE*) {}
yy_buffer_state* psl_yy_create_buffer(std::FILE*, int) { return nullptr; }
void psl_yy_switch_to_buffer(yy_buffer_state*) {}
void psl_yy_delete_buffer(yy_buffer_state*) {}
yy_buffer_state* psl_yy_scan_buffer(char*, std::size_t) { return nullptr; }
