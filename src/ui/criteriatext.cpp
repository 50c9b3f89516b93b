/*
 * Turns a fit's criteria and a model's store, slow-path and snow parameters into the short texts
 * the windows show, with a dash for any value that is not finite. CriterionFigure builds on
 * FixedFigure and CriterionCaption, and RunCriteriaText walks the Criteria table through it, so
 * the Output line keeps the table's order.
 */
#include "ui/criteriatext.h"

#include <cmath>

#include "base/numformat.h"

QString FixedFigure(double value, int decimals) {
  return std::isfinite(value) ? QString::fromStdString(FormatFixed(value, 0, decimals)) : QString("-");
}

QString CriterionCaption(const TCriterionInfo& info) {
  QString name = info.Name;
  // Only the first character is raised; the rest keeps the table's case.
  name[0] = name[0].toUpper();
  return name;
}

QString CriterionFigure(const TCriterionInfo& info, double value, bool asCaption) {
  const QString name = asCaption ? CriterionCaption(info) : QString(info.Name);
  if (!std::isfinite(value)) return name + " -";
  // A criterion with a unit keeps its own decimals; one with an empty Unit gets four, so NSE
  // 0.998912 reads "NSE 0.9989".
  const int decimals = *info.Unit ? info.Decimals : 4;
  return name + " " + FixedFigure(value, decimals) + (*info.Unit ? QString(" ") + info.Unit : QString());
}

QString RunCriteriaText(const TFitCriteria& fit) {
  QString text;
  for (const auto& info : Criteria) {
    if (info.Id == TCriterion::RSquare) continue;
    if (!text.isEmpty()) text += ", ";
    // Every entry after the first is preceded by ", "; fit is indexed by the criterion's Id.
    text += CriterionFigure(info, fit[info.Id]);
  }
  return text;
}

QString StoreText(const TStoreParameters& s) {
  return QString::fromStdString("maximum storage " + FormatParameter(s.MaxSto, 0) + ", initial storage " +
                                FormatParameter(s.IniSto, 0) + ", escape rate " +
                                FormatParameter(s.MaxEsc, 0));
}

QString SlowPathText(const TExtensions& e) {
  if (!e.SlowPath) return {};
  return QString(", slow flow share %1, reaction factor %2")
      .arg(FixedFigure(e.BaseShare, 3), FixedFigure(e.BaseAlpha, 4));
}

QString SnowText(const TExtensions& e, bool searched) {
  if (e.Snow)
    return QString(", snow pack: degree-day factor %1, memory weight %2, threshold %3 degrees C")
        .arg(FixedFigure(e.SnowFactor, 3), FixedFigure(e.SnowWeight, 3),
             FixedFigure(e.SnowThreshold, 2));
  return searched ? QString(", no snow pack (its degree-day factor 0)") : QString();
}
