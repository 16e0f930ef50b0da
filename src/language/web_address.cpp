/*
 * Accepts a web address only when a case-blind http or https scheme is followed by a host and
 * every character is printable ASCII without quotes or backslashes.
 */
#include "language/web_address.h"

#include <algorithm>
#include <cctype>

namespace {

bool StartsWithScheme(std::string_view text, std::string_view scheme) {
  return text.size() > scheme.size() &&
         std::equal(scheme.begin(), scheme.end(), text.begin(), [](char wanted, char c) {
           return std::tolower(static_cast<unsigned char>(c)) == wanted;
         });
}

}  // namespace

bool IsWebAddress(std::string_view text) {
  if (!StartsWithScheme(text, "http://") && !StartsWithScheme(text, "https://")) return false;
  // The scheme just matched holds the first "//", so the host starts after it.
  const std::string_view host = text.substr(text.find("//") + 2);
  if (host.empty() || host.front() == '/') return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c > ' ' && c < 0x7F && c != '"' && c != '\\'; });
}
