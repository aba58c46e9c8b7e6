// Building the module-instance tree from the parse tree of a model.
#include "checker/core/compile/compileHrc.h"

#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "kit/Owned.h"

namespace {

// The parser keeps sections, declarations and entries last first; the tree
// keeps them in source order, so a dumped tree reads back into the same tree.
std::vector<node_ptr> source_order(node_ptr list) {
  // Copies the cells front to back, then builds the result from the reverse iterators. The list
  // itself is only read, and Nil gives an empty vector. For example, the parser's list (c b a)
  // comes back as a, b, c.
  std::vector<node_ptr> items;
  for (node_ptr l = list; l != Nil; l = cdr(l)) items.push_back(car(l));
  return std::vector<node_ptr>(items.rbegin(), items.rend());
}

// Processes and ISA declarations make the tree unusable for its users.
void mark_unusable(HrcNode_ptr node) {
  HrcNode_set_undef(node, reinterpret_cast<void*>(-1));
  for (HrcNode_ptr up = HrcNode_get_parent(node); up != nullptr && !HrcNode_is_root(up); up = HrcNode_get_parent(up)) {
    HrcNode_set_undef(up, reinterpret_cast<void*>(-1));
  }
}

// Sets the parser line for a report and puts it back afterwards.
struct LineGuard {
  // The value marvo_yylineno had on entry. The destructor writes it back on every way out of the
  // scope, also when a report unwinds through it.
  int saved;
  explicit LineGuard(int line) : saved(marvo_yylineno) { marvo_yylineno = line; }
  ~LineGuard() { marvo_yylineno = saved; }
};

// Records each declaration (name . type) of one variable section in node. A module instance
// becomes a child node whose body is filled by Compile_fill_hrc_from_mod_body, which calls back
// here for the child's own variables, so the two functions together walk the whole instance tree.
void add_vars(MarvoEnv_ptr env, NodeMgr_ptr nodes, int section, node_ptr decls, HrcNode_ptr node, hash_ptr modules) {
  for (node_ptr decl : source_order(decls)) {
    node_ptr name = car(decl);
    node_ptr type = cdr(decl);
    // A Nil type gets kind 0 without being read, since there is no node to ask.
    const int kind = type != Nil ? node_get_type(type) : 0;
    switch (kind) {
      case PROCESS:
        mark_unusable(node);
        break;
      case MODTYPE: {
        // The table is keyed by the atoms NodeMgr_find_atom gives, so the name has to go through
        // the same call before it is looked up.
        node_ptr module_name = NodeMgr_find_atom(nodes, car(type));
        node_ptr module = static_cast<node_ptr>(find_assoc(modules, module_name));
        if (module == Nil) {
          // An unknown module is reported at the line of the declaration that uses it. The code
          // below reads module, so it relies on the report not returning.
          LineGuard line(node_get_lineno(decl));
          ErrorMgr_error_undefined(MarvoEnv_get_error_mgr(env), module_name);
        }
        HrcNode_ptr child = HrcNode_create(env);
        // The child carries the line where its module is defined, not the line of this
        // declaration. In a MODULE node the car is the head (name . formals) and the cdr is the
        // list of sections.
        HrcNode_set_lineno(child, node_get_lineno(module));
        HrcNode_set_name(child, car(car(module)));
        HrcNode_set_instance_name(child, name);
        // The child is linked before its parameters and body are read. mark_unusable climbs
        // through the parents while the body is filled, and a report on the way leaves the child
        // inside the tree that the caller owns.
        HrcNode_link_nodes(node, child);
        // Stays in force while the child's body is filled as well, so a report there that sets no
        // line of its own names this declaration.
        LineGuard line(node_get_lineno(decl));
        compile_make_params_hrc(env, name, cdr(type), cdr(car(module)), child);
        Compile_fill_hrc_from_mod_body(env, nodes, cdr(module), child, modules);
        break;
      }
      case BOOLEAN:
      case CLOCK:
      case SCALAR:
      case TWODOTS:
      case UNSIGNED_WORD:
      case SIGNED_WORD:
      case INT:
      case REAL:
      case WORDARRAY:
      case ARRAY_TYPE: {
        // The type is kept as parsed, with nothing resolved, and the pair takes the line of the
        // declaration.
        node_ptr pair = NodeMgr_new_lined_node(nodes, CONS, name, type, node_get_lineno(decl));
        if (section == VAR) {
          HrcNode_add_state_variable(node, pair);
        } else if (section == FROZENVAR) {
          HrcNode_add_frozen_variable(node, pair);
        } else {
          // Whatever is neither VAR nor FROZENVAR lands here; the only other section kind the
          // caller passes is IVAR.
          HrcNode_add_input_variable(node, pair);
        }
        break;
      }
      default:
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "compile_fill_hrc_add_var: type = %d", kind);
    }
  }
}

}  // namespace

HrcNode_ptr Compile_hrc_from_parse_tree(MarvoEnv_ptr env, NodeMgr_ptr nodes, node_ptr root_name, node_ptr parse_tree) {
  // Ties the table to this scope, so it is freed on return and also when a report unwinds.
  struct Table {
    hash_ptr map = new_assoc();
    ~Table() { free_assoc(map); }
  } modules;
  for (node_ptr l = parse_tree; l != Nil; l = cdr(l)) {
    node_ptr module = car(l);
    insert_assoc(modules.map, NodeMgr_find_atom(nodes, car(car(module))), module);
  }
  node_ptr root_atom = NodeMgr_find_atom(nodes, root_name);
  node_ptr module = static_cast<node_ptr>(find_assoc(modules.map, root_atom));
  // Everything below reads module, so an unknown root has to stop here.
  if (module == Nil) ErrorMgr_error_undefined(MarvoEnv_get_error_mgr(env), root_name);

  // A report part way leaves nobody holding the new tree: it goes with the
  // unwinding.
  teld::Owned<HrcNode_destroy_recur> tree(HrcNode_create(env));
  HrcNode_set_lineno(tree.get(), node_get_lineno(module));
  HrcNode_set_name(tree.get(), car(car(module)));
  // The root has formals but nobody to give it actuals. They are added directly because
  // compile_make_params_hrc would report the first of them as lacking an actual.
  for (node_ptr param : source_order(cdr(car(module)))) {
    HrcNode_add_formal_parameter(tree.get(), NodeMgr_cons(nodes, param, Nil));
  }
  Compile_fill_hrc_from_mod_body(env, nodes, cdr(module), tree.get(), modules.map);
  // Ownership passes to the caller only now, when the tree is complete.
  return tree.release();
}

// Sections are recorded as parsed: no name is qualified and no formula is put in a context. The
// recursion goes through add_vars, which calls this again with the body of each instance's module.
void Compile_fill_hrc_from_mod_body(MarvoEnv_ptr env, NodeMgr_ptr nodes, node_ptr body, HrcNode_ptr node,
                                    hash_ptr modules) {
  for (node_ptr section : source_order(body)) {
    switch (node_get_type(section)) {
      case TRANS:
        HrcNode_add_trans_expr(node, car(section));
        break;
      case INIT:
        HrcNode_add_init_expr(node, car(section));
        break;
      case INVAR:
        HrcNode_add_invar_expr(node, car(section));
        break;
      case URGENT:
        HrcNode_add_urgent_expr(node, car(section));
        break;
      case ASSIGN:
        compile_add_assign_hrc(nodes, node, car(section));
        break;
      case JUSTICE:
        HrcNode_add_justice_expr(node, car(section));
        break;
      case COMPASSION:
        // The two formulas are paired again in a CONS cell that carries the line of the section.
        HrcNode_add_compassion_expr(
            node, NodeMgr_new_lined_node(nodes, CONS, car(car(section)), cdr(car(section)), node_get_lineno(section)));
        break;
      // Property sections are themselves (formula . name) cells.
      case SPEC:
        HrcNode_add_ctl_property_expr(node, section);
        break;
      case LTLSPEC:
        HrcNode_add_ltl_property_expr(node, section);
        break;
      case PSLSPEC:
        HrcNode_add_psl_property_expr(node, section);
        break;
      case INVARSPEC:
        HrcNode_add_invar_property_expr(node, section);
        break;
      case COMPUTE:
        HrcNode_add_compute_property_expr(node, section);
        break;
      case DEFINE:
        // Each entry is recorded as its own (name . body) pair with its own line, so a section
        // with three DEFINEs gives three records.
        for (node_ptr def : source_order(car(section))) {
          HrcNode_add_define(node, NodeMgr_new_lined_node(nodes, CONS, car(def), cdr(def), node_get_lineno(def)));
        }
        break;
      case ISA:
        mark_unusable(node);
        break;
      case CONSTANTS: {
        // The reversed list is temporary: it puts the constants in source order for the one call
        // that records them.
        node_ptr constants = reverse_ns(nodes, car(section));
        HrcNode_add_constants(node, constants);
        free_list(nodes, constants);
        break;
      }
      case PRED:
      case MIRROR:
        break;
      case PSYNTH_PROB:
        HrcNode_add_psynth_problem(node, section);
        break;
      // Sections the parser reads in any module: a tree that stopped on them
      // would end the process on a valid model.
      case DEFINE_PROPERTY:
        HrcNode_add_property_pattern_expr(node, section);
        break;
      case KLTL_PROB:
        HrcNode_add_kltl_problem(node, section);
        break;
      case FUN:
        for (node_ptr decl : source_order(car(section))) {
          HrcNode_add_frozen_function(node,
                                      NodeMgr_new_lined_node(nodes, CONS, car(decl), cdr(decl), node_get_lineno(decl)));
        }
        break;
      case VAR:
      case FROZENVAR:
      case IVAR:
        // The section's kind goes along because add_vars picks the list of state, frozen or input
        // variables by it.
        add_vars(env, nodes, node_get_type(section), car(section), node, modules);
        break;
      default:
        error_unreachable_code();
    }
  }
}

void compile_make_params_hrc(MarvoEnv_ptr env, node_ptr instance_name, node_ptr actuals, node_ptr formals,
                             HrcNode_ptr node) {
  auto* nodes = MarvoEnv_get_node_mgr(env);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  // Both lists run last first, so walking them in step pairs the right parameters, and the
  // backward loop below restores source order. Formals (q p) with actuals (2 1) give the pairs
  // (q,2), (p,1), and then the lists p, q and 1, 2.
  std::vector<std::pair<node_ptr, node_ptr>> pairs;  // (formal, actual), last first
  node_ptr a = actuals;
  for (node_ptr f = formals; f != Nil; f = cdr(f)) {
    if (a == Nil) {
      // With an instance name the report says which instance lacks a parameter. Without one the
      // module is the top one, which gets no actuals, so having formals at all is the mistake.
      if (instance_name != Nil) {
        auto* streams = MarvoEnv_get_stream_mgr(env);
        auto* printer = MarvoEnv_get_wff_printer(env);
        StreamMgr_nprint_error(streams, printer, "While creating instance %N", instance_name);
        ErrorMgr_rpterr(errmgr, "too few actual parameters");
      }
      ErrorMgr_rpterr(errmgr, "module 'main' cannot have formal parameters");
    }
    pairs.emplace_back(car(f), car(a));
    a = cdr(a);
  }
  Olist_ptr formal_list = Olist_create();
  Olist_ptr actual_list = Olist_create();
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
    Olist_append(formal_list, NodeMgr_cons(nodes, it->first, Nil));
    Olist_append(actual_list, NodeMgr_cons(nodes, it->second, Nil));
  }
  HrcNode_replace_formal_parameters(node, formal_list);
  HrcNode_replace_actual_parameters(node, actual_list);
  // What is left of the actuals once the formals have run out is surplus. With two formals and
  // three actuals, a stands on the third cell here.
  if (a != Nil) ErrorMgr_rpterr(errmgr, "too many actual parameters");
}

void compile_add_assign_hrc(NodeMgr_ptr nodes, HrcNode_ptr node, node_ptr assignments) {
  // The section is a left-nested AND chain, the latest assignment on the
  // right of the outermost node: unwinding it yields source order.
  std::vector<node_ptr> items;
  node_ptr l = assignments;
  while (l != Nil && node_get_type(l) == AND) {
    // A chain may start from Nil or have an empty right side. AND(AND(Nil, a), b) pushes b, then
    // a, and ends on Nil; AND(a, b) pushes b and leaves a for the test after the loop.
    if (cdr(l) != Nil) items.push_back(cdr(l));
    l = car(l);
  }
  if (l != Nil) items.push_back(l);
  MarvoEnv_ptr env = NodeMgr_get_environment(nodes);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    node_ptr assign = *it;
    node_ptr target = car(assign);
    // INVAR stands for a plain assignment until the target shows a NEXT or SMALLINIT wrapper; var
    // is then the name inside it.
    int kind = INVAR;
    node_ptr var = target;
    if (node_get_type(target) == NEXT) {
      kind = NEXT;
      var = car(target);
    } else if (node_get_type(target) == SMALLINIT) {
      kind = SMALLINIT;
      var = car(target);
    }
    // The tree refuses a second plain assignment as a program fault; here it
    // is the model's fault and reported as one.
    if (!HrcNode_can_declare_assign(node, var, kind)) {
      LineGuard line(node_get_lineno(assign));
      ErrorMgr_error_multiple_assignment(MarvoEnv_get_error_mgr(env), var);
    }
    // The wrapper is dropped from the entry, because the list it goes into already tells the kind:
    // next(x) := y is stored as x with y among the next assignments. Entries are added one at a
    // time, so the check above also sees the earlier ones of this same section.
    node_ptr entry = NodeMgr_new_lined_node(nodes, ASSIGN, var, cdr(assign), node_get_lineno(assign));
    switch (kind) {
      case NEXT:
        HrcNode_add_next_assign_expr(node, entry);
        break;
      case SMALLINIT:
        HrcNode_add_init_assign_expr(node, entry);
        break;
      default:
        HrcNode_add_invar_assign_expr(node, entry);
        break;
    }
  }
}
