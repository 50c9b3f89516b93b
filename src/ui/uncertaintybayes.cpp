// The Uncertainty tab's Bayesian method: the posterior sampled off the
// window's thread as `tolvane-batch uncertainty --method bayes` samples it
// (the number of samples the most model runs), the predictive band drawn
// behind the fit and its figures shown.
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QProgressBar>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "ui/baseform.h"
#include "ui/drawnparameters.h"
#include "ui/criteriatext.h"
#include "ui/niceaxis.h"
#include "ui/uncertaintypanel.h"

namespace {

constexpr int GlueSamples = 1000;

QString Percent(double share) { return FixedFigure(100 * share, 1) + " %"; }

// The bins of a parameter's posterior: enough to show its shape from a
// thousand draws, few enough that each holds some.
constexpr int MarginalBins = 25;

// The parameters of the posterior figure and the scale each was sampled
// on: every one drawn, the error model's among them.
struct TPosteriorParameter {
  TDrawn Which;
  TMarginalScale Scale;
};
constexpr TMarginalScale Linear = TMarginalScale::Linear, Log = TMarginalScale::Log;
const TPosteriorParameter PosteriorParameters[] = {
    {TDrawn::MaxSto, Log},           {TDrawn::IniSto, Linear},
    {TDrawn::MaxEsc, Linear},        {TDrawn::BaseShare, Linear},
    {TDrawn::BaseAlpha, Log},        {TDrawn::SnowFactor, Linear},
    {TDrawn::SnowWeight, Linear},    {TDrawn::SnowThreshold, Linear},
    {TDrawn::Reservoirs, TMarginalScale::Whole}, {TDrawn::Alpha, Log},
    {TDrawn::ErrorMean, Linear},     {TDrawn::ErrorSigma, Log},
    {TDrawn::ErrorPhi, Linear},
};

QString Figure(double value) { return QString::number(value, 'g', 4); }

// What a screen reader is told of the figure: where the posterior lies.
QString MarginalText(const char* caption, const TMarginal& m, double best) {
  if (m.Shares.empty()) return QString("%1: no draws").arg(caption);
  const auto top = std::max_element(m.Shares.begin(), m.Shares.end()) - m.Shares.begin();
  return QString("%1 of %2 draws: 5 % %3, median %4, 95 % %5, highest density met %6; most draws "
                 "%7 to %8 (%9)")
      .arg(caption)
      .arg(m.Draws)
      .arg(Figure(m.Q05), Figure(m.Q50), Figure(m.Q95), Figure(best), Figure(m.Edges[top]),
           Figure(m.Edges[top + 1]), Percent(m.Shares[top]));
}

}  // namespace

// The method box and the figures only the Bayesian band has.
void TUncertaintyPanel::MakeMethodControls() {
  MethodBox = new QComboBox(this);
  MethodBox->setObjectName("MethodBox");
  MethodBox->setAccessibleName("Uncertainty method");
  MethodBox->addItem("GLUE: band of the behavioural parameter sets");
  MethodBox->addItem("Bayes: predictive band of the flow (DREAM(ZS))");
  auto figure = [this](const char* name, const char* caption) {
    return MakeFigureLabel(this, name, caption, true);
  };
  HighFlowsLabel = figure("HighFlowsLabel", "Top tenth of flows");
  ScoreLabel = figure("ScoreLabel", "Mean CRPS and PIT reliability");
}

bool TUncertaintyPanel::BayesChosen() const { return MethodBox->currentIndex() == 1; }

void TUncertaintyPanel::ModelChange() {
  if (!BayesChosen() || SamplesSpin->value() != ShownDefault) return;
  ShownDefault = DefaultBayesRuns(Settings().Snow);
  SamplesSpin->setValue(ShownDefault);
}

void TUncertaintyPanel::MethodBoxChange() {
  // The box holds no number the method would not run: a smaller one is
  // raised where the user sees it, not behind his back at the start.
  const bool bayes = BayesChosen();
  SamplesSpin->setMinimum(bayes ? LeastBayesRuns : LeastGlueSamples);
  SamplesSpin->setToolTip(bayes ? QString("At least %1 model runs").arg(LeastBayesRuns)
                                 : QString("At least %1 samples").arg(LeastGlueSamples));
  ShownDefault = bayes ? DefaultBayesRuns(Settings().Snow) : GlueSamples;
  SamplesSpin->setValue(ShownDefault);
  for (QWidget* w : std::initializer_list<QWidget*>{ThresholdSpin, ThresholdSlider})
    w->setEnabled(Table && !BayesChosen());
  // The threshold is GLUE's alone: not shown beside the posterior.
  for (QWidget* w : std::initializer_list<QWidget*>{ThresholdCaption, ThresholdSpin, ThresholdSlider})
    w->setVisible(!BayesChosen());
  // Before anything is sampled the empty figure and its captions are those
  // of the method chosen; after, those of the method that sampled.
  if (FSamples.empty() && !FPosterior && !BayesRunning) ShowPosteriorSeries(BayesChosen());
}

void TUncertaintyPanel::StartBayes() {
  const TUncertaintySettings from = Settings();
  auto pet = std::make_shared<std::vector<double>>(from.Pet.begin(), from.Pet.end());
  TBayesSettings settings;
  settings.Bounds = from.Bounds;
  settings.WarmUp = from.WarmUp;
  settings.SlowPath = from.SlowPath;
  settings.Pet = *pet;
  settings.PetMean = from.PetMean;
  // The pack's snowfall measured on the record sampled, as the batch tool does.
  auto temperature =
      std::make_shared<std::vector<double>>(from.Temperature.begin(), from.Temperature.end());
  settings.Snow = from.Snow;
  settings.Temperature = settings.SnowTemperature = *temperature;
  settings.SnowRain = Record.Rain;
  settings.PointsPerYear = from.PointsPerYear;
  settings.SnowFactorTop = from.SnowFactorTop;
  settings.SnowDefaults = from.SnowDefaults;
  settings.Sampler.MaxEvaluations = SamplesSpin->value();
  settings.Sampler.Seed = static_cast<std::uint64_t>(SeedSpin->value());
  ResultPosterior.reset();
  ResultPredictive = {};
  StartJob([this, settings, pet, temperature](TFeedback& feedback) {
    TPosterior posterior;
    std::string error;
    if (SamplePosterior(Record.View(), settings, Pool, posterior, error, DreamFeedback(feedback))) {
      ResultPredictive = PredictiveBands(Record.View(), posterior, settings, Pool);
      ResultPosterior = std::move(posterior);
    }
  });
  UsedPet.assign(pet->begin(), pet->end());
  UsedTemperature.assign(temperature->begin(), temperature->end());
  Used = from;
  Used.Pet = UsedPet;
  Used.Temperature = UsedTemperature;
  BayesRunning = true;
  SetSampling(true);
}

void TUncertaintyPanel::BayesFinished() {
  BayesRunning = false;
  FPosterior = std::move(ResultPosterior);
  FPredictive = std::move(ResultPredictive);
  if (!FPosterior) {
    ShowFigure(SampleProgress, "No posterior");
    ShowFigure(BehaviouralLabel, "The record has no measured runoff to sample a posterior from");
    ShowPosteriorDots();
    emit BandChanged(nullptr);
    return;
  }
  const TPredictiveBands& p = FPredictive;
  FJudgement = JudgePredictive(Record.Runoff, p.Q05, p.Q25, p.Q75, p.Q95, p.Pit, p.Crps, Used.WarmUp);
  const TDreamChains& c = FPosterior->Chains;
  // Staged, the runs of the first stage count too.
  const int runs = c.Evaluations + FPosterior->FirstChains.Evaluations;
  ShowFigure(SampleProgress, QString("%1 model runs").arg(runs));
  ShowFigure(BehaviouralLabel,
             QString("Posterior of %1 model runs in %2 chains, acceptance %3, largest R-hat %4%5")
                 .arg(runs)
                 .arg(c.States.size())
                 .arg(Percent(c.AcceptanceRate()), QString::fromStdString(c.WorstRhatText()),
                      c.Converged ? "" : " (above 1.2: sample more)"));
  const TBandFigures& all = FJudgement.All;
  ShowFigure(ContainingLabel, "Containing ratio " + Percent(all.Inside90) +
                                  " of the measured runoff inside the 90 % predictive band (50 % band " +
                                  Percent(all.Inside50) + ")");
  ShowFigure(BandWidthLabel, "Band width " + FixedFigure(all.RelativeWidth, 3) + " of the mean measured runoff");
  ShowFigure(HighFlowsLabel, "Top tenth of flows " + Percent(FJudgement.HighFlows.Inside90) +
                                 " inside the 90 % band");
  ShowFigure(ScoreLabel, "Mean CRPS and PIT reliability " + FixedFigure(all.Crps, 4) + " and " +
                             FixedFigure(all.Reliability, 3));
  FBands = {p.Best, p.Q05, p.Q50, p.Q95};
  FSamples.clear();
  FBehavioural.reset();
  Table.reset();
  FillPosteriorParameters();
  ShowDots(true);
  emit BandNamed("Predictive 5-95 % band of the flow");
  emit BandChanged(&FBands);
}

// The posterior's histogram of the parameter chosen, in the dotty plot's
// place: a thousand draws of a Markov chain lie on top of each other as
// dots, and their objective says little once they are all good; the
// share of the draws along the parameter is what the posterior says.
void TUncertaintyPanel::MakePosteriorSeries() {
  QChart* chart = DottyChart->chart();
  auto* top = new QLineSeries(chart);
  auto* base = new QLineSeries(chart);
  PosteriorBars = new QAreaSeries(top, base);
  PosteriorBars->setName("Posterior draws");
  PosteriorBars->setBrush(QColor(90, 150, 225, 160));
  PosteriorBars->setPen(QPen(QColor(40, 90, 170), 1));
  PosteriorRange = new QLineSeries;
  PosteriorRange->setName("Middle 90 %");
  PosteriorRange->setPen(QPen(QColor(40, 40, 40), 1.5, Qt::DashLine));
  PosteriorBest = new QLineSeries;
  PosteriorBest->setName("Highest density met");
  PosteriorBest->setPen(QPen(QColor(200, 30, 30), 2));
  for (QAbstractSeries* series : PosteriorSeries()) {
    chart->addSeries(series);
    series->attachAxis(DottyX);
    series->attachAxis(DottyY);
  }
  ShowPosteriorSeries(false);
}

std::vector<QAbstractSeries*> TUncertaintyPanel::PosteriorSeries() const {
  return {PosteriorBars, PosteriorRange, PosteriorBest};
}

// The posterior's figure and figures, or GLUE's: the top tenth and the
// scores are the predictive band's, not to be read beside GLUE's band.
void TUncertaintyPanel::ShowPosteriorSeries(bool on) {
  for (QLabel* label : {HighFlowsLabel, ScoreLabel}) label->setVisible(on);
  for (QAbstractSeries* series : PosteriorSeries()) series->setVisible(on);
  Left->setVisible(!on);
  Kept->setVisible(!on);
  DottyY->setLabelFormat(on ? "%g" : "%.2f");
  DottyChart->setAccessibleName(on ? "Posterior of the parameter: share of the draws against its value"
                                   : "Dotty plot: objective against the parameter");
  // The same box chooses the parameter of either figure; its caption says which.
  DottyCaption->setText(on ? "Posterior densit&y of" : "Dott&y plot of");
  DottyParameterBox->setAccessibleName(on ? "Parameter of the posterior" : "Parameter of the dotty plot");
  if (!on) DottyChart->setAccessibleDescription("");
}

// The parameters of the posterior shown, in the box.
void TUncertaintyPanel::FillPosteriorParameters() {
  const QSignalBlocker b(DottyParameterBox);
  const QString was = DottyParameterBox->currentText();
  DottyParameterBox->clear();
  for (std::size_t i = 0; i < std::size(PosteriorParameters); ++i) {
    const TDrawn which = PosteriorParameters[i].Which;
    if (Drawn(which, Used.SlowPath, Used.Snow)) DottyParameterBox->addItem(DrawnCaption(which), static_cast<int>(i));
  }
  DottyParameterBox->setCurrentIndex(std::max(DottyParameterBox->findText(was), 0));
  ShowPosteriorSeries(true);
}

void TUncertaintyPanel::ShowPosteriorDots() {
  const int index = DottyParameterBox->currentData().toInt();
  for (QAbstractSeries* series : PosteriorSeries())
    static_cast<QXYSeries*>(series == PosteriorBars ? PosteriorBars->upperSeries() : series)->clear();
  PosteriorBars->lowerSeries()->clear();
  if (!FPosterior || index < 0 || index >= static_cast<int>(std::size(PosteriorParameters))) return;
  const TPosteriorParameter& p = PosteriorParameters[index];
  const char* caption = DrawnCaption(p.Which);
  std::vector<double> values;
  for (const TPosteriorSample& s : FPosterior->Draws) values.push_back(DrawnValue(p.Which, s));
  // A log axis names only powers of ten: a posterior within one decade is
  // shown and binned on a linear one.
  TMarginalScale scale = p.Scale;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  if (scale == Log && !values.empty() && *high < 10 * *low) scale = Linear;
  const TMarginal m = PosteriorMarginal(values, scale, MarginalBins);
  if (m.Shares.empty()) {
    DottyChart->setAccessibleDescription(MarginalText(caption, m, 0));
    return;
  }
  QList<QPointF> top, base;
  double highest = 0;
  for (std::size_t b = 0; b < m.Shares.size(); ++b) {
    const double share = 100 * m.Shares[b];
    top << QPointF(m.Edges[b], share) << QPointF(m.Edges[b + 1], share);
    highest = std::max(highest, share);
  }
  base << QPointF(m.Edges.front(), 0) << QPointF(m.Edges.back(), 0);
  PosteriorBars->upperSeries()->replace(top);
  PosteriorBars->lowerSeries()->replace(base);
  const double best = DrawnValue(p.Which, FPosterior->Best), mark = highest * 1.04;
  PosteriorRange->replace({QPointF(m.Q05, 0), QPointF(m.Q05, mark), QPointF(m.Q95, mark), QPointF(m.Q95, 0)});
  PosteriorBest->replace({QPointF(best, 0), QPointF(best, mark)});
  ShowPosteriorAxes(caption, scale == Log, std::min(m.Edges.front(), best),
                    std::max(m.Edges.back(), best), mark);
  DottyChart->setAccessibleDescription(MarginalText(caption, m, best));
}

// The axes of the posterior figure: the parameter on the scale it was
// sampled on, the share of the draws up from 0.
void TUncertaintyPanel::ShowPosteriorAxes(const char* caption, bool log, double low, double high,
                                          double top) {
  UseXAxis(log, PosteriorSeries())->setTitleText(caption);
  SetXRange(log, low, high);
  // Short: the figure is small, and a longer title is cut to "Share of th...".
  DottyY->setTitleText("Draws (%)");
  SetNiceRange(DottyY, 0, top * 1.05);
}
