#include <windows.h>
// windows.h first: winevt.h needs its types.
#include <winevt.h>

#include <cstdio>
#include <utility>

#include "platform/whea_log.h"

namespace platform {
namespace {

// wevtapi.dll, loaded at run time so that the program still starts where it is missing.
class EventLogApi {
 public:
  EventLogApi() : m_module(LoadLibraryW(L"wevtapi.dll")) {
    if (m_module == nullptr) return;
    Find(query, "EvtQuery");
    Find(next, "EvtNext");
    Find(render, "EvtRender");
    Find(close, "EvtClose");
  }
  EventLogApi(const EventLogApi&) = delete;
  EventLogApi& operator=(const EventLogApi&) = delete;
  ~EventLogApi() {
    if (m_module != nullptr) FreeLibrary(m_module);
  }

  bool Loaded() const { return query && next && render && close; }

  decltype(&EvtQuery) query = nullptr;
  decltype(&EvtNext) next = nullptr;
  decltype(&EvtRender) render = nullptr;
  decltype(&EvtClose) close = nullptr;

 private:
  template <typename Function>
  void Find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
  }

  const HMODULE m_module;
};

// An event log handle, closed with its owner.
class EventHandle {
 public:
  EventHandle(const EventLogApi& api, EVT_HANDLE handle) : m_api(api), m_handle(handle) {}
  EventHandle(const EventHandle&) = delete;
  EventHandle& operator=(const EventHandle&) = delete;
  ~EventHandle() {
    if (m_handle != nullptr) m_api.close(m_handle);
  }
  EVT_HANDLE get() const { return m_handle; }

 private:
  const EventLogApi& m_api;
  const EVT_HANDLE m_handle;
};

// The event rendered as XML, in UTF-8; empty when it cannot be rendered.
std::string RenderXml(const EventLogApi& api, EVT_HANDLE event) {
  DWORD used = 0, properties = 0;
  api.render(nullptr, event, EvtRenderEventXml, 0, nullptr, &used, &properties);
  std::wstring xml(used / sizeof(wchar_t) + 1, L'\0');
  if (!api.render(nullptr, event, EvtRenderEventXml,
                  static_cast<DWORD>(xml.size() * sizeof(wchar_t)), xml.data(), &used,
                  &properties)) {
    return {};
  }
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, xml.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(bytes > 0 ? bytes : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, xml.c_str(), -1, text.data(), bytes, nullptr, nullptr);
  return text.c_str();
}

// The present time as the event log writes TimeCreated: UTC, "2026-12-13T12:49:01.000Z".
std::wstring UtcNow() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  wchar_t text[32];
  std::swprintf(text, sizeof text / sizeof text[0], L"%04u-%02u-%02uT%02u:%02u:%02u.%03uZ",
                now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                now.wMilliseconds);
  return text;
}

class WheaLog final : public IWheaLog {
 public:
  explicit WheaLog(std::unique_ptr<EventLogApi> api) : m_api(std::move(api)), m_since(UtcNow()) {}

  bool Read(std::uint64_t afterRecord, std::vector<std::string>& events,
            std::uint32_t& error) override;

 private:
  const std::unique_ptr<EventLogApi> m_api;
  const std::wstring m_since;
};

bool WheaLog::Read(std::uint64_t afterRecord, std::vector<std::string>& events,
                   std::uint32_t& error) {
  const std::wstring query =
      L"*[System[Provider[@Name='Microsoft-Windows-WHEA-Logger'] and "
      L"TimeCreated[@SystemTime>='" +
      m_since + L"'] and EventRecordID>" + std::to_wstring(afterRecord) + L"]]";
  const EventHandle results(*m_api, m_api->query(nullptr, L"System", query.c_str(),
                                                 EvtQueryChannelPath | EvtQueryForwardDirection));
  if (results.get() == nullptr) {
    error = GetLastError();
    return false;
  }
  EVT_HANDLE found[16];
  DWORD count = 0;
  while (m_api->next(results.get(), 16, found, INFINITE, 0, &count)) {
    for (DWORD i = 0; i < count; ++i) {
      const EventHandle event(*m_api, found[i]);
      events.push_back(RenderXml(*m_api, event.get()));
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<IWheaLog> OpenWheaLog(std::string& note) {
  auto api = std::make_unique<EventLogApi>();
  if (!api->Loaded()) {
    note = "the event log's library wevtapi.dll could not be loaded";
    return nullptr;
  }
  return std::make_unique<WheaLog>(std::move(api));
}

}  // namespace platform
