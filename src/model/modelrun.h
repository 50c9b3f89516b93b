// One run of the whole model with every parameter given: the pre-reservoir,
// the slow path, the cascade, in one pass over the record, into a series
// the caller keeps. What a search or a sampler calls many thousand times:
// the record is prepared once (steps, rain, evaporation ratios and the
// measured runoff in one block), and a run allocates nothing.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "files/extensions.h"
#include "files/storeparameters.h"
#include "model/engine.h"

// Every parameter of one run of the model. A new model part adds its own
// here and to the run.
struct TModelSetup {
  TStoreParameters Store;
  TExtensions Extensions{};
  int NrOfRes = 1;
  double Alpha = 0;
};

// A record prepared for runs: per point the step from the point before, the
// rain, the evaporation over its mean (1 without evaporation) and the
// measured runoff as taken, in one contiguous block.
class TRunRecord {
public:
  // pet of every point with petMean its mean, or empty; temperature of
  // every point for a model with the snow pack, or empty.
  TRunRecord(const TRecordView& record, std::span<const double> pet = {}, double petMean = 0,
             std::span<const double> temperature = {});

  std::size_t Size() const { return Points; }
  // Why every run of this record stops (a step below 0); None when runs go.
  TRunStop Stop() const { return Fault; }
  bool HasPet() const { return Pet; }
  double PetMean() const { return Mean; }
  // The cascade's one time step: the record's last.
  double Delta() const { return LastStep; }
  std::span<const double> Steps() const { return Series(0); }
  std::span<const double> Rain() const { return Series(1); }
  std::span<const double> PetRatio() const { return Series(2); }
  std::span<const double> Measured() const { return Series(3); }
  // Empty when the record came without it.
  std::span<const double> Temperature() const {
    return Temperatures ? Series(4) : std::span<const double>();
  }

private:
  std::span<const double> Series(std::size_t k) const {
    return {Block.data() + k * Points, Points};
  }
  std::vector<double> Block;
  std::size_t Points = 0;
  TRunStop Fault = TRunStop::None;
  bool Pet = false;
  bool Temperatures = false;
  double Mean = 0;
  double LastStep = 0;
};

// The calculated runoff of setup on record into calculated (Size() values),
// equal to the last bit to what ReconstructRun gives with the same store,
// reservoirs, alpha and extensions. False, calculated untouched, when the
// record stops every run, the maximum storage is not above 0 or the
// reservoirs are outside 1..5. setup.Extensions.Evaporation must match
// record.HasPet(), with the record's mean. With the snow pack the record
// must have its temperature; the pack's outflow goes through calculated
// first, so the run still allocates nothing.
bool RunModel(const TRunRecord& record, const TModelSetup& setup, std::span<double> calculated);
