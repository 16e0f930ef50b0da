#pragma once
// The companion's report page as a headless browser lays it out, and the parts the tests
// read in it.

#include <unistd.h>

#include <cstdio>
#include <string>

namespace cli_test {

// The page at `html` as a real browser makes it: its DOM once laid out. Empty, with
// `browser` empty, when no headless browser is installed.
inline std::string RenderedPage(const std::string& html, std::string& browser) {
  browser.clear();
  for (const char* candidate : {"/usr/bin/chromium-headless-shell", "/usr/bin/chromium"}) {
    if (access(candidate, X_OK) == 0) {
      browser = candidate;
      break;
    }
  }
  if (browser.empty()) return "";
  const std::string command = browser +
                              " --headless --no-sandbox --disable-gpu --dump-dom 'file://" + html +
                              "' 2>/dev/null";
  std::string dom;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      dom.append(buffer, got);
    pclose(pipe);
  }
  return dom;
}

// The text of the element of `dom` that starts with `start`, up to the first `end` after it.
inline std::string Element(const std::string& dom, const std::string& start,
                           const std::string& end) {
  const std::size_t from = dom.find(start);
  if (from == std::string::npos) return "";
  return dom.substr(from, dom.find(end, from) - from);
}

}  // namespace cli_test
