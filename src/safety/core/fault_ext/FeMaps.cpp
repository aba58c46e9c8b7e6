// Reading a fault library into its maps, the lookups and the debugging
// listing.
#include "safety/core/fault_ext/FeMaps.h"

#include <libxml/xmlstring.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "checker/core/opt/opt.h"
#include "kit/Owned.h"
#include "safety/core/fault_ext/FeUtils.h"

// Builds an index of one fault library and answers lookups on it by name. FeMaps_create hands the
// parsed document to a Reader, which checks the element structure, fills the maps and then checks
// the names that generation will make; the first error ends the reading with one message and a
// null result. Names are held as unique strings, so maps and lookups compare pointers instead of
// texts. Records point to elements of the document, which the maps own, so a record must not be
// used after FeMaps_destroy. The Printer walks the finished maps and goes back to the document for
// attributes the records do not hold.
struct FeMaps_TAG {
  StreamMgr_ptr streams;                                  // where the messages of the maps go
  UStringMgr_ptr strings;                                 // makes every name unique
  FeLibDoc_ptr doc;                                       // the library, owned
  Olist_ptr modules;                                      // module names, one per "nominal_component_extensions"
  std::unordered_map<string_ptr, NCinfo*> components;     // module -> its last extension element
  std::unordered_map<string_ptr, CEinfo*> connected;      // module -> its connected events
  Olist_ptr causes;                                       // cause names in document order
  std::unordered_map<string_ptr, CCinfo*> common_causes;  // cause -> record
  // The component map holds one record per module, so a record replaced there is reachable through
  // this list alone; FeMaps_destroy frees from here.
  std::vector<NCinfo*> all_components;                    // every NCinfo made, also those a later element replaced
  // A deque, since adding at its end leaves the strings already there in place. The c_str()
  // pointers given out by kept() depend on that: a growing vector would move its strings, and a
  // short text stored inside the string object would change its address.
  std::deque<std::string> texts;                          // the probability texts the records point into
};

namespace {

// A faulty library: the message names the element and its line.
struct FeLibError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string line_of(FeLibElem_ptr elem) { return std::to_string(FeLibElem_get_line(elem)); }

[[noreturn]] void fail_at(FeLibElem_ptr elem, const std::string& what) {
  throw FeLibError("element \"" + std::string(FeLibElem_get_name(elem)) + "\" at line " + line_of(elem) + " " + what);
}

// A query result, destroyed on scope exit unless released.
struct Query {
  teld::Owned<FeLibElemsSet_destroy> set;
  Query(FeLibDoc_ptr doc, FeLibElem_ptr elem, const char* path) : set(FeLibDoc_query_elements(doc, elem, path)) {}
  // A query that could not be evaluated counts as empty, so callers loop up to size() without a
  // test for null.
  int size() const { return FeLibElemsSet_is_empty(set.get()) ? 0 : FeLibElemsSet_get_len(set.get()); }
  FeLibElem_ptr operator[](int i) const { return FeLibElemsSet_get_ith_element(set.get(), i); }
  // Gives the set to the caller, who must then destroy it. The fault models take their event sets
  // this way and give them back in free_fault_model.
  FeLibElemsSet_ptr release() { return set.release(); }
};

// A null text equals no word, so the value of a missing attribute can be passed in directly.
bool equals_ignoring_case(const char* text, const char* word) {
  return text != nullptr &&
         xmlStrcasecmp(reinterpret_cast<const xmlChar*>(text), reinterpret_cast<const xmlChar*>(word)) == 0;
}

const char* text_of(string_ptr s) { return s != nullptr ? UStringMgr_get_string_text(s) : ""; }

// Also works on a half-built fault model, which the deleter in read_fault_model relies on: the
// lists are freed as far as they are filled, and a null event set is accepted. The elements inside
// the sets belong to the document and are left alone.
void free_fault_model(FMinfo* fm) {
  for (OutputInfo* o : fm->outputs) delete o;
  for (InputInfo* i : fm->inputs) delete i;
  for (FaultModeEvents& e : fm->event_sets) FeLibElemsSet_destroy(e.events);
  FeLibElemsSet_destroy(fm->global_events);
  delete fm;
}

void free_component(NCinfo* nc) {
  for (FMinfo* fm : nc->fault_models) free_fault_model(fm);
  delete nc;
}

// Frees binds and entries, which are owned from the top down. The fault model elements and events
// they name are owned by the document.
void free_connected(CEinfo* ce) {
  for (CEbind* b : ce->binds) {
    for (CEentry* e : b->entries) delete e;
    delete b;
  }
  delete ce;
}

// The builder of one set of maps; every step that finds the library faulty
// throws FeLibError.
class Reader {
 public:
  Reader(FeMaps_ptr maps, OptsHandler_ptr opts) : m(maps), doc(maps->doc), opts(opts) {}

  // The order counts. The connected events are gathered from the fault models that read_components
  // made, and the name check looks up a connected-events record for each module, which
  // read_connected_events must have created. Only the common causes depend on no other step.
  void read() {
    check_elements();
    read_components();
    read_connected_events();
    read_common_causes();
    check_generated_names();
  }

 private:
  FeMaps_ptr m;
  FeLibDoc_ptr doc;
  OptsHandler_ptr opts;

  string_ptr unique(const std::string& text) { return UStringMgr_find_string(m->strings, text.c_str()); }

  // The elements a fault library is made of, each with the elements it may
  // hold (the document type's): a misspelt or foreign element would
  // otherwise be passed over by the queries, and its faults silently lost.
  static const std::map<std::string, std::set<std::string>>& vocabulary() {
    // Each name listed as a child must also be a key, with an empty set when it holds nothing:
    // check_elements looks up every accepted child with at(). A missing key would throw
    // std::out_of_range, which FeMaps_create does not catch, instead of a library error.
    static const std::map<std::string, std::set<std::string>> v = {
        {"fault_extension", {"extensions", "common_causes"}},
        {"extensions", {"nominal_component_extensions"}},
        {"nominal_component_extensions", {"fault_models"}},
        {"fault_models", {"fault_model"}},
        {"fault_model", {"instances", "fault_modes", "global_dynamics_model"}},
        {"instances", {"pat"}},
        {"pat", {}},
        {"fault_modes", {"fault_mode"}},
        {"fault_mode", {"latent", "effects_model", "local_dynamics_model"}},
        {"latent", {}},
        {"effects_model", {"values", "effect", "raw"}},
        {"values", {"output", "input"}},
        {"output", {}},
        {"input", {}},
        {"effect", {"entering", "during"}},
        {"entering", {}},
        {"during", {}},
        {"raw", {}},
        {"local_dynamics_model", {"values", "events", "transitions", "raw"}},
        {"global_dynamics_model", {"events", "transitions"}},
        {"events", {"event"}},
        {"event", {}},
        {"transitions", {"transition"}},
        {"transition", {"trigger", "guard"}},
        {"trigger", {}},
        {"guard", {}},
        {"common_causes", {"cause"}},
        {"cause", {"cc_module"}},
        {"cc_module", {"instances", "cc_mode"}},
        {"cc_mode", {"cc_range"}},
        {"cc_range", {}},
    };
    return v;
  }

  // The root is "fault_extension" and every element one its parent may
  // hold, at its line otherwise.
  void check_elements() {
    if (doc == nullptr) return;
    FeLibElem_ptr root = xmlDocGetRootElement(doc);
    if (root == nullptr) throw FeLibError("the document has no element");
    if (std::string(FeLibElem_get_name(root)) != "fault_extension") {
      fail_at(root, "is not a fault library: its root must be \"fault_extension\"");
    }
    // A work list instead of recursion, so deep nesting costs no call stack. An element enters it
    // only after its name was accepted, which is why the lookup of its own children's names below
    // cannot fail. The last element added is taken first, so with several errors the one reported
    // need not be the first in the file.
    std::vector<FeLibElem_ptr> work{root};
    while (!work.empty()) {
      FeLibElem_ptr parent = work.back();
      work.pop_back();
      const std::string parent_name = FeLibElem_get_name(parent);
      const std::set<std::string>& allowed = vocabulary().at(parent_name);
      for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
        // Text, comments and processing instructions are passed over; only elements are held
        // against the vocabulary, and their attributes are left to the reading steps.
        if (child->type != XML_ELEMENT_NODE) continue;
        if (allowed.count(FeLibElem_get_name(child)) == 0) {
          std::string held;
          // The set is sorted, so the names come in alphabetical order: for a wrong child of
          // "effect" the list reads "during", "entering".
          for (const std::string& a : allowed) held += (held.empty() ? "\"" : ", \"") + a + "\"";
          fail_at(child, "is unknown inside \"" + parent_name + "\", which holds " +
                             (held.empty() ? std::string("no element") : held));
        }
        work.push_back(child);
      }
    }
  }

  // A required attribute: missing is a library error, and so is an empty
  // one when non_empty.
  string_ptr required(FeLibElem_ptr elem, const char* attr, bool non_empty = false) {
    // A missing attribute comes back as null and an empty one as an empty string, so the two cases
    // get different messages. Emptiness is tolerated for the "value" of an input and the "type" of
    // an output; the other callers ask for a non-empty text.
    FeLibText value(FeLibDoc_get_attr_value(doc, elem, attr));
    if (value.get() == nullptr) fail_at(elem, std::string("has no attribute \"") + attr + "\"");
    if (non_empty && *value.get() == '\0') fail_at(elem, std::string("has an empty attribute \"") + attr + "\"");
    return unique(value.get());
  }

  // An optional text attribute kept by the maps; missing gives fallback.
  const char* kept(FeLibElem_ptr elem, const char* attr, const char* fallback) {
    FeLibText value(FeLibDoc_get_attr_value(doc, elem, attr));
    // The text read from the document is freed when this method ends, so a copy goes into the maps
    // and the pointer returned refers to that copy. It stays valid until the maps are destroyed.
    m->texts.emplace_back(value.get() != nullptr ? value.get() : fallback);
    return m->texts.back().c_str();
  }

  // Reads one bound as a 32-bit integer, with an optional sign and nothing around the digits. "-5"
  // gives -5 and "+7" gives 7, while "", " 7", "+-7" and "0x10" are refused; for the last one
  // strtol stops at the x, so end is not at the end of the text.
  std::int32_t decimal(FeLibElem_ptr elem, const char* attr) {
    FeLibText value(FeLibDoc_get_attr_value(doc, elem, attr));
    if (value.get() == nullptr) fail_at(elem, std::string("has no attribute \"") + attr + "\"");
    const char* text = value.get();
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old value
    // would make a good number look wrong.
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    // strtol would also take leading blanks.
    const char* digits = (*text == '-' || *text == '+') ? text + 1 : text;
    // The digit test covers the empty text and a lone sign, the end test covers trailing
    // characters. The range is tested besides errno because long may be wider than 32 bits: there
    // 3000000000 converts without an error and is refused only by the comparison with INT32_MAX.
    if (!std::isdigit(static_cast<unsigned char>(*digits)) || *end != '\0' || errno != 0 || n < INT32_MIN ||
        n > INT32_MAX) {
      fail_at(elem, std::string("has a bound \"") + attr + "\" that is not a decimal integer: \"" + text + "\"");
    }
    return static_cast<std::int32_t>(n);
  }

  // The "pat" texts below elem; false when there are none.
  bool patterns(FeLibElem_ptr elem, std::vector<std::string>& out) {
    Query pats(doc, elem, "./instances/pat");
    for (int i = 0; i < pats.size(); ++i) {
      // An element without text gives null here, so an empty "pat" is an error and not a pattern
      // that matches nothing.
      FeLibText text(FeLibDoc_get_elem_text(doc, pats[i]));
      if (text.get() == nullptr) fail_at(pats[i], "has no pattern text");
      out.emplace_back(text.get());
    }
    // The result keeps "no patterns given" apart from a list of patterns; the listing shows the
    // first case as '*' or all. An "instances" element without any "pat" counts as not given.
    return pats.size() > 0;
  }

  // Without a "latent" element the latent part keeps its null element and null probability, which
  // the listing prints as (none). With one, a missing probability becomes "0".
  FaultModeInfo fault_mode(FeLibElem_ptr elem) {
    FaultModeInfo info{};
    info.elem = elem;
    info.name = required(elem, "name", true);
    info.prob = kept(elem, "probability", "0");
    FeLibElem_ptr latent = FeLibDoc_query_element(doc, elem, "./latent");
    info.latent.elem = latent;
    if (latent != nullptr) {
      FeLibText is_latent(FeLibDoc_get_attr_value(doc, latent, "is_latent"));
      FeLibText prob(FeLibDoc_get_attr_value(doc, latent, "probability"));
      // An explicit "is_latent" decides alone; without it, giving a probability is enough to make
      // the fault latent. So is_latent="no" with probability="0.1" is not latent,
      // probability="0.1" by itself is, and an element with neither attribute is not.
      info.latent.is_latent =
          is_latent.get() != nullptr ? equals_ignoring_case(is_latent.get(), "yes") : prob.get() != nullptr;
      info.latent.prob = kept(latent, "probability", "0");
    }
    return info;
  }

  void read_components() {
    Query ncs(doc, nullptr, "/fault_extension/extensions/nominal_component_extensions");
    for (int i = 0; i < ncs.size(); ++i) {
      auto* nc = new NCinfo{ncs[i], nullptr, {}};
      // Registered before the first check that can throw, so that FeMaps_destroy finds and frees
      // the record when a later step fails.
      m->all_components.push_back(nc);
      nc->module = required(ncs[i], "module", true);
      // Appended for each element, so a module extended twice is in the list twice. Whoever walks
      // the list must expect repeats, as read_connected_events does.
      Olist_append(m->modules, nc->module);
      Query fms(doc, ncs[i], "./fault_models/fault_model");
      for (int j = 0; j < fms.size(); ++j) nc->fault_models.push_back(read_fault_model(fms[j]));
      // A later element for the same module replaces the earlier one as a whole; their fault
      // models are not merged. With two elements for one module, lookups see only the second one's
      // models.
      m->components[nc->module] = nc;
    }
  }

  FMinfo* read_fault_model(FeLibElem_ptr elem) {
    // The fault model is not yet in any map while it is being read, so this owner frees it, with
    // free_fault_model as deleter, when one of the checks below throws.
    auto owned = std::unique_ptr<FMinfo, void (*)(FMinfo*)>(new FMinfo{}, free_fault_model);
    FMinfo* fm = owned.get();
    fm->elem = elem;
    fm->name = required(elem, "name", true);
    fm->has_patterns = patterns(elem, fm->patterns);
    // Outputs and inputs are grouped per fault model, never across them.
    std::unordered_map<string_ptr, OutputInfo*> outputs;
    // The two maps are indexes for the time of reading; the records belong to the lists of the
    // fault model. Those lists keep the order of first appearance, which later decides the numbers
    // of the input parameters.
    std::unordered_map<string_ptr, InputInfo*> inputs;
    // Finds or makes the record of one input value, so that all modes reading the same value share
    // it. The element is stored only when an effects model creates the record; one first met in a
    // local dynamics model has none. The parameter name stays null until all readers are known.
    auto input_of = [&](FeLibElem_ptr in, bool in_effects) {
      string_ptr value = required(in, "value");
      auto it = inputs.find(value);
      if (it != inputs.end()) return it->second;
      auto* info = new InputInfo{in_effects ? in : nullptr, nullptr, value, {}, {}};
      fm->inputs.push_back(info);
      inputs[value] = info;
      return info;
    };
    Query modes(doc, elem, "./fault_modes/fault_mode");
    for (int k = 0; k < modes.size(); ++k) {
      FeLibElem_ptr mode = modes[k];
      FeLibElem_ptr em = FeLibDoc_query_element(doc, mode, "./effects_model");
      if (em == nullptr) fail_at(mode, "has no \"effects_model\" element");
      if (get_verbose_level(opts) > 1) {
        FeLibText em_name(FeLibDoc_get_attr_value(doc, em, "name"));
        StreamMgr_print_output(m->streams, "FE: Loaded EM '%s'\n", em_name.get() != nullptr ? em_name.get() : "");
      }
      fm->fault_modes.push_back(fault_mode(mode));
      // This reference is good for the current round only, as the push_back for the next mode may
      // move the elements of the vector.
      const FaultModeInfo& info = fm->fault_modes.back();
      Query outs(doc, mode, "./effects_model/values/output");
      for (int o = 0; o < outs.size(); ++o) {
        string_ptr binds = required(outs[o], "binds", true);
        string_ptr type = required(outs[o], "type");
        string_ptr reads = required(outs[o], "reads", true);
        string_ptr writes = required(outs[o], "writes", true);
        auto it = outputs.find(binds);
        OutputInfo* out = it != outputs.end() ? it->second : nullptr;
        // The first output that overrides a value fixes its element, its type and its two
        // generated names; later modes overriding the same value only add a record. For binds
        // "a.b" the names are "a#b__#read" and "a#b__#write", dots being replaced since the names
        // are declared as plain identifiers in the fault module.
        if (out == nullptr) {
          const std::string b = FeUtils_dots_to_hashes(text_of(binds));
          out = new OutputInfo{outs[o], binds, unique(b + "__#read"), unique(b + "__#write"), type, {}};
          fm->outputs.push_back(out);
          outputs[binds] = out;
        }
        out->records.push_back(OutputRecord{info, reads, writes});
      }
      Query em_ins(doc, mode, "./effects_model/values/input");
      for (int n = 0; n < em_ins.size(); ++n) {
        string_ptr reads = required(em_ins[n], "reads", true);
        input_of(em_ins[n], true)->em_records.push_back(InputRecord{info, reads});
      }
      Query ldm_ins(doc, mode, "./local_dynamics_model/values/input");
      for (int n = 0; n < ldm_ins.size(); ++n) {
        string_ptr reads = required(ldm_ins[n], "reads", true);
        input_of(ldm_ins[n], false)->ldm_records.push_back(InputRecord{info, reads});
      }
      Query events(doc, mode, "./local_dynamics_model/events/event");
      // Every mode adds an entry, even when it has no events, and the entry takes over the query's
      // set.
      fm->event_sets.push_back(FaultModeEvents{info, events.release()});
    }
    // The parameter of the k-th input joins the names its readers give it,
    // effects models first; the number keeps inputs read under the same
    // names apart.
    unsigned k = 0;
    for (InputInfo* in : fm->inputs) {
      std::vector<string_ptr> seen;
      std::string joined;
      auto add = [&](const std::vector<InputRecord>& records) {
        for (const InputRecord& r : records) {
          // Comparing pointers is enough here, because required() returns unique strings.
          if (std::find(seen.begin(), seen.end(), r.reads) != seen.end()) continue;
          seen.push_back(r.reads);
          joined += text_of(r.reads);
        }
      };
      add(in->em_records);
      add(in->ldm_records);
      // An input read as "x" by two effects models and as "y" by a local dynamics model gets
      // "xy_#1" when it is the first input. A second input read only as "x" gets "x_#2".
      in->param = unique(FeUtils_dots_to_hashes(joined + "_#" + std::to_string(++k)));
    }
    fm->global_events = Query(doc, elem, "./global_dynamics_model/events/event").release();
    return owned.release();
  }

  // The connected "event" elements of a set, every event's name checked.
  std::vector<std::pair<FeLibElem_ptr, string_ptr>> connected_events(FeLibElemsSet_ptr set) {
    std::vector<std::pair<FeLibElem_ptr, string_ptr>> found;
    const int n = FeLibElemsSet_is_empty(set) ? 0 : FeLibElemsSet_get_len(set);
    for (int i = 0; i < n; ++i) {
      FeLibElem_ptr event = FeLibElemsSet_get_ith_element(set, i);
      // Called for its check alone: an event without a name stops the reading whether it is
      // connected or not.
      required(event, "name", true);
      FeLibText connected(FeLibDoc_get_attr_value(doc, event, "connected"));
      // Only connected events need a "binds"; a missing "connected" attribute counts as no.
      if (equals_ignoring_case(connected.get(), "yes")) found.emplace_back(event, required(event, "binds", true));
    }
    return found;
  }

  void read_connected_events() {
    // Each module once, in the order of the module list (the records of
    // different modules are independent).
    std::set<string_ptr> done;
    for (string_ptr module : Olist_range<string_ptr>(m->modules)) {
      // The module list can hold a name twice. A second round would make a second record for the
      // module and lose the first one.
      if (!done.insert(module).second) continue;
      NCinfo* nc = m->components.at(module);
      auto* ce = new CEinfo{module, {}};
      // Stored while still empty, so that it is freed if a check below throws. A module without
      // connected events keeps its empty record, and later code can therefore use at() on this map
      // for any listed module.
      m->connected[module] = ce;
      std::unordered_map<string_ptr, CEbind*> binds;
      std::map<std::pair<string_ptr, FeLibElem_ptr>, CEentry*> entries;
      // Finds or makes the entry for one bound expression and one fault model. Two modes of the
      // same model that bind the same expression share one entry with two mode events; a second
      // fault model binding it gets its own entry under the same bind.
      auto entry_of = [&](string_ptr b, FMinfo* fm) {
        // The index operator inserts a null pointer for a new key, and the reference lets the new
        // record be stored without a second lookup. The entry below works the same way.
        CEbind*& bind = binds[b];
        if (bind == nullptr) {
          bind = new CEbind{b, {}};
          ce->binds.push_back(bind);
        }
        CEentry*& entry = entries[{b, fm->elem}];
        if (entry == nullptr) {
          // Binds "a.b" gives the parameter "a#b#event". The fault model has no part in the name,
          // so entries of different models under one bind carry the same one.
          entry = new CEentry{fm->elem, unique(FeUtils_dots_to_hashes(std::string(text_of(b)) + "#event")), {}, {}};
          bind->entries.push_back(entry);
        }
        return entry;
      };
      for (FMinfo* fm : nc->fault_models) {
        for (const FaultModeEvents& set : fm->event_sets) {
          for (auto [event, b] : connected_events(set.events)) {
            entry_of(b, fm)->mode_events.push_back(CEmodeEvent{set.fm, event});
          }
        }
        for (auto [event, b] : connected_events(fm->global_events)) entry_of(b, fm)->global_events.push_back(event);
      }
    }
  }

  void read_common_causes() {
    Query causes(doc, nullptr, "/fault_extension/common_causes/cause");
    for (int i = 0; i < causes.size(); ++i) {
      // Held by a smart pointer until the cause goes into the map, since each of the checks in
      // between may throw.
      auto cc = std::make_unique<CCinfo>();
      cc->elem = causes[i];
      cc->name = required(causes[i], "name", true);
      FeLibText prob(FeLibDoc_get_attr_value(doc, causes[i], "probability"));
      cc->prob = prob.get() != nullptr ? prob.get() : "0";
      Query modules(doc, causes[i], "./cc_module");
      for (int j = 0; j < modules.size(); ++j) {
        CCmodule module{};
        module.elem = modules[j];
        module.name = required(modules[j], "name", true);
        module.has_patterns = patterns(modules[j], module.patterns);
        Query modes(doc, modules[j], "./cc_mode");
        for (int k = 0; k < modes.size(); ++k) {
          CCmode mode{};
          mode.module = module.name;
          mode.elem = modes[k];
          mode.slice = required(modes[k], "slice", true);
          mode.mode = required(modes[k], "mode", true);
          // Just the first "cc_range" of a mode is read, and both of its bounds are required.
          FeLibElem_ptr range = FeLibDoc_query_element(doc, modes[k], "./cc_range");
          if (range == nullptr) fail_at(modes[k], "has no \"cc_range\" element");
          mode.low = decimal(range, "low");
          mode.high = decimal(range, "high");
          module.modes.push_back(mode);
        }
        cc->modules.push_back(std::move(module));
      }
      // Unlike a module, a cause may not be given twice. A new name yields a null slot here; a
      // filled one means the name was already taken, and the record just read is freed by its
      // owner as the error is thrown.
      CCinfo*& slot = m->common_causes[cc->name];
      if (slot != nullptr) fail_at(causes[i], "repeats the cause name \"" + std::string(text_of(cc->name)) + "\"");
      slot = cc.release();
      Olist_append(m->causes, slot->name);
    }
  }

  // "#" may appear in the library's own names, so a generated name can
  // equal another name of the same fault module: a binds a.b and a binds
  // a#b, or a fault mode named like a generated parameter. Such a library
  // would give a module declaring one name twice.
  void check_generated_names() {
    // Goes through all records, including those replaced by a later element for the same module,
    // so a name clash there is reported too.
    for (NCinfo* nc : m->all_components) {
      CEinfo* ce = m->connected.at(nc->module);
      for (FMinfo* fm : nc->fault_models) {
        std::unordered_map<std::string, std::string> names;
        auto declare = [&](const std::string& name, const std::string& what) {
          // emplace keeps the entry that is already there, so on a clash the message can name both
          // the first use and the new one.
          auto [it, fresh] = names.emplace(name, what);
          if (!fresh) {
            fail_at(fm->elem,
                    "makes the name \"" + name + "\" twice in its fault module (" + it->second + " and " + what + ")");
          }
        };
        // These names are in every fault module, so a fault mode called "event", for example, is
        // refused.
        declare("mode", "the mode variable");
        declare("event", "the event variable");
        declare("NoEvent", "the no-event define");
        for (const FaultModeInfo& mode : fm->fault_modes) {
          // Repeated fault modes are found here as well: nothing rejects them while reading, but
          // the second "stuck" in one fault model declares the same instance name again.
          const std::string name = text_of(mode.name);
          declare(name, "the instance of fault mode " + name);
          declare("mode_is_" + name, "the predicate of fault mode " + name);
          declare("cando_" + name + "#FAULT", "the condition of fault mode " + name);
        }
        for (OutputInfo* out : fm->outputs) {
          const std::string binds = text_of(out->binds);
          declare(text_of(out->read), "the nominal value of " + binds);
          declare(text_of(out->write), "the faulty value of " + binds);
          // Only a value without a dot gets this further name: "out" adds "out_#fault", while
          // "a.b" adds nothing.
          if (binds.find('.') == std::string::npos) declare(binds + "_#fault", "the value under faults of " + binds);
        }
        for (InputInfo* in : fm->inputs) declare(text_of(in->param), "the input " + std::string(text_of(in->value)));
        for (CEbind* b : ce->binds) {
          for (CEentry* e : b->entries) {
            // Each fault model has a module of its own, and the parameter name is the same for all
            // models under a bind. Counting the other models' entries would report a clash that
            // never occurs in one module.
            if (e->fault_model == fm->elem)
              declare(text_of(e->param), "the connected event " + std::string(text_of(b->binds)));
          }
        }
        const int n = FeLibElemsSet_is_empty(fm->global_events) ? 0 : FeLibElemsSet_get_len(fm->global_events);
        for (int i = 0; i < n; ++i) {
          FeLibText name(FeLibDoc_get_attr_value(doc, FeLibElemsSet_get_ith_element(fm->global_events, i), "name"));
          declare(name.get(), "the global event " + std::string(name.get()));
        }
        for (const FaultModeInfo& mode : fm->fault_modes) check_mode_names(fm, mode);
      }
    }
  }

  // The module of one fault mode: its parameters (the two states, the
  // nominal values it reads, the outputs it overrides read and written, its
  // events and the no-event one), its defines and its effects instance. An
  // effect that reads what it writes, say, would declare one parameter
  // twice.
  void check_mode_names(FMinfo* fm, const FaultModeInfo& mode) {
    // A fresh set of names, as the module of a fault mode is a scope of its own: a name used in
    // the enclosing fault module may appear here again.
    std::unordered_map<std::string, std::string> names;
    auto declare = [&](const std::string& name, const std::string& what) {
      auto [it, fresh] = names.emplace(name, what);
      if (!fresh) {
        fail_at(mode.elem, "makes the name \"" + name + "\" twice in the module of its fault mode (" + it->second +
                               " and " + what + ")");
      }
    };
    const std::string mode_name = text_of(mode.name);
    declare("is_nominal", "the nominal state");
    declare("is_fault", "the fault state");
    declare(mode_name + "EM", "the instance of its effects model");
    declare("NoEvent", "the no-event define");
    declare("ev_#NoEvent", "the no-event parameter");
    for (InputInfo* in : fm->inputs) {
      // The effects model's readers, or else the local dynamics' ones.
      bool any = false;
      for (const InputRecord& r : in->em_records) {
        // Modes are told apart by their element, which is unique in the document.
        if (r.fm.elem != mode.elem) continue;
        any = true;
        declare(text_of(r.reads), "the value read from input " + std::string(text_of(in->value)));
      }
      // An input read by both models of the mode under one name would otherwise be counted twice
      // and refused. Two "input" elements of one effects model with the same "reads" do clash.
      if (any) continue;
      for (const InputRecord& r : in->ldm_records) {
        if (r.fm.elem == mode.elem) {
          declare(text_of(r.reads), "the value read from input " + std::string(text_of(in->value)));
        }
      }
    }
    for (OutputInfo* out : fm->outputs) {
      for (const OutputRecord& r : out->records) {
        if (r.fm.elem != mode.elem) continue;
        const std::string binds = text_of(out->binds);
        declare(text_of(r.reads), "the nominal value of " + binds + " it reads");
        declare(text_of(r.writes), "the faulty value of " + binds + " it writes");
        // One record per output is enough: the mode's first one gives the names for this value.
        break;
      }
    }
    for (const FaultModeEvents& set : fm->event_sets) {
      if (set.fm.elem != mode.elem) continue;
      const int n = FeLibElemsSet_is_empty(set.events) ? 0 : FeLibElemsSet_get_len(set.events);
      for (int i = 0; i < n; ++i) {
        FeLibText name(FeLibDoc_get_attr_value(doc, FeLibElemsSet_get_ith_element(set.events, i), "name"));
        const std::string event = name.str();
        // An event takes two names, its own and the one with an underscore in front. Events "e"
        // and "_e" in one mode therefore clash, since the parameter of the first is "_e".
        declare(event, "the event " + event);
        declare("_" + event, "the parameter of the event " + event);
      }
    }
    // Transitions are not kept in the maps, so they are queried again here. The generated names
    // count from 0 and the message from 1: the second transition makes "trans_trig_guard_#1" and
    // is reported as transition 2.
    Query transitions(doc, mode.elem, "./local_dynamics_model/transitions/transition");
    for (int i = 0; i < transitions.size(); ++i) {
      declare("trans_trig_guard_#" + std::to_string(i), "the guard of its transition " + std::to_string(i + 1));
    }
  }
};

}  // namespace

// Takes over the document whether it succeeds or not. The string manager and the streams are only
// borrowed and must live as long as the maps.
FeMaps_ptr FeMaps_create(FeLibDoc_ptr doc, UStringMgr_ptr strings, StreamMgr_ptr streams, OptsHandler_ptr opts) {
  auto* self = new FeMaps_TAG{streams, strings, doc, Olist_create(), {}, {}, Olist_create(), {}, {}, {}};
  try {
    Reader(self, opts).read();
  } catch (const FeLibError& e) {
    // The library's file heads the message when the document knows it.
    const char* file = doc != nullptr && doc->URL != nullptr ? reinterpret_cast<const char*>(doc->URL) : nullptr;
    if (file != nullptr) {
      StreamMgr_print_error(streams, "Fault library error: file %s: %s\n", file, e.what());
    } else {
      StreamMgr_print_error(streams, "Fault library error: %s\n", e.what());
    }
    // This frees the document too, so after a null result the caller must neither use nor destroy
    // it. The message is printed first because the file name is part of the document.
    FeMaps_destroy(self);
    return nullptr;
  }
  return self;
}

// Accepts null and maps that were only partly filled, which the failure path of FeMaps_create
// needs.
void FeMaps_destroy(FeMaps_ptr self) {
  if (self == nullptr) return;
  for (NCinfo* nc : self->all_components) free_component(nc);
  for (auto& [name, ce] : self->connected) free_connected(ce);
  for (auto& [name, cc] : self->common_causes) delete cc;
  Olist_destroy(self->modules);
  Olist_destroy(self->causes);
  // The document has to go after the components: their event sets refer to its nodes, and libxml2
  // looks at the nodes of a set while freeing it.
  FeLibDoc_destroy(self->doc);
  delete self;
}

// The name is made unique first, since the map is keyed by pointer. Null means that the library
// does not extend this module.
NCinfo* FeMaps_get_nc_info(FeMaps_ptr self, const char* module) {
  auto it = self->components.find(UStringMgr_find_string(self->strings, module));
  return it != self->components.end() ? it->second : nullptr;
}

CEinfo* FeMaps_get_ce_info(FeMaps_ptr self, const char* module) {
  auto it = self->connected.find(UStringMgr_find_string(self->strings, module));
  return it != self->connected.end() ? it->second : nullptr;
}

CCinfo* FeMaps_get_cc_info(FeMaps_ptr self, const char* cause) {
  auto it = self->common_causes.find(UStringMgr_find_string(self->strings, cause));
  return it != self->common_causes.end() ? it->second : nullptr;
}

// The first fault model with the name is returned, or null. nc must not be null, so a failed
// FeMaps_get_nc_info has to be handled before this call.
FMinfo* FeMaps_get_FM_info(FeMaps_ptr self, NCinfo* nc, const char* fault_model) {
  string_ptr name = UStringMgr_find_string(self->strings, fault_model);
  for (FMinfo* fm : nc->fault_models) {
    if (fm->name == name) return fm;
  }
  return nullptr;
}

// The mode name must come from the string manager of the maps: pointers are compared, and an equal
// text from elsewhere would not be found. The result points into the fault model's own list and
// lives as long as that does.
FaultModeInfo* FMinfo_get_fm_info(FMinfo* fm, string_ptr mode) {
  for (FaultModeInfo& info : fm->fault_modes) {
    if (info.name == mode) return &info;
  }
  return nullptr;
}

// The list stays owned by the maps and may name a module more than once; the list of causes below
// has no repeats.
Olist_ptr FeMaps_get_ncs(FeMaps_ptr self) { return self->modules; }
Olist_ptr FeMaps_get_ccs(FeMaps_ptr self) { return self->causes; }
FeLibDoc_ptr FeMaps_get_doc(FeMaps_ptr self) { return self->doc; }
UStringMgr_ptr FeMaps_get_ustring_mgr(FeMaps_ptr self) { return self->strings; }

// ---- The listing -------------------------------------------------------------

namespace {

class Printer {
 public:
  Printer(FeMaps_ptr maps, StreamMgr_ptr streams) : m(maps), out(streams) {}

  // Follows the module list, so a module extended twice is printed twice, both times from its last
  // element.
  void print() {
    const char* dashes = "------------------------------------------\n";
    for (string_ptr module : Olist_range<string_ptr>(m->modules)) {
      NCinfo* nc = m->components.at(module);
      StreamMgr_print_output(out, "NC: %s\n", text_of(module));
      for (FMinfo* fm : nc->fault_models) fault_model(fm);
      StreamMgr_print_output(out, "%s", dashes);
      connected(m->connected.at(module));
    }
    StreamMgr_print_output(out, "%s", dashes);
    StreamMgr_print_output(out, "Common Causes\n");
    for (string_ptr e : Olist_range<string_ptr>(m->causes)) {
      cause(m->common_causes.at(e));
    }
  }

 private:
  FeMaps_ptr m;
  StreamMgr_ptr out;

  // The "name" of the first element at path below elem.
  std::string name_below(FeLibElem_ptr elem, const char* path) {
    // A missing element and an element without a name both end in "(none)", because the attribute
    // reader answers null for a null element.
    FeLibText name(FeLibDoc_get_attr_value(m->doc, FeLibDoc_query_element(m->doc, elem, path), "name"));
    return name.get() != nullptr ? name.get() : "(none)";
  }

  void attributes(FeLibElem_ptr elem) {
    for (FeLibAttr_ptr a = FeLibElem_get_attrs(elem); a != nullptr; a = a->next) {
      FeLibText value(FeLibDoc_get_attr_value(m->doc, elem, reinterpret_cast<const char*>(a->name)));
      StreamMgr_print_output(out, "%s=%s ", reinterpret_cast<const char*>(a->name),
                             value.get() != nullptr ? value.get() : "");
    }
    StreamMgr_print_output(out, "\n");
  }

  void events(FeLibElemsSet_ptr set, const char* head) {
    const int n = FeLibElemsSet_is_empty(set) ? 0 : FeLibElemsSet_get_len(set);
    for (int i = 0; i < n; ++i) {
      StreamMgr_print_output(out, "%s", head);
      attributes(FeLibElemsSet_get_ith_element(set, i));
    }
  }

  // The fault modes reading one input, through the model of kind at path.
  void readers(const std::vector<InputRecord>& records, const char* kind, const char* path) {
    // Serves both kinds of model: the records give the mode and the name it reads, and path leads
    // from the mode's element to the model whose name is printed.
    for (const InputRecord& r : records) {
      StreamMgr_print_output(out, "      fm name: %s\n", text_of(r.fm.name));
      StreamMgr_print_output(out, "      fm (%s) name: %s\n", kind, name_below(r.fm.elem, path).c_str());
      StreamMgr_print_output(out, "      fm (%s) read: %s\n", kind, text_of(r.reads));
      StreamMgr_print_output(out, "\n");
    }
  }

  void fault_model(FMinfo* fm) {
    StreamMgr_print_output(out, "  FM: %s\n", text_of(fm->name));
    StreamMgr_print_output(out, "    Instances: ");
    if (!fm->has_patterns) StreamMgr_print_output(out, "NULL ('*')");
    for (const std::string& p : fm->patterns) StreamMgr_print_output(out, "%s ", p.c_str());
    StreamMgr_print_output(out, "\n    Modes: ");
    for (const FaultModeInfo& mode : fm->fault_modes) {
      StreamMgr_print_output(out, "\n      name: %s\n", text_of(mode.name));
      StreamMgr_print_output(out, "      prob: %s\n", mode.prob);
      StreamMgr_print_output(out, "      is_latent: %d\n", mode.latent.is_latent);
      // Null here means that the mode has no "latent" element; one without a probability prints 0.
      StreamMgr_print_output(out, "      latent_prob: %s\n", mode.latent.prob != nullptr ? mode.latent.prob : "(none)");
    }
    StreamMgr_print_output(out, "\n");
    for (OutputInfo* o : fm->outputs) {
      StreamMgr_print_output(out, "    asf NC name: %s\n", text_of(o->binds));
      StreamMgr_print_output(out, "    asf FM's input: %s\n", text_of(o->read));
      StreamMgr_print_output(out, "    asf FM's ov name: %s\n", text_of(o->write));
      StreamMgr_print_output(out, "    asf FM's ov type: %s\n", text_of(o->type));
      for (const OutputRecord& r : o->records) {
        StreamMgr_print_output(out, "      fm name: %s\n", text_of(r.fm.name));
        StreamMgr_print_output(out, "      fm (EM) name: %s\n", name_below(r.fm.elem, "./effects_model").c_str());
        StreamMgr_print_output(out, "      fm out read: %s\n", text_of(r.reads));
        StreamMgr_print_output(out, "      fm out write: %s\n", text_of(r.writes));
        StreamMgr_print_output(out, "\n");
      }
    }
    for (InputInfo* in : fm->inputs) {
      StreamMgr_print_output(out, "    input in FM: %s\n", text_of(in->param));
      StreamMgr_print_output(out, "    value in NC: %s\n", text_of(in->value));
      readers(in->em_records, "EM", "./effects_model");
      readers(in->ldm_records, "LDM", "./local_dynamics_model");
    }
    for (const FaultModeEvents& set : fm->event_sets) {
      StreamMgr_print_output(out, "    fm events in: %s\n", text_of(set.fm.name));
      StreamMgr_print_output(out, "    fm (LDM) events in: %s\n",
                             name_below(set.fm.elem, "./local_dynamics_model").c_str());
      events(set.events, "      fm (LDM) event: ");
    }
    StreamMgr_print_output(out, "\n    FM GDM events\n");
    events(fm->global_events, "      GDM event: ");
  }

  void connected(CEinfo* ce) {
    StreamMgr_print_output(out, "NC: %s\n", text_of(ce->module));
    for (CEbind* b : ce->binds) {
      StreamMgr_print_output(out, "  ce: %s\n", text_of(b->binds));
      for (CEentry* e : b->entries) {
        // The entry holds only the element of its fault model, so the name is read from the
        // document.
        FeLibText fm_name(FeLibDoc_get_attr_value(m->doc, e->fault_model, "name"));
        StreamMgr_print_output(out, "    FM: %s\n", fm_name.get() != nullptr ? fm_name.get() : "");
        StreamMgr_print_output(out, "    input: %s\n", text_of(e->param));
        for (const CEmodeEvent& r : e->mode_events) {
          StreamMgr_print_output(out, "      fm: %s\n", text_of(r.fm.name));
          StreamMgr_print_output(out, "      fm (LDM): %s\n", name_below(r.fm.elem, "./local_dynamics_model").c_str());
          StreamMgr_print_output(out, "      LDM event: ");
          attributes(r.event);
        }
        for (FeLibElem_ptr g : e->global_events) {
          StreamMgr_print_output(out, "      GDM event: ");
          attributes(g);
        }
      }
    }
  }

  void cause(CCinfo* cc) {
    StreamMgr_print_output(out, "  CC name: '%s'\n", text_of(cc->name));
    StreamMgr_print_output(out, "  CC modules:\n");
    for (const CCmodule& module : cc->modules) {
      StreamMgr_print_output(out, "    Module name: '%s'\n", text_of(module.name));
      if (module.has_patterns) {
        StreamMgr_print_output(out, "    Module instances (%d):\n", static_cast<int>(module.patterns.size()));
        for (const std::string& p : module.patterns) StreamMgr_print_output(out, "       %s\n", p.c_str());
      } else {
        StreamMgr_print_output(out, "    Module instances: all\n");
      }
      StreamMgr_print_output(out, "    Module modes (%d):\n", static_cast<int>(module.modes.size()));
      for (const CCmode& mode : module.modes) {
        StreamMgr_print_output(out, "       Module name: '%s'\n", text_of(mode.module));
        StreamMgr_print_output(out, "       Mode slice: '%s'\n", text_of(mode.slice));
        StreamMgr_print_output(out, "       Mode name: '%s'\n", text_of(mode.mode));
        StreamMgr_print_output(out, "       Mode bound: %d .. %d\n", mode.low, mode.high);
      }
    }
  }
};

}  // namespace

// Needs maps that FeMaps_create returned: the listing looks up modules and causes with at(), which
// relies on a finished reading.
void FeMaps_print(FeMaps_ptr self, StreamMgr_ptr streams) { Printer(self, streams).print(); }
