#include "diag/append_log.h"

#include <cstdarg>
#include <string>

#include "diag/format.h"
#include "platform/append_file.h"

namespace {

constexpr std::size_t kLineBuffer = 512;
constexpr std::size_t kMaxLine = kLineBuffer - 2;

// Formats and appends one line; `length` is the number of characters formatted.
bool AppendLine(const char* file, TextRef format, va_list arguments, std::size_t& length) {
  const std::string resolved = ResolveFormat(format);
  char line[kLineBuffer];
  // One character short of the buffer's end, so the text never exceeds its 510.
  length = FormatV(line, kMaxLine + 1, resolved.c_str(), arguments);

  // The same bytes whichever platform writes them: every line feed as CR LF.
  std::string bytes;
  bytes.reserve(length + 16);
  for (std::size_t i = 0; i < length; ++i) {
    if (line[i] == '\n') bytes += '\r';
    bytes += line[i];
  }
  return platform::AppendToFile(file ? file : kDiagnosticsLogName, bytes.data(), bytes.size());
}

}  // namespace

int AppendLog(const char* file, TextRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::size_t length = 0;
  AppendLine(file, format, arguments, length);
  va_end(arguments);
  return static_cast<int>(length);
}

bool AppendLogEntry(const char* file, TextRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::size_t length = 0;
  const bool written = AppendLine(file, format, arguments, length);
  va_end(arguments);
  return written;
}
