// What calibrate and uncertainty share: the record to fit taken from the
// caller's arrays and checked as the batch tool checks a table's, the
// objective and the bounds by their keys, and progress told to a Python
// callable (which may raise to stop, as Ctrl-C does).
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <vector>

#include "model/bayes.h"
#include "model/calibration.h"
#include "python/arrays.h"

namespace py = pybind11;

struct TFitRecord {
  TArray Rain, Runoff, Pet, Temperature;
  std::vector<double> Times;
  bool HasPet = false, HasTemperature = false;
  TRecordView View() const { return {Times, SpanOf(Rain), SpanOf(Runoff)}; }
  std::span<const double> PetSpan() const {
    return HasPet ? SpanOf(Pet) : std::span<const double>();
  }
  std::span<const double> TemperatureSpan() const {
    return HasTemperature ? SpanOf(Temperature) : std::span<const double>();
  }
};

// rain, runoff and pet of one length, numbers 0 or more (the runoff nan
// where it is missing, with enough measured points left), times that do
// not go back; a pet of 0 throughout refused.
TFitRecord TakeFitRecord(const py::handle& rain, const py::handle& runoff, const py::handle& pet,
                         const py::handle& time);

TObjective ObjectiveArg(const std::string& key);
// (low, high) of the maximum storage, checked as --max-storage is.
TCalibrationBounds BoundsArg(const py::handle& range);

// progress(done, planned, best) under the interpreter's lock, after a look
// for a pending Ctrl-C; the callable (or None) must outlive the returned
// function. best is nan while there is none.
std::function<void(int, int, double)> ProgressOf(const py::object& progress);

// method "bayes" of tolvane.uncertainty on a checked record: the draws, the
// best sample, the transform, the bands, their statistics and the chains.
py::dict BayesUncertainty(const TFitRecord& r, TBayesSettings settings, int threads,
                          const py::object& progress);

// The elevation bands of calibrate(..., elevation_bands=n) and
// uncertainty: n bands of equal area of the hypsometric curve (elevations
// in m at equal shares of the area, lowest first) or of the range (low,
// high), the temperature's elevation the curve's middle unless given,
// into a pack's defaults; none for n 0. Refused naming the argument.
TExtensions SnowBandsArg(const py::handle& count, const py::handle& hypsometry,
                         const py::handle& range, const py::handle& station, double lapseRate,
                         double gradient, bool snow);

void BindFit(py::module_& m);
void BindUncertainty(py::module_& m);
