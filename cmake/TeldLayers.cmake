# The layers of the tree, from the bottom up, and what each may call: the
# one place that says which way the calls between the subsystems go (see
# teld_layer in cmake/Teld.cmake). A call from a layer to one that is not
# below it here does not link.

# The engines at the bottom: decision diagrams, the SAT solver and the SMT
# solver, each on its own.
teld_layer(bdd DIRS src/bdd)
teld_layer(sat DIRS src/sat)
teld_layer(smt DIRS src/smt)

# The SMT-based IC3 engine, built on the SMT solver alone.
teld_layer(ic3 DIRS src/ic3 DEPENDS smt)

# The AIG engine collection, whose and-inverter graph is the SMT solver's
# and which solves through the SAT solver.
teld_layer(aig DIRS src/aig DEPENDS smt sat)

# The model checker. Two arrows of its layout are its own:
# - the environment (src/checker/core/cinit) starts every package of the
#   checker, and every package reads its tables through the environment,
#   so the checker's libraries call each other in circles and link as one
#   layer;
# - the circuit package of the extension (src/extension/core/rbc) holds the
#   circuits of the BE layer and of bounded model checking, and is itself
#   built on the checker's nodes: it links in the checker's layer.
teld_layer(checker DIRS src/checker src/extension/core/rbc DEPENDS bdd sat)

# What is built on the checker: its extensions (requirements analysis,
# unsatisfiable cores, LTL on traces), the safety analysis, the hybrid
# layer with its requirements-analysis proxy, and the contract tool.
# The safety analysis checks that a model is built for each engine,
# the SMT one included, and so sits on the extension; its cut-set searches
# reach the parameter-region engines through the hybrid layer's proxy.
teld_layer(extension DIRS src/extension DEPENDS checker)
teld_layer(hybrid DIRS src/hybrid DEPENDS extension)
teld_layer(safety DIRS src/safety DEPENDS extension hybrid)
teld_layer(tool DIRS src/tool DEPENDS hybrid safety)
