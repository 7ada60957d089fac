/*
 * Lays labels out on pages and draws them to a printer, a PDF file or preview images. All three go
 * through PaintLabelPages, which works in millimetres scaled by pxPerMm and leaves the opening of
 * the next page to a callback, so they share one layout. Each caller opens the first page itself;
 * the callback serves only the pages after it. PaintLabel fits one label into its rectangle, with
 * the code on the left and the text in the room that remains.
 */
#include "pages/labels/LabelPages.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <memory>

#include "frame/UiText.h"
#include "pages/labels/datamatrix.h"

namespace kovra {
namespace {

constexpr double kPadMm = 1.5;
constexpr int kQuietModules = 1;  // the blank border a reader needs

// One pixel per module, dark as 0 and light as 255; drawing enlarges it later. Rows are reached
// through scanLine because QImage may pad them.
QImage ModuleImage(const ModuleGrid& grid) {
  QImage image(grid.width, grid.height, QImage::Format_Grayscale8);
  for (int y = 0; y < grid.height; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < grid.width; ++x) line[x] = grid.at(x, y) ? 0 : 255;
  }
  return image;
}

void PaintLabel(QPainter& p, const QRectF& r, double pxPerMm, const LabelContent& label) {
  const double pad = kPadMm * pxPerMm;
  const QRectF inner = r.adjusted(pad, pad, -pad, -pad);
  double textLeft = inner.left();
  // When the code cannot be encoded, no symbol is drawn and the text gets the whole inner width.
  if (const auto grid = EncodeDataMatrix(label.code)) {
    // Whole device pixels per module keep every module the same size.
    const double side = std::min(inner.height(), inner.width() * 0.4);
    const int modules = grid->width + 2 * kQuietModules;
    // Rounded down so that the symbol and its border fit: a side of 200 pixels with 16 + 2 modules
    // gives 11 pixels each and a symbol of 176. It never goes below one pixel.
    const double module = std::max(1.0, std::floor(side / modules));
    const double symbol = module * grid->width;
    const QRectF target(inner.left() + module * kQuietModules,
                        inner.top() + (inner.height() - symbol) / 2, symbol, symbol);
    p.drawImage(target, ModuleImage(*grid));
    // Leaves the quiet border and one more module free before the text begins.
    textLeft = target.right() + module * (kQuietModules + 1);
  }
  if (label.lines.empty()) return;
  const QRectF text(textLeft, inner.top(), inner.right() - textLeft, inner.height());
  // Divides by four lines at least, so a label with one or two lines does not get oversized type;
  // more than four make each line lower.
  const double lineHeight = text.height() / std::max<size_t>(label.lines.size(), 4);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(std::max(1, static_cast<int>(lineHeight * 0.78)));
  // Smaller type rather than cut lines, when the widest does not fit.
  double widest = 0;
  for (const std::string& line : label.lines)
    widest = std::max(widest, QFontMetricsF(font, p.device()).horizontalAdvance(FromCp(line)));
  // Scales by the share that fits: text 300 wide in a space of 240 takes a 20 pixel font down to
  // 16. Pixel sizes must be above zero, hence the lower bound.
  if (widest > text.width() && widest > 0)
    font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * text.width() / widest)));
  p.setFont(font);
  // Measured again because the font may just have shrunk. Eliding is the last resort for a line
  // that is still too wide.
  const QFontMetricsF metrics(font, p.device());
  for (size_t i = 0; i < label.lines.size(); ++i) {
    const QRectF line(text.left(), text.top() + static_cast<double>(i) * lineHeight, text.width(), lineHeight);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(FromCp(label.lines[i]), Qt::ElideRight, line.width()));
  }
}

}  // namespace

// ExactMatch keeps the label stock's own size instead of a similar standard one. The margins are
// zero because label positions are counted from the corner of the page.
QPageLayout LabelPageLayout(const LabelSettings& s) {
  const QPageSize size(QSizeF(PageWidth(s), PageHeight(s)), QPageSize::Millimeter, QString(),
                       QPageSize::ExactMatch);
  return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool PaintLabelPages(QPainter& p, double pxPerMm, const LabelSettings& s, const std::vector<LabelContent>& labels,
                     const std::function<bool()>& newPage) {
  // Smoothing would blur the edges between modules when the small symbol image is enlarged.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setPen(Qt::black);
  const std::vector<LabelPlace> places = PlaceLabels(s, static_cast<int>(labels.size()));
  int page = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    // Relies on the places coming in page order, starting with page 0, which is already open. A
    // page that cannot be opened ends the run with false.
    if (places[i].page != page) {
      if (!newPage()) return false;
      page = places[i].page;
    }
    const MmRect& m = places[i].rect;
    PaintLabel(p, QRectF(m.x * pxPerMm, m.y * pxPerMm, m.w * pxPerMm, m.h * pxPerMm), pxPerMm, labels[i]);
  }
  return true;
}

bool PrintLabels(QPrinter& printer, const LabelSettings& s, const std::vector<LabelContent>& labels) {
  // Puts the origin at the corner of the paper rather than of the printable area, as the label
  // positions expect.
  printer.setFullPage(true);
  printer.setPageLayout(LabelPageLayout(s));
  QPainter p;
  if (!p.begin(&printer)) return false;
  const double pxPerMm = printer.resolution() / 25.4;
  const bool done = PaintLabelPages(p, pxPerMm, s, labels, [&] { return printer.newPage(); });
  // end() stands first so that the print job is closed even when painting stopped early.
  return p.end() && done;
}

bool WriteLabelsPdf(const QString& path, const LabelSettings& s, const std::vector<LabelContent>& labels,
                    QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error) *error = file.errorString();
    return false;
  }
  bool done = false;
  {
    // The inner block makes the painter and then the writer go out of scope before the file is
    // closed, since the PDF is completed only when painting ends.
    QPdfWriter writer(&file);
    // Set before the scale is worked out from resolution() below.
    writer.setResolution(600);
    writer.setPageLayout(LabelPageLayout(s));
    writer.setCreator(QStringLiteral("Kovra"));
    QPainter p(&writer);
    done = PaintLabelPages(p, writer.resolution() / 25.4, s, labels, [&] { return writer.newPage(); });
  }
  file.close();
  // Checked after closing, so that an error in writing out the last data is noticed too.
  if (!done || file.error() != QFileDevice::NoError) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

std::vector<QImage> RenderLabelPages(const LabelSettings& s, const std::vector<LabelContent>& labels, int dpi) {
  const double pxPerMm = dpi / 25.4;
  // Adding 0.5 rounds to the nearest pixel: 50 mm at 300 dpi is 590.55 and becomes 591.
  const QSize size(static_cast<int>(PageWidth(s) * pxPerMm + 0.5), static_cast<int>(PageHeight(s) * pxPerMm + 0.5));
  auto blank = [&] {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
    return image;
  };
  std::vector<QImage> pages;
  // Room for every page first: the painter keeps painting on the last one.
  pages.reserve(static_cast<size_t>(std::max(1, PageCount(s, static_cast<int>(labels.size())))));
  // The first page is made in any case, so an empty list of labels gives one blank page.
  pages.push_back(blank());
  QPainter p(&pages.back());
  // For each further page the painter must let go of the finished image before it begins on the
  // new one.
  PaintLabelPages(p, pxPerMm, s, labels, [&] {
    p.end();
    pages.push_back(blank());
    return p.begin(&pages.back());
  });
  p.end();
  return pages;
}

}  // namespace kovra
