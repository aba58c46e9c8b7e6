// The maps of a fault library: per nominal module type its fault models
// (instance patterns, fault modes, overridden outputs, the nominal values
// they read, the events of each mode and of the global dynamics), the
// connected events per module and the common causes. Built once from a
// parsed library; every name is a unique string, so names compare by
// pointer.
#ifndef TELD_SAFETY_CORE_FAULT_EXT_FEMAPS_H
#define TELD_SAFETY_CORE_FAULT_EXT_FEMAPS_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "safety/core/fault_ext/FMPredicate.h"
#include "safety/core/fault_ext/FeLibDoc.h"

// One "fault_mode" element as read.
struct FaultModeInfo {
  FeLibElem_ptr elem;   // the "fault_mode" element
  string_ptr name;      // its "name"
  const char* prob;     // its "probability" text ("0" when missing), owned by the maps
  FeLatentData latent;  // the "latent" element, the latent flag and the latent probability
};

struct OutputRecord {
  FaultModeInfo fm;   // the fault mode of this "output" element
  string_ptr reads;   // its "reads" name
  string_ptr writes;  // its "writes" name
};

// The outputs of one fault model overriding one nominal variable.
struct OutputInfo {
  FeLibElem_ptr elem;                 // the first "output" element of this binds value
  string_ptr binds;                   // the nominal variable (maybe dotted)
  string_ptr read;                    // binds followed by "__#read", dots replaced by "#"
  string_ptr write;                   // binds followed by "__#write", dots replaced by "#"
  string_ptr type;                    // the "type" text; empty for the nominal variable's type
  std::vector<OutputRecord> records;  // one per "output" element, in document order
};

struct InputRecord {
  FaultModeInfo fm;  // the fault mode of this "input" element
  string_ptr reads;  // its "reads" name
};

// A nominal value read by the fault modes of one fault model.
struct InputInfo {
  FeLibElem_ptr elem;                    // the first effects-model "input" of this value, NULL when first met elsewhere
  string_ptr param;                      // the fault module's parameter for it
  string_ptr value;                      // the expression text over the nominal instance
  std::vector<InputRecord> em_records;   // effects-model readers, in document order
  std::vector<InputRecord> ldm_records;  // local-dynamics readers, in document order
};

// The local events of one fault mode.
struct FaultModeEvents {
  FaultModeInfo fm;
  FeLibElemsSet_ptr events;  // "./local_dynamics_model/events/event" of the mode, owned
};

struct FMinfo {
  FeLibElem_ptr elem;                       // the "fault_model" element
  string_ptr name;                          // its "name"
  bool has_patterns;                        // false: the fault model applies to every instance
  std::vector<std::string> patterns;        // the "pat" texts, in document order
  std::vector<FaultModeInfo> fault_modes;   // in document order
  std::vector<OutputInfo*> outputs;         // one per distinct binds, in order of first appearance
  std::vector<InputInfo*> inputs;           // one per distinct value, in order of first appearance
  std::vector<FaultModeEvents> event_sets;  // one per fault mode, in document order
  FeLibElemsSet_ptr global_events;          // "./global_dynamics_model/events/event", owned
};

struct NCinfo {
  FeLibElem_ptr elem;                 // the "nominal_component_extensions" element
  string_ptr module;                  // the nominal module type
  std::vector<FMinfo*> fault_models;  // in document order
};

struct CEmodeEvent {
  FaultModeInfo fm;     // the fault mode whose local event this is
  FeLibElem_ptr event;  // the connected "event" element
};

// The connected events of one binds name within one fault model.
struct CEentry {
  FeLibElem_ptr fault_model;                 // the "fault_model" element
  string_ptr param;                          // binds followed by "#event", dots replaced by "#"
  std::vector<CEmodeEvent> mode_events;      // in order of appearance
  std::vector<FeLibElem_ptr> global_events;  // connected global "event" elements
};

struct CEbind {
  string_ptr binds;               // the nominal identifier
  std::vector<CEentry*> entries;  // one per fault model, in order of creation
};

struct CEinfo {
  string_ptr module;
  std::vector<CEbind*> binds;  // in order of creation
};

struct CCmode {
  string_ptr module;  // the module name of its "cc_module"
  string_ptr slice;   // a fault-model name
  string_ptr mode;    // a fault-mode name
  std::int32_t low;   // the "cc_range" bounds
  std::int32_t high;
  FeLibElem_ptr elem;  // the "cc_mode" element
};

struct CCmodule {
  string_ptr name;    // the nominal module type
  bool has_patterns;  // false: every instance
  std::vector<std::string> patterns;
  std::vector<CCmode> modes;
  FeLibElem_ptr elem;
};

struct CCinfo {
  string_ptr name;
  std::vector<CCmodule> modules;
  std::string prob;    // "0" when missing
  FeLibElem_ptr elem;  // the "cause" element
};

typedef struct FeMaps_TAG* FeMaps_ptr;

// Reads the library into maps and takes the document (also on failure).
// NULL after a message on the error stream when the library is faulty: a
// required attribute or element missing, bounds that are not decimal, or a
// generated name that equals another name of the same fault module.
FeMaps_ptr FeMaps_create(FeLibDoc_ptr doc, UStringMgr_ptr strings, StreamMgr_ptr streams, OptsHandler_ptr opts);
void FeMaps_destroy(FeMaps_ptr self);

NCinfo* FeMaps_get_nc_info(FeMaps_ptr self, const char* module);
CEinfo* FeMaps_get_ce_info(FeMaps_ptr self, const char* module);
CCinfo* FeMaps_get_cc_info(FeMaps_ptr self, const char* cause);
FMinfo* FeMaps_get_FM_info(FeMaps_ptr self, NCinfo* nc, const char* fault_model);
FaultModeInfo* FMinfo_get_fm_info(FMinfo* fm, string_ptr mode);

// The module names (one per "nominal_component_extensions", in document
// order) and the cause names; owned by the maps.
Olist_ptr FeMaps_get_ncs(FeMaps_ptr self);
Olist_ptr FeMaps_get_ccs(FeMaps_ptr self);
FeLibDoc_ptr FeMaps_get_doc(FeMaps_ptr self);
UStringMgr_ptr FeMaps_get_ustring_mgr(FeMaps_ptr self);

// The debugging listing of every record.
void FeMaps_print(FeMaps_ptr self, StreamMgr_ptr streams);

#endif
