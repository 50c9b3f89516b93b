/*
 * Dialog that reads a rainfall and runoff table from a file, shows its first rows and reports what
 * an import with the current choices would yield, enabling OK only when that import yields points.
 * Take and Hold keep the file's bytes and their split Text, and ShowPreview fills the preview and
 * ColumnNames from them. Every choice leads to OptionsChanged, which sets which controls apply,
 * reads the file again if it changed on disk and calls ShowReport. ShowReport gathers the controls
 * into Chosen and keeps the import in Read. For long tables, typing in a text field waits on
 * TypingPause, and accept reads a waiting field before it closes.
 */
#include "ui/importform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "base/numformat.h"
#include "files/filepaths.h"
#include "sheet/fieldchecks.h"
#include "ui/prompts.h"

namespace {

// The number of rows the preview reads past the header; ShowPreview passes it to the preview read.
constexpr int PreviewRows = 12;

// The texts of the option box are those of the main window's.
const char* const OptionTexts[] = {
    "Determine model from rainfall and runoff data and reconstruct runoff",
    "Predict runoff from rainfall with a given model"};

// In the order of TimeKindBox's items, since that box's current index is compared with these
// values.
enum TTimeKind { ByRow, TimeColumn, DateColumn, YearMonthDay };

QString JoinCodes(const std::vector<std::string>& codes) {
  QStringList list;
  for (const auto& code : codes) list << QString::fromStdString(code);
  // Fills MissingEdit; GatherOptions splits the same commas apart again.
  return list.join(", ");
}

QComboBox* MakeBox(QWidget* parent, const char* name, const QString& accessible,
                   const QStringList& items = {}) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setAccessibleName(accessible);
  box->addItems(items);
  return box;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& accessible) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setAccessibleName(accessible);
  return edit;
}

// The first rows as read. Tab leaves it for the next control (the arrows
// go from cell to cell): a table of many columns held the keyboard for
// rows times columns presses.
QTableWidget* MakePreview(QWidget* parent) {
  auto* table = new QTableWidget(parent);
  table->setObjectName("PreviewTable");
  table->setAccessibleName("First rows as read");
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setTabKeyNavigation(false);
  // The corner button is the table's first button child; it gets an accessible name only when it
  // is found.
  if (auto* corner = table->findChild<QAbstractButton*>()) corner->setAccessibleName("Select every cell");
  table->setMinimumHeight(180);
  return table;
}

}  // namespace

TImportForm::TImportForm(QWidget* parent, bool determination) : QDialog(parent) {
  setObjectName("ImportForm");
  setWindowTitle("Import table");
  auto* grid = new QGridLayout(this);
  int row = 0;
  // The lambda holds row by reference, so each label lands on whatever row the grid has reached.
  auto label = [&](const QString& text, QWidget* buddy, int column = 0) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    grid->addWidget(l, row, column);
  };

  FileEdit = MakeEdit(this, "FileEdit", "Table file");
  // A path typed is read when Enter is pressed or the field is left.
  FileEdit->installEventFilter(this);
  BrowseButton = new QPushButton("&Browse ...", this);
  BrowseButton->setObjectName("BrowseButton");
  label("&File", FileEdit);
  grid->addWidget(FileEdit, row, 1, 1, 4);
  grid->addWidget(BrowseButton, row++, 5);

  OptionBox = MakeBox(this, "OptionBox", "Option", {OptionTexts[0], OptionTexts[1]});
  // The option chosen in the main window is preselected; index 0 is the determination.
  OptionBox->setCurrentIndex(determination ? 0 : 1);
  label("Opt&ion", OptionBox);
  grid->addWidget(OptionBox, row++, 1, 1, 5);

  DelimiterBox = MakeBox(this, "DelimiterBox", "Delimiter", {"Auto", "Comma", "Semicolon", "Tab", "Whitespace"});
  DecimalBox = MakeBox(this, "DecimalBox", "Decimal separator", {"Auto", "Point", "Comma"});
  HeaderBox = MakeBox(this, "HeaderBox", "Header row", {"Auto", "Yes", "No"});
  label("&Delimiter", DelimiterBox);
  grid->addWidget(DelimiterBox, row, 1);
  label("De&cimal", DecimalBox, 2);
  grid->addWidget(DecimalBox, row, 3);
  label("&Header", HeaderBox, 4);
  grid->addWidget(HeaderBox, row++, 5);
  // A data set's layout: metadata above the header, its own date form.
  SkipBox = new QSpinBox(this);
  SkipBox->setObjectName("SkipBox");
  SkipBox->setAccessibleName("Lines before the header");
  // The minimum, -1, shows as "auto", because QSpinBox shows its special value text at the
  // minimum.
  SkipBox->setRange(-1, 1000);
  SkipBox->setSpecialValueText("auto");
  DateFormatBox = MakeBox(this, "DateFormatBox", "Dates written as",
                          {"iso", "%d/%m/%Y", "%m/%d/%Y", "%Y%m%d"});
  // Editable, so a form that is not in the list can be typed in and is read as typed.
  DateFormatBox->setEditable(true);
  label("S&kip lines", SkipBox);
  grid->addWidget(SkipBox, row, 1);
  label("Dates &written as", DateFormatBox, 2);
  grid->addWidget(DateFormatBox, row++, 3, 1, 3);

  PreviewTable = MakePreview(this);
  grid->addWidget(PreviewTable, row++, 0, 1, 6);

  CreateColumnRows(grid, row);

  FromEdit = MakeEdit(this, "FromEdit", "Period from");
  ToEdit = MakeEdit(this, "ToEdit", "Period to");
  label("Period fro&m", FromEdit);
  grid->addWidget(FromEdit, row, 1, 1, 2);
  label("t&o", ToEdit, 3);
  grid->addWidget(ToEdit, row++, 4, 1, 2);

  CreateReportRows(grid, row, determination);

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->setObjectName("ImportButtons");
  grid->addWidget(Buttons, row++, 0, 1, 6);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // OK waits for a report that yields points.
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(false);

  // Connected only now, because the handlers touch widgets made in CreateReportRows.
  // OptionsChanged then writes the first report, which asks for a path.
  ConnectControls();
  resize(640, 660);
  OptionsChanged();
}

// The rows that choose the columns: times, rain and runoff, evaporation and
// temperature.
void TImportForm::CreateColumnRows(QGridLayout* grid, int& row) {
  auto label = [&](const QString& text, QWidget* buddy, int column = 0) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    grid->addWidget(l, row, column);
  };
  TimeKindBox = MakeBox(this, "TimeKindBox", "Times from",
                        {"1, 2, 3 ... by row", "a column of times", "a column of dates",
                         "year, month, day columns"});
  TimeColumnBox = MakeBox(this, "TimeColumnBox", "Time or date column");
  TimeUnitBox = MakeBox(this, "TimeUnitBox", "Time unit", {"day", "hour"});
  label("&Times from", TimeKindBox);
  grid->addWidget(TimeKindBox, row, 1);
  grid->addWidget(TimeColumnBox, row, 2, 1, 2);
  label("&Unit", TimeUnitBox, 4);
  grid->addWidget(TimeUnitBox, row++, 5);
  YearBox = MakeBox(this, "YearBox", "Year column");
  MonthBox = MakeBox(this, "MonthBox", "Month column");
  DayBox = MakeBox(this, "DayBox", "Day column");
  label("&Year, month, day", YearBox);
  grid->addWidget(YearBox, row, 1);
  grid->addWidget(MonthBox, row, 2, 1, 2);
  grid->addWidget(DayBox, row++, 4, 1, 2);

  RainBox = MakeBox(this, "RainBox", "Rain column");
  RunoffBox = MakeBox(this, "RunoffBox", "Runoff column");
  label("&Rain", RainBox);
  grid->addWidget(RainBox, row, 1, 1, 2);
  label("Ru&noff", RunoffBox, 3);
  grid->addWidget(RunoffBox, row++, 4, 1, 2);
  RunoffUnitBox = MakeBox(this, "RunoffUnitBox", "Runoff unit", {"mm", "m3/s", "l/s", "cfs"});
  AreaEdit = MakeEdit(this, "AreaEdit", "Catchment area in km2");
  label("Runoff &values in", RunoffUnitBox);
  grid->addWidget(RunoffUnitBox, row, 1, 1, 2);
  label("Area (km&2)", AreaEdit, 3);
  grid->addWidget(AreaEdit, row++, 4, 1, 2);
  PetBox = MakeBox(this, "PetBox", "Potential evaporation column");
  label("&Evaporation", PetBox);
  grid->addWidget(PetBox, row, 1, 1, 2);
  auto* petNote = new QLabel("(PET, for the calibration window's escape)", this);
  grid->addWidget(petNote, row++, 3, 1, 3);
  TemperatureBox = MakeBox(this, "TemperatureBox", "Mean air temperature column");
  TminBox = MakeBox(this, "TminBox", "Minimum air temperature column");
  TmaxBox = MakeBox(this, "TmaxBox", "Maximum air temperature column");
  label("Tem&perature", TemperatureBox);
  grid->addWidget(TemperatureBox, row, 1);
  label("or min, m&ax", TminBox, 2);
  grid->addWidget(TminBox, row, 3, 1, 2);
  grid->addWidget(TmaxBox, row++, 5);
}

// Every choice of the dialog reads the table held again; the lines skipped
// also split it again.
void TImportForm::ConnectControls() {
  connect(BrowseButton, &QPushButton::clicked, this, &TImportForm::BrowseButtonClick);
  connect(FileEdit, &QLineEdit::editingFinished, this, &TImportForm::FileEditExit);
  // A change in any of these boxes, including a column box, renews the report.
  for (QComboBox* box : {OptionBox, DelimiterBox, DecimalBox, HeaderBox, TimeKindBox, TimeColumnBox,
                         TimeUnitBox, YearBox, MonthBox, DayBox, RainBox, RunoffBox, PetBox,
                         TemperatureBox, TminBox, TmaxBox})
    connect(box, &QComboBox::currentIndexChanged, this, &TImportForm::OptionsChanged);
  // These two are followed by their text, so a date form typed into the editable box counts at
  // each key.
  for (QComboBox* box : {DateFormatBox, RunoffUnitBox})
    connect(box, &QComboBox::currentTextChanged, this, &TImportForm::OptionsChanged);
  // The skipped lines move the header, so the preview and the column choices are renewed before
  // the report.
  connect(SkipBox, &QSpinBox::valueChanged, this, [this] {
    ShowPreview();
    FillColumnBoxes();
    OptionsChanged();
  });
  TypingPause = new QTimer(this);
  TypingPause->setSingleShot(true);
  // A long table waits for 300 ms without a key before it is read.
  TypingPause->setInterval(300);
  connect(TypingPause, &QTimer::timeout, this, &TImportForm::OptionsChanged);
  // MissingEdit exists by now; it is made in CreateReportRows before this runs.
  for (QLineEdit* edit : {FromEdit, ToEdit, MissingEdit, AreaEdit}) {
    connect(edit, &QLineEdit::textChanged, this, &TImportForm::TextEdited);
    // Enter, or leaving the field, reads at once what the pause waits for:
    // Enter then takes the table by OK as the choice just typed allows.
    connect(edit, &QLineEdit::editingFinished, this, [this] { ReadTyped(); });
  }
  connect(MaxGapBox, &QSpinBox::valueChanged, this, &TImportForm::OptionsChanged);
  // Ticking or unticking this box reads the table again, limited to the first points or not.
  connect(FirstOnlyBox, &QCheckBox::toggled, this, &TImportForm::OptionsChanged);
}

// The rows of the holes, the title and what the import will do.
void TImportForm::CreateReportRows(QGridLayout* grid, int& row, bool determination) {
  auto label = [&](const QString& text, QWidget* buddy, int column = 0) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    grid->addWidget(l, row, column);
  };
  MissingEdit = MakeEdit(this, "MissingEdit", "Missing-value codes");
  // Starts with the default codes, joined by commas.
  MissingEdit->setText(JoinCodes(DefaultMissingCodes()));
  MaxGapBox = new QSpinBox(this);
  MaxGapBox->setObjectName("MaxGapBox");
  MaxGapBox->setAccessibleName("Longest gap interpolated");
  MaxGapBox->setRange(0, 1000);
  // The gap starts at the default of a fresh TTableImportOptions.
  MaxGapBox->setValue(TTableImportOptions{}.MaxGap);
  label("Missing code&s", MissingEdit);
  grid->addWidget(MissingEdit, row, 1, 1, 2);
  label("Longest &gap", MaxGapBox, 3);
  grid->addWidget(MaxGapBox, row++, 4, 1, 2);

  FirstOnlyBox = new QCheckBox(this);
  FirstOnlyBox->setObjectName("FirstOnlyBox");
  FirstOnlyBox->setAccessibleName("Take the first points only");
  FirstOnlyBox->setText(QString("Take only the first %1 points").arg(SheetCapacity(determination)));
  // ShowReport enables it once a read exceeds the capacity.
  FirstOnlyBox->setEnabled(false);
  grid->addWidget(FirstOnlyBox, row++, 1, 1, 5);

  TitleEdit = MakeEdit(this, "TitleEdit", "Title1");
  label("Tit&le1", TitleEdit);
  grid->addWidget(TitleEdit, row++, 1, 1, 5);

  ReportMemo = new QPlainTextEdit(this);
  ReportMemo->setObjectName("ReportMemo");
  ReportMemo->setAccessibleName("What the import will do");
  ReportMemo->setReadOnly(true);
  ReportMemo->setMinimumHeight(110);
  grid->addWidget(ReportMemo, row++, 0, 1, 6);
}

QString TImportForm::Title1() const { return TitleEdit->text(); }

std::string TImportForm::PetColumnName() const {
  const int index = PetBox->currentIndex();
  // Index 0 never names a column here, and a disabled box, as in a prediction, gives an empty
  // name.
  return index > 0 && PetBox->isEnabled() ? PetBox->currentText().toStdString() : std::string();
}

std::array<std::string, 3> TImportForm::TemperatureColumnNames() const {
  std::array<std::string, 3> names;
  const QComboBox* boxes[] = {TemperatureBox, TminBox, TmaxBox};
  // Mean, minimum and maximum are each left empty when their box is at index 0 or disabled.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (boxes[i]->currentIndex() > 0 && boxes[i]->isEnabled())
      names[i] = boxes[i]->currentText().toStdString();
  return names;
}

void TImportForm::BrowseButtonClick() {
  TFileDialogSpec spec;
  spec.Name = "ImportTableDialog";
  spec.Filter = "Tables (*.csv *.txt *.tsv *.dat);;All files (*)|*.csv";
  // Browse starts in the folder of the file already held, if there is one.
  spec.InitialDir = Path.isEmpty() ? QString() : QFileInfo(Path).absolutePath();
  const QString path = Prompts().ChooseFile(spec);
  // A cancelled choice comes back empty and keeps the table that is held.
  if (!path.isEmpty()) LoadFile(path);
}

void TImportForm::LoadFile(const QString& path) {
  auto bytes = ReadOrSay(path);
  // When ReadOrSay gives no bytes, the table held stays as it was.
  if (bytes) Take(path, std::move(*bytes));
}

// Enter in the file field reads the path typed, and goes no further: the
// dialog's OK would otherwise take the table before its preview was seen.
// It reads the file shown again too: it may have been mended since.
bool TImportForm::eventFilter(QObject* watched, QEvent* event) {
  // Only Return and Enter in the file field are taken here; every other event goes on as usual.
  if (watched == FileEdit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Clearing Path makes FileEditExit read even the same path again, and this is what rereads a
      // mended file.
      Path.clear();
      FileEditExit();
      // The key is consumed, so it never reaches the dialog's default button.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// A path typed: read as Browse reads the file chosen; one that cannot be
// read is said in the dialog, and nothing of an earlier table is kept.
void TImportForm::FileEditExit() {
  QString path = FileEdit->text().trimmed();
  // A leading ~/ becomes the home folder, so "~/data/rain.csv" is read from the data folder under
  // home.
  if (path.startsWith("~/")) path = QDir::homePath() + path.mid(1);
  // The path already held is not read again, so leaving the field after an Enter does not read the
  // file twice.
  if (path.isEmpty() || path == Path) return;
  const QFileInfo info(path);
  // A folder counts as unreadable, the same as a file that cannot be read.
  const auto bytes = info.isDir() ? std::nullopt : ReadWholeFile(path.toStdString());
  if (bytes) {
    Take(path, std::move(*bytes));
    return;
  }
  // Everything of the earlier table is dropped and OK is turned off; the memo says which path
  // could not be opened.
  Text = {};
  Bytes.clear();
  Path.clear();
  Read = TTableImport();
  PreviewTable->clear();
  PreviewTable->setRowCount(0);
  PreviewTable->setColumnCount(0);
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
  ReportMemo->setPlainText(CannotOpenText(path));
}

void TImportForm::Take(const QString& path, std::string bytes) {
  // Path is set before Hold, because Hold reads the size and time from it.
  Path = path;
  Hold(std::move(bytes));
  FileEdit->setText(path);
  // Title1 names the file chosen, also after another was chosen first,
  // until the user types a title of his own.
  if (TitleEdit->text().isEmpty() || TitleEdit->text() == FileTitle) {
    // completeBaseName drops only the last suffix, so "rain.daily.csv" gives "rain.daily".
    FileTitle = QFileInfo(path).completeBaseName();
    TitleEdit->setText(FileTitle);
  }
  ShowPreview();
  FillColumnBoxes();
  OptionsChanged();
}

void TImportForm::Hold(std::string bytes) {
  const QFileInfo info(Path);
  // The size and modification time are kept for RereadWhenChanged to compare.
  FileSize = info.size();
  FileModified = info.lastModified();
  Text = {};
  Bytes = std::move(bytes);
  Text = SplitTable(Bytes);
}

// A file changed on disk since it was read is read again, its columns
// guessed again only when they are others; one gone or unreadable since
// leaves the table as it was read and shown.
void TImportForm::RereadWhenChanged() {
  if (Path.isEmpty()) return;
  const QFileInfo info(Path);
  // The same size and the same time mean the file is unchanged; a path that is no longer a file is
  // also left alone.
  if (!info.isFile() || (info.size() == FileSize && info.lastModified() == FileModified)) return;
  auto bytes = ReadWholeFile(Path.toStdString());
  if (!bytes) return;
  Hold(std::move(*bytes));
  // The names are copied before the preview, to see whether the reread changed the columns.
  const auto names = ColumnNames;
  ShowPreview();
  // When the names are unchanged, the user's column choices are kept.
  if (ColumnNames != names) FillColumnBoxes();
}

void TImportForm::ShowPreview() {
  // Made as the file is read, before the columns are chosen: the first
  // cell tells a header from data, so that a table without one shows its
  // first row as a row and its columns by number.
  TTableImportOptions options;
  options.Delimiter = static_cast<TTableDelimiter>(DelimiterBox->currentIndex());
  options.Decimal = static_cast<TTableDecimal>(DecimalBox->currentIndex());
  options.Header = static_cast<TTableHeader>(HeaderBox->currentIndex());
  // A SkipLines of -1 is the spin box's "auto".
  options.SkipLines = SkipBox->value();
  options.RainColumn.Number = 1;
  // ::PreviewTable is the free function, not the member widget of the same name.
  const TTablePreview preview = ::PreviewTable(Text, options, PreviewRows);
  ColumnNames.clear();
  // As wide as the header or the widest row, whichever is wider, so a ragged row is not cut.
  std::size_t columns = preview.Names.size();
  for (const auto& cells : preview.Cells) columns = std::max(columns, cells.size());
  for (std::size_t c = 0; c < columns; ++c) {
    const std::string name = c < preview.Names.size() && !preview.Names[c].empty()
                                 ? preview.Names[c]
                                 : "column " + std::to_string(c + 1);
    ColumnNames.push_back(name);
  }
  PreviewTable->clear();
  // clear keeps the row and column counts, so both are set anew for this table.
  PreviewTable->setColumnCount(static_cast<int>(columns));
  PreviewTable->setRowCount(static_cast<int>(preview.Cells.size()));
  QStringList headers, lines;
  for (const auto& name : ColumnNames) headers << QString::fromStdString(name);
  PreviewTable->setHorizontalHeaderLabels(headers);
  for (std::size_t r = 0; r < preview.Cells.size(); ++r) {
    // The row headers are the file's line numbers, with 0 where the preview gives none.
    lines << QString::number(r < preview.Lines.size() ? preview.Lines[r] : 0);
    for (std::size_t c = 0; c < preview.Cells[r].size(); ++c)
      PreviewTable->setItem(static_cast<int>(r), static_cast<int>(c),
                            new QTableWidgetItem(QString::fromStdString(preview.Cells[r][c])));
  }
  PreviewTable->setVerticalHeaderLabels(lines);
}

TTableImportOptions TImportForm::GatherOptions() const {
  TTableImportOptions o;
  // Without a path, the import is named "table".
  o.FileName = Path.isEmpty() ? std::string("table") : QFileInfo(Path).fileName().toStdString();
  o.Determination = OptionBox->currentIndex() == 0;
  o.Delimiter = static_cast<TTableDelimiter>(DelimiterBox->currentIndex());
  o.Decimal = static_cast<TTableDecimal>(DecimalBox->currentIndex());
  o.Header = static_cast<TTableHeader>(HeaderBox->currentIndex());
  o.SkipLines = SkipBox->value();
  o.DateFormat = DateFormatBox->currentText().trimmed().toStdString();
  // The -1 of an empty box becomes the first unit.
  o.RunoffUnit = static_cast<TRunoffUnit>(std::max(RunoffUnitBox->currentIndex(), 0));
  o.AreaKm2 = AreaEdit->text().trimmed().toDouble();
  // Columns by name where the header gives one, as the batch tool takes
  // them; else by number.
  auto column = [&](const QComboBox* box) {
    TTableColumn c;
    // The box's index is taken as the column number; an empty box's -1 becomes 0.
    c.Number = std::max(box->currentIndex(), 0);
    return c;
  };
  // Only the kind chosen sets a time or date column; "by row" sets none.
  switch (TimeKindBox->currentIndex()) {
    case TimeColumn: o.TimeColumn = column(TimeColumnBox); break;
    case DateColumn: o.DateColumn = column(TimeColumnBox); break;
    case YearMonthDay: o.DateColumns = {column(YearBox), column(MonthBox), column(DayBox)}; break;
    default: break;
  }
  // Index 1 is hour; any other index is day.
  o.TimeUnit = TimeUnitBox->currentIndex() == 1 ? TTableTimeUnit::Hour : TTableTimeUnit::Day;
  o.RainColumn = column(RainBox);
  // The runoff and evaporation columns are set only for a determination.
  if (o.Determination) o.RunoffColumn = column(RunoffBox);
  if (o.Determination) o.PetColumn = column(PetBox);
  o.TemperatureColumn = column(TemperatureBox);
  o.TminColumn = column(TminBox);
  o.TmaxColumn = column(TmaxBox);
  o.From = FromEdit->text().trimmed().toStdString();
  o.To = ToEdit->text().trimmed().toStdString();
  o.Missing.clear();
  // The codes are split at commas, trimmed, and blanks are dropped, so " -999, NA,," gives -999
  // and NA.
  for (const QString& code : MissingEdit->text().split(',', Qt::SkipEmptyParts))
    if (!code.trimmed().isEmpty()) o.Missing.push_back(code.trimmed().toStdString());
  // With a column of times the box is disabled, and the default gap is sent instead of the box's
  // value.
  o.MaxGap = o.TimeColumn.Chosen() ? TTableImportOptions{}.MaxGap : MaxGapBox->value();
  return o;
}

// A long table takes a good part of a second to read: a field typed into
// waits for a pause in the typing, not every key, before it is read again.
void TImportForm::TextEdited() {
  // 2 << 20 is 2,097,152 bytes; a smaller table is read again at every key.
  constexpr std::size_t LongTable = 2 << 20;
  if (Bytes.size() < LongTable) return OptionsChanged();
  // Each key restarts the single-shot timer, so the read comes 300 ms after the last key.
  TypingPause->start();
}

bool TImportForm::ReadTyped() {
  // Returns true only when a read was still waiting, which it then makes at once.
  if (!TypingPause->isActive()) return false;
  OptionsChanged();
  return true;
}

void TImportForm::accept() {
  // A read made just now can disable OK, and the dialog then stays open to show why.
  if (ReadTyped() && !Buttons->button(QDialogButtonBox::Ok)->isEnabled()) return;
  QDialog::accept();
}

void TImportForm::OptionsChanged() {
  // Nothing happens while Filling is set.
  if (Filling) return;
  // A waiting read is dropped, because this call covers it.
  if (TypingPause) TypingPause->stop();
  const bool determination = OptionBox->currentIndex() == 0;
  const int kind = TimeKindBox->currentIndex();
  // The one time column box serves both a column of times and a column of dates; the unit applies
  // only to dates.
  TimeColumnBox->setEnabled(kind == TimeColumn || kind == DateColumn);
  for (QComboBox* box : {YearBox, MonthBox, DayBox}) box->setEnabled(kind == YearMonthDay);
  TimeUnitBox->setEnabled(kind == DateColumn || kind == YearMonthDay);
  RunoffBox->setEnabled(determination);
  // A prediction has no runoff or evaporation column to choose.
  PetBox->setEnabled(determination);
  // With a column of times a row with a missing value is left out.
  MaxGapBox->setEnabled(determination && kind != TimeColumn);
  // A file that changed on disk is read again before the report, so the report matches the file.
  RereadWhenChanged();
  ShowReport();
}

namespace {

// How many points the sheet gets, and what was done to them.
QString PointsText(const TTableImport& read) {
  // For example "730 points (3 rows with a missing value left out) with their potential
  // evaporation".
  QString points = QString("%1 points").arg(read.Times.size());
  // Each count takes "row" or "rows" depending on whether it is 1 or more.
  if (read.LeftOut > 0)
    points += QString(" (%1 %2 with a missing value left out)").arg(read.LeftOut).arg(read.LeftOut == 1 ? "row" : "rows");
  if (!read.Interpolated.empty())
    points += QString(" (%1 runoff %2 interpolated)")
                  .arg(read.Interpolated.size())
                  .arg(read.Interpolated.size() == 1 ? "value" : "values");
  if (!read.PetInterpolated.empty())
    points += QString(" (%1 evaporation %2 interpolated)")
                  .arg(read.PetInterpolated.size())
                  .arg(read.PetInterpolated.size() == 1 ? "value" : "values");
  if (!read.TemperatureInterpolated.empty())
    points += QString(" (%1 temperature %2 interpolated)")
                  .arg(read.TemperatureInterpolated.size())
                  .arg(read.TemperatureInterpolated.size() == 1 ? "value" : "values");
  if (!read.Pets.empty()) points += " with their potential evaporation";
  if (!read.Temperatures.empty()) points += " and air temperature";
  return points;
}

}  // namespace

void TImportForm::ShowReport() {
  QPushButton* ok = Buttons->button(QDialogButtonBox::Ok);
  ok->setEnabled(false);
  // With nothing read and no path, the memo asks for a path.
  if (Bytes.empty() && Path.isEmpty()) {
    ReportMemo->setPlainText("Type the path of a table, or choose one with Browse ...");
    return;
  }
  // Bytes that hold only spaces, tabs and line ends count as an empty file.
  if (Bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
    ReportMemo->setPlainText(QFileInfo(Path).fileName() + ": the file is empty: there is no table in it.");
    return;
  }
  Chosen = GatherOptions();
  // A date column, or year, month and day columns, makes the bounds be checked as dates.
  const bool dated = Chosen.DateColumn.Chosen() || !Chosen.DateColumns.empty();
  for (const std::string* bound : {&Chosen.From, &Chosen.To}) {
    // An empty bound is not checked; a bound that fails its check stops the report before any
    // import.
    if (bound->empty()) continue;
    const std::string why = CheckPeriodBound(*bound, dated);
    if (!why.empty()) {
      ReportMemo->setPlainText(QString::fromStdString("Period: " + why));
      return;
    }
  }
  // The table read before goes first: two of a long record at once
  // would double what the dialog takes.
  Read = TTableImport();
  Read = ImportTable(Text, Chosen);
  const int limit = SheetCapacity(Chosen.Determination);
  FirstOnlyBox->setText(QString("Take only the first %1 points").arg(limit));
  // Over the limit only when the read succeeded and selected more rows than the sheet holds.
  const bool over = Read.Ok() && Read.Selected > limit;
  // Kept enabled while ticked, so the tick can still be removed after the period shrinks.
  FirstOnlyBox->setEnabled(over || FirstOnlyBox->isChecked());
  if (over && FirstOnlyBox->isChecked() && Read.Lines.size() >= static_cast<std::size_t>(limit)) {
    // The first points as the batch tool takes them with --first-row and
    // --rows: the lines from the first point's to the last one's.
    Chosen.FirstRow = Read.Lines.front();
    Chosen.Rows = Read.Lines[static_cast<std::size_t>(limit) - 1] - Read.Lines.front() + 1;
    // The read is made again on those rows only.
    Read = TTableImport();
    Read = ImportTable(Text, Chosen);
  }
  QStringList report;
  for (const auto& note : Read.Notes) report << QString::fromStdString(note);
  // A failed read shows its notes and then its error, and leaves OK off.
  if (!Read.Ok()) {
    report << QString::fromStdString(Read.Error);
    // The sheet holds a runoff at every point; what else the user can do.
    if (Read.RunoffGapTooLong)
      report << "The sheet needs a runoff at every point: raise \"Longest gap\" to fill the gap in "
                "straight, or choose a period without it. tolvane-batch calibrate -o MODEL.json "
                "and validate leave such a gap out of the criteria instead.";
    ReportMemo->setPlainText(report.join('\n'));
    return;
  }
  report << QString::fromStdString(Read.Summary);
  // Too many points leave OK off, and the memo names the period and the limit.
  if (Read.Selected > limit) {
    report << QString("%1 rows in the period%2; %3 takes at most %4: choose another period, or "
                      "take only the first %4.")
                  .arg(Read.Selected)
                  .arg(Read.Dated ? QString::fromStdString(" (" + Read.FirstDate + " to " + Read.LastDate + ")")
                                  : QString())
                  .arg(Chosen.Determination ? "the model determination" : "the prediction")
                  .arg(limit);
    ReportMemo->setPlainText(report.join('\n'));
    return;
  }
  // Data the sheet would refuse also leave OK off.
  const std::string fault = FirstSeriesFault(Read, Chosen.FileName);
  if (!fault.empty()) {
    report << QString::fromStdString(fault)
           << "The sheet would refuse these data at Save/Run (negative values or a non-sequential "
              "time series).";
    ReportMemo->setPlainText(report.join('\n'));
    return;
  }
  report << PointsText(Read);
  // Title2 is shown only when the table gave one.
  if (!Read.Title2.empty()) report << QString::fromStdString("Title2: " + Read.Title2);
  // Each interpolated runoff is listed with its line and time, and its value is written with a
  // point as the decimal separator.
  for (const auto& value : Read.Interpolated)
    report << QString("line %1: %2: runoff interpolated: %3")
                  .arg(value.Line)
                  .arg(QString::fromStdString(value.When))
                  .arg(QString::fromStdString(FormatGeneral(value.Runoff, '.')));
  ReportMemo->setPlainText(report.join('\n'));
  // OK is enabled only when the import yields points.
  ok->setEnabled(!Read.Times.empty());
}
