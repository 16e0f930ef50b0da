// The program as a user gets it: unpacked from the release zip into a folder of its own
// (the first argument), nothing else copied in. It starts from there, shows its panel and
// exits with its code; the program and its language module carry the release's version
// (the second argument). scripts/test-package unpacks the zip and runs this.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "panel.h"
#include "program_copy.h"
#include "program_process.h"
#include "support/temp_folder.h"

namespace program_driver {
namespace {

std::string g_folder;
std::string g_version;

// The version texts and the four version numbers of a file's version resource, as
// "<FileVersion> <ProductVersion> <numbers joined by dots>"; empty when it has none.
std::string VersionResource(const std::string& path) {
  DWORD ignored = 0;
  std::vector<char> data(GetFileVersionInfoSizeA(path.c_str(), &ignored));
  if (data.empty() || !GetFileVersionInfoA(path.c_str(), 0, data.size(), data.data())) return {};
  auto text = [&](const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string key = std::string("\\StringFileInfo\\040904e4\\") + name;
    return VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)
               ? std::string(value)
               : std::string("none");
  };
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) return {};
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%lu.%lu.%lu.%lu", fixed->dwFileVersionMS >> 16,
                fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
                fixed->dwFileVersionLS & 0xFFFF);
  return text("FileVersion") + " " + text("ProductVersion") + " " + numbers;
}

TEST(UnpackedRelease, StartsFromItsFolderAndExitsWithItsCode) {
  const test_support::TempFolder elsewhere;
  const ProgramProcess process(g_folder + "\\Sieveline.exe", elsewhere.Path().string());
  const Panel panel(process.Id());
  ASSERT_TRUE(panel.Found()) << "no panel appeared";
  EXPECT_EQ(panel.Caption(), "Sieveline");
  EXPECT_EQ(panel.Text(kStartStop), "Start");

  panel.Click(kExit);
  DWORD exitCode = 0;
  ASSERT_TRUE(process.WaitForExit(exitCode)) << "Exit did not end the program";
  EXPECT_EQ(exitCode, 57665u);
}

TEST(UnpackedRelease, ProgramAndLanguageModuleCarryTheReleaseVersion) {
  const std::string expected = g_version + " " + g_version + " " + g_version;
  EXPECT_EQ(VersionResource(g_folder + "\\Sieveline.exe"), expected);
  EXPECT_EQ(VersionResource(g_folder + "\\kt1033.dll"), expected);
}

}  // namespace
}  // namespace program_driver

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: unpacked_release_test FOLDER VERSION\n");
    return 2;
  }
  program_driver::g_folder = program_driver::BuildTreePath(argv[1]);
  program_driver::g_version = argv[2];
  return RUN_ALL_TESTS();
}
