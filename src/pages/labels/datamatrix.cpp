/*
 * Has libzint draw a square DataMatrix into an RGB bitmap, then samples that bitmap into one byte
 * per module.
 */
#include "pages/labels/datamatrix.h"

#include <zint.h>

#include <memory>

namespace kovra {

std::optional<ModuleGrid> EncodeDataMatrix(std::string_view text, std::string* error) {
  // The deleter frees the symbol on every return path.
  std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
  if (!symbol) {
    if (error) *error = "out of memory";
    return std::nullopt;
  }
  symbol->symbology = BARCODE_DATAMATRIX;
  symbol->option_3 = DM_SQUARE;
  symbol->show_hrt = 0;
  symbol->whitespace_width = 0;
  symbol->border_width = 0;
  symbol->scale = 0.5f;  // one pixel per module
  const int rc = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                            static_cast<int>(text.size()), 0);
  // Codes below ZINT_ERROR are warnings, and the symbol is still usable.
  if (rc >= ZINT_ERROR) {
    if (error) *error = symbol->errtxt;
    return std::nullopt;
  }
  // The raster has a whole number of pixels per module; read the middle of each.
  ModuleGrid grid;
  grid.width = symbol->width;
  grid.height = symbol->rows;
  if (grid.width <= 0 || grid.height <= 0 || symbol->bitmap_width < grid.width ||
      symbol->bitmap_height < grid.height) {
    if (error) *error = "unexpected symbol size";
    return std::nullopt;
  }
  const int px = symbol->bitmap_width / grid.width, py = symbol->bitmap_height / grid.height;
  grid.dark.resize(static_cast<size_t>(grid.width * grid.height));
  for (int y = 0; y < grid.height; ++y)
    for (int x = 0; x < grid.width; ++x) {
      // Three bytes per pixel, of which the first is enough for black and white. With 12 modules
      // over 24 pixels, px is 2 and module (3, 0) reads pixel (7, 1), at byte (1 * 24 + 7) * 3 =
      // 93.
      const size_t at = (static_cast<size_t>(y * py + py / 2) * symbol->bitmap_width + x * px + px / 2) * 3;
      grid.dark[static_cast<size_t>(y * grid.width + x)] = symbol->bitmap[at] < 128 ? 1 : 0;
    }
  return grid;
}

}  // namespace kovra
