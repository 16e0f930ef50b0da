#pragma once
// Whether a text is one whole JSON object and nothing more but white space: what a reader
// of a file that is rewritten while it reads must always find; and such a reader.

#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

namespace test_support {

class JsonCheck {
 public:
  explicit JsonCheck(std::string_view text) : m_text(text) {}

  bool WholeObject() {
    Space();
    if (Peek() != '{' || !Value()) return false;
    Space();
    return m_at == m_text.size();
  }

 private:
  char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
  bool Take(char c) {
    Space();
    if (Peek() != c) return false;
    ++m_at;
    return true;
  }
  void Space() {
    while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
  }
  bool String() {
    if (!Take('"')) return false;
    for (; m_at < m_text.size(); ++m_at) {
      if (m_text[m_at] == '\\') {
        ++m_at;
      } else if (m_text[m_at] == '"') {
        ++m_at;
        return true;
      }
    }
    return false;
  }
  // Members or elements up to `close`, each read by `one`.
  template <typename One>
  bool Sequence(char close, One one) {
    if (Take(close)) return true;
    do {
      if (!one()) return false;
    } while (Take(','));
    return Take(close);
  }
  bool Value() {
    Space();
    const char c = Peek();
    if (c == '"') return String();
    if (c == '{') {
      ++m_at;
      return Sequence('}', [this] { return String() && Take(':') && Value(); });
    }
    if (c == '[') {
      ++m_at;
      return Sequence(']', [this] { return Value(); });
    }
    for (const std::string_view word : {"true", "false", "null"}) {
      if (m_text.substr(m_at, word.size()) == word) {
        m_at += word.size();
        return true;
      }
    }
    const std::size_t start = m_at;
    while (m_at < m_text.size() &&
           std::string_view("+-0123456789.eE").find(m_text[m_at]) != std::string_view::npos) {
      ++m_at;
    }
    return m_at > start;
  }

  std::string_view m_text;
  std::size_t m_at = 0;
};

inline bool IsWholeJsonObject(std::string_view text) {
  return JsonCheck(text).WholeObject();
}

// Reads the file at `path` over and over on a thread of its own until Stop: every read
// that finds the file must find one whole object in it.
class JsonFileReader {
 public:
  explicit JsonFileReader(std::string path)
      : m_path(std::move(path)), m_thread([this] { ReadUntilStopped(); }) {}
  JsonFileReader(const JsonFileReader&) = delete;
  JsonFileReader& operator=(const JsonFileReader&) = delete;
  ~JsonFileReader() { Stop(); }

  void Stop() {
    m_reading = false;
    if (m_thread.joinable()) m_thread.join();
  }
  // Readable once stopped.
  int reads() const { return m_reads; }
  int cut() const { return m_cut; }

 private:
  void ReadUntilStopped() {
    for (; m_reading; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
      // As a script polling the file would: the writer gets a turn between reads.
      std::ifstream file(m_path, std::ios::binary);
      if (!file.is_open()) continue;
      const std::string text{std::istreambuf_iterator<char>(file), {}};
      ++m_reads;
      if (!IsWholeJsonObject(text)) ++m_cut;
    }
  }

  const std::string m_path;
  std::atomic<bool> m_reading{true};
  int m_reads = 0;
  int m_cut = 0;
  std::thread m_thread;
};

}  // namespace test_support
