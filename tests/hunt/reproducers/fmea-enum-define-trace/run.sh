#!/bin/sh
# What the hunt ran, from this directory (teld as built).
# Replayed whole by: teld_hunt --replay tests/hunt/reproducers/fmea-enum-define-trace
# library: cut sets of the LTLSPEC of model.smv by the bdd road, failures named p*, BMC length 6; example traces of mode 1
