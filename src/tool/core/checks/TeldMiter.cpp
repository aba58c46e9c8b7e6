// The concrete miter: every leaf wrapped in a container holding a copy that
// may fail and one that may not, composite components given a reference
// copy of their ports and connections, and a top component that feeds both
// copies the same inputs and tells for each output whether they agree. The
// modular abstraction: each leaf implementation composed with a failing
// copy and projected onto agreement predicates by quantifier elimination.
#include "tool/core/checks/TeldMiter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/dd/dd.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/qe/structural/QeStructural.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/checks/TeldEnvUtils.h"
#include "tool/core/checks/TeldImplementation.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldOutputs.h"
#include "kit/InputFile.h"

namespace {

constexpr const char* kRed = "RED_module";
constexpr const char* kRef = "REF_module";
constexpr const char* kPlaceholder = "__CIL__";

struct Miter {
  MarvoEnv_ptr env;
  TeldSpec_ptr spec;  // the copy the miter is built on
  hash_ptr map;       // component name -> implementation file (unique string)
  // Component type -> first instance name under which it was processed.
  std::map<node_ptr, node_ptr> visited;
  // Component type -> variables of its implementation, relative to it.
  std::map<node_ptr, std::vector<std::string>> lists;
  // The variables of the type processed last.
  std::vector<std::string> current;
  // Where the miter's own files are staged until they all are written.
  teld::OutputBatch* batch = nullptr;
  // The generated implementations made in place, removed if the command
  // fails.
  std::vector<std::string> made = {};
  // The lines telling what was generated, printed once it is in place.
  std::vector<std::string> told = {};
};

NodeMgr_ptr miter_nodes(MarvoEnv_ptr env) { return node_env_node_mgr(env); }

node_ptr miter_normal(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

node_ptr miter_atom(MarvoEnv_ptr env, const std::string& text) {
  auto* strings = MarvoEnv_get_string_mgr(env);
  return NodeMgr_find_node(miter_nodes(env), ATOM,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text.c_str())), Nil);
}

node_ptr miter_dot(MarvoEnv_ptr env, node_ptr context, node_ptr name) {
  return NodeMgr_find_node(miter_nodes(env), DOT, context, name);
}

// An atom's name with a suffix.
node_ptr miter_suffixed(MarvoEnv_ptr env, node_ptr atom, const char* suffix) {
  return miter_atom(env, TeldNode_sprint(env, atom).append(suffix));
}

// A component's local symbols: its own ports and parameters, no dotted
// names, no constants.
bool miter_is_symbol_local(node_ptr e) {
  if (e == Nil) return true;
  switch (node_get_type(e)) {
    case TRUE:
    case FALSE:
      return false;
    case DOT:
      // A resolved name of the component itself has no context.
      return car(e) == Nil && miter_is_symbol_local(cdr(e));
    case ATOM:
    case NUMBER:
      return true;
    default:
      return miter_is_symbol_local(car(e)) && miter_is_symbol_local(cdr(e));
  }
}

// The symbols of the component's interface of the given kinds, collected
// before anything is declared beside them.
std::vector<node_ptr> miter_interface_symbols(TeldComponent_ptr comp, unsigned kinds) {
  std::vector<node_ptr> symbols;
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(comp, TELD_ITER_INTERFACE, kinds);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
    node_ptr sym = TeldCompSymbIter_element(it);
    if (TeldComponent_is_stutter_var(comp, sym) || TeldComponent_is_symbol_array_var_element(comp, sym)) continue;
    symbols.push_back(sym);
  }
  TeldCompSymbIter_destroy(it);
  return symbols;
}

std::vector<node_ptr> miter_own_ports(TeldComponent_ptr comp) {
  std::vector<node_ptr> ports;
  for (node_ptr p : miter_interface_symbols(comp, TELD_ITER_INPUTS | TELD_ITER_OUTPUTS)) {
    if (miter_is_symbol_local(p)) ports.push_back(p);
  }
  return ports;
}

node_ptr miter_port_type(TeldComponent_ptr comp, node_ptr sym) {
  node_ptr type = TeldComponent_get_var_type(comp, sym);
  return type != Nil ? type : TeldComponent_get_symbol_node_type(comp, sym);
}

// Declares an interface port of the component and records its direction.
void miter_add_port(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr name, int direction, node_ptr type) {
  NodeMgr_ptr nodes = miter_nodes(env);
  node_ptr port = NodeMgr_new_node(nodes, TELD_PORT, name, type);
  node_ptr decl = NodeMgr_new_node(nodes, TELD_IO_PORT, NODE_FROM_INT(direction), port);
  TeldComponent_declare_symbol(comp, port);
  TeldComponent_declare_interface_var(comp, decl);
}

void miter_connect(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr target, node_ptr source) {
  TeldComponent_add_connection(comp, NodeMgr_new_node(miter_nodes(env), TELD_CONNECTION, target, source));
}

void miter_add_sub(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr instance, node_ptr type) {
  TeldComponent_declare_sub(comp, NodeMgr_new_node(miter_nodes(env), TELD_SUB, instance, type));
}

// Numbers and the truth constants: leaves no copy renames.
bool miter_is_constant_leaf(node_ptr e) {
  switch (node_get_type(e)) {
    case NUMBER:
    case TRUE:
    case FALSE:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case BIT:
      return true;
    default:
      return false;
  }
}

// The expression read on the reference copy: x becomes x_REF, a.b becomes
// a.b_REF; constants and operators stay.
node_ptr miter_extended(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr e) {
  if (e == Nil) return Nil;
  switch (node_get_type(e)) {
    case ATOM: {
      SymbTable_ptr st = TeldComponent_get_symb_table(comp);
      if (SymbTable_is_symbol_constant(st, miter_normal(env, e))) return e;
      return miter_suffixed(env, e, "_REF");
    }
    case DOT:
      return miter_dot(env, car(e), miter_suffixed(env, cdr(e), "_REF"));
    default:
      if (miter_is_constant_leaf(e)) return e;
      return NodeMgr_new_node(miter_nodes(env), node_get_type(e), miter_extended(env, comp, car(e)),
                              miter_extended(env, comp, cdr(e)));
  }
}

// The environment an implementation file is read in, so that reading it
// leaves the command's model alone.
class MiterImplEnv {
 public:
  explicit MiterImplEnv(MarvoEnv_ptr first) : env_(TeldEnvUtils_create_and_setup_env_for_impl(first)) {
    held_ = TeldEnvUtils_enter_env_for_impl(env_);
  }
  ~MiterImplEnv() {
    TeldEnvUtils_leave_env_for_impl(held_);
    TeldEnvUtils_destroy_env_for_impl(env_);
  }
  MiterImplEnv(const MiterImplEnv&) = delete;
  MiterImplEnv& operator=(const MiterImplEnv&) = delete;
  MarvoEnv_ptr get() const { return env_; }

 private:
  MarvoEnv_ptr env_;
  void* held_ = nullptr;
};

// Runs body on the flattened model of file (and its scalar FSM when asked
// for, else null), read in an environment of its own so that the command's
// model is left alone; a report fails the command.
template <typename Body>
void miter_with_model(MarvoEnv_ptr env, const char* file, bool scalar, Body body) {
  bool done = false;
  {
    MiterImplEnv impl(env);
    MarvoEnv_ptr second = impl.get();
    done = ErrorMgr_protect(MarvoEnv_get_error_mgr(second), [&] {
      if (TeldImplementation_compile_flatten_duz_model(second, file) != 0 ||
          (scalar && Compile_create_flat_model(second) != 0)) {
        ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(second), 1);
      }
      body(second, scalar ? TeldImplementation_get_sexp_fsm(second) : nullptr);
    });
  }
  if (!done) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

// The variables of an implementation file: each variable of main below an
// instance, named by what follows its first ".", in symbol-table order.
std::vector<std::string> miter_varlist(MarvoEnv_ptr env, const char* file, const std::string& context) {
  std::vector<std::string> vars;
  miter_with_model(env, file, false, [&](MarvoEnv_ptr second, SexpFsm_ptr) {
    auto st = MarvoEnv_get_symb_table(second);
    SymbTableIter iter;
    for (SymbTable_gen_iter(st, &iter, STT_VAR); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
      const std::string name = TeldNode_sprint(second, SymbTable_iter_get_symbol(st, &iter));
      const std::size_t dot = name.find('.');
      if (dot == std::string::npos) continue;
      std::string var = name.substr(dot + 1);
      vars.push_back(context.empty() ? var : std::string(context).append(".").append(var));
    }
  });
  return vars;
}

const char* miter_impl_file(Miter& m, node_ptr component) {
  auto file = static_cast<string_ptr>(find_assoc(m.map, component));
  return file != nullptr ? UStringMgr_get_string_text(file) : nullptr;
}

void miter_set_impl_file(Miter& m, node_ptr component, const std::string& file) {
  auto* strings = MarvoEnv_get_string_mgr(m.env);
  insert_assoc(m.map, component, UStringMgr_find_string(strings, file.c_str()));
}

// The directory of a path up to and including its last "/", else empty.
std::string miter_directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The leaf's container: its ports twice, a copy that may fail and one that
// may not, each copy fed by its own ports.
TeldComponent_ptr miter_leaf(Miter& m, TeldComponent_ptr leaf) {
  MarvoEnv_ptr env = m.env;
  node_ptr leaf_name = TeldComponent_get_name(leaf);
  node_ptr container_name = miter_normal(env, miter_suffixed(env, leaf_name, "_CONTAINER"));
  TeldComponent_ptr container = TeldSpec_get_component(m.spec, container_name);
  if (container == nullptr) {
    container = TeldComponent_create(env);
    TeldComponent_set_name(container, container_name);
    TeldSpec_add_component(m.spec, container);
  }
  node_ptr red = miter_atom(env, kRed);
  node_ptr ref = miter_atom(env, kRef);
  for (node_ptr x : miter_interface_symbols(leaf, TELD_ITER_INPUTS | TELD_ITER_OUTPUTS)) {
    const int direction = TeldComponent_get_var_direction(leaf, x);
    node_ptr type = miter_port_type(leaf, x);
    node_ptr x_ref = miter_suffixed(env, x, "_REF");
    miter_add_port(env, container, x, direction, type);
    miter_add_port(env, container, x_ref, direction, type);
    if (direction == TELD_DIRECTION_INPUT) {
      miter_connect(env, container, miter_dot(env, red, x), x);
      miter_connect(env, container, miter_dot(env, ref, x), x_ref);
    } else {
      miter_connect(env, container, x, miter_dot(env, red, x));
      miter_connect(env, container, x_ref, miter_dot(env, ref, x));
    }
  }
  miter_add_sub(env, container, red, leaf_name);
  miter_add_sub(env, container, ref, leaf_name);
  NodeMgr_ptr nodes = miter_nodes(env);
  for (node_ptr p : miter_interface_symbols(leaf, TELD_ITER_PARAMETERS)) {
    const std::string name = TeldNode_sprint(env, p);
    if (name == "can_fail") {
      miter_connect(env, container, miter_dot(env, red, p), NodeMgr_find_node(nodes, TRUE, Nil, Nil));
      miter_connect(env, container, miter_dot(env, ref, p), NodeMgr_find_node(nodes, FALSE, Nil, Nil));
    } else if (name == "nominal_behavior") {
      // Both copies share the one nominal behaviour of the container.
      TeldComponent_declare_interface_var(container,
                                          NodeMgr_new_node(nodes, TELD_PARAMETER, p, miter_port_type(leaf, p)));
      miter_connect(env, container, miter_dot(env, red, p), p);
      miter_connect(env, container, miter_dot(env, ref, p), p);
    }
  }
  const char* source = miter_impl_file(m, leaf_name);
  if (source != nullptr) {
    const std::string component = TeldNode_sprint(env, leaf_name);
    const std::string target = miter_directory(source).append("tmp_modules/").append(component).append("_con.duz");
    TeldMiter_create_implementation_file(env, component.c_str(), source, target.c_str());
    m.made.push_back(target);
    miter_set_impl_file(m, leaf_name, target);
    m.lists[leaf_name] = miter_varlist(env, target.c_str(), kRed);
    m.current = m.lists[leaf_name];
  }
  return container;
}

// A container has none of its leaf's contracts: refinements by contracts
// of wrapped instances would leave a specification that cannot be read
// back, so they go; a contract left with no refinement is no more refined.
void miter_drop_wrapped_refinements(MarvoEnv_ptr env, TeldComponent_ptr comp, const std::set<std::string>& wrapped) {
  if (wrapped.empty()) return;
  Olist_ptr contracts = TeldComponent_get_contract_list(comp);
  for (TeldContract_ptr contract : Olist_range<TeldContract_ptr>(contracts)) {
    Set_t members = TeldComponent_get_contract_refinement(comp, contract);
    if (members == nullptr) continue;
    Set_t kept = Set_MakeEmpty();
    bool dropped = false;
    for (Set_Iterator_t s = Set_GetFirstIter(members); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
      auto member = static_cast<node_ptr>(Set_GetMember(members, s));
      if (node_get_type(member) == DOT && car(member) != Nil && wrapped.count(TeldNode_sprint(env, car(member))) != 0) {
        dropped = true;
      } else {
        kept = Set_AddMember(kept, member);
      }
    }
    if (!dropped) {
      Set_ReleaseSet(kept);
    } else if (Set_IsEmpty(kept)) {
      Set_ReleaseSet(kept);
      Set_ReleaseSet(static_cast<Set_t>(
          remove_assoc(TeldComponent_get_refine_assoc(comp), miter_normal(env, TeldContract_get_id(contract)))));
    } else {
      TeldComponent_update_refinedby(comp, TeldContract_get_id(contract), kept);
    }
  }
}

// Transforms the component instantiated as instance; returns what the
// parent instantiates, or null for a type already processed.
TeldComponent_ptr miter_component(Miter& m, TeldComponent_ptr comp, node_ptr instance, bool top) {
  MarvoEnv_ptr env = m.env;
  node_ptr name = TeldComponent_get_name(comp);
  if (m.visited.count(name) != 0) {
    auto known = m.lists.find(name);
    if (known != m.lists.end()) m.current = known->second;
    return nullptr;
  }
  m.visited[name] = instance;
  if (TeldComponent_is_leaf(comp)) return miter_leaf(m, comp);

  for (node_ptr x : miter_own_ports(comp)) {
    miter_add_port(env, comp, miter_suffixed(env, x, "_REF"), TeldComponent_get_var_direction(comp, x),
                   miter_port_type(comp, x));
  }
  std::vector<std::pair<node_ptr, node_ptr>> connections;
  Olist_ptr list = TeldComponent_get_connection_list(comp);
  for (node_ptr c : Olist_range<node_ptr>(list)) {
    connections.emplace_back(car(c), cdr(c));
  }
  for (const auto& [target, source] : connections) {
    miter_connect(env, comp, miter_extended(env, comp, target), miter_extended(env, comp, source));
  }

  std::vector<std::pair<node_ptr, node_ptr>> subs;
  Olist_ptr sub_list = TeldComponent_get_sub_list(comp);
  for (node_ptr sub : Olist_range<node_ptr>(sub_list)) {
    subs.emplace_back(car(sub), cdr(sub));
  }
  std::vector<std::string> vars;
  std::set<std::string> wrapped;
  const std::string prefix = top ? TeldNode_sprint(env, instance).append(".") : std::string();
  for (const auto& [j, type_name] : subs) {
    TeldComponent_ptr type = TeldSpec_get_component(m.spec, miter_normal(env, type_name));
    if (type == nullptr) continue;
    TeldComponent_remove_sub(comp, j);
    m.current.clear();
    TeldComponent_ptr result = miter_component(m, type, j, false);
    node_ptr used = type_name;
    const std::string j_text = TeldNode_sprint(env, j);
    if (result != nullptr) {
      used = TeldComponent_get_name(result);
      if (result != type) wrapped.insert(j_text);
    } else {
      TeldComponent_ptr container =
          TeldSpec_get_component(m.spec, miter_normal(env, miter_suffixed(env, type_name, "_CONTAINER")));
      if (container != nullptr) {
        used = TeldComponent_get_name(container);
        wrapped.insert(j_text);
      }
    }
    miter_add_sub(env, comp, j, used);
    for (const std::string& v : m.current) vars.push_back(std::string(prefix).append(j_text).append(".").append(v));
  }
  miter_drop_wrapped_refinements(env, comp, wrapped);
  m.lists[name] = vars;
  m.current = std::move(vars);
  return comp;
}

// Stages one of the miter's files (an existing file, a link or a file of
// the command is refused, which fails the command).
void miter_stage_file(Miter& m, const std::string& path, const std::string& text) {
  teld::OutputOpen why;
  std::FILE* f = TeldOutputs_open_in(m.env, *m.batch, path.c_str(), teld::OutputMode::kNew, &why);
  if (f == nullptr) Teld_warning_or_error_message(m.env, false, "%s", TeldOutputs_refusal(path.c_str(), why).c_str());
  std::fwrite(text.data(), 1, text.size(), f);
}

// Writes a new file in one go (an existing file, a link or a file of the
// command is kept); false when it cannot be written.
bool miter_write_file(MarvoEnv_ptr env, const std::string& path, const std::string& text) {
  teld::OutputOpen why;
  std::FILE* f = TeldOutputs_open(env, path.c_str(), teld::OutputMode::kNew, &why);
  if (f == nullptr) {
    Teld_warning_or_error_message(env, false, "\nERROR: File \"%s\" could not be written: %s\n", path.c_str(),
                                  why.error.c_str());
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

void miter_write_fault_library(Miter& m, const std::string& path) {
  std::string text = "<?xml version=\"1.0\" ?>\n<vestrel>\n<fmlist>\n";
  for (const std::string& v : m.current) {
    if (v.find("hist_") == std::string::npos) continue;
    text.append("<fm name=\"\" nominal_value=\"FALSE\" probability=\"1E-7\" history=\"").append(v).append("\"/>\n");
  }
  text.append("</fmlist>\n</vestrel>\n");
  miter_stage_file(m, path, text);
  m.told.push_back("Fault XML file " + path + " has been generated.\n");
}

// The new mapping file: the mapping file's name up to its first ".", the
// suffix and ".txt"; one line per entry.
std::string miter_write_map_file(Miter& m, const char* map_file, const char* suffix) {
  std::string path = map_file;
  const std::size_t dot = path.find('.');
  if (dot != std::string::npos) path.erase(dot);
  path.append(suffix).append(".txt");
  struct Lines {
    Miter* m;
    std::string text;
  } lines{&m, {}};
  assoc_foreach(
      m.map,
      [](void* key, void* value, void* arg) -> assoc_retval {
        auto* out = static_cast<Lines*>(arg);
        out->text.append(TeldNode_sprint(out->m->env, static_cast<node_ptr>(key)))
            .append(" ")
            .append(UStringMgr_get_string_text(static_cast<string_ptr>(value)))
            .append("\n");
        return ASSOC_CONTINUE;
      },
      &lines);
  miter_stage_file(m, path, lines.text);
  return path;
}

// ---- The modular abstraction ----------------------------------------------------------

// A flat model as the miter writes it: declarations and section conjuncts
// printed, in symbol-table order.
struct MiterFlatModel {
  std::vector<std::pair<std::string, std::string>> state;      // name, type
  std::vector<std::pair<std::string, std::string>> input;      // name, type
  std::vector<std::pair<std::string, std::string>> frozen;     // name, type
  std::vector<std::pair<std::string, std::string>> functions;  // name, type
  std::vector<std::pair<std::string, std::string>> params;     // name, actual parameter
  std::vector<std::pair<std::string, std::string>> defines;    // name, body
  std::vector<std::string> preds;                              // the agreement predicates, inputs first
  std::vector<std::string> mirrors;                            // the history variables of the failing copy
  // The conjuncts of the sections, printed; true marks an assignment.
  std::vector<std::pair<bool, std::string>> init, invar, trans;
};

// The conjuncts of the top-level conjunction tree of e, left to right.
void miter_andlist(node_ptr e, std::vector<node_ptr>& out) {
  if (e == Nil) return;
  if (node_get_type(e) == AND) {
    miter_andlist(car(e), out);
    miter_andlist(cdr(e), out);
    return;
  }
  if (node_get_type(e) == TRUE) return;
  out.push_back(e);
}

// Appends the printed conjuncts of e to out.
void miter_conjuncts(MarvoEnv_ptr env, node_ptr e, std::vector<std::pair<bool, std::string>>& out) {
  std::vector<node_ptr> conjuncts;
  miter_andlist(e, conjuncts);
  for (node_ptr c : conjuncts) out.emplace_back(node_get_type(c) == EQDEF, TeldNode_sprint(env, c));
}

// The flattened name context.name: the context goes in front of the
// outermost part of the name.
node_ptr miter_concat(MarvoEnv_ptr env, node_ptr context, node_ptr name) {
  NodeMgr_ptr nodes = miter_nodes(env);
  if (name == Nil) return miter_dot(env, Nil, context);
  switch (node_get_type(name)) {
    case DOT:
      return NodeMgr_find_node(nodes, DOT, miter_concat(env, context, car(name)), cdr(name));
    case ARRAY:
      return NodeMgr_find_node(nodes, ARRAY, miter_concat(env, context, car(name)), cdr(name));
    default:
      return NodeMgr_find_node(nodes, DOT, miter_dot(env, Nil, context), name);
  }
}

// The nominal behaviour: a function both copies of a composition share.
bool miter_is_shared(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr name) {
  return SymbTable_is_symbol_function(st, name) &&
         TeldNode_sprint(env, name).find("nominal_behavior") != std::string::npos;
}

// e with every symbol of st read in the given copy; constants stay.
node_ptr miter_in_copy(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr context, node_ptr e) {
  if (e == Nil) return Nil;
  switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case ARRAY:
      // Enumeration constants are declared too, and belong to no copy;
      // the nominal behaviour is one function both copies share.
      if (SymbTable_is_symbol_declared(st, e) && !SymbTable_is_symbol_constant(st, e) && !miter_is_shared(env, st, e)) {
        return miter_concat(env, context, e);
      }
      if (node_get_type(e) != ARRAY) return e;
      break;
    default:
      if (miter_is_constant_leaf(e)) return e;
      break;
  }
  return NodeMgr_find_node(miter_nodes(env), node_get_type(e), miter_in_copy(env, st, context, car(e)),
                           miter_in_copy(env, st, context, cdr(e)));
}

std::string miter_type_text(MarvoEnv_ptr env, SymbType_ptr type) {
  char* text = SymbType_sprint(type, MarvoEnv_get_wff_printer(env));
  std::string out = text;
  MMfree(text);
  return out;
}

std::string miter_section_text(const char* title, const std::vector<std::pair<bool, std::string>>& conjuncts) {
  std::string text = std::string("\n-- ").append(title).append(" SECTION --\n\n");
  std::string assigns;
  for (const auto& [assign, c] : conjuncts) {
    if (assign) {
      assigns.append(c).append(";\n");
    } else {
      text.append(title).append(" ").append(c).append(";\n");
    }
  }
  if (!assigns.empty()) text.append("\nASSIGN\n").append(assigns);
  return text;
}

// The declarations of the stage and astage files: each header only before
// its first entry; the pred_in_ variables left out when asked.
std::string miter_declarations(const MiterFlatModel& fm, bool without_inputs) {
  std::string text;
  auto section = [&](const char* header, const std::vector<std::pair<std::string, std::string>>& entries,
                     const char* between) {
    bool first = true;
    for (const auto& [name, value] : entries) {
      if (without_inputs && name.rfind("pred_in_", 0) == 0) continue;
      if (first) text.append(header);
      first = false;
      text.append(name).append(between).append(value).append(";\n");
    }
  };
  section("\nVAR\n", fm.state, " : ");
  section("\nIVAR\n", fm.input, " : ");
  section("\nFROZENVAR\n", fm.frozen, " : ");
  section("\nFUN\n", fm.functions, " : ");
  section("\nDEFINE\n", fm.params, " := ");
  section("\nDEFINE\n", fm.defines, " := ");
  return text;
}

std::string miter_sections(const MiterFlatModel& fm) {
  return miter_section_text("INIT", fm.init) + miter_section_text("INVAR", fm.invar) +
         miter_section_text("TRANS", fm.trans);
}

std::string miter_stage_text(const MiterFlatModel& fm) {
  std::string text = "MODULE main\n\n" + miter_declarations(fm, false);
  text.append("\n-- PREDICATES SECTION --\n\n");
  for (const std::string& p : fm.preds) text.append("PRED ").append(p).append(";\n");
  for (const std::string& h : fm.mirrors) text.append("MIRROR ").append(h).append(";\n");
  return text + miter_sections(fm);
}

// The abstract module: main feeds the input ports to the module named by
// the placeholder and reads its outputs; inside, each input predicate is
// the port of its name and each output the predicate of its name.
std::string miter_astage_text(const MiterFlatModel& fm) {
  std::vector<std::pair<std::string, std::string>> inputs;
  std::vector<std::string> outputs;
  for (const auto& [name, type] : fm.state) {
    if (name.rfind("pred_in_", 0) == 0) inputs.emplace_back(name.substr(8), type);
    if (name.rfind("pred_out_", 0) == 0) outputs.push_back(name.substr(9));
  }
  std::string formals;
  for (const auto& [x, type] : inputs) formals.append(formals.empty() ? "" : ", ").append(x);
  std::string text = "MODULE main\n\nVAR\n";
  for (const auto& [x, type] : inputs) text.append(x).append(" : ").append(type).append(";\n");
  text.append("\nVAR\n").append(kPlaceholder).append("_inst : ").append(kPlaceholder);
  text.append("(").append(formals).append(");\n\nDEFINE\n");
  for (const std::string& y : outputs)
    text.append(y).append(" := ").append(kPlaceholder).append("_inst.").append(y).append(";\n");
  text.append("\nMODULE ").append(kPlaceholder).append("(").append(formals).append(")\n\nDEFINE\n");
  for (const auto& [x, type] : inputs) text.append("pred_in_").append(x).append(" := ").append(x).append(";\n");
  text.append("\nDEFINE\n");
  for (const std::string& y : outputs) text.append(y).append(" := pred_out_").append(y).append(";\n");
  return text + miter_declarations(fm, true) + miter_sections(fm);
}

// Composes the implementation read in env (its scalar FSM fsm) with a
// failing copy of itself over the leaf's input and output ports.
MiterFlatModel miter_compose(MarvoEnv_ptr env, SexpFsm_ptr fsm, const std::vector<std::string>& inputs,
                             const std::vector<std::string>& outputs) {
  MiterFlatModel fm;
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  NodeMgr_ptr nodes = miter_nodes(env);
  node_ptr ref = miter_atom(env, "ref");
  node_ptr fal = miter_atom(env, "fal");
  node_ptr contexts[] = {ref, fal};
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_ALL); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr s = SymbTable_iter_get_symbol(st, &iter);
    const std::string name = TeldNode_sprint(env, s);
    if (SymbTable_is_symbol_state_var(st, s) || SymbTable_is_symbol_input_var(st, s)) {
      auto& list = SymbTable_is_symbol_state_var(st, s) ? fm.state : fm.input;
      const std::string type = miter_type_text(env, SymbTable_get_var_type(st, s));
      for (node_ptr c : contexts) list.emplace_back(TeldNode_sprint(env, miter_concat(env, c, s)), type);
      if (SymbTable_is_symbol_state_var(st, s) && name.find("hist_") != std::string::npos) {
        fm.mirrors.push_back(TeldNode_sprint(env, miter_concat(env, fal, s)));
      }
    } else if (SymbTable_is_symbol_frozen_var(st, s)) {
      if (name.find("can_fail") != std::string::npos) {
        fm.defines.emplace_back(TeldNode_sprint(env, miter_concat(env, ref, s)), "FALSE");
        fm.defines.emplace_back(TeldNode_sprint(env, miter_concat(env, fal, s)), "TRUE");
      } else {
        const std::string type = miter_type_text(env, SymbTable_get_var_type(st, s));
        for (node_ptr c : contexts) fm.frozen.emplace_back(TeldNode_sprint(env, miter_concat(env, c, s)), type);
      }
    } else if (SymbTable_is_symbol_define(st, s)) {
      node_ptr body = SymbTable_get_define_flatten_body(st, s);
      for (node_ptr c : contexts) {
        fm.defines.emplace_back(TeldNode_sprint(env, miter_concat(env, c, s)),
                                TeldNode_sprint(env, miter_in_copy(env, st, c, body)));
      }
    } else if (SymbTable_is_symbol_parameter(st, s)) {
      node_ptr actual =
          Compile_FlattenSexp(st, SymbTable_get_actual_parameter(st, s), SymbTable_get_actual_parameter_context(st, s));
      // A function passed on is called by its own name in the flattened
      // model: no define can stand for it.
      if (SymbTable_is_symbol_function(st, actual)) continue;
      for (node_ptr c : contexts) {
        fm.params.emplace_back(TeldNode_sprint(env, miter_concat(env, c, s)),
                               TeldNode_sprint(env, miter_in_copy(env, st, c, actual)));
      }
    } else if (SymbTable_is_symbol_function(st, s)) {
      const std::string type = miter_type_text(env, SymbTable_get_function_type(st, s));
      if (miter_is_shared(env, st, s)) {
        fm.functions.emplace_back(name, type);
      } else {
        for (node_ptr c : contexts) fm.functions.emplace_back(TeldNode_sprint(env, miter_concat(env, c, s)), type);
      }
    }
  }
  // The agreement predicates constrain every state of the composition.
  std::vector<node_ptr> agree;
  auto predicate = [&](const std::string& port, const char* prefix) {
    const std::string pred = std::string(prefix).append(port);
    fm.state.emplace_back(pred, "boolean");
    fm.preds.push_back(pred);
    node_ptr x = miter_dot(env, Nil, miter_atom(env, port));
    node_ptr same = NodeMgr_find_node(nodes, EQUAL, miter_concat(env, ref, x), miter_concat(env, fal, x));
    agree.push_back(NodeMgr_find_node(nodes, IFF, miter_dot(env, Nil, miter_atom(env, pred)), same));
  };
  for (const std::string& x : inputs) predicate(x, "pred_in_");
  for (const std::string& y : outputs) predicate(y, "pred_out_");
  for (node_ptr c : contexts) {
    miter_conjuncts(env, miter_in_copy(env, st, c, SexpFsm_get_init(fsm)), fm.init);
    miter_conjuncts(env, miter_in_copy(env, st, c, SexpFsm_get_invar(fsm)), fm.invar);
    miter_conjuncts(env, miter_in_copy(env, st, c, SexpFsm_get_trans(fsm)), fm.trans);
  }
  for (node_ptr a : agree) {
    miter_conjuncts(env, a, fm.init);
    miter_conjuncts(env, a, fm.invar);
  }
  return fm;
}

// The abstraction of the composition read back in env: with no transition
// constraint, every reachable state satisfies INVAR and the initial ones
// INIT too, so projecting both onto the predicates and the history
// variables keeps exactly the reachable valuations of those. Returns false
// (model unchanged) when there is a transition constraint.
bool miter_abstract(MarvoEnv_ptr env, SexpFsm_ptr fsm, const MiterFlatModel& composed, MiterFlatModel& out) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  node_ptr trans = Compile_FlattenSexpExpandDefine(st, SexpFsm_get_trans(fsm), Nil);
  if (trans != Nil && !ExprMgr_is_true(exprs, trans)) return false;
  out = MiterFlatModel{};
  std::set<std::string> kept_names(composed.preds.begin(), composed.preds.end());
  kept_names.insert(composed.mirrors.begin(), composed.mirrors.end());
  Set_t kept = Set_MakeEmpty();
  struct Release {
    Set_t* set;
    ~Release() { Set_ReleaseSet(*set); }
  } release{&kept};
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_STATE_VAR); !SymbTable_iter_is_end(st, &iter);
       SymbTable_iter_next(st, &iter)) {
    node_ptr s = SymbTable_iter_get_symbol(st, &iter);
    const std::string name = TeldNode_sprint(env, s);
    if (kept_names.count(name) == 0) continue;
    kept = Set_AddMember(kept, s);
    out.state.emplace_back(name, miter_type_text(env, SymbTable_get_var_type(st, s)));
  }
  TeldEnvUtils_add_zolt_and_encoders_to_env(env);
  struct Encodings {
    MarvoEnv_ptr env;
    SymbTable_ptr st;
    ~Encodings() {
      SymbTable_layer_remove_from_class(st, "model", QE_LAYER_CLASS);
      TeldEnvUtils_remove_zolt_and_encoders_from_env(env);
    }
  } encodings{env, st};
  SymbTable_layer_add_to_class(st, "model", QE_LAYER_CLASS);
  QeStructuralOpts opts{};
  Qe_Structural_get_default(&opts, MarvoEnv_get_opts_handler(env));
  opts.core_engine = QE_STRUCTURAL_CORE_ZOLT;
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  auto project = [&](node_ptr e) {
    node_ptr flat = miter_normal(env, Compile_FlattenSexpExpandDefine(st, e, Nil));
    bdd_handle b = Qe_Structural_allsmt(env, kept, flat, opts);
    node_ptr expr = BddEnc_bdd_to_expr(enc, b);
    bdd_free(BddEnc_get_dd_manager(enc), b);
    return expr;
  };
  node_ptr invar = SexpFsm_get_invar(fsm);
  node_ptr init = SexpFsm_get_init(fsm);
  miter_conjuncts(env, project(init == Nil ? invar : ExprMgr_and(exprs, init, invar)), out.init);
  miter_conjuncts(env, project(invar), out.invar);
  return true;
}

// The base name of a path: what follows its last "/".
std::string miter_base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path's directory cut before its "cache_modules/" part.
std::string miter_before_cache(const std::string& directory) {
  const std::size_t at = directory.find("cache_modules/");
  return at == std::string::npos ? directory : directory.substr(0, at);
}

bool miter_exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

void miter_write_new(MarvoEnv_ptr env, const std::string& path, const std::string& text) {
  if (!miter_write_file(env, path, text)) {
    Teld_warning_or_error_message(env, false, "\nERROR: File \"%s\" could not be written: %s\n", path.c_str(),
                                  std::strerror(errno));
  }
}

// The leaf's implementation replaced by its abstract module: the
// composition with a failing copy, abstracted (or taken from the cache
// below the implementation directory), and the implementation file made
// from it.
void miter_abs_leaf(Miter& m, TeldComponent_ptr leaf, const std::string& impl_dir) {
  MarvoEnv_ptr env = m.env;
  node_ptr leaf_name = TeldComponent_get_name(leaf);
  const char* source = miter_impl_file(m, leaf_name);
  if (source == nullptr) return;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  for (node_ptr x : miter_own_ports(leaf)) {
    auto& list = TeldComponent_get_var_direction(leaf, x) == TELD_DIRECTION_INPUT ? inputs : outputs;
    list.push_back(TeldNode_sprint(env, x));
  }
  const std::string base = miter_base_name(source);
  const std::string stage = std::string(impl_dir).append("cache_modules/stage_").append(base);
  const std::string astage = std::string(impl_dir).append("cache_modules/astage_").append(base);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  if (miter_exists(astage)) {
    StreamMgr_nprint_output(streams, printer, "OK  --> Abstract module \"%N\" loaded from cache <--\n", leaf_name);
  } else {
    StreamMgr_nprint_output(streams, printer, "NEW --> Generation of abstract module \"%N\" <--\n", leaf_name);
    MiterFlatModel composed;
    miter_with_model(env, source, true, [&](MarvoEnv_ptr second, SexpFsm_ptr fsm) {
      composed = miter_compose(second, fsm, inputs, outputs);
    });
    miter_write_new(env, stage, miter_stage_text(composed));
    MiterFlatModel abstracted;
    bool done = false;
    miter_with_model(env, stage.c_str(), true, [&](MarvoEnv_ptr second, SexpFsm_ptr fsm) {
      done = miter_abstract(second, fsm, composed, abstracted);
    });
    if (!done) {
      ErrorMgr_warning_msg(MarvoEnv_get_error_mgr(env), "TELD Miter:\nsystem with (TRANS != TRUE) are not supported.");
    }
    miter_write_new(env, astage, miter_astage_text(done ? abstracted : composed));
  }
  const std::string component = TeldNode_sprint(env, leaf_name);
  const std::string target =
      miter_before_cache(miter_directory(astage)).append("tmp_modules/").append(component).append("_abs.duz");
  TeldMiter_create_implementation_file(env, component.c_str(), astage.c_str(), target.c_str());
  m.made.push_back(target);
  miter_set_impl_file(m, leaf_name, target);
  m.lists[leaf_name] = miter_varlist(env, target.c_str(), std::string());
  m.current = m.lists[leaf_name];
}

// Declares the variable sym of the layer again as a boolean, of the same
// kind.
void miter_redeclare_boolean(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr sym) {
  SymbLayer_ptr layer = SymbTable_variable_get_layer(st, sym);
  if (layer == nullptr || SymbTable_is_symbol_variable_array(st, sym)) return;
  const bool input = SymbTable_is_symbol_input_var(st, sym);
  const bool frozen = SymbTable_is_symbol_frozen_var(st, sym);
  SymbLayer_remove_var(layer, sym);
  SymbType_ptr boolean = SymbTablePkg_boolean_type(env);
  if (input) {
    SymbLayer_declare_input_var(layer, sym, boolean);
  } else if (frozen) {
    SymbLayer_declare_frozen_var(layer, sym, boolean);
  } else {
    SymbLayer_declare_state_var(layer, sym, boolean);
  }
}

// Forgets a symbol of the component: its layer entry and its direction.
void miter_forget_symbol(TeldComponent_ptr comp, node_ptr sym) {
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, sym);
  if (layer != nullptr) SymbLayer_remove_symbol(layer, sym);
  remove_assoc(TeldComponent_get_port_direction_hash(comp), sym);
}

// In the abstract miter ports carry agreements: the component's own ports
// and the ports of its sub-components become booleans, and what says
// whether a copy may fail or how it behaves nominally goes.
void miter_boolean_ports(MarvoEnv_ptr env, TeldComponent_ptr comp) {
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  for (node_ptr p : miter_own_ports(comp)) miter_redeclare_boolean(env, st, p);
  for (node_ptr p : miter_interface_symbols(comp, TELD_ITER_PARAMETERS)) {
    const std::string name = TeldNode_sprint(env, p);
    if (name.find("nominal_behavior") != std::string::npos || name.find("can_fail") != std::string::npos) {
      miter_forget_symbol(comp, p);
    }
  }
  std::vector<node_ptr> sub_ports;
  TeldCompSymbIter_ptr it =
      TeldCompSymbIter_create(comp, TELD_ITER_SUB_COMPONENTS, TELD_ITER_INPUTS | TELD_ITER_OUTPUTS);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) sub_ports.push_back(TeldCompSymbIter_element(it));
  TeldCompSymbIter_destroy(it);
  for (node_ptr p : sub_ports) miter_redeclare_boolean(env, st, p);
}

// The abstract system has no inputs of its own: what they fed reads TRUE,
// the agreement of two copies fed the same input.
void miter_drop_system_inputs(MarvoEnv_ptr env, TeldComponent_ptr system) {
  std::vector<node_ptr> inputs;
  std::set<std::string> names;
  for (node_ptr p : miter_own_ports(system)) {
    if (TeldComponent_get_var_direction(system, p) != TELD_DIRECTION_INPUT) continue;
    inputs.push_back(p);
    names.insert(TeldNode_sprint(env, p));
  }
  std::vector<node_ptr> fed;
  Olist_ptr list = TeldComponent_get_connection_list(system);
  for (node_ptr c : Olist_range<node_ptr>(list)) {
    node_ptr source = cdr(c);
    if (source != Nil && miter_is_symbol_local(source) && names.count(TeldNode_sprint(env, source)) != 0) {
      fed.push_back(car(c));
    }
  }
  node_ptr true_node = NodeMgr_find_node(miter_nodes(env), TRUE, Nil, Nil);
  for (node_ptr target : fed) TeldComponent_update_connection(system, target, true_node);
  for (node_ptr p : inputs) miter_forget_symbol(system, p);
}

// The abstract transformation of the component instantiated as instance:
// every leaf type with an implementation gets its abstract module once;
// the variables are collected as for the concrete miter.
void miter_abs_component(Miter& m, TeldComponent_ptr comp, node_ptr instance, bool top, const std::string& impl_dir) {
  MarvoEnv_ptr env = m.env;
  node_ptr name = TeldComponent_get_name(comp);
  if (m.visited.count(name) != 0) {
    auto known = m.lists.find(name);
    if (known != m.lists.end()) m.current = known->second;
    return;
  }
  m.visited[name] = instance;
  if (TeldComponent_is_leaf(comp)) {
    miter_abs_leaf(m, comp, impl_dir);
    miter_boolean_ports(env, comp);
    return;
  }
  miter_boolean_ports(env, comp);
  std::vector<std::pair<node_ptr, node_ptr>> subs;
  Olist_ptr sub_list = TeldComponent_get_sub_list(comp);
  for (node_ptr sub : Olist_range<node_ptr>(sub_list)) subs.emplace_back(car(sub), cdr(sub));
  std::vector<std::string> vars;
  const std::string prefix = top ? TeldNode_sprint(env, instance).append(".") : std::string();
  for (const auto& [j, type_name] : subs) {
    TeldComponent_ptr type = TeldSpec_get_component(m.spec, miter_normal(env, type_name));
    if (type == nullptr) continue;
    m.current.clear();
    miter_abs_component(m, type, j, false, impl_dir);
    const std::string j_text = TeldNode_sprint(env, j);
    for (const std::string& v : m.current) vars.push_back(std::string(prefix).append(j_text).append(".").append(v));
  }
  m.lists[name] = vars;
  m.current = std::move(vars);
}

// I: the directory of the first mapped implementation that does not lie
// below "cache_modules/"; else the first one's, cut before it.
std::string miter_impl_directory(hash_ptr map) {
  struct Found {
    std::string first;
    std::string plain;
    bool any = false;
    bool found = false;
  } found;
  assoc_foreach(
      map,
      [](void*, void* value, void* arg) -> assoc_retval {
        auto* f = static_cast<Found*>(arg);
        const std::string dir = miter_directory(UStringMgr_get_string_text(static_cast<string_ptr>(value)));
        if (!f->any) f->first = miter_before_cache(dir);
        f->any = true;
        if (dir.find("cache_modules/") == std::string::npos) {
          f->plain = dir;
          f->found = true;
          return ASSOC_STOP;
        }
        return ASSOC_CONTINUE;
      },
      &found);
  return found.found ? found.plain : found.first;
}
}  // namespace

void TeldMiter_create_implementation_file(MarvoEnv_ptr env, const char* component, const char* source,
                                          const char* target) {
  // The component's name becomes part of a path: it must stay a plain
  // file name inside the directory chosen for it.
  const std::string name = component;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    Teld_warning_or_error_message(env, false, "\nERROR: \"%s\" cannot name a generated file!\n", component);
  }
  std::ifstream in(source);
  if (!in) Teld_warning_or_error_message(env, false, "\nERROR: File \"%s\" not found!\n", source);
  // Whole lines: a placeholder is found wherever it stands in the line.
  std::string text;
  bool placeholder = false;
  for (std::string line; std::getline(in, line);) {
    for (std::size_t at = line.find(kPlaceholder); at != std::string::npos;
         at = line.find(kPlaceholder, at + name.size())) {
      line.replace(at, std::strlen(kPlaceholder), name);
      placeholder = true;
    }
    text.append(line).append("\n");
  }
  if (!placeholder) Teld_warning_or_error_message(env, false, "\nERROR: File \"%s\" corrupted!\n", source);
  teld::OutputOpen why;
  std::FILE* file = TeldOutputs_open(env, target, teld::OutputMode::kNew, &why);
  if (file == nullptr) {
    Teld_warning_or_error_message(env, false, "\nERROR: File \"%s\" could not be created: %s\n", target,
                                  why.error.c_str());
  }
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), file);
  const bool closed = std::fclose(file) == 0;
  if (written != text.size() || !closed) {
    unlink(target);
    Teld_warning_or_error_message(env, false, "\nERROR: File \"%s\" could not be written\n", target);
  }
}

int TeldMiter_generate_miter(TeldSpec_ptr spec, const char* directory, TeldOutputMgr_ptr output, bool abstract,
                             std::FILE* out_file, const char* map_file, teld::OutputBatch* batch) {
  (void)output;
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, abstract ? "\nTELD MITER (MODULAR ABSTRACTION):\n" : "\nTELD MITER (CONCRETE):\n");
  std::FILE* mapping = teld::fopen_input_file(map_file);
  if (mapping == nullptr) Teld_warning_or_error_message(env, false, "Mapping file %s could not be opened\n", map_file);
  hash_ptr map = nullptr;
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> held(mapping, std::fclose);
    map = Teld_read_component_impl_file(spec, mapping, true, map_file);
  }
  struct Held {
    hash_ptr map;
    TeldSpec_ptr copy = nullptr;
    ~Held() {
      free_assoc(map);
      if (copy != nullptr) TeldSpec_destroy(copy);
    }
  } held{map};
  const std::string dir = directory == nullptr || std::strcmp(directory, ".") == 0 ? std::string() : directory;

  held.copy = TeldSpec_copy(spec);
  teld::OutputBatch own;
  Miter m{env, held.copy, map, {}, {}, {}, batch != nullptr ? batch : &own};
  // The generated implementations go again unless every file is written.
  struct Made {
    Miter& m;
    bool kept = false;
    ~Made() {
      if (kept) return;
      for (const std::string& f : m.made) unlink(f.c_str());
    }
  } made{m};
  // Every file in place, then what was generated told.
  auto finish = [&] {
    if (!TeldOutputs_commit(env, *m.batch, true)) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
    made.kept = true;
    for (const std::string& line : m.told) StreamMgr_print_output(streams, "%s", line.c_str());
  };
  TeldComponent_ptr system = TeldSpec_get_system(held.copy);
  if (system == nullptr)
    Teld_warning_or_error_message(env, false, "Error: the specification has no system component\n");
  node_ptr system_name = TeldComponent_get_name(system);
  if (abstract) {
    miter_abs_component(m, system, miter_suffixed(env, system_name, "_inst"), true, miter_impl_directory(map));
    miter_drop_system_inputs(env, system);
    miter_write_fault_library(m, std::string(dir).append("faults_def_abs.xml"));
    std::string order;
    for (const std::string& v : m.current) order.append(v).append("\n");
    const std::string order_file = std::string(dir).append("var_list.ord");
    miter_stage_file(m, order_file, order);
    m.told.push_back("Ordering " + order_file + " has been generated.\n");
    const std::string abs_map = miter_write_map_file(m, map_file, "_abs");
    m.told.push_back("Map file " + abs_map + " has been generated.\n");
    if (out_file != nullptr) TeldSpec_print(held.copy, out_file);
    finish();
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                            "Component %N, (abstract) miter composition has been generated.\n\n", system_name);
    return 0;
  }
  node_ptr top_name = miter_normal(env, miter_suffixed(env, system_name, "_MITER"));
  node_ptr system_inst = miter_suffixed(env, system_name, "_SYSTEM");
  node_ptr top_inst = miter_suffixed(env, system_name, "_MITER_inst");
  TeldComponent_ptr transformed = miter_component(m, system, miter_dot(env, top_inst, system_inst), true);

  miter_write_fault_library(m, std::string(dir).append("faults_def_con.xml"));

  TeldComponent_ptr top = TeldComponent_create(env);
  TeldComponent_set_name(top, top_name);
  miter_add_sub(env, top, system_inst, TeldComponent_get_name(transformed));
  NodeMgr_ptr nodes = miter_nodes(env);
  for (node_ptr p : miter_own_ports(transformed)) {
    if (TeldNode_sprint(env, p).find("_REF") != std::string::npos) continue;
    const int direction = TeldComponent_get_var_direction(transformed, p);
    node_ptr p_ref = miter_suffixed(env, p, "_REF");
    if (direction == TELD_DIRECTION_INPUT) {
      miter_add_port(env, top, p, direction, miter_port_type(transformed, p));
      miter_connect(env, top, miter_dot(env, system_inst, p), p);
      miter_connect(env, top, miter_dot(env, system_inst, p_ref), p);
    } else {
      // The output tells whether the two copies agree: a boolean, whatever
      // the type of the compared port.
      miter_add_port(env, top, p, direction, NodeMgr_find_node(nodes, BOOLEAN, Nil, Nil));
      miter_connect(env, top, p,
                    NodeMgr_new_node(nodes, EQUAL, miter_dot(env, system_inst, p), miter_dot(env, system_inst, p_ref)));
    }
  }
  TeldSpec_add_component(held.copy, top);
  TeldSpec_set_system(held.copy, top);

  const std::string new_map = miter_write_map_file(m, map_file, "_con");
  m.told.push_back("Map file " + new_map + " has been generated.\n");
  if (out_file != nullptr) TeldSpec_print(held.copy, out_file);
  finish();
  StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                          "Component %N, (concrete) miter composition has been generated.\n\n", top_name);
  return 0;
}
