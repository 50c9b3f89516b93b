// The calibration's search: the problem's coordinates moved by the search
// steps, candidates judged by one run, the stores found polished and
// confirmed by the whole determination.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "model/calibration.h"
#include "model/quickrun.h"
#include "model/workpool.h"

namespace {

// The differential evolution's population, drawn first from Halton's
// points, and its estimated length.
constexpr int Population = 30;
constexpr int EvolutionEstimate = Population * (TEvolution{}.MinGenerations + TEvolution{}.MaxGenerations) / 2;
// The compass search and the simplex after it, estimated; the most moves
// the compass makes with one step along coordinates not rounded.
constexpr int PolishEstimate = 250;
constexpr int CompassMoves = 25;
// The best guesses judged by the whole determination at the end, at most.
constexpr int ConfirmedStores = 3;

TCalibrationPoint PointOf(const TRun& run, const TStoreParameters& store, TObjective objective) {
  TCalibrationPoint point;
  point.Store = store;
  point.Valid = run.Ok();
  if (!point.Valid) return point;
  point.NrOfRes = run.NrOfRes;
  point.Alpha = run.Alpha;
  point.Fit = run.Fit;
  point.Objective = ObjectiveOf(objective, run.Fit);
  return point;
}

}  // namespace

TCalibration::TCalibration(const TRecordView& record, const TCalibrationSettings& settings,
                           TWorkPool* pool)
    : Record(record),
      Settings(settings),
      Task(record, settings.Pet, settings.Objective, settings.WarmUp,
           settings.Snow ? settings.Temperature : std::span<const double>()),
      Pool(pool) {
  Task.Add(StorePart(settings.Bounds.MaxStoLow, settings.Bounds.MaxStoHigh));
  if (settings.SlowPath) Task.Add(SlowPathPart());
  if (settings.Snow)
    Task.Add(SnowPart(settings.Temperature, record.Rain, settings.PointsPerYear,
                      settings.SnowFactorTop, settings.SnowDefaults));
  Task.Add(CascadePart());
}

void TCalibration::GuessGroup(std::span<const TParameterValues> values, const TPairHint& hint,
                              std::span<TPairHint> found, std::span<TCalibrationPoint> judged) const {
  thread_local std::vector<std::vector<double>> calculated, inflows;
  thread_local std::vector<TQuickCandidate> runnable;
  thread_local std::vector<std::size_t> at;
  const TRecordView& record = Task.Record();
  const std::size_t n = record.Size();
  calculated.resize(std::max(calculated.size(), values.size()));
  inflows.resize(std::max(inflows.size(), values.size()));
  runnable.clear();
  at.clear();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const TModelSetup setup = Task.SetupOf(values[i]);
    judged[i] = TCalibrationPoint();
    judged[i].Store = setup.Store;
    judged[i].Extensions = setup.Extensions;
    if (!Task.CanRun(setup)) continue;
    runnable.push_back({Task.Inflow(setup, inflows[i]), setup.Store, setup.Extensions});
    at.push_back(i);
  }
  std::vector<TQuickRun> runs(runnable.size());
  std::vector<TPairHint> own(runnable.size());
  QuickRunsNear(record.Time.first(n), runnable, Task.Prepared().Measured(), Settings.Pet, hint, own,
                std::span(calculated.data(), runnable.size()), runs);
  for (std::size_t j = 0; j < runnable.size(); ++j) {
    TCalibrationPoint& point = judged[at[j]];
    found[at[j]] = own[j];
    if (!runs[j].Valid) continue;
    point.Valid = true;
    point.NrOfRes = runs[j].NrOfRes;
    point.Alpha = runs[j].Alpha;
    const double value = Task.ObjectiveOf(calculated[j]);
    point.Objective = std::isnan(value) ? -std::numeric_limits<double>::infinity() : value;
  }
}

std::vector<double> TCalibration::JudgeByGuess(const std::vector<TCoordinates>& xs,
                                               const TProgress& progress) {
  std::vector<TParameterValues> keys;
  std::vector<TParameterValues> fresh;
  for (const TCoordinates& x : xs) {
    keys.push_back(Task.UndeterminedOf(Task.ValuesAt(x)));
    if (!Guessed.count(keys.back()) && std::find(fresh.begin(), fresh.end(), keys.back()) == fresh.end())
      fresh.push_back(keys.back());
  }
  // Every guess of the list starts from the pairs of the best store so far,
  // which the list does not change: the same on any number of threads.
  std::vector<TCalibrationPoint> judged(fresh.size());
  std::vector<TPairHint> found(fresh.size());
  // Groups of up to eight stores, as many groups as threads or more.
  const std::size_t threads = Pool ? Pool->Threads() : 1;
  const std::size_t size = std::clamp<std::size_t>((fresh.size() + threads - 1) / threads, 1, 8);
  ForEachOn(Pool, (fresh.size() + size - 1) / size, [&](std::size_t g) {
    const std::size_t from = g * size, count = std::min(size, fresh.size() - from);
    GuessGroup(std::span(fresh).subspan(from, count), BestHint, std::span(found).subspan(from, count),
               std::span(judged).subspan(from, count));
  });
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    Guessed.emplace(fresh[i], judged[i]);
    if (judged[i].Objective > BestGuess.Objective) {
      BestGuess = judged[i];
      BestHint = found[i];
    }
  }
  EvaluationCount += static_cast<int>(fresh.size());
  std::vector<double> objectives;
  for (const TParameterValues& k : keys) objectives.push_back(Guessed.at(k).Objective);
  Report(progress);
  return objectives;
}

void TCalibration::Report(const TProgress& progress) {
  if (!progress) return;
  TCalibrationProgress p;
  p.Evaluations = EvaluationCount;
  p.Planned = std::max(Planned, EvaluationCount);
  p.Best = BestGuess;
  progress(p);
}

TCalibrationPoint TCalibration::Determine(const TModelSetup& setup) {
  TRunSettings settings;
  settings.WarmUp = Settings.WarmUp;
  settings.Pool = Pool;
  settings.PairOnly = true;
  settings.Extensions = setup.Extensions;
  settings.Pet = Settings.Pet;
  settings.Temperature = Task.Temperature();
  ++EvaluationCount;
  TCalibrationPoint point = PointOf(DetermineRun(Record, setup.Store, settings), setup.Store,
                                    Settings.Objective);
  point.Extensions = setup.Extensions;
  return point;
}

TCalibrationPoint TCalibration::Evaluate(const TStoreParameters& store, double baseShare,
                                         double baseAlpha) {
  return Evaluate(store, baseShare, baseAlpha, Settings.SnowDefaults);
}

TCalibrationPoint TCalibration::Evaluate(const TStoreParameters& store, double baseShare,
                                         double baseAlpha, const TExtensions& snow) {
  TModelSetup setup;
  setup.Store = store;
  setup.Extensions.SlowPath = Settings.SlowPath;
  if (Settings.SlowPath) {
    setup.Extensions.BaseShare = baseShare;
    setup.Extensions.BaseAlpha = baseAlpha;
  }
  setup.Extensions.Evaporation = !Settings.Pet.empty();
  setup.Extensions.PetMean = Task.PetMean();
  // The snow pack's values through its part, which measures its cover.
  for (const TModelPart& part : Task.Parts())
    if (part.Name == std::string_view("snow"))
      part.Apply(std::array{snow.SnowFactor, snow.SnowWeight, snow.SnowThreshold}, setup);
  return Determine(setup);
}

TFound TCalibration::SearchSpace(const TSearchSpace& space, const TCoordinates* seed,
                                 const TProgress& progress) {
  const auto judge = [&](const std::vector<TCoordinates>& xs) { return JudgeByGuess(xs, progress); };
  std::vector<TCoordinates> members = SpreadPoints(space, Population);
  if (seed) members.front() = *seed;
  std::vector<double> values = judge(members);
  const TFound evolved = Evolve(space, members, values, TEvolution{}, judge);
  TCompass compass;
  // Coordinates not rounded to stored values (the slow path's): a move
  // must gain something worth having, a few times a step.
  for (std::size_t d : space.Moving)
    if (!Task.Parameter(d).Stored) {
      compass.Settled = TEvolution{}.Settled;
      compass.Moves = CompassMoves;
    }
  // Nelder and Mead's simplex then follows a ridge that bends, such as one
  // of equal initial deficit, where the compass steps across it.
  return Simplex(space, Compass(space, evolved, compass, judge), judge);
}

std::vector<TCalibrationPoint> TCalibration::Ranked() const {
  // Sorted by reference: a point is large, and thousands were judged.
  std::vector<const TCalibrationPoint*> ranked;
  for (const auto& [key, point] : Guessed)
    if (point.Valid) ranked.push_back(&point);
  std::stable_sort(ranked.begin(), ranked.end(), [](const TCalibrationPoint* a, const TCalibrationPoint* b) {
    return a->Objective > b->Objective;
  });
  std::vector<TCalibrationPoint> best;
  for (std::size_t i = 0; i < ranked.size() && i < static_cast<std::size_t>(ConfirmedStores); ++i)
    best.push_back(*ranked[i]);
  return best;
}

TCalibrationPoint TCalibration::Confirm(const TProgress& progress) {
  const std::vector<TCalibrationPoint> ranked = Ranked();
  TCalibrationPoint found;
  for (const TCalibrationPoint& guess : ranked) {
    const TCalibrationPoint exact = Determine({guess.Store, guess.Extensions});
    if (exact.Objective > found.Objective) found = exact;
    // The guess had the determination's own pair, so its objective was the
    // exact one, and the guesses after it are lower.
    if (exact.Valid && exact.NrOfRes == guess.NrOfRes && exact.Alpha == guess.Alpha) break;
  }
  Report(progress);
  return found;
}

void TCalibration::ForgetGuesses() {
  Guessed.clear();
  BestGuess = TCalibrationPoint();
  BestHint = TPairHint();
}

TCalibrationPoint TCalibration::Search(const TProgress& progress) {
  ForgetGuesses();
  EvaluationCount = 0;
  TSearchSpace whole, narrower;
  for (std::size_t i = 0; i < Task.Dims(); ++i) {
    if (Task.IsDetermined(i)) continue;
    whole.Moving.push_back(i);
    if (const auto off = Task.Parameter(i).Off)
      narrower.Base[i] = *off;
    else
      narrower.Moving.push_back(i);
  }
  const bool parted = narrower.Moving.size() < whole.Moving.size();
  Planned = (parted ? 2 : 1) * (EvolutionEstimate + PolishEstimate) + ConfirmedStores;
  // With a part that can be off, the best without it first: one member of
  // the whole search starts at its best store (the part off), so the wider
  // search never ends below the narrower one, which it easily misses in
  // more dimensions. Only that store is wanted of the narrower search, so
  // its best guess goes without a determination of its own; the one at the
  // end confirms the whole search's best.
  if (!parted) {
    SearchSpace(whole, nullptr, progress);
    return Confirm(progress);
  }
  SearchSpace(narrower, nullptr, progress);
  const std::vector<TCalibrationPoint> ranked = Ranked();
  const TCalibrationPoint best = ranked.empty() ? TCalibrationPoint() : ranked.front();
  ForgetGuesses();
  TCoordinates seed = SpreadPoints(whole, 1).front();
  if (best.Valid) {
    const TParameterValues values = Task.ValuesOf({best.Store, best.Extensions});
    const TCoordinates at = Task.CoordinatesOf(values);
    for (std::size_t d : narrower.Moving) seed[d] = at[d];
    for (std::size_t d = 0; d < Task.Dims(); ++d)
      if (Task.Parameter(d).Switch && Task.Parameter(d).Off) seed[d] = *Task.Parameter(d).Off;
  }
  SearchSpace(whole, &seed, progress);
  return Confirm(progress);
}
