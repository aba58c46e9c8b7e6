// Two whole environments at once, each with the HRELTL and contract
// packages up and its error stream captured, and a small feeder that turns
// QCT text, read by the QCT reader, into a specification through the
// component operations (ports, parameters, defines, operations, contracts,
// sub-components, connections, refinement variables). read_on_road()
// takes the compiler's road instead: refinement VARs only join the
// behaviour, behaviour sections, assertions, refinements, constraints,
// parametric sub-components and parameter assumptions are recorded, and
// the steps after compilation run (refinement variables, operation
// connections, normalisation).
#ifndef TELD_TESTS_TOOL_CORE_TELD_SPEC_FIXTURE_H
#define TELD_TESTS_TOOL_CORE_TELD_SPEC_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "teld_test_logged.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/parser/TeldParser.h"

// One environment.
class TeldWorld {
  // Static because brelan_env_utils_register_layer() in the constructor is handed its address, so
  // the pair must not die with a stack frame.
  static constexpr MarvoPkgPair kHybridLayer{Brelan_init, Brelan_quit};

 public:
  // The managers are looked up after CInit_init(). The error capture starts before the packages
  // do, so reports from their start land in errors() too. The destructor undoes these steps in
  // reverse, so a package added here needs its quit call at the mirrored place there.
  TeldWorld() {
    env = MarvoEnv_create();
    CInit_init(env);
    streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
    errmgr = static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    err.emplace(TeldStreamCapture::error_of(streams));
    unset_batch(opts);
    Tavox_Init(env);
    Hreltl_Init(env);
    // The translations' environments start the whole hybrid layer.
    brelan_env_utils_register_layer(env, &kHybridLayer);
    TeldPkg_Init(env);
  }
  // The capture is dropped by hand because members are destroyed after this body, when the
  // environment whose stream it was built from would already be gone.
  ~TeldWorld() {
    TeldPkg_Quit(env);
    brelan_env_utils_unregister_layer(env);
    Hreltl_Quit(env);
    Tavox_Quit(env);
    err.reset();
    CInit_end(env);
    MarvoEnv_destroy(env);
  }
  // A copy would quit the packages and destroy the same environment a second time.
  TeldWorld(const TeldWorld&) = delete;
  TeldWorld& operator=(const TeldWorld&) = delete;

  // What the error stream received so far (and forgets it).
  std::string errors() { return err->take(); }

  // True when the body ran to its end, false when an error was raised in it. Bodies hand results
  // out through captured variables, which therefore need a sensible value beforehand.
  template <typename Body>
  bool guarded(Body body) {
    return ErrorMgr_protect(errmgr, body);
  }

  // The name goes through the string manager first, so equal names give the same node. Tests rely
  // on this when they compare atoms by pointer.
  node_ptr atom(const char* name) {
    return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name)), Nil);
  }
  node_ptr num(int value) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(value), Nil); }
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  // A name with an empty context, DOT(Nil, name). Used as the left side of another DOT it starts a
  // path: op(DOT, top("m"), atom("x")) is m.x.
  node_ptr top(const char* name) { return op(DOT, Nil, atom(name)); }
  node_ptr normal(node_ptr n) {
    return MasterNormalizer_normalize_node(MASTER_NORMALIZER(MarvoEnv_get_value(env, ENV_NORMALIZER)), n);
  }
  // The printed node, or "<error>" with the report.
  std::string show(node_ptr n) {
    std::string result;
    if (!guarded([&] {
          char* text = sprint_node(MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), n);
          // Copied before the printer's buffer is freed below.
          result = text != nullptr ? text : "<null>";
          MMfree(text);
        })) {
      // This takes the report out of the capture, so a later errors() no longer shows it.
      return "<error>" + errors();
    }
    return result;
  }
  void set_option(const char* name, bool value) { OptsHandler_set_bool_option_value(opts, name, value); }

  // The formula of a QCT text, normalised.
  node_ptr formula(const std::string& text) {
    // Stays -1 when the reader is cut short by an error, so the check below reports that case
    // although the result of guarded() is not looked at.
    int status = -1;
    // The last argument is 1 for a lone formula; compile() and read() pass 0 for a whole
    // specification.
    guarded([&] { status = TeldParser_ReadQCTFromString(env, text.c_str(), 1); });
    EXPECT_EQ(status, 0) << text << errors();
    return normal(teld_parsed);
  }

  // Reads a specification and feeds every component to the model; null
  // (the report left in errors()) when reading or a declaration fails.
  // local_tables: the tables leave out the levels below sub-components
  // (TeldSpec_set_local_tables).
  TeldSpec_ptr read_on_road(const std::string& text, bool local_tables = false) {
    // Raised for the duration of read() alone, where the feed functions consult it, and lowered
    // before the early return so that a later plain read() is unaffected.
    on_road = true;
    TeldSpec_ptr spec = read(text);
    on_road = false;
    if (spec == nullptr) return nullptr;
    if (local_tables) TeldSpec_set_local_tables(spec);
    if (!guarded([&] {
          ASSERT_EQ(TeldSpec_declare_refinement_vars(spec, false), 0);
          TeldSpec_declare_operation_connections(spec);
          TeldSpec_normalize(spec);
        })) {
      // Until it is returned the specification belongs to this method. After a successful return
      // the caller destroys it.
      TeldSpec_destroy(spec);
      return nullptr;
    }
    return spec;
  }

  // The specification a QCT text compiles to (partially: the compilation's
  // first steps only), or null with the report left in errors().
  TeldSpec_ptr compile(const std::string& text, bool partial = false) {
    int status = -1;
    if (!guarded([&] { status = TeldParser_ReadQCTFromString(env, text.c_str(), 0); }) || status != 0) {
      ADD_FAILURE() << "not read: " << text << errors();
      return nullptr;
    }
    TeldSpec_ptr spec = TeldSpec_create(env);
    return partial ? TeldCompile_compile_partial(spec, teld_parsed) : TeldCompile_compile(spec, teld_parsed);
  }

  // Builds the model straight from the tree without the compiler's checks. Tests can so reach a
  // later check with input the compiler refuses earlier, such as a contract that names stutter.
  TeldSpec_ptr read(const std::string& text) {
    int status = -1;
    if (!guarded([&] { status = TeldParser_ReadQCTFromString(env, text.c_str(), 0); }) || status != 0) {
      ADD_FAILURE() << "not read: " << text << errors();
      return nullptr;
    }
    node_ptr tree = teld_parsed;
    TeldSpec_ptr spec = TeldSpec_create(env);
    // The component created but not yet handed to the specification. If feeding the second of two
    // components fails, the first goes with the specification and the second is destroyed through
    // this pointer. Clearing it after each add keeps a component from being destroyed twice.
    TeldComponent_ptr current = nullptr;
    const bool fed = guarded([&] {
      for (node_ptr l = cdr(tree); l != Nil; l = cdr(l)) {
        current = TeldComponent_create(env);
        feed_component(spec, current, car(l));
        TeldSpec_add_component(spec, current);
        current = nullptr;
      }
    });
    if (!fed) {
      if (current != nullptr) TeldComponent_destroy(current);
      TeldSpec_destroy(spec);
      return nullptr;
    }
    return spec;
  }

  // The five manager pointers that follow are borrowed from this environment; the destructor frees
  // none of them separately.
  MarvoEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  NodeMgr_ptr nodes = nullptr;
  UStringMgr_ptr strings = nullptr;
  // Optional because the capture needs the stream manager, which exists only once the constructor
  // body has run CInit_init().
  std::optional<TeldStreamCapture> err;

 private:
  bool on_road = false;

  // The declaration holds the name in its car, the interface items in car(cdr) and the refinement,
  // or Nil for a leaf, in cdr(cdr). A system's name is wrapped in a TELD_SYSTEM node and may be
  // missing, in which case the component is called "system".
  void feed_component(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr decl) {
    node_ptr name = car(decl);
    bool is_system = false;
    if (node_get_type(name) == TELD_SYSTEM) {
      is_system = true;
      name = car(name) != Nil ? car(name) : atom("system");
    }
    TeldComponent_set_name(comp, name);
    if (is_system) TeldSpec_set_system(spec, comp);
    for (node_ptr l = car(cdr(decl)); l != Nil; l = cdr(l)) feed_interface_item(comp, car(l));
    node_ptr refinement = cdr(cdr(decl));
    if (refinement == Nil) return;
    if (node_get_type(refinement) == TELD_ASYNC_REFINEMENT) TeldComponent_set_async(comp);
    for (node_ptr l = car(refinement); l != Nil; l = cdr(l)) feed_refinement_item(comp, car(l));
  }

  // Errors raised here end the guarded loop in read(). Item kinds without a case are dropped
  // silently.
  void feed_interface_item(TeldComponent_ptr comp, node_ptr item) {
    switch (node_get_type(item)) {
      case TELD_IO_PORT:
        // A port item carries its declaration in the cdr, while a parameter, timer or delay item
        // is itself the declaration.
        TeldComponent_declare_symbol(comp, cdr(item));
        TeldComponent_declare_interface_var(comp, item);
        break;
      case TELD_PARAMETER:
      case TELD_TIMER:
      case TELD_DELAY:
        TeldComponent_declare_symbol(comp, item);
        TeldComponent_declare_interface_var(comp, item);
        break;
      case DEFINE:
        TeldComponent_declare_interface_define(comp, item);
        break;
      case TELD_PROVIDED:
      case TELD_REQUIRED: {
        TeldOperation_ptr operation = TeldOperation_create(env, item);
        TeldComponent_declare_operation_events(comp, operation);
        TeldComponent_add_operation(comp, operation);
        node_ptr port = car(item);
        // The port gets a symbol of its own, under its normalised name, besides the events
        // declared for the operation.
        TeldComponent_declare_symbol(comp, op(TELD_OPERATION_PORT, normal(car(port)), cdr(cdr(port))));
        break;
      }
      case LTLSPEC:
        // The flag tells an interface assertion (false) from a refinement one, which
        // feed_road_item() adds with true.
        if (on_road) TeldComponent_add_ltlspec(comp, item, false);
        break;
      case TELD_PARAMETER_ASSUMPTIONS:
        if (on_road) TeldComponent_add_parameter_assumption(comp, car(item));
        break;
      case TELD_CONTRACT: {
        TeldContract_ptr c = TeldContract_create(env);
        TeldContract_set_id(c, car(item));
        TeldContract_set_assumption(c, car(cdr(item)));
        TeldContract_set_guarantee(c, cdr(cdr(item)));
        TeldComponent_add_contract(comp, c);
        break;
      }
      default:
        break;
    }
  }

  void feed_road_item(TeldComponent_ptr comp, node_ptr item);

  void feed_refinement_item(TeldComponent_ptr comp, node_ptr item) {
    switch (node_get_type(item)) {
      case TELD_SUB:
        TeldComponent_declare_sub(comp, item);
        break;
      case TELD_SUB_ARRAY: {
        // The upper end of the index range, not a count: with 3 here the array is defined with 3 +
        // 1 = 4. Off the road it has to be a literal number, since node_get_int() reads it
        // directly.
        node_ptr size = cdr(car(cdr(item)));
        if (on_road && node_get_type(size) != NUMBER) {
          // Still parametric: kept, unguarded, for the instantiation.
          feed_road_item(comp, NodeMgr_find_node(nodes, TELD_GUARDED_SUB, item, Nil));
          break;
        }
        TeldComponent_define_array_var(comp, car(car(item)), cdr(car(item)), node_get_int(size) + 1);
        break;
      }
      case TELD_CONNECTION:
        TeldComponent_add_connection(comp, item);
        break;
      case VAR:
        TeldComponent_declare_symbol(comp, item);
        // On the road this waits for TeldSpec_declare_refinement_vars(), which read_on_road()
        // calls once all components are in.
        if (!on_road) TeldComponent_declare_refinement_var(comp, op(VAR, NodeMgr_cons(nodes, car(item), cdr(item))));
        break;
      case DEFINE:
        TeldComponent_declare_refinement_define(comp, item);
        break;
      case TELD_CONSTRAINT:
        // The road passes the constraint normalised, the plain feeder as it was parsed.
        if (on_road) {
          TeldComponent_add_constraint(comp, normal(car(item)));
        } else {
          TeldComponent_set_constraint(comp, car(item));
        }
        break;
      default:
        if (on_road) feed_road_item(comp, item);
        break;
    }
  }
};

// Defined outside the class in a header that several tests include, hence the explicit inline.
inline void TeldWorld::feed_road_item(TeldComponent_ptr comp, node_ptr item) {
  switch (node_get_type(item)) {
    case INIT:
      TeldComponent_add_init(comp, normal(car(item)));
      break;
    case INVAR:
      TeldComponent_add_invar(comp, normal(car(item)));
      break;
    case TRANS:
      TeldComponent_add_trans(comp, normal(car(item)));
      break;
    case JUSTICE:
      TeldComponent_add_fairness(comp, normal(car(item)));
      break;
    case LTLSPEC:
      TeldComponent_add_ltlspec(comp, item, true);
      break;
    case TELD_REFINE: {
      // CONTRACT c REFINEDBY u1.k, u2.k gives the set {u1.k, u2.k}. Members are normalised before
      // they are added, so a contract listed twice counts once.
      Set_t refining = Set_MakeEmpty();
      for (node_ptr l = cdr(item); l != Nil; l = cdr(l)) refining = Set_AddMember(refining, normal(car(l)));
      TeldComponent_add_refinedby(comp, normal(car(item)), refining);
      break;
    }
    case TELD_GUARDED_SUB: {
      node_ptr decl = car(item);
      // The name of an array sits one level deeper than that of a single sub-component. The whole
      // item, guard included, is stored twice: in the list and under its normalised name.
      node_ptr name = node_get_type(decl) == TELD_SUB_ARRAY ? car(car(decl)) : car(decl);
      Olist_append(TeldComponent_get_param_sub_list(comp), item);
      insert_assoc(TeldComponent_get_param_sub_assoc(comp), normal(name), item);
      break;
    }
    default:
      break;
  }
}

// Every test runs in two environments alive at the same time.
class TeldTwoWorldsTest : public ::testing::Test {
 protected:
  // The compiler's build-state record is one per process: as the
  // implementation checks do for their private environment, the second
  // environment's record is swapped in only around its own start and end.
  void SetUp() override {
    first = std::make_unique<TeldWorld>();
    // Starting the second world changes the global record, so the first one's is kept and put
    // back. Test bodies therefore run with the first world's record, even when they work on the
    // second world.
    cmp_struct_ptr held = cmps;
    second = std::make_unique<TeldWorld>();
    second_cmps = cmps;
    cmps = held;
  }
  void TearDown() override {
    cmp_struct_ptr held = cmps;
    cmps = second_cmps;
    // The second world must end while its own record is in place; the first one's returns before
    // the first world ends.
    second.reset();
    cmps = held;
    first.reset();
  }
  template <typename Body>
  void in_both(Body body) {
    // A fatal assertion leaves just the body, so the second world still runs after a failure in
    // the first, and the trace tells which one failed.
    for (TeldWorld* w : {first.get(), second.get()}) {
      SCOPED_TRACE(w == first.get() ? "first environment" : "second environment");
      body(*w);
    }
  }

  std::unique_ptr<TeldWorld> first;
  std::unique_ptr<TeldWorld> second;
  cmp_struct_ptr second_cmps = nullptr;
};

#endif
