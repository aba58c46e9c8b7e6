// HrcDumperPexa: writes a hierarchy of BrelanHrcNode module instances as
// Pexa text, the model-language dumper of the extension layer with the
// hybrid sections (events, synchronisations, flows, explicit flows,
// urgency, hybrid properties); and BrelanHrc_DumpModel, the walk that
// feeds any hierarchy dumper the snippets of a hybrid hierarchy.
#ifndef TELD_HYBRID_CORE_HRC_HRCDUMPERPEXA_H
#define TELD_HYBRID_CORE_HRC_HRCDUMPERPEXA_H

#include <cstdio>

#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "hybrid/core/hrc/BrelanHrcNode.h"

// The snippets of the hybrid sections.
#define HDS_SYNC (static_cast<HrcDumperSnippet>(41))
#define HDS_EVENT (static_cast<HrcDumperSnippet>(42))
#define HDS_FLOW (static_cast<HrcDumperSnippet>(43))
#define HDS_URGENT (static_cast<HrcDumperSnippet>(44))
#define HDS_EXPLICIT_FLOW (static_cast<HrcDumperSnippet>(45))
// The hybrid LTL kind of the SPEC snippet.
#define HRC_PROP_HYBRID_LTL 109

typedef struct HrcDumperPexa_TAG* HrcDumperPexa_ptr;

// Writes on file; destroyed with HrcDumperPexa_destroy.
HrcDumperPexa_ptr HrcDumperPexa_create(MarvoEnv_ptr env, std::FILE* file);
void HrcDumperPexa_destroy(HrcDumperPexa_ptr self);
// The whole hierarchy, every module once. A property Pexa cannot hold
// (CTL, PSL, COMPUTE) is reported before anything is written.
void BrelanHrc_DumpModel(BrelanHrcNode_ptr root, HrcDumper_ptr dumper);

#endif
