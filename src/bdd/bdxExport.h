// Writing decision diagrams as text: dot graphs, BLIF networks, daVinci
// terms, DDcal scripts and factored forms. Included by bdd/bdx.h.
//
// Every writer takes n roots (complemented edges allowed), optional input
// names indexed by variable index and optional output names indexed by root,
// and returns 1 on success, 0 on failure (including a failed write). Names
// and leaf labels are escaped for the format, so that any text stays one
// name: inside dot and daVinci strings a quote, a backslash and a line end
// are written with a backslash; in BLIF, DDcal and factored forms every
// character outside letters, digits and "_.[]<>$:" is written as a
// backslash and two hexadecimal digits (an empty name as "\00").
#ifndef TELD_BDD_BDXEXPORT_H
#define TELD_BDD_BDXEXPORT_H

#include <cstdio>

#include "bdd/bdx.h"

int Bdx_DumpDot(BdxManager* manager, int n, DiagramNode** f, const char* const* inames, const char* const* onames,
                std::FILE* fp);
int Bdx_DumpDaVinci(BdxManager* manager, int n, DiagramNode** f, const char* const* inames, const char* const* onames,
                    std::FILE* fp);
int Bdx_DumpDDcal(BdxManager* manager, int n, DiagramNode** f, const char* const* inames, const char* const* onames,
                  std::FILE* fp);
// BDDs only: "name = expression" per root, "CONST1"/"CONST0" for constants.
int Bdx_DumpFactoredForm(BdxManager* manager, int n, DiagramNode** f, const char* const* inames,
                         const char* const* onames, std::FILE* fp);
// BDDs only; a null model name writes "DD".
int Bdx_DumpBlif(BdxManager* manager, int n, DiagramNode** f, const char* const* inames, const char* const* onames,
                 const char* mname, std::FILE* fp);
int Bdx_DumpBlifBody(BdxManager* manager, int n, DiagramNode** f, const char* const* inames, const char* const* onames,
                     std::FILE* fp);

#endif
