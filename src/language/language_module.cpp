#include "language/language_module.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <utility>

#include "language/dialog_init_data.h"
#include "language/dialog_needs.h"
#include "language/dialog_template.h"
#include "language/icon_resource.h"
#include "language/menu_template.h"
#include "language/string_block.h"
#include "platform/paths.h"
#include "resources/resource_ids.h"

namespace {

// Language modules hold texts, a few templates and icons: some tens of kilobytes. A file
// far beyond that is not one, and is not read into memory.
constexpr std::streamoff kLargestModule = 16 << 20;

// What the tray menu's popup and the panel's commands work with.
constexpr std::uint32_t kTrayCommands[] = {ID_APP_OPEN, ID_START_STOP, ID_APP_ABOUT, ID_APP_EXIT};

const LanguageModule* g_current = nullptr;

}  // namespace

AlignedResource::AlignedResource(ResourceBytes bytes)
    : m_words((bytes.size() + 3) / 4), m_size(bytes.size()) {
  if (m_size != 0) std::memcpy(m_words.data(), bytes.data(), m_size);
}

LanguageModule::LanguageModule(std::vector<std::uint8_t> file) : m_resources(std::move(file)) {}

std::unique_ptr<LanguageModule> LanguageModule::Read(const std::string& path) {
  // The program's folder may have any name: the path is UTF-8, opened by its wide name.
  std::ifstream file(platform::FilePath(path), std::ios::binary | std::ios::ate);
  if (!file) return nullptr;
  const std::streamoff size = file.tellg();
  if (size <= 0 || size > kLargestModule) return nullptr;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
  return std::make_unique<LanguageModule>(std::move(bytes));
}

AlignedResource LanguageModule::DialogTemplate(std::uint16_t id) const {
  AlignedResource copy(m_resources.Find(resource_type::kDialog, id));
  if (copy.Empty()) return {};
  const std::optional<DialogLayout> layout = ReadDialogTemplate(copy.Bytes(), copy.Size());
  if (!layout || !ProgramCanDrive(id, *layout)) return {};
  return copy;
}

AlignedResource LanguageModule::TrayMenu(std::uint16_t id) const {
  AlignedResource copy(m_resources.Find(resource_type::kMenu, id));
  if (copy.Empty()) return {};
  const std::optional<std::vector<MenuItem>> menu = ReadMenuTemplate(copy.Bytes(), copy.Size());
  if (!menu || !FirstPopupOffers(*menu, kTrayCommands)) return {};
  return copy;
}

AlignedResource LanguageModule::Icon(std::uint16_t id, int width) const {
  const std::optional<std::uint16_t> image =
      PickIconImage(m_resources.Find(resource_type::kIconGroup, id), width);
  if (!image) return {};
  const ResourceBytes bytes = m_resources.Find(resource_type::kIcon, *image);
  if (!IconImageWhole(bytes)) return {};
  return AlignedResource(bytes);
}

ResourceBytes LanguageModule::ListEntries(std::uint16_t id, ResourceBytes own) const {
  const ResourceBytes bytes = m_resources.Find(resource_type::kDialogInit, id);
  const auto counts = CountListEntries(bytes);
  if (!counts || counts != CountListEntries(own)) return {};
  return bytes;
}

bool LanguageModule::Text(std::uint32_t number, std::u16string& text) const {
  // Read within the block's own size: the system's string loader trusts the lengths it
  // finds and reads past a short block.
  const ResourceBytes block = m_resources.Find(resource_type::kString, StringBlockId(number));
  return ReadStringBlockEntry(block, number % kStringsPerBlock, text) && !text.empty();
}

const LanguageModule* CurrentLanguageModule() {
  return g_current;
}

void UseLanguageModule(const LanguageModule* module) {
  g_current = module;
}
