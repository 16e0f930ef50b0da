#pragma once
// The language module: a resource-only library named for the user's language, found
// beside the program, that replaces every text, template, menu and icon together. It is
// data and never code: the program reads the file itself, and this class, the module's
// one owner, hands out each resource only once it has found it whole, copied it to
// aligned memory and checked that the program can use it. Whatever it does not hand out,
// the program takes from its own resources instead.
//
// Typical usage, at start-up on the user-interface thread:
//   std::unique_ptr<LanguageModule> module = LanguageModule::Read(path);
//   if (module) UseLanguageModule(module.get());  // until the owner lets it go
//   ...
//   if (const LanguageModule* current = CurrentLanguageModule()) current->TrayMenu(id);
//
// Threadsafety: the module only reads once constructed. The current module is set and
// cleared on the user-interface thread while no other thread looks texts up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "language/module_resources.h"

// A resource's bytes copied to four-byte aligned memory: the system finds the items of a
// template, and the structures inside an icon image, only where the checks found them
// when they start at such an address, and a module may place its resources anywhere.
// Empty when the module has no usable resource.
class AlignedResource {
 public:
  AlignedResource() = default;
  explicit AlignedResource(ResourceBytes bytes);

  const void* Data() const { return m_words.data(); }
  const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(Data()); }
  std::size_t Size() const { return m_size; }
  bool Empty() const { return m_size == 0; }

 private:
  std::vector<std::uint32_t> m_words;
  std::size_t m_size = 0;
};

class LanguageModule {
 public:
  // Takes the whole module file; see ModuleResources for a file that is not a module.
  explicit LanguageModule(std::vector<std::uint8_t> file);

  // The module at `path`; null when it is missing, cannot be read or is larger than any
  // language module would be.
  static std::unique_ptr<LanguageModule> Read(const std::string& path);

  // Dialog template `id` when it is whole and one the program can drive (see
  // ProgramCanDrive).
  AlignedResource DialogTemplate(std::uint16_t id) const;
  // Menu `id` when it is whole (see ReadMenuTemplate) and its first popup offers the
  // tray's Open, Start, About and Exit commands each once.
  AlignedResource TrayMenu(std::uint16_t id) const;
  // The image of icon group `id` nearest `width` pixels wide, when the group and that
  // image are whole (see PickIconImage and IconImageWhole).
  AlignedResource Icon(std::uint16_t id, int width) const;
  // Dialog-init data `id` when its walk reaches the end and it gives the same lists as
  // many entries each as the program's own data `own`: the program takes a list's
  // selection by its place, so an entry lost or added would select the wrong thing.
  ResourceBytes ListEntries(std::uint16_t id, ResourceBytes own) const;
  // Text `number` when its string block is whole and the entry is not empty.
  bool Text(std::uint32_t number, std::u16string& text) const;

 private:
  ModuleResources m_resources;
};

// The language module whose resources the program uses, texts included; null for the
// program's own. The owner sets it once read and clears it before letting it go.
const LanguageModule* CurrentLanguageModule();
void UseLanguageModule(const LanguageModule* module);
