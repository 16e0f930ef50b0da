#include "run/run_session.h"

#include "diag/format.h"
#include "engine/engine_state.h"
#include "platform/processor_topology.h"
#include "resources/string_ids.h"

std::uint32_t ReasonString(std::uint16_t reason) {
  using namespace string_id;
  switch (reason) {
    case STOP_BY_USER:
      return kByUser;
    case STOP_ERRORS_LIMIT:
      return kErrorsLimit;
    case STOP_TIME_LIMIT:
      return kTimeLimit;
    case STOP_NO_TEST_MEMORY:
      return kNoTestMemory;
    default:
      return kUnknownReason;
  }
}

double CheckedPercent(std::int32_t cycles, std::uint32_t cycleIterations,
                      std::uint32_t memToTestMb) {
  const double bytesChecked = static_cast<double>(static_cast<std::uint32_t>(cycles)) *
                              cycleIterations * kBytesPerMirroredWord * 10;
  return bytesChecked / static_cast<double>(std::uint64_t{memToTestMb} << 20);
}

RunSession::RunSession(WorkerFactory createWorker, LocalClock localTime, LogFlush flushLog)
    : m_createWorker(std::move(createWorker)),
      m_localTime(std::move(localTime)),
      m_flushLog(std::move(flushLog)) {}

void RunSession::FlushLogEntries() {
  m_flushLog(m_logPath, !m_logFlushed);
  m_logFlushed = true;
}

void RunSession::ChooseProcessors(ProcessorTopology topology, std::vector<std::uint32_t> cpus) {
  m_topology = std::move(topology);
  m_cpus = std::move(cpus);
  m_processorsChosen = true;
}

std::uint32_t RunSession::StartWorkers(std::int32_t method, std::uint32_t threads,
                                       std::uint32_t amountMb, std::uint32_t delayMs,
                                       bool highMemory, bool largePages, std::string logPath) {
  m_logPath = std::move(logPath);
  m_logFlushed = false;
  m_logIncomplete = false;
  m_threadsAsked = threads;
  m_errorsFound = 0;
  m_workersFailed = 0;
  g_cycleCount = 0;
  g_pageChoice = largePages ? PageChoice::Faster : PageChoice::Normal;

  ReleaseWorkers();
  if (!m_processorsChosen) m_topology = platform::ReadProcessorTopology();
  m_plan = std::make_unique<ProcessorPlan>(PlacementOrder(m_topology, m_cpus), threads);
  const std::uint64_t share = (std::uint64_t{amountMb} << 20) / threads;
  for (std::uint32_t i = 0; i < threads; ++i) {
    IMemTest* created = nullptr;
    if (Failed(m_createWorker(method, created))) continue;
    Worker worker(created);
    worker->Place(*m_plan, static_cast<std::uint32_t>(m_workers.size()));
    if (Failed(worker->Start(share, delayMs, highMemory))) continue;
    m_workers.push_back(std::move(worker));
  }
  return workersStarted();
}

void RunSession::LogStart(const TestLogStart& start) {
  if (m_logPath.empty()) return;
  Logged(WriteStartEntry(m_logPath, m_localTime(), start));
  if (workersStarted() < m_threadsAsked) {
    Logged(WriteWarningEntry(m_logPath, workersStarted(), m_threadsAsked));
  }
  FlushLogEntries();
}

bool RunSession::CheckFailedWorkers() {
  std::uint32_t failed = 0;
  for (const Worker& worker : m_workers) {
    failed += worker->GetStatus().state == MemTestState::Failed;
  }
  if (failed == m_workersFailed) return false;
  m_workersFailed = failed;
  if (!m_logPath.empty()) {
    Logged(WriteWarningEntry(m_logPath, workersTesting(), m_threadsAsked));
    FlushLogEntries();
  }
  return workersTesting() == 0;
}

void RunSession::DrainErrors(std::uint32_t memToTestMb, const OnError& onError) {
  m_drained.clear();
  for (auto worker = m_workers.rbegin(); worker != m_workers.rend(); ++worker) {
    const auto number = static_cast<std::uint32_t>(m_workers.rend() - worker - 1);
    MemTestError error;
    while ((*worker)->GetNextError(error)) {
      error.worker = number;
      ++m_errorsFound;
      if (!m_logPath.empty()) {
        Logged(WriteErrorEntry(m_logPath, static_cast<std::int32_t>(m_errorsFound), g_cycleCount,
                               CheckedPercent(g_cycleCount, g_cycleIterations, memToTestMb), error,
                               m_localTime()));
      }
      m_drained.push_back(error);
    }
  }
  if (m_drained.empty()) return;
  // What the user is told of must be found in the log after a crash of the whole system.
  if (!m_logPath.empty()) FlushLogEntries();
  std::uint32_t number = m_errorsFound - static_cast<std::uint32_t>(m_drained.size());
  for (const MemTestError& error : m_drained) onError(++number, error);
}

std::uint16_t RunSession::LimitReached(std::uint32_t errorsLimit, std::int64_t limitSeconds,
                                       std::int64_t elapsedSeconds) const {
  if (errorsLimit != 0 && m_errorsFound >= errorsLimit) return STOP_ERRORS_LIMIT;
  if (limitSeconds != 0 && elapsedSeconds >= limitSeconds) return STOP_TIME_LIMIT;
  return 0;
}

RunFigures RunSession::Figures(std::uint32_t memToTestMb) const {
  RunFigures figures;
  figures.cycles = g_cycleCount;
  const std::uint32_t cycleIterations =
      m_workers.empty() ? m_releasedCycleIterations : g_cycleIterations.load();
  figures.checkedPercent = CheckedPercent(figures.cycles, cycleIterations, memToTestMb);
  figures.errors = m_errorsFound;
  figures.failMask = g_failMask;
  figures.lostRecords = g_lostErrorRecords;
  for (const Worker& worker : m_workers) {
    const MemTestPages pages = worker->GetStatus().pages;
    figures.pages.askedLargeBytes += pages.askedLargeBytes;
    figures.pages.largeBytes += pages.largeBytes;
    figures.pages.lockedBytes += pages.lockedBytes;
  }
  return figures;
}

std::vector<MemTestPages> RunSession::WorkerPages() const {
  std::vector<MemTestPages> pages;
  for (const Worker& worker : m_workers) pages.push_back(worker->GetStatus().pages);
  return pages;
}

void RunSession::ReleaseWorkers() {
  if (!m_workers.empty()) m_releasedCycleIterations = g_cycleIterations;
  while (!m_workers.empty()) m_workers.pop_back();
  m_workers.shrink_to_fit();
}

void RunSession::LogFinish(const std::string& reasonText) {
  if (m_logPath.empty()) return;
  Logged(WriteFinishEntry(m_logPath, m_localTime(), reasonText));
  FlushLogEntries();
}
