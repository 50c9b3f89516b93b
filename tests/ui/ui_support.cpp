/*
 * Implements the window tests' shared helpers: lookups of the two forms, actions driven as a user
 * would drive them, and test prompts that record each message, question and dialog. The prompts
 * answer from a callback when one is set, and otherwise from queues. TProgram builds and shows the
 * windows with a short rain pause, filtering platform notes from the log. Helpers that act process
 * events afterwards, so the windows' handlers have run before a test looks.
 */
#include "ui/ui_support.h"

#include <QAction>
#include <QTest>

#include "base/numformat.h"
#include "ui/alfaform.h"
#include "ui/application.h"
#include "ui/rainform.h"

// Made on the first call; there is one instance per process.
TRandomUseOptions& RandomUseOptions() {
  static TRandomUseOptions options;
  return options;
}

QObject* MainWindow() { return RainForm; }
QObject* Calculator() { return AlfaForm; }

// The window must be shown and active before focus and key clicks reach the field. The test fails
// if it does not become active or if the field is hidden.
void Leave(QWidget* field) {
  QWidget* window = field->window();
  if (!window->isVisible()) window->show();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) QTest::qFail("the window does not become active", __FILE__, __LINE__);
  if (!field->isVisible()) QTest::qFail("a hidden field cannot be left", __FILE__, __LINE__);
  if (!field->hasFocus()) {
    field->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
  }
  QTest::keyClick(field, Qt::Key_Tab);
  QCoreApplication::processEvents();
}

void ShowInputTab() { Main<QTabWidget>("PageControl1")->setCurrentWidget(Main<QWidget>("InputTabSheet")); }

bool ActivateInputTab() {
  RainForm->activateWindow();
  if (!QTest::qWaitForWindowActive(RainForm)) return false;
  ShowInputTab();
  return true;
}

void Type(int col, int row, const QString& text) {
  Main<TStringGrid>("StringGrid1")->EditorTextChanged(col, row, text);
  // The sheet's handler runs from the event loop.
  QCoreApplication::processEvents();
}

QString Example(const QString& name) { return QString::fromStdString(SourceDir()) + "/Data/" + name; }

void TTestPrompts::ShowMessage(const QString& text) {
  Messages << text;
  if (OnMessage) OnMessage(text);
}

// Decider overrides the queue. Each queued answer is used once, in order, and an empty queue
// answers Yes.
bool TTestPrompts::AskYesNo(const QString& text) {
  Questions << text;
  if (Decider) return Decider(text);
  if (Answers.empty()) return true;
  const bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

// The dialog is recorded before it is answered, so even dialogs answered by Chooser are logged.
QString TTestPrompts::ChooseFile(const TFileDialogSpec& dialog) {
  DialogsShown << dialog.Name;
  LastDialog = dialog;
  if (Chooser) return Chooser(dialog);
  if (Paths.empty()) {
    QTest::qFail(qPrintable("no answer queued for " + dialog.Name), __FILE__, __LINE__);
    return {};
  }
  const QString path = Paths.front();
  Paths.pop_front();
  return path;
}

namespace {

// The offscreen platform's notes about what it cannot do (raise a window,
// pass size hints to a window manager) are no findings.
QtMessageHandler TestLogHandler = nullptr;

void QuietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith("This plugin does not support")) return;
  if (TestLogHandler) TestLogHandler(type, context, message);
}

}  // namespace

TProgram::TProgram() : App(std::make_unique<TApplicationWindows>()) {
  // The static initializer installs the filter only once per process, however many programs are
  // made, and keeps the earlier handler for forwarding.
  static const bool quiet = (TestLogHandler = qInstallMessageHandler(QuietPlatformNotes), true);
  (void)quiet;
  App->Rain->SetPauseMs(1);
  App->Show();
  QCoreApplication::processEvents();
}

TProgram::~TProgram() = default;

// The path is queued before the action is triggered, because the action's file dialog takes it
// from the queue at once.
void OpenInput(TProgram& program, const QString& path) {
  program.Prompts.Paths = {path};
  Main<QAction>("InputOpenAction")->trigger();
}

QString Fixed(double value, int decimals) {
  return QString::fromStdString(FormatFixed(value, 0, decimals));
}
