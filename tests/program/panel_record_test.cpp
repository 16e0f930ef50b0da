// The record of a panel run, as a user finds it: a logged run with faults planted from
// outside keeps its JSON and its page beside its log, current while it runs and whole
// once stopped, and "View report" hands the page to the system's handler for .html files;
// a run without a log shows a page written to the temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <vector>

#include "json/json_value.h"
#include "panel.h"
#include "planted_fault.h"
#include "program_copy.h"
#include "program_process.h"
#include "wait_until.h"

namespace program_driver {
namespace {

constexpr std::uint64_t kShareBytes = 16 << 20;
constexpr const char* kSettings =
    "[setup]\r\nerrlog=1\r\nsignal=0\r\ntopmem=1\r\nmethod=1\r\n"
    "[tweak]\r\ntimeout=2000\r\n";
constexpr WPARAM kViewReport = 204;  // the tray menu's command
constexpr const char* kProgId = "Sieveline.TestPage";

// page_opener.exe registered as the handler of .html files for the test's life, listing
// each page it is given in a file of the test's. Wine reads associations from the
// machine's classes only, not the user's; what was there before is put back.
class PageHandler {
 public:
  explicit PageHandler(const std::string& list) {
    char text[256] = {};
    LONG size = sizeof text;
    m_hadHtml = RegQueryValueA(HKEY_CLASSES_ROOT, ".html", text, &size) == ERROR_SUCCESS;
    m_htmlClass = text;
    Set(".html", kProgId);
    Set(std::string(kProgId) + "\\shell\\open\\command",
        "\"" + BuildTreePath(SIEVELINE_PAGE_OPENER) + "\" \"" + list + "\" \"%1\"");
  }
  PageHandler(const PageHandler&) = delete;
  PageHandler& operator=(const PageHandler&) = delete;
  ~PageHandler() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kProgId);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, kProgId);
    if (m_hadHtml) {
      Set(".html", m_htmlClass);
    } else {
      RegDeleteTreeA(HKEY_CLASSES_ROOT, ".html");
      RegDeleteKeyA(HKEY_CLASSES_ROOT, ".html");
    }
  }

 private:
  static void Set(const std::string& key, const std::string& value) {
    RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                 static_cast<DWORD>(value.size()));
  }

  bool m_hadHtml = false;
  std::string m_htmlClass;
};

JsonValue ReadRecord(const std::string& path) {
  JsonValue record;
  std::string error;
  EXPECT_TRUE(ParseJson(test_support::ReadFile(path), record, error)) << path << ": " << error;
  return record;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

class PanelRecord : public ::testing::Test {
 protected:
  PanelRecord() : m_opened(m_lists.File("opened.txt")), m_handler(m_opened) {}

  // The pages handed to the handler so far.
  std::vector<std::string> Opened() const {
    return std::filesystem::exists(m_opened) ? Lines(test_support::ReadFile(m_opened))
                                             : std::vector<std::string>{};
  }

  const test_support::TempFolder m_lists;
  const std::string m_opened;
  const PageHandler m_handler;
  const ProgramCopy program;
  const test_support::TempFolder elsewhere;
};

TEST_F(PanelRecord, ALoggedRunKeepsItsRecordBesideTheLogAndTheTrayOpensItsPage) {
  program.WriteSettings(kSettings);
  ProgramProcess process(program.Executable(), elsewhere.Path().string());
  const Panel panel(process.Id());
  ASSERT_TRUE(panel.Found()) << "no panel appeared";
  panel.Type(kMemToTest, "16");
  panel.Click(kStartStop);
  ASSERT_TRUE(WaitUntil([&] { return panel.Caption().starts_with("Sieveline: 0 errors ."); }))
      << panel.Caption();

  std::vector<PlantedFault> faults;
  std::string why;
  ASSERT_TRUE(PlantFaults(process.Handle(), kShareBytes, 40, faults, why)) << why;
  std::string shown;
  ASSERT_TRUE(WaitUntil([&] { return (shown = panel.Text(kErrorsFound)) != "0"; }));

  // What the panel shows, the record beside the log already holds, with the log's stem.
  ASSERT_EQ(program.LogFiles().size(), 1u);
  const std::string log = program.LogFiles()[0];
  const std::string stem = log.substr(0, log.size() - 3);
  const JsonValue running = ReadRecord(stem + "json");
  EXPECT_EQ(running["state"].Text(), "running");
  EXPECT_TRUE(std::filesystem::equivalent(running["log"].Text(), log)) << running["log"].Text();
  ASSERT_GE(running["errors"].items.size(), std::stoul(shown));
  for (const JsonValue& record : running["errors"].items) {
    EXPECT_FALSE(record["cpu"].IsNull());
    EXPECT_TRUE(std::regex_match(record["time"].Text(), std::regex(R"(\d{4}-.*Z)")));
    EXPECT_TRUE(std::regex_match(record["offset"].Text(), std::regex("0x[0-9a-f]+")));
  }

  // During the run and after it, the tray's command hands the page itself to the handler.
  panel.PostCommand(kViewReport);
  ASSERT_TRUE(WaitUntil([&] { return Opened().size() == 1; })) << "no page opened";
  EXPECT_TRUE(std::filesystem::equivalent(Opened()[0], stem + "html")) << Opened()[0];

  panel.Click(kStartStop);
  ASSERT_TRUE(WaitUntil([&] { return panel.Text(kStartStop) == "Start"; }));
  const std::string found = panel.Text(kErrorsFound);
  const JsonValue finished = ReadRecord(stem + "json");
  EXPECT_EQ(finished["state"].Text(), "finished");
  EXPECT_EQ(finished["stopReason"].Text(), "terminated by user");
  EXPECT_EQ(finished["errorsFound"].Text(), found);
  EXPECT_NE(finished["diagnosis"]["verdict"].Text(), "none");
  EXPECT_NE(test_support::ReadFile(stem + "html").find("Fail: " + found + " errors"),
            std::string::npos);
  panel.PostCommand(kViewReport);
  ASSERT_TRUE(WaitUntil([&] { return Opened().size() == 2; })) << "no page opened";
  EXPECT_EQ(Opened()[1], Opened()[0]);

  // The log is as it always was: its start, one entry per error, its finish.
  const std::vector<std::string> entries = Lines(test_support::ReadFile(log));
  ASSERT_EQ(entries.size(), 2 + std::stoul(found) + 1);
  for (std::size_t i = 2; i + 1 < entries.size(); ++i) {
    EXPECT_TRUE(std::regex_match(entries[i], std::regex(R"(Error \d+, out of \d+ cycles, .*\r)")))
        << entries[i];
  }
  EXPECT_TRUE(entries.back().starts_with("Finished ")) << entries.back();

  // Without a log, the page is written to a new file of its own in the temporary folder.
  panel.Click(kLogTesting);
  panel.Click(kStartStop);
  ASSERT_TRUE(WaitUntil([&] { return panel.Text(kStartStop) == "Stop"; }));
  panel.PostCommand(kViewReport);
  ASSERT_TRUE(WaitUntil([&] { return Opened().size() == 3; })) << "no page opened";
  const std::filesystem::path page = Opened()[2];
  EXPECT_EQ(page.extension(), ".html");
  EXPECT_TRUE(
      std::filesystem::equivalent(page, std::filesystem::temp_directory_path() / page.filename()))
      << page;
  EXPECT_TRUE(test_support::ReadFile(page.string()).starts_with("<!DOCTYPE html>"));
  std::filesystem::remove(page);
  EXPECT_EQ(program.LogFiles().size(), 1u);
  panel.Click(kStartStop);
  ASSERT_TRUE(WaitUntil([&] { return panel.Text(kStartStop) == "Start"; }));
}

}  // namespace
}  // namespace program_driver
