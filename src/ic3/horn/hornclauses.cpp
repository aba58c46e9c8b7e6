// The Horn-clause reader: quantifiers become applications of one Boolean
// function per sort over the bound variable, and each asserted formula,
// read as a disjunction below its quantifiers, becomes a clause whose
// relation arguments are distinct variables.

#include "ic3/horn/hornclauses.h"

#include <algorithm>

namespace zolt::ic3 {

// Identifiers are compared rather than names or addresses, and applications of one relation end up
// next to each other. Neither argument may be null.
bool symbol_term_lt(const Term_* a, const Term_* b) {
  if (a->get_symbol() != b->get_symbol()) {
    return a->get_symbol()->get_id() < b->get_symbol()->get_id();
  }
  return a->get_id() < b->get_id();
}

// With constraint c, body atoms P and Q and a null head this yields "c AND [P Q] => false"; an
// empty body drops the bracketed part altogether. The constraint is dereferenced when asked for,
// so it must have been set by then.
std::string HornClause::to_str(bool with_constraint) const {
  std::string out;
  if (with_constraint) {
    out += constraint->to_str();
  }
  if (!body.empty()) {
    out += " AND [";
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (i != 0) {
        out += ' ';
      }
      out += body[i]->to_str();
    }
    out += "]";
  }
  out += " => ";
  out += head != nullptr ? head->to_str() : std::string("false");
  return out;
}

const Term_* VarCache::mkvar(const Type* sort) {
  std::string name;
  do {
    // The counter moves on even when the name turns out to be taken, so the loop tries a new
    // number each round. With prefix "x" and ".x{1}" already known, the result is ".x{2}" and
    // next_id ends at 3.
    name = "." + prefix + "{" + std::to_string(next_id++) + "}";
  } while (term_manager->get_signature()->get_symbol(name.c_str()) != nullptr);
  return term_manager->make_constant(term_manager->make_symbol(name, sort));
}

Smt2HornParser::Smt2HornParser(TermManager* tm) : SmtLib2Parser(tm, true) {}

Smt2HornParser::~Smt2HornParser() = default;

void Smt2HornParser::set_logic(const std::string& name) {
  SmtLib2Parser::set_logic(name);
  if (logic == "HORN") {
    horn_mode = true;
  }
}

void Smt2HornParser::declare_function(const std::string& name, const Type* sort) {
  // The base class has to declare the name first, because the symbol is fetched back from the
  // signature by that name below.
  SmtLib2Parser::declare_function(name, sort);
  if (!horn_mode) {
    return;
  }
  // Every function of a Horn script is a relation: the clauses' variables
  // are all bound by quantifiers.
  const Symbol* s = mgr->get_signature()->get_symbol(name.c_str());
  if (s == nullptr || s->get_output_type() != mgr->get_bool_type()) {
    throw Exception("non-Boolean function declared: " + name);
  }
  relations.insert(s);
}

void Smt2HornParser::assert_formula(const Term_* t) {
  if (!horn_mode) {
    SmtLib2Parser::assert_formula(t);
    return;
  }
  // The clause is filled in place. The reference to the last element stays valid because
  // make_horn_clause does not itself append to clauses.
  clauses.emplace_back();
  make_horn_clause(t, clauses.back());
}

const Term_* Smt2HornParser::make_fresh_variable(const Type* sort) {
  return horn_mode ? new_variable(sort, nullptr) : SmtLib2Parser::make_fresh_variable(sort);
}

const Term_* Smt2HornParser::make_named_variable(const std::string& name, const Type* sort) {
  if (!horn_mode) {
    return SmtLib2Parser::make_named_variable(name, sort);
  }
  // The variable itself is fresh, so that binders of one name in several
  // clauses, or of several sorts, never meet; the name the script gave it
  // is kept beside it as a constant of that name.
  const Term_* v = new_variable(sort, nullptr);
  auto it = named_constants.find(name);
  // The first binder of a name settles its constant and sort. If x is bound as Int and later as
  // Real, the entry stays Int and the Real variable is mapped to itself by the sort comparison
  // below.
  if (it == named_constants.end()) {
    const Term_* c = nullptr;
    const Symbol* s = mgr->get_signature()->get_symbol(name.c_str());
    if (s == nullptr) {
      c = mgr->make_constant(mgr->make_symbol(name, sort));
    } else if (s->get_arity() == 0 && s->get_type() == sort && !is_relation(s)) {
      c = mgr->make_constant(s);
    }
    // A name that some other symbol holds (a relation, a variable made
    // here, another sort) names nothing: the variable stands for itself.
    if (c != nullptr && variables.count(c) == 0) {
      it = named_constants.emplace(name, c).first;
    }
  }
  const bool named = it != named_constants.end() && it->second->get_symbol()->get_type() == sort;
  variable_names[v] = named ? it->second : v;
  return v;
}

const Term_* Smt2HornParser::make_forall_term(const TermList& vars, const Term_* body) {
  if (!horn_mode) {
    return SmtLib2Parser::make_forall_term(vars, body);
  }
  // Wrapping runs from the last variable to the first, so the first one listed ends up outermost:
  // variables x, y over b give F(x, F(y, b)). An empty list leaves the body as it is.
  for (std::size_t i = vars.size(); i-- > 0;) {
    variables.insert(vars[i]);
    body = make_forall(vars[i], body);
  }
  pop_bound_variables(static_cast<uint32_t>(vars.size()));
  return body;
}

const Term_* Smt2HornParser::make_exists_term(const TermList& vars, const Term_* body) {
  if (!horn_mode) {
    return SmtLib2Parser::make_exists_term(vars, body);
  }
  // The call to make_forall_term already pops the bound variables, so popping here as well would
  // remove them twice.
  return mgr->make_not(make_forall_term(vars, mgr->make_not(body)));
}

const Term_* Smt2HornParser::new_variable(const Type* sort, const std::string* name) {
  std::string text;
  if (name != nullptr) {
    text = *name;
  } else {
    // A name the script already uses is skipped: the variable would be
    // that symbol.
    do {
      // The buffer is shared with make_forall_symbol, so each use empties it first; next_fresh_id
      // is not reset, and numbers already tried do not come back.
      name_buffer.str(std::string());
      name_buffer << ".x{" << next_fresh_id++ << "}";
      text = name_buffer.str();
    } while (mgr->get_signature()->get_symbol(text.c_str()) != nullptr);
  }
  const Term_* v = mgr->make_constant(mgr->make_symbol(text, sort));
  variables.insert(v);
  return v;
}

const Term_* Smt2HornParser::make_equal(const Term_* a, const Term_* b) {
  // Relation arguments may be Boolean, so the equalities that make_horn_clause adds can be between
  // formulas; those are built as equivalences.
  if (a->get_symbol()->get_output_type() == mgr->get_bool_type()) {
    return mgr->make_iff(a, b);
  }
  return mgr->make_equal(a, b);
}

// One symbol is made per sort and reused. It must be entered in forall_symbols too, since
// is_forall, and through it split_forall and has_quantifier, recognises quantifiers by that set
// alone.
const Symbol* Smt2HornParser::make_forall_symbol(const Type* sort) {
  auto it = forall_symbol_of_sort.find(sort);
  if (it != forall_symbol_of_sort.end()) {
    return it->second;
  }
  SmtLib2TermPrinter printer(mgr, nullptr, std::string(), std::string(), true);
  name_buffer.str(std::string());
  name_buffer << ".{forall}_" << printer.to_smtlib(sort);
  const Type* type = mgr->get_function_type({sort, mgr->get_bool_type()}, mgr->get_bool_type());
  const Symbol* s = mgr->make_symbol(name_buffer.str(), type);
  forall_symbol_of_sort[sort] = s;
  forall_symbols.insert(s);
  return s;
}

const Term_* Smt2HornParser::make_forall(const Term_* var, const Term_* body) {
  return mgr->make_term(make_forall_symbol(var->get_symbol()->get_output_type()), {var, body});
}

// Strips the leading quantifiers, then walks the matrix with an explicit stack, visiting shared
// subterms once. For F(x, F(y, p(x))) it returns p(x) and vars holds x but not y.
const Term_* Smt2HornParser::split_forall(const Term_* t, hsh::HashSet<const Term_*>& vars) {
  hsh::HashSet<const Term_*> bound;
  while (is_forall(t->get_symbol())) {
    bound.insert(t->get_child(0));
    t = t->get_child(1);
  }
  vars.clear();
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) {
      continue;
    }
    if (bound.count(u) != 0) {
      vars.insert(u);
    }
    for (const Term_* c : *u) {
      stack.push_back(c);
    }
  }
  return t;
}

bool Smt2HornParser::has_quantifier(const Term_* t) {
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) {
      continue;
    }
    if (is_forall(u->get_symbol()) || mgr->is_quantifier(u->get_symbol())) {
      return true;
    }
    for (const Term_* c : *u) {
      stack.push_back(c);
    }
  }
  return false;
}

void Smt2HornParser::make_horn_clause(const Term_* t, HornClause& clause) {
  if (t->get_symbol()->get_output_type() != mgr->get_bool_type()) {
    raise(ParserInterface::error("make_horn_clause: term is not of Bool type"));
  }
  clause_variables.clear();
  const Term_* m = split_forall(t, clause_variables);

  // The matrix is read as a disjunction: its positive relation literal is
  // the head, the negative ones the body, the rest the negated constraint.
  work_terms.clear();
  work_negated.clear();
  // The two work vectors form one stack of terms with their polarity and must be pushed and popped
  // together.
  if (m->get_symbol() == mgr->get_not_symbol()) {
    work_terms.push_back(m->get_child(0));
    work_negated.push_back(true);
  } else {
    work_terms.push_back(m);
    work_negated.push_back(false);
  }
  clause.constraint = mgr->get_true_term();
  clause.head = nullptr;
  clause.body.clear();
  // For or(not(and(P(x), x > 0)), Q(x)), Q(x) becomes the head, the negated conjunction splits
  // into P(x) for the body and not(x > 0), and the latter is turned into the constraint x > 0
  // further down.
  while (!work_terms.empty()) {
    const Term_* u = work_terms.back();
    const bool neg = work_negated.back();
    work_terms.pop_back();
    work_negated.pop_back();
    const Symbol* s = u->get_symbol();
    // A negated conjunction is a disjunction of negations, so it splits like a plain disjunction.
    // A conjunction in positive position does not split and falls through to the last case whole.
    if ((neg && s == mgr->get_and_symbol()) || (!neg && s == mgr->get_or_symbol())) {
      work_terms.push_back(u->get_child(0));
      work_negated.push_back(neg);
      work_terms.push_back(u->get_child(1));
      work_negated.push_back(neg);
    } else if (s == mgr->get_not_symbol()) {
      work_terms.push_back(u->get_child(0));
      work_negated.push_back(!neg);
    } else if (is_relation(s)) {
      if (neg) {
        clause.body.push_back(u);
      } else if (clause.head != nullptr) {
        raise(ParserInterface::error("make_horn_clause: clause is not horn"));
      } else {
        clause.head = u;
      }
    } else {
      // Non-relation literals wait in the body beside the atoms until the loop below separates
      // them. A relation nested inside such a term is not noticed here; check_horn_constraints
      // refuses it later.
      clause.body.push_back(neg ? mgr->make_not(u) : u);
    }
  }
  std::vector<const Term_*> atoms;
  for (const Term_* e : clause.body) {
    if (is_relation(e->get_symbol())) {
      atoms.push_back(e);
    } else {
      // A literal of the disjunction moves to the left of the implication by being negated.
      clause.constraint = mgr->make_and(clause.constraint, mgr->make_not(e));
    }
  }
  clause.body = std::move(atoms);

  // Every relation argument becomes a variable of its own, so that the
  // passes can rename arguments position by position.
  used_arguments.clear();
  auto own_arguments = [&](const Term_*& atom) {
    std::vector<const Term_*> args(atom->begin(), atom->end());
    bool replaced = false;
    for (const Term_*& a : args) {
      // The set of used arguments spans all atoms of the clause. P(x, x) => Q(x + 1) becomes P(x,
      // v1) => Q(v2) with v1 = x and v2 = x + 1 added to the constraint. Constants are replaced
      // likewise, as they are not in variables.
      if (variables.count(a) != 0 && used_arguments.insert(a).second) {
        continue;
      }
      const Term_* v = new_variable(a->get_symbol()->get_output_type(), nullptr);
      clause.constraint = mgr->make_and(clause.constraint, make_equal(v, a));
      a = v;
      replaced = true;
    }
    if (replaced) {
      atom = mgr->make_term(atom->get_symbol(), args);
    }
  };
  for (const Term_*& atom : clause.body) {
    own_arguments(atom);
  }
  if (clause.head != nullptr) {
    own_arguments(clause.head);
  }
  // Sorting waits until the arguments are final, because a rebuilt atom is a different term and
  // may have another identifier.
  std::sort(clause.body.begin(), clause.body.end(), symbol_term_lt);

  // This check comes last because own_arguments can move a quantified Boolean argument into the
  // constraint. A positive existential is also caught here, since it is stored as a negated forall
  // that split_forall does not strip.
  if (has_quantifier(clause.constraint)) {
    throw error("quantifiers found in the constraint part of a clause");
  }
}

}  // namespace zolt::ic3
