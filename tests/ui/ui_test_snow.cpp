// The calibration window's Snow group: the pack switched on, its factor and
// memory weight by spin box and slider, each change fitted at once; the
// model saved from the window runs in the batch tool to the same values.
#include <QApplication>
#include <QChartView>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <cstdio>

#include "files/modelfile.h"
#include "ui/calibrationform.h"
#include "ui/importform.h"
#include "ui/rainform.h"
#include "ui/uncertaintypanel.h"
#include "ui/calibration_support.h"
#include "ui/ui_support.h"

namespace {

void Settle() { QCoreApplication::processEvents(); }

// Two winters of days from 1990-10-01, numbers as an input file holds them.
std::string WinterTable(int days) {
  std::string text = "date,rain,runoff,T\n";
  char line[96];
  for (int d = 0; d < days; ++d) {
    const double rain = d % 5 == 1 ? 6 + d % 4 : d % 3 == 0 ? 1.5 : 0;
    const double t = -9 * std::cos(2 * M_PI * (d + 90) / 365.25) + 2 + 3 * std::sin(d * 1.3);
    const double runoff = 0.5 + 0.4 * std::sin(2 * M_PI * (d - 150) / 365.25) + 0.01 * (d % 7);
    std::snprintf(line, sizeof line, "%s,%.1f,%.2f,%.2f\n",
                  QDate(1990, 10, 1).addDays(d).toString("yyyy-MM-dd").toStdString().c_str(), rain,
                  runoff, t);
    text += line;
  }
  return text;
}

// A column of a CSV table written by the batch tool, as numbers.
std::vector<double> Column(const std::string& csv, const std::string& name) {
  const auto lines = SplitCrLfLines(csv);
  const auto head = SplitLines(lines.at(0), ",");
  const auto at = static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin());
  std::vector<double> values;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (!lines[i].empty()) values.push_back(std::stod(SplitLines(lines[i], ",").at(at)));
  return values;
}

// The table of the batch tool's validate of model on csv (empty when it
// failed), to compare with the window's fit value by value.
std::string BatchValidated(const QString& model, const std::string& csv, const std::string& table) {
  QProcess batch;
  batch.start(TOLVANE_BATCH, {"validate", model, QString::fromStdString(csv), "--date-column", "date",
                              "--rain-column", "rain", "--runoff-column", "runoff", "--table",
                              QString::fromStdString(table)});
  if (!batch.waitForFinished(120000) || batch.exitCode() != 0) return {};
  return ReadFileBytes(table);
}

// The table imported with its temperature column and the calibration
// window opened on it.
bool ImportWinters(TProgram& program, const std::string& csv) {
  WriteFileBytes(csv, WinterTable(700));
  if (!ActivateInputTab()) return false;
  Main<QAction>("ImportTableAction")->trigger();
  auto* form = RainForm->findChild<TImportForm*>("ImportForm");
  if (!form) return false;
  program.Prompts.Paths = {QString::fromStdString(csv)};
  Control<QPushButton>(form, "BrowseButton")->click();
  auto* temperature = Control<QComboBox>(form, "TemperatureBox");
  temperature->setCurrentIndex(temperature->findText("T"));
  Control<QDialogButtonBox>(form, "ImportButtons")->button(QDialogButtonBox::Ok)->click();
  Settle();
  return OpenWindow() != nullptr;
}

// The x of every dot of the dotty plot, ascending.
std::vector<double> DotsX() {
  std::vector<double> x;
  for (QAbstractSeries* series : Cal<QChartView>("DottyChart")->chart()->series())
    if (auto* dots = qobject_cast<QScatterSeries*>(series))
      for (const QPointF& p : dots->points()) x.push_back(p.x());
  std::sort(x.begin(), x.end());
  return x;
}

}  // namespace

class TSnowWindowTest : public QObject {
  Q_OBJECT

private slots:
  void init() { TRainForm::StartSeparator = '.'; }

  void theSnowGroupIsFittedLiveAsTheBatchToolRunsIt() {
    TProgram program;
    TScratchDir dir;
    const std::string csv = dir.File("winters.csv");
    QVERIFY(ImportWinters(program, csv));
    const TLiveFit designed = CalibrationWindow()->LastFit();
    QVERIFY(designed.Swe.empty());
    QVERIFY(Cal<QCheckBox>("SnowCheck")->isEnabled());
    QVERIFY(!Cal<QDoubleSpinBox>("SnowFactorSpin")->isEnabled());
    Cal<QCheckBox>("SnowCheck")->click();
    Cal<QDoubleSpinBox>("SnowFactorSpin")->setValue(2.5);
    Cal<QSlider>("SnowWeightSlider")->setValue(600);
    Cal<QSlider>("SnowThresholdSlider")->setValue(500);
    Settle();
    QCOMPARE(Cal<QDoubleSpinBox>("SnowWeightSpin")->value(), 0.6);
    QCOMPARE(Cal<QDoubleSpinBox>("SnowThresholdSpin")->value(), 2.0);
    QCOMPARE(Cal<QDoubleSpinBox>("SnowFactorSpin")->accessibleName(),
             QString("Degree-day factor (mm per degree C per time unit)"));
    const TLiveFit fit = CalibrationWindow()->LastFit();
    QVERIFY(fit.Valid);
    QVERIFY(fit.Extensions.Snow);
    QCOMPARE(fit.Extensions.SnowFactor, 2.5);
    QCOMPARE(fit.Extensions.SnowWeight, 0.6);
    QCOMPARE(fit.Extensions.SnowThreshold, 2.0);
    QCOMPARE(fit.Swe.size(), fit.Calculated.size());
    QVERIFY(*std::max_element(fit.Swe.begin(), fit.Swe.end()) > 10);
    QVERIFY(fit.Fit[TCriterion::Nse] != designed.Fit[TCriterion::Nse]);

    // Saved and run by the batch tool: the same runoff and pack, value by value.
    const QString model = QString::fromStdString(dir.File("snow.json"));
    const TModelFileRead read = SaveShownModel(program, model);
    QCOMPARE(QString::fromStdString(read.Error), QString());
    QCOMPARE(read.Model.Temperature, std::string("T"));
    const std::string out = BatchValidated(model, csv, dir.File("t.csv"));
    QVERIFY(!out.empty());
    QCOMPARE(Column(out, "calculated"), fit.Calculated);
    QCOMPARE(Column(out, "swe"), fit.Swe);
    QCOMPARE(program.Prompts.Messages, QStringList());
    Cal<QPushButton>("ApplyButton")->click();
    QVERIFY(Cal<QLabel>("ComparisonLabel")->text().contains("has no place for the snow pack: they live"));

    // The Uncertainty tab with the box checked samples the pack too, each
    // sample's snowfall that of the record as its threshold splits it (the
    // warmer the threshold, the more snow).
    auto* panel = CalibrationWindow()->UncertaintyPart();
    Cal<QTabWidget>("CalibrationTabs")->setCurrentIndex(1);
    Cal<QComboBox>("MethodBox")->setCurrentIndex(0);
    Cal<QSpinBox>("SamplesSpin")->setValue(60);
    QSignalSpy changed(panel, &TUncertaintyPanel::SamplingChanged);
    Cal<QPushButton>("SampleButton")->click();
    for (int i = 0; i < 1200 && changed.size() < 2; ++i) QTest::qWait(100);
    QCOMPARE(panel->Samples().size(), std::size_t{60});
    std::vector<TExtensions> packs;
    for (const TUncertaintySample& s : panel->Samples()) packs.push_back(s.SnowPack);
    std::sort(packs.begin(), packs.end(), [](const TExtensions& a, const TExtensions& b) {
      return a.SnowThreshold < b.SnowThreshold;
    });
    for (std::size_t i = 0; i < packs.size(); ++i)
      QVERIFY(packs[i].Snow && (i == 0 || packs[i].SnowYear >= packs[i - 1].SnowYear));
    QVERIFY(packs.front().SnowYear > 0 && packs.back().SnowYear > packs.front().SnowYear);

    // A model file's elevation bands are kept by the window that opens and
    // saves it.
    TModelFile banded = read.Model;
    banded.Extensions.SnowBands = 2;
    banded.Extensions.BandElevation = {500, 900};
    banded.Extensions.StationElevation = 700;
    WriteFileBytes(dir.File("banded.json"), FormatModelFile(banded));
    program.Prompts.Paths = {QString::fromStdString(dir.File("banded.json"))};
    Cal<QTabWidget>("CalibrationTabs")->setCurrentIndex(0);
    Cal<QPushButton>("OpenModelButton")->click();
    const TModelFileRead again =
        SaveShownModel(program, QString::fromStdString(dir.File("again.json")));
    QCOMPARE(QString::fromStdString(again.Error), QString());
    QCOMPARE(again.Model.Extensions.SnowBands, 2);
    QCOMPARE(again.Model.Extensions.BandElevation[1], 900.0);
    QVERIFY(again.Model.Extensions.BandSnowYear[1] > again.Model.Extensions.BandSnowYear[0]);
    // and by its Calibrate and its samples: the bands are the catchment's.
    QSignalSpy ended(CalibrationWindow(), &TCalibrationForm::CalibrationEnded);
    Cal<QPushButton>("CalibrateButton")->click();
    QVERIFY(ended.wait(300000));
    QCOMPARE(CalibrationWindow()->LastFit().Extensions.SnowBands, 2);
    QCOMPARE(CalibrationWindow()->LastFit().Extensions.BandElevation[1], 900.0);
    Cal<QTabWidget>("CalibrationTabs")->setCurrentIndex(1);
    Cal<QPushButton>("SampleButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 4, 300000);
    QCOMPARE(panel->Samples().size(), std::size_t{60});
    for (const TUncertaintySample& s : panel->Samples())
      QVERIFY(s.SnowPack.SnowBands == 2 && s.SnowPack.StationElevation == 700);
  }

  // The bands from their number and the catchment's range (upside down:
  // one pack, and the label says so) or a hypsometric curve read from a
  // file; the pack of the fit drawn is the batch tool's, value by value.
  // After Import table over an opened input file, both windows' dialogs start beside the table.
  void theDialogsStartBesideTheImportedTable() {
    TProgram program;
    TScratchDir dir;
    program.Prompts.Paths = {Example("calibrate_daily.inp")};
    if (ActivateInputTab()) Main<QAction>("InputOpenAction")->trigger();
    QVERIFY(ImportWinters(program, dir.File("winters.csv")));
    Cal<QCheckBox>("SnowCheck")->click();
    Cal<QSpinBox>("SnowBandsSpin")->setValue(2);
    QStringList asked;
    program.Prompts.Chooser = [&](const TFileDialogSpec& d) { return asked << d.InitialDir, QString(); };
    for (const char* button : {"OpenModelButton", "SaveModelButton", "HypsometryButton"})
      Cal<QPushButton>(button)->click();
    Main<QAction>("InputSaveAction")->trigger();
    QCOMPARE(asked, QStringList(4, QString::fromStdString(dir.Path.string())));
  }

  void theElevationBandsAreTheRangesOrTheCurves() {
    TProgram program;
    TScratchDir dir;
    const std::string csv = dir.File("winters.csv");
    QVERIFY(ImportWinters(program, csv));
    Cal<QCheckBox>("SnowCheck")->click();
    QVERIFY(!Cal<QDoubleSpinBox>("ElevationLowSpin")->isEnabled());
    Cal<QDoubleSpinBox>("StationElevationSpin")->setValue(650);
    const struct {
      int Bands;
      double Low, High;
      std::vector<double> Elevations;
    } cases[] = {{3, 400, 1000, {500, 700, 900}}, {1, 400, 1000, {700}}, {3, 1000, 400, {}}, {0, 400, 1000, {}}};
    for (const auto& c : cases) {
      Cal<QSpinBox>("SnowBandsSpin")->setValue(c.Bands);
      Cal<QDoubleSpinBox>("ElevationLowSpin")->setValue(c.Low);
      Cal<QDoubleSpinBox>("ElevationHighSpin")->setValue(c.High);
      Settle();
      const TExtensions e = CalibrationWindow()->LastFit().Extensions;
      QCOMPARE(e.SnowBands, static_cast<int>(c.Elevations.size()));
      for (std::size_t k = 0; k < c.Elevations.size(); ++k) QCOMPARE(e.BandElevation[k], c.Elevations[k]);
      if (!c.Elevations.empty()) QCOMPARE(e.StationElevation, 650.0);
      QCOMPARE(Cal<QLabel>("HypsometryLabel")->text().contains("one pack"), c.Bands > 0 && c.Low > c.High);
    }
    // A curve that is no curve is refused and changes nothing; a curve read
    // sets the range and the station at its middle.
    Cal<QSpinBox>("SnowBandsSpin")->setValue(2);
    WriteFileBytes(dir.File("bad.txt"), "hypsometry: 900 800\n");
    WriteFileBytes(dir.File("curve.txt"), "code: X\nhypsometry (m): 300 400 600 1000 1800\n");
    program.Prompts.Paths = {QString::fromStdString(dir.File("bad.txt"))};
    Cal<QPushButton>("HypsometryButton")->click();
    QCOMPARE(program.Prompts.Messages.size(), 1);
    QCOMPARE(Cal<QDoubleSpinBox>("ElevationLowSpin")->value(), 400.0);
    program.Prompts.Paths = {QString::fromStdString(dir.File("curve.txt"))};
    Cal<QPushButton>("HypsometryButton")->click();
    Settle();
    QCOMPARE(Cal<QDoubleSpinBox>("ElevationLowSpin")->value(), 300.0);
    QCOMPARE(Cal<QDoubleSpinBox>("ElevationHighSpin")->value(), 1800.0);
    QCOMPARE(Cal<QDoubleSpinBox>("StationElevationSpin")->value(), 600.0);
    QVERIFY(Cal<QLabel>("HypsometryLabel")->accessibleDescription().contains("curve.txt"));
    // The lapse rate and the gradient go with the bands, to the model file
    // and the batch tool's run below.
    Cal<QDoubleSpinBox>("LapseRateSpin")->setValue(-0.005);
    Cal<QDoubleSpinBox>("PrecipitationGradientSpin")->setValue(0.0008);
    Settle();
    const TLiveFit fit = CalibrationWindow()->LastFit();
    QCOMPARE(fit.Extensions.SnowBands, 2);
    QVERIFY(fit.Extensions.BandElevation[0] > 300 && fit.Extensions.BandElevation[0] < 600);
    QVERIFY(fit.Extensions.BandElevation[1] > 600 && fit.Extensions.BandElevation[1] < 1800);
    QCOMPARE(fit.Extensions.LapseRate, -0.005);
    QCOMPARE(fit.Extensions.PrecipitationGradient, 0.0008);

    const QString model = QString::fromStdString(dir.File("bands.json"));
    QCOMPARE(QString::fromStdString(SaveShownModel(program, model).Error), QString());
    const std::string out = BatchValidated(model, csv, dir.File("t.csv"));
    QVERIFY(!out.empty());
    QCOMPARE(Column(out, "calculated"), fit.Calculated);
    QCOMPARE(Column(out, "swe"), fit.Swe);
  }

  // Calibrated with the box checked, the window names the pack before and
  // after; sampled with it, the dotty plot offers its three parameters.
  // The posterior's default number of runs follows the pack's three more
  // coordinates, back and forth; a number the user typed stays.
  void thePosteriorsDefaultRunsFollowThePack() {
    TProgram program;
    TScratchDir dir;
    QVERIFY(ImportWinters(program, dir.File("winters.csv")));
    auto* panel = CalibrationWindow()->UncertaintyPart();
    const auto sampleAndStop = [&] {
      QSignalSpy running(panel, &TUncertaintyPanel::SamplingChanged);
      Cal<QPushButton>("SampleButton")->click();
      Cal<QPushButton>("StopButton")->click();
      for (int i = 0; i < 1200 && running.size() < 2; ++i) QTest::qWait(100);
      return Cal<QSpinBox>("SamplesSpin")->value();
    };
    Cal<QTabWidget>("CalibrationTabs")->setCurrentIndex(1);
    QCOMPARE(Cal<QSpinBox>("SamplesSpin")->value(), BayesRuns);
    Cal<QCheckBox>("SnowCheck")->click();
    QCOMPARE(Cal<QSpinBox>("SamplesSpin")->value(), SnowBayesRuns);  // shown at once
    QCOMPARE(sampleAndStop(), SnowBayesRuns);
    Cal<QCheckBox>("SnowCheck")->click();
    QCOMPARE(sampleAndStop(), BayesRuns);
    Cal<QSpinBox>("SamplesSpin")->setValue(SnowBayesRuns);
    QCOMPARE(sampleAndStop(), SnowBayesRuns);
  }

  void theFittedPackIsNamedAndItsParametersDotted() {
    // A log axis shown over another parameter's dots would complain.
    QTest::failOnWarning(QRegularExpression("Logarithm"));
    TProgram program;
    TScratchDir dir;
    QVERIFY(ImportWinters(program, dir.File("winters.csv")));
    Cal<QCheckBox>("SnowCheck")->click();
    Cal<QDoubleSpinBox>("SnowFactorSpin")->setValue(2.5);
    Cal<QDoubleSpinBox>("SnowWeightSpin")->setValue(0.6);
    Settle();
    QSignalSpy ended(CalibrationWindow(), &TCalibrationForm::CalibrationEnded);
    Cal<QPushButton>("CalibrateButton")->click();
    QVERIFY(ended.wait(300000));
    const QString text = Cal<QLabel>("ComparisonLabel")->text();
    QVERIFY2(text.section('\n', 0, 0).contains(", snow pack: degree-day factor 2.500, memory weight "
                                               "0.600, threshold 1.00 degrees C; "),
             qPrintable(text));
    // The After line's pack is the one shown and saved, to its last figure.
    const QRegularExpression after(", snow pack: degree-day factor ([0-9.]+), memory weight "
                                   "([0-9.]+), threshold (-?[0-9.]+) degrees C; reservoirs");
    const auto m = after.match(text.section('\n', 1, 1));
    QVERIFY2(m.hasMatch(), qPrintable(text));
    const TExtensions found = CalibrationWindow()->LastFit().Extensions;
    QVERIFY(found.Snow);
    QCOMPARE(m.captured(1).toDouble(), std::round(found.SnowFactor * 1000) / 1000);
    QCOMPARE(m.captured(2).toDouble(), std::round(found.SnowWeight * 1000) / 1000);
    QCOMPARE(m.captured(3).toDouble(), std::round(found.SnowThreshold * 100) / 100);
    // Its last figures are those of the fit drawn: the search's own, or as
    // the controls round the parameters.
    const auto lastOf = [&](const char* pattern) {
      QString last;
      for (auto it = QRegularExpression(pattern).globalMatch(text.section('\n', 1, 1)); it.hasNext();)
        last = it.next().captured(1);
      return last;
    };
    const TLiveFit& drawn = CalibrationWindow()->LastFit();
    QCOMPARE(lastOf("R square (-?[0-9.]+)"), Fixed(drawn.Fit[TCriterion::RSquare], 4));
    QCOMPARE(lastOf("alpha ([0-9.]+)"), Fixed(drawn.Alpha, 3));

    Cal<QTabWidget>("CalibrationTabs")->setCurrentIndex(1);
    Cal<QComboBox>("MethodBox")->setCurrentIndex(0);
    Cal<QSpinBox>("SamplesSpin")->setValue(40);
    auto* panel = CalibrationWindow()->UncertaintyPart();
    QSignalSpy changed(panel, &TUncertaintyPanel::SamplingChanged);
    Cal<QPushButton>("SampleButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 2, 300000);
    auto* box = Cal<QComboBox>("DottyParameterBox");
    const struct {
      const char* Caption;
      double (*Value)(const TExtensions&);
    } pack[] = {
        {"Degree-day factor (mm per degree C per time unit)", [](const TExtensions& e) { return e.SnowFactor; }},
        {"Thermal memory weight of the snow pack", [](const TExtensions& e) { return e.SnowWeight; }},
        {"Rain/snow threshold (degrees C)", [](const TExtensions& e) { return e.SnowThreshold; }},
    };
    for (const auto& p : pack) {
      const int at = box->findText(p.Caption);
      QVERIFY2(at >= 0, p.Caption);
      box->setCurrentIndex(at);
      std::vector<double> values;
      for (const TUncertaintySample& s : panel->Samples())
        if (s.Valid && std::isfinite(s.Objective)) values.push_back(p.Value(s.SnowPack));
      std::sort(values.begin(), values.end());
      QVERIFY(values.size() > 20 && values.front() < values.back());
      QCOMPARE(DotsX(), values);
    }

    // Sampled without the pack, its parameters are not offered.
    Cal<QTabWidget>("CalibrationTabs")->setCurrentIndex(0);
    Cal<QCheckBox>("SnowCheck")->click();
    Cal<QTabWidget>("CalibrationTabs")->setCurrentIndex(1);
    Cal<QPushButton>("SampleButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 4, 300000);
    QVERIFY(!panel->Samples().front().SnowPack.Snow);
    for (const auto& p : pack) QCOMPARE(box->findText(p.Caption), -1);
    QVERIFY(box->findText("Maximum storage (mm)") >= 0);
  }

  // Alt and a letter reaches one control: on each page of the window
  // (the Fit page with every group shown, the Uncertainty page) no two
  // visible captions, buttons or tabs share a mnemonic.
  void eachPageHasOneControlPerMnemonic() {
    TProgram program;
    TScratchDir dir;
    QVERIFY(ImportWinters(program, dir.File("winters.csv")));
    Cal<QCheckBox>("SnowCheck")->click();
    auto* tabs = Cal<QTabWidget>("CalibrationTabs");
    for (int page = 0; page < tabs->count(); ++page) {
      tabs->setCurrentIndex(page);
      Settle();
      QStringList texts;
      for (int t = 0; t < tabs->count(); ++t) texts << tabs->tabText(t);
      for (QWidget* w : CalibrationWindow()->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(CalibrationWindow())) continue;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
      }
      QMap<QChar, QString> seen;
      for (const QString& text : texts) {
        const auto at = QRegularExpression("&([^&])").match(text);
        if (!at.hasMatch()) continue;
        const QChar key = at.captured(1).at(0).toLower();
        QVERIFY2(!seen.contains(key), qPrintable(QString("page %1: \"%2\" and \"%3\"").arg(page).arg(seen[key], text)));
        seen[key] = text;
      }
      QVERIFY(seen.size() > 8);
    }
  }
};

TOLVANE_UI_TEST(TSnowWindowTest)

#include "ui_test_snow.moc"
