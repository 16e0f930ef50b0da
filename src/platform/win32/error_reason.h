#pragma once
// The system's reason for a failed call, as messages quote it.
//
// Threadsafety: any thread.

#include <windows.h>

#include <string>

#include "platform/system_message.h"

namespace platform {

// The system's text for `error`, without the line end: "Access is denied.".
inline std::string ErrorReason(DWORD error) {
  std::string text;
  if (!SystemMessageText(error, text)) return "error " + std::to_string(error);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace platform
