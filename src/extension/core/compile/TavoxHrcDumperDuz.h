// The extension layer's hierarchy dumpers: the model-language dumper, which
// also writes the extension's sections (frozen functions, predicates,
// mirrors, parameter-synthesis and KLTL problems, property definitions) and
// types (integer, real, function signatures, integer arrays); the XML
// dumper of the same; and the model-language dumper that writes every
// identifier anonymised.
#ifndef TELD_EXTENSION_CORE_COMPILE_TAVOXHRCDUMPERDUZ_H
#define TELD_EXTENSION_CORE_COMPILE_TAVOXHRCDUMPERDUZ_H

#include <cstdio>

#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/node/NodeAnonymizer.h"

typedef struct TavoxHrcDumperDuz_TAG* TavoxHrcDumperDuz_ptr;
typedef struct TavoxHrcDumperXml_TAG* TavoxHrcDumperXml_ptr;
typedef struct TavoxHrcDumperAnonymizer_TAG* TavoxHrcDumperAnonymizer_ptr;

#define TAVOX_HRC_DUMPER_DUZ(x) (reinterpret_cast<TavoxHrcDumperDuz_ptr>(x))
#define TAVOX_HRC_DUMPER_XML(x) (reinterpret_cast<TavoxHrcDumperXml_ptr>(x))
#define TAVOX_HRC_DUMPER_ANONYMIZER(x) (reinterpret_cast<TavoxHrcDumperAnonymizer_ptr>(x))

// Writers into file; HrcDumper_destroy frees them and closes file unless it
// is the environment's output or error stream.
TavoxHrcDumperDuz_ptr TavoxHrcDumperDuz_create(MarvoEnv_ptr env, std::FILE* file);
TavoxHrcDumperXml_ptr TavoxHrcDumperXml_create(MarvoEnv_ptr env, std::FILE* file);
// Every node goes through the anonymiser (not owned, outlives the dumper);
// only the module name "main" is written as it is.
TavoxHrcDumperAnonymizer_ptr TavoxHrcDumperAnonymizer_create(MarvoEnv_ptr env, std::FILE* file,
                                                             NodeAnonymizerBase_ptr anonymizer);
void TavoxHrcDumperAnonymizer_destroy(TavoxHrcDumperAnonymizer_ptr self);

// The model-language and XML dumpers of this file become the environment's
// factories of formats 2 and 3 ("ENV_HRC_DUMPER_FACTORIES"); the quit
// leaves them.
void TavoxHrc_init(MarvoEnv_ptr env);
void TavoxHrc_quit();

#endif
