// The SMT encoder: creation over a BDD encoding, copies of variables per
// time step, layer commits and removals, backtracking, solving, model values,
// dumps and the global encoding of an environment.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "kit/Assert.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc_private.h"
#include "extension/core/zoltrix/zoltrixCompat.h"

namespace {

MarvoEnv_ptr enc_env(ZoltEnc_ptr self) { return ENV_OBJ_GET_ENV(self); }
SymbTable_ptr enc_table(ZoltEnc_ptr self) { return BaseEnc_get_symb_table(BASE_ENC(self)); }
OptsHandler_ptr enc_opts(ZoltEnc_ptr self) { return OptsHandler_get_instance(enc_env(self)); }
// opt_verbose_level_gt is a strict comparison, so level - 1 turns it into "at least":
// verbose_ge(self, 5) asks whether the level is greater than 4.
bool verbose_ge(ZoltEnc_ptr self, int level) { return opt_verbose_level_gt(enc_opts(self), level - 1); }

// The printer hands over a string that must be released with MMfree, so the text is copied first;
// a null result becomes the empty string.
std::string printed(ZoltEnc_ptr self, node_ptr n) {
  char* s = sprint_node(MarvoEnv_get_wff_printer(enc_env(self)), n);
  std::string out = s != nullptr ? s : "";
  MMfree(s);
  return out;
}

using NameText = ZoltEnc_TAG::NameText;

// Whether c may stand in a solver name without quotes.
bool plain_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_'; }

// The printed text of an atom or a number, as the printer writes it, with
// its characters' needs; false for any other node.
bool leaf_text(node_ptr n, NameText* out) {
  // An atom may carry a number in its cdr, which is joined with an underscore: the atom x with 3
  // gives x_3. The flags in out are only ever raised, so the caller passes a fresh NameText.
  if (n != Nil && node_get_type(n) == ATOM && car(n) != Nil) {
    out->text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
    if (cdr(n) != Nil) {
      out->text += '_';
      out->text += std::to_string(NODE_TO_INT(cdr(n)));
    }
  } else if (n != Nil && node_get_type(n) == NUMBER) {
    out->text = std::to_string(node_get_int(n));
  } else {
    return false;
  }
  for (char c : out->text) {
    // A double quote is kept apart from the other special characters because it must be replaced
    // in the solver name, while the others only make the name need quotes.
    if (c == '"') {
      out->double_quote = true;
    } else if (!plain_char(c)) {
      out->quoted = true;
    }
  }
  return true;
}

// The printed text of a name when it is a chain of found DOT nodes over
// found atoms and numbers (found nodes never change, so their text can be
// kept), written as the printer writes it, a prefix's text kept for the
// names that extend it: through the printer, a name as deep as its
// hierarchy would pay the printer's dispatch at every level, for every
// copy of every variable. Null for any other name.
const NameText* name_text(ZoltEnc_ptr self, node_ptr n) {
  // Example: for a.b.c with a.b already kept, the chain holds only a.b.c, and its text is that of
  // a.b followed by ".c". With nothing kept the walk goes down to a, and texts for a, a.b and
  // a.b.c are all stored on the way back.
  auto& texts = self->name_texts;
  if (auto hit = texts.find(n); hit != texts.end()) return &hit->second;
  // Down to a prefix with a text, or to the bottom of the chain.
  std::vector<node_ptr> chain;
  node_ptr cur = n;
  while (cur != Nil && node_get_type(cur) == DOT && car(cur) != Nil && texts.find(cur) == texts.end()) {
    chain.push_back(cur);
    cur = car(cur);
  }
  auto found = [](node_ptr n) { return n != Nil && node_is_found(n); };
  if (texts.find(cur) == texts.end()) {
    NameText base;
    // The walk can also stop at a DOT whose car is Nil. Such a node has no prefix, so its text is
    // that of its cdr alone, without a leading dot.
    node_ptr leaf = found(cur) && node_get_type(cur) == DOT ? cdr(cur) : cur;
    if (!found(cur) || !found(leaf) || !leaf_text(leaf, &base)) return nullptr;
    texts.emplace(cur, std::move(base));
  }
  // From the innermost name outwards, so that the prefix car(*it) is in the map by the time it is
  // looked up. When a link has no leaf text the result is null, but the prefixes stored before it
  // are complete and stay usable.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    NameText last;
    if (!found(*it) || !found(cdr(*it)) || !leaf_text(cdr(*it), &last)) return nullptr;
    const NameText& prefix = texts.find(car(*it))->second;
    // One component that needs quotes makes the whole name need them, since the quotes go round
    // the full name and not round its parts.
    NameText whole{prefix.text, prefix.quoted || last.quoted, prefix.double_quote || last.double_quote};
    whole.text += '.';
    whole.text += last.text;
    texts.emplace(*it, std::move(whole));
  }
  const NameText* out = &texts.find(n)->second;
  // The text built here must stay identical to the printer's. A change to how the printer writes
  // atoms, numbers or dots has to be made in leaf_text and in this function too.
  TELD_ASSERT(out->text == printed(self, n));
  return out;
}

// With the optimization on, a frozen variable has a single copy, at time 0, because its value
// never changes between steps. The methods that declare or look up a copy therefore turn any time
// into 0 when this holds.
bool is_frozen(ZoltEnc_ptr self, node_ptr var) {
  return self->frozen_var_optimization && SymbTable_is_symbol_frozen_var(enc_table(self), var);
}

// The key is a found ATTIME node, so the same variable and time always give the same pointer and
// the index maps can compare keys by address. ZoltEnc_expr_to_timed_expr builds the same shape, so
// a timed variable is its own key.
node_ptr timed_key(ZoltEnc_ptr self, node_ptr var, int t) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(enc_env(self));
  return NodeMgr_find_node(nodes, ATTIME, var, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(t), Nil));
}

// The solver name of a copy. A double quote of the printed name becomes a
// colon, and names with other characters than letters, digits, "." and "_"
// are enclosed in double quotes.
// The solver text of a printed name: a double quote becomes a colon, and
// whether the name needs quotes.
std::pair<std::string, bool> solver_text(std::string text) {
  bool quote = false;
  for (char& c : text) {
    if (c == '"') {
      c = ':';
    } else if (!plain_char(c)) {
      quote = true;
    }
  }
  return {std::move(text), quote};
}

// The time decides the form of the name. A variable a.b at time 2 becomes a.b__AT2, and a$b at
// time 2 becomes "a$b__AT2" with the quotes round the suffix too. Negative times mean untimed
// copies: the name alone, or next(...) around it for ZOLTRIX_UNTIMED_NEXT.
std::string solver_name(ZoltEnc_ptr self, node_ptr var, int t) {
  const NameText* plain = name_text(self, var);
  if (t >= 0 && plain != nullptr && !plain->double_quote) {
    // The name's text as it is: no character to change.
    std::string name;
    if (plain->quoted) name += '"';
    name += plain->text;
    name += "__AT";
    name += std::to_string(t);
    if (plain->quoted) name += '"';
    return name;
  }
  std::string whole = plain != nullptr ? plain->text : printed(self, var);
  if (t < 0) {
    // An untimed copy drops everything from the first "__AT" of the printed name onwards, so
    // x__AT3 gives x.
    const std::size_t at = whole.find("__AT");
    if (at != std::string::npos) whole.resize(at);
  }
  const auto [text, quote] = solver_text(std::move(whole));
  auto quoted = [quote = quote](const std::string& s) { return quote ? "\"" + s + "\"" : s; };
  if (t >= 0) return quoted(text + "__AT" + std::to_string(t));
  if (t == ZOLTRIX_UNTIMED_NEXT) return "next(" + quoted(text) + ")";
  return quoted(text);
}

std::vector<node_ptr> layer_symbols(SymbLayer_ptr layer, unsigned mask) {
  std::vector<node_ptr> out;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, mask); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    out.push_back(SymbLayer_iter_get_symbol(layer, &iter));
  }
  return out;
}

// A vector front for ZoltEnc_get_encodable_vars. Both lists are released here; only the nodes they
// hold are passed on. Commit and removal both come through it, so they agree on which names a
// layer stands for.
std::vector<node_ptr> encodable_vars(ZoltEnc_ptr self, const std::vector<node_ptr>& vars) {
  NodeList_ptr in = NodeList_create();
  for (node_ptr v : vars) NodeList_append(in, v);
  NodeList_ptr out = ZoltEnc_get_encodable_vars(self, in);
  std::vector<node_ptr> result;
  ListIter it;
  NODE_LIST_FOREACH(out, it) result.push_back(static_cast<node_ptr>(NodeList_get_elem_at(out, it)));
  NodeList_destroy(out);
  NodeList_destroy(in);
  return result;
}

// var_set answers membership and vars keeps the order of first arrival, so a variable that is
// added twice appears once. The two must always change together, as zolt_enc_remove_layer does
// when it takes variables out.
void add_var(ZoltEnc_ptr self, node_ptr v) {
  if (self->var_set.insert(v).second) self->vars.push_back(v);
}

// A function gets one declaration under its plain printed name, with no time suffix, unlike a
// variable, which gets a copy for each step. The types of its arguments must match what the
// translation passes in an application.
void declare_function(ZoltEnc_ptr self, node_ptr name) {
  SymbTable_ptr st = enc_table(self);
  NFunction_ptr fun = SymbTable_get_function(st, name);
  if (!NFunction_is_uninterpreted(fun)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(enc_env(self)), "Interpreted functions not supported yet\n");
  }
  const bool word_main = SymbType_is_word(NFunction_get_main_type(fun));
  std::vector<zolt_type> args;
  NodeList_ptr arg_types = NFunction_get_args(fun);
  ListIter it;
  NODE_LIST_FOREACH(arg_types, it) {
    auto type = static_cast<SymbType_ptr>(static_cast<void*>(NodeList_get_elem_at(arg_types, it)));
    // Boolean arguments are passed as the translation passes them: as a
    // 2-bit word when the function works on words, as an integer otherwise.
    if (SymbType_is_boolean(type)) {
      args.push_back(word_main ? zolt_get_bv_type(self->env, 2) : zolt_get_integer_type(self->env));
    } else {
      args.push_back(zolt_enc_get_zolt_type(self, type));
    }
  }
  zolt_type result = zolt_enc_get_zolt_type(self, NFunction_get_return_type(fun));
  const std::string text = printed(self, name);
  if (verbose_ge(self, 5))
    Logger_log(MarvoEnv_get_logger(enc_env(self)), "ZoltEnc: declaring NFunction '%s'\n", text.c_str());
  zolt_decl decl = zolt_declare_uif(self->env, text.c_str(), result, args.size(), args.data());
  if (ZOLT_ERROR_DECL(decl)) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(enc_env(self)), "ZoltEnc: the SMT solver refused the function '%s': %s\n",
                    text.c_str(), zolt_last_error_message(self->env));
  }
  // Both directions are kept: from the name to the declaration, and from the declaration's id back
  // to the name, which ZoltEnc_function_term_to_function_name reads.
  self->function2decl[name] = decl;
  self->decl2function[zolt_decl_id(decl)] = name;
}

// Installed as the commit_layer method. After a commit, times 0 and 1 at least exist for the
// encoder's variables: with max_time below 1 it is raised to 1, and with max_time 7 the new
// variables get copies for 0 to 7 at once.
void zolt_enc_commit_layer(BaseEnc_ptr base, const char* layer_name) {
  ZoltEnc_ptr self = ZOLT_ENC(base);
  if (verbose_ge(self, 5))
    Logger_log(MarvoEnv_get_logger(enc_env(self)), "ZoltEnc committing layer '%s'\n", layer_name);
  bool_enc_client_commit_layer(base, layer_name);
  SymbLayer_ptr layer = SymbTable_get_layer(enc_table(self), layer_name);
  const std::vector<node_ptr> vars = encodable_vars(self, layer_symbols(layer, STT_VAR));
  if (verbose_ge(self, 5)) {
    Logger_ptr logger = MarvoEnv_get_logger(enc_env(self));
    Logger_log(logger, "ZoltEnc Encodable vars: ");
    for (node_ptr v : vars) Logger_nlog(logger, MarvoEnv_get_wff_printer(enc_env(self)), "%N ", v);
    Logger_log(logger, "\n");
  }
  // The variables already encoded get the steps a first commit opens too.
  ZoltEnc_allocates_vars_upto_time(self, self->max_time < 1 ? 1 : self->max_time);
  // The new variables join the list only now, after the call above has brought the older ones up
  // to max_time. They need all the steps from 0, whereas that call opens only the steps beyond the
  // old max_time.
  for (node_ptr v : vars) {
    for (int t = 0; t <= self->max_time; ++t) zolt_enc_declare_var_at_time(self, v, t);
    add_var(self, v);
  }
  for (node_ptr f : layer_symbols(layer, STT_FUNCTION)) declare_function(self, f);
}

// Installed as the remove_layer method. It stops the layer's variables from getting copies at
// later steps, but leaves the index tables alone: if the same variable is committed again, its
// existing copies are reused.
void zolt_enc_remove_layer(BaseEnc_ptr base, const char* layer_name) {
  ZoltEnc_ptr self = ZOLT_ENC(base);
  SymbLayer_ptr layer = SymbTable_get_layer(enc_table(self), layer_name);
  if (layer != nullptr) {
    std::unordered_set<node_ptr> gone;
    for (node_ptr v : encodable_vars(self, layer_symbols(layer, STT_VAR))) {
      if (self->var_set.erase(v) != 0) gone.insert(v);
    }
    if (!gone.empty()) {
      // One pass over vars with a set of the removed names keeps the order of the rest and avoids
      // a search of the list for each variable.
      std::erase_if(self->vars, [&](node_ptr v) { return gone.count(v) != 0; });
    }
  }
  // The base goes last, so the layer's encodable variables are worked out while the layer is still
  // committed here. It is told even when the symbol table no longer has a layer of that name.
  bool_enc_client_remove_layer(base, layer_name);
}

// Each encoding is asked first whether it holds the layer, as a layer need not be in all three.
// The boolean encoding comes last because the other two are its clients.
void remove_everywhere(ZoltEnc_ptr self, SymbLayer_ptr layer) {
  const char* name = SymbLayer_get_name(layer);
  for (BaseEnc_ptr e : {BASE_ENC(self), BASE_ENC(self->bdd_enc), BASE_ENC(self->bool_enc)}) {
    if (BaseEnc_layer_occurs(e, name)) BaseEnc_remove_layer(e, name);
  }
}

// Destroys an encoder allocated as a plain ZoltEnc_TAG. The theory-consistency encoder replaces
// this method with its own, because it has a checker to release first and must be deleted as its
// own, larger type.
void zolt_enc_finalize(Object_ptr object, void*) {
  ZoltEnc_ptr self = ZOLT_ENC(object);
  zolt_enc_deinit(self);
  delete self;
}

}  // namespace

// Tears the encoder down without freeing its memory, so that an encoder built around this one can
// call it too. Users are cut loose first, then layers leave, then the solver goes, and the client
// base goes last because the layer removals still work through it.
void zolt_enc_deinit(ZoltEnc_ptr self) {
  SymbTable_ptr st = enc_table(self);
  // Evaluators borrow the encoder: the one the trace manager holds goes
  // with it, and any other is cut loose so it never reaches a dead solver.
  const std::vector<BaseEvaluator_ptr> borrowers = self->evaluators;
  for (BaseEvaluator_ptr ev : borrowers) zolt_evaluator_detach(ev);
  MarvoEnv_ptr env = enc_env(self);
  if (MarvoEnv_has_value(env, ENV_TRACE_MGR)) {
    TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
    for (BaseEvaluator_ptr ev : borrowers) {
      if (TraceMgr_get_evaluator(traces) == ev) TraceMgr_unregister_evaluator(traces);
    }
  }
  self->evaluators.clear();
  // The list is copied and emptied before the callbacks run, so a callback that calls
  // zolt_enc_remove_borrower finds nothing to remove and cannot disturb this loop.
  const auto others = self->borrowers;
  self->borrowers.clear();
  for (const auto& [who, gone] : others) gone(who);
  // The layer of the transcendental constants leaves every encoding with
  // the encoder that needed it.
  if (SymbTable_has_layer(st, "____PI___LAYER___")) {
    remove_everywhere(self, SymbTable_get_layer(st, "____PI___LAYER___"));
  }
  // The layers go in reverse order of their arrival. Each one leaves the encodings before the
  // symbol table drops it, since remove_everywhere still needs its name and the encodings still
  // look up its symbols.
  while (!self->det_layers.empty()) {
    SymbLayer_ptr layer = self->det_layers.back();
    self->det_layers.pop_back();
    remove_everywhere(self, layer);
    SymbTable_remove_layer(st, layer);
  }
  if (self->det_layer != nullptr) {
    SymbTable_remove_layer(st, self->det_layer);
    self->det_layer = nullptr;
  }
  // The environment was created from the configuration, so it is destroyed before it.
  zolt_destroy_env(self->env);
  zolt_destroy_config(self->config);
  bool_enc_client_deinit(BOOL_ENC_CLIENT(self));
}

// Registers a callback that zolt_enc_deinit runs with who when the encoder dies. A second
// registration of the same who is ignored and the first callback stays. A borrower that dies
// earlier must take itself out with zolt_enc_remove_borrower, or the callback would get a dangling
// pointer.
void zolt_enc_add_borrower(ZoltEnc_ptr self, void* who, void (*gone)(void*)) {
  for (const auto& b : self->borrowers) {
    if (b.first == who) return;
  }
  self->borrowers.emplace_back(who, gone);
}

void zolt_enc_remove_borrower(ZoltEnc_ptr self, void* who) {
  auto& list = self->borrowers;
  list.erase(std::remove_if(list.begin(), list.end(), [who](const auto& b) { return b.first == who; }), list.end());
}

// The result has no layers committed, so it knows no variables yet; zolt_bmc_new_encoder_ext is
// the variant that commits them. The caller owns it and releases it with ZoltEnc_destroy.
ZoltEnc_ptr ZoltEnc_create_ext(BddEnc_ptr bdd_enc, bool interpolation, bool frozen_var_optimization,
                               const char* const* options) {
  auto self = new ZoltEnc_TAG();
  zolt_enc_init(self, bdd_enc, interpolation, frozen_var_optimization, options);
  return self;
}

// Initializes memory the caller has allocated, which lets TCCZoltEnc build on it. options is a
// flat list of name and value pairs ended by a null name; it must not be null itself, so a caller
// with no options passes a list that starts with a null.
void zolt_enc_init(ZoltEnc_ptr self, BddEnc_ptr bdd_enc, bool interpolation, bool frozen_var_optimization,
                   const char* const* options) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc));
  bool_enc_client_init(BOOL_ENC_CLIENT(self), st, bool_enc);
  MarvoEnv_ptr env = SymbTable_get_environment(st);

  self->config = zolt_create_config();
  zolt_set_option(self->config, "theory.bv.enabled", "true");
  zolt_set_option(self->config, "model_generation", "true");
  if (const char* trace = zolt_get_tracing_filename()) {
    zolt_set_option(self->config, "debug.api_call_trace", "1");
    zolt_set_option(self->config, "debug.api_call_trace_filename", trace);
    // Only this encoder records its calls.
    zolt_set_tracing_filename(nullptr);
  }
  zolt_set_option(self->config, "theory.la.pure_equality_filtering", "true");
  zolt_set_option(self->config, "preprocessor.simplification", "1");
  if (interpolation) {
    zolt_set_option(self->config, "interpolation", "true");
    zolt_set_option(self->config, "theory.bv.eager", "false");
  }
  // The caller's pairs come after the defaults above and before the environment is created,
  // because the environment takes its settings from the configuration.
  for (const char* const* kv = options; kv[0] != nullptr; kv += 2) zolt_set_option(self->config, kv[0], kv[1]);
  self->env = zolt_create_env(self->config);
  self->bdd_enc = bdd_enc;
  self->bool_enc = bool_enc;
  // ZoltEnc_reset_assertions adds the same theories in the same order after a reset, so a change
  // here must be made there as well.
  zolt_add_theory(self->env, 0);
  zolt_add_theory(self->env, 5);
  zolt_add_theory(self->env, 3);

  // The transcendental kinds are not booleanisable.
  if (MarvoEnv_has_value(env, ENV_BOOLEANIZE_HASH)) {
    auto booleanize = MarvoEnv_get_as<hash_ptr>(env, ENV_BOOLEANIZE_HASH);
    // This marks the eleven consecutive node kinds from MATH_SIN to MATH_SIN + 10, so it relies on
    // those kinds staying next to each other in the node numbering.
    for (int kind = MATH_SIN; kind <= MATH_SIN + 10; ++kind)
      insert_assoc(booleanize, NODE_FROM_INT(kind), NODE_FROM_INT(1));
  }

  // These replace what bool_enc_client_init installed, so they must come after it. An encoder
  // built on this one sets its own finalize after zolt_enc_init returns, for the same reason.
  OBJECT(self)->finalize = zolt_enc_finalize;
  BASE_ENC(self)->commit_layer = zolt_enc_commit_layer;
  BASE_ENC(self)->remove_layer = zolt_enc_remove_layer;

  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // Native words are on unless the option is registered and set to false: an environment that does
  // not know the option gets them.
  self->native_word_support = !OptsHandler_is_option_registered(opts, "zolt_native_word_support") ||
                              OptsHandler_get_bool_option_value(opts, "zolt_native_word_support");
  if (opt_verbose_level_gt(opts, 4)) {
    Logger_log(MarvoEnv_get_logger(env), "Native word support is %s\n",
               self->native_word_support ? "enabled" : "disabled");
  }
  // This must be settled before the first layer is committed. It decides whether a frozen
  // variable's copies are keyed by their own time or by 0, and lookups use the value it has at
  // that moment.
  self->frozen_var_optimization = frozen_var_optimization;
}

ZoltEnc_ptr ZoltEnc_create(BddEnc_ptr bdd_enc, bool frozen_var_optimization) {
  static const char* const no_options[] = {nullptr, nullptr};
  return ZoltEnc_create_ext(bdd_enc, false, frozen_var_optimization, no_options);
}

// Goes through the object's finalize method, so the teardown that matches the encoder's real type
// runs.
void ZoltEnc_destroy(ZoltEnc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Creates an encoder and commits the layers that the boolean encoding already holds, so the
// variables have copies for times 0 and 1 on return whenever there is a layer to commit.
ZoltEnc_ptr zolt_bmc_new_encoder_ext(BddEnc_ptr bdd_enc, bool interpolation, const char* const* options) {
  ZoltEnc_ptr self = ZoltEnc_create_ext(bdd_enc, interpolation, true, options);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc));
  // A copy: committing may rebuild the boolean encoding's name cache.
  const std::vector<std::string> names = *BaseEnc_get_committed_layer_names(BASE_ENC(bool_enc));
  for (const std::string& name : names) {
    // Boolean layers hold the bits of scalar variables. They are skipped because
    // ZoltEnc_get_encodable_vars reaches the bits it needs from the variables themselves.
    if (!BoolEnc_is_bool_layer(name.c_str())) BaseEnc_commit_layer(BASE_ENC(self), name.c_str());
  }
  return self;
}

ZoltEnc_ptr zolt_bmc_new_encoder(BddEnc_ptr bdd_enc) {
  static const char* const no_options[] = {nullptr, nullptr};
  return zolt_bmc_new_encoder_ext(bdd_enc, false, no_options);
}

zolt_env ZoltEnc_get_environment(ZoltEnc_ptr self) { return self->env; }
BddEnc_ptr ZoltEnc_get_bdd_enc(ZoltEnc_ptr self) { return self->bdd_enc; }
int ZoltEnc_get_max_time(ZoltEnc_ptr self) { return self->max_time; }
int ZoltEnc_get_backtrack_count(ZoltEnc_ptr self) { return self->backtrack_count; }
bool ZoltEnc_get_native_word_support(ZoltEnc_ptr self) { return self->native_word_support; }
// The flag is read when a layer is committed and again when it is removed, to choose between a
// word and its bits. It should be set before any commit, as TCCZoltEnc does: a later change does
// not revisit declared variables, and a removal would then look for other names than the commit
// added.
void ZoltEnc_set_native_word_support(ZoltEnc_ptr self, bool flag) { self->native_word_support = flag; }
bool ZoltEnc_get_frozen_var_optimization(ZoltEnc_ptr self) { return self->frozen_var_optimization; }

// Declares the copy of var at time t, or does nothing when it exists, so callers may repeat a step
// freely. Failures are reported through ErrorMgr_rpterr and the normal result is 0.
int zolt_enc_declare_var_at_time(ZoltEnc_ptr self, node_ptr var, int t) {
  if (is_frozen(self, var)) t = 0;
  node_ptr key = timed_key(self, var, t);
  // The maps store the position in index2term plus one: the first variable has index 1 and sits at
  // position 0. Each lookup subtracts one again.
  auto found = self->timed_var2index.find(key);
  if (found != self->timed_var2index.end()) {
    if (verbose_ge(self, 5)) {
      Logger_nlog(MarvoEnv_get_logger(enc_env(self)), MarvoEnv_get_wff_printer(enc_env(self)),
                  "ZoltEnc: reusing variable '%N' zoltrix id=%d\n", key,
                  static_cast<int>(zolt_term_id(self->index2term[static_cast<std::size_t>(found->second - 1)])));
    }
    return 0;
  }
  const std::string name = solver_name(self, var, t);
  // The solver knows a constant by its name alone: a name that another
  // variable of this encoder holds would make the two one variable. The
  // solver's own table tells whose a name is (its constant is one of this
  // encoder's terms): names are as long as the hierarchy is deep, and a
  // map of them beside the solver's held and hashed their text again.
  auto ours = [self](zolt_term term) {
    return !ZOLT_ERROR_TERM(term) && self->term_id2index.count(zolt_term_id(term)) != 0;
  };
  auto refuse_shared = [&] {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(enc_env(self)),
                    "ZoltEnc: the variable '%s' has no solver name of its own (%s)\n", printed(self, var).c_str(),
                    name.c_str());
  };
  // SMT-LIB does not allow a bar or a backslash inside a quoted symbol, so a name with either is
  // refused before the solver sees it.
  if (name.find('|') != std::string::npos || name.find('\\') != std::string::npos) refuse_shared();
  zolt_type sort = zolt_enc_get_zolt_type(self, SymbTable_get_var_type(enc_table(self), var));
  zolt_decl decl = zolt_declare_variable(self->env, name.c_str(), sort);
  zolt_term term = ZOLT_ERROR_DECL(decl) ? zolt_error_term : zolt_make_constant(self->env, decl);
  // The key was not in the map, so a term this encoder already knows must belong to another
  // variable. Example: the names "a$" and :a$: both become ":a$:__AT0", because a double quote
  // turns into a colon, and the second of them is refused.
  if (ours(term)) refuse_shared();
  if (ZOLT_ERROR_TERM(term)) {
    // Refused; under another type the name may still be one of ours.
    const std::string why = zolt_last_error_message(self->env);
    zolt_decl held = zolt_find_decl(self->env, name.c_str());
    if (!ZOLT_ERROR_DECL(held) && ours(zolt_make_constant(self->env, held))) refuse_shared();
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(enc_env(self)), "ZoltEnc: the SMT solver refused the variable %s: %s\n",
                    name.c_str(), why.c_str());
  }
  if (verbose_ge(self, 5)) {
    Logger_log(MarvoEnv_get_logger(enc_env(self)), "ZoltEnc: declaring variable '%s' (id = %d)\n", name.c_str(),
               static_cast<int>(zolt_term_id(term)));
  }
  // The four tables change together: index2term and index2timed_var share positions, and the two
  // maps lead to them from the timed name and from the term's id. A term missing from
  // term_id2index would escape the check for shared names and could not be turned back into its
  // variable.
  const int i = static_cast<int>(self->index2term.size());
  self->index2term.push_back(term);
  self->index2timed_var.push_back(key);
  self->timed_var2index[key] = i + 1;
  self->term_id2index[zolt_term_id(term)] = i + 1;
  if (verbose_ge(self, 5)) {
    Logger_nlog(MarvoEnv_get_logger(enc_env(self)), MarvoEnv_get_wff_printer(enc_env(self)),
                "ZoltEnc: added variable '%N' zoltrix id=%d\n", key, static_cast<int>(zolt_term_id(term)));
  }
  return 0;
}

// Only steps beyond max_time are opened: with max_time 1 and t 3, times 2 and 3 are declared. A t
// that is not larger changes nothing, so max_time never falls here. For a frozen variable under
// the optimization each further step ends at its copy for time 0.
void ZoltEnc_allocates_vars_upto_time(ZoltEnc_ptr self, int t) {
  if (t <= self->max_time) return;
  // A copy: declaring never changes the list, but keep the walk safe.
  const std::vector<node_ptr> vars = self->vars;
  for (node_ptr v : vars) {
    for (int step = self->max_time + 1; step <= t; ++step) zolt_enc_declare_var_at_time(self, v, step);
  }
  self->max_time = t;
}

// A pure lookup that declares nothing. A variable that was never encoded, or a step not opened
// yet, gives zolt_error_term, so callers first open the steps they need with
// ZoltEnc_allocates_vars_upto_time.
zolt_term ZoltEnc_term_from_timed_var(ZoltEnc_ptr self, node_ptr var, int t) {
  if (is_frozen(self, var)) t = 0;
  auto found = self->timed_var2index.find(timed_key(self, var, t));
  if (found == self->timed_var2index.end()) return zolt_error_term;
  return self->index2term[static_cast<std::size_t>(found->second - 1)];
}

// The array has max_time + 1 entries, indexed by time, and the caller releases it with delete[].
// The result is null while no step has been opened, and an entry is zolt_error_term where no copy
// is recorded under that time.
zolt_term* ZoltEnc_terms_from_untimed_var(ZoltEnc_ptr self, node_ptr var) {
  if (self->max_time < 0) return nullptr;
  auto terms = new zolt_term[static_cast<std::size_t>(self->max_time) + 1];
  for (int t = 0; t <= self->max_time; ++t) {
    auto found = self->timed_var2index.find(timed_key(self, var, t));
    terms[t] = found == self->timed_var2index.end() ? zolt_error_term
                                                    : self->index2term[static_cast<std::size_t>(found->second - 1)];
  }
  return terms;
}

// The reverse of ZoltEnc_term_from_timed_var. A term that is not one of the encoder's variables
// leaves Nil and -1. Callers should test var for Nil rather than the time, because untimed copies
// have negative times as well.
void ZoltEnc_timed_var_from_term(ZoltEnc_ptr self, zolt_term term, node_ptr* var, int* time) {
  *var = Nil;
  *time = -1;
  if (ZOLT_ERROR_TERM(term)) return;
  auto found = self->term_id2index.find(zolt_term_id(term));
  if (found == self->term_id2index.end()) return;
  node_ptr key = self->index2timed_var[static_cast<std::size_t>(found->second - 1)];
  *var = car(key);
  *time = node_get_int(cdr(key));
}

// Turns variables into the names that get solver constants, each listed once. Booleans,
// infinite-precision numbers, and integer and word arrays stand for themselves; other finite types
// are replaced by their bits; variables of plain array type are left out. The caller destroys the
// returned list.
NodeList_ptr ZoltEnc_get_encodable_vars(ZoltEnc_ptr self, NodeList_ptr vars) {
  SymbTable_ptr st = enc_table(self);
  BoolEnc_ptr bool_enc = self->bool_enc;
  NodeList_ptr result = NodeList_create();
  auto append = [result](node_ptr v) {
    if (!NodeList_belongs_to(result, v)) NodeList_append(result, v);
  };
  auto append_bits = [&](node_ptr v) {
    NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, v);
    ListIter bi;
    NODE_LIST_FOREACH(bits, bi) append(static_cast<node_ptr>(NodeList_get_elem_at(bits, bi)));
    NodeList_destroy(bits);
  };
  ListIter it;
  NODE_LIST_FOREACH(vars, it) {
    auto v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    if (NodeList_belongs_to(result, v) || SymbType_is_array(type)) continue;
    const bool is_bit = BoolEnc_is_var_bit(bool_enc, v);
    // With native words the word itself is the constant. Its bits are left out, since otherwise
    // one value would be held by two unrelated sets of constants.
    if (self->native_word_support && is_bit &&
        SymbType_is_word(SymbTable_get_var_type(st, BoolEnc_get_scalar_var_from_bit(bool_enc, v)))) {
      continue;
    }
    if (SymbType_is_word(type)) {
      // The same word variable gives one name with native words and one name per bit without them.
      if (self->native_word_support) {
        append(v);
      } else {
        append_bits(v);
      }
    } else if (SymbType_is_infinite_precision(type) || SymbType_is_intarray(type) || SymbType_is_wordarray(type) ||
               SymbType_is_boolean(type) || is_bit) {
      append(v);
    } else {
      append_bits(v);
    }
  }
  return result;
}

NodeList_ptr ZoltEnc_get_encodable_vars_st_iter(ZoltEnc_ptr self, SymbTableIter iter) {
  NodeList_ptr symbols = SymbTable_iter_to_list(enc_table(self), iter);
  NodeList_ptr result = ZoltEnc_get_encodable_vars(self, symbols);
  NodeList_destroy(symbols);
  return result;
}

// Only wraps the expression in an ATTIME node; the time is not pushed down to the variables here.
// Nodes are found rather than created anew, so equal arguments give the same node.
node_ptr ZoltEnc_expr_to_timed_expr(ZoltEnc_ptr self, node_ptr expr, int t) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(enc_env(self));
  return NodeMgr_find_node(nodes, ATTIME, expr, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(t), Nil));
}

node_ptr ZoltEnc_expr_to_untimed_expr(ZoltEnc_ptr self, node_ptr expr) {
  return ExprMgr_untimed(MarvoEnv_get_expr_mgr(enc_env(self)), enc_table(self), expr);
}

node_ptr ZoltEnc_expr_to_untimed_expr_explicit_time(ZoltEnc_ptr self, node_ptr expr, int t) {
  return ExprMgr_untimed_explicit_time(MarvoEnv_get_expr_mgr(enc_env(self)), enc_table(self), expr, t);
}

// Returns expr conjoined with the mask of each variable it depends on, which rules out bit
// patterns that stand for no value of the variable. Without the masks the solver could pick such a
// pattern to satisfy the formula.
node_ptr ZoltEnc_get_expr_with_mask(ZoltEnc_ptr self, node_ptr expr) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(enc_env(self));
  SymbTable_ptr st = enc_table(self);
  Set_t deps = Formula_GetDependenciesByType(st, expr, Nil, 15, true);
  node_ptr mask = ExprMgr_true(em);
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto v = static_cast<node_ptr>(Set_GetMember(deps, it));
    node_ptr m;
    // The mask must speak of the same copy as the dependency: for x at time 3 the mask of x is
    // moved to time 3, and for next(x) it is wrapped in next. A mask left on the current x would
    // not constrain the copy that expr uses.
    if (node_get_type(v) == ATTIME) {
      m = ExprMgr_attime(em, BoolEnc_get_var_mask(self->bool_enc, car(v)), node_get_int(cdr(v)), st);
    } else if (node_get_type(v) == NEXT) {
      m = ExprMgr_next(em, BoolEnc_get_var_mask(self->bool_enc, car(v)), st);
    } else {
      m = BoolEnc_get_var_mask(self->bool_enc, v);
    }
    mask = ExprMgr_and(em, mask, m);
  }
  Set_ReleaseSet(deps);
  return ExprMgr_and(em, expr, mask);
}

// Adds a conversion only when the word has the other sign. An expression that already has the
// wanted sign, or is not a word at all, comes back unchanged.
node_ptr zolt_enc_word_ensure_sign(ZoltEnc_ptr self, node_ptr expr, bool is_signed) {
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(enc_table(self)), expr, Nil);
  if (is_signed && SymbType_is_unsigned_word(type))
    return ExprMgr_unsigned_word_to_signed(MarvoEnv_get_expr_mgr(enc_env(self)), expr);
  if (!is_signed && SymbType_is_signed_word(type))
    return ExprMgr_signed_word_to_unsigned(MarvoEnv_get_expr_mgr(enc_env(self)), expr);
  return expr;
}

// backtrack_count mirrors the depth of the solver's own stack, so points must be pushed and popped
// through these two methods and not on the environment directly. Push logs before counting and pop
// after, so a matching pair reports the same depth: 0 for the outermost.
void ZoltEnc_push_backtrack_point(ZoltEnc_ptr self) {
  if (verbose_ge(self, 5)) {
    Logger_log(MarvoEnv_get_logger(enc_env(self)), "ZoltEnc: saving backtrack point (depth = %d)\n",
               self->backtrack_count);
  }
  zolt_push_backtrack_point(self->env);
  ++self->backtrack_count;
}

void ZoltEnc_pop_backtrack_point(ZoltEnc_ptr self) {
  --self->backtrack_count;
  // Checked before the solver is touched, so a pop without a matching push is reported here
  // instead of reaching the solver.
  if (self->backtrack_count < 0) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(enc_env(self)), "%s:%d:%s: no backtrack point to restore", __FILE__,
                            __LINE__, "ZoltEnc_pop_backtrack_point");
  }
  zolt_pop_backtrack_point(self->env);
  if (verbose_ge(self, 5)) {
    Logger_log(MarvoEnv_get_logger(enc_env(self)), "ZoltEnc: restoring backtrack point (depth = %d)\n",
               self->backtrack_count);
  }
}

// The solver's status is passed back without being checked here, so the caller has to look at it.
// The assertion belongs to the current backtrack point and goes away when that point is popped.
int ZoltEnc_assert_expr(ZoltEnc_ptr self, node_ptr expr) {
  zolt_term term = ZoltEnc_expr_to_term(self, expr);
  if (verbose_ge(self, 6)) {
    char* text = zolt_term_repr(term);
    Logger_log(MarvoEnv_get_logger(enc_env(self)), "Asserted term:\n%s\n\n", text != nullptr ? text : "");
    zolt_free(text);
  }
  return zolt_assert_formula(self->env, term);
}

zolt_result ZoltEnc_solve(ZoltEnc_ptr self) {
  const zolt_result result = zolt_solve(self->env);
  if (result == ZOLT_UNKNOWN) {
    // An undecided check is no verdict: the caller's region gets the
    // report, never an answer it could read as unsatisfiable.
    const char* msg = zolt_last_error_message(self->env);
    ErrorMgr_error_msg(MarvoEnv_get_error_mgr(enc_env(self)),
                       "The SMT Solver replied UNKNOWN\nThe SMT solver message is: \"%s\"\n",
                       msg != nullptr ? msg : "");
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(enc_env(self)), 1);
  }
  return result;
}

// A reset leaves the environment without its theories, so they are added again, and the backtrack
// count returns to 0 with the solver's stack. The encoder's index tables are not touched: its
// variables still count as declared.
void ZoltEnc_reset_assertions(ZoltEnc_ptr self) {
  zolt_reset_env(self->env);
  zolt_add_theory(self->env, 0);
  zolt_add_theory(self->env, 5);
  zolt_add_theory(self->env, 3);
  self->backtrack_count = 0;
}

// On failure the solver's message goes to the error stream and the error term is still returned,
// so callers must test the result, as Zolt_model_extract_predicate_value does.
zolt_term ZoltEnc_expr_get_value(ZoltEnc_ptr self, node_ptr expr) {
  zolt_term value = zolt_get_model_value(self->env, ZoltEnc_expr_to_term(self, expr));
  if (ZOLT_ERROR_TERM(value))
    zolt_print_last_error(StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(enc_env(self))), self->env);
  return value;
}

zolt_term ZoltEnc_expr_get_value_at_time(ZoltEnc_ptr self, node_ptr expr, int t) {
  return ZoltEnc_expr_get_value(self, ZoltEnc_expr_to_timed_expr(self, expr, t));
}

// Reads a predicate's model value as a TRUE or FALSE node. The value may be a number instead of a
// truth value, with zero as false and any other integer as true. Nil means there was no value, or
// it was neither a number nor a boolean constant.
node_ptr Zolt_model_extract_predicate_value(ZoltEnc_ptr self, node_ptr expr, int t) {
  zolt_term value = ZoltEnc_expr_get_value_at_time(self, expr, t);
  if (ZOLT_ERROR_TERM(value)) return Nil;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(enc_env(self));
  if (zolt_term_is_number(self->env, value)) {
    mpq_t q;
    mpq_init(q);
    // The number must be whole, that is, have denominator 1: a value of 3 gives TRUE, while 1/2
    // ends in the internal error. Both tests read q before mpq_clear releases it.
    const bool ok = zolt_term_to_number(self->env, value, q) == 0 && mpz_cmp_ui(mpq_denref(q), 1) == 0;
    const bool zero = mpq_sgn(q) == 0;
    mpq_clear(q);
    if (!ok) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(enc_env(self)), "Unexpected error in model conversion");
    return zero ? ExprMgr_false(em) : ExprMgr_true(em);
  }
  if (zolt_term_is_true(self->env, value)) return ExprMgr_true(em);
  if (zolt_term_is_false(self->env, value)) return ExprMgr_false(em);
  return Nil;
}

// Gives Nil for an error term, for a term that is not an application of an uninterpreted function,
// and for a function that this encoder did not declare.
node_ptr ZoltEnc_function_term_to_function_name(ZoltEnc_ptr self, zolt_term term) {
  if (ZOLT_ERROR_TERM(term) || !zolt_term_is_uf(self->env, term)) return Nil;
  auto found = self->decl2function.find(zolt_decl_id(zolt_term_get_decl(term)));
  return found != self->decl2function.end() ? found->second : Nil;
}

int ZoltEnc_dump_expr(ZoltEnc_ptr self, node_ptr expr, std::FILE* file) {
  return zolt_to_smtlib1_file(self->env, ZoltEnc_expr_to_term(self, expr), file);
}

// The comment goes on a single line after ";;". It must not contain a line break, because the rest
// would then be read as part of the formula.
int ZoltEnc_write_smt_formula(ZoltEnc_ptr self, node_ptr expr, const char* comment, std::FILE* file) {
  std::fprintf(file, ";; %s\n", comment);
  return ZoltEnc_dump_expr(self, expr, file);
}

// exprs and names must both have count entries in the same order, as the solver pairs each term
// with the name at its position.
int ZoltEnc_write_smt_formulas(ZoltEnc_ptr self, int count, node_ptr* exprs, char** names, std::FILE* file) {
  std::vector<zolt_term> terms;
  for (int i = 0; i < count; ++i) terms.push_back(ZoltEnc_expr_to_term(self, exprs[i]));
  return zolt_named_list_to_smtlib2_file(self->env, static_cast<size_t>(count), names, terms.data(), file);
}

// The new encoder is complete before it takes the old one's place in the environment, and the old
// one is destroyed only after that, so a lookup never finds a destroyed encoder.
void Zolt_init_zolt_encoding(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  auto logger = MarvoEnv_get_logger(env);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "\nInitializing global zoltrix encoding...\n");
  ZoltEnc_ptr enc = zolt_bmc_new_encoder(MarvoEnv_get_bdd_enc(env));
  auto old = static_cast<ZoltEnc_ptr>(MarvoEnv_set_or_replace_value(env, ENV_ZOLT_ENCODER, enc));
  if (old != nullptr && old != enc) ZoltEnc_destroy(old);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Global zoltrix encoding initialized.\n");
}

ZoltEnc_ptr Zolt_init_zolt_encoding_with_itp_modelgen_proofgen(MarvoEnv_ptr env) {
  // The current encoder is destroyed before the new one is built, so the slot in the environment
  // is free for MarvoEnv_set_value. Pointers obtained earlier from Zolt_get_zolt_encoding are dead
  // after this call.
  Zolt_quit_encodings(env);
  static const char* const options[] = {"model_generation", "true", "interpolation", "true",
                                        "proof_generation", "true", nullptr,         nullptr};
  ZoltEnc_ptr enc = zolt_bmc_new_encoder_ext(MarvoEnv_get_bdd_enc(env), true, options);
  MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, enc);
  return enc;
}

// The environment keeps ownership of the encoder it returns; callers must not destroy it. Null
// means that none has been set up or that it has been removed.
ZoltEnc_ptr Zolt_get_zolt_encoding(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) return nullptr;
  return MarvoEnv_get_as<ZoltEnc_ptr>(env, ENV_ZOLT_ENCODER);
}

void Zolt_quit_encodings(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) return;
  // Taken out of the environment first, so code that runs during the destruction cannot look up
  // the dying encoder. A second call finds no value and returns at once.
  auto enc = static_cast<ZoltEnc_ptr>(MarvoEnv_remove_value(env, ENV_ZOLT_ENCODER));
  if (enc != nullptr) ZoltEnc_destroy(enc);
}
