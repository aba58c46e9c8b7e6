// The process-wide description of the running tool: identity texts,
// contact data, the core library's data, and the banner and batch
// functions. Created on first use; every environment shares it.
#ifndef TELD_CHECKER_CORE_CINIT_CINITDATA_H
#define TELD_CHECKER_CORE_CINIT_CINITDATA_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"

typedef void (*MarvoBannerFun)(std::FILE* file);
typedef int (*MarvoBatchFun)(MarvoEnv_ptr env);

// Installs the core's defaults.
void MarvoCore_init_data();
// Frees the record; the next use creates an empty one again.
void MarvoCore_free_data();

// Getters return the stored text (owned by the record), null when never
// set; setters store a copy.
const char* MarvoCore_get_tool_name();
// Also sets the rc file name: "." + the name in lower case + "rc".
void MarvoCore_set_tool_name(const char* name);
const char* MarvoCore_get_tool_rc_file_name();
const char* MarvoCore_get_tool_version();
void MarvoCore_set_tool_version(const char* version);
const char* MarvoCore_get_build_date();
void MarvoCore_set_build_date(const char* date);
const char* MarvoCore_get_prompt_string();
void MarvoCore_set_prompt_string(const char* prompt);
const char* MarvoCore_get_email();
void MarvoCore_set_email(const char* email);
const char* MarvoCore_get_website();
void MarvoCore_set_website(const char* website);
const char* MarvoCore_get_bug_report_message();
void MarvoCore_set_bug_report_message(const char* message);
const char* MarvoCore_get_linked_addons();
void MarvoCore_set_linked_addons(const char* addons);

const char* MarvoCore_get_library_name();
void MarvoCore_set_library_name(const char* name);
const char* MarvoCore_get_library_version();
const char* MarvoCore_get_library_build_date();
void MarvoCore_set_library_build_date(const char* date);
const char* MarvoCore_get_library_email();
void MarvoCore_set_library_email(const char* email);
const char* MarvoCore_get_library_website();
void MarvoCore_set_library_website(const char* website);
const char* MarvoCore_get_library_bug_report_message();

void MarvoCore_set_banner_print_fun(MarvoBannerFun fun);
MarvoBannerFun MarvoCore_get_banner_print_fun();
void MarvoCore_set_batch_fun(MarvoBatchFun fun);
MarvoBatchFun MarvoCore_get_batch_fun();

// True: the tool is a release build.
bool CInit_print_tool_compilation_mode();

#endif
