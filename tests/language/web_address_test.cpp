// What the About box's link may open: web addresses only, whole.

#include "language/web_address.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace std::string_view_literals;

TEST(WebAddress, OnlyWholeHttpAndHttpsAddressesAreOpened) {
  const std::string_view opened[] = {"http://www.example.com", "HTTPS://example.com/a?b=c#d",
                                     "https://x"};
  for (const std::string_view address : opened) EXPECT_TRUE(IsWebAddress(address)) << address;
  const std::string_view shownOnly[] = {"www.example.com",
                                        "Sieveline.exe",
                                        "C:\\Windows\\notepad.exe",
                                        "file:///C:/a.cmd",
                                        "ftp://example.com",
                                        "mailto:a@example.com",
                                        "http://",
                                        "https:///path",
                                        "http:\\\\host",
                                        "http://host/a b",
                                        "http://host/\"a\"",
                                        "http://host\\..\\a.exe",
                                        "http://host\0.exe"sv,
                                        "\xE2\x80\xAEhttp://host",
                                        "http://h\xC3\xA9"};
  for (const std::string_view text : shownOnly) EXPECT_FALSE(IsWebAddress(text)) << text;
}

}  // namespace
