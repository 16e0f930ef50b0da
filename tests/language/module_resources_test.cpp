// The reader of language module files, on copies of a real module damaged at random:
// whatever bytes a file holds, every resource found lies within it, and the walks of a
// found template, list entries, menu, string block and icon stay within what was found.
// Every byte found is read, so under the sanitizers any read past a bound fails the test.
// Also: the module's own menu, icons and list entries pass their checks, and no copy of
// them cut short does; and the language module hands each of them out, texts included.

#include "language/module_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "diag/text.h"
#include "language/dialog_init_data.h"
#include "language/dialog_template.h"
#include "language/icon_resource.h"
#include "language/language_module.h"
#include "language/menu_template.h"
#include "language/string_block.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"

namespace {

std::vector<std::uint8_t> ReadModule() {
  std::ifstream file(SIEVELINE_TEST_MODULE, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads every resource the program takes from a module through the walk it gets;
// returns how many were found.
int ReadAll(const ModuleResources& module) {
  int found = 0;
  std::uint32_t sum = 0;
  const auto find = [&](std::uint16_t type, std::uint16_t id) {
    const ResourceBytes bytes = module.Find(type, id);
    for (const std::uint8_t byte : bytes) sum += byte;
    found += !bytes.empty();
    return bytes;
  };
  for (const std::uint16_t id : {IDD_ABOUT, IDD_MAIN, IDD_COMPACT_MEMORY}) {
    const ResourceBytes dialog = find(resource_type::kDialog, id);
    ReadDialogTemplate(dialog.data(), dialog.size());
    CountListEntries(find(resource_type::kDialogInit, id));
  }
  const ResourceBytes menu = find(resource_type::kMenu, IDR_TRAY_MENU);
  ReadMenuTemplate(menu.data(), menu.size());
  for (std::uint16_t block = 1; block < 400; ++block) {
    const ResourceBytes strings = find(resource_type::kString, block);
    std::u16string text;
    if (!strings.empty()) ReadStringBlockEntry(strings, 15, text);
  }
  for (const std::uint16_t id : {IDI_NORMAL, IDI_BUSY}) {
    const ResourceBytes group = find(resource_type::kIconGroup, id);
    if (const auto image = PickIconImage(group, 16)) {
      IconImageWhole(find(resource_type::kIcon, *image));
    }
  }
  // Used, so that the reads are not optimised away.
  asm volatile("" : : "r"(sum));
  return found;
}

TEST(ModuleResources, FindOnlyWholeResourcesInDamagedFiles) {
  const std::vector<std::uint8_t> original = ReadModule();
  ASSERT_GT(original.size(), 4096u);
  const int whole = ReadAll(ModuleResources(original));
  EXPECT_GT(whole, 10) << "the undamaged module's resources are not found";

  std::mt19937_64 random(20261213);
  int lost = 0;
  for (int copy = 0; copy < 3000; ++copy) {
    std::vector<std::uint8_t> file = original;
    // A few flipped bits anywhere, and now and then a file cut short.
    const int flips = 1 + static_cast<int>(random() % 16);
    for (int flip = 0; flip < flips; ++flip) {
      file[random() % file.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    }
    if (copy % 7 == 0) file.resize(random() % file.size());
    lost += ReadAll(ModuleResources(std::move(file))) < whole;
  }
  // Not a bound on the damage, only a sign that some damage was done where it matters.
  EXPECT_GT(lost, 0);
}

// A copy of `bytes` in memory of exactly their size, so that a read past them is caught.
std::unique_ptr<std::uint8_t[]> Exact(ResourceBytes bytes) {
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size() + !bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  return exact;
}

TEST(ModuleResources, OwnMenuIconsAndListEntriesPassTheirChecksAndNoShorterCopyDoes) {
  const ModuleResources module(ReadModule());
  const ResourceBytes lists = module.Find(resource_type::kDialogInit, IDD_MAIN);
  const std::map<std::uint16_t, std::size_t> entries = {
      {IDC_METHOD_LIST, 2}, {IDC_PRIORITY_LIST, 3}, {IDC_THREADS_LIST, 3}};
  EXPECT_EQ(CountListEntries(lists), entries);
  for (std::size_t size = 0; size < lists.size(); ++size) {
    EXPECT_FALSE(CountListEntries({Exact(lists.first(size)).get(), size})) << "cut to " << size;
  }

  const ResourceBytes menu = module.Find(resource_type::kMenu, IDR_TRAY_MENU);
  const auto items = ReadMenuTemplate(Exact(menu).get(), menu.size());
  ASSERT_TRUE(items);
  const std::uint32_t commands[] = {ID_APP_OPEN, ID_START_STOP, ID_APP_ABOUT, ID_APP_EXIT};
  EXPECT_TRUE(FirstPopupOffers(*items, commands));
  for (std::size_t size = 0; size < menu.size(); ++size) {
    EXPECT_FALSE(ReadMenuTemplate(Exact(menu.first(size)).get(), size)) << "cut to " << size;
  }

  for (const std::uint16_t id : {IDI_NORMAL, IDI_BUSY}) {
    const ResourceBytes group = module.Find(resource_type::kIconGroup, id);
    // The group holds 16, 32 and 48 pixel images: each width picks its own, 20 the 16.
    std::vector<std::uint16_t> picked;
    for (const int width : {16, 20, 32, 48, 256})
      picked.push_back(PickIconImage(group, width).value());
    EXPECT_EQ(picked[0], picked[1]);
    EXPECT_NE(picked[0], picked[2]);
    EXPECT_NE(picked[2], picked[3]);
    EXPECT_EQ(picked[3], picked[4]);
    EXPECT_FALSE(PickIconImage(group.first(group.size() - 1), 16))
        << "a group missing its last entry";
    for (const std::uint16_t image : {picked[0], picked[2], picked[3]}) {
      const ResourceBytes bytes = module.Find(resource_type::kIcon, image);
      EXPECT_TRUE(IconImageWhole(bytes)) << "image " << image;
      EXPECT_FALSE(IconImageWhole(bytes.first(bytes.size() - 1))) << "image " << image << " cut";
    }
  }
}

TEST(LanguageModule, HandsOutWhatTheProgramCanUseAndItsTextsBecomeTheProgramsOwn) {
  const LanguageModule module(ReadModule());
  for (const std::uint16_t id : {IDD_ABOUT, IDD_MAIN, IDD_COMPACT_MEMORY}) {
    EXPECT_FALSE(module.DialogTemplate(id).Empty()) << "template " << id;
  }
  EXPECT_TRUE(module.DialogTemplate(IDR_TRAY_MENU).Empty()) << "no such template";
  EXPECT_FALSE(module.TrayMenu(IDR_TRAY_MENU).Empty());
  EXPECT_FALSE(module.Icon(IDI_BUSY, 32).Empty());
  const ModuleResources own(ReadModule());
  const ResourceBytes lists = own.Find(resource_type::kDialogInit, IDD_MAIN);
  EXPECT_FALSE(module.ListEntries(IDD_MAIN, lists).empty());
  EXPECT_TRUE(module.ListEntries(IDD_MAIN, lists.first(lists.size() - 8)).empty())
      << "lists unlike the program's own";

  std::u16string title;
  ASSERT_TRUE(module.Text(string_id::kTitle, title));
  EXPECT_EQ(title, u"Sieveline");
  const LanguageModule renamed([] {
    std::vector<std::uint8_t> file = ReadModule();
    // The title's entry in its string block: its length, then its characters.
    const std::u16string_view entry = u"\u0009Sieveline";
    const auto* units = reinterpret_cast<const std::uint8_t*>(entry.data());
    const auto at = std::search(file.begin(), file.end(), units, units + entry.size() * 2);
    at[2] = 'Z';
    return file;
  }());
  UseLanguageModule(&renamed);
  EXPECT_EQ(ResolveText(TextId(string_id::kTitle)), "Zieveline");
  UseLanguageModule(nullptr);
  EXPECT_EQ(ResolveText(TextId(string_id::kTitle)), "Sieveline");
}

}  // namespace
