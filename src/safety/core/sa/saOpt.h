// The options of the safety layer, their command-line flags, checks,
// triggers and accessors, and the start-up hooks of the Peldrin and Jorv
// projects.
#ifndef TELD_SAFETY_CORE_SA_SAOPT_H
#define TELD_SAFETY_CORE_SA_SAOPT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/opt/OptsHandler.h"

#define SA_OPT_FT_LAYERING "sa_ft_layering"
#define SA_OPT_FT_DCOI "sa_ft_dcoi"
#define SA_OPT_FM_FILE "sa_fm_file"
#define SA_OPT_VESTREL "sa_vestrel"
#define SA_OPT_VESTREL_TASK_FILE "sa_vestrel_task_file"
#define SA_OPT_PRINT_PROBABILITY_DIGITS "sa_print_probability_digits"
#define SA_OPT_INITIALIZED "__sa_options_initialized__"

// The most digits after the decimal point a probability is printed with.
#define SA_PROBABILITY_DIGITS_MAX 30

// Registers the options and their flags, once per option registry.
bool Sa_init_opt(MarvoEnv_ptr env);
void Sa_init_cmd_opt();

// The check and reader of sa_print_probability_digits: a decimal integer
// from 0 to SA_PROBABILITY_DIGITS_MAX; the reader gives -9999 for any other
// text.
bool sa_opt_is_nonnegative_integer(OptsHandler_ptr opts, const char* value, void* arg);
Option_ptr sa_opt_get_nonnegative_integer(OptsHandler_ptr opts, const char* value, void* arg);

// Setting sa_vestrel makes the XML trace dumper the default plugin; the task
// file cannot change once a model is read. arg is the environment.
bool sa_opt_vestrel_trigger(OptsHandler_ptr opts, const char* name, const char* value, Trigger_Action action,
                            void* arg);
bool sa_opt_vestrel_task_file_trigger(OptsHandler_ptr opts, const char* name, const char* value, Trigger_Action action,
                                      void* arg);

void set_sa_ft_layering(OptsHandler_ptr opts);
void unset_sa_ft_layering(OptsHandler_ptr opts);
bool opt_sa_ft_layering(OptsHandler_ptr opts);
void set_sa_ft_dcoi(OptsHandler_ptr opts);
void unset_sa_ft_dcoi(OptsHandler_ptr opts);
bool opt_sa_ft_dcoi(OptsHandler_ptr opts);
void set_sa_fm_file(OptsHandler_ptr opts, const char* file);
void reset_sa_fm_file(OptsHandler_ptr opts);
const char* get_sa_fm_file(OptsHandler_ptr opts);
void set_sa_vestrel(OptsHandler_ptr opts);
void unset_sa_vestrel(OptsHandler_ptr opts);
bool opt_sa_vestrel(OptsHandler_ptr opts);
bool set_sa_vestrel_task_file(OptsHandler_ptr opts, const char* file);
void reset_sa_vestrel_task_file(OptsHandler_ptr opts);
// Null while unset.
const char* get_sa_vestrel_task_file(OptsHandler_ptr opts);

void Peldrin_init();
void Peldrin_quit(MarvoEnv_ptr env);
void Jorv_init();
void Jorv_quit(MarvoEnv_ptr env);

#endif
