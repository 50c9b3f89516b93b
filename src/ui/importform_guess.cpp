// The Import table's first guess of its columns and time unit from the
// file's header and first row, which the user corrects where needed.
#include <QComboBox>
#include <QRegularExpression>
#include <QTableWidget>

#include "files/tabledates.h"
#include "ui/importform.h"

namespace {

// The column (1-based; 0 none) whose name is one of whole, else holds one
// of keys. A name that is a whole key wins over one that holds a key: data
// sets name their columns P, E, Q and T, and "E" must not pass for runoff
// nor "T" for time.
int ColumnNamed(const std::vector<std::string>& names, std::initializer_list<const char*> keys,
                std::initializer_list<const char*> whole) {
  for (std::size_t c = 0; c < names.size(); ++c) {
    // The name without a unit after it: "Q (mm)" is Q.
    const QString name =
        QString::fromStdString(names[c]).section(QRegularExpression("[(\\[]"), 0, 0).trimmed().toLower();
    for (const char* key : whole)
      if (name == key) return static_cast<int>(c) + 1;
  }
  for (std::size_t c = 0; c < names.size(); ++c) {
    const QString name = QString::fromStdString(names[c]).toLower();
    for (const char* key : keys)
      if (name.contains(key)) return static_cast<int>(c) + 1;
  }
  return 0;
}

}  // namespace

void TImportForm::FillColumnBoxes() {
  Filling = true;
  QStringList names{"(none)"};
  for (const auto& name : ColumnNames) names << QString::fromStdString(name);
  for (QComboBox* box : {TimeColumnBox, YearBox, MonthBox, DayBox, RainBox, RunoffBox, PetBox,
                         TemperatureBox, TminBox, TmaxBox}) {
    box->clear();
    box->addItems(names);
  }
  // A first guess a user corrects where needed: by the names of the
  // header, else a date or time first, then rain, then runoff.
  auto find = [&](std::initializer_list<const char*> keys, std::initializer_list<const char*> whole = {}) {
    return ColumnNamed(ColumnNames, keys, whole);
  };
  const int date = find({"date", "datum"});
  const int year = find({"year", "yyyy"}), month = find({"month", "mm"}), day = find({"day", "dd"});
  const int columns = static_cast<int>(ColumnNames.size());
  if (year && month && day && !date) {
    TimeKindBox->setCurrentIndex(YearMonthDay);
    TimeUnitBox->setCurrentIndex(0);
    YearBox->setCurrentIndex(year);
    MonthBox->setCurrentIndex(month);
    DayBox->setCurrentIndex(day);
  } else if (date) {
    TimeKindBox->setCurrentIndex(DateColumn);
    TimeColumnBox->setCurrentIndex(date);
    // Dates with a time of day are a record by hours, dates alone by days:
    // the unit of the file read before would read one as the other.
    const QTableWidgetItem* first = PreviewTable->item(0, date - 1);
    if (const auto when = first ? ParseTableDate(first->text().trimmed().toStdString()) : std::nullopt)
      TimeUnitBox->setCurrentIndex(when->HasTime ? 1 : 0);
  } else {
    TimeKindBox->setCurrentIndex(columns >= 3 ? TimeColumn : ByRow);
    TimeColumnBox->setCurrentIndex(columns >= 3 ? 1 : 0);
  }
  int rain = find({"rain", "prec", "prcp", "p_mm", "neersl"}, {"p", "ptot"});
  int runoff = find({"runoff", "flow", "discharge", "q_mm", "qobs", "afvoer"}, {"q", "qmm"});
  const int used = std::max({TimeKindBox->currentIndex() == YearMonthDay ? day : 0,
                             TimeColumnBox->currentIndex(), 0});
  if (!rain) rain = std::min(used + 1, columns);
  if (!runoff) runoff = std::min(rain + 1, columns);
  RainBox->setCurrentIndex(rain);
  RunoffBox->setCurrentIndex(runoff);
  // Evaporation only by its name: a guessed column would change the model.
  PetBox->setCurrentIndex(find({"pet", "evap", "etp", "pe_mm"}, {"e", "ep", "pe"}));
  const int tmin = find({"tmin", "t_min"}), tmax = find({"tmax", "t_max"});
  TemperatureBox->setCurrentIndex(find({"tmean", "t_mean", "temp", "tair"}, {"t", "ta"}));
  TminBox->setCurrentIndex(tmin && tmax ? tmin : 0);
  TmaxBox->setCurrentIndex(tmin && tmax ? tmax : 0);
  if (tmin && tmax) TemperatureBox->setCurrentIndex(0);
  Filling = false;
}

