#pragma once
// The test run controller: turns the panel's settings into a running memory test,
// supervises it from the panel's idle processing (the status tick), and ends it on the
// user's request or at a limit. Start and stop each run in two halves joined by a command
// the panel posts to itself, so the panel can repaint its "initializing" or "stopping"
// caption before the slow half runs.
//
// Typical use by the panel, all on the user-interface thread:
//   Start/Stop clicked     -> OnStartStop()
//   PostBeginTest's post   -> BeginTest()
//   PostEndTest(r)'s post  -> EndTest(r)
//   idle                   -> OnIdle()
//   WM_SHOWWINDOW          -> OnShowWindow(shown)
//   Exit                   -> EndRunForExit(), before the panel goes

#include <cstdint>
#include <memory>
#include <string>

#include "engine/mem_test.h"
#include "record/run_recorder.h"
#include "run/run_panel.h"
#include "run/run_params.h"
#include "run/run_session.h"
#include "run/run_system.h"

class CTestRunController {
 public:
  using WorkerFactory = RunSession::WorkerFactory;

  // The run is shown on `panel`; `system` gives its clocks, priority and memory figure.
  // `title` is the program's title; logs of logged runs go to `logFolder`. Workers are
  // made by `createWorker`; the log's entries are flushed by `flushLog`.
  CTestRunController(IRunPanel& panel, IRunSystem& system, std::string title, std::string logFolder,
                     WorkerFactory createWorker = CreateMemTest,
                     RunSession::LogFlush flushLog = FlushLog);
  CTestRunController(const CTestRunController&) = delete;
  CTestRunController& operator=(const CTestRunController&) = delete;
  ~CTestRunController();

  int OnStartStop();
  // Reads and checks the panel; on success shows "initializing" and posts the begin.
  bool StartTest();
  int BeginTest();
  // Asks for the end of a running run: shows "stopping" and posts the end. False, and
  // nothing done, when no run is running or its stop has already been asked for.
  bool StopTest(std::uint16_t reason);
  // Ends the run whose stop was asked for; a repeated end finds none and is ignored.
  int EndTest(std::uint16_t reason);
  // Ends a run at once, for the panel's exit: the workers are released, the priority is
  // back to normal and the log has its finish entry before the panel goes.
  void EndRunForExit();

  // The status tick: the panel's idle handler. Always true, after a 100 ms sleep.
  bool OnIdle();
  void OnShowWindow(bool shown) { m_panelShown = shown; }

  // Read by StartTest; the panel fills its controls from them at start-up.
  TestParams params;
  // From the settings file: flash with every alarm; the pause after each cycle; large
  // pages where the method runs faster on them (see RunSession::StartWorkers).
  bool flashOnError = false;
  std::uint32_t cycleDelayMs = 0;
  bool largePages = true;
  // Whether the "Work theads:" list is enabled; while it is not, every run has one worker.
  bool allowThreadChoice = true;

  bool running() const { return m_phase == Phase::Running || m_phase == Phase::Stopping; }
  std::uint32_t errorsFound() const { return m_run.errorsFound(); }
  const std::string& logPath() const { return m_run.logPath(); }
  // Whether a run has begun since the program started: only then is there a record.
  bool hasRecord() const { return m_recorder != nullptr; }
  // The page the record of a logged run is kept in, beside its log; empty for a run
  // without a log.
  const std::string& pagePath() const { return m_pagePath; }
  // The page of the record of the run going on, or of the last one; empty before the first.
  std::string Page() const;

 private:
  enum class Phase { Idle, Initializing, Running, Stopping };

  bool RejectField(PanelControl control);
  void RequestEnd(std::uint16_t reason);
  void IdleTick(std::uint64_t now);
  void RunningTick(std::uint64_t now);
  // The run's record from its start: its settings, and with a log its files beside it.
  void StartRecord(const platform::LocalTime& startTime);
  void SetTooltipText(const std::string& text);
  void ShowBalloon(const std::string& text, BalloonIcon icon);
  std::string Text(std::uint32_t number) const;

  IRunPanel& m_panel;
  IRunSystem& m_system;
  const std::string m_logFolder;
  RunSession m_run;
  std::unique_ptr<RunRecorder> m_recorder;  // from the first run on
  std::string m_pagePath;

  Phase m_phase = Phase::Idle;
  std::uint16_t m_pendingReason = 0;
  std::int64_t m_startTime = 0;
  std::int64_t m_elapsedSeconds = 0;
  std::int64_t m_limitSeconds = 0;
  const std::string m_title;
  bool m_panelShown = false;
};
