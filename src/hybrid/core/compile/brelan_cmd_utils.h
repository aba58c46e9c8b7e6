// The messages of a step of the hybrid pipeline that is missing or was
// done already, the bound option of bounded checks, the selection of the
// property a command works on, and the flag of the hybrid bounded
// model-checking package.
#ifndef TELD_HYBRID_CORE_UTILS_BRELAN_CMD_UTILS_H
#define TELD_HYBRID_CORE_UTILS_BRELAN_CMD_UTILS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"

#define ENV_BRELAN_IS_BMC_INIT "env_brelan_is_bmc_init"

// step: one bit of the compile status (1, 2, 4, 16 or 32).
void brelan_cmd_utils_missing_step_error(MarvoEnv_ptr env, int step);
void brelan_cmd_utils_already_performed_step_error(MarvoEnv_ptr env, int step);
// The argument of -k; false after a message when it is no number or
// negative.
bool brelan_cmd_utils_read_bmc_bound(MarvoEnv_ptr env, int* bound, const char* text);
// option 'n' (index), 'p' (formula) or 'P' (name); 5 when a property was
// selected (and *already_set set), 0 after a message otherwise.
int brelan_cmd_utils_parse_prop_opt(MarvoEnv_ptr env, PropType property_type, char option, const char* text,
                                    Prop_ptr* property, bool* already_set, int required_step);
Prop_ptr brelan_cmd_utils_parse_prop_numb_opt(MarvoEnv_ptr env, const char* text);
Prop_ptr brelan_cmd_utils_parse_prop_str_opt(MarvoEnv_ptr env, const char* text, PropType property_type);
Prop_ptr brelan_cmd_utils_parse_prop_name_str_opt(MarvoEnv_ptr env, const char* text);

void BrelanBmc_init(MarvoEnv_ptr env);
void BrelanBmc_quit(MarvoEnv_ptr env);

#endif
