#include "damaged_module.h"

#include <algorithm>
#include <fstream>
#include <random>

#include "support/temp_folder.h"

namespace program_driver {

namespace {

constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

}  // namespace

Bytes EnglishResource(const ProgramCopy& program, LPCSTR type, int id) {
  HMODULE english = LoadLibraryExA(program.File("kt1033.dll").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  HRSRC found = FindResourceA(english, MAKEINTRESOURCEA(id), type);
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(english, found)));
  Bytes bytes(data, data + SizeofResource(english, found));
  FreeLibrary(english);
  return bytes;
}

// kt1049.dll beside the program: the English module with `rewritten` in place of its own.
void AddRussianModule(const ProgramCopy& program, const std::vector<Resource>& rewritten) {
  const std::string path = program.File("kt1049.dll");
  ASSERT_TRUE(CopyFileA(program.File("kt1033.dll").c_str(), path.c_str(), FALSE));
  HANDLE update = BeginUpdateResourceA(path.c_str(), FALSE);
  ASSERT_TRUE(update);
  for (const Resource& resource : rewritten) {
    ASSERT_TRUE(UpdateResourceA(update, resource.type, MAKEINTRESOURCEA(resource.id), kEnglishUs,
                                const_cast<std::uint8_t*>(resource.bytes.data()),
                                static_cast<DWORD>(resource.bytes.size())));
  }
  ASSERT_TRUE(EndUpdateResourceA(update, FALSE));
}

const std::map<std::uint32_t, std::string_view> kEnglish = {
#define STRING_ENTRY(name, number, text) {number, text},
#include "resources/strings.inc"
#undef STRING_ENTRY
};

void PutText(Bytes& block, std::string_view text, std::uint16_t length) {
  block.push_back(static_cast<std::uint8_t>(length));
  block.push_back(static_cast<std::uint8_t>(length >> 8));
  for (const char c : text) block.insert(block.end(), {static_cast<std::uint8_t>(c), 0});
}

// The English string block that holds string `number`, with `changed` texts in place of
// their English ones.
Resource StringBlock(std::uint32_t number,
                     const std::map<std::uint32_t, std::string_view>& changed) {
  Resource block{RT_STRING, static_cast<int>(number / 16 + 1), {}};
  for (std::uint32_t entry = number / 16 * 16; entry < number / 16 * 16 + 16; ++entry) {
    const auto text = changed.contains(entry) ? changed.find(entry) : kEnglish.find(entry);
    const std::string_view chosen = text == kEnglish.end() ? "" : text->second;
    PutText(block.bytes, chosen, static_cast<std::uint16_t>(chosen.size()));
  }
  return block;
}

// `bytes` with the first `from` in them replaced by `to`.
Bytes Replaced(const Bytes& bytes, const Bytes& from, const Bytes& to) {
  Bytes result = bytes;
  const auto at = std::search(result.begin(), result.end(), from.begin(), from.end());
  EXPECT_NE(at, result.end()) << "nothing to replace";
  if (at != result.end()) result.insert(result.erase(at, at + from.size()), to.begin(), to.end());
  return result;
}

Bytes Units(std::u16string_view text) {
  Bytes bytes;
  for (const char16_t unit : text) {
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(unit >> 8)});
  }
  return bytes;
}

Bytes Words(std::initializer_list<std::uint16_t> words) {
  Bytes bytes;
  for (const std::uint16_t word : words) {
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)});
  }
  return bytes;
}

Bytes Repeated(const Bytes& part, std::size_t times) {
  Bytes bytes;
  for (std::size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// A plain menu: its header, then `items` already laid out.
Resource Menu(const Bytes& items) {
  Bytes menu = Words({0, 0});
  menu.insert(menu.end(), items.begin(), items.end());
  return {RT_MENU, kTrayMenu, menu};
}

Bytes ReadBytes(const std::string& path) {
  const std::string text = test_support::ReadFile(path);
  return Bytes(text.begin(), text.end());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void Put32(Bytes& file, std::size_t at, std::uint32_t value) {
  std::memcpy(file.data() + at, &value, sizeof value);
}

namespace {

Bytes Rewritten(const ProgramCopy& program, const std::vector<Resource>& resources) {
  AddRussianModule(program, resources);
  return ReadBytes(program.File("kt1049.dll"));
}

}  // namespace

DamagedFile WildEntry(LPCSTR type, int id, std::size_t field, std::uint32_t value) {
  return DamagedFile{[=](const EnglishFile& f) {
                       Bytes bytes = f.bytes;
                       Put32(bytes, f.DataEntry(type, id) + field, value);
                       return bytes;
                     },
                     type, id};
}

DamagedFile RewrittenFile(const ProgramCopy& english, std::vector<Resource> resources) {
  return DamagedFile{
      [&english, resources](const EnglishFile&) { return Rewritten(english, resources); }};
}

DamagedFile Flipped(std::uint64_t seed, int count, bool directoryOnly) {
  return DamagedFile{[=](const EnglishFile& f) {
    Bytes bytes = f.bytes;
    const IMAGE_SECTION_HEADER section = f.Section(bytes);
    const std::size_t end = directoryOnly
                                ? f.DataEntry(MAKEINTRESOURCEA(kDialogInit), kPanelTemplate) + 16
                                : section.PointerToRawData + section.SizeOfRawData;
    std::mt19937_64 random(seed);
    for (int i = 0; i < count; ++i) {
      const std::size_t at = section.PointerToRawData + random() % (end - section.PointerToRawData);
      bytes[at] ^= static_cast<std::uint8_t>(1u << random() % 8);
    }
    return bytes;
  }};
}

}  // namespace program_driver
