// Long work on a thread of its own while the window goes on: the window
// starts it, may ask it to stop, and hears its progress and its end as
// queued calls on its own thread. The job is the work's feedback.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "model/feedback.h"

class TBackgroundJob : public TFeedback {
public:
  using TWork = std::function<void(TFeedback&)>;
  using TReport = std::function<void(int done, int planned, const std::string& note)>;
  // Called on the working thread at every report, before the stop is looked
  // at: the tests hold the work with it.
  using THook = std::function<void(int done)>;

  // The thread is named name and is a child of owner, on whose thread the
  // reports and the end are told.
  TBackgroundJob(QObject* owner, QString name) : Owner(owner), Name(std::move(name)) {}
  ~TBackgroundJob() override;
  TBackgroundJob(const TBackgroundJob&) = delete;
  TBackgroundJob& operator=(const TBackgroundJob&) = delete;

  // Starts work unless a job runs (false then). report hears the progress
  // at most every 50 ms while the job runs; ended is called once the work
  // has returned or was cancelled and the thread is gone.
  bool Start(TWork work, TReport report, std::function<void()> ended, THook hook = {});
  bool Running() const { return Thread != nullptr; }
  // The work ends at its next report.
  void RequestStop() { StopRequested = true; }
  // Asks the work to stop and waits until it has (the end is still told).
  void StopAndWait();
  // Whether the last work ended because it was stopped.
  bool WasStopped() const { return Stopped; }

  bool Cancelled() const override { return StopRequested; }
  void Progress(int done, int planned, std::string_view note) override;

private:
  void Ended();

  QObject* Owner;
  QString Name;
  QThread* Thread = nullptr;
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> Stopped{false};
  TReport Report;
  THook Hook;
  std::function<void()> OnEnd;
  std::chrono::steady_clock::time_point Last;
};
