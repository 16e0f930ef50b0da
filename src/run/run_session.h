#pragma once
// One test run, as both front ends run it: the panel's controller and the console
// companion. It creates and owns the workers, notices workers that failed, drains and
// counts their error records, checks the limits and writes the test log's entries.
// What a front end shows of the run, and when it calls what, is its own.
//
// Threadsafety: every member is called on the front end's one controlling thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/mem_test.h"
#include "platform/local_time.h"
#include "run/run_figures.h"
#include "run/run_log.h"
#include "topology/placement.h"

// Why a run ends; the reason travels with the end of a run the panel posts to itself.
enum StopReason : std::uint16_t {
  STOP_BY_USER = 1,
  STOP_ERRORS_LIMIT = 2,
  STOP_TIME_LIMIT = 3,
  STOP_NO_TEST_MEMORY = 4,  // every worker failed to get its memory
};

// The string-table number of a stop reason's text.
std::uint32_t ReasonString(std::uint16_t reason);

// How often `memToTestMb` has been gone through, x 10, after `cycles` cycles of
// `cycleIterations` iterations each.
double CheckedPercent(std::int32_t cycles, std::uint32_t cycleIterations,
                      std::uint32_t memToTestMb);

class RunSession {
 public:
  using WorkerFactory = std::function<HRESULT(std::int32_t method, IMemTest*& out)>;
  using LocalClock = std::function<platform::LocalTime()>;
  // Forces the log's entries onto stable storage; FlushLog of the test log.
  using LogFlush = std::function<void(const std::string& logPath, bool newFile)>;

  // Workers are made by `createWorker`; every log entry takes its time from `localTime`,
  // and each batch of entries is flushed by `flushLog` before anything announces it.
  RunSession(WorkerFactory createWorker, LocalClock localTime, LogFlush flushLog = FlushLog);
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;
  ~RunSession() { ReleaseWorkers(); }

  // The processors the runs place their workers on: `cpus` of `topology`, all allowed
  // ones when empty. Without it, each run reads the system's topology and takes all.
  void ChooseProcessors(ProcessorTopology topology, std::vector<std::uint32_t> cpus);

  // Resets the counters and g_cycleCount, and starts `threads` workers of `method` on an
  // equal share of `amountMb` each, seated on the processors (see topology/placement.h),
  // on large pages where they run faster when `largePages`, else on small pages only. The
  // log is written to `logPath`; empty is no log. Returns the number of workers started.
  std::uint32_t StartWorkers(std::int32_t method, std::uint32_t threads, std::uint32_t amountMb,
                             std::uint32_t delayMs, bool highMemory, bool largePages,
                             std::string logPath);
  // The start entry, and the warning entry when fewer workers started than were asked for.
  void LogStart(const TestLogStart& start);

  // Writes a warning entry whenever the number of failed workers has changed. True when
  // it has, and no worker is left testing: the run must stop for want of test memory.
  bool CheckFailedWorkers();
  // Moves every queued record out of the workers, last worker first: each is counted,
  // logged as error number errorsFound() and given its worker's number (from 0, in the
  // order started). Once the log is flushed, each is handed with its error number to
  // `onError`, in that order, to be announced: one flush for the whole batch, however many
  // records it holds. `memToTestMb` is the amount the checked percentage of each entry
  // refers to.
  using OnError = std::function<void(std::uint32_t number, const MemTestError&)>;
  void DrainErrors(std::uint32_t memToTestMb, const OnError& onError);
  // The reason a limit gives to stop, or 0. `errorsLimit` 0 is none; so is `limitSeconds` 0.
  std::uint16_t LimitReached(std::uint32_t errorsLimit, std::int64_t limitSeconds,
                             std::int64_t elapsedSeconds) const;

  // The run's figures now, the checked share of `memToTestMb`. After ReleaseWorkers the
  // share is still that of the run's cycles, and no pages are left.
  RunFigures Figures(std::uint32_t memToTestMb) const;
  // How the buffers of each worker are backed, in the order started: none for one that
  // has not filled them.
  std::vector<MemTestPages> WorkerPages() const;

  // Stops and frees the workers, last to first. Records still queued are lost.
  void ReleaseWorkers();
  // The finish entry, with the reason's text.
  void LogFinish(const std::string& reasonText);

  std::uint32_t threadsAsked() const { return m_threadsAsked; }
  std::uint32_t workersStarted() const { return static_cast<std::uint32_t>(m_workers.size()); }
  // The workers started less those CheckFailedWorkers last found failed.
  std::uint32_t workersTesting() const { return workersStarted() - m_workersFailed; }
  std::uint32_t errorsFound() const { return m_errorsFound; }
  const std::string& logPath() const { return m_logPath; }
  // Where this run's workers run and ran; null before the first run.
  const ProcessorPlan* plan() const { return m_plan.get(); }
  // Whether an entry of this run's log could not be written whole.
  bool logIncomplete() const { return m_logIncomplete; }

 private:
  struct ReleaseWorker {
    void operator()(IMemTest* worker) const { worker->Release(); }
  };
  using Worker = std::unique_ptr<IMemTest, ReleaseWorker>;

  // After the entries written since the last flush.
  void FlushLogEntries();
  void Logged(bool written) { m_logIncomplete = m_logIncomplete || !written; }

  const WorkerFactory m_createWorker;
  const LocalClock m_localTime;
  const LogFlush m_flushLog;
  std::string m_logPath;
  bool m_logFlushed = false;  // once in this run: the file's name is on the disk too
  bool m_logIncomplete = false;
  // The records of the drain under way, kept until the log holding them is flushed.
  std::vector<MemTestError> m_drained;
  std::uint32_t m_threadsAsked = 0;
  std::uint32_t m_workersFailed = 0;
  std::uint32_t m_errorsFound = 0;
  // The iterations per cycle of the workers last released, which zeroes the shared count.
  std::uint32_t m_releasedCycleIterations = 0;
  bool m_processorsChosen = false;
  ProcessorTopology m_topology;
  std::vector<std::uint32_t> m_cpus;
  std::unique_ptr<ProcessorPlan> m_plan;  // outlives the workers seated on it
  std::vector<Worker> m_workers;
};
