// The dialog behind File, "Import table ...": a table of a spreadsheet read
// through the same reader as tolvane-batch import. It shows the first rows
// as read, takes the columns, the period and the holes, says what the
// import will do, and on OK hands the points over; the main window fills
// the sheet with them as opening an input file does.
#pragma once

#include <array>

#include <QDateTime>
#include <QDialog>
#include <string>

#include "files/tableimport.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QGridLayout;
class QSpinBox;
class QTableWidget;
class QTimer;

class TImportForm : public QDialog {
  Q_OBJECT
public:
  // determination: the option the sheet has; it can be changed here.
  TImportForm(QWidget* parent, bool determination);

  // What OK hands over: the read table, the options it was read with and
  // the title typed.
  const TTableImport& Result() const { return Read; }
  const TTableImportOptions& Options() const { return Chosen; }
  QString Title1() const;
  // The evaporation column chosen, as its header names it; "" for none.
  std::string PetColumnName() const;
  // The mean, least and greatest temperature columns chosen (empty: none).
  std::array<std::string, 3> TemperatureColumnNames() const;

  // The file the table was read from.
  const QString& FilePath() const { return Path; }
  // Reads the file (as "Browse ..." does after the dialog).
  void LoadFile(const QString& path);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // OK reads what was typed last before it hands the table over.
  void accept() override;

private:
  void CreateColumnRows(QGridLayout* grid, int& row);
  void ConnectControls();
  void CreateReportRows(QGridLayout* grid, int& row, bool determination);
  void BrowseButtonClick();
  void FileEditExit();
  // The table's bytes read from path: preview, columns and report.
  void Take(const QString& path, std::string bytes);
  // Holds the bytes, split into lines, and the file's size and time.
  void Hold(std::string bytes);
  void RereadWhenChanged();
  void FillColumnBoxes();
  void OptionsChanged();
  // A field typed into: read at once, or after a pause for a long table;
  // what the pause waits for read at once (false: nothing waited).
  void TextEdited();
  bool ReadTyped();
  TTableImportOptions GatherOptions() const;
  void ShowPreview();
  void ShowReport();

  QLineEdit* FileEdit;
  QPushButton* BrowseButton;
  QComboBox* OptionBox;
  QComboBox* DelimiterBox;
  QComboBox* DecimalBox;
  QComboBox* HeaderBox;
  QTableWidget* PreviewTable;
  QComboBox* TimeKindBox;
  QComboBox* TimeColumnBox;
  QComboBox* YearBox;
  QComboBox* MonthBox;
  QComboBox* DayBox;
  QComboBox* TimeUnitBox;
  QComboBox* RainBox;
  QComboBox* RunoffBox;
  QComboBox* PetBox;
  QSpinBox* SkipBox;
  QComboBox* DateFormatBox;
  QComboBox* RunoffUnitBox;
  QLineEdit* AreaEdit;
  QComboBox* TemperatureBox;
  QComboBox* TminBox;
  QComboBox* TmaxBox;
  QLineEdit* FromEdit;
  QLineEdit* ToEdit;
  QLineEdit* MissingEdit;
  QSpinBox* MaxGapBox;
  QCheckBox* FirstOnlyBox;
  QLineEdit* TitleEdit;
  QPlainTextEdit* ReportMemo;
  QDialogButtonBox* Buttons;

  // The file as read once: every choice reads the table from these, until
  // the file changes on disk (its size or time) or another is chosen.
  std::string Bytes;
  TTableLines Text;  // into Bytes
  qint64 FileSize = -1;
  QDateTime FileModified;
  QString Path;
  QString FileTitle;  // the Title1 given from the file's name
  std::vector<std::string> ColumnNames;  // of the preview, for the boxes
  TTableImportOptions Chosen;
  TTableImport Read;
  bool Filling = false;  // the boxes are being refilled: no re-read
  QTimer* TypingPause = nullptr;
};
