/*
 * Loads a font file under a size cap and refuses one whose tables do not fit its bytes.
 * readFontFile reads the file and passes the bytes to checkFontBytes, which works from the header
 * to the table directory, then to the counts that one table gives for another's length. A failed
 * check returns false and leaves its reason in `why`.
 */
#include "app/viewer/FontFile.h"

#include <cstdint>
#include <cstring>
#include <map>

#include "platform/core/FileRead.h"

namespace tri::viewer {

namespace {

// Big-endian, as TrueType stores its numbers. There is no bounds check: the caller must already
// know that `at + 1` lies inside `b`.
std::uint32_t u16(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 8 | b[at + 1];
}
std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) { return u16(b, at) << 16 | u16(b, at + 2); }

struct Table {
  std::size_t offset = 0, length = 0;
};

}  // namespace

bool checkFontBytes(const std::vector<unsigned char>& b, std::string& why) {
  auto fail = [&](const std::string& what) {
    why = what;
    return false;
  };
  if (b.size() < 12) return fail("too short for a font");
  const std::uint32_t version = u32(b, 0);
  // One TrueType font: 1.0 or 'true'. Collections and PostScript outlines ('OTTO') are refused:
  // their parsers trust far more of the file.
  if (version == 0x4f54544f) return fail("a font with PostScript outlines; use a TrueType (.ttf) font");
  if (version != 0x00010000 && version != 0x74727565) return fail("not a TrueType font");
  const std::size_t tables = u16(b, 4);
  // The header takes 12 bytes and each record 16, so 10 tables need 172 bytes.
  if (12 + tables * 16 > b.size()) return fail("cut off inside its table directory");
  std::map<std::string, Table> found;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t at = 12 + i * 16;
    Table t{u32(b, at + 8), u32(b, at + 12)};
    // The length is compared with what remains after the offset, so no sum can wrap.
    if (t.offset > b.size() || t.length > b.size() - t.offset) return fail("a table lies outside the file");
    // When a tag is repeated, emplace keeps its first record.
    found.emplace(std::string(reinterpret_cast<const char*>(&b[at]), 4), t);
  }
  for (const char* tag : {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"})
    if (!found.count(tag)) return fail(std::string("no '") + tag + "' table");
  // The fields read at fixed places, and the arrays whose lengths other tables give.
  const Table head = found["head"], hhea = found["hhea"], maxp = found["maxp"], loca = found["loca"],
              hmtx = found["hmtx"], cmap = found["cmap"];
  if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4) return fail("a table is too short");
  const std::size_t glyphs = u16(b, maxp.offset + 4);
  const std::size_t locaEntry = u16(b, head.offset + 50) == 0 ? 2 : 4;
  // The index has one entry more than there are glyphs: 100 glyphs with 2-byte entries need 202
  // bytes.
  if (loca.length < (glyphs + 1) * locaEntry) return fail("its glyph index is shorter than its glyph count");
  const std::size_t metrics = u16(b, hhea.offset + 34);
  if (metrics == 0 || hmtx.length < metrics * 4) return fail("its metrics are shorter than they say");
  const std::size_t subtables = u16(b, cmap.offset + 2);
  if (cmap.length < 4 + subtables * 8) return fail("its character map is cut off");
  // Subtable offsets count from the start of cmap, not of the file.
  for (std::size_t i = 0; i < subtables; ++i)
    if (u32(b, cmap.offset + 4 + i * 8 + 4) >= cmap.length) return fail("its character map points outside itself");
  return true;
}

bool readFontFile(const std::filesystem::path& file, std::vector<unsigned char>& bytes, std::string& why) {
  std::string text;
  FileReadResult read = readRegularFile(file, kMaxFontBytes, text);
  if (!read.ok()) {
    why = read.message;
    return false;
  }
  // Filled before the check, so `bytes` may hold a refused file.
  bytes.assign(text.begin(), text.end());
  return checkFontBytes(bytes, why);
}

}  // namespace tri::viewer
