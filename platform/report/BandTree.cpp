/*
 * Groups a page's flat band list into data blocks by walking the bands from top to bottom,
 * attaching each header, group header, footer and group footer to the nearest data band by
 * position. Headers wait in pending state until a data band takes them; footers attach to the last
 * block built. The lookup helpers scan the bands in their stored order instead.
 */
#include "report/BandTree.h"

#include <algorithm>

std::vector<DataBlock> dataBlocks(const ReportPage &page)
{
    std::vector<const ReportBand *> bands;
    for (const auto &band : page.bands)
        bands.push_back(band.get());
    // stable_sort keeps the stored order among bands with the same top.
    std::stable_sort(bands.begin(), bands.end(), [](const ReportBand *a, const ReportBand *b) {
        return a->geometry.top() < b->geometry.top();
    });

    std::vector<DataBlock> blocks;
    const ReportBand *pendingHeader = nullptr;
    std::vector<const ReportBand *> pendingGroups;
    // A footer or group footer attaches only while no header or group header has come since the
    // last data band.
    bool afterData = false;
    std::size_t groupFootersSeen = 0;
    for (const ReportBand *band : bands) {
        switch (band->kind) {
        case BandKind::Header:
            pendingHeader = band;
            afterData = false;
            break;
        case BandKind::GroupHeader:
            pendingGroups.push_back(band);
            afterData = false;
            break;
        case BandKind::MasterData: {
            DataBlock block;
            block.data = band;
            block.header = pendingHeader;
            block.groupHeaders = std::move(pendingGroups);
            block.groupFooters.assign(block.groupHeaders.size(), nullptr);
            blocks.push_back(std::move(block));
            pendingHeader = nullptr;
            pendingGroups.clear();
            afterData = true;
            // The count restarts per data band, so its group footers fill from the innermost group
            // outward.
            groupFootersSeen = 0;
            break;
        }
        case BandKind::GroupFooter:
            if (afterData && groupFootersSeen < blocks.back().groupHeaders.size()) {
                DataBlock &block = blocks.back();
                // With G1 outer and G2 inner, the first group footer below goes to slot 1 (G2),
                // the second to slot 0 (G1); any further one is dropped.
                block.groupFooters[block.groupHeaders.size() - 1 - groupFootersSeen++] = band;
            }
            break;
        case BandKind::Footer:
            // Only the first footer below a data band is kept.
            if (afterData && !blocks.back().footer)
                blocks.back().footer = band;
            break;
        default: break;
        }
    }
    return blocks;
}

const ReportBand *bandOfKind(const ReportPage &page, BandKind kind)
{
    for (const auto &band : page.bands)
        if (band->kind == kind && band->visible)
            return band.get();
    return nullptr;
}

const ReportBand *bandNamed(const ReportPage &page, const QString &name)
{
    for (const auto &band : page.bands)
        if (band->name.compare(name, Qt::CaseInsensitive) == 0)
            return band.get();
    return nullptr;
}
