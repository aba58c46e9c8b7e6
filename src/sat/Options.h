// Tunable defaults of the SAT solver family as command-line style options,
// collected in one process-wide list in creation order.
#ifndef TELD_SAT_OPTIONS_H
#define TELD_SAT_OPTIONS_H

#include <cstdint>
#include <limits>

#include "sat/Containers.h"

namespace Tinsat {

// Base of the typed options. It keeps the string pointers as given, without copying, so the texts
// must live as long as the option; string literals do.
class Option {
 protected:
  const char* name;
  const char* description;
  const char* category;
  const char* type_name;

  Option(const char* name_, const char* desc_, const char* cate_, const char* type_)
      : name(name_), description(desc_), category(cate_), type_name(type_) {
    // Runs before the derived part exists, so only the pointer may be stored here; no virtual
    // method may be called yet. The destructor does not take the entry out again, so an option has
    // to live as long as the list is used.
    getOptionList().push(this);
  }

 public:
  virtual ~Option() {}
  // Returns true only when the argument named this option and its value was stored.
  virtual bool parse(const char* str) = 0;
  virtual void help(bool verbose = false) = 0;

  const char* getName() const { return name; }
  const char* getCategory() const { return category; }
  const char* getDescription() const { return description; }
  const char* getTypeName() const { return type_name; }

  static vec<Option*>& getOptionList();
};

// An interval whose ends are open or closed independently. Nothing checks that begin is below end.
struct DoubleRange {
  double begin;
  double end;
  bool begin_inclusive;
  bool end_inclusive;
  DoubleRange(double b, bool binc, double e, bool einc)
      : begin(b), end(e), begin_inclusive(binc), end_inclusive(einc) {}
};

// An interval that includes both ends.
struct IntRange {
  int begin;
  int end;
  IntRange(int b, int e) : begin(b), end(e) {}
};

class DoubleOption : public Option {
 protected:
  DoubleRange range;
  double value;

 public:
  // Arguments come as category, name, description, while the base takes name, description,
  // category. The default value is stored without being compared with the range.
  DoubleOption(const char* c, const char* n, const char* d, double def = double(),
               DoubleRange r = DoubleRange(-std::numeric_limits<double>::infinity(), false,
                                           std::numeric_limits<double>::infinity(), false))
      : Option(n, d, c, "<double>"), range(r), value(def) {}

  // Lets code read the option as if it were a plain double.
  operator double() const { return value; }
  // Stores directly; the range is enforced by parse, so a caller assigning here must keep to it.
  DoubleOption& operator=(double x) {
    value = x;
    return *this;
  }
  bool parse(const char* str) override;
  void help(bool verbose = false) override;
};

class IntOption : public Option {
 protected:
  IntRange range;
  int32_t value;

 public:
  // Without a range argument every int32 value is allowed.
  IntOption(const char* c, const char* n, const char* d, int32_t def = int32_t(),
            IntRange r = IntRange(INT32_MIN, INT32_MAX))
      : Option(n, d, c, "<int32>"), range(r), value(def) {}

  operator int32_t() const { return value; }
  IntOption& operator=(int32_t x) {
    value = x;
    return *this;
  }
  bool parse(const char* str) override;
  void help(bool verbose = false) override;
};

// A switch with two states, so it has no range, and its default must be given explicitly.
class BoolOption : public Option {
  bool value;

 public:
  BoolOption(const char* c, const char* n, const char* d, bool v) : Option(n, d, c, "<bool>"), value(v) {}

  operator bool() const { return value; }
  BoolOption& operator=(bool b) {
    value = b;
    return *this;
  }
  bool parse(const char* str) override;
  void help(bool verbose = false) override;
};

// The solver family's options, in registration order.
namespace opt {
// The objects get their values during static initialization of their defining source file, so
// static initializers elsewhere cannot rely on them.
extern DoubleOption var_decay;
extern DoubleOption clause_decay;
extern DoubleOption random_var_freq;
extern DoubleOption random_seed;
extern IntOption ccmin_mode;
extern IntOption phase_saving;
extern BoolOption rnd_init_act;
extern BoolOption luby_restart;
extern IntOption restart_first;
extern DoubleOption restart_inc;
extern DoubleOption garbage_frac;
extern IntOption min_learnts_lim;
extern BoolOption use_asymm;
extern BoolOption use_rcheck;
extern BoolOption use_elim;
extern IntOption grow;
extern IntOption clause_lim;
extern IntOption subsumption_lim;
extern DoubleOption simp_garbage_frac;
}  // namespace opt

// Looks the option up by name; null when there is none.
Option* findOption(const char* name);

}  // namespace Tinsat

#endif
