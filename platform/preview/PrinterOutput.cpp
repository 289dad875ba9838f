/*
 * Paints prepared pages onto a printer one by one, switching the page layout only where a page's
 * paper differs from the printer's current one.
 */
#include "preview/PrinterOutput.h"

#include "report/PagePainter.h"

#include <QPainter>
#include <QPrinter>

bool printPages(const PreparedReport &report, QPrinter &printer)
{
    const int count = int(report.pages.size());
    int from = 1;
    int to = count;
    // A range applies only for PageRange with a positive start: 3..9 on a 5-page report prints
    // pages 3 to 5, and a toPage of 0 runs to the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(printer.fromPage(), 1);
        to = std::min(printer.toPage() > 0 ? printer.toPage() : count, count);
    }
    // Also covers an empty report: from 1 to 0 prints nothing and counts as success.
    if (from > to)
        return true;
    // The first page's layout is set before begin(), while the printer still takes it.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutFor(report.pages[from - 1]));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int number = from; number <= to; ++number) {
        const PreparedPage &page = report.pages[number - 1];
        if (number > from) {
            // A printer refuses a new layout once it runs; only a page of
            // another paper needs one.
            const QPageLayout layout = pageLayoutFor(page);
            if (!layout.isEquivalentTo(printer.pageLayout()))
                printer.setPageLayout(layout);
            printer.newPage();
        }
        paintPage(painter, page);
    }
    return painter.end();
}
