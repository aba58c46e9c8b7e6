// The concrete miter: every leaf wrapped in a container holding a copy that
// may fail and one that may not, composite components given a reference
// copy of their ports and connections, and a top component that feeds both
// copies the same inputs and tells for each output whether they agree.
#include "tool/core/checks/TeldMiter.h"

#include <fcntl.h>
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
    case NUMBER:
    case TRUE:
    case FALSE:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return e;
    default:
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

// The variables of an implementation file: each variable of main below an
// instance, named by what follows its first ".", in symbol-table order.
std::vector<std::string> miter_varlist(MarvoEnv_ptr env, const char* file, const std::string& context) {
  std::vector<std::string> vars;
  bool done = false;
  {
    MiterImplEnv impl(env);
    MarvoEnv_ptr second = impl.get();
    done = ErrorMgr_protect(MarvoEnv_get_error_mgr(second), [&] {
      if (TeldImplementation_compile_flatten_duz_model(second, file) != 0) {
        ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(second), 1);
      }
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
  }
  if (!done) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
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

// Writes a file in one go; false when it cannot be written.
bool miter_write_file(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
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
  if (!miter_write_file(path, text)) {
    Teld_warning_or_error_message(m.env, false, "\nERROR: File \"%s\" could not be written: %s\n", path.c_str(),
                                  std::strerror(errno));
  }
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(m.env), "Fault XML file %s has been generated.\n", path.c_str());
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
  if (!miter_write_file(path, lines.text)) {
    Teld_warning_or_error_message(m.env, false, "\nERROR: File \"%s\" could not be written: %s\n", path.c_str(),
                                  std::strerror(errno));
  }
  return path;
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
  const int fd = open(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    Teld_warning_or_error_message(env, false, "\nERROR: File \"%s\" could not be created: %s\n", target,
                                  std::strerror(errno));
  }
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool closed = close(fd) == 0;
  if (written != text.size() || !closed) {
    unlink(target);
    Teld_warning_or_error_message(env, false, "\nERROR: File \"%s\" could not be written\n", target);
  }
}

int TeldMiter_generate_miter(TeldSpec_ptr spec, const char* directory, TeldOutputMgr_ptr output, bool abstract,
                             std::FILE* out_file, const char* map_file) {
  (void)output;
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, abstract ? "\nTELD MITER (MODULAR ABSTRACTION):\n" : "\nTELD MITER (CONCRETE):\n");
  if (abstract) {
    // The abstraction projects each composition by quantifier elimination.
    ErrorMgr_not_available(MarvoEnv_get_error_mgr(env), "the modular-abstraction miter");
  }
  std::FILE* mapping = std::fopen(map_file, "r");
  if (mapping == nullptr) Teld_warning_or_error_message(env, false, "Mapping file %s could not be opened\n", map_file);
  hash_ptr map = nullptr;
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> held(mapping, std::fclose);
    map = Teld_read_component_impl_file(spec, mapping, true);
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
  Miter m{env, held.copy, map, {}, {}, {}};
  TeldComponent_ptr system = TeldSpec_get_system(held.copy);
  if (system == nullptr)
    Teld_warning_or_error_message(env, false, "Error: the specification has no system component\n");
  node_ptr system_name = TeldComponent_get_name(system);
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
  StreamMgr_print_output(streams, "Map file %s has been generated.\n", new_map.c_str());
  if (out_file != nullptr) TeldSpec_print(held.copy, out_file);
  StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env),
                          "Component %N, (concrete) miter composition has been generated.\n\n", top_name);
  return 0;
}
