#include "diag/text.h"

#include "diag/format.h"
#include "language/language_module.h"
#include "platform/resource_text.h"

namespace {

// The language module's text when it has one the program's character set can hold, else
// the program's own.
bool LoadText(std::uint32_t number, std::string& text) {
  std::u16string wide;
  if (const LanguageModule* module = CurrentLanguageModule();
      module && module->Text(number, wide) && platform::NarrowResourceText(wide, text)) {
    return true;
  }
  return platform::LoadOwnResourceText(number, text);
}

}  // namespace

std::string ResolveText(TextRef text) {
  if (text == nullptr) return {};
  if (!IsTextId(text)) return text;
  std::string loaded;
  LoadText(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text)), loaded);
  return loaded;
}

std::string ResolveFormat(TextRef format) {
  if (format == nullptr || !IsTextId(format)) return ResolveText(format);
  const auto number = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(format));
  std::string text;
  std::string own;
  LoadText(number, text);
  platform::LoadOwnResourceText(number, own);
  return SameConversions(text, own) ? text : own;
}
