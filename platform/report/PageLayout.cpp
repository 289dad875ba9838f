/*
 * Lays a report template out into prepared pages. It places bands from top to bottom, expands
 * memos, runs each data band once per row, places group headers and footers as the keys change,
 * and breaks the page when a band does not fit. LayoutRun holds the state of one pass: the current
 * page and y, the totals and the bands where they gather and reset, a kept group that may have to
 * move, and memo texts still waiting for the page count. layOutPage compiles the memos of a
 * template page once, then places the title, headers, data blocks, summary and footers in that
 * order. layoutReport runs one pass, and a second that knows the page count when some memo needs
 * it inside an expression.
 */
#include "report/PageLayout.h"

#include "report/BandTree.h"
#include "report/ReportError.h"
#include "report/ReportLimits.h"
#include "report/ReportTotals.h"
#include "report/TextExpander.h"

#include <QSet>
#include <unordered_map>

namespace {

// A memo whose text still waits for the page count, addressed by page and item index. These
// indexes move with the item when a kept group is cut and pasted.
struct PendingTotal {
    std::size_t page;
    std::size_t item;
    ExpandedText text;
};

// Where a total is printed and which rows it gathers.
struct TotalSite {
    const ExprNode *total;
    const ReportObject *memo;
    const ReportBand *host; // nullptr on the page itself
    // The MasterData band whose rows are gathered; when no such band is found the total is
    // spoiled.
    const ReportBand *data;
};

// The rows of a data band: its dataset's, or RowCount empty rows when the
// band has no dataset.
class RowCursor {
public:
    RowCursor(ReportDataset *dataset, int rowCount) : dataset_(dataset), rowCount_(rowCount) {}
    // Without a dataset the cursor counts from 0 to rowCount - 1, so a band with RowCount 3 and no
    // dataset prints three times.
    void first() { dataset_ ? dataset_->first() : void(position_ = 0); }
    void next() { dataset_ ? dataset_->next() : void(++position_); }
    void prior() { dataset_ ? dataset_->prior() : void(--position_); }
    bool eof() { return dataset_ ? dataset_->eof() : position_ >= rowCount_; }

private:
    ReportDataset *dataset_;
    int rowCount_;
    int position_ = 0;
};

QString objectLabel(const ReportObject &object)
{
    return object.name.isEmpty() ? QStringLiteral("без имени") : object.name;
}

bool showsSomething(const PreparedItem &item)
{
    // Decides whether the report is blank: a memo counts only with visible text, fill, hatch or
    // frame, while lines and shapes always count.
    const ReportObject &object = *item.object;
    switch (object.kind) {
    case ObjectKind::Memo:
        return !item.text.trimmed().isEmpty() || object.fill.isValid() || object.hatch != Qt::NoBrush
               || object.frame.sides != 0;
    case ObjectKind::Picture:
        return !object.picture.isNull() || object.fill.isValid() || object.frame.sides != 0;
    case ObjectKind::Line:
    case ObjectKind::Shape: return true;
    }
    return false;
}

class LayoutRun {
public:
    LayoutRun(PreparedReport &out, const ReportTemplate &source, const DatasetList &datasets,
              const LayoutOptions &options, std::optional<int> totalPages)
        : out_(out), options_(options)
    {
        context_.datasets = &datasets;
        context_.variables = &source.variables;
        context_.printedAt = options.printedAt;
        // nullopt on the first pass, where TotalPages in an expression throws.
        context_.totalPages = totalPages;
        // Totals in expressions read the values this run has gathered so far.
        context_.total = [this](const ExprNode &total) { return totals_.value(total); };
    }

    void layOutPage(const ReportPage &page)
    {
        page_ = &page;
        compilePage(page);
        // The footers are found before startPage, which reserves their height above the bottom
        // margin.
        footer_ = bandOfKind(page, BandKind::PageFooter);
        columnFooter_ = bandOfKind(page, BandKind::ColumnFooter);
        startPage();
        placeFlow(bandOfKind(page, BandKind::ReportTitle));
        placePageHeaders();
        for (const DataBlock &block : dataBlocks(page))
            runBlock(block);
        placeFlow(bandOfKind(page, BandKind::ReportSummary));
        // Only the final page of the template page counts as last, for printOnLastPage.
        finishPage(true);
    }

    void fillTotalPages()
    {
        // The count covers every page of every template page laid out in this run.
        const int total = int(out_.pages.size());
        for (PendingTotal &pending : pending_) {
            ::fillTotalPages(pending.text, total);
            out_.pages[pending.page].items[pending.item].text = std::move(pending.text.text);
        }
        pending_.clear();
    }

    bool countsPagesInside() const { return countsPagesInside_; }

private:
    // Every memo's text is parsed once; the totals in it are tied to the
    // data band whose rows they gather.
    void compilePage(const ReportPage &page)
    {
        sites_.clear();
        const auto compileObject = [&](const ReportObject &object, const ReportBand *host) {
            // Memos without expressions, and memos already compiled, are skipped; compiled_ is
            // keyed by object and kept across template pages.
            if (object.kind != ObjectKind::Memo || !object.allowExpressions || compiled_.count(&object))
                return;
            const CompiledText &text = compiled_.emplace(&object, compileText(object.text)).first->second;
            // A single memo that uses the page count inside an expression is enough to require a
            // second pass.
            countsPagesInside_ = countsPagesInside_ || text.countsPagesInside;
            for (const CompiledText::Piece &piece : text.pieces)
                if (piece.expression)
                    forEachNode(*piece.expression, [&](const ExprNode &node) {
                        // Every Aggregate node, however deeply nested, gets its own site.
                        if (node.kind == ExprNode::Kind::Aggregate)
                            addSite(page, node, object, host);
                    });
        };
        // Band objects are hosted by their band; objects under and over the bands belong to the
        // page.
        for (const auto &band : page.bands)
            for (const auto &object : band->objects)
                compileObject(*object, band.get());
        for (const auto *objects : {&page.objectsUnder, &page.objectsOver})
            for (const auto &object : *objects)
                compileObject(*object, nullptr);
    }

    void addSite(const ReportPage &page, const ExprNode &total, const ReportObject &memo, const ReportBand *host)
    {
        const ReportBand *data = nullptr;
        // An unnamed band means the first MasterData band in page order.
        if (total.band.isEmpty()) {
            for (const auto &band : page.bands)
                if (band->kind == BandKind::MasterData) {
                    data = band.get();
                    break;
                }
        } else {
            data = bandNamed(page, total.band);
        }
        // A missing or non-MasterData band spoils the total; the site is recorded all the same.
        if (!data || data->kind != BandKind::MasterData)
            totals_.spoil(total, total.band.isEmpty() ? QStringLiteral("%1: на странице нет полосы данных").arg(total.name)
                                                      : QStringLiteral("%1: нет полосы данных «%2»").arg(total.name, total.band));
        sites_.push_back({&total, &memo, host, data});
    }

    void runBlock(const DataBlock &block)
    {
        const ReportBand &data = *block.data;
        const bool shown = data.visible;
        // A hidden band is walked only when some total over it counts hidden rows.
        if (!shown && !countsInvisibleRows(data))
            return;
        ReportDataset *dataset = context_.datasets->find(data.datasetName);
        // A named dataset that cannot be found skips the block unless RowCount is set; with
        // RowCount it runs as empty rows.
        if (!dataset && !data.datasetName.isEmpty() && data.rowCount == 0)
            return;
        RowCursor rows(dataset, data.rowCount);
        rows.first();
        if (rows.eof())
            return;
        const std::size_t groups = block.groupHeaders.size();
        std::vector<QVariant> keys(groups);
        // The keys of the first row are the reference for spotting changes.
        for (std::size_t g = 0; g < groups; ++g)
            keys[g] = groupKey(*block.groupHeaders[g]);
        if (shown) {
            activeBlock_ = &block;
            activeGroups_ = 0;
            placeFlow(block.header);
            for (std::size_t g = 0; g < groups; ++g)
                openGroup(block, g);
        }
        int line = 1;
        while (true) {
            // line restarts at 1 whenever a group changes.
            context_.line = line++;
            if (shown) {
                // Room is made before the row is gathered, so footers placed on a page break show
                // totals without this row.
                makeRoom(data.geometry.height());
                gather(data, false);
                place(data);
                placeChildren(data);
            } else {
                gather(data, true);
            }
            rows.next();
            if (rows.eof())
                break;
            // changed becomes the outermost group whose key differs, and every group inside it
            // closes and reopens too. With groups country and city, a new country reopens city
            // even when the city name repeats.
            std::size_t changed = groups;
            for (std::size_t g = 0; g < groups; ++g) {
                const QVariant key = groupKey(*block.groupHeaders[g]);
                if (changed == groups && key != keys[g])
                    changed = g;
                keys[g] = key;
            }
            // Hidden bands only gather, so their groups are never opened or closed.
            if (changed == groups || !shown)
                continue;
            // The footers show the group that ends: step back onto its last row.
            rows.prior();
            // Innermost first: with groups 0 to 2 and group 1 changed, footer 2 is placed, then
            // footer 1.
            for (std::size_t g = groups; g-- > changed;)
                closeGroup(block, g);
            // Back onto the new group's first row before its headers are evaluated.
            rows.next();
            for (std::size_t g = changed; g < groups; ++g)
                openGroup(block, g);
            line = 1;
        }
        if (!shown)
            return;
        for (std::size_t g = groups; g-- > 0;)
            closeGroup(block, g);
        activeBlock_ = nullptr;
        placeFlow(block.footer);
    }

    void openGroup(const DataBlock &block, std::size_t g)
    {
        const ReportBand &header = *block.groupHeaders[g];
        // A page is forced only when something has been placed since the headers, so a group that
        // already starts a page does not leave a blank one.
        if (header.startNewPage && bandsAfterHeaders_ > 0)
            breakPage();
        // Only one kept group is tracked at a time; a kept group nested inside a tracked one is
        // not recorded.
        if (header.keepTogether && !keep_) {
            // Room is made first, so the recorded start lies on the page where the header actually
            // lands.
            makeRoom(header.geometry.height());
            const PreparedPage &page = out_.pages.back();
            // atTop means the group starts right under the headers, where moving it would gain
            // nothing.
            keep_ = KeptGroup{g, out_.pages.size() - 1, page.items.size(), page.bands.size(), y_, bandsAfterHeaders_ == 0};
        }
        placeFlow(&header);
        activeGroups_ = g + 1;
    }

    void closeGroup(const DataBlock &block, std::size_t g)
    {
        // activeGroups_ drops before the footer, so a page break during the footer does not
        // reprint this group's header.
        activeGroups_ = g;
        placeFlow(block.groupFooters[g]);
        if (keep_ && keep_->group == g)
            keep_.reset();
    }

    // A group kept together that does not fit under what is already on its
    // page moves whole to the next page; one longer than a page starts at
    // the top of one and runs on.
    struct KeptGroup {
        std::size_t group;
        std::size_t page;
        std::size_t firstItem;
        std::size_t firstBand;
        double top;
        bool atTop;
    };

    struct CutBands {
        std::vector<PreparedItem> items;
        std::vector<PlacedBand> bands;
        std::vector<std::size_t> pendingMoved; // indices into pending_
        double top = 0;
        double height = 0;
    };

    std::optional<CutBands> cutKeptGroup()
    {
        // Nothing is cut when the group already starts at the top of a page, or began on an
        // earlier page; it then runs on.
        if (!keep_ || keep_->atTop || keep_->page != out_.pages.size() - 1)
            return std::nullopt;
        PreparedPage &page = out_.pages.back();
        CutBands cut;
        cut.top = keep_->top;
        cut.height = y_ - keep_->top;
        // Items and bands from the group's start to the end of the page move out. Pending
        // page-count entries among them are remembered so their addresses can move too.
        cut.items.assign(std::make_move_iterator(page.items.begin() + std::ptrdiff_t(keep_->firstItem)),
                         std::make_move_iterator(page.items.end()));
        page.items.resize(keep_->firstItem);
        cut.bands.assign(page.bands.begin() + std::ptrdiff_t(keep_->firstBand), page.bands.end());
        page.bands.resize(keep_->firstBand);
        for (std::size_t i = 0; i < pending_.size(); ++i)
            if (pending_[i].page == keep_->page && pending_[i].item >= keep_->firstItem)
                cut.pendingMoved.push_back(i);
        y_ = keep_->top;
        return cut;
    }

    void pasteKeptGroup(CutBands &cut)
    {
        PreparedPage &page = out_.pages.back();
        const std::size_t itemBase = page.items.size();
        // shift turns old item indexes into new ones: a group starting at item 40, pasted after 12
        // header items, gets shift -28.
        const int shift = int(itemBase) - int(keep_->firstItem);
        // dy moves every item from the group's old top to the current y below the reprinted
        // headers.
        const double dy = y_ - cut.top;
        for (PreparedItem &item : cut.items) {
            item.rect.translate(0, dy);
            page.items.push_back(std::move(item));
        }
        for (PlacedBand band : cut.bands) {
            band.firstItem += shift;
            band.endItem += shift;
            page.bands.push_back(band);
        }
        for (const std::size_t i : cut.pendingMoved) {
            pending_[i].page = out_.pages.size() - 1;
            pending_[i].item = std::size_t(int(pending_[i].item) + shift);
        }
        // Marked atTop, so a group still too long breaks normally instead of moving again.
        keep_ = KeptGroup{keep_->group, out_.pages.size() - 1, itemBase, page.bands.size() - cut.bands.size(), y_, true};
        y_ += cut.height;
        // The pasted bands count as content, so the next makeRoom may break the page.
        bandsAfterHeaders_ += int(cut.bands.size());
    }

    // A condition that cannot be evaluated puts every row in one group.
    QVariant groupKey(const ReportBand &header)
    {
        try {
            const auto found = conditions_.find(&header);
            // Each condition is parsed once per header and cached. A parse error throws before
            // caching, so the text is parsed again later but noted only once.
            const ExprNode &condition = found != conditions_.end()
                                            ? *found->second
                                            : *conditions_.emplace(&header, parseCondition(header.condition)).first->second;
            return evaluate(condition, context_);
        } catch (const ExpressionError &error) {
            noteOnce(&header, QStringLiteral("Группа «%1»: условие «%2» не вычисляется: %3.")
                                  .arg(header.name, header.condition, error.reason()));
            // An invalid key equals every other invalid key, which keeps all rows in one group.
            return {};
        }
    }

    static std::shared_ptr<const ExprNode> parseCondition(const QString &condition)
    {
        QString text = condition.trimmed();
        // Brackets around the whole condition are optional: [a] and a read the same.
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
            text = text.mid(1, text.size() - 2);
        return parseExpression(text);
    }

    bool countsInvisibleRows(const ReportBand &data) const
    {
        for (const TotalSite &site : sites_)
            if (site.data == &data && (site.total->flags & ExprNode::CountInvisible))
                return true;
        return false;
    }

    // Adds the current row to the totals over this band; a row of a hidden
    // band counts only for totals that ask for hidden rows.
    void gather(const ReportBand &data, bool hiddenRow)
    {
        for (const TotalSite &site : sites_) {
            if (site.data != &data || (hiddenRow && !(site.total->flags & ExprNode::CountInvisible)))
                continue;
            if (site.total->total == ExprNode::Total::Count) {
                // Count adds an empty value for each row; no argument is evaluated.
                totals_.add(*site.total, {});
                continue;
            }
            try {
                totals_.add(*site.total, evaluate(*site.total->args[0], context_));
            } catch (const ExpressionError &error) {
                // An error in one row spoils only that total; the other totals go on gathering.
                totals_.spoil(*site.total, error.reason());
            }
        }
    }

    void startPage()
    {
        // Checked before the page is added, so no more than MaxPages pages are made.
        if (out_.pages.size() >= std::size_t(reportlimits::MaxPages))
            throw ReportError(QStringLiteral("Отчёт не может быть длиннее %1 страниц.").arg(reportlimits::MaxPages));
        PreparedPage page;
        // Paper size and margins from the options override those of the template page.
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
        // limit_ is the lowest y a flowing band may reach: the page bottom less the page and
        // column footers.
        limit_ = bottom_ - (footer_ ? footer_->geometry.height() : 0)
                 - (columnFooter_ ? columnFooter_->geometry.height() : 0);
        placeObjects(page_->objectsUnder);
    }

    void placePageHeaders()
    {
        // Only the report's very first page counts as first, not the first page of each template
        // page.
        const bool firstPage = out_.pages.size() == 1;
        if (const ReportBand *header = bandOfKind(*page_, BandKind::PageHeader))
            if (!firstPage || header->printOnFirstPage)
                placeWithChildren(*header);
        if (const ReportBand *columns = bandOfKind(*page_, BandKind::ColumnHeader))
            placeWithChildren(*columns);
        // Headers do not count as content, so makeRoom does not break a page that holds only
        // headers.
        bandsAfterHeaders_ = 0;
    }

    void finishPage(bool lastPage)
    {
        if (columnFooter_) {
            // The column footer sits directly above the page footer's reserved space, whatever the
            // height of the content.
            y_ = limit_;
            place(*columnFooter_);
        }
        const bool firstPage = out_.pages.size() == 1;
        if (footer_ && (!firstPage || footer_->printOnFirstPage) && (!lastPage || footer_->printOnLastPage)) {
            y_ = bottom_ - footer_->geometry.height();
            place(*footer_);
        }
        placeObjects(page_->objectsOver);
    }

    // Continues on a new page, repeating the headers the operator asked to
    // see again above the rows that carry on.
    void breakPage()
    {
        // Cut before the old page is finished, so its footers go onto a page that no longer holds
        // the group.
        std::optional<CutBands> moved = cutKeptGroup();
        finishPage(false);
        startPage();
        placePageHeaders();
        if (activeBlock_) {
            if (activeBlock_->header && activeBlock_->header->reprintOnNewPage)
                placeWithChildren(*activeBlock_->header);
            // A group that moves whole brings its own header along.
            const std::size_t reprinted = moved ? keep_->group : activeGroups_;
            // Group headers marked reprintOnNewPage repeat for every open group; when the group is
            // moved, only for the groups outside it.
            for (std::size_t g = 0; g < reprinted; ++g)
                if (activeBlock_->groupHeaders[g]->reprintOnNewPage)
                    placeWithChildren(*activeBlock_->groupHeaders[g]);
        }
        // Reset after the reprinted headers so that they do not count as content either.
        bandsAfterHeaders_ = 0;
        if (moved)
            pasteKeptGroup(*moved);
    }

    // A band taller than a whole page is placed anyway rather than looping.
    void makeRoom(double height)
    {
        // The 0.001 absorbs rounding. With nothing placed since the headers, a band stays on this
        // page even when it is too tall.
        if (y_ + height <= limit_ + 0.001 || bandsAfterHeaders_ == 0)
            return;
        breakPage();
    }

    void placeFlow(const ReportBand *band)
    {
        if (!band || !band->visible)
            return;
        makeRoom(band->geometry.height());
        place(*band);
        placeChildren(*band);
    }

    void placeWithChildren(const ReportBand &band)
    {
        place(band);
        placeChildren(band);
    }

    // A child names no parent, so a chain that loops back ends at the
    // first band seen twice.
    void placeChildren(const ReportBand &band)
    {
        std::vector<const ReportBand *> seen{&band};
        const ReportBand *child = band.childName.isEmpty() ? nullptr : bandNamed(*page_, band.childName);
        // Only bands of kind Child are followed; a hidden child is skipped, but its own child is
        // still visited.
        while (child && child->kind == BandKind::Child && std::find(seen.begin(), seen.end(), child) == seen.end()) {
            seen.push_back(child);
            if (child->visible) {
                makeRoom(child->geometry.height());
                place(*child);
            }
            child = child->childName.isEmpty() ? nullptr : bandNamed(*page_, child->childName);
        }
    }

    void place(const ReportBand &band)
    {
        if (!band.visible)
            return;
        PreparedPage &page = out_.pages.back();
        // firstItem and endItem bracket this band's items; this is the range that is cut and
        // shifted when a kept group moves.
        PlacedBand placed{&band, int(page.items.size()), 0};
        placeItems(band.objects, QPointF(left_ + band.geometry.left(), y_));
        placed.endItem = int(page.items.size());
        page.bands.push_back(placed);
        y_ += band.geometry.height();
        ++bandsAfterHeaders_;
        // A total printed in this band restarts after it unless it is Running, so a sum in a group
        // footer covers each group anew.
        for (const TotalSite &site : sites_)
            if (site.host == &band && !(site.total->flags & ExprNode::Running))
                totals_.reset(*site.total);
    }

    void placeObjects(const std::vector<std::unique_ptr<ReportObject>> &objects)
    {
        placeItems(objects, QPointF(left_, top_));
    }

    void placeItems(const std::vector<std::unique_ptr<ReportObject>> &objects, const QPointF &origin)
    {
        PreparedPage &page = out_.pages.back();
        for (const auto &object : objects) {
            if (!object->visible)
                continue;
            PreparedItem item{object.get(), object->geometry.translated(origin), QString()};
            if (object->kind == ObjectKind::Memo) {
                ExpandedText text = expand(*object);
                // A memo waiting for the page count is stored empty and recorded by page and item
                // index, which is the index the item gets when it is pushed below.
                if (text.totalPagesAt.isEmpty())
                    item.text = std::move(text.text);
                else
                    pending_.push_back({out_.pages.size() - 1, page.items.size(), std::move(text)});
            } else if (object->kind == ObjectKind::Picture && !object->pictureError.isEmpty()) {
                noteOnce(object.get(), QStringLiteral("Рисунок «%1» не напечатан: %2.")
                                           .arg(objectLabel(*object), object->pictureError));
            }
            page.items.push_back(std::move(item));
            // Counted over the whole pass.
            if (++placedObjects_ > reportlimits::MaxPlacedObjects)
                throw ReportError(QStringLiteral("Отчёт слишком велик: в нём больше %1 объектов.")
                                      .arg(reportlimits::MaxPlacedObjects));
        }
    }

    ExpandedText expand(const ReportObject &memo)
    {
        // Without expressions the text prints exactly as written, brackets included.
        if (!memo.allowExpressions)
            return ExpandedText{memo.text, {}, {}};
        // compiled_.at relies on compilePage having seen this memo, which it does for every memo
        // with allowExpressions.
        ExpandedText text = expandText(compiled_.at(&memo), memo.format, context_);
        if (!text.failure.isEmpty())
            noteOnce(&memo, QStringLiteral("Надпись «%1» напечатана без значения %2.").arg(objectLabel(memo), text.failure));
        return text;
    }

    void noteOnce(const void *about, const QString &note)
    {
        // One note per object or header per pass, however many rows or pages repeat the failure.
        if (noted_.contains(about))
            return;
        noted_.insert(about);
        out_.notes.append(note);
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
    ReportTotals totals_;
    std::unordered_map<const ReportObject *, CompiledText> compiled_;
    std::unordered_map<const ReportBand *, std::shared_ptr<const ExprNode>> conditions_;
    std::vector<TotalSite> sites_;
    QSet<const void *> noted_;
    bool countsPagesInside_ = false;
    const ReportPage *page_ = nullptr;
    const ReportBand *footer_ = nullptr;
    const ReportBand *columnFooter_ = nullptr;
    const DataBlock *activeBlock_ = nullptr;
    std::size_t activeGroups_ = 0;
    std::optional<KeptGroup> keep_;
    std::vector<PendingTotal> pending_;
    double left_ = 0;
    double top_ = 0;
    double bottom_ = 0;
    double y_ = 0;
    double limit_ = 0;
    int bandsAfterHeaders_ = 0;
    std::size_t placedObjects_ = 0;
};

PreparedReport runLayout(const std::shared_ptr<const ReportTemplate> &source, const DatasetList &datasets,
                         const LayoutOptions &options, std::optional<int> totalPages, bool &countsPagesInside)
{
    PreparedReport out;
    out.source = source;
    out.printedAt = options.printedAt;
    LayoutRun run(out, *source, datasets, options, totalPages);
    for (const auto &page : source->pages)
        if (page->visible)
            run.layOutPage(*page);
    // Runs after every template page, so the count covers the whole report.
    run.fillTotalPages();
    countsPagesInside = run.countsPagesInside();
    return out;
}

} // namespace

PreparedReport layoutReport(const std::shared_ptr<const ReportTemplate> &source,
                            const DatasetList &datasets, const LayoutOptions &options)
{
    LayoutOptions effective = options;
    // printedAt is fixed once before the passes, so Date and Time read the same in both.
    if (!effective.printedAt.isValid())
        effective.printedAt = QDateTime::currentDateTime();
    bool countsPagesInside = false;
    PreparedReport out = runLayout(source, datasets, effective, std::nullopt, countsPagesInside);
    // The page count inside a larger expression needs the count first: lay
    // the report out again knowing it.
    if (countsPagesInside)
        out = runLayout(source, datasets, effective, int(out.pages.size()), countsPagesInside);
    // blank when no page holds any item that shows something; a note then says so.
    out.blank = std::none_of(out.pages.begin(), out.pages.end(), [](const PreparedPage &page) {
        return std::any_of(page.items.begin(), page.items.end(), showsSomething);
    });
    if (out.blank)
        out.notes.append(QStringLiteral("На страницах отчёта нет ни одного видимого объекта."));
    return out;
}
