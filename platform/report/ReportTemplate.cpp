/*
 * Searches a template's pages, bands and objects for a component by name, ignoring letter case,
 * and returns the first match.
 */
#include "report/ReportTemplate.h"

ReportComponent *ReportTemplate::find(const QString &name) const
{
    // An empty name would match every unnamed component, so it finds nothing.
    if (name.isEmpty())
        return nullptr;
    for (const auto &page : pages) {
        if (page->name.compare(name, Qt::CaseInsensitive) == 0)
            return page.get();
        // In each page the page comes first, then its objects under and over the bands, then each
        // band before that band's objects; with duplicate names the earliest in this order wins.
        for (const auto *objects : {&page->objectsUnder, &page->objectsOver})
            for (const auto &object : *objects)
                if (object->name.compare(name, Qt::CaseInsensitive) == 0)
                    return object.get();
        for (const auto &band : page->bands) {
            if (band->name.compare(name, Qt::CaseInsensitive) == 0)
                return band.get();
            for (const auto &object : band->objects)
                if (object->name.compare(name, Qt::CaseInsensitive) == 0)
                    return object.get();
        }
    }
    return nullptr;
}
