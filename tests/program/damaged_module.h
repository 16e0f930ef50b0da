#pragma once
// Damaged language modules, made from the English module beside a program copy: its
// resources rewritten as a careless module would have them (AddRussianModule), or its
// file changed below them (DamagedFile), for the program to survive.
//
// Threadsafety: the test's own thread only.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "program_copy.h"

namespace program_driver {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kAboutTemplate = 100;
inline constexpr int kPanelTemplate = 101;
inline constexpr int kTrayMenu = 130;
inline constexpr int kDialogInit = 240;

struct Resource {
  LPCSTR type;
  int id;
  Bytes bytes;
};

// Resource `id` of `type` of the English module beside `program`.
Bytes EnglishResource(const ProgramCopy& program, LPCSTR type, int id);

// kt1049.dll beside the program: the English module with `rewritten` in place of its own.
void AddRussianModule(const ProgramCopy& program, const std::vector<Resource>& rewritten);

// The English texts, by number.
extern const std::map<std::uint32_t, std::string_view> kEnglish;

// Appends `text` to a string block as an entry that says it is `length` units long.
void PutText(Bytes& block, std::string_view text, std::uint16_t length);

// The English string block that holds string `number`, with `changed` texts in place of
// their English ones.
Resource StringBlock(std::uint32_t number,
                     const std::map<std::uint32_t, std::string_view>& changed);

// `bytes` with the first `from` in them replaced by `to`.
Bytes Replaced(const Bytes& bytes, const Bytes& from, const Bytes& to);

// UTF-16 as templates hold their texts.
Bytes Units(std::u16string_view text);

// Little-endian 16-bit words, as templates and menus hold them.
Bytes Words(std::initializer_list<std::uint16_t> words);

// `part`, `times` over.
Bytes Repeated(const Bytes& part, std::size_t times);

// A plain menu: its header, then `items` already laid out.
Resource Menu(const Bytes& items);

// A whole file's bytes, and a file written anew with `bytes`.
Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// The English module's file, with the file offsets of its resources' data entries (found
// by the system, mapping it as a plain file) and of its resource section's header.
struct EnglishFile {
  explicit EnglishFile(const ProgramCopy& program) : path(program.File("kt1033.dll")) {
    bytes = ReadBytes(path);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes.data() + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
      if (std::strcmp(reinterpret_cast<const char*>(section->Name), ".rsrc") == 0) {
        resourceSection = reinterpret_cast<const std::uint8_t*>(section) - bytes.data();
      }
    }
  }
  std::size_t DataEntry(LPCSTR type, int id) const {
    HMODULE flat = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const auto* base = reinterpret_cast<const std::uint8_t*>(
        reinterpret_cast<std::uintptr_t>(flat) & ~std::uintptr_t{3});
    const auto* entry =
        reinterpret_cast<const std::uint8_t*>(FindResourceA(flat, MAKEINTRESOURCEA(id), type));
    FreeLibrary(flat);
    EXPECT_NE(entry, nullptr) << "no resource " << id;
    return entry - base;
  }
  IMAGE_SECTION_HEADER Section(const Bytes& file) const {
    IMAGE_SECTION_HEADER header;
    std::memcpy(&header, file.data() + resourceSection, sizeof header);
    return header;
  }

  std::string path;
  Bytes bytes;
  std::size_t resourceSection = 0;
};

void Put32(Bytes& file, std::size_t at, std::uint32_t value);

// Damaged module files: each is the English module's file, changed; `missing` names the
// resource the reader must treat as missing, when there is one.
struct DamagedFile {
  std::function<Bytes(const EnglishFile&)> make;
  LPCSTR missingType = nullptr;
  int missingId = 0;
};

// The English file with 32-bit field `field` of the data entry of resource `id` of `type`
// set to `value`; that resource is missing.
DamagedFile WildEntry(LPCSTR type, int id, std::size_t field, std::uint32_t value);

// The English module with `resources` in place of its own, made beside `english`.
DamagedFile RewrittenFile(const ProgramCopy& english, std::vector<Resource> resources);

// `count` bits flipped in the resource section, chosen by `seed`: in all of it, or only
// in its directory, which the linker lays out before any resource's data, ending with
// the data entry of the last resource of the highest type (the dialog-init data).
DamagedFile Flipped(std::uint64_t seed, int count, bool directoryOnly);

}  // namespace program_driver
