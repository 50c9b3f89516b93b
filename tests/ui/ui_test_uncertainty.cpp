// The calibration window's Uncertainty part: the record sampled as the
// model's sampler samples it, the band and figures of the behavioural
// samples, the threshold moved without sampling again, Stop, and the sheet
// left alone throughout.
#include <QAccessible>
#include <QAreaSeries>
#include <QChartView>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QValueAxis>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "dm/dmquorell.h"
#include "model/routing.h"
#include "ui/calibration_support.h"
#include "ui/calibrationform.h"
#include "ui/finishform.h"
#include "ui/rainform.h"
#include "ui/ui_support.h"
#include "ui/uncertaintypanel.h"

namespace {

struct TSheetState {
  QString Max, Ini, Esc;
  TStoreParameters Held;
  int Points = 0;
  bool operator==(const TSheetState&) const = default;
};
TSheetState Sheet() {
  return {Main<QLineEdit>("MaxStorEdit")->text(), Main<QLineEdit>("InitStorEdit")->text(),
          Main<QLineEdit>("EscapeEdit")->text(), DMQuorell->Store(), DMQuorell->NrOfData};
}

// The calibration example in the sheet, as it is then, and its window open.
TSheetState OpenExampleSheet(TProgram& program) {
  if (!ActivateInputTab()) return {};
  program.Prompts.Paths = {Example("calibrate_daily.inp")};
  Main<QAction>("InputOpenAction")->trigger();
  const TSheetState sheet = Sheet();
  OpenWindow();
  return sheet;
}

TUncertaintyPanel* Panel() { return CalibrationWindow()->UncertaintyPart(); }

// Samples n of seed on the Uncertainty tab and waits for the end.
bool Sample(int n, int seed) {
  Cal<QTabWidget>("CalibrationTabs")->setCurrentIndex(1);
  Cal<QSpinBox>("SamplesSpin")->setValue(n);
  Cal<QSpinBox>("SeedSpin")->setValue(seed);
  QSignalSpy changed(Panel(), &TUncertaintyPanel::SamplingChanged);
  Cal<QPushButton>("SampleButton")->click();
  if (!Panel()->Sampling()) return false;
  // Started (true), then ended (false); the timeout only keeps a broken
  // sampling from hanging the test run.
  for (int i = 0; i < 1200 && changed.size() < 2; ++i) QTest::qWait(100);
  return changed.size() >= 2 && !Panel()->Sampling();
}

QString Text(const char* label) { return Cal<QLabel>(label)->text(); }

QString Read(QWidget* widget, QAccessible::Text what) {
  return QAccessible::queryAccessibleInterface(widget)->text(what);
}

QString AccessibleName(QWidget* widget) { return Read(widget, QAccessible::Name); }

}  // namespace

class TUncertaintyWindowTest : public QObject {
  Q_OBJECT

private slots:
  void init() { TRainForm::StartSeparator = '.'; }

  // The samples are those of the model's sampler for the same seed and
  // number, the band that of their behavioural best tenth; a lower
  // threshold takes in more samples and redraws at once; one above the
  // best takes none and says what to do.
  void theBandFollowsTheThreshold() {
    TProgram program;
    const TSheetState sheet = OpenExampleSheet(program);
    QVERIFY(CalibrationWindow());
    Cal<QComboBox>("MethodBox")->setCurrentIndex(0);
    QVERIFY(!Cal<QDoubleSpinBox>("ThresholdSpin")->isEnabled());
    QVERIFY(Sample(150, 7));
    QCOMPARE(Panel()->Samples().size(), std::size_t{150});

    // tolvane-batch uncertainty of the same file, seed, number and objective.
    TScratchDir dir;
    const char* objective =
        InfoOf(static_cast<TCriterion>(Cal<QComboBox>("ObjectiveBox")->currentData().toInt())).Key;
    QProcess batch;
    batch.start(TOLVANE_BATCH, {"uncertainty", Example("calibrate_daily.inp"), "-o",
                                QString::fromStdString(dir.File("u")), "--samples", "150", "--seed",
                                "7", "--best-share", "0.1", "--objective", objective, "--method", "glue"});
    QVERIFY(batch.waitForFinished(120000));
    QCOMPARE(batch.exitCode(), 0);
    const QStringList rows =
        QString::fromStdString(ReadFileBytes(dir.File("u_bands.csv"))).split(QRegularExpression("\\r?\\n"));
    const TLiveFit& fit = CalibrationWindow()->LastFit();
    const TBands& bands = Panel()->Bands();
    QCOMPARE(bands.Q05.size(), fit.Time.size());
    std::size_t compared = 0;
    for (const QString& row : rows) {
      // date,time,rain,measured,best,q05,q50,q95
      const QStringList cells = row.split(',');
      bool number = false;
      const double time = cells.value(1).toDouble(&number);
      if (cells.size() != 8 || !number) continue;
      QCOMPARE(time, fit.Time[compared]);
      QCOMPARE(cells[5].toDouble(), bands.Q05[compared]);
      QCOMPARE(cells[7].toDouble(), bands.Q95[compared]);
      QCOMPARE(cells[4].toDouble(), bands.Best[compared]);
      ++compared;
    }
    QCOMPARE(compared, fit.Time.size());
    const auto members = Panel()->Behavioural()->Members;
    QVERIFY2(QString::fromUtf8(batch.readAllStandardOutput())
                 .contains(QString(" run, %1 behavioural").arg(members.size())),
             "the batch tool keeps as many samples");
    auto* chart = CalibrationWindow()->findChild<TCalibrationChart*>();
    QCOMPARE(chart->BandPoints(), static_cast<int>(fit.Time.size()));
    QVERIFY2(Text("BehaviouralLabel").startsWith(
                 QString("Behavioural %1 of 150 samples").arg(members.size())),
             qPrintable(Text("BehaviouralLabel")));
    QVERIFY(Text("ContainingLabel").startsWith("Containing ratio "));
    // Read as shown.
    QCOMPARE(AccessibleName(Cal<QLabel>("ContainingLabel")), Text("ContainingLabel"));

    // Lower: more samples, a band at least as wide, no sampling.
    const std::size_t before = members.size();
    const TBands tenthBands = Panel()->Bands();
    auto* threshold = Cal<QDoubleSpinBox>("ThresholdSpin");
    threshold->setValue(threshold->minimum());
    QVERIFY(!Panel()->Sampling());
    QVERIFY(Panel()->Behavioural()->Members.size() > before);
    double wider = 0;
    for (std::size_t t = 0; t < tenthBands.Q95.size(); ++t)
      wider += (Panel()->Bands().Q95[t] - Panel()->Bands().Q05[t]) - (tenthBands.Q95[t] - tenthBands.Q05[t]);
    QVERIFY(wider > 0);
    // The slider moves the threshold.
    Cal<QSlider>("ThresholdSlider")->setValue(1000);
    QVERIFY(threshold->value() > threshold->minimum());
    // Above the best: none, said so; the band goes.
    threshold->setValue(threshold->maximum());
    QVERIFY(!Panel()->Behavioural());
    QVERIFY2(Text("BehaviouralLabel").contains("lower threshold"), qPrintable(Text("BehaviouralLabel")));
    QCOMPARE(chart->BandPoints(), 0);
    // Another parameter's dots.
    Cal<QComboBox>("DottyParameterBox")->setCurrentIndex(2);
    QCOMPARE(Sheet(), sheet);
    Cal<QPushButton>("CloseButton")->click();
    QVERIFY(!CalibrationWindow());
    QCOMPARE(Sheet(), sheet);
    QCOMPARE(program.Prompts.Messages, QStringList());
  }

  // Stopped, the samples shown stay as they were; closed while sampling,
  // the window goes and the sheet stays.
  void stopAndCloseWhileSampling() {
    TProgram program;
    const TSheetState sheet = OpenExampleSheet(program);
    QVERIFY(CalibrationWindow());
    Cal<QComboBox>("MethodBox")->setCurrentIndex(0);
    QVERIFY(Sample(40, 3));
    const auto first = Panel()->Samples();
    auto reached = std::make_shared<QSemaphore>();
    auto go = std::make_shared<QSemaphore>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    Panel()->SetHook([reached, go, calls](int) {
      if (++*calls != 1) return;
      reached->release();
      go->tryAcquire(1, 120000);
    });
    Cal<QSpinBox>("SamplesSpin")->setValue(5000);
    QSignalSpy changed(Panel(), &TUncertaintyPanel::SamplingChanged);
    Cal<QPushButton>("SampleButton")->click();
    QVERIFY(reached->tryAcquire(1, 120000));
    // The fit is locked while the samples are drawn.
    QVERIFY(!Cal<QWidget>("FitPage")->isEnabled());
    QVERIFY(Cal<QPushButton>("StopButton")->isEnabled());
    Cal<QPushButton>("StopButton")->click();
    go->release();
    QTRY_VERIFY_WITH_TIMEOUT(!Panel()->Sampling(), 120000);
    QCOMPARE(calls->load(), 1);
    QCOMPARE(Panel()->Samples().size(), first.size());
    QVERIFY(Cal<QWidget>("FitPage")->isEnabled());
    QVERIFY(AccessibleName(Cal<QProgressBar>("SampleProgress")).contains("Stopped"));

    Panel()->SetHook({});
    Cal<QPushButton>("SampleButton")->click();
    QVERIFY(Panel()->Sampling());
    // Asked first, also by the program's exit: No goes on sampling.
    program.Prompts.Answers = {false, false};
    Cal<QPushButton>("CloseButton")->click();
    RainForm->close();
    QVERIFY(CalibrationWindow() && Panel()->Sampling() && !FinishForm->isVisible());
    QCOMPARE(program.Prompts.Questions,
             QStringList(2, "A sampling is running: stop it and close the window?"));
    Cal<QPushButton>("CloseButton")->click();
    QVERIFY(!CalibrationWindow());
    QCOMPARE(Sheet(), sheet);
    QCOMPARE(program.Prompts.Messages, QStringList());
  }

  // The Bayesian method: the threshold has nothing to choose, the band
  // drawn is the predictive one (5 to 95 % of the posterior's flows with
  // their noise), and the figures shown, by their accessible names, are
  // those of the band judged against the record.
  void theBayesMethodDrawsThePredictiveBand() {
    TProgram program;
    OpenExampleSheet(program);
    QVERIFY(CalibrationWindow());
    Cal<QTabWidget>("CalibrationTabs")->setCurrentIndex(1);
    // The window opens on the predictive band, as the batch tool does.
    QCOMPARE(Cal<QComboBox>("MethodBox")->currentIndex(), 1);
    QCOMPARE(Cal<QSpinBox>("SamplesSpin")->value(), 20000);
    // Nothing sampled yet: the empty figure is already the posterior's, and
    // GLUE's threshold is not shown.
    QCOMPARE(Cal<QComboBox>("DottyParameterBox")->accessibleName(), QString("Parameter of the posterior"));
    QVERIFY(!Cal<QDoubleSpinBox>("ThresholdSpin")->isVisibleTo(Panel()));
    QSignalSpy band(Panel(), &TUncertaintyPanel::BandChanged);
    QVERIFY(Sample(1500, 3));
    QVERIFY(!Cal<QDoubleSpinBox>("ThresholdSpin")->isEnabled());
    QVERIFY(Panel()->Posterior().has_value());
    QCOMPARE(band.size(), 1);
    const TPredictiveBands& p = Panel()->Predictive();
    QCOMPARE(Panel()->Bands().Q95, p.Q95);
    QCOMPARE(p.Q05.size(), static_cast<std::size_t>(DMQuorell->NrOfData));
    const TBandJudgement& j = Panel()->Judgement();
    QVERIFY(j.All.Points > 0);
    const QString inside = QString::number(100 * j.All.Inside90, 'f', 1) + " %";
    QVERIFY2(AccessibleName(Cal<QLabel>("ContainingLabel")).startsWith("Containing ratio " + inside),
             qPrintable(AccessibleName(Cal<QLabel>("ContainingLabel"))));
    QVERIFY(AccessibleName(Cal<QLabel>("HighFlowsLabel")).startsWith("Top tenth of flows "));
    QVERIFY(AccessibleName(Cal<QLabel>("ScoreLabel"))
                .endsWith(QString::number(j.All.Reliability, 'f', 3)));
    // The legend says which band it is.
    const auto series = CalibrationWindow()->findChild<TCalibrationChart*>()->chart()->series();
    QVERIFY(std::any_of(series.begin(), series.end(), [](const QAbstractSeries* a) {
      return qobject_cast<const QAreaSeries*>(a) && a->name() == "Predictive 5-95 % band of the flow";
    }));

    // The dotty plot becomes the posterior's histogram of the parameter
    // chosen, the error model's among them; what is read of it is the
    // posterior of that parameter, not of another.
    auto* parameter = Cal<QComboBox>("DottyParameterBox");
    QVERIFY(parameter->isEnabled());
    QVERIFY(parameter->findText("Lag-one correlation of the residuals") >= 0);
    auto* dotty = Cal<QChartView>("DottyChart");
    const auto& draws = Panel()->Posterior()->Draws;
    const struct {
      const char* Caption;
      double (*Value)(const TPosteriorSample&);
    } shown[] = {
        {"Maximum storage (mm)", [](const TPosteriorSample& s) { return s.Store.MaxSto; }},
        {"Alpha (per time unit)", [](const TPosteriorSample& s) { return s.Alpha; }},
        {"Sigma of the residuals (transformed flows)", [](const TPosteriorSample& s) { return s.Error.Sigma; }},
    };
    // Each figure's share axis is its own, however often it is drawn again.
    auto shares = [&] {
      const auto* axis = qobject_cast<QValueAxis*>(dotty->chart()->axes(Qt::Vertical).value(0));
      return axis ? std::pair{axis->min(), axis->max()} : std::pair{-1.0, -1.0};
    };
    std::vector<std::pair<double, double>> drawn;
    for (int round = 0; round < 2; ++round)
      for (std::size_t f = 0; f < std::size(shown); ++f) {
        parameter->setCurrentIndex(parameter->findText(shown[f].Caption));
        if (round == 0) drawn.push_back(shares());
        QCOMPARE(shares(), drawn[f]);
      }
    for (const auto& figure : shown) {
      parameter->setCurrentIndex(parameter->findText(figure.Caption));
      std::vector<double> values;
      for (const TPosteriorSample& s : draws) values.push_back(figure.Value(s));
      std::sort(values.begin(), values.end());
      const QString median = QString::number(values[(values.size() + 1) / 2 - 1], 'g', 4);
      const QString read = Read(dotty, QAccessible::Description);
      QVERIFY2(read.startsWith(QString("%1 of %2 draws").arg(figure.Caption).arg(draws.size())), qPrintable(read));
      QVERIFY2(read.contains("median " + median + ","), qPrintable(read + " / " + median));
    }
    QVERIFY(Read(dotty, QAccessible::Name).startsWith("Posterior of the parameter"));
    QCOMPARE(parameter->accessibleName(), QString("Parameter of the posterior"));

    // GLUE again: its dots and parameters, nothing of the posterior.
    Cal<QComboBox>("MethodBox")->setCurrentIndex(0);
    QVERIFY(Sample(40, 3));
    QVERIFY(!Panel()->Posterior());
    QCOMPARE(parameter->findText("Lag-one correlation of the residuals"), -1);
    QCOMPARE(Read(dotty, QAccessible::Description), QString());
    QCOMPARE(parameter->accessibleName(), QString("Parameter of the dotty plot"));
    QVERIFY(Cal<QDoubleSpinBox>("ThresholdSpin")->isVisibleTo(Panel()));
    QVERIFY(!Cal<QLabel>("ScoreLabel")->isVisibleTo(Panel()));
    // Every label of the dotty plot is written out, none cut to an ellipsis.
    for (const QGraphicsItem* item : dotty->scene()->items())
      if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item); text && text->isVisible())
        QVERIFY2(!text->toPlainText().contains(QString::fromUtf8("\u2026")) && !text->toPlainText().contains("..."),
                 qPrintable(text->toPlainText()));
    const auto dots = dotty->chart()->series();
    for (const QAbstractSeries* s : dots) QCOMPARE(s->isVisible(), s->name().contains("ehavioural"));
  }

  // The number shown is run: one typed below the method's fewest (Bayes 200, GLUE 10) is raised.
  void theSamplesShownAreThoseRun() {
    TProgram program;
    OpenExampleSheet(program);
    auto* spin = Cal<QSpinBox>("SamplesSpin");
    for (const auto [method, typed, shown] : {std::array{1, 50, 200}, {0, 5, 10}, {1, 201, 201}}) {
      Cal<QComboBox>("MethodBox")->setCurrentIndex(method);
      spin->selectAll();
      QTest::keyClicks(spin, QString::number(typed));
      QTest::keyClick(spin, Qt::Key_Return);
      QCOMPARE(spin->value(), shown);
    }
    QVERIFY(Sample(50, 3) && spin->value() == 200);
  }
};

TOLVANE_UI_TEST(TUncertaintyWindowTest)

#include "ui_test_uncertainty.moc"
