/*
 * Translates stored font records to QFont and back, and picks a font that really exists for
 * drawing. ResolveCommonFont tries the record itself, then the message font, then the fallback
 * faces with the Cyrillic character set, then the same faces with the default one. FontFromRecord
 * makes each candidate from a record and CanCreateFont judges it. CreateCommonFont selects the
 * result into a painter for the lifetime of a CommonFont. The message hook and the message
 * counters are the only shared state, held in State without a lock.
 */
#include "config/CommonFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "config/cp1251.h"
#include "config/message_sink.h"

namespace kovra {
namespace {

constexpr int kMaxPixelSize = 4096;

QString FaceOf(const FontRecord& r) { return QString::fromStdString(Cp1251ToUtf8(r.FaceName())); }

QFont::StyleHint StyleHintOf(uint8_t pitchAndFamily) {
  // The high four bits hold the family; FontFromRecord reads the pitch from the low two.
  switch (pitchAndFamily & 0xF0) {
    case 0x10: return QFont::Serif;       // FF_ROMAN
    case 0x20: return QFont::SansSerif;   // FF_SWISS
    case 0x30: return QFont::TypeWriter;  // FF_MODERN
    case 0x40: return QFont::Cursive;     // FF_SCRIPT
    case 0x50: return QFont::Decorative;  // FF_DECORATIVE
    default: return QFont::AnyStyle;
  }
}

struct Messages {
  FontMessageHook hook;
  int defaultCharsetLeft = 5;
  int failureLeft = 5;
};

Messages& State() {
  static Messages m;
  return m;
}

void Show(const QString& text) {
  if (State().hook) {
    State().hook(text);
  } else {
    ShowMessage(text.toStdString());
  }
}

FontRecord FallbackRecord(const FontFallbacks::Face& face, uint8_t charSet) {
  FontRecord r;
  r.height = face.height;
  r.charSet = charSet;
  r.SetFaceName(face.name);
  return r;
}

}  // namespace

QFont FontFromRecord(const FontRecord& r) {
  QFont f;
  f.setFamilies({FaceOf(r)});
  f.setStyleHint(StyleHintOf(r.pitchAndFamily));
  if ((r.pitchAndFamily & 3) == 1) f.setFixedPitch(true);  // FIXED_PITCH
  // A weight of 0 keeps QFont's default; QFont accepts 1 to 1000, so larger values are capped.
  if (r.weight > 0) f.setWeight(static_cast<QFont::Weight>(std::min(r.weight, 1000)));
  f.setItalic(r.italic != 0);
  f.setUnderline(r.underline != 0);
  f.setStrikeOut(r.strikeOut != 0);
  if (r.quality == 3) f.setStyleStrategy(QFont::NoAntialias);  // NONANTIALIASED_QUALITY
  if (r.height < 0) {
    // Negated in 64 bits because the negative of the smallest 32-bit height does not fit in 32
    // bits; that height ends as 4096.
    f.setPixelSize(static_cast<int>(std::min<int64_t>(-int64_t{r.height}, kMaxPixelSize)));
  } else if (r.height > 0) {
    // Windows matches a positive height against ascent + descent: scale the
    // pixel size by how much the cell exceeds it in this family.
    const int cell = std::min(r.height, kMaxPixelSize);
    f.setPixelSize(cell);
    const int measured = QFontMetrics(f).height();
    if (measured > 0) {
      // For a cell of 16 that measures 20, 16 * 16 / 20 = 12.8 gives 13 pixels. The clamp keeps
      // the size at 1 or more, since QFont rejects 0.
      const int px = static_cast<int>(std::lround(double(cell) * cell / measured));
      f.setPixelSize(std::clamp(px, 1, kMaxPixelSize));
    }
  }
  return f;
}

FontRecord RecordFromFont(const QFont& font, const FontRecord& base) {
  FontRecord r = base;
  // The font is compared with what the base record yields, not with the record's own numbers. A
  // base height of 16 may give a 13 pixel font; if the font still has 13, the record keeps 16.
  const QFont was = FontFromRecord(base);
  if (font.family() != was.family()) {
    // A name cp1251 cannot hold keeps the stored one.
    if (auto face = Utf8ToCp1251(font.family().toStdString())) r.SetFaceName(*face);
  }
  if (font.pixelSize() != was.pixelSize() || font.pointSizeF() != was.pointSizeF()) {
    // pixelSize() is -1 for a font sized in points, so QFontInfo supplies the pixels. A changed
    // size is stored as a negative, that is a character height, even when the base held a cell
    // height.
    const int px = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    if (px > 0) r.height = -px;
  }
  if (font.weight() != was.weight()) r.weight = font.weight();
  if (font.italic() != was.italic()) r.italic = font.italic() ? 1 : 0;
  if (font.underline() != was.underline()) r.underline = font.underline() ? 1 : 0;
  if (font.strikeOut() != was.strikeOut()) r.strikeOut = font.strikeOut() ? 1 : 0;
  return r;
}

bool CanCreateFont(const QFont& font) {
  return !font.family().isEmpty() &&
         QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) == 0;
}

bool CanCreateFont(const FontRecord& record) {
  const QFont f = FontFromRecord(record);
  if (!CanCreateFont(f)) return false;
  if (record.charSet != kCyrillicCharset) return true;
  // Asks about the resolved family, the one that will actually draw.
  return QFontDatabase::writingSystems(QFontInfo(f).family()).contains(QFontDatabase::Cyrillic);
}

void SetFontMessageHook(FontMessageHook hook) { State().hook = std::move(hook); }

void ResetFontMessageCounts() {
  State().defaultCharsetLeft = 5;
  State().failureLeft = 5;
}

FontFallbacks DefaultFontFallbacks() {
  FontFallbacks fb;
  // Fonts need a running QGuiApplication; without one messageFont stays empty and only the faces
  // are tried.
  if (QGuiApplication::instance()) {
    QFont message = QGuiApplication::font();
    // The default font may name an alias ("Sans Serif"); use what it is.
    message.setFamilies({QFontInfo(message).family()});
    fb.messageFont = message;
  }
  fb.faces = {{"Roman", 16}, {"Courier", 15}, {"Times", 15}, {"Times new Roman", 15}};
  return fb;
}

std::optional<QFont> ResolveCommonFont(const FontRecord& record, const FontFallbacks& fallbacks) {
  if (CanCreateFont(record)) return FontFromRecord(record);

  // Returned as it is: the record's size, weight and style do not carry over to a fallback.
  if (fallbacks.messageFont && CanCreateFont(*fallbacks.messageFont)) return fallbacks.messageFont;
  for (const auto& face : fallbacks.faces) {
    const FontRecord r = FallbackRecord(face, kCyrillicCharset);
    if (CanCreateFont(r)) return FontFromRecord(r);
  }

  for (const auto& face : fallbacks.faces) {
    const FontRecord r = FallbackRecord(face, kDefaultCharset);
    if (!CanCreateFont(r)) continue;
    // Tested before the decrement, so a start of 5 allows six messages (5 down to 0) and stops at
    // -1. The font is returned whether or not the message is shown.
    if (State().defaultCharsetLeft >= 0) {
      --State().defaultCharsetLeft;
      Show(QStringLiteral("(107261030)Can't set russian charset; use default charset for font %1")
               .arg(FaceOf(r)));
    }
    return FontFromRecord(r);
  }

  if (State().failureLeft >= 0) {
    --State().failureLeft;
    const QString last = fallbacks.faces.empty()
                             ? QString()
                             : QString::fromStdString(Cp1251ToUtf8(fallbacks.faces.back().name));
    Show(QStringLiteral("(107261029)Не удается установить фонт %1 (charset=DEFAULT_CHARSET)").arg(last));
    Show(QStringLiteral("(864611)"));
  }
  return std::nullopt;
}

// previous_ is read before setFont replaces the painter's font. The painter is held by reference
// and must outlive this object; nested ones must end in reverse order to restore the right font.
CommonFont::CommonFont(QPainter& painter, const QFont& font)
    : painter_(painter), previous_(painter.font()), font_(font) {
  painter_.setFont(font_);
}

CommonFont::~CommonFont() { painter_.setFont(previous_); }

std::unique_ptr<CommonFont> CreateCommonFont(QPainter& painter, const FontRecord& record,
                                             const FontFallbacks& fallbacks) {
  auto font = ResolveCommonFont(record, fallbacks);
  if (!font) return nullptr;
  return std::make_unique<CommonFont>(painter, *font);
}

}  // namespace kovra
