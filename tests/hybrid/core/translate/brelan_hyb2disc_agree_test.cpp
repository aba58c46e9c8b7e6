// The discretisation against the hybrid semantics on generated linear
// hybrid networks: the reachability of a target in k steps, decided by z3
// and cvc5 on an SMT-LIB encoding of the hybrid semantics written
// independently of the tool, agrees with the bounded check of the
// discretised network (its processes' relations unrolled k steps with
// stuttering, synchronisations and interleaving); every counterexample of
// the discretised network, mapped back through the translation's map, is
// replayed exactly against the hybrid semantics.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <sstream>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "hybrid/core/translate/hybrid_replay.h"
#include "hybrid/core/translate/hyb2disc_fixture.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "smt/solver_process.h"
#include "teld_test_seeds.h"

namespace {

namespace hr = hybrid_replay;

// ---- The discretised network unrolled -------------------------------------------------

class Unrolling {
 public:
  // The object keeps bare pointers and frees none of them, so the environment and the network must
  // outlive it. With k steps there are k + 1 states, numbered 0 to k.
  Unrolling(MarvoEnv_ptr dst, BrelanNetworkDiscAsync_ptr net, int k)
      : dst_(dst), st_(MarvoEnv_get_symb_table(dst)), net_(net), k_(k) {}

  // Accepts an atom, or a dotted name whose parts are themselves plain; a Nil context on the left
  // is allowed. Other node kinds are refused, and script leaves those symbols undeclared.
  static bool plain_name(node_ptr v) {
    if (node_get_type(v) == ATOM) return true;
    return node_get_type(v) == DOT && (car(v) == Nil || plain_name(car(v))) && plain_name(cdr(v));
  }
  // name("p.x", 3) gives |p.x@3|. The bars make it a quoted SMT-LIB symbol, and parse_sexp keeps
  // them, so the same string also serves as the key into the model.
  static std::string name(const std::string& v, int i) { return "|" + v + "@" + std::to_string(i) + "|"; }
  std::string name(node_ptr v, int i) const { return name(exact_test::name_text(v), i); }
  // A Bool the encoding adds for process p at step i; it is no variable of the symbol table. check
  // and replay_counterexample build the same text from the process name, so the suffix must stay
  // equal in these places.
  static std::string stutter(node_ptr p, int i) { return name(exact_test::name_text(p) + ".stutters", i); }

  // The code of a symbolic constant (far from the numbers of ranges).
  long code(const std::string& text) {
    auto it = codes_.find(text);
    if (it != codes_.end()) return it->second;
    // Codes follow the order of first use: the first text gets 100000, the second 100001. Equal
    // texts share a code whichever process they come from. Both maps are filled together so that
    // text_of can invert the code.
    const long c = 100000 + static_cast<long>(codes_.size());
    codes_[text] = c;
    texts_[c] = text;
    return c;
  }
  // A number without a code stands for itself: 7 gives "7", while 100000 gives the first text that
  // was coded.
  std::string text_of(long c) const { return texts_.count(c) ? texts_.at(c) : std::to_string(c); }

  // Names at step i (under next at i + 1), constants by their codes.
  std::string term(node_ptr e, int i) {
    // The callback returns true for the nodes it has translated itself; false leaves the node to
    // smt_with.
    return exact_test::smt_with(e, [&](node_ptr n, std::string* text) {
      switch (node_get_type(n)) {
        case ATOM:
        case DOT:
          // A constant has the same code at each step, so its text carries no step index, unlike
          // that of a variable.
          if (SymbTable_is_symbol_constant(st_, n)) {
            *text = std::to_string(code(exact_test::name_text(n)));
          } else if (SymbTable_is_symbol_var(st_, n)) {
            *text = name(n, i);
          } else {
            // check catches this exception around script and reports it as a test failure.
            throw std::runtime_error("not a variable: " + exact_test::name_text(n));
          }
          return true;
        // The shift is made by recursion: next(x) at step 1 becomes x@2. Transitions are unrolled
        // for steps below k, so a single next reaches state k at most, which is still declared.
        case NEXT:
          *text = term(car(n), i + 1);
          return true;
        default:
          return false;
      }
    });
  }
  std::string expr(node_ptr e, int i) {
    // An absent constraint restricts nothing, so it becomes true and can stand inside any
    // assertion.
    if (e == Nil) return "true";
    // Flattening and expanding the defines first leaves term with names it can look up as
    // constants or variables.
    return term(Compile_FlattenSexpExpandDefine(st_, e, Nil), i);
  }

  // Whether the discretised network reaches target (SMT text over
  // name(v, k)) in k steps; values: the terms whose values z3 reports.
  std::string script(const std::string& target, const std::vector<std::string>& values) {
    std::string s = "(set-option :produce-models true)\n(set-logic ALL)\n";
    // Declarations are gathered in s and assertions in body, and the two are joined at the end.
    // The loops can thus produce both at once while each name is still declared before its use.
    std::string body;
    SymbTableIter it;
    for (SymbTable_gen_iter(st_, &it, STT_VAR); !SymbTable_iter_is_end(st_, &it); SymbTable_iter_next(st_, &it)) {
      node_ptr v = SymbTable_iter_get_symbol(st_, &it);
      if (!plain_name(v)) continue;  // the bits of the boolean encoding
      SymbType_ptr type = SymbTable_get_var_type(st_, v);
      for (int i = 0; i <= k_; ++i) {
        const std::string n = name(v, i);
        if (SymbType_is_boolean(type)) {
          s += "(declare-const " + n + " Bool)\n";
        } else if (SymbType_is_real(type) || SymbType_is_continuous(type)) {
          s += "(declare-const " + n + " Real)\n";
        } else if (SymbType_is_integer(type)) {
          s += "(declare-const " + n + " Int)\n";
        } else if (SymbType_is_enum(type)) {
          // An enumeration is an Int held to its values' codes. With two values coded 100000 and
          // 100001, the assertion is (or false (= n 100000) (= n 100001)); the leading false keeps
          // the term well formed for an empty list.
          s += "(declare-const " + n + " Int)\n";
          std::string domain = "(or false";
          for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
            domain += " (= " + n + " " + term(car(l), i) + ")";
          }
          body += "(assert " + domain + "))\n";
        } else {
          throw std::runtime_error("no sort for " + exact_test::name_text(v));
        }
      }
    }
    std::vector<BrelanNetworkProcDisc_ptr> named;
    BrelanNetworkProcDisc_ptr main = nullptr;
    for (BrelanNetworkIter p = BrelanNetworkIter_get_first(BRELAN_NETWORK(net_), BRELAN_NETWORK_ITER_ALL);
         !BrelanNetworkIter_is_end(p); p = BrelanNetworkIter_get_next(p)) {
      BrelanNetworkProcDisc_ptr proc = BrelanNetworkDiscAsyncIter_get_proc(p);
      // The process without a name is kept apart: it gets no stutter flag and no event, and its
      // relation is asserted at each step without a guard.
      if (BrelanNetworkProcess_get_name(BRELAN_NETWORK_PROCESS(proc)) == Nil) {
        main = proc;
      } else {
        named.push_back(proc);
      }
    }
    auto fsm = [](BrelanNetworkProcDisc_ptr p) { return BrelanNetworkProcDisc_get_fsm(p); };
    auto pname = [](BrelanNetworkProcDisc_ptr p) { return BrelanNetworkProcess_get_name(BRELAN_NETWORK_PROCESS(p)); };
    node_ptr event_symbol = BrelanNetworkAsync_get_event_symbol(net_);
    // True when p moves in step i with event w. The stutter flag has to be tested too, because the
    // event variable has some value in the model even while p stands still.
    auto does = [&](node_ptr p, node_ptr w, int i) {
      return "(and (not " + stutter(p, i) +
             ") (= " + name(brelan_utils_get_event_var_from_symbol(dst_, p, event_symbol), i) + " " + term(w, i) + "))";
    };
    std::vector<BrelanNetworkProcDisc_ptr> all = named;
    if (main != nullptr) all.push_back(main);
    for (BrelanNetworkProcDisc_ptr p : all) {
      // The initial condition binds state 0 alone, whereas the invariants below bind each state
      // from 0 to k, the last included.
      body += "(assert " + expr(SexpFsm_get_init(fsm(p)), 0) + ")\n";
      for (int i = 0; i <= k_; ++i) body += "(assert " + expr(SexpFsm_get_invar(fsm(p)), i) + ")\n";
    }
    for (int i = 0; i < k_; ++i) {
      if (main != nullptr) body += "(assert " + expr(SexpFsm_get_trans(fsm(main)), i) + ")\n";
      // Collects "some named process moves". Without it a step in which they all stutter would
      // satisfy the encoding.
      std::string some = "(or false";
      for (BrelanNetworkProcDisc_ptr p : named) {
        s += "(declare-const " + stutter(pname(p), i) + " Bool)\n";
        some += " (not " + stutter(pname(p), i) + ")";
        // The relation is demanded of a process just when it moves; a stuttering process is bound
        // by the frame below instead.
        body += "(assert (=> (not " + stutter(pname(p), i) + ") " + expr(SexpFsm_get_trans(fsm(p)), i) + "))\n";
        // A process that stutters keeps its state variables.
        std::string frame = "(and true";
        Set_t vars = BrelanNetworkProcess_get_proc_vars(BRELAN_NETWORK_PROCESS(p));
        Set_Iterator_t vi;
        SET_FOREACH(vars, vi) {
          auto v = static_cast<node_ptr>(Set_GetMember(vars, vi));
          // Only state variables are framed; the others may change freely during a stutter. The
          // equality links i + 1 to i, so a kept value passes unchanged to the next state.
          if (SymbTable_is_symbol_state_var(st_, v)) frame += " (= " + name(v, i + 1) + " " + name(v, i) + ")";
        }
        body += "(assert (=> " + stutter(pname(p), i) + " " + frame + ")))\n";
      }
      body += "(assert " + some + "))\n";
      for (BrelanSyncIter si = BrelanSyncIter_get_first(net_, 1); !BrelanSyncIter_is_end(si);
           si = BrelanSyncIter_get_next(si)) {
        node_ptr sync = BrelanSyncIter_get_sync(si);
        node_ptr p1 = brelan_expr_sync_get_p1_name(sync);
        node_ptr p2 = brelan_expr_sync_get_p2_name(sync);
        // a and b say that each partner performs its half of the synchronisation in this step.
        const std::string a = does(p1, brelan_expr_strong_sync_get_p1_event(sync), i);
        const std::string b = does(p2, brelan_expr_strong_sync_get_p2_event(sync), i);
        node_ptr c = brelan_expr_sync_get_condition(sync);
        std::string condition = "true";
        if (c != Nil) {
          // A pair stands for an equation between its two sides; any other condition is taken as a
          // boolean expression. Both are read at step i.
          condition = node_get_type(c) == CONS ? "(= " + expr(car(c), i) + " " + expr(cdr(c), i) + ")" : expr(c, i);
        }
        // The equality makes the partners act together or not at all: if p does its event while q
        // stutters, a is true and b false, and the model is excluded. The condition is required
        // just when the synchronisation takes place.
        body += "(assert (and (= " + a + " " + b + ") (=> " + a + " " + condition + ")))\n";
      }
      // Interleaving: an event another process does not share with P
      // makes P stutter.
      for (BrelanNetworkProcDisc_ptr p : named) {
        std::string others = "(or false";
        for (BrelanNetworkProcDisc_ptr q : named) {
          if (q == p) continue;
          node_ptr ev = brelan_utils_get_event_var_from_symbol(dst_, pname(q), event_symbol);
          for (node_ptr l = SymbType_get_enum_type_values(SymbTable_get_var_type(st_, ev)); l != Nil; l = cdr(l)) {
            // Nil means that q's event has no synchronisation with p. Such events are collected,
            // and doing one of them forces p to stutter. Two processes can therefore move in the
            // same step only with events they share with each other; a third one without a share
            // in them stands still.
            if (BrelanNetworkAsync_lookup_shared_event(net_, pname(q), car(l), pname(p)) == Nil) {
              others += " " + does(pname(q), car(l), i);
            }
          }
        }
        body += "(assert (=> " + others + ") " + stutter(pname(p), i) + "))\n";
      }
    }
    // The duration of each step, as the first process's delta says it.
    for (int i = 0; i < k_ && !named.empty(); ++i) {
      // A fixed name for the duration lets the replay read it without knowing which process
      // supplied it. There is one per step, so k of them; without a named process the loop is
      // skipped, since front() would have no element.
      s += "(declare-const " + name("step.delta", i) + " Real)\n";
      body += "(assert (= " + name("step.delta", i) + " " +
              expr(brelan_utils_get_delta_var(dst_, pname(named.front())), i) + "))\n";
    }
    // The get-value command comes last on purpose: check cuts the script at that text to get a
    // version that only asks for satisfiability.
    s += body + "(assert " + target + ")\n(check-sat)\n(get-value (";
    for (const std::string& v : values) s += v + " ";
    return s + "))\n";
  }

 private:
  MarvoEnv_ptr dst_;
  SymbTable_ptr st_;
  BrelanNetworkDiscAsync_ptr net_;
  int k_;
  // Filled while script translates the terms, so text_of can name an event only on the same object
  // that built the script.
  std::map<std::string, long> codes_;
  std::map<long, std::string> texts_;
};

// ---- Values of a model ---------------------------------------------------------------

struct Sexp {
  // Used for a leaf; for a list it stays empty and the elements are in the vector. An empty list
  // therefore looks like an empty atom.
  std::string atom;
  std::vector<Sexp> list;
};

// Reads one expression from position at and leaves at just behind it, which lets the recursive
// calls continue where the last one stopped. "(- 3)" gives a list of the atoms "-" and "3".
Sexp parse_sexp(const std::string& text, std::size_t& at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  Sexp e;
  if (at < text.size() && text[at] == '(') {
    ++at;
    while (true) {
      while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
      // The end of the text closes a list as well, so a truncated answer ends the loop.
      if (at >= text.size() || text[at] == ')') break;
      e.list.push_back(parse_sexp(text, at));
    }
    ++at;
    return e;
  }
  // A quoted symbol is taken whole up to the closing bar, bars included, since it may contain
  // spaces or parentheses.
  if (at < text.size() && text[at] == '|') {
    const std::size_t end = text.find('|', at + 1);
    e.atom = text.substr(at, end + 1 - at);
    at = end + 1;
    return e;
  }
  while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])) && text[at] != '(' &&
         text[at] != ')') {
    e.atom += text[at++];
  }
  return e;
}

// A value term: a decimal, (- v), (/ a b), true or false (as 1 and 0).
mpq_class value_of(const Sexp& e) {
  // Booleans become numbers so that one map can hold the whole model; the replay tests a stutter
  // flag against 0.
  if (e.list.empty()) {
    if (e.atom == "true") return 1;
    if (e.atom == "false") return 0;
    return exact_test::decimal(e.atom);
  }
  if (e.list[0].atom == "-" && e.list.size() == 2) return -value_of(e.list[1]);
  // Quotients stay exact rationals: (/ (- 1) 2) evaluates its first argument to -1 and gives -1/2,
  // with no rounding that could disturb the replay.
  if (e.list[0].atom == "/") return value_of(e.list[1]) / value_of(e.list[2]);
  throw std::runtime_error("not a value");
}

// The (name value) pairs of the answer to get-value.
std::map<std::string, mpq_class> model_of(const std::string& text) {
  std::map<std::string, mpq_class> out;
  // The search for two opening parentheses skips the "sat" before the pairs. An answer without
  // them gives an empty map.
  const std::size_t open = text.find("((");
  if (open == std::string::npos) return out;
  std::size_t at = open;
  Sexp all = parse_sexp(text, at);
  for (const Sexp& pair : all.list) {
    if (pair.list.size() == 2) out[pair.list[0].atom] = value_of(pair.list[1]);
  }
  return out;
}

std::string first_word(const std::string& text) {
  std::istringstream in(text);
  std::string w;
  in >> w;
  return w;
}

// ---- The test -------------------------------------------------------------------------

class Hyb2DiscAgreeTest : public Hyb2DiscTest {
 protected:
  // One generated network: the answers agree, and a counterexample of the
  // discretised network replays. Returns whether all four answers were
  // decided (sat or unsat) and agree; *sat whether the target is reached.
  bool check(const hr::Network& net, int k, bool time_var, bool merge, bool* sat) {
    const std::string model = hr::to_pexa(net);
    std::string report;
    EXPECT_TRUE(compile(model, &report)) << report << model;
    if (!testing::Test::HasFailure() && !discretize(options(1, time_var, merge), &report)) {
      ADD_FAILURE() << report << model;
    }
    // Leaves before the unrolling is built, because after a failed compilation or translation
    // there is no result to unroll.
    if (testing::Test::HasFailure()) return false;
    Unrolling unroll(dst(), result(), k);
    const hr::Proc& tp = net.procs[net.target_proc];
    // The target is one process's location together with an atom over its variables, both taken in
    // state k; reaching it earlier does not count.
    const std::string target =
        "(and (= " + Unrolling::name(tp.name + ".loc", k) + " " + std::to_string(net.target_loc) + ") " +
        hr::smt_atom(net.target, [&](const std::string& v) { return Unrolling::name(tp.name + "." + v, k); }) + ")";
    // What a counterexample needs, by destination names.
    std::vector<std::string> values;
    MarvoEnv_ptr d = dst();
    // The nodes are built by the destination's own managers, as DOT(DOT(Nil, p), v). The same node
    // made in another environment would be a different pointer and could not serve for lookups
    // here.
    auto dst_name = [&](const std::string& p, const std::string& v) {
      NodeMgr_ptr dn = MarvoEnv_get_node_mgr(d);
      UStringMgr_ptr ds = MarvoEnv_get_string_mgr(d);
      node_ptr pn = NodeMgr_find_node(
          dn, DOT, Nil, NodeMgr_find_node(dn, ATOM, (node_ptr)UStringMgr_find_string(ds, p.c_str()), Nil));
      return NodeMgr_find_node(dn, DOT, pn,
                               NodeMgr_find_node(dn, ATOM, (node_ptr)UStringMgr_find_string(ds, v.c_str()), Nil));
    };
    // event_vars has one entry per process in the order of net.procs, and later loops index it by
    // that position. state_vars is flat, so its owners are recovered from the names.
    std::vector<node_ptr> state_vars, event_vars;
    for (const hr::Proc& p : net.procs) {
      state_vars.push_back(dst_name(p.name, "loc"));
      for (const std::string& v : p.vars) state_vars.push_back(dst_name(p.name, v));
      event_vars.push_back(dst_name(p.name, "EVENT"));
    }
    for (int i = 0; i <= k; ++i) {
      for (node_ptr v : state_vars) values.push_back(unroll.name(v, i));
      // The last state has no step after it: for k = 2, states 0, 1 and 2 are asked for, but
      // events, stutter flags and durations for steps 0 and 1 only.
      if (i == k) break;
      for (std::size_t p = 0; p < net.procs.size(); ++p) {
        values.push_back(unroll.name(event_vars[p], i));
        values.push_back(Unrolling::name(net.procs[p].name + ".stutters", i));
      }
      values.push_back(Unrolling::name("step.delta", i));
    }
    std::string disc;
    try {
      disc = unroll.script(target, values);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      return false;
    }
    const std::string reference = hr::smt_reference(net, k);
    const std::string z3_ref = first_word(smt_test::run_solver_text("z3", reference));
    const std::string cvc5_ref = first_word(smt_test::run_solver_text("cvc5 --lang smt2", reference));
    // The full text is kept because it holds the model as well as the verdict.
    const std::string z3_disc_text = smt_test::run_solver_text("z3", disc);
    const std::string z3_disc = first_word(z3_disc_text);
    // cvc5 decides the unrolling without the model.
    const std::string cvc5_disc =
        first_word(smt_test::run_solver_text("cvc5 --lang smt2", disc.substr(0, disc.rfind("(get-value"))));
    const std::vector<std::string> answers{z3_ref, cvc5_ref, z3_disc, cvc5_disc};
    for (const std::string& a : answers) {
      // A timeout or an error message ends the case without a failure, but agree has already
      // counted it as a case, so too many of them break its lower bound.
      if (a != "sat" && a != "unsat") return false;  // undecided: not counted
    }
    EXPECT_TRUE(z3_ref == cvc5_ref && z3_ref == z3_disc && z3_disc == cvc5_disc)
        << "z3 " << z3_ref << ", cvc5 " << cvc5_ref << " on the hybrid semantics; z3 " << z3_disc << ", cvc5 "
        << cvc5_disc << " on the discretised network (time var " << time_var << ", merge " << merge << ")\n"
        << model;
    *sat = z3_disc == "sat";
    if (*sat) replay_counterexample(net, k, unroll, model_of(z3_disc_text), state_vars, event_vars, model);
    // A failed replay or a disagreement above is recorded by the test framework, so this also
    // returns false for those.
    return !testing::Test::HasFailure();
  }

  // The discretised network's run, mapped back to the source through the
  // translation's map, is a run of the hybrid network.
  void replay_counterexample(const hr::Network& net, int k, Unrolling& unroll,
                             const std::map<std::string, mpq_class>& values, const std::vector<node_ptr>& state_vars,
                             const std::vector<node_ptr>& event_vars, const std::string& model) {
    BrelanTranslateMap_ptr map = BrelanTranslateBase_get_map(base());
    // A missing value throws instead of defaulting to 0, which would silently alter the run; the
    // handler below turns it into a failure.
    auto value = [&](const std::string& n) {
      auto it = values.find(n);
      if (it == values.end()) throw std::runtime_error("no value for " + n);
      return it->second;
    };
    hr::Run run;
    try {
      for (int i = 0; i <= k; ++i) {
        hr::State s;
        // Locations start at -1, so one that no mapped variable fills in cannot pass for location
        // 0.
        s.loc.assign(net.procs.size(), -1);
        s.x.assign(net.procs.size(), {});
        for (node_ptr v : state_vars) {
          node_ptr src = BrelanTranslateMap_get_src_symbol(map, v);
          // A fatal assertion returns from the function at once, which is why this one has to
          // return void.
          ASSERT_NE(src, nullptr) << exact_test::name_text(v) << " has no source";
          const std::string text = exact_test::name_text(src);
          // The source name is split at its first dot: "p.x" gives process "p" and variable "x".
          const std::string proc = text.substr(0, text.find('.'));
          const std::string var = text.substr(text.find('.') + 1);
          for (std::size_t p = 0; p < net.procs.size(); ++p) {
            if (net.procs[p].name != proc) continue;
            const mpq_class q = value(unroll.name(v, i));
            if (var == "loc") {
              // A location is a whole number, so the numerator is its value.
              s.loc[p] = static_cast<int>(q.get_num().get_si());
            } else {
              s.x[p][var] = q;
            }
          }
        }
        run.states.push_back(s);
        if (i == k) break;
        hr::Step step;
        step.delta = value(Unrolling::name("step.delta", i));
        for (std::size_t p = 0; p < net.procs.size(); ++p) {
          ASSERT_NE(BrelanTranslateMap_get_src_symbol(map, event_vars[p]), nullptr);
          const bool stays = value(Unrolling::name(net.procs[p].name + ".stutters", i)) != 0;
          const long code = value(unroll.name(event_vars[p], i)).get_num().get_si();
          // An empty label marks a process that stutters. Otherwise the event's number is turned
          // back into its name through the codes given out while the script was built.
          step.label.push_back(stays ? "" : unroll.text_of(code));
        }
        run.steps.push_back(step);
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      return;
    }
    std::string why;
    EXPECT_TRUE(hr::replay(net, run, &why)) << why << "\n" << model;
    // Counts the runs handed to the replay, including one it rejects, as the expectation above
    // does not leave the function.
    ++replayed;
  }

  // Generated networks of min to max processes, count per seed; the
  // agreement count is printed.
  void agree(const char* what, unsigned seed, int min, int max, int count) {
    int agreements = 0, reached = 0, cases = 0;
    for (unsigned s : teld_test_seeds<unsigned>("TELD_HYB2DISC_SEEDS", {seed})) {
      // The network, k and both options are drawn from this one generator, so an added or
      // reordered draw changes the cases that follow for the same seed.
      std::mt19937 rng(s);
      for (int n = 0; n < count && !testing::Test::HasFailure(); ++n) {
        const hr::Network net = hr::generate(rng, min, max);
        const int k = hr::pick(rng, 2, 4);
        // Clocks or not, one delta or one per process.
        const bool time_var = hr::pick(rng, 0, 1) == 1;
        const bool merge = hr::pick(rng, 0, 1) == 1;
        bool sat = false;
        ++cases;
        if (check(net, k, time_var, merge, &sat)) {
          ++agreements;
          reached += sat;
        }
        BrelanHyb2Disc_destroy(translation);
        // Cleared so that the fixture's TearDown does not meet a pointer to the destroyed
        // translation. Each case then starts from a fresh set-up, and after the last one the
        // framework's own TearDown finds the fixture set up again.
        translation = nullptr;
        Hyb2DiscTest::TearDown();
        Hyb2DiscTest::SetUp();
      }
    }
    std::printf("hyb2disc agreement (%s): %d of %d networks (%d reach their target, %d counterexamples replayed)\n",
                what, agreements, cases, reached, replayed);
    // At least three quarters of the cases must be decided and agree: 12 of 16, or 9 of 12.
    EXPECT_GE(agreements, cases * 3 / 4);
    // With the next check this asks for both verdicts, at least one reached target and one
    // unreached; a series with a single verdict would say little about the translation.
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, agreements);
  }

  // Runs over all cases of one test: the TearDown and SetUp calls between cases are those of the
  // base class and leave it alone.
  int replayed = 0;
};

// With a single named process the clause that some process moves rules out stuttering, so this
// exercises its own relation without partners or interleaving.
TEST_F(Hyb2DiscAgreeTest, SingleProcessesAgreeWithTheHybridSemantics) { agree("one process", 2520, 1, 1, 16); }

// Several processes bring in the stutter frames, the synchronisations and the interleaving
// clauses.
TEST_F(Hyb2DiscAgreeTest, SynchronisedNetworksAgreeWithTheHybridSemantics) {
  agree("two or three processes", 2521, 2, 3, 12);
}

}  // namespace
