#include "platform/pages.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/huge_pages.h"

namespace {

using platform::PageKind;

TEST(Pages, AreCommittedZeroedAndWritable) {
  constexpr std::uint64_t kBytes = 1 << 20;
  for (const PageKind kind : {PageKind::Normal, PageKind::Large}) {
    void* pages = nullptr;
    ASSERT_EQ(platform::AllocatePages(kBytes, false, kind, pages), S_OK);
    auto* words = static_cast<std::uint64_t*>(pages);
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < kBytes / 8; ++i) {
      sum |= words[i];
      words[i] = i;
    }
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(words[kBytes / 8 - 1], kBytes / 8 - 1);
    platform::FreePages(pages, kBytes);
  }
}

TEST(Pages, FailuresComeBackAsSystemErrors) {
  for (const PageKind kind : {PageKind::Normal, PageKind::Large}) {
    void* pages = &pages;
    EXPECT_EQ(platform::AllocatePages(0, false, kind, pages), HResultFromWin32(87));
    EXPECT_EQ(pages, nullptr);

    pages = &pages;
    const HRESULT result = platform::AllocatePages(1ull << 62, true, kind, pages);
    EXPECT_TRUE(Failed(result));
    EXPECT_EQ(static_cast<std::uint32_t>(result) & 0xFFFF0000u, 0x80070000u);
    EXPECT_EQ(pages, nullptr);
  }
}

// Large pages where the system gives them: on Linux the buffer starts on a huge page
// boundary and, touched, is backed by huge pages unless the system makes none; normal
// pages are never huge. Windows gives a buffer large pages whole or not at all (never
// under Wine), and they are locked in RAM.
TEST(Pages, ALargeRequestGetsHugePagesWhereTheSystemMakesThem) {
  constexpr std::uint64_t kBytes = 64 << 20;
  for (const PageKind kind : {PageKind::Normal, PageKind::Large}) {
    void* pages = nullptr;
    ASSERT_EQ(platform::AllocatePages(kBytes, false, kind, pages), S_OK);
    auto* words = static_cast<std::uint64_t*>(pages);
    for (std::uint64_t i = 0; i < kBytes / 8; ++i) words[i] = i;
    const platform::PageBacking backing = platform::MeasurePages(pages, kBytes);
    const auto address = reinterpret_cast<std::uintptr_t>(pages);
    platform::FreePages(pages, kBytes);
    if (kind == PageKind::Normal) {
      EXPECT_EQ(backing.largeBytes, 0u);
      continue;
    }
#if defined(_WIN32)
    (void)address;
    EXPECT_TRUE(backing.largeBytes == 0 || backing.largeBytes == kBytes) << backing.largeBytes;
    EXPECT_EQ(backing.lockedBytes, backing.largeBytes);
#else
    EXPECT_EQ(address % (2 << 20), 0u);
    if (!test_support::TransparentHugePagesAdvisable()) {
      GTEST_SKIP() << "transparent huge pages are '" << test_support::TransparentHugePagesMode()
                   << "' here, not always or madvise";
    }
    // Huge pages are made as memory allows; most of an idle machine's 64 MiB are.
    EXPECT_GT(backing.largeBytes, kBytes / 2);
#endif
  }
}

#if defined(_WIN32)
// Windows hands out plain requests bottom-up; a top-down one must land above them.
TEST(Pages, ATopDownRequestLandsAboveAPlainOne) {
  constexpr std::uint64_t kBytes = 16 << 20;
  void* low = nullptr;
  void* high = nullptr;
  ASSERT_EQ(platform::AllocatePages(kBytes, false, PageKind::Normal, low), S_OK);
  ASSERT_EQ(platform::AllocatePages(kBytes, true, PageKind::Large, high), S_OK);
  EXPECT_GT(reinterpret_cast<std::uintptr_t>(high), reinterpret_cast<std::uintptr_t>(low));
  platform::FreePages(high, kBytes);
  platform::FreePages(low, kBytes);
}
#endif

}  // namespace
