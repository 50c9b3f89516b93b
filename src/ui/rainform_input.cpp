// The Input tab: the sheet, its layouts, and the checks made when a field
// is left.
#include <QScreen>
#include <QSignalBlocker>

#include "render/fonts.h"
#include "base/numformat.h"
#include "base/numparse.h"
#include "sheet/pasteblock.h"
#include "sheet/sheetseries.h"
#include "ui/alfaform.h"
#include "ui/helpform.h"
#include "ui/pictures.h"
#include "ui/application.h"
#include "ui/rainform.h"

namespace {

// Formats with FormatGeneral and the form's StartSeparator, so every number FillSheet writes into
// a field uses the same decimal separator that CheckField and StringToFloat are given when the
// field is read back.
QString General(double value) {
  return QString::fromStdString(FormatGeneral(value, TRainForm::StartSeparator));
}

// The label belongs to parent and is found by name. A wrapWidth above zero fixes the width and
// wraps the caption, so adjustSize then makes it as tall as its lines. Zero, the default, keeps
// one line of natural width. The move comes last, after the size is known.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top,
                  int wrapWidth = 0) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  if (wrapWidth > 0) {
    label->setWordWrap(true);
    label->setFixedWidth(wrapWidth);
  }
  label->adjustSize();
  label->move(left, top);
  return label;
}

// Colour of the three captions of the first reservoir's parameters.
const QColor Maroon(0x80, 0x00, 0x00);

}  // namespace

// CreateInputHead, CreateInputSeries and CreateInputButtons must all run before ConnectInputTab.
// That call pairs labels with edits, sets the tab order and connects handlers using the widget
// pointers these three assign, and those pointers are not set before then.
void TRainForm::CreateInputTab() {
  CreateInputHead(InputTabSheet);
  CreateInputSeries(InputTabSheet);
  CreateInputButtons(InputTabSheet);
  ConnectInputTab();
}

// The file, the titles, the option, the number of data and the first
// reservoir's parameters.
void TRainForm::CreateInputHead(QWidget* page) {
  FileNameLabel = MakeLabel(page, "FileNameLabel", "File", 24, 22);
  FileNameEdit = MakeEdit(page, "FileNameEdit", "", 72, 16, 569, 24);
  // Read-only and shown only after a file is opened: InputTabSheetShow hides it for a fresh sheet.
  FileNameEdit->setReadOnly(true);
  Title1Label = MakeLabel(page, "Title1Label", "Title1", 24, 46);
  Title1Edit = MakeEdit(page, "Title1Edit", "", 72, 40, 569, 24);
  Title2Label = MakeLabel(page, "Title2Label", "Title2", 24, 70);
  Title2Edit = MakeEdit(page, "Title2Edit", "", 72, 64, 569, 24);

  OptionLabel = MakeLabel(page, "OptionLabel", "Option", 24, 93);
  OptionComboBox = Place(new QComboBox(page), 72, 88, 425, 24);
  OptionComboBox->setObjectName("OptionComboBox");
  OptionComboBox->addItems({"Determine model from rainfall and runoff data and reconstruct runoff",
                            "Predict runoff from rainfall given alpha function and cascade nr."});
  OptionComboBox->setPlaceholderText("Determine alpha from rainfall and runoff data and reconstruct runoff");
  // With index -1 nothing is selected and the placeholder text shows. The currentIndexChanged
  // handler is connected only later, in ConnectInputTab, so this does not reach
  // OptionComboBoxChange. CommitFields treats an index below 0 as no option chosen yet.
  OptionComboBox->setCurrentIndex(-1);
  OptionLabel->setBuddy(OptionComboBox);
  OptionComboBox->setAccessibleDescription(OptionComboBox->placeholderText());

  // A wrap width of 46 breaks "Nr. of Data" into two lines beside its edit.
  NrOfDataLabel = MakeLabel(page, "NrOfDataLabel", "Nr. of Data", 24, 123, 46);
  NrOfDataEdit = MakeEdit(page, "NrOfDataEdit", "20", 72, 128, 65, 24);

  FirstGroupBox = Place(new TGroupBox("First reservoir (see Figure)", page), 152, 120, 489, 49);
  FirstGroupBox->setObjectName("FirstGroupBox");
  FirstGroupBox->setFont(PixelFont("Tahoma", 13));
  SetTextColour(FirstGroupBox, Qt::black);
  MaxStorLabel = MakeLabel(FirstGroupBox, "MaxStorLabel", "Maximum storage", 12, 24);
  MaxStorEdit = MakeEdit(FirstGroupBox, "MaxStorEdit", "100", 120, 20, 49, 24);
  InitStorLabel = MakeLabel(FirstGroupBox, "InitStorLabel", "Initial storage", 192, 24);
  InitStorEdit = MakeEdit(FirstGroupBox, "InitStorEdit", "80", 280, 20, 49, 24);
  // A top of 12 and a wrap width of 80 let the two-line caption sit level with the edit, whose top
  // is 20.
  EscapeLabel = MakeLabel(FirstGroupBox, "EscapeLabel", "Maximum escape rate", 350, 12, 80);
  EscapeEdit = MakeEdit(FirstGroupBox, "EscapeEdit", "2", 432, 20, 49, 24);
  for (QLabel* label : {MaxStorLabel, InitStorLabel, EscapeLabel}) SetTextColour(label, Maroon);
}

// The series' grid with its column titles, and the cascade's parameters.
void TRainForm::CreateInputSeries(QWidget* page) {
  // Only the column titles show their hints when the mouse rests on them.
  TimeLabel = MakeLabel(page, "TimeLabel", "Time", 86, 177);
  TimeLabel->setToolTip("Give time in units (hr, day), not dates");
  RainLabel = MakeLabel(page, "RainLabel", "Rain", 152, 177);
  RainLabel->setToolTip("Use mm per time unit");
  RunoffLabel = MakeLabel(page, "RunoffLabel", "Runoff", 216, 177);
  RunoffLabel->setToolTip("Use mm per time unit");
  // Placed here for the prediction layout. ApplyLayout later moves the grid and changes its width
  // and column count.
  StringGrid1 = Place(new TStringGrid(page), 72, 197, 217, 276);
  // Each cell edit goes through Guarded to StringGrid1SetEditText, which handles pasted blocks and
  // rechecks the number of data.
  connect(StringGrid1, &TStringGrid::SetEditText, this, [this](int col, int row, const QString& text) {
    Guarded([&] { StringGrid1SetEditText(col, row, text); });
  });

  InitRunLabel = MakeLabel(page, "InitRunLabel", "Initial runoff", 352, 192);
  // Hidden in the analysis layout by ApplyLayout, along with the alpha group.
  InitRunEdit = MakeEdit(page, "InitRunEdit", "0", 440, 184, 49, 24);
  AlphaGroupBox = Place(new TGroupBox("Reservoir characteristics", page), 352, 232, 241, 129);
  AlphaGroupBox->setObjectName("AlphaGroupBox");
  ALabel = MakeLabel(AlphaGroupBox, "ALabel", "Alpha value (reaction factor)", 8, 30, 116);
  // Starts empty. It is filled by FillSheet in prediction mode, or by TakeReactionFactor when the
  // calculator returns a value.
  AcoeffEdit = MakeEdit(AlphaGroupBox, "AcoeffEdit", "", 128, 33, 73, 24);
  // Opens the calculator whose result goes into the alpha value beside it.
  AlfaButton = MakeButton(AlphaGroupBox, "AlfaButton", "...", 205, 33, 28, 24);
  AlfaButton->setToolTip("Calculator of the reaction factor of drained fields");
  AlfaButton->setAccessibleName("Reaction factor calculator");
  BLabel = MakeLabel(AlphaGroupBox, "BLabel", "Nr. of reservoirs in cscade", 8, 75, 116);
  ComboBox1 = Place(new QComboBox(AlphaGroupBox), 128, 80, 81, 24);
  ComboBox1->setObjectName("ComboBox1");
  // Item index i stands for i + 1 reservoirs. ComboBox1Exit stores currentIndex() + 1, and
  // FillSheet maps a count back to count - 1.
  ComboBox1->addItems({"1", "2", "3", "4", "5"});
  ComboBox1->setCurrentIndex(0);
}

// The picture, the wait box and the buttons.
void TRainForm::CreateInputButtons(QWidget* page) {
  InputImage = Place(new QLabel(page), 504, 284, 137, 161);
  InputImage->setObjectName("InputImage");
  // Hidden once the user picks an option or opens a file.
  InputImage->setPixmap(QPixmap::fromImage(InputDrawing()));
  InputImage->setAccessibleName("Rain runs off, and they stay together");

  // Shows run progress through AddWaitText. It stays hidden until RunOption shows it.
  WaitMemo = Place(new TMemo(page), 496, 8, 145, 113);
  WaitMemo->setObjectName("WaitMemo");
  WaitMemo->setReadOnly(true);
  WaitMemo->setFont(PixelFont("Tahoma", 13));
  SetBackground(WaitMemo, Qt::blue);
  SetTextColour(WaitMemo, Qt::yellow);
  WaitMemo->hide();

  ClearButton = MakeButton(page, "ClearButton", "Clear all", 280, 483, 75, 25);
  HelpButton = MakeButton(page, "HelpButton", "Start help, units", 360, 483, 105, 25);
  InputSaveButton = MakeButton(page, "InputSaveButton", " Save / Run", 472, 483, 79, 25);
  InputOpenButton = MakeButton(page, "InputOpenButton", " Open input", 558, 483, 83, 25);
  // Save and Open go through the actions, not through clicked handlers like the buttons connected
  // in ConnectInputTab. InputTabSheetShow enables InputSaveAction.
  BindButton(InputSaveButton, InputSaveAction);
  BindButton(InputOpenButton, InputOpenAction);
}

// Labels with their fields, the tab order and the handlers.
void TRainForm::ConnectInputTab() {
  // Each edit is known by its label, also to screen readers.
  const std::pair<QLabel*, QWidget*> pairs[] = {
      {FileNameLabel, FileNameEdit}, {Title1Label, Title1Edit},   {Title2Label, Title2Edit},
      {NrOfDataLabel, NrOfDataEdit}, {MaxStorLabel, MaxStorEdit}, {InitStorLabel, InitStorEdit},
      {EscapeLabel, EscapeEdit},     {InitRunLabel, InitRunEdit}, {ALabel, AcoeffEdit},
      {BLabel, ComboBox1}};
  for (const auto& [label, field] : pairs) label->setBuddy(field);
  StringGrid1->setAccessibleName("Time, rain and runoff");
  WaitMemo->setAccessibleName("Progress");

  QWidget* order[] = {Title1Edit, Title2Edit, OptionComboBox, NrOfDataEdit, MaxStorEdit,
                      InitStorEdit, EscapeEdit, StringGrid1, InitRunEdit, AcoeffEdit, AlfaButton,
                      ComboBox1, ClearButton, HelpButton, InputSaveButton, InputOpenButton};
  // Chains each widget to the one before it: 16 widgets give 15 calls. FileNameEdit is read-only
  // and left out of the chain.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(ClearButton, &QPushButton::clicked, this, GuardedSlot(&TRainForm::ClearButtonClick));
  connect(HelpButton, &QPushButton::clicked, this, GuardedSlot(&TRainForm::HelpButtonClick));
  connect(AlfaButton, &QPushButton::clicked, this, GuardedSlot(&TRainForm::AlfaButtonClick));
  // Fires for choices the user makes. Choices made by the program go through SelectOption, which
  // blocks this signal.
  connect(OptionComboBox, &QComboBox::currentIndexChanged, this,
          GuardedSlot(&TRainForm::OptionComboBoxChange));

  const std::pair<QWidget*, void (TRainForm::*)()> exits[] = {
      {OptionComboBox, &TRainForm::OptionComboBoxExit}, {NrOfDataEdit, &TRainForm::NrOfDataEditExit},
      {MaxStorEdit, &TRainForm::MaxStorEditExit},       {InitStorEdit, &TRainForm::InitStorEditExit},
      {EscapeEdit, &TRainForm::EscapeEditExit},         {AcoeffEdit, &TRainForm::AcoeffEditExit},
      {ComboBox1, &TRainForm::ComboBox1Exit},           {InitRunEdit, &TRainForm::InitRunEditExit}};
  // Each of the eight exit handlers is registered with FieldExits under its widget. CommitFields
  // later asks FieldExits which field was being left, so that field is not checked twice.
  for (const auto& [field, handler] : exits) FieldExits->Add(field, GuardedSlot(handler));
}

// Selecting an item from the program is no change of the option by the user.
void TRainForm::SelectOption(int index) {
  // Blocks signals for this scope. Otherwise OptionComboBoxChange would run and clear
  // FDataEntered, the imported data and the sheet.
  const QSignalBlocker quiet(OptionComboBox);
  OptionComboBox->setCurrentIndex(index);
}

// Analysis shows three columns (time, rain, runoff) with the grid at x 150 and width 218, and
// hides the cascade group and initial runoff. Prediction shows two columns at x 72 and width 155,
// hides the runoff title, and shows those controls. Only x positions and sizes change; y stays as
// created.
void TRainForm::ApplyLayout(bool analysis) {
  TimeLabel->move(analysis ? 151 : 86, TimeLabel->y());
  RainLabel->move(analysis ? 217 : 152, RainLabel->y());
  RunoffLabel->move(analysis ? 301 : 216, RunoffLabel->y());
  RunoffLabel->setVisible(analysis);
  StringGrid1->setGeometry(analysis ? 150 : 72, StringGrid1->y(), analysis ? 218 : 155,
                           StringGrid1->height());
  StringGrid1->SetColCount(analysis ? 3 : 2);
  AlphaGroupBox->setVisible(!analysis);
  InitRunLabel->setVisible(!analysis);
  InitRunEdit->setVisible(!analysis);
}

void TRainForm::InputTabSheetShow() {
  SetStatus("Enter data or use \"Open input\" to see examples under \"Data\" or to edit existing "
            "files. Thereafter use \"Save/Run\".");
  InputSaveAction->setEnabled(true);
  GraphSaveAction->setEnabled(false);
  FGraphsEnabled = false;
  // Entered or opened data survive switching tabs. Only a sheet nobody has filled is reset to a
  // 15-row analysis sheet.
  if (FDataEntered) return;
  auto& dm = *DMQuorell;
  FileNameLabel->hide();
  FileNameEdit->hide();
  // IsAnalysis and NrOfData must be set before FillSheet, which reads them for the layout and the
  // row count.
  dm.IsAnalysis = true;
  dm.RunTag = RunTagFor(true);
  SelectOption(0);
  dm.NrOfData = 15;
  FillSheet();
}

// Rebuilds the sheet from the model. A negative NrOfData counts as 0 rows, and the series are
// sized n + 1. ApplyLayout sets the column count before FillCells writes the cells. Runoffs is
// sized only for analysis, and RowFlags is zeroed after resizing. FSheetRows and FKeptRows end
// equal to n, which NrOfDataEditExit compares against.
void TRainForm::FillSheet() {
  auto& dm = *DMQuorell;
  const int n = std::max(dm.NrOfData, 0);
  NrOfDataEdit->setText(QString::number(n));
  StringGrid1->Cells().SetRowCount(n);
  dm.RowFlags.resize(n + 1);
  dm.Times.resize(n + 1);
  dm.Rains.resize(n + 1);
  // Only an opened file brings its head values; a fresh sheet leaves what was typed in these
  // fields.
  if (FDataEntered) {
    MaxStorEdit->setText(General(dm.MaxSto));
    InitStorEdit->setText(General(dm.IniSto));
    EscapeEdit->setText(General(dm.MaxEsc));
    SelectOption(dm.IsAnalysis ? 0 : 1);
  }
  ApplyLayout(dm.IsAnalysis);
  if (!dm.IsAnalysis) {
    // An opened file brings its cascade; a fresh sheet keeps the typed alpha.
    AcoeffEdit->setText(General(FDataEntered ? dm.Analysis().Alpha : dm.Acoeff));
    InitRunEdit->setText(General(dm.RunIni));
    if (FDataEntered) {
      const int res = dm.Analysis().NrOfRes;
      // A count of 3 selects index 2. A count of 0 or 6 selects nothing (-1).
      ComboBox1->setCurrentIndex(res >= 1 && res <= 5 ? res - 1 : -1);
    }
  }
  if (dm.IsAnalysis) dm.Runoffs.resize(n + 1);
  std::fill(dm.RowFlags.begin(), dm.RowFlags.end(), 0);
  FillCells(StringGrid1->Cells(), dm, n, FDataEntered, StartSeparator);
  StringGrid1->Reload();
  FSheetRows = FKeptRows = n;
  // Brings the Input tab forward after an opened file, since opening can start from another tab.
  if (FDataEntered) PageControl1->setCurrentWidget(InputTabSheet);
}

// Any option the user picks drops what was entered or opened. With FDataEntered false, FillSheet
// writes fresh cells and keeps the typed alpha. The imported data are cleared and FSheetRecord is
// counted up, the same steps InputOpenActionExecute takes.
void TRainForm::OptionComboBoxChange() {
  auto& dm = *DMQuorell;
  InputImage->hide();
  dm.IsAnalysis = OptionComboBox->currentIndex() == 0;
  dm.RunTag = RunTagFor(dm.IsAnalysis);
  FDataEntered = false;
  ImportedPet = {};
  ImportedTable.clear();
  ++FSheetRecord;
  FillSheet();
}

void TRainForm::OptionComboBoxExit() {
  // Index -1, no option yet, gives the tag of prediction, because only index 0 means analysis.
  DMQuorell->RunTag = RunTagFor(OptionComboBox->currentIndex() == 0);
}

// CheckNrOfData may give a message, a corrected text and a count, used in that order. While
// Pasting, the message and text still apply, but the sheet is not resized. For growth, say from 15
// rows to 20: NrOfData becomes 20, each series grows to at least 21 entries with every entry from
// index 15 on set to 0, and FillSheet rebuilds 20 rows. A smaller count only warns: the rows and
// FSheetRows stay.
void TRainForm::NrOfDataEditExit() {
  auto& dm = *DMQuorell;
  const TNrOfDataCheck check = CheckNrOfData(NrOfDataEdit->text().toStdString());
  if (!check.Message.empty()) Prompts().ShowMessage(QString::fromStdString(check.Message));
  if (check.NewText) NrOfDataEdit->setText(QString::fromStdString(*check.NewText));
  if (!check.Count || Pasting) return;
  const int a = *check.Count;
  if (FSheetRows < a) {
    Prompts().ShowMessage(AddDataText);
    const int old = std::max(dm.NrOfData, 0);
    dm.NrOfData = a;
    // The new points are 0 whatever the series held beyond the old ones.
    for (auto* series : {&dm.Times, &dm.Rains, &dm.Runoffs}) {
      series->resize(std::max<std::size_t>(series->size(), a + 1));
      std::fill(series->begin() + std::min<std::size_t>(old, series->size()), series->end(), 0.0);
    }
    FillSheet();
  } else if (FSheetRows > a) {
    Prompts().ShowMessage(RemoveDataText);
  }
}

// CheckField also gets the maximum storage text, so a field's check can depend on it. Messages are
// shown first, then the text is replaced and the value is stored in the model. A conversion error
// is shown last.
void TRainForm::CheckParameterField(QLineEdit* edit, TSheetField field) {
  const TFieldCheck check = CheckField(field, edit->text().toStdString(),
                                       MaxStorEdit->text().toStdString(), StartSeparator);
  for (const auto& message : check.Messages) Prompts().ShowMessage(QString::fromStdString(message));
  if (check.NewText) edit->setText(QString::fromStdString(*check.NewText));
  if (check.Value) StoreFieldValue(*DMQuorell, field, *check.Value);
  if (check.ConversionError) Prompts().ShowMessage(QString::fromStdString(*check.ConversionError));
}

// Each parameter edit is checked by CheckParameterField with its own TSheetField.
void TRainForm::MaxStorEditExit() { CheckParameterField(MaxStorEdit, TSheetField::MaxStorage); }
void TRainForm::InitStorEditExit() { CheckParameterField(InitStorEdit, TSheetField::InitialStorage); }
void TRainForm::EscapeEditExit() { CheckParameterField(EscapeEdit, TSheetField::EscapeRate); }
void TRainForm::AcoeffEditExit() { CheckParameterField(AcoeffEdit, TSheetField::AlphaValue); }
void TRainForm::InitRunEditExit() { CheckParameterField(InitRunEdit, TSheetField::InitialRunoff); }

void TRainForm::ComboBox1Exit() {
  // Index -1 (nothing selected) stores 0 reservoirs.
  DMQuorell->Analysis().NrOfRes = ComboBox1->currentIndex() + 1;
}

// RunPending returns the field just left; that field is skipped below so its check does not run
// twice. The other fields are compared with what the model holds. For example, MaxSto 100 with
// "100" shown is passed over, while "120", or text that does not parse, runs MaxStorEditExit with
// its messages. In prediction with an option chosen, ComboBox1Exit always runs.
void TRainForm::CommitFields() {
  auto& dm = *DMQuorell;
  QWidget* left = FieldExits->RunPending();
  FieldExits->RunGuarded([&] {
    // A field that shows what the model holds has nothing to commit; the
    // others are checked as if they were left.
    auto commit = [&](QLineEdit* edit, double held, void (TRainForm::*exit)()) {
      if (edit == left) return;
      const auto shown = StringToFloat(edit->text().toStdString(), StartSeparator);
      // An exact comparison: a shown value counts as committed only if it parses to the very
      // double held.
      if (!shown || *shown != held) (this->*exit)();
    };
    commit(MaxStorEdit, dm.MaxSto, &TRainForm::MaxStorEditExit);
    commit(InitStorEdit, dm.IniSto, &TRainForm::InitStorEditExit);
    commit(EscapeEdit, dm.MaxEsc, &TRainForm::EscapeEditExit);
    // Before an option is chosen the prediction's fields are hidden and
    // empty: nothing was typed there to commit, and checking them would
    // greet the user with "not a valid real" for a field never seen.
    if (!dm.IsAnalysis && OptionComboBox->currentIndex() >= 0) {
      commit(AcoeffEdit, dm.Analysis().Alpha, &TRainForm::AcoeffEditExit);
      commit(InitRunEdit, dm.RunIni, &TRainForm::InitRunEditExit);
      ComboBox1Exit();
    }
  });
}

void TRainForm::StringGrid1SetEditText(int col, int row, const QString& text) {
  // A pasted block that HandlePasteMultiCell cannot place leaves the data unmarked and returns to
  // the Input tab.
  if (IsPasteBlock(text.toStdString()) && !HandlePasteMultiCell(col, text, row)) {
    Prompts().ShowMessage(PasteFailedText);
    PageControl1->setCurrentWidget(InputTabSheet);
    return;
  }
  // Pasting makes NrOfDataEditExit check the count text without resizing the sheet. FDataEntered
  // then keeps InputTabSheetShow from resetting the sheet.
  Pasting = true;
  NrOfDataEditExit();
  Pasting = false;
  FDataEntered = true;
}

// Empties seven edits and writes "0" into three columns of each of 15 rows, keeping the current
// option and layout. The model's series and FSheetRows are left as they were. With FDataEntered
// false, the next visit to the tab resets the sheet.
void TRainForm::ClearButtonClick() {
  for (QLineEdit* edit : {AcoeffEdit, InitRunEdit, MaxStorEdit, InitStorEdit, EscapeEdit, Title1Edit, Title2Edit})
    edit->clear();
  NrOfDataEdit->setText("15");
  StringGrid1->Cells().SetRowCount(15);
  const bool analysis = DMQuorell->IsAnalysis;
  ApplyLayout(analysis);
  SelectOption(analysis ? 0 : 1);
  for (int row = 0; row < 15; ++row)
    for (int col = 0; col < 3; ++col) StringGrid1->Cells().SetCell(col, row, "0");
  StringGrid1->Reload();
  FDataEntered = false;
}

void TRainForm::HelpButtonClick() {
  // Designed for a wide screen: on a narrower one it is moved in to stay whole.
  if (const QScreen* screen = HelpForm->screen()) {
    const QRect free = screen->availableGeometry();
    HelpForm->move(std::max(free.left(), std::min(HelpForm->x(), free.right() + 1 - HelpForm->width())),
                   HelpForm->y());
  }
  HelpForm->show();
  HelpForm->raise();
  HelpForm->activateWindow();
}

void TRainForm::AlfaButtonClick() {
  // The calculator's result comes back through TakeReactionFactor.
  AlfaForm->show();
  AlfaForm->raise();
  AlfaForm->activateWindow();
}

// Sets only the text: no exit check runs.
void TRainForm::ShowPointsRead(int count) { NrOfDataEdit->setText(QString::number(count)); }

// Sets only the text. The value reaches the model when the field is left, or through CommitFields,
// because the shown text then differs from the held alpha.
void TRainForm::TakeReactionFactor(const QString& text) { AcoeffEdit->setText(text); }
