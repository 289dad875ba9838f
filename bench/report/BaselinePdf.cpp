#include "BaselinePdf.h"

#include <QElapsedTimer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace benchreport {

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    // nsecsElapsed over 1e6 gives fractional milliseconds, e.g. 2,500,000 ns becomes 2.5 ms.
    return timer.nsecsElapsed() / 1e6;
}

std::pair<double, double> bestInTurns(int runs, const std::function<void()> &engine,
                                      const std::function<void()> &baseline)
{
    // 1e300 exceeds any real time, so the first run replaces it; with runs of zero or less both
    // values come back as 1e300.
    double bestEngine = 1e300;
    double bestBaseline = 1e300;
    for (int i = 0; i < runs; ++i) {
        bestEngine = std::min(bestEngine, timeMs(engine));
        bestBaseline = std::min(bestBaseline, timeMs(baseline));
    }
    return {bestEngine, bestBaseline};
}

std::vector<std::vector<BaselineText>> baselineFrom(const PreparedReport &report)
{
    std::vector<std::vector<BaselineText>> pages;
    for (const PreparedPage &page : report.pages) {
        std::vector<BaselineText> texts;
        for (const PreparedItem &item : page.items) {
            // Only memos become text, but every page still pushes a vector, possibly empty, so the
            // page count matches the report.
            if (item.object->kind != ObjectKind::Memo)
                continue;
            // Centred objects get AlignHCenter and every other alignment falls back to left; text
            // is always vertically centred.
            const int flags = (item.object->hAlign == HAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
            // An item is framed only when frame.sides equals 15 exactly.
            texts.push_back({item.rect, item.object->font, flags, item.text, item.object->frame.sides == 15});
        }
        pages.push_back(std::move(texts));
    }
    return pages;
}

void writeBaselinePdf(const std::vector<std::vector<BaselineText>> &pages, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    // Rects are in 96 dpi units and the writer is at 600 dpi, so scale is 6.25; e.g. x = 96 maps
    // to 600 device units.
    const double scale = 600 / 96.0;
    bool first = true;
    for (const auto &page : pages) {
        // The painter starts on the writer's first page, so newPage is called only before the
        // second and later pages.
        if (!first)
            writer.newPage();
        first = false;
        for (const BaselineText &text : page) {
            const QRectF rect(text.rect.x() * scale, text.rect.y() * scale, text.rect.width() * scale,
                              text.rect.height() * scale);
            if (text.framed) {
                painter.setPen(QPen(Qt::black, scale));
                painter.drawRect(rect);
            }
            painter.setFont(text.font);
            // The text box is inset by 2 px horizontally and 1 px vertically, in 96 dpi units,
            // inside the frame.
            painter.drawText(rect.adjusted(2 * scale, scale, -2 * scale, -scale), text.flags, text.text);
        }
    }
}

} // namespace benchreport
