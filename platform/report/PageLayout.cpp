#include "report/PageLayout.h"

#include "report/ReportError.h"
#include "report/ReportLimits.h"
#include "report/TextExpander.h"

namespace {

struct PendingTotal {
    std::size_t page;
    std::size_t item;
    ExpandedText text;
};

const ReportBand *bandOfKind(const ReportPage &page, BandKind kind)
{
    for (const auto &band : page.bands)
        if (band->kind == kind && band->visible)
            return band.get();
    return nullptr;
}

class LayoutRun {
public:
    LayoutRun(PreparedReport &out, const DatasetList &datasets, const LayoutOptions &options)
        : out_(out), options_(options)
    {
        context_.datasets = &datasets;
        context_.printedAt = options.printedAt;
    }

    void layOutPage(const ReportPage &page)
    {
        page_ = &page;
        footer_ = bandOfKind(page, BandKind::PageFooter);
        startPage();
        if (const ReportBand *title = bandOfKind(page, BandKind::ReportTitle))
            place(*title);
        placePageHeaders();
        for (const auto &band : page.bands)
            if (band->kind == BandKind::MasterData && band->visible)
                layOutData(*band);
        if (const ReportBand *summary = bandOfKind(page, BandKind::ReportSummary)) {
            makeRoom(summary->geometry.height());
            place(*summary);
        }
        finishPage();
    }

    void fillTotals()
    {
        const int total = int(out_.pages.size());
        for (PendingTotal &pending : pending_) {
            fillTotalPages(pending.text, total);
            out_.pages[pending.page].items[pending.item].text = std::move(pending.text.text);
        }
        pending_.clear();
    }

private:
    void layOutData(const ReportBand &band)
    {
        ReportDataset *dataset = context_.datasets->find(band.datasetName);
        if (!dataset) {
            for (int line = 1; line <= band.rowCount; ++line)
                placeRow(band, line);
            return;
        }
        dataset->first();
        for (int line = 1; !dataset->eof(); ++line) {
            placeRow(band, line);
            dataset->next();
        }
    }

    void placeRow(const ReportBand &band, int line)
    {
        context_.line = line;
        makeRoom(band.geometry.height());
        place(band);
    }

    void startPage()
    {
        if (out_.pages.size() >= std::size_t(reportlimits::MaxPages))
            throw ReportError(QStringLiteral("Отчёт не может быть длиннее %1 страниц.").arg(reportlimits::MaxPages));
        PreparedPage page;
        page.paperMillimetres = options_.paper ? options_.paper->paperMillimetres
                                               : QSizeF(page_->paperWidth, page_->paperHeight);
        const QMarginsF margins = marginsMillimetres();
        page.marginsMillimetres = margins;
        out_.pages.push_back(std::move(page));
        context_.page = int(out_.pages.size());
        left_ = margins.left() * PixelsPerMillimetre;
        top_ = margins.top() * PixelsPerMillimetre;
        bottom_ = (out_.pages.back().paperMillimetres.height() - margins.bottom()) * PixelsPerMillimetre;
        y_ = top_;
        limit_ = bottom_ - (footer_ ? footer_->geometry.height() : 0);
        bandsAfterHeaders_ = 0;
    }

    void placePageHeaders()
    {
        if (const ReportBand *header = bandOfKind(*page_, BandKind::PageHeader))
            place(*header);
        if (const ReportBand *columns = bandOfKind(*page_, BandKind::ColumnHeader))
            place(*columns);
        bandsAfterHeaders_ = 0;
    }

    void finishPage()
    {
        if (footer_) {
            y_ = limit_;
            place(*footer_);
        }
    }

    // A band taller than a whole page is placed anyway rather than looping.
    void makeRoom(double height)
    {
        if (y_ + height <= limit_ + 0.001 || bandsAfterHeaders_ == 0)
            return;
        finishPage();
        startPage();
        placePageHeaders();
    }

    void place(const ReportBand &band)
    {
        PreparedPage &page = out_.pages.back();
        PlacedBand placed{&band, int(page.items.size()), 0};
        const QPointF origin(left_ + band.geometry.left(), y_);
        for (const auto &object : band.objects) {
            if (!object->visible)
                continue;
            PreparedItem item{object.get(), object->geometry.translated(origin), QString()};
            if (object->kind == ObjectKind::Memo) {
                ExpandedText text = object->allowExpressions
                                        ? expandText(object->text, object->format, context_)
                                        : ExpandedText{object->text, {}};
                if (text.totalPagesAt.isEmpty())
                    item.text = std::move(text.text);
                else
                    pending_.push_back({out_.pages.size() - 1, page.items.size(), std::move(text)});
            }
            page.items.push_back(std::move(item));
            if (++placedObjects_ > reportlimits::MaxPlacedObjects)
                throw ReportError(QStringLiteral("Отчёт слишком велик: в нём больше %1 объектов.")
                                      .arg(reportlimits::MaxPlacedObjects));
        }
        placed.endItem = int(page.items.size());
        page.bands.push_back(placed);
        y_ += band.geometry.height();
        ++bandsAfterHeaders_;
    }

    QMarginsF marginsMillimetres() const
    {
        if (options_.paper)
            return options_.paper->marginsMillimetres;
        return QMarginsF(page_->leftMargin, page_->topMargin, page_->rightMargin, page_->bottomMargin);
    }

    PreparedReport &out_;
    const LayoutOptions &options_;
    ExpansionContext context_;
    const ReportPage *page_ = nullptr;
    const ReportBand *footer_ = nullptr;
    std::vector<PendingTotal> pending_;
    double left_ = 0;
    double top_ = 0;
    double bottom_ = 0;
    double y_ = 0;
    double limit_ = 0;
    int bandsAfterHeaders_ = 0;
    std::size_t placedObjects_ = 0;
};

} // namespace

PreparedReport layoutReport(const std::shared_ptr<const ReportTemplate> &source,
                            const DatasetList &datasets, const LayoutOptions &options)
{
    PreparedReport out;
    out.source = source;
    out.printedAt = options.printedAt.isValid() ? options.printedAt : QDateTime::currentDateTime();
    LayoutOptions effective = options;
    effective.printedAt = out.printedAt;
    LayoutRun run(out, datasets, effective);
    for (const auto &page : source->pages)
        if (page->visible)
            run.layOutPage(*page);
    run.fillTotals();
    return out;
}
