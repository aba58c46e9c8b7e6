// The verdicts of contract checks stored by obligation, and the schema
// validation of XML result files.
#include "tool/core/results/CheckRefinementResult.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <algorithm>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/Triple.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/results/CheckRefinementResult_private.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/results/TeldVerdict.h"

// Keeps one heap record per proof obligation in a hash table keyed by a triple of component name,
// contract id and contract or subcontract id, and checks an XML file against a schema with
// libxml2. Both filing paths end in crr_insert and look-ups go through crr_find, so they share one
// way of building keys. The table owns its keys and records, while the specification is borrowed
// and also supplies the environment. The summary is a separate running maximum that filing a
// verdict does not touch: a report has to feed it itself.
CrrSingleResult_ptr CrrSingleResult_create() { return new CrrSingleResult_TAG(); }
// Deletes through the virtual destructor, so a record of a derived type is released whole, its
// extra members included.
void CrrSingleResult_destroy(CrrSingleResult_ptr self) { delete self; }
CrrVerdict CrrSingleResult_get_value(CrrSingleResult_ptr self) { return self->value; }
void CrrSingleResult_set_value(CrrSingleResult_ptr self, CrrVerdict value) { self->value = value; }
int CrrSingleResult_get_trace_index(CrrSingleResult_ptr self) { return self->trace_index; }
// Stores the index as given. Unlike CheckRefinementResult_add_value, it does not record the trace
// with the specification.
void CrrSingleResult_set_trace_index(CrrSingleResult_ptr self, int index) { self->trace_index = index; }
int CrrSingleResult_get_proof_type(CrrSingleResult_ptr self) { return self->proof_type; }
void CrrSingleResult_set_proof_type(CrrSingleResult_ptr self, int type) { self->proof_type = type; }
node_ptr CrrSingleResult_get_contractName(CrrSingleResult_ptr self) { return self->contract_name; }
// The table key is built from this name when the record is filed. Changing the name of a filed
// record does not move its entry, which stays reachable under the old name.
void CrrSingleResult_set_contractName(CrrSingleResult_ptr self, node_ptr name) { self->contract_name = name; }
// The pointer refers to the record's own string, so it lasts no longer than the next
// CrrSingleResult_set_notes or the destruction of the record.
const char* CrrSingleResult_get_notes(CrrSingleResult_ptr self) { return self->notes.c_str(); }
void CrrSingleResult_set_notes(CrrSingleResult_ptr self, const char* notes) {
  // Null becomes the empty text, because a std::string must not be assigned from a null pointer.
  self->notes = notes != nullptr ? notes : "";
}

namespace {

// Comparison and hashing work on the triple rather than on its address. That lets a key on the
// stack find an entry whose key lives on the heap.
hash_ptr crr_new_table() {
  return new_assoc_with_params(reinterpret_cast<st_compare_func>(Triple_compare),
                               reinterpret_cast<st_hash_func>(Triple_hash));
}

// Frees one entry: the single result and its key triple.
assoc_retval crr_free_entry(void* key, void* value, void*) {
  // Key and record are both heap objects owned by the table. The node names inside them are not
  // released here.
  CrrSingleResult_destroy(static_cast<CrrSingleResult_ptr>(value));
  Triple_destroy(static_cast<Triple_ptr>(key));
  return ASSOC_DELETE;
}

// Entries go first and the table after them, since free_assoc is given no function that would
// release keys and records. Null is accepted.
void crr_free_table(hash_ptr table) {
  if (table == nullptr) return;
  clear_assoc_and_free_entries(table, crr_free_entry);
  free_assoc(table);
}

// The key is needed just for the duration of the look-up, so it is built on the stack and nothing
// is allocated. A missing entry gives null.
CrrSingleResult_ptr crr_find(CheckRefinementResult_ptr self, node_ptr comp, node_ptr contract, node_ptr sub) {
  Triple_TAG key;
  Triple_init(&key, comp, contract, sub);
  return static_cast<CrrSingleResult_ptr>(find_assoc(self->table, &key));
}

// Takes ownership of result. The third part of the key is read from result->contract_name, so that
// field must be set before the call.
void crr_insert(CheckRefinementResult_ptr self, node_ptr comp, node_ptr contract, CrrSingleResult_ptr result) {
  Triple_TAG probe;
  Triple_init(&probe, comp, contract, result->contract_name);
  auto* old = static_cast<CrrSingleResult_ptr>(find_assoc(self->table, &probe));
  if (old != nullptr) {
    // Filing the same record again under its own key must stop here, otherwise the code below
    // would destroy the record and then store the dangling pointer.
    if (old == result) return;
    // The table keeps the key it holds; only the result is replaced.
    CrrSingleResult_destroy(old);
    insert_assoc(self->table, &probe, result);
    return;
  }
  // A new entry needs a heap key that outlives this call; crr_free_entry destroys it later. It is
  // frozen before insertion because the table finds it by its content, which must not change while
  // it is stored.
  Triple_ptr key = Triple_create(comp, contract, result->contract_name);
  Triple_freeze(key);
  insert_assoc(self->table, key, result);
}

// A summary's rank of a verdict; 0 for a verdict that leaves it.
int crr_summary_of(CrrVerdict verdict) {
  const TeldVerdictRow* row = TeldVerdict_row(verdict);
  return row != nullptr ? row->summary : 0;
}

}  // namespace

CheckRefinementResult_TAG::CheckRefinementResult_TAG(TeldSpec_ptr checked)
    : spec(checked), table(crr_new_table()), summary(CRR_SUMMARY_UNSET) {}

CheckRefinementResult_ptr CheckRefinementResult_create(TeldSpec_ptr spec) {
  return new CheckRefinementResult_TAG(spec);
}

// The table is a plain handle that the destructor does not release, so it is freed by hand before
// the object. The delete runs through a virtual destructor, which covers derived results too.
void CheckRefinementResult_destroy(CheckRefinementResult_ptr self) {
  if (self == nullptr) return;
  crr_free_table(self->table);
  delete self;
}

void CheckRefinementResult_add_value(CheckRefinementResult_ptr self, CrrVerdict verdict, TeldComponent_ptr component,
                                     TeldContract_ptr contract, TeldContract_ptr subcontract, int proof_type,
                                     bool no_trace) {
  node_ptr comp_name = TeldComponent_get_name(component);
  node_ptr contract_id = TeldContract_get_id(contract);
  // An implementation verdict is keyed by the contract itself, so the
  // look-up uses the key it is stored under and a second verdict of the
  // same obligation is recognised.
  node_ptr name =
      (proof_type == CRR_PROOF_ENVIRONMENT && subcontract != nullptr) ? TeldContract_get_id(subcontract) : contract_id;
  // Leaving before anything is created means a repeated obligation neither replaces the first
  // verdict nor records a second trace for the component.
  if (crr_find(self, comp_name, contract_id, name) != nullptr) return;
  CrrSingleResult_ptr result = CrrSingleResult_create();
  result->contract_name = name;
  result->proof_type = proof_type;
  result->value = verdict;
  if (verdict == CRR_VERDICT_NOT_OK && !no_trace) {
    MarvoEnv_ptr env = TeldSpec_get_environment(self->spec);
    auto* traces = MarvoEnv_get_trace_mgr(env);
    // The counterexample must already be in the trace manager, as its last trace. With 3 traces
    // the index is 2; with none it is -1, the value that stands for no trace.
    result->trace_index = TraceMgr_get_size(traces) - 1;
    // With no trace at all there is nothing to record for the component.
    if (result->trace_index >= 0) {
      TeldSpec_add_rel_trace_comp(self->spec, result->trace_index, component, TELD_TRACE_CHECK_REFINEMENT);
    }
  }
  crr_insert(self, comp_name, contract_id, result);
}

void CheckRefinementResult_add_result(CheckRefinementResult_ptr self, node_ptr component_name, node_ptr contract_id,
                                      CrrSingleResult_ptr result) {
  crr_insert(self, component_name, contract_id, result);
}

// An implementation verdict can be asked for with Nil or with the contract id as the subcontract,
// and both lead to the same entry. The table keeps ownership of the record returned.
CrrSingleResult_ptr CheckRefinementResult_get_single_result(CheckRefinementResult_ptr self, node_ptr component_name,
                                                            node_ptr contract_id, node_ptr subcontract_id) {
  CrrSingleResult_ptr found =
      crr_find(self, component_name, contract_id, subcontract_id != Nil ? subcontract_id : contract_id);
  MarvoEnv_ptr env = CheckRefinementResult_get_env(self);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // Logging needs verbosity of at least 3 and a registered logger. The logger is fetched after
  // that test, and the result of the look-up does not depend on it.
  if (opt_verbose_level_ge(opts, 3) && MarvoEnv_has_value(env, TELD_LOGGER_KEY)) {
    auto* logger = TeldEnv_get_logger(env);
    auto* printer = MarvoEnv_get_wff_printer(env);
    Logger_log(logger, "%s: ", "CheckRefinementResult_get_single_result");
    Logger_nlog(logger, printer, "\n\n\ncontract %N\n\n\n", contract_id);
    Logger_nlog(logger, printer, "\n\n\nsubcontract %N\n\n\n", subcontract_id);
    Logger_log(logger, "\n\n\nCONTRACT RESULT IS %p\n\n\n", static_cast<void*>(found));
  }
  return found;
}

bool CheckRefinementResult_has_contract_been_checked(CheckRefinementResult_ptr self, node_ptr component_name,
                                                     node_ptr contract_id) {
  // An implementation verdict has the contract id in both the second and third place of its key,
  // so environment verdicts of other subcontracts do not count here.
  return crr_find(self, component_name, contract_id, contract_id) != nullptr;
}

// Both loops stop at the first refined contract without an implementation verdict. A specification
// with no refined contracts counts as complete.
bool CheckRefinementResult_is_complete(CheckRefinementResult_ptr self) {
  bool complete = true;
  TeldSpecIter_ptr it = TeldSpecIter_create(self->spec, 1);
  for (; complete && !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) {
    TeldComponent_ptr comp = TeldSpecIter_get_element(it);
    if (!TeldComponent_has_contract_refinement(comp)) continue;
    Olist_ptr contracts = TeldComponent_get_contract_list(comp);
    for (Oiter i = Olist_first(contracts); complete && !Oiter_is_end(i); i = Oiter_next(i)) {
      auto contract = static_cast<TeldContract_ptr>(Oiter_element(i));
      if (!TeldComponent_is_contract_refined(comp, contract)) continue;
      complete = CheckRefinementResult_has_contract_been_checked(self, TeldComponent_get_name(comp),
                                                                 TeldContract_get_id(contract));
    }
  }
  // The loops end through their conditions and not by an early return, so the iterator is released
  // on each path.
  TeldSpecIter_destroy(it);
  return complete;
}

void CheckRefinementResult_begin_summary(CheckRefinementResult_ptr self) { self->summary = CRR_SUMMARY_OK; }

void CheckRefinementResult_set_res_summary(CheckRefinementResult_ptr self, CrrVerdict verdict) {
  // Ranks grow with severity, so the maximum keeps the worst verdict. BOUND OK (2), UNKNOWN (3),
  // then OK (1) leaves 3. Rank 0 can never win, because the summary is raised from -1 to 1 before
  // the comparison.
  const int rank = crr_summary_of(verdict);
  if (self->summary == CRR_SUMMARY_UNSET) self->summary = CRR_SUMMARY_OK;
  self->summary = std::max(self->summary, rank);
}

int CheckRefinementResult_get_res_summary(CheckRefinementResult_ptr self) { return self->summary; }

TeldSpec_ptr CheckRefinementResult_get_teld(CheckRefinementResult_ptr self) { return self->spec; }
void CheckRefinementResult_set_teld(CheckRefinementResult_ptr self, TeldSpec_ptr spec) { self->spec = spec; }
hash_ptr CheckRefinementResult_get_contract2results(CheckRefinementResult_ptr self) { return self->table; }
void CheckRefinementResult_set_contract2results(CheckRefinementResult_ptr self, hash_ptr map) {
  // Setting the table already held must do nothing; freeing it first would leave self->table
  // pointing at released memory.
  if (map == self->table) return;
  crr_free_table(self->table);
  // The new map's keys and records will be released by crr_free_entry, so they must be heap
  // triples and records the table may own.
  self->table = map;
}
MarvoEnv_ptr CheckRefinementResult_get_env(CheckRefinementResult_ptr self) {
  return TeldSpec_get_environment(self->spec);
}

void CheckRefinementResult_validate_xml(MarvoEnv_ptr env, const char* xml_file, const char* schema_file) {
  auto* errors = MarvoEnv_get_error_mgr(env);
  auto* streams = MarvoEnv_get_stream_mgr(env);
  // Result files come from anywhere: no fetching over the network and no
  // external entities or DTDs, for the document as for the schema.
  const int options = XML_PARSE_NONET;
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  // A parser that could not be created gives a null document, which is reported further down with
  // the same message as an invalid one.
  xmlDocPtr doc = parser != nullptr ? xmlCtxtReadFile(parser, xml_file, nullptr, options) : nullptr;
  xmlDocPtr schema_doc = xmlReadFile(schema_file, nullptr, options);
  const char* failure = nullptr;
  if (schema_doc == nullptr) {
    failure = "the schema cannot be loaded or is not well-formed\n";
  } else {
    xmlSchemaParserCtxtPtr schema_parser = xmlSchemaNewDocParserCtxt(schema_doc);
    xmlSchemaPtr schema = nullptr;
    xmlSchemaValidCtxtPtr valid = nullptr;
    // The chain stops at the first step that fails, and later pointers stay null, so the clean-up
    // below can tell what was made. A schema problem is reported ahead of a problem in the
    // document. xmlSchemaValidateDoc returns 0 for a valid document, and any other value counts as
    // failure.
    if (schema_parser == nullptr) {
      failure = "unable to create a parser context for the schema\n";
    } else if ((schema = xmlSchemaParse(schema_parser)) == nullptr) {
      failure = "the schema itself is not valid\n";
    } else if ((valid = xmlSchemaNewValidCtxt(schema)) == nullptr) {
      failure = "unable to create a validation context for the schema\n";
    } else if (doc == nullptr || xmlSchemaValidateDoc(valid, doc) != 0) {
      failure = "The document is not valid\n";
    }
    // Released in reverse order of dependence: the validation context uses the schema, and the
    // schema refers to nodes of its document. The parser context built from a ready document does
    // not own it, so schema_doc is freed here, last.
    if (valid != nullptr) xmlSchemaFreeValidCtxt(valid);
    if (schema != nullptr) xmlSchemaFree(schema);
    if (schema_parser != nullptr) xmlSchemaFreeParserCtxt(schema_parser);
    xmlFreeDoc(schema_doc);
  }
  if (doc != nullptr) xmlFreeDoc(doc);
  if (parser != nullptr) xmlFreeParserCtxt(parser);
  // Reporting waits until all libxml2 objects are released, because ErrorMgr_marvo_exit aborts the
  // command and code after it cannot be relied on to run.
  if (failure != nullptr) {
    StreamMgr_print_error(streams, "%s", failure);
    ErrorMgr_marvo_exit(errors, 1);
  }
}
