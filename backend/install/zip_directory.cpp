/*
 * Finds the central directory of a zip archive from the archive's last bytes and parses it,
 * reading further back only when those bytes do not reach far enough. readZipDirectory locates the
 * end record, takes the count, size and offset from it or from its ZIP64 counterpart, and hands
 * the directory's bytes to parseEntries, which builds the entries one after another. Fields does
 * the bounded reading, so a truncated record ends in an exception. The views used while parsing
 * point into a buffer local to readZipDirectory, and the entries keep copies.
 */
#include "install/zip_directory.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace quorvalix {

namespace {

constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kUnicodePathExtra = 0x7075;
constexpr std::uint16_t kUtf8Flag = 1 << 11;

// Octal file-type bits of a Unix mode, which sits in the upper 16 bits of the external attributes;
// the DOS bits below sit in the low byte.
constexpr std::uint32_t kUnixFolder = 0040000;
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kDosFolder = 0x10;
constexpr std::uint32_t kDosReadOnly = 0x01;
constexpr std::uint8_t kUnixSystem = 3;

[[noreturn]] void damaged() { throw std::runtime_error("the zip archive's directory is damaged"); }

// Little-endian fields from a bounded view; reading past its end is damage.
class Fields {
 public:
  explicit Fields(std::string_view bytes) : bytes_(bytes) {}
  template <class T>
  T take() {
    if (at_ + sizeof(T) > bytes_.size()) damaged();
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended where char is
      // signed. Bytes 50 4b 05 06 give 0x06054b50.
      value |= static_cast<T>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    }
    at_ += sizeof(T);
    return value;
  }
  // Returns a view, not a copy: it is valid only as long as the buffer behind this Fields.
  std::string_view bytes(std::size_t n) {
    if (at_ + n > bytes_.size()) damaged();
    const std::string_view part = bytes_.substr(at_, n);
    at_ += n;
    return part;
  }
  std::size_t at() const { return at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

std::uint32_t le32(std::string_view bytes, std::size_t at) {
  return Fields(bytes.substr(at)).take<std::uint32_t>();
}

std::uint32_t crc32Of(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Inverting the start value and the result is part of the CRC-32 that zip uses; without both,
  // the comparison in entryName would not match.
  std::uint32_t crc = 0xffffffffu;
  for (const char ch : bytes)
    crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the sequence length: 0xe2 >> 4 is 0xe, so three bytes. A
    // continuation byte in lead position matches no case and gives 0.
    const std::size_t n = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xe  ? 3
                          : (c >> 3) == 0x1e ? 4
                                             : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    }
    i += n;
  }
  return true;
}

// Names from before UTF-8 was marked are in the DOS code page, as the unpacking reads them.
std::string fromCodePage437(std::string_view text) {
  static constexpr std::array<std::string_view, 128> kHigh{
      "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
      "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
      "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
      "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
      "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
      "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
      "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
      "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0"};
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out += ch;
    else
      out += kHigh[c - 0x80];
  }
  return out;
}

std::string entryName(std::string_view stored, std::uint16_t flags, std::string_view extra) {
  // The Unicode path field counts only while it describes the name stored beside it.
  Fields fields(extra);
  // Each extra field is a two-byte id, a two-byte length and then its data, so fewer than four
  // bytes left cannot start another one.
  while (fields.at() + 4 <= extra.size()) {
    const auto id = fields.take<std::uint16_t>();
    const auto length = fields.take<std::uint16_t>();
    if (fields.at() + length > extra.size()) break;
    const std::string_view data = fields.bytes(length);
    // The data is a version byte, the CRC-32 of the stored name, then the UTF-8 name from byte 5.
    // The size test comes first because data[0] and le32 at 1 need those five bytes.
    if (id == kUnicodePathExtra && data.size() >= 5 && data[0] == 1 &&
        le32(data, 1) == crc32Of(stored) && isUtf8(data.substr(5))) {
      return std::string(data.substr(5));
    }
  }
  // Plain ASCII passes isUtf8 and stays as it is. A lone 0x82 without the flag fails it and
  // becomes "é", entry 2 of the table.
  if ((flags & kUtf8Flag) != 0 || isUtf8(stored)) return std::string(stored);
  return fromCodePage437(stored);
}

// The ZIP64 field fills in, in its fixed order, the values the entry marks as too large.
void applyZip64(ZipDirectoryEntry& entry, std::string_view extra, bool sizeWide, bool packedWide,
                bool offsetWide) {
  Fields fields(extra);
  while (fields.at() + 4 <= extra.size()) {
    const auto id = fields.take<std::uint16_t>();
    const auto length = fields.take<std::uint16_t>();
    Fields data(fields.bytes(length));
    if (id != kZip64Extra) continue;
    // Only the marked values are present, packed without gaps, so reading an unmarked one would
    // shift the rest: when only the offset is marked, it is the first eight bytes. The full size
    // comes before the compressed size here, the reverse of their order in the entry itself.
    if (sizeWide) entry.size = data.take<std::uint64_t>();
    if (packedWide) entry.compressedSize = data.take<std::uint64_t>();
    if (offsetWide) entry.localHeaderOffset = data.take<std::uint64_t>();
    return;
  }
  // Reached when the entry has no ZIP64 field; a value marked as too large then has no real value
  // to take.
  if (sizeWide || packedWide || offsetWide) damaged();
}

std::vector<ZipDirectoryEntry> parseEntries(std::string_view directory, std::uint64_t count) {
  std::vector<ZipDirectoryEntry> entries;
  // An entry takes at least 46 bytes, so the directory's size caps the reservation, and a damaged
  // count cannot ask for huge memory before parsing fails.
  entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, directory.size() / 46)));
  Fields fields(directory);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (fields.take<std::uint32_t>() != kDirectoryEntry) damaged();
    ZipDirectoryEntry entry;
    const auto madeBy = fields.take<std::uint16_t>();
    // The high byte is the system and the low byte a version: 0x031e gives 3, Unix.
    entry.system = static_cast<std::uint8_t>(madeBy >> 8);
    fields.take<std::uint16_t>();  // version needed
    entry.flags = fields.take<std::uint16_t>();
    entry.method = fields.take<std::uint16_t>();
    fields.take<std::uint32_t>();  // time and date
    entry.crc = fields.take<std::uint32_t>();
    const auto packed = fields.take<std::uint32_t>();
    const auto size = fields.take<std::uint32_t>();
    const auto nameLength = fields.take<std::uint16_t>();
    const auto extraLength = fields.take<std::uint16_t>();
    const auto commentLength = fields.take<std::uint16_t>();
    fields.take<std::uint16_t>();  // disk
    fields.take<std::uint16_t>();  // internal attributes
    entry.externalAttributes = fields.take<std::uint32_t>();
    const auto offset = fields.take<std::uint32_t>();
    const std::string_view stored = fields.bytes(nameLength);
    const std::string_view extra = fields.bytes(extraLength);
    // The comment is not kept, but it must be stepped over for the next signature to line up.
    fields.bytes(commentLength);
    entry.size = size;
    entry.compressedSize = packed;
    entry.localHeaderOffset = offset;
    applyZip64(entry, extra, size == 0xffffffffu, packed == 0xffffffffu, offset == 0xffffffffu);
    entry.name = entryName(stored, entry.flags, extra);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

// A trailing slash decides for any system. Otherwise a Unix entry goes by its mode alone, so
// 040755 masks to 040000, a folder, and the DOS bit is not consulted.
bool ZipDirectoryEntry::isFolder() const {
  if (!name.empty() && name.back() == '/') return true;
  if (system == kUnixSystem) return ((externalAttributes >> 16) & kUnixTypeMask) == kUnixFolder;
  return (externalAttributes & kDosFolder) != 0;
}

std::filesystem::perms ZipDirectoryEntry::permissions() const {
  if (system == kUnixSystem) {
    const std::uint32_t mode = externalAttributes >> 16;
    // Without group and other write, as the usual file-creation mask would have it.
    if (mode != 0) return std::filesystem::perms(mode & 0755);
    return std::filesystem::perms(0644);
  }
  return (externalAttributes & kDosReadOnly) ? std::filesystem::perms(0444)
                                             : std::filesystem::perms(0644);
}

ZipDirectory readZipDirectory(std::uint64_t archiveSize, std::string_view tail,
                              const ZipBytes& read) {
  // A tail longer than the archive loses its front, which keeps tailStart from wrapping below
  // zero.
  tail = tail.substr(tail.size() - std::min<std::uint64_t>(tail.size(), archiveSize));
  const std::uint64_t tailStart = archiveSize - tail.size();
  // What lies at [offset, offset + length): from the tail when it holds it, else read.
  const auto bytesAt = [&](std::uint64_t offset, std::uint64_t length) -> std::string {
    // Compared by subtraction, since offset + length could overflow with 64-bit values taken from
    // the archive.
    if (offset > archiveSize || length > archiveSize - offset) damaged();
    // The tail runs to the archive's end, so a checked range that starts inside it lies wholly
    // inside it. One that starts earlier is read whole, even if it ends in the tail.
    if (offset >= tailStart) return std::string(tail.substr(offset - tailStart, length));
    return read(offset, length);
  };

  // The end record is the last signature whose comment reaches exactly to the end.
  std::optional<std::size_t> end;
  // Starts one above the last possible position because at-- lowers it before the body: a 22-byte
  // tail tests only position 0, and a shorter one tests nothing.
  for (std::size_t at = tail.size() >= 22 ? tail.size() - 22 + 1 : 0; at-- > 0;) {
    if (le32(tail, at) == kEndRecord &&
        at + 22 + Fields(tail.substr(at + 20)).take<std::uint16_t>() == tail.size()) {
      end = at;
      break;
    }
    // The comment length is a 16-bit value, so no record further back could reach the end.
    if (tail.size() - at > 22 + 65535) break;
  }
  if (!end) {
    // A comment longer than the tail: the end record lies further back.
    const std::uint64_t longest = std::min(archiveSize, kZipTailBytes);
    // The longer tail has the full length, so the nested call does not come back here and reports
    // a missing record instead.
    if (tail.size() < longest && read) {
      const std::string longer = read(archiveSize - longest, longest);
      return readZipDirectory(archiveSize, longer, read);
    }
    throw std::runtime_error(std::string(kNotAZipArchive));
  }

  Fields record(tail.substr(*end + 4));
  record.take<std::uint16_t>();  // this disk
  record.take<std::uint16_t>();  // the directory's disk
  record.take<std::uint16_t>();  // entries on this disk
  std::uint64_t count = record.take<std::uint16_t>();
  std::uint64_t size = record.take<std::uint32_t>();
  std::uint64_t offset = record.take<std::uint32_t>();

  const std::uint64_t endAt = tailStart + *end;
  // Any of these at its maximum may mean that the real value is in the ZIP64 record. Its locator
  // is the 20 bytes right before the end record; without the locator's signature there, the values
  // stand as read.
  if ((count == 0xffff || size == 0xffffffffu || offset == 0xffffffffu) && endAt >= 20) {
    const std::string locator = bytesAt(endAt - 20, 20);
    if (le32(locator, 0) == kZip64Locator) {
      // Skips the signature and a disk number, four bytes each, to reach the ZIP64 record's
      // offset.
      Fields found(std::string_view(locator).substr(8));
      const auto recordAt = found.take<std::uint64_t>();
      const std::string wide = bytesAt(recordAt, 56);
      Fields fields(wide);
      if (fields.take<std::uint32_t>() != kZip64EndRecord) damaged();
      fields.bytes(8 + 2 + 2 + 4 + 4 + 8);  // record size, versions, disks, entries on this disk
      count = fields.take<std::uint64_t>();
      size = fields.take<std::uint64_t>();
      offset = fields.take<std::uint64_t>();
    }
  }
  // The directory must lie before the end record; the subtraction again avoids overflow.
  if (offset > endAt || size > endAt - offset) damaged();
  const std::string directory = bytesAt(offset, size);
  ZipDirectory result{parseEntries(directory, count), offset, size};
  // Entry data comes before the directory, so a local header at or past its start cannot be right.
  for (const ZipDirectoryEntry& entry : result.entries) {
    if (entry.localHeaderOffset >= offset) damaged();
  }
  return result;
}

std::optional<std::uint64_t> zipLocalHeaderSize(std::string_view first30) {
  if (first30.size() < 30 || le32(first30, 0) != kLocalHeader) return std::nullopt;
  // The two lengths are at bytes 26 and 28. A name of 8 and an extra field of 20 give 58. The
  // local extra field may differ in length from the directory's, so it has to be read here.
  Fields lengths(first30.substr(26));
  const auto name = lengths.take<std::uint16_t>();
  const auto extra = lengths.take<std::uint16_t>();
  return 30u + name + extra;
}

}  // namespace quorvalix
