#ifndef ZOLT_TERMS_TERMMANAGER_H
#define ZOLT_TERMS_TERMMANAGER_H

// The term manager: owner of the types, symbols and terms of one SMT
// vocabulary. Every term is built through make_term, which type-checks the
// application, offers it to the installed simplifier and hash-conses it.

#include "smt/terms/signature.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/term.h"
#include "smt/terms/termbank.h"
#include "smt/terms/typeuniverse.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/numbers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolt {

class TermManager;

// A hook that may replace an application by an equivalent term. Returning
// null declines; a hook that declines must leave args unchanged.
class TermSimplifier {
public:
    virtual ~TermSimplifier();
    virtual const Term_* operator()(const Symbol* s, const std::vector<const Term_*>& args) = 0;
};

class TermManager {
public:
    class error : public Exception {
    public:
        explicit error(const std::string& msg) : Exception(msg) {}
    };

    using TermList = std::vector<const Term_*>;

    // Keys of the numeral cache point at the numbers of the numerals map and
    // compare by value.
    struct NumberCache_hash_eq {
        uint64_t operator()(const QNumber* q) const { return q->hash(); }
        bool operator()(const QNumber* a, const QNumber* b) const { return *a == *b; }
    };

    TermManager();
    virtual ~TermManager();
    TermManager(const TermManager&) = delete;
    TermManager& operator=(const TermManager&) = delete;

    // Term making.
    virtual const Term_* make_term(const Symbol* s, const TermList& args);
    const Term_* do_make_term(const Symbol* s, const TermList& args);
    void typecheck(const Symbol* s, const TermList& args);
    void typecheck(const Term_* t, const Type* expected, const char* where) const;
    const Term_* make_constant(const Symbol* s);
    const Term_* make_uninterpreted_function(const Symbol* s, const TermList& args);
    const Term_* make_bin(const Symbol* s, const Term_* a, const Term_* b, const char* context);

    // Boolean connectives.
    const Term_* make_and(const Term_* a, const Term_* b);
    const Term_* make_or(const Term_* a, const Term_* b);
    const Term_* make_iff(const Term_* a, const Term_* b);
    const Term_* make_not(const Term_* a);

    // Arithmetic: the integer operator when both sides are Int, else the
    // rational one. Division is always rational.
    const Term_* make_plus(const Term_* a, const Term_* b);
    const Term_* make_times(const Term_* a, const Term_* b);
    const Term_* make_leq(const Term_* a, const Term_* b);
    const Term_* make_divide(const Term_* a, const Term_* b);
    const Term_* make_floor(const Term_* a);

    // Transcendental functions.
    const Term_* make_exp(const Term_* a);
    const Term_* make_sin(const Term_* a);
    const Term_* make_log(const Term_* a);
    const Term_* make_asin(const Term_* a);
    const Term_* make_pow(const Term_* a, const Term_* b);
    const Term_* make_pi();

    // Equality, if-then-else and quantifiers: one symbol per type, made on
    // first use.
    const Term_* make_equal(const Term_* a, const Term_* b);
    const Symbol* make_equality_symbol(const Type* t);
    const Term_* make_term_ite(const Term_* c, const Term_* t, const Term_* e);
    const Symbol* make_term_ite_symbol(const Type* t);
    const Term_* make_forall(const Term_* var, const Term_* body);
    const Term_* make_exists(const Term_* var, const Term_* body);
    const Term_* make_quantifier(SymbolTag::tag kind, const Term_* var, const Term_* body);
    const Symbol* make_forall_symbol(const Type* t);
    const Symbol* make_exists_symbol(const Type* t);
    const Symbol* make_quantifier_symbol(SymbolTag::tag kind, const Type* t);
    // Binds every term of xs by an existential over a fresh variable named
    // after it; the first term of xs is bound outermost.
    const Term_* existentially_quantify(const Term_* f, const TermList& xs);

    // Recognisers; the type, when asked for, is reported only on success.
    bool is_equality(const Symbol* s, const Type** type = nullptr) const;
    bool is_term_ite(const Symbol* s, const Type** type = nullptr) const;
    bool is_forall(const Symbol* s, const Type** type = nullptr) const;
    bool is_exists(const Symbol* s, const Type** type = nullptr) const;
    bool is_quantifier(const Symbol* s, const Type** type = nullptr) const;
    bool is_quantifier(SymbolTag::tag kind, const Symbol* s, const Type** type = nullptr) const;

    // Numerals: one symbol and one term per rational value, named by the
    // value's text, of type Int when integral and Real otherwise.
    const Term_* make_number(const QNumber& value);
    const Term_* make_number(int value);

    // Simultaneous substitution. The map holds the replacements and, on
    // return, the image of every subterm reached; the marks are clear before
    // and after every call. A quantifier keeps its bound variable.
    using TermMap = hsh::HashMap<const Term_*, const Term_*>;
    const Term_* substitute(const Term_* t, TermMap& map, std::vector<bool>& marks, bool check);
    const Term_* substitute(const Term_* t, TermList::const_iterator from_begin, TermList::const_iterator from_end,
                            TermList::const_iterator to_begin, TermList::const_iterator to_end, TermMap& map,
                            std::vector<bool>& marks);
    const Term_* substitute(const Term_* t, const TermList& from, const TermList& to, TermMap& map,
                            std::vector<bool>& marks);
    const Term_* substitute(const Term_* t, const TermList& from, const TermList& to);
    const Term_* substitute(const Term_* t, TermList::const_iterator from_begin, TermList::const_iterator from_end,
                            TermList::const_iterator to_begin, TermList::const_iterator to_end);

    // Free variables of every subterm; terms without any have no entry.
    using FreeVariableSetMap = hsh::HashMap<const Term_*, hsh::HashSet<const Symbol*>>;
    using FreeVariableMap = hsh::HashMap<const Term_*, std::vector<const Symbol*>>;
    FreeVariableSetMap get_free_variable_set_map(const Term_* t);
    FreeVariableMap get_free_variable_map(const Term_* t);

    // Text that unfolds atoms below the connectives down to a fixed depth.
    std::string to_shallow_str_literal(const Term_* t) const;
    // Linear search of the bank, for debugging.
    const Term_* debug_get_term(uint64_t id) const;

    // Symbols.
    const Symbol* make_symbol(const std::string& name, const Type* t);
    const Symbol* make_unique_symbol(const std::string& name, const Type* t);
    std::string get_unused_symbol_name(const std::string& base) const;
    const Symbol* add_interpreted_symbol(const char* name, const Type* t, SymbolTag::tag tag);
    const Term_* make_fresh_variable(const Type* t);
    const Term_* make_named_variable(const std::string& name, const Type* t);

    // Classification.
    bool is_variable(const Symbol* s) const;
    bool is_constant(const Symbol* s) const;
    bool is_interpreted(const Symbol* s) const;
    bool is_uninterpreted_function(const Symbol* s) const;
    SymbolTag::tag get_tag(const Symbol* s) const;
    bool is_number(const Symbol* s, QNumber* value = nullptr) const;

    // Release of single declarations (undone by callers of sort definitions).
    void free_symbol(const Symbol* s);
    void free_type(const Type* t);

    // Owned parts.
    TypeUniverse* get_type_universe() const { return universe_; }
    Signature* get_signature() const { return signature_; }
    TermBank* get_term_bank() const { return bank_; }

    // Standard types.
    const Type* get_bool_type() const { return bool_type_; }
    const Type* get_real_type() const { return real_type_; }
    const Type* get_int_type() const { return int_type_; }
    const Type* get_array_marker_type() const { return array_type_; }
    const Type* get_bv_marker_type() const { return bv_type_; }
    const Type* get_fprounding_type() const { return fprounding_type_; }
    const Type* get_fp_marker_type() const { return fp_type_; }

    // Built-in symbols and the constant terms.
    const Symbol* get_true_symbol() const { return true_symbol_; }
    const Symbol* get_false_symbol() const { return false_symbol_; }
    const Symbol* get_and_symbol() const { return and_symbol_; }
    const Symbol* get_or_symbol() const { return or_symbol_; }
    const Symbol* get_not_symbol() const { return not_symbol_; }
    const Symbol* get_iff_symbol() const { return iff_symbol_; }
    const Symbol* get_rat_equal_symbol() const { return rat_equal_symbol_; }
    const Symbol* get_rat_leq_symbol() const { return rat_leq_symbol_; }
    const Symbol* get_rat_plus_symbol() const { return rat_plus_symbol_; }
    const Symbol* get_rat_times_symbol() const { return rat_times_symbol_; }
    const Symbol* get_rat_divide_symbol() const { return rat_divide_symbol_; }
    const Symbol* get_int_equal_symbol() const { return int_equal_symbol_; }
    const Symbol* get_int_leq_symbol() const { return int_leq_symbol_; }
    const Symbol* get_int_plus_symbol() const { return int_plus_symbol_; }
    const Symbol* get_int_times_symbol() const { return int_times_symbol_; }
    const Symbol* get_floor_symbol() const { return floor_symbol_; }
    const Symbol* get_pi_symbol() const { return pi_symbol_; }
    const Symbol* get_exp_symbol() const { return exp_symbol_; }
    const Symbol* get_sin_symbol() const { return sin_symbol_; }
    const Symbol* get_log_symbol() const { return log_symbol_; }
    const Symbol* get_pow_symbol() const { return pow_symbol_; }
    const Symbol* get_asin_symbol() const { return asin_symbol_; }
    const Symbol* get_fprounding_even_symbol() const { return fprounding_even_; }
    const Symbol* get_fprounding_zero_symbol() const { return fprounding_zero_; }
    const Symbol* get_fprounding_plus_inf_symbol() const { return fprounding_plus_inf_; }
    const Symbol* get_fprounding_minus_inf_symbol() const { return fprounding_minus_inf_; }
    const Term_* get_true_term() const { return true_term_; }
    const Term_* get_false_term() const { return false_term_; }

    // Equality symbols and the numerals table.
    const hsh::HashSet<const Symbol*>& get_equality_symbols() const { return equality_symbols_; }
    const hsh::HashMap<const Symbol*, QNumber>& get_numerals() const { return numerals_; }

    // Switches. Whoever changes one restores it afterwards (see the scoped
    // switches below).
    bool typecheck_enabled() const { return typecheck_enabled_; }
    void set_typecheck_enabled(bool on) { typecheck_enabled_ = on; }
    bool simplify_enabled() const { return simplify_enabled_; }
    void set_simplify_enabled(bool on) { simplify_enabled_ = on; }
    bool forbid_bool_arguments() const { return forbid_bool_arguments_; }
    void set_forbid_bool_arguments(bool on) { forbid_bool_arguments_ = on; }
    TermSimplifier* get_simplifier() const { return simplifier_; }
    void set_simplifier(TermSimplifier* s) { simplifier_ = s; }

    // Name of the public constructor now running, quoted in type errors.
    const char* get_context_name() const { return context_name_; }
    void set_context_name(const char* name) { context_name_ = name; }

    // Mark bits shared by the manager's own term walks.
    std::vector<bool>& get_visit_marks() { return visit_marks_; }

    // Scoped changes of the switches, undone on every path out of a scope.
    class TypecheckSwitch {
    public:
        TypecheckSwitch(TermManager& m, bool on) : m_(m), old_(m.typecheck_enabled_)
        {
            m.typecheck_enabled_ = on;
        }
        ~TypecheckSwitch() { m_.typecheck_enabled_ = old_; }
        TypecheckSwitch(const TypecheckSwitch&) = delete;
        TypecheckSwitch& operator=(const TypecheckSwitch&) = delete;

    private:
        TermManager& m_;
        bool old_;
    };

    class SimplifySwitch {
    public:
        SimplifySwitch(TermManager& m, bool on) : m_(m), old_(m.simplify_enabled_)
        {
            m.simplify_enabled_ = on;
        }
        ~SimplifySwitch() { m_.simplify_enabled_ = old_; }
        SimplifySwitch(const SimplifySwitch&) = delete;
        SimplifySwitch& operator=(const SimplifySwitch&) = delete;

    private:
        TermManager& m_;
        bool old_;
    };

    class SimplifierSwitch {
    public:
        SimplifierSwitch(TermManager& m, TermSimplifier* s) : m_(m), old_(m.simplifier_)
        {
            m.simplifier_ = s;
        }
        ~SimplifierSwitch() { m_.simplifier_ = old_; }
        SimplifierSwitch(const SimplifierSwitch&) = delete;
        SimplifierSwitch& operator=(const SimplifierSwitch&) = delete;

    private:
        TermManager& m_;
        TermSimplifier* old_;
    };

protected:
    void initialize_standard_signature();
    // A compound type whose first component is the application type.
    bool has_application_marker(const Type* t) const;
    // "rat", "int" or the type's text: the suffix of per-type symbol names.
    std::string type_part(const Type* t) const;
    std::string literal_text(const Term_* t, int depth) const;
    const Type* make_function_type_scratch(std::initializer_list<const Type*> args, const Type* result);

    TypeUniverse* universe_ = nullptr;
    Signature* signature_ = nullptr;
    TermBank* bank_ = nullptr;

    const Type* bool_type_ = nullptr;
    const Type* real_type_ = nullptr;
    const Type* int_type_ = nullptr;
    const Type* array_type_ = nullptr;
    const Type* bv_type_ = nullptr;
    const Type* fprounding_type_ = nullptr;
    const Type* fp_type_ = nullptr;

    hsh::HashMap<uint64_t, const Type*> width_types_;
    hsh::HashMap<const Type*, uint64_t> width_of_type_;
    hsh::HashMap<std::string, const Type*> simple_types_;
    hsh::HashMap<const Type*, hsh::HashSet<const Symbol*>> enum_types_;
    hsh::HashMap<const Symbol*, SymbolTag::tag> symbol_tags_;

    const Symbol* true_symbol_ = nullptr;
    const Symbol* false_symbol_ = nullptr;
    const Symbol* and_symbol_ = nullptr;
    const Symbol* or_symbol_ = nullptr;
    const Symbol* not_symbol_ = nullptr;
    const Symbol* iff_symbol_ = nullptr;
    const Symbol* rat_equal_symbol_ = nullptr;
    const Symbol* rat_leq_symbol_ = nullptr;
    const Symbol* rat_plus_symbol_ = nullptr;
    const Symbol* rat_times_symbol_ = nullptr;
    const Symbol* rat_divide_symbol_ = nullptr;
    const Symbol* int_equal_symbol_ = nullptr;
    const Symbol* int_leq_symbol_ = nullptr;
    const Symbol* int_plus_symbol_ = nullptr;
    const Symbol* int_times_symbol_ = nullptr;
    const Symbol* floor_symbol_ = nullptr;
    const Symbol* pi_symbol_ = nullptr;
    const Symbol* exp_symbol_ = nullptr;
    const Symbol* sin_symbol_ = nullptr;
    const Symbol* log_symbol_ = nullptr;
    const Symbol* pow_symbol_ = nullptr;
    const Symbol* asin_symbol_ = nullptr;

    const Term_* true_term_ = nullptr;
    const Term_* false_term_ = nullptr;

    hsh::HashSet<const Symbol*> equality_symbols_;
    hsh::HashMap<const Type*, const Symbol*> equality_by_type_;
    hsh::HashSet<const Symbol*> ite_symbols_;
    hsh::HashMap<const Type*, const Symbol*> ite_by_type_;

    hsh::HashMap<const Symbol*, QNumber> numerals_;
    hsh::HashMap<const QNumber*, const Term_*, NumberCache_hash_eq, NumberCache_hash_eq> number_cache_;

    const Symbol* fprounding_even_ = nullptr;
    const Symbol* fprounding_zero_ = nullptr;
    const Symbol* fprounding_plus_inf_ = nullptr;
    const Symbol* fprounding_minus_inf_ = nullptr;

    hsh::HashSet<const Symbol*> forall_symbols_;
    hsh::HashSet<const Symbol*> exists_symbols_;
    hsh::HashMap<const Type*, const Symbol*> forall_by_type_;
    hsh::HashMap<const Type*, const Symbol*> exists_by_type_;

    std::vector<const Type*> type_scratch;
    TermList argument_scratch;
    const char* context_name_ = "";
    std::ostringstream name_buffer;
    bool typecheck_enabled_ = true;
    bool simplify_enabled_ = false;
    bool forbid_bool_arguments_ = true;
    TermSimplifier* simplifier_ = nullptr;
    uint32_t fresh_variable_counter_ = 1;
    std::vector<bool> visit_marks_;

private:
    // Copies of the argument lists handed to the simplifier, one per nesting
    // level of make_term, kept for reuse.
    std::vector<std::unique_ptr<TermList>> simplifier_args_;
    std::size_t simplifier_depth_ = 0;
};

} // namespace zolt

#endif
