#pragma once
// Labels on paper: each label's DataMatrix and lines painted in its place,
// page after page, to a printer, a PDF file or images (the preview, the
// pictures).
#include <QImage>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <vector>

#include "pages/labels/label_layout.h"

class QPainter;
class QPrinter;

namespace kovra {

// The layout's page, without margins (the layout places its labels itself).
QPageLayout LabelPageLayout(const LabelSettings& s);

// Paints the labels with pxPerMm device pixels per millimetre; newPage
// starts the next page (false stops: the device failed).
bool PaintLabelPages(QPainter& painter, double pxPerMm, const LabelSettings& s,
                     const std::vector<LabelContent>& labels, const std::function<bool()>& newPage);

// On a printer the print dialog configured (a CUPS queue or a PDF file).
bool PrintLabels(QPrinter& printer, const LabelSettings& s, const std::vector<LabelContent>& labels);
// To a PDF file; false with the reason in `error` (UTF-8).
bool WriteLabelsPdf(const QString& path, const LabelSettings& s, const std::vector<LabelContent>& labels,
                    QString* error = nullptr);
// Every page as a white image at this resolution.
std::vector<QImage> RenderLabelPages(const LabelSettings& s, const std::vector<LabelContent>& labels, int dpi);

}  // namespace kovra
