// The calibration window's "Uncertainty" part: the record sampled as
// `tolvane-batch uncertainty` samples it (Latin hypercube over the bounds,
// the best tenth confirmed by the whole determination), off the window's
// thread with progress and Stop; then the band of the behavioural samples
// behind the fit, their figures, and a dotty plot of the parameter chosen.
// The threshold is a control: a change selects and redraws at once, from
// the runs kept, with the samples as they were judged. The method box
// offers the Bayesian posterior instead (uncertaintybayes.cpp): the band
// drawn is then the predictive band, its figures those of
// `tolvane-batch uncertainty --method bayes`.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "model/bandstats.h"
#include "model/bayes.h"
#include "model/engine.h"
#include "model/uncertainty.h"
#include "ui/backgroundjob.h"

class QAbstractAxis;
class QAbstractSeries;
class QAreaSeries;
class QChartView;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QScatterSeries;
class QSlider;
class QSpinBox;
class QValueAxis;
class QLogValueAxis;
class TWorkPool;

class TUncertaintyPanel : public QWidget {
  Q_OBJECT
public:
  // record is the window's (kept by it while the panel lives); settings
  // gives the objective, bounds and extensions of the fit shown when a
  // sampling starts.
  TUncertaintyPanel(const TRecord& record, TWorkPool* pool,
                    std::function<TUncertaintySettings()> settings, QWidget* parent);
  ~TUncertaintyPanel() override;

  bool Sampling() const { return Job.Running(); }
  // Ends a sampling and waits for its thread: the record it reads is the
  // window's, which goes before this panel does.
  void StopAndWait();
  // The model sampled has changed (the pack switched on or off): the
  // posterior's default number of runs shown follows it, a number the user
  // typed stays.
  void ModelChange();
  const std::vector<TUncertaintySample>& Samples() const { return FSamples; }
  // The behavioural set and its band as shown; empty before a sampling
  // and when no sample reaches the threshold.
  const std::optional<TBehavioural>& Behavioural() const { return FBehavioural; }
  const TBands& Bands() const { return FBands; }
  // Of the last Bayesian sampling: its posterior, its predictive band and
  // the band's figures (empty before one).
  const std::optional<TPosterior>& Posterior() const { return FPosterior; }
  const TPredictiveBands& Predictive() const { return FPredictive; }
  const TBandJudgement& Judgement() const { return FJudgement; }

  // For tests: called on the sampling thread between blocks of samples,
  // before a stop is looked at; it may hold the sampling there.
  using THook = std::function<void(int done)>;
  void SetHook(THook hook) { Hook = std::move(hook); }

signals:
  // A sampling starts or ends: the window locks its fit meanwhile.
  void SamplingChanged(bool on);
  // The band to draw behind the fit; nullptr for none.
  void BandChanged(const TBands* bands);
  // What the band drawn is: the behavioural samples' or the predictive one.
  void BandNamed(const QString& name);

private:
  void SampleButtonClick();
  void MakeMethodControls();
  void MakeSamplingControls();
  void MakeDottyChart();
  void LayOutControls();
  void MethodBoxChange();
  bool BayesChosen() const;
  void StartBayes();
  // The sampling started off the window's thread, its progress and end told here.
  void StartJob(TBackgroundJob::TWork work);
  void BayesFinished();
  void StopButtonClick();
  void SamplingFinished();
  void ThresholdChange();
  void ThresholdSliderMove(int position);
  void DottyParameterChange();
  // Under Bayes the dotty plot shows the posterior's histogram of the
  // parameter chosen (uncertaintybayes.cpp).
  void MakePosteriorSeries();
  std::vector<QAbstractSeries*> PosteriorSeries() const;
  void ShowPosteriorSeries(bool on);
  void FillPosteriorParameters();
  void ShowPosteriorDots();
  void ShowPosteriorAxes(const char* caption, bool log, double low, double high, double top);
  QAbstractAxis* UseXAxis(bool log, const std::vector<QAbstractSeries*>& series);
  void SetXRange(bool log, double low, double high);
  void Select();
  void Show(const std::optional<TBehavioural>& chosen, const std::string& error);
  void ShowDots(bool axes);
  void SetSampling(bool on);
  void ProgressReport(int done, int planned);
  double ThresholdAt(int position) const;
  int PositionOf(double threshold) const;

  const TRecord& Record;
  // Its runoff as the runs take it, for the containing ratio.
  const std::vector<double> Measured;
  TWorkPool* Pool;
  std::function<TUncertaintySettings()> Settings;
  TUncertaintySettings Used;  // of the samples shown
  std::vector<double> UsedPet, UsedTemperature;

  QComboBox* MethodBox;
  QSpinBox* SamplesSpin;
  QSpinBox* SeedSpin;
  QPushButton* SampleButton;
  QProgressBar* SampleProgress;
  QPushButton* StopButton;
  QLabel* ThresholdCaption;
  QDoubleSpinBox* ThresholdSpin;
  QSlider* ThresholdSlider;
  QLabel* BehaviouralLabel;
  QLabel* ContainingLabel;
  QLabel* BandWidthLabel;
  QLabel* HighFlowsLabel;
  QLabel* ScoreLabel;
  QLabel* DottyCaption;
  QComboBox* DottyParameterBox;
  QChartView* DottyChart;
  QValueAxis* DottyX;
  QLogValueAxis* DottyLogX;
  QValueAxis* DottyY;
  QScatterSeries* Kept;
  QScatterSeries* Left;
  QAreaSeries* PosteriorBars;
  QLineSeries* PosteriorRange;
  QLineSeries* PosteriorBest;

  THook Hook;
  // The sampling's outcome, read once its job has ended.
  std::vector<TUncertaintySample> Result;
  std::unique_ptr<TBandTable> ResultTable;
  std::optional<TBehavioural> ResultBehavioural;
  std::optional<TPosterior> ResultPosterior;
  TPredictiveBands ResultPredictive;
  bool BayesRunning = false;
  // The fewest samples of GLUE's band, and the fewest model runs a
  // Bayesian sampling takes: the samples box goes no lower.
  static constexpr int LeastGlueSamples = 10, LeastBayesRuns = 200;
  int ShownDefault = 0;  // the number of samples the panel put in, not the user

  std::vector<TUncertaintySample> FSamples;
  std::unique_ptr<TBandTable> Table;
  std::optional<TBehavioural> FBehavioural;
  TBands FBands;
  std::optional<TPosterior> FPosterior;
  TPredictiveBands FPredictive;
  TBandJudgement FJudgement;
  double Low = 0, High = 1;  // the threshold's range: the objectives found
  bool Setting = false;
  // Last: it goes first, waiting for the sampling that fills the above.
  TBackgroundJob Job{this, "UncertaintySampling"};
};
