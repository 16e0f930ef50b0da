#include "run/run_controller.h"

#include "diag/format.h"
#include "diag/text.h"
#include "resources/string_ids.h"
#include "run/run_log.h"

namespace {

using namespace string_id;

constexpr std::uint32_t kBalloonTimeoutMs = 10'000;
// What the notification area takes: longer texts leave the tip as it is, or show no balloon.
constexpr std::size_t kTooltipMax = 127;
constexpr std::size_t kBalloonTextMax = 255;
constexpr std::size_t kBalloonTitleMax = 63;

constexpr std::uint32_t kNormalPriorityClass = 0x20;
constexpr std::uint32_t kPriorityClasses[] = {kNormalPriorityClass, 0x8000, 0x80};

}  // namespace

CTestRunController::CTestRunController(IRunPanel& panel, IRunSystem& system, std::string title,
                                       std::string logFolder, WorkerFactory createWorker,
                                       RunSession::LogFlush flushLog)
    : m_panel(panel),
      m_system(system),
      m_logFolder(std::move(logFolder)),
      m_run(
          std::move(createWorker), [&system] { return system.LocalTime(); }, std::move(flushLog)),
      m_title(std::move(title)) {}

CTestRunController::~CTestRunController() = default;

void CTestRunController::StartRecord(const platform::LocalTime& startTime) {
  RunSettings settings;
  settings.program = "Sieveline";
  settings.version = SIEVELINE_VERSION;
  settings.memoryMb = params.memToTestMb;
  settings.methodIndex = params.methodIndex;
  settings.method = MethodName(params.methodIndex);
  settings.threads = 1u << params.threadsIndex;
  // A priority the program does not know runs at the normal class.
  settings.priority = PriorityName(params.priorityIndex < 3 ? params.priorityIndex : 0);
  settings.highMemory = params.highMemory;
  settings.delayMs = cycleDelayMs;
  settings.errorsLimit = params.errorsLimit;
  settings.timeLimitSeconds = std::uint64_t{params.hoursLimit} * 3600;
  if (params.logTesting) settings.logPath = LogFileName(m_logFolder, startTime, "log");
  m_recorder.reset();  // the last run's monitor goes before the next one's starts
  m_recorder = std::make_unique<RunRecorder>(
      std::move(settings), params.memAvailableMb, [this] { return m_system.LocalTime(); },
      [this](std::string& note) { return m_system.WatchHardwareErrors(note); },
      [this](std::string& note) { return m_system.OpenDimmTemperatures(note); });
  m_pagePath.clear();
  if (!params.logTesting) return;
  // Beside the log, with its stem: the files of one run are found together.
  m_recorder->KeepJson(LogFileName(m_logFolder, startTime, "json"), "JSON");
  m_pagePath = LogFileName(m_logFolder, startTime, "html");
  m_recorder->KeepPage(m_pagePath, "page");
  m_recorder->WriteFirst(RunRecorder::Clock::now());
}

std::string CTestRunController::Page() const {
  return m_recorder ? m_recorder->Page() : "";
}

std::string CTestRunController::Text(std::uint32_t number) const {
  return ResolveText(TextId(number));
}

void CTestRunController::SetTooltipText(const std::string& text) {
  if (text.size() <= kTooltipMax) m_panel.SetTrayTip(text);
}

void CTestRunController::ShowBalloon(const std::string& text, BalloonIcon icon) {
  if (text.size() <= kBalloonTextMax && m_title.size() <= kBalloonTitleMax) {
    m_panel.ShowBalloon(text, m_title, icon, kBalloonTimeoutMs);
  }
}

int CTestRunController::OnStartStop() {
  if (!running()) {
    StartTest();
  } else {
    StopTest(STOP_BY_USER);
  }
  return 0;
}

bool CTestRunController::RejectField(PanelControl control) {
  m_panel.Beep();
  m_panel.Focus(control);
  ShowBalloon(Text(kInvalidField), BalloonIcon::Error);
  return false;
}

bool CTestRunController::StartTest() {
  // Each value is kept as read, the invalid one included; the fields after it keep theirs.
  if (!m_panel.ReadNumber(PanelControl::MemAvailable, params.memAvailableMb)) {
    return RejectField(PanelControl::MemAvailable);
  }
  if (!m_panel.ReadNumber(PanelControl::MemTotal, params.memTotalMb))
    return RejectField(PanelControl::MemTotal);
  if (!m_panel.ReadNumber(PanelControl::MemToTest, params.memToTestMb) || params.memToTestMb < 16 ||
      params.memToTestMb > params.memAvailableMb) {
    return RejectField(PanelControl::MemToTest);
  }
  if (!m_panel.ReadNumber(PanelControl::ErrorsLimit, params.errorsLimit) ||
      params.errorsLimit > 100) {
    return RejectField(PanelControl::ErrorsLimit);
  }
  if (!m_panel.ReadNumber(PanelControl::HoursLimit, params.hoursLimit) || params.hoursLimit > 100) {
    return RejectField(PanelControl::HoursLimit);
  }
  // A language module may list more entries than the program knows: a method or a number
  // of work threads beyond them is as invalid as no selection. Any priority beyond them
  // runs at the normal class.
  const struct {
    PanelControl list;
    std::uint32_t& index;
    std::uint32_t known;
  } lists[] = {{PanelControl::MethodList, params.methodIndex, 2},
               {PanelControl::ThreadsList, params.threadsIndex, 3},
               {PanelControl::PriorityList, params.priorityIndex, UINT32_MAX}};
  for (const auto& [list, index, known] : lists) {
    // A disabled list of work threads means one, whatever it shows: a start-up exchange
    // that stopped at an earlier control leaves it without a selection, and the user
    // could not give it one.
    if (list == PanelControl::ThreadsList && !allowThreadChoice) {
      index = 0;
      continue;
    }
    const std::int32_t selection = m_panel.ReadSelection(list);
    index = static_cast<std::uint32_t>(selection);
    if (selection < 0 || index >= known) return RejectField(list);
  }
  params.logTesting = m_panel.ReadChecked(PanelControl::LogTesting);
  params.alarmOnError = m_panel.ReadChecked(PanelControl::AlarmOnError);
  params.highMemory = m_panel.ReadChecked(PanelControl::HighMemory);
  params.minimizeOnStart = m_panel.ReadChecked(PanelControl::MinimizeOnStart);
  params.hideWhenMinimized = m_panel.ReadChecked(PanelControl::HideWhenMinimized);

  const std::string caption = m_title + Text(kInitializing);
  m_panel.SetCaption(caption);
  SetTooltipText(caption);
  m_panel.EnableControl(PanelControl::StartStop, false);
  m_panel.EnableControl(PanelControl::Exit, false);
  m_phase = Phase::Initializing;
  m_panel.PostBeginTest();
  return true;
}

int CTestRunController::BeginTest() {
  if (m_phase != Phase::Initializing) return 0;
  StartRecord(m_system.LocalTime());
  std::string logPath = m_recorder->record().settings.logPath;
  const std::uint32_t threadsAsked = 1u << params.threadsIndex;
  // Asked for all the memory shown as available (or more): take what is available now.
  const std::uint32_t amountMb = params.memAvailableMb > params.memToTestMb
                                     ? params.memToTestMb
                                     : m_system.AvailableMemoryMb();
  if (m_run.StartWorkers(static_cast<std::int32_t>(params.methodIndex), threadsAsked, amountMb,
                         cycleDelayMs, params.highMemory, largePages, std::move(logPath)) == 0) {
    RequestEnd(STOP_BY_USER);
    return 0;
  }

  m_recorder->ReadProcessors(m_run);
  m_system.SetPriorityClass(params.priorityIndex < 3 ? kPriorityClasses[params.priorityIndex]
                                                     : kNormalPriorityClass);
  m_system.Sleep(10);
  if (params.logTesting) {
    const std::string priority = m_panel.ReadListEntry(
        PanelControl::PriorityList, static_cast<std::int32_t>(params.priorityIndex));
    m_run.LogStart({params.memToTestMb, params.memAvailableMb, params.methodIndex, priority,
                    threadsAsked, params.errorsLimit, params.hoursLimit});
  }
  if (params.minimizeOnStart) m_panel.PostMinimize();
  if (params.hoursLimit != 0) m_limitSeconds = std::int64_t{params.hoursLimit} * 3600;
  m_startTime = m_system.CalendarSeconds();
  m_phase = Phase::Running;
  m_panel.EnableCompactMemory(false);
  m_panel.SetControlText(PanelControl::StartStop, Text(kStop));
  m_panel.EnableControl(PanelControl::StartStop, true);
  return 0;
}

bool CTestRunController::StopTest(std::uint16_t reason) {
  // A second request of the same run (both limits in one tick, a limit while the user's
  // stop is pending) would end it twice.
  if (m_phase != Phase::Running) return false;
  RequestEnd(reason);
  return true;
}

void CTestRunController::RequestEnd(std::uint16_t reason) {
  const std::string caption = m_title + Text(kStopping);
  m_panel.SetCaption(caption);
  SetTooltipText(caption);
  m_panel.EnableControl(PanelControl::StartStop, false);
  m_phase = Phase::Stopping;
  m_pendingReason = reason;
  m_panel.PostEndTest(reason);
}

int CTestRunController::EndTest(std::uint16_t reason) {
  if (m_phase != Phase::Stopping) return 0;
  m_phase = Phase::Idle;
  m_recorder->ReadFigures(m_run, RunRecorder::Clock::now());
  m_run.ReleaseWorkers();
  m_system.SetPriorityClass(kNormalPriorityClass);
  m_system.Sleep(10);

  const std::string reasonText = Text(ReasonString(reason));
  m_run.LogFinish(reasonText);
  // The panel's thread does not wait for the system's late reports: it would freeze.
  m_recorder->Finish(reasonText, false, RunRecorder::Clock::now(), {});
  std::string json;
  m_recorder->WriteLast(RunRecorder::Clock::now(), json);
  m_panel.EnableCompactMemory(true);
  m_panel.SetControlText(PanelControl::StartStop, Text(kStart));
  m_panel.EnableControl(PanelControl::StartStop, true);
  m_panel.EnableControl(PanelControl::Exit, true);

  const std::string caption = Format(ResolveFormat(TextId(kCaption)).c_str(), m_title.c_str(),
                                     static_cast<int>(m_run.errorsFound()), "");
  m_panel.SetCaption(caption);
  SetTooltipText(caption);
  m_panel.SetTrayIcon(TrayIcon::Normal);

  // A run that tested nothing is always announced: the user may be watching a panel
  // that would otherwise look like an ordinary stop.
  if (!m_panel.IsVisible() || m_panel.IsMinimized() || reason == STOP_NO_TEST_MEMORY) {
    const RunFigures figures = m_run.Figures(params.memToTestMb);
    ShowBalloon(Format(ResolveFormat(TextId(kResult)).c_str(), reasonText.c_str(),
                       static_cast<int>(figures.errors), static_cast<int>(figures.cycles),
                       figures.checkedPercent),
                m_run.errorsFound() > 0 ? BalloonIcon::Error : BalloonIcon::Info);
  }
  return 0;
}

void CTestRunController::EndRunForExit() {
  if (m_phase == Phase::Running) StopTest(STOP_BY_USER);
  if (m_phase == Phase::Stopping) EndTest(m_pendingReason);
}
