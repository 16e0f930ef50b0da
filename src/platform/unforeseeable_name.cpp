#include "platform/unforeseeable_name.h"

#include "platform/crypto_bytes.h"

namespace platform {

namespace {

// Of the file's own name, at most this many bytes are kept: the name it is given stays
// within the systems' limit of 255 wherever the file's own name does.
constexpr std::size_t kNameBytesKept = 200;

}  // namespace

std::string UnforeseeableName(const std::string& path) {
  CryptoContext context = 0;
  if (Failed(AcquireCryptoContext(context))) return {};
  unsigned char bytes[8];
  const bool drawn = GenerateCryptoBytes(context, bytes, sizeof bytes);
  ReleaseCryptoContext(context);
  if (!drawn) return {};
  std::string name = path;
  const std::size_t start = path.find_last_of("/\\") + 1;  // 0 without a folder
  if (name.size() - start > kNameBytesKept) {
    std::size_t cut = start + kNameBytesKept;
    while ((static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;  // a whole character
    name.resize(cut);
  }
  name += ".";
  for (const unsigned char byte : bytes) {
    name += "0123456789abcdef"[byte >> 4];
    name += "0123456789abcdef"[byte & 15];
  }
  return name + ".tmp";
}

}  // namespace platform
