#pragma once

#include "report/PreparedReport.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

// What the report benchmarks measure the engine against.
namespace benchreport {

double timeMs(const std::function<void()> &work);

// Best times of the two, run in turns so a busy machine weighs on both alike.
std::pair<double, double> bestInTurns(int runs, const std::function<void()> &engine,
                                      const std::function<void()> &baseline);

// What a hand-written report would draw: every text with its font in its
// box, and the boxes' frames, page by page.
struct BaselineText {
    QRectF rect; // 96 dpi
    QFont font;
    int flags;
    QString text;
    bool framed;
};

std::vector<std::vector<BaselineText>> baselineFrom(const PreparedReport &report);
// Bare QPainter drawing those texts into a PDF.
void writeBaselinePdf(const std::vector<std::vector<BaselineText>> &pages, const QString &path);

} // namespace benchreport
