// The windows' edges: the calibration chart's axes and band, its layout
// after a search, the import dialog's typed path, the grid's wide values.
#include <QAccessible>
#include <QCategoryAxis>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <cmath>
#include <tuple>

#include "ui/calibration_support.h"
#include "ui/importform.h"
#include "ui/rainform.h"
#include "ui/stringgrid.h"

namespace {

QCategoryAxis* Axis(Qt::Orientation orientation, int index = 0) {
  QChart* chart = Cal<TCalibrationChart>("CalibrationChart")->chart();
  return qobject_cast<QCategoryAxis*>(chart->axes(orientation).value(index));
}

// The example's window, its record dated from 1985-01-01 when dated.
TCalibrationForm* OpenExample(TProgram& program, bool dated) {
  if (!ActivateInputTab()) return nullptr;
  program.Prompts.Paths = {Example("calibrate_daily.inp")};
  Main<QAction>("InputOpenAction")->trigger();
  if (dated) Main<QLineEdit>("Title2Edit")->setText("time 1 = 1985-01-01, time unit 1 day");
  TCalibrationForm* form = OpenWindow();
  if (form) form->resize(960, 760);
  QApplication::processEvents();
  return form;
}

// Evenly 1, 2 or 5 times a power of ten apart within low .. high, each
// with the step's decimals.
bool RoundLabels(const QStringList& labels, double low, double high) {
  if (labels.size() < 2) return false;
  const double first = labels[0].toDouble(), step = labels[1].toDouble() - first;
  const int e = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  const double m = step / std::pow(10.0, e);
  bool ok = std::abs(m - 1) < 1e-6 || std::abs(m - 2) < 1e-6 || std::abs(m - 5) < 1e-6;
  for (qsizetype i = 0; i < labels.size(); ++i)
    ok = ok && labels[i] == QString::number(first + static_cast<double>(i) * step, 'f', std::max(0, -e)) &&
         labels[i].toDouble() >= low - 1e-9 && labels[i].toDouble() <= high + 1e-9;
  return ok;
}

int OrangePixels(QWidget* widget) {
  const QImage image = widget->grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      count += c.red() > 200 && c.green() > 120 && c.green() < 200 && c.blue() < 120;
    }
  return count;
}

}  // namespace

class TWindowEdgesTest : public QObject {
  Q_OBJECT

private slots:
  void init() { TRainForm::StartSeparator = '.'; }

  // Dates where the record has them (times 10 to 40 are 1985-01-10 to
  // 1985-02-09), round times otherwise; round labels on any zoom.
  void theAxesShowDatesOrRoundValues() {
    for (const bool dated : {true, false}) {
      TProgram program;
      QVERIFY(OpenExample(program, dated));
      QCategoryAxis* time = Axis(Qt::Horizontal);
      QCOMPARE(time->titleText(), QString(dated ? "Date" : "Time"));
      time->setRange(10, 40);
      const QStringList labels = time->categoriesLabels();
      const qsizetype days = labels.filter(QRegularExpression("^1985-0[12]-\\d\\d$")).size();
      QVERIFY2(dated ? labels.size() >= 3 && days == labels.size() && labels.front() >= "1985-01-10" &&
                           labels.back() <= "1985-02-09"
                     : RoundLabels(labels, 10, 40),
               qPrintable(labels.join(' ')));
    }
    TProgram program;
    QVERIFY(OpenExample(program, false));
    for (const auto& [orientation, index, low, high] :
         {std::tuple{Qt::Vertical, 0, 0.956175, 71.0757}, {Qt::Vertical, 0, 0.0123, 0.0456},
          {Qt::Vertical, 1, 1000.5, 1003.7}, {Qt::Horizontal, 0, 101.77, 102.3}}) {
      Axis(orientation, index)->setRange(low, high);
      QVERIFY2(RoundLabels(Axis(orientation, index)->categoriesLabels(), low, high), qPrintable(QString::number(low)));
    }
  }

  // A search's outcome moves nothing: chart, sliders and figures stay.
  void theLayoutStaysPutAfterCalibrate() {
    TProgram program;
    TCalibrationForm* form = OpenExample(program, false);
    QVERIFY(form);
    auto where = [] {
      QList<QRect> places;
      for (const char* name : {"CalibrationChart", "MaxStorageSlider", "InitialStorageSlider", "NseLabel", "AlphaLabel"})
        places << Cal<QWidget>(name)->geometry();
      return places;
    };
    const QList<QRect> before = where();
    QSignalSpy ended(form, &TCalibrationForm::CalibrationEnded);
    Cal<QPushButton>("CalibrateButton")->click();
    QVERIFY(ended.wait(120000));
    QApplication::processEvents();
    QVERIFY(Cal<QLabel>("ComparisonLabel")->text().contains("\nAfter: "));
    QCOMPARE(where(), before);
    // Tab goes from the tabs to the page's first control, not its frame.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->findChild<QTabBar*>()->setFocus();
    QTest::keyClick(form->findChild<QTabBar*>(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("MaxStorageSpin"));
  }

  // A band a billionth wide, clear of the calculated line, is drawn.
  void aBandThinnerThanAPixelIsDrawn() {
    TProgram program;
    TCalibrationForm* form = OpenExample(program, false);
    QVERIFY(form);
    auto* chart = Cal<TCalibrationChart>("CalibrationChart");
    TBands bands;
    for (double q : form->LastFit().Calculated) bands.Q05.push_back(q / 2);
    bands.Q50 = bands.Best = bands.Q95 = bands.Q05;
    for (double& q : bands.Q95) q += 1e-9;
    const int before = OrangePixels(chart);
    chart->ShowBand(&bands);
    QApplication::processEvents();
    QVERIFY(OrangePixels(chart) - before >= static_cast<int>(chart->chart()->plotArea().width() * 0.8));
  }

  // A path typed and Enter: the preview, the dialog still open; a bad one
  // is said in the dialog.
  void aTypedFileNameLoadsThePreview() {
    TProgram program;
    TScratchDir dir;
    std::string text = "day;P;Q\n";
    for (int d = 1; d <= 30; ++d) text += std::to_string(d) + ";" + std::to_string(d % 4) + ";1.5\n";
    WriteFileBytes(dir.File("typed.csv"), text);
    QVERIFY(ActivateInputTab());
    Main<QAction>("ImportTableAction")->trigger();
    auto* form = RainForm->findChild<TImportForm*>("ImportForm");
    auto* edit = Control<QLineEdit>(form, "FileEdit");
    auto* report = Control<QPlainTextEdit>(form, "ReportMemo");
    QPushButton* ok = Control<QDialogButtonBox>(form, "ImportButtons")->button(QDialogButtonBox::Ok);
    QTest::keyClicks(edit, QString::fromStdString(dir.File("typed.csv")));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(form->isVisible() && ok->isEnabled());
    QVERIFY2(report->toPlainText().contains("30 points"), qPrintable(report->toPlainText()));
    const QString missing = QString::fromStdString(dir.File("nothing.csv"));
    edit->setText(missing);
    emit edit->editingFinished();  // as leaving the field does
    QCOMPARE(report->toPlainText(), "The file \"" + missing + "\" could not be opened: there is no such file.");
    QVERIFY(!ok->isEnabled() && program.Prompts.Messages.isEmpty());
    form->reject();
  }

  // An empty file said, read again by Enter once mended; Title1 follows the file; Tab leaves
  // the preview at once; a file chosen that cannot be read is said why.
  void theImportDialogByHand() {
    TProgram program;
    TScratchDir dir;
    const QString table = QString::fromStdString(dir.File("vecht.csv")), gone = table + ".gone";
    WriteFileBytes(dir.File("first.csv"), "t;P;Q\n1;2;1.5\n");
    WriteFileBytes(table.toStdString(), "\r\n");
    QVERIFY(ActivateInputTab());
    Main<QAction>("ImportTableAction")->trigger();
    auto* form = RainForm->findChild<TImportForm*>("ImportForm");
    auto* edit = Control<QLineEdit>(form, "FileEdit");
    auto* report = Control<QPlainTextEdit>(form, "ReportMemo");
    form->LoadFile(QString::fromStdString(dir.File("first.csv")));
    edit->setText(table);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(report->toPlainText(), QString("vecht.csv: the file is empty: there is no table in it."));
    QCOMPARE(Control<QLineEdit>(form, "TitleEdit")->text(), QString("vecht"));
    WriteFileBytes(table.toStdString(), "day,P,Q,a,b,c\n1,2,1.5,0,0,0\n2,0,1.4,0,0,0\n");
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY2(report->toPlainText().contains("2 points"), qPrintable(report->toPlainText()));
    QApplication::processEvents();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto* preview = Control<QWidget>(form, "PreviewTable");
    preview->setFocus();
    QTest::keyClick(preview, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("TimeKindBox"));
    // The time unit follows the dates of each file read: hours, then days.
    for (const auto& [text, unit] : {std::pair{"date,P,Q\n2004-01-01 00:00,0,1\n2004-01-01 01:00,0,1\n", "hour"},
                                     std::pair{"date,P,Q\n2004-01-01,0,1\n2004-01-02,0,1\n", "day"}}) {
      WriteFileBytes(dir.File("timed.csv"), text);
      form->LoadFile(QString::fromStdString(dir.File("timed.csv")));
      QCOMPARE(Control<QComboBox>(form, "TimeUnitBox")->currentText(), QString(unit));
      QVERIFY2(report->toPlainText().contains(QString("every 1 ") + unit), qPrintable(report->toPlainText()));
    }
    program.Prompts.Paths = {gone};
    Control<QPushButton>(form, "BrowseButton")->click();
    QCOMPARE(program.Prompts.Messages, QStringList("The file \"" + gone + "\" could not be opened: there is no such file."));
    form->reject();
  }

  // A value too wide for its cell: whole in its tooltip and to a screen
  // reader; one that fits has no tooltip; the column keeps its width.
  void aValueTooWideForItsCellIsReadableWhole() {
    TProgram program;
    QVERIFY(ActivateInputTab());
    auto* grid = Main<TStringGrid>("StringGrid1");
    const int width = grid->columnWidth(1);
    grid->SetCell(1, 0, "2.71828182845905");
    grid->SetCell(1, 1, "2.5");
    QCOMPARE(grid->CellToolTip(1, 0), QString("2.71828182845905"));
    QCOMPARE(grid->CellToolTip(1, 1), QString());
    QCOMPARE(grid->columnWidth(1), width);
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
    QCOMPARE(table->cellAt(0, 1)->text(QAccessible::Description), QString("2.71828182845905"));
    QCOMPARE(table->cellAt(1, 1)->text(QAccessible::Description), QString());
  }
};

TOLVANE_UI_TEST(TWindowEdgesTest)
#include "ui_test_windowedges.moc"
