// The reader of language module files, on copies of a real module damaged at random:
// whatever bytes a file holds, every resource found lies within it, and the walks of a
// found template, menu, string block and icon stay within what was found. Every byte
// found is read, so under the sanitizers any read past a bound fails the test.

#include "resources/module_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "resources/dialog_template.h"
#include "resources/icon_resource.h"
#include "resources/menu_template.h"
#include "resources/resource_ids.h"
#include "resources/string_block.h"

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
    find(resource_type::kDialogInit, id);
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

}  // namespace
