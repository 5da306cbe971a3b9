#pragma once
// The UI font as the settings name it: any file at all, so it is read with a cap and its table
// directory is checked before the TrueType rasteriser, which trusts every offset, sees it.
#include <filesystem>
#include <string>
#include <vector>

namespace tri::viewer {

// The most a font file may hold; the UI's fonts are a few hundred KiB.
inline constexpr std::size_t kMaxFontBytes = std::size_t{32} << 20;

// Reads `file` into `bytes` when it is a TrueType font whose tables all lie inside it and hold the
// fields the rasteriser reads at fixed places; false with `why` set otherwise (a missing file, a
// picture named by mistake, a cut-off download, a font with PostScript outlines).
bool readFontFile(const std::filesystem::path& file, std::vector<unsigned char>& bytes, std::string& why);

// The same checks on bytes already in memory.
bool checkFontBytes(const std::vector<unsigned char>& bytes, std::string& why);

}  // namespace tri::viewer
