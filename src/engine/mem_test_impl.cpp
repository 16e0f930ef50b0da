#include "engine/mem_test_impl.h"

#include <algorithm>
#include <new>

#include "platform/memory_node.h"
#include "platform/processor_topology.h"

namespace {

constexpr std::uint64_t kFillValue = 0x55;

}  // namespace

platform::PageKind IMemTestImpl::PagesFor(std::uint64_t) const {
  return platform::PageKind::Large;
}

HRESULT IMemTestImpl::AllocateBuffers() {
  const std::uint64_t words = m_memorySize / kBytesPerMirroredWord;
  const std::uint64_t bytes = words * sizeof(std::uint64_t);
  platform::PageKind kind = platform::PageKind::Large;
  switch (g_pageChoice.load(std::memory_order_relaxed)) {
    case PageChoice::Normal:
      kind = platform::PageKind::Normal;
      break;
    case PageChoice::Faster:
      kind = PagesFor(m_memorySize);
      break;
    case PageChoice::Large:
      break;
  }
  void* pages = nullptr;
  HRESULT result = platform::AllocatePages(bytes, false, kind, pages);
  if (Failed(result)) return result;
  m_bufferA = static_cast<std::uint64_t*>(pages);
  m_wordsA = words;

  result = platform::AllocatePages(bytes, m_highMemory, kind, pages);
  if (Failed(result)) return result;
  m_bufferB = static_cast<std::uint64_t*>(pages);
  m_wordsB = words;

  std::fill_n(m_bufferA, words, kFillValue);
  std::fill_n(m_bufferB, words, kFillValue);
  // Huge pages are made as the words are first touched: measured once all are.
  const platform::PageBacking a = platform::MeasurePages(m_bufferA, bytes);
  const platform::PageBacking b = platform::MeasurePages(m_bufferB, bytes);
  const std::uint64_t asked = kind == platform::PageKind::Large ? 2 * bytes : 0;
  m_pages = {asked, a.largeBytes + b.largeBytes, a.lockedBytes + b.lockedBytes};
  if (m_processor) {
    // Both buffers are as large: the share of both is the mean of theirs.
    const std::uint32_t node = m_processor->node;
    const double shareA = platform::ShareOnNode(m_bufferA, bytes, node);
    const double shareB = platform::ShareOnNode(m_bufferB, bytes, node);
    m_pages.nodeAsked = true;
    m_pages.node = node;
    m_pages.shareOnNode = shareA < 0 || shareB < 0 ? -1 : (shareA + shareB) / 2;
  }
  return S_OK;
}

HRESULT IMemTestImpl::Start(std::uint64_t memoryBytes, std::uint32_t delayMs, bool highMemory) {
  if (m_state.load(std::memory_order_relaxed) != MemTestState::Idle) return E_FAIL;
  m_memorySize = memoryBytes;
  m_highMemory = highMemory;
  g_cycleDelayMs.store(delayMs, std::memory_order_relaxed);
  // Marked before the thread exists, so that the thread's own marks are never overwritten.
  m_state.store(MemTestState::Starting, std::memory_order_relaxed);
  if (Failed(m_thread.Start(&WorkerThreadProc, this))) {
    m_state.store(MemTestState::Idle, std::memory_order_relaxed);
    return E_FAIL;
  }
  return S_OK;
}

void IMemTestImpl::Place(const ProcessorPlan& plan, std::uint32_t seat) {
  m_plan = &plan;
  m_seat = seat;
}

void IMemTestImpl::MoveTo(std::uint64_t step) {
  // Once a step: a processor the system refused is not asked for again every cycle.
  if (m_seated && step == m_step) return;
  m_seated = true;
  m_step = step;
  const LogicalProcessor* const processor = m_plan->At(m_seat, step);
  if (processor == nullptr || processor == m_processor) return;
  m_processor = platform::PinCurrentThread(processor->cpu) ? processor : nullptr;
  ++m_stays;
}

void IMemTestImpl::WorkerThreadProc(void* argument) {
  auto& worker = *static_cast<IMemTestImpl*>(argument);
  // On its own processor, and its memory asked for on that processor's node, before the
  // memory is allocated or touched. Later moves stay on the node, and the pages where
  // they are.
  if (worker.m_plan) worker.MoveTo(worker.m_plan->StepAt(ProcessorPlan::Clock::now()));
  if (worker.m_processor) platform::PreferMemoryNode(worker.m_processor->node);
  worker.m_previousCycleProcessor = worker.m_processor;
  HRESULT result;
  try {
    result = worker.Prepare();
  } catch (const std::bad_alloc&) {
    result = E_OUTOFMEMORY;
  }
  if (!Failed(result)) result = worker.AllocateBuffers();
  if (Failed(result)) {
    worker.m_failure.store(result, std::memory_order_relaxed);
    worker.m_state.store(MemTestState::Failed, std::memory_order_release);
    return;
  }
  if (!worker.m_stop.Requested()) {
    worker.m_state.store(MemTestState::Testing, std::memory_order_release);
    worker.RunCycles();
  }
  worker.m_state.store(MemTestState::Ended, std::memory_order_release);
}

void IMemTestImpl::RunCycles() {
  for (;;) {
    const std::uint64_t ended = m_cyclesEnded;
    RunCycle();
    if (m_plan && m_cyclesEnded != ended) m_plan->CountCycle(m_seat, m_processor);
    m_previousCycleProcessor = m_processor;
    // On to the next processor of the node once the plan has taken a step: the move
    // comes between cycles, and before the pause, so a cycle runs on one processor alone.
    // It comes before a test's hook, so that a stop the hook lets in finds the worker in
    // its next cycle, not still moving (a system call) between the two.
    if (m_plan) MoveTo(m_plan->StepAt(ProcessorPlan::Clock::now()));
    if (m_cycleHook) m_cycleHook(m_cycleHookContext, m_bufferA, m_bufferB, m_wordsA);
    // The pause is cut short by Release, so even the longest one never holds up a stop.
    const std::uint32_t delay = g_cycleDelayMs.load(std::memory_order_relaxed);
    if (delay != 0) m_stop.Pause(delay);
    if (m_stop.Requested()) return;
  }
}

void IMemTestImpl::RecordMismatch(std::uint64_t i, bool writtenHere) {
  volatile std::uint64_t* const a = m_bufferA;
  volatile std::uint64_t* const b = m_bufferB;
  const std::uint64_t first = a[i];
  const std::uint64_t second = b[i];
  QueueRecord({first, second, i, reinterpret_cast<std::uintptr_t>(a + i),
               reinterpret_cast<std::uintptr_t>(b + i)},
              writtenHere);
}

void IMemTestImpl::RecordMismatchAfterWrite(std::uint64_t i, std::uint64_t written) {
  volatile std::uint64_t* const a = m_bufferA;
  volatile std::uint64_t* const b = m_bufferB;
  const std::uint64_t first = a[i];
  const std::uint64_t second = b[i];
  MemTestBuffer suspect = MemTestBuffer::Unknown;
  if (first != written && second == written) suspect = MemTestBuffer::A;
  if (second != written && first == written) suspect = MemTestBuffer::B;
  QueueRecord({first, second, i, reinterpret_cast<std::uintptr_t>(a + i),
               reinterpret_cast<std::uintptr_t>(b + i), suspect},
              true);
}

const LogicalProcessor* IMemTestImpl::LastWriterOf(std::uint64_t) const {
  return m_previousCycleProcessor;
}

void IMemTestImpl::QueueRecord(MemTestError error, bool writtenHere) {
  if (m_processor) {
    error.located = true;
    error.processor = *m_processor;
  }
  if (const LogicalProcessor* writer = writtenHere ? m_processor : LastWriterOf(error.index)) {
    error.writtenLocated = true;
    error.writtenOn = *writer;
  }
  error.stay = m_stays;
  std::lock_guard lock(g_errorLock);
  // Without memory for the record it is lost, but counted, and its bits still mark
  // every later value.
  if (!m_errors.Push(error)) g_lostErrorRecords.fetch_add(1, std::memory_order_relaxed);
  g_failMask.fetch_or(error.first ^ error.second, std::memory_order_relaxed);
}

bool IMemTestImpl::GetNextError(MemTestError& error) {
  std::lock_guard lock(g_errorLock);
  return m_errors.Pop(error);
}

MemTestStatus IMemTestImpl::GetStatus() const {
  const MemTestState state = m_state.load(std::memory_order_acquire);
  MemTestStatus status{state, m_failure.load(std::memory_order_relaxed), {}};
  // Written before the worker went on to Testing, and never again.
  if (state == MemTestState::Testing || state == MemTestState::Ended) status.pages = m_pages;
  return status;
}

void IMemTestImpl::Release() {
  if (m_thread.Started()) {
    // A thread that failed never cycles; stopping it must not cut the other workers' cycles.
    if (m_state.load(std::memory_order_acquire) != MemTestState::Failed) {
      m_stop.Request();
      g_cycleIterations.store(0, std::memory_order_relaxed);
    }
    m_thread.Join();
  }
  delete this;
}

IMemTestImpl::~IMemTestImpl() {
  m_errors.Clear();
  m_generatorTable.clear();
  m_generatorTable.shrink_to_fit();
  if (m_random) m_random->Release();
  if (m_bufferB) platform::FreePages(m_bufferB, m_wordsB * sizeof(std::uint64_t));
  if (m_bufferA) platform::FreePages(m_bufferA, m_wordsA * sizeof(std::uint64_t));
}
