// The calibration window's second view: the flow duration curves of the
// fit, switched to and back by a button, readable by a screen reader.
#include <QAccessible>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "model/signatures.h"
#include "ui/calibration_support.h"
#include "ui/calibrationform.h"
#include "ui/durationchart.h"
#include "ui/rainform.h"
#include "ui/ui_support.h"

class TDurationViewTest : public QObject {
  Q_OBJECT

private slots:
  void init() { TRainForm::StartSeparator = '.'; }

  void theButtonSwitchesToTheCurvesOfTheFit() {
    TProgram program;
    QVERIFY(!OpenExampleWindow(program).isEmpty());
    TCalibrationForm* window = CalibrationWindow();
    QVERIFY(window);
    auto* views = Cal<QStackedWidget>("ChartViews");
    auto* button = Cal<QPushButton>("FdcButton");
    QCOMPARE(views->currentWidget()->objectName(), QString("CalibrationChart"));
    button->click();
    auto* curves = Cal<TDurationChart>("DurationChart");
    QCOMPARE(views->currentWidget(), static_cast<QWidget*>(curves));
    QVERIFY(!Cal<QPushButton>("ResetZoomButton")->isEnabled());
    const TLiveFit& fit = window->LastFit();
    QCOMPARE(curves->Points(), static_cast<int>(fit.Calculated.size()));
    // The quantiles a screen reader tells are the fit's.
    const QString told = QAccessible::queryAccessibleInterface(curves)->text(QAccessible::Description);
    QVERIFY2(told.contains(QString("calculated Q5 %1").arg(QuantileOf(fit.Calculated, 0.05), 0, 'g', 4)),
             qPrintable(told));
    QVERIFY(!QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty());
    if (const QByteArray dir = qgetenv("TOLVANE_SCREENSHOT_DIR"); !dir.isEmpty())
      window->grab().save(QString::fromUtf8(dir) + "/calibration-fdc.png");
    button->click();
    QCOMPARE(views->currentWidget()->objectName(), QString("CalibrationChart"));
    QVERIFY(Cal<QPushButton>("ResetZoomButton")->isEnabled());
  }
};

TOLVANE_UI_TEST(TDurationViewTest)
#include "ui_test_duration.moc"
