#pragma once
// The common font: the stored description mapped to a QFont, and the
// drawing font made from it with its fallbacks.
#include <QFont>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/font_record.h"

class QPainter;

namespace kovra {

// The description as a QFont. A negative height is the character height in
// pixels, a positive one the cell height (ascent + descent), 0 the default
// size. Escapement, orientation, width and the precisions have no QFont
// counterpart.
QFont FontFromRecord(const FontRecord& record);

// What the font carries, written over the record it came from: fields the
// font cannot carry, and values it carries unchanged, keep the base's bytes.
FontRecord RecordFromFont(const QFont& font, const FontRecord& base);

// fontconfig always substitutes something, so a font exists only when the
// family it resolves to is the one asked for (case aside).
bool CanCreateFont(const QFont& font);
// As above; a Cyrillic character set also needs a family with Cyrillic.
bool CanCreateFont(const FontRecord& record);

// Where the font messages go; by default the message sink. Texts in UTF-8.
using FontMessageHook = std::function<void(const QString&)>;
void SetFontMessageHook(FontMessageHook hook);
// Each font message is shown at most six times per run; this starts a new
// count (for tests).
void ResetFontMessageCounts();

struct FontFallbacks {
  struct Face {
    std::string name;  // cp1251
    int32_t height;
  };
  std::optional<QFont> messageFont;
  std::vector<Face> faces;
};

// The application's default font stands for the system's message font;
// then Roman 16, Courier 15, Times 15 and Times new Roman 15.
FontFallbacks DefaultFontFallbacks();

// The description's font, else the first fallback that exists (Cyrillic
// first, then the default character set with a message); nullopt after the
// failure messages when none does.
std::optional<QFont> ResolveCommonFont(const FontRecord& record,
                                       const FontFallbacks& fallbacks = DefaultFontFallbacks());

// A font selected into a painter; the painter gets its previous font back
// when this is destroyed.
class CommonFont {
 public:
  CommonFont(QPainter& painter, const QFont& font);
  ~CommonFont();
  CommonFont(const CommonFont&) = delete;
  CommonFont& operator=(const CommonFont&) = delete;
  const QFont& font() const { return font_; }

 private:
  QPainter& painter_;
  QFont previous_;
  QFont font_;
};

// nullptr when no font could be made; the painter then keeps its font.
std::unique_ptr<CommonFont> CreateCommonFont(QPainter& painter, const FontRecord& record,
                                             const FontFallbacks& fallbacks = DefaultFontFallbacks());

}  // namespace kovra
