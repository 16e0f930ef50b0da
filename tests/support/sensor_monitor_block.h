#pragma once
// A sensor monitor's shared-memory block as the monitor writes it, in its documented
// layout (see reports/sensor_monitor_block.h), built byte by byte for tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sensor_monitor_mapping.h"

namespace test_support {

struct MonitorSensor {
  std::string name;
};

struct MonitorValue {
  std::uint32_t type;    // 1 temperature, 2 voltage, ...
  std::uint32_t sensor;  // its index
  std::string label;
  std::string unit;
  double value;
};

class MonitorBlockWriter {
 public:
  // `extra` bytes appended to each element, as later versions of the layout append.
  explicit MonitorBlockWriter(std::size_t extra = 0) : m_extra(extra) {}

  std::vector<unsigned char> Build(const std::vector<MonitorSensor>& sensors,
                                   const std::vector<MonitorValue>& values,
                                   std::uint32_t signature = 0x53695748) const {
    const std::size_t sensorSize = 264 + m_extra, readingSize = 316 + m_extra;
    const std::size_t sensorsAt = 44, readingsAt = sensorsAt + sensors.size() * sensorSize;
    std::vector<unsigned char> block(readingsAt + values.size() * readingSize);
    const auto word = [&](std::size_t at, std::uint32_t value) {
      std::memcpy(&block[at], &value, 4);
    };
    const auto text = [&](std::size_t at, const std::string& value) {
      std::memcpy(&block[at], value.data(), value.size());
    };
    word(0, signature);
    word(4, 2);
    word(8, 1);
    word(20, static_cast<std::uint32_t>(sensorsAt));
    word(24, static_cast<std::uint32_t>(sensorSize));
    word(28, static_cast<std::uint32_t>(sensors.size()));
    word(32, static_cast<std::uint32_t>(readingsAt));
    word(36, static_cast<std::uint32_t>(readingSize));
    word(40, static_cast<std::uint32_t>(values.size()));
    for (std::size_t i = 0; i < sensors.size(); ++i) {
      const std::size_t at = sensorsAt + i * sensorSize;
      word(at, 0xF0000000u + static_cast<std::uint32_t>(i));
      text(at + 8, sensors[i].name);
      text(at + 136, sensors[i].name);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::size_t at = readingsAt + i * readingSize;
      word(at, values[i].type);
      word(at + 4, values[i].sensor);
      word(at + 8, static_cast<std::uint32_t>(i));
      text(at + 12, values[i].label);
      text(at + 140, values[i].label);
      text(at + 268, values[i].unit);
      for (std::size_t field : {284, 292, 300, 308})
        std::memcpy(&block[at + field], &values[i].value, 8);
    }
    return block;
  }

 private:
  std::size_t m_extra;
};

// A block in memory as the monitor's mapping: committed up to `committed` bytes, its texts
// in Latin-1 (Windows-1252 below 0x80 and from 0xA0), and every byte copied marked, so a
// test sees what was read.
class FakeMonitorMapping final : public platform::ISensorMonitorMapping {
 public:
  explicit FakeMonitorMapping(std::vector<unsigned char> block)
      : block(std::move(block)), committed(this->block.size()), copied(this->block.size()) {}

  void Hold() override {}
  void Release() override {}
  std::uint64_t size() const override { return block.size(); }
  bool Readable(std::uint64_t offset, std::uint64_t length) const override {
    return offset <= committed && length <= committed - offset;
  }
  void Copy(std::uint64_t offset, std::size_t length, unsigned char* into) const override {
    std::memcpy(into, block.data() + offset, length);
    for (std::size_t i = 0; i < length; ++i) copied[offset + i] = true;
  }
  std::string Utf8(std::string_view text) const override {
    std::string utf8;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        utf8 += c;
      } else {
        utf8 += static_cast<char>(0xC0 | byte >> 6);
        utf8 += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    return utf8;
  }

  std::vector<unsigned char> block;
  std::size_t committed;
  mutable std::vector<bool> copied;
};

}  // namespace test_support
