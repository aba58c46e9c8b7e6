// Reading one formula or term written in the solver's native infix syntax
// (the syntax of the model writer's formula lines) into a solver
// environment. Each call has its own scanner and parser state, so readers
// of several environments may interleave.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTREADER_H
#define TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTREADER_H

#include <string>

#include "smt/api/zoltrix.h"

// The term of text built in env, or a null term when the text does not
// read: a character outside the syntax, a syntax error, an undeclared name,
// a call of the wrong arity or a term the solver refuses.
zolt_term zolt_from_zolt_string(zolt_env env, const char* text);
// The same; on failure *message (when given) is "LINE: REASON", LINE
// counting from 1 in text.
zolt_term zolt_from_zolt_string_ext(zolt_env env, const char* text, std::string* message);

#endif
