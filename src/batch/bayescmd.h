// tolvane-batch uncertainty --method bayes (see bayescmd.cpp).
#pragma once

#include <optional>
#include <string>

#include "batch/batchargs.h"
#include "batch/validatecmd.h"
#include "model/bayes.h"

// What one analysis needs: the settings, the calibration record and the
// validation record when given, where the tables and pictures go.
struct TBayesRun {
  TBayesSettings Settings;
  TValidationData Data;
  std::optional<TValidationData> Next;
  std::string Prefix;                      // absolute
  std::string PlotDir, PlotExtension;      // empty: no pictures
};

// The bayes options of the command line into settings (the sampler's
// seed, its most model runs, lambda, the bounds, the warm-up, the slow
// path); false with error set: a usage error unless usage comes back
// false (a hypsometry file that cannot be read).
bool GetBayesOptions(const TArgs& args, TBayesSettings& settings, std::string& error,
                     bool& usage);

// The analysis of a run read, its tables, pictures and summary; the exit
// status.
int ReportBayes(const TBayesRun& run);

// The whole command with the options parsed (DATA and -o checked).
int BayesUncertainty(const TArgs& args);
