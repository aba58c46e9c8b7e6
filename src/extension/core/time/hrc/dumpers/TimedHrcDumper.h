// The hierarchy dumpers of timed models: the model-language dumper writes
// the time-domain annotation, URGENT sections and the clock and
// noncontinuous types; the XML dumper the time-domain attribute of its root
// and Urgent elements. Everything else is the extension layer's dumpers'.
#ifndef TELD_EXTENSION_CORE_TIME_HRC_DUMPERS_TIMEDHRCDUMPER_H
#define TELD_EXTENSION_CORE_TIME_HRC_DUMPERS_TIMEDHRCDUMPER_H

#include <cstdio>

#include "extension/core/compile/TavoxHrcDumper_private.h"

typedef struct TimedHrcDumperDuz_TAG* TimedHrcDumperDuz_ptr;
typedef struct TimedHrcDumperXml_TAG* TimedHrcDumperXml_ptr;

struct TimedHrcDumperDuz_TAG {
  TavoxHrcDumperDuz_TAG parent;
};

struct TimedHrcDumperXml_TAG {
  TavoxHrcDumperXml_TAG parent;
};

// Writers into file, freed by HrcDumper_destroy.
TimedHrcDumperDuz_ptr TimedHrcDumperDuz_create(MarvoEnv_ptr env, std::FILE* file);
TimedHrcDumperXml_ptr TimedHrcDumperXml_create(MarvoEnv_ptr env, std::FILE* file);
void timed_hrc_dumper_duz_init(TimedHrcDumperDuz_ptr self, MarvoEnv_ptr env, std::FILE* file);
void timed_hrc_dumper_duz_deinit(TimedHrcDumperDuz_ptr self);
void timed_hrc_dumper_xml_init(TimedHrcDumperXml_ptr self, MarvoEnv_ptr env, std::FILE* file);
void timed_hrc_dumper_xml_deinit(TimedHrcDumperXml_ptr self);

// Puts the two in the environment's factories of formats 2 and 3.
void TimedHrcPkg_init(MarvoEnv_ptr env);
void TimedHrcPkg_quit(MarvoEnv_ptr env);

#endif
