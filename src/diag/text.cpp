#include "diag/text.h"

#include "diag/format.h"
#include "platform/resource_text.h"

std::string ResolveText(TextRef text) {
  if (text == nullptr) return {};
  if (!IsTextId(text)) return text;
  std::string loaded;
  platform::LoadResourceText(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text)),
                             loaded);
  return loaded;
}

std::string ResolveFormat(TextRef format) {
  if (format == nullptr || !IsTextId(format)) return ResolveText(format);
  const auto number = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(format));
  std::string text;
  std::string own;
  platform::LoadResourceText(number, text);
  platform::LoadOwnResourceText(number, own);
  return SameConversions(text, own) ? text : own;
}
