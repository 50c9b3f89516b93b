#include "ui/backgroundjob.h"

namespace {

// Progress is shown at most this often.
constexpr auto ReportInterval = std::chrono::milliseconds(50);

}  // namespace

TBackgroundJob::~TBackgroundJob() {
  StopAndWait();
  delete Thread;
}

bool TBackgroundJob::Start(TWork work, TReport report, std::function<void()> ended, THook hook) {
  if (Thread) return false;
  StopRequested = false;
  Stopped = false;
  Report = std::move(report);
  OnEnd = std::move(ended);
  Hook = std::move(hook);
  Last = std::chrono::steady_clock::now() - ReportInterval;
  Thread = QThread::create([this, work = std::move(work)] {
    try {
      work(*this);
    } catch (const TWorkCancelled&) {
      Stopped = true;
    }
  });
  Thread->setObjectName(Name);
  Thread->setParent(Owner);
  QObject::connect(Thread, &QThread::finished, Owner, [this] { Ended(); }, Qt::QueuedConnection);
  Thread->start(QThread::LowPriority);
  return true;
}

void TBackgroundJob::StopAndWait() {
  if (!Thread) return;
  StopRequested = true;
  Thread->wait();
}

void TBackgroundJob::Progress(int done, int planned, std::string_view note) {
  if (Hook) Hook(done);
  if (StopRequested) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - Last < ReportInterval) return;
  Last = now;
  QMetaObject::invokeMethod(
      Owner,
      [this, done, planned, text = std::string(note)] {
        if (Thread && Report) Report(done, planned, text);
      },
      Qt::QueuedConnection);
}

void TBackgroundJob::Ended() {
  if (!Thread) return;
  Thread->wait();
  delete Thread;
  Thread = nullptr;
  if (OnEnd) OnEnd();
}
