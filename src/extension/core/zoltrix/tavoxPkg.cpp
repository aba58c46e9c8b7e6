// Start-up and shutdown of the extension layer's packages.
#include "checker/core/automata/automata.h"
#include "extension/core/aig/aig.h"
#include "extension/core/compile/TavoxCompile.h"
#include "extension/core/compile/TavoxHrcDumperDuz.h"
#include "extension/core/cores/cores.h"
#include "extension/core/psynth/param.h"
#include "extension/core/reqan/reqan.h"
#include "extension/core/sugar/SugarMarvo.h"
#include "extension/core/walkers/TavoxNode.h"
#include "extension/core/walkers/Transcendental.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zoltrixPkg.h"

// Brings the extension layer's packages up and takes them down again, as two flat lists of calls
// on one environment. Neither function keeps state of its own, so the order of the lines is all
// that ties the packages together. A package added to the start list needs its counterpart in the
// shutdown list, placed so that it is quit before the packages it relies on.
void Tavox_Init(MarvoEnv_ptr env) {
  TavoxNodePkg_init(env);
  TavoxCompilePkg_init(env);
  Aig_init(env);
  Automata_init(env);
  SugarMarvo_Init(env);
  TavoxHrc_init(env);
  TranscendentalPrinterPkg_init(env);
  TranscendentalFlattenerPkg_init(env);
  TranscendentalCheckerPkg_init(env);
  TranscendentalDependencyPkg_init(env);
  TranscendentalNormalizerPkg_init(env);
  TranscendentalPredicateNormaliserPkg_init(env);
  TranscendentalPredicateExtractorPkg_init(env);
  TranscendentalWffRewriterPkg_init(env);
  Zoltrix_init(env);
  Cores_Init(env);
  Reqan_init(env);
  Param_init(env);
}

// Param, started last, goes down first, and TavoxNode, started first, goes down last, so the
// packages at the bottom of the layer outlive those started after them.
void Tavox_Quit(MarvoEnv_ptr env) {
  Param_quit(env);
  Reqan_quit(env);
  Cores_Quit(env);
  Zoltrix_quit(env);
  TranscendentalWffRewriterPkg_quit(env);
  TranscendentalPredicateExtractorPkg_quit(env);
  TranscendentalPredicateNormaliserPkg_quit(env);
  TranscendentalPrinterPkg_quit(env);
  TranscendentalFlattenerPkg_quit(env);
  TranscendentalDependencyPkg_quit(env);
  TranscendentalCheckerPkg_quit(env);
  TranscendentalNormalizerPkg_quit(env);
  TavoxHrc_quit();
  SugarMarvo_Quit(env);
  Automata_quit(env);
  Aig_quit(env);
  TavoxCompilePkg_quit(env);
  TavoxNodePkg_quit(env);
}
