// The Uncertainty tab's Bayesian method: the posterior sampled off the
// window's thread as `tolvane-batch uncertainty --method bayes` samples it
// (the number of samples the most model runs), the predictive band drawn
// behind the fit and its figures shown.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>

#include "ui/baseform.h"
#include "ui/criteriatext.h"
#include "ui/uncertaintypanel.h"

namespace {

// The model runs a Bayesian sampling starts with, and the fewest it takes.
constexpr int BayesRuns = 20000;
constexpr int LeastBayesRuns = 200;
constexpr int GlueSamples = 1000;

QString Percent(double share) { return FixedFigure(100 * share, 1) + " %"; }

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

void TUncertaintyPanel::MethodBoxChange() {
  SamplesSpin->setValue(BayesChosen() ? BayesRuns : GlueSamples);
  for (QWidget* w : std::initializer_list<QWidget*>{ThresholdSpin, ThresholdSlider})
    w->setEnabled(Table && !BayesChosen());
  DottyParameterBox->setEnabled(!BayesChosen());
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
  settings.Sampler.MaxEvaluations = std::max(SamplesSpin->value(), LeastBayesRuns);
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
    emit BandChanged(nullptr);
    return;
  }
  const TPredictiveBands& p = FPredictive;
  FJudgement = JudgePredictive(Record.Runoff, p.Q05, p.Q25, p.Q75, p.Q95, p.Pit, p.Crps, Used.WarmUp);
  const TDreamChains& c = FPosterior->Chains;
  double worst = 0;
  for (double r : c.Rhat) worst = std::max(worst, r);
  // Staged, the runs of the first stage count too.
  const int runs = c.Evaluations + FPosterior->FirstChains.Evaluations;
  ShowFigure(SampleProgress, QString("%1 model runs").arg(runs));
  ShowFigure(BehaviouralLabel,
             QString("Posterior of %1 model runs in %2 chains, acceptance %3, largest R-hat %4%5")
                 .arg(runs)
                 .arg(c.States.size())
                 .arg(Percent(c.AcceptanceRate()), FixedFigure(worst, 3),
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
  ShowDots(true);
  emit BandNamed("Predictive 5-95 % band of the flow");
  emit BandChanged(&FBands);
}
