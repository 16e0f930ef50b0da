// Language modules come from anywhere, so the program survives broken ones: each kt1049.dll
// here is the English module with resources rewritten as a damaged or careless one would
// have them, or the file itself damaged below its resources. The panel still appears and
// runs tests; formats the program fills in come from the module only when they take the
// program's arguments; no module lets two copies run. Also: the status keeps running
// behind an About box that nobody touches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string_view>
#include <vector>

#include "module/module_resources.h"
#include "panel.h"
#include "planted_fault.h"
#include "program_copy.h"
#include "program_process.h"
#include "user_language_key.h"
#include "wait_until.h"

namespace program_driver {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_view_literals;

constexpr DWORD kRussian = 1049;
constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr int kAboutTemplate = 100;
constexpr int kPanelTemplate = 101;
constexpr int kTrayMenu = 130;
constexpr int kDialogInit = 240;
constexpr int kBuildLine = 1024;
constexpr int kLink = 1019;
constexpr int kLogTesting = 1008;
constexpr WPARAM kAboutCommand = 0x4200;
const std::string kTime = R"(\d\d:\d\d:\d\d)";

struct Resource {
  LPCSTR type;
  int id;
  Bytes bytes;
};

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

// The English texts, by number.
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

// The English panel template as a window of the Button class, which the system makes but
// the program can neither show as its panel nor find again. Class and title ("kt") give
// way to "Button" and "k", 20 bytes fewer, so the items keep their four-byte boundaries.
// UTF-16 as templates hold their texts.
Bytes Units(std::u16string_view text) {
  Bytes bytes;
  for (const char16_t unit : text) {
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(unit >> 8)});
  }
  return bytes;
}

Bytes ButtonClassPanel(const Bytes& panel) {
  return Replaced(panel, Units(u"QV:WINDOW_CLASS\0kt\0"sv), Units(u"Button\0k\0"sv));
}

bool Running(const Panel& panel, const std::string& title) {
  const std::string caption = panel.Caption();
  return panel.Text(kStartStop) == "Stop" && caption.starts_with(title + ": 0 errors ") &&
         caption != title + ": 0 errors ";
}

std::string Log(const ProgramCopy& program) {
  std::string log;
  for (const std::string& file : program.LogFiles()) log += test_support::ReadFile(file);
  return log;
}

std::string Hex(std::uint64_t word) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIX64, word);
  return text;
}

// Read as the system reads them, a text running past its block shows the memory beyond it
// and faults on Start, a broken panel template ends the program before any window, and a
// whole one of the Button class leaves it running with none. List entries that leave a
// list empty keep Start from running, and one entry short they show one method and run
// another.
// With a stored method that has no list entry, the disabled work threads list is left
// without a selection, and must still let Start run.
TEST(BrokenLanguageModule, NeitherStopsThePanelFromRunningATest) {
  const ProgramCopy english;
  const Bytes panelTemplate = EnglishResource(english, RT_DIALOG, kPanelTemplate);
  Bytes garbage(panelTemplate.size());
  std::uint32_t state = 2024;
  for (std::uint8_t& byte : garbage) {
    state = state * 1103515245 + 12345;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  Bytes miscounted = panelTemplate;
  miscounted[16] = miscounted[17] = 0xFF;  // the extended template's item count
  // String 3003 says it runs for 0x7FFF characters; its block ends after "Sieveline".
  Resource runaway{RT_STRING, 3003 / 16 + 1, {}};
  for (std::uint32_t number = 2992; number < 3003; ++number) {
    const std::string_view text = kEnglish.contains(number) ? kEnglish.at(number) : "";
    PutText(runaway.bytes, text, static_cast<std::uint16_t>(text.size()));
  }
  PutText(runaway.bytes, "Sieveline", 0x7FFF);

  // The list entries of the English module without the method list's first: whole, and
  // one short.
  const Bytes lists = EnglishResource(english, MAKEINTRESOURCEA(kDialogInit), kPanelTemplate);
  const std::size_t firstRecord = 8 + std::strlen("random") + 1;

  const std::map<std::string, Resource> modules = {
      {"runaway string", runaway},
      {"list entries filling no list", {MAKEINTRESOURCEA(kDialogInit), kPanelTemplate, {0, 0}}},
      {"list entries one method short",
       {MAKEINTRESOURCEA(kDialogInit), kPanelTemplate,
        Bytes(lists.begin() + firstRecord, lists.end())}},
      {"garbage panel template", {RT_DIALOG, kPanelTemplate, garbage}},
      {"panel template cut to a third",
       {RT_DIALOG, kPanelTemplate,
        Bytes(panelTemplate.begin(), panelTemplate.begin() + panelTemplate.size() / 3)}},
      {"panel template of 0xFFFF items", {RT_DIALOG, kPanelTemplate, miscounted}},
      {"Button-class panel template", {RT_DIALOG, kPanelTemplate, ButtonClassPanel(panelTemplate)}},
  };
  const LanguageValueGuard language;
  SetLanguageValue(REG_DWORD, &kRussian, sizeof kRussian);
  for (const auto& [name, resource] : modules) {
    SCOPED_TRACE(name);
    const ProgramCopy program;
    ASSERT_NO_FATAL_FAILURE(AddRussianModule(program, {resource}));
    // "Work theads:" is disabled (no "threads" tweak) and method 2 has no entry.
    program.WriteSettings("[setup]\r\nmethod=2\r\n");
    const test_support::TempFolder elsewhere;
    const ProgramProcess process(program.Executable(), elsewhere.Path().string());
    const Panel panel(process.Id());
    ASSERT_TRUE(panel.Found()) << "no panel appeared";
    EXPECT_EQ(panel.Caption(), "Sieveline");
    // A stored method the panel has no entry for shows as the first, and the settings
    // after it as stored.
    EXPECT_EQ(panel.Text(kMethodList), "random");
    EXPECT_TRUE(panel.Checked(kLogTesting));
    EXPECT_FALSE(panel.Enabled(kThreadsList));

    panel.Type(kMemToTest, "16");
    panel.Click(kStartStop);
    ASSERT_TRUE(WaitUntil([&] { return Running(panel, "Sieveline"); })) << panel.Caption();
    panel.Click(kStartStop);
    EXPECT_TRUE(WaitUntil([&] { return panel.Caption() == "Sieveline: 0 errors "; }));
    panel.Click(kExit);
    DWORD exitCode = 0;
    ASSERT_TRUE(process.WaitForExit(exitCode)) << "Exit did not end the program";
    EXPECT_EQ(exitCode, 57665u);
    EXPECT_TRUE(std::regex_match(
        Log(program), std::regex("Started " + kTime +
                                 "\r\nmemory: 16 of \\d+ Mb, method: 0, priority: normal, work "
                                 "threads: 1, errstop: 0, hrsstop: 0\r\nFinished " +
                                 kTime + R"( \(reason: terminated by user\)\r\n)")))
        << Log(program);
  }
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

void Put32(Bytes& file, std::size_t at, std::uint32_t value) {
  std::memcpy(file.data() + at, &value, sizeof value);
}

Bytes Words(std::initializer_list<std::uint16_t> words) {
  Bytes bytes;
  for (const std::uint16_t word : words) {
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)});
  }
  return bytes;
}

// A plain menu: its header, then `items` already laid out.
Resource Menu(const Bytes& items) {
  Bytes menu = Words({0, 0});
  menu.insert(menu.end(), items.begin(), items.end());
  return {RT_MENU, kTrayMenu, menu};
}

Bytes Repeated(const Bytes& part, std::size_t times) {
  Bytes bytes;
  for (std::size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// Damaged module files: each is the English module's file, changed; `missing` names the
// resource the reader must treat as missing, when there is one.
struct DamagedFile {
  std::function<Bytes(const EnglishFile&)> make;
  LPCSTR missingType = nullptr;
  int missingId = 0;
};

Bytes Rewritten(const ProgramCopy& program, const std::vector<Resource>& resources) {
  AddRussianModule(program, resources);
  return ReadBytes(program.File("kt1049.dll"));
}

// Whatever a module file holds, the program reads no resource outside it, two copies never
// run, and the panel is shown, runs a test, shows About and exits as always.
TEST(BrokenLanguageModule, DamagedFilesNeitherCrashNorLetTwoCopiesRun) {
  const ProgramCopy english;
  const EnglishFile file(english);
  const auto wildEntry = [](LPCSTR type, int id, std::size_t field, std::uint32_t value) {
    return DamagedFile{[=](const EnglishFile& f) {
                         Bytes bytes = f.bytes;
                         Put32(bytes, f.DataEntry(type, id) + field, value);
                         return bytes;
                       },
                       type, id};
  };
  const auto rewritten = [&](std::vector<Resource> resources) {
    return DamagedFile{
        [&english, resources](const EnglishFile&) { return Rewritten(english, resources); }};
  };
  const Bytes endlessItems = Repeated(Bytes{0, 0, 0xC9, 0, 'x', 0, 0, 0}, 2000);
  const Bytes cutExtended = Words({1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0x81, 'T', 0});
  Bytes deepPopups = Repeated(Words({0x90, 'p', 0}), 20000);
  const Bytes innermost = Words({0x80, 1, 'x', 0});
  deepPopups.insert(deepPopups.end(), innermost.begin(), innermost.end());
  const std::string longName(65535, 'k');
  // The About box's OK button as the English template has it (style, rectangle, id), and
  // as one that also tells its dialog when it gains and loses the focus (BS_NOTIFY).
  const Bytes aboutTemplate = EnglishResource(english, RT_DIALOG, kAboutTemplate);
  const Bytes okButton = Words({0x0001, 0x5001, 163, 79, 50, 14, 1, 0});
  const Bytes notifyingOkButton = Words({0x4001, 0x5001, 163, 79, 50, 14, 1, 0});
  // `count` bits flipped in the resource section, chosen by `seed`: in all of it, or only
  // in its directory, which the linker lays out before any resource's data, ending with
  // the data entry of the last resource of the highest type (the dialog-init data).
  const auto flipped = [](std::uint64_t seed, int count, bool directoryOnly) {
    return DamagedFile{[=](const EnglishFile& f) {
      Bytes bytes = f.bytes;
      const IMAGE_SECTION_HEADER section = f.Section(bytes);
      const std::size_t end = directoryOnly
                                  ? f.DataEntry(MAKEINTRESOURCEA(kDialogInit), kPanelTemplate) + 16
                                  : section.PointerToRawData + section.SizeOfRawData;
      std::mt19937_64 random(seed);
      for (int i = 0; i < count; ++i) {
        const std::size_t at =
            section.PointerToRawData + random() % (end - section.PointerToRawData);
        bytes[at] ^= static_cast<std::uint8_t>(1u << random() % 8);
      }
      return bytes;
    }};
  };
  const std::map<std::string, DamagedFile> files = {
      {"panel template outside the file", wildEntry(RT_DIALOG, kPanelTemplate, 0, 0x7FFFFF00)},
      {"dialog-init data outside the file",
       wildEntry(MAKEINTRESOURCEA(kDialogInit), kPanelTemplate, 0, 0xFFFFFFF0)},
      {"string block 188 outside the file", wildEntry(RT_STRING, 188, 0, 0x40000000)},
      {"panel template of 256 MiB", wildEntry(RT_DIALOG, kPanelTemplate, 4, 256u << 20)},
      {"tray menu of 0 bytes", wildEntry(RT_MENU, kTrayMenu, 4, 0)},
      {"resource section shorter than its data", {[](const EnglishFile& f) {
         Bytes bytes = f.bytes;
         const IMAGE_SECTION_HEADER section = f.Section(bytes);
         Put32(bytes, f.resourceSection + offsetof(IMAGE_SECTION_HEADER, SizeOfRawData),
               section.SizeOfRawData / 2);
         bytes.resize(section.PointerToRawData + section.SizeOfRawData / 2);
         return bytes;
       }}},
      {"menu whose items never end", rewritten({Menu(endlessItems)})},
      {"extended menu cut short", rewritten({{RT_MENU, kTrayMenu, cutExtended}})},
      {"popups nested 20000 deep", rewritten({Menu(deepPopups)})},
      {"menu without the program's commands",
       rewritten({Menu(Words({0x90, 'T', 0, 0x80, 1, 'x', 0}))})},
      {"instance name beginning with a NUL",
       rewritten({StringBlock(128, {{128, std::string_view("\0kt", 3)}})})},
      {"instance name with a backslash", rewritten({StringBlock(128, {{128, "Local\\k\\t"}})})},
      {"instance name of 65535 characters", rewritten({StringBlock(128, {{128, longName}})})},
      // A class no window has: the system gives up making the box, and the program shows
      // its own.
      {"About box with a label of an unknown class",
       rewritten({{RT_DIALOG, kAboutTemplate,
                   Replaced(aboutTemplate, Units(u"STATIC\0Copyright"sv),
                            Units(u"STATYC\0Copyright"sv))}})},
      {"About box whose OK button notifies of its focus",
       rewritten(
           {{RT_DIALOG, kAboutTemplate, Replaced(aboutTemplate, okButton, notifyingOkButton)}})},
      // Seeds that between them damage every kind of resource the program takes: the
      // panel template made unreadable or one it cannot drive, templates, menu, icons,
      // dialog-init data and string blocks lost, texts, labels and icon pixels changed.
      {"8 bits flipped in the resource directory, seed 1", flipped(1, 8, true)},
      {"8 bits flipped in the resource directory, seed 9", flipped(9, 8, true)},
      {"8 bits flipped in the resource directory, seed 12", flipped(12, 8, true)},
      {"8 bits flipped in the resource directory, seed 14", flipped(14, 8, true)},
      {"16 bits flipped in the resource section, seed 2", flipped(2, 16, false)},
      {"16 bits flipped in the resource section, seed 4", flipped(4, 16, false)},
      {"16 bits flipped in the resource section, seed 7", flipped(7, 16, false)},
  };
  const LanguageValueGuard language;
  SetLanguageValue(REG_DWORD, &kRussian, sizeof kRussian);
  for (const auto& [name, damaged] : files) {
    SCOPED_TRACE(name);
    const ProgramCopy program;
    Bytes bytes = damaged.make(file);
    WriteBytes(program.File("kt1049.dll"), bytes);

    const ModuleResources reader(bytes);
    for (const std::uint16_t type : {3, 4, 5, 6, 14, 240}) {
      for (std::uint16_t id = 0; id < 400; ++id) {
        const ResourceBytes found = reader.Find(type, id);
        if (found.empty()) continue;
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), found.begin(), found.end()), bytes.end())
            << "resource " << type << ":" << id << " is not bytes of the file";
      }
    }
    if (damaged.missingType) {
      EXPECT_TRUE(reader
                      .Find(static_cast<std::uint16_t>(
                                reinterpret_cast<std::uintptr_t>(damaged.missingType)),
                            static_cast<std::uint16_t>(damaged.missingId))
                      .empty());
    }

    const test_support::TempFolder elsewhere;
    const ProgramProcess process(program.Executable(), elsewhere.Path().string());
    const Panel panel(process.Id());
    ASSERT_TRUE(panel.Found()) << "no panel appeared";
    panel.Type(kMemToTest, "16");
    const std::string idle = panel.Text(kStartStop);
    panel.Click(kStartStop);
    ASSERT_TRUE(WaitUntil([&] { return panel.Text(kStartStop) != idle; })) << "no run started";
    const std::string running = panel.Text(kStartStop);
    panel.Click(kStartStop);
    EXPECT_TRUE(WaitUntil([&] { return panel.Text(kStartStop) != running; })) << "the run went on";

    panel.PostSystemCommand(kAboutCommand);
    const HWND about = WaitForDialogWith(process.Id(), kBuildLine);
    ASSERT_TRUE(about) << "no About box";
    ASSERT_TRUE(PressAndWaitClosed(about, IDOK));
    panel.PostTrayDoubleClick();

    const ProgramProcess second(program.Executable(), elsewhere.Path().string());
    DWORD exitCode = 1;
    ASSERT_TRUE(second.WaitForExit(exitCode)) << "a second copy kept running";
    EXPECT_EQ(exitCode, 0u);
    panel.Click(kExit);
    ASSERT_TRUE(process.WaitForExit(exitCode)) << "Exit did not end the program";
    EXPECT_EQ(exitCode, 57665u);
  }
}

// Formatted as they come, a module's "%n" writes through an argument and an extra "%s"
// reads one that is not there. An About box that nobody touches must not hold the status:
// its modal loop tells the panel that it is idle only when a message has woken it. A link
// to a command file beside the module is shown, and a click on it runs nothing.
TEST(BrokenLanguageModule, ForeignFormatsGiveWayToTheProgramsAndTheAboutBoxKeepsTheStatus) {
  const std::string title = "Sieveline (1049)";
  const ProgramCopy program;
  const std::string ran = program.File("ran.txt");
  const std::string command = program.File("kt.cmd");
  std::ofstream(command) << "@echo ran> \"" << ran << "\"\n";
  ASSERT_NO_FATAL_FAILURE(AddRussianModule(
      program, {StringBlock(3003, {{3001, "Built on %s for %s"}, {3002, command}, {3003, title}}),
                StringBlock(5010, {{5010, "Started %n%s%s%s%s%s%s%s%s%s"},
                                   {5011, "Finished %s (reason: %s) %s\n"},
                                   {5013, "%s: %999999999i errors %s"},
                                   {5014, "%s%n"},
                                   {5015, "%s %s %s %s"},
                                   {5016, "Error %i, %s %s %s %s %s %s %s\n"}})}));
  // One worker with the shuffling method, its second buffer high, a pause after each
  // cycle: what planting a fault needs.
  program.WriteSettings(
      "[setup]\r\nerrlog=1\r\nsignal=0\r\ntopmem=1\r\nmethod=1\r\n[tweak]\r\ntimeout=2000\r\n");
  const LanguageValueGuard language;
  SetLanguageValue(REG_DWORD, &kRussian, sizeof kRussian);
  const test_support::TempFolder elsewhere;
  const ProgramProcess process(program.Executable(), elsewhere.Path().string());
  const Panel panel(process.Id());
  ASSERT_TRUE(panel.Found()) << "no panel appeared";
  EXPECT_EQ(panel.Caption(), title);

  panel.Type(kMemToTest, "16");
  panel.Click(kStartStop);
  ASSERT_TRUE(WaitUntil([&] { return Running(panel, title); })) << panel.Caption();

  panel.PostSystemCommand(kAboutCommand);
  const HWND about = WaitForDialog(process.Id(), "About");
  ASSERT_TRUE(about) << "no About box";
  // The box is found by its caption before it has filled its labels.
  char buildLine[128] = "";
  WaitUntil([&] {
    return SendMessageA(GetDlgItem(about, kBuildLine), WM_GETTEXT, sizeof buildLine,
                        reinterpret_cast<LPARAM>(buildLine)) > 0;
  });
  EXPECT_TRUE(std::regex_match(buildLine, std::regex(R"(Built on \w{3} [ \d]\d \d{4}, 64bit)")))
      << buildLine;
  // Nothing touches the box from here on: reading the panel's fields sends, and posts nothing.
  const std::string cycles = panel.Text(kCycles);
  EXPECT_TRUE(WaitUntil([&] { return panel.Text(kCycles) != cycles; })) << "the status stood still";
  std::vector<PlantedFault> faults;
  std::string why;
  ASSERT_TRUE(PlantFaults(process.Handle(), 16 << 20, 1, faults, why)) << why;
  const PlantedFault& fault = faults.front();
  EXPECT_TRUE(WaitUntil([&] { return panel.Text(kErrorsFound) == "1"; })) << "fault not counted";
  EXPECT_TRUE(panel.Caption().starts_with(title + ": 1 errors ")) << panel.Caption();
  const HWND link = GetDlgItem(about, kLink);
  SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  ASSERT_TRUE(PressAndWaitClosed(about, IDOK));

  panel.Click(kStartStop);
  EXPECT_TRUE(WaitUntil([&] { return panel.Caption() == title + ": 1 errors "; }))
      << panel.Caption();
  panel.Click(kExit);
  DWORD exitCode = 0;
  ASSERT_TRUE(process.WaitForExit(exitCode)) << "Exit did not end the program";
  EXPECT_EQ(exitCode, 57665u);
  const std::regex expected(
      "Started " + kTime +
      "\r\nmemory: 16 of \\d+ Mb, method: 1, priority: normal, work threads: 1, errstop: 0, "
      "hrsstop: 0\r\nError 1, out of \\d+ cycles, \\(\\d+% checked\\) - " +
      Hex(fault.first) + " vs " + Hex(fault.second) + " \\(" + Hex(fault.first ^ fault.second) +
      "\\), " + kTime + "\r\nFinished " + kTime + R"( \(reason: terminated by user\)\r\n)");
  EXPECT_TRUE(std::regex_match(Log(program), expected)) << Log(program);
  EXPECT_FALSE(std::filesystem::exists(ran)) << "the About link ran " << command;
}

}  // namespace
}  // namespace program_driver
