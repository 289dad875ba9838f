/*
 * Holds one template at a time in a shared pointer, so a prepared report can keep it alive after
 * the template is replaced or cleared, and passes it with the registered datasets to the layout
 * when pages are asked for.
 */
#include "report/Report.h"

#include "report/ReportError.h"
#include "report/TemplateReader.h"

#include <QFile>
#include <QFileInfo>

bool Report::loadFromFile(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        // A missing file also drops any template loaded before, so isLoaded then returns false.
        content_.reset();
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Не удалось открыть шаблон отчёта %1: %2.").arg(path, file.errorString()));
    try {
        content_ = readTemplate(file.readAll());
    } catch (const ReportError &error) {
        // A failed read leaves no template rather than the previous one, and the rethrown message
        // puts the file's path before the reader's reason.
        content_.reset();
        throw ReportError(QStringLiteral("Шаблон отчёта %1 не прочитан. %2").arg(path, error.message()));
    }
    return true;
}

void Report::setTemplate(std::unique_ptr<ReportTemplate> content)
{
    content_ = std::move(content);
}

void Report::clear()
{
    content_.reset();
}

ReportComponent *Report::findObject(const QString &name) const
{
    return content_ ? content_->find(name) : nullptr;
}

ReportBand *Report::findBand(const QString &name) const
{
    return dynamic_cast<ReportBand *>(findObject(name));
}

PreparedReport Report::prepare(const LayoutOptions &options) const
{
    // With no template the result has no pages and no notes.
    if (!content_)
        return {};
    return layoutReport(content_, datasets_, options);
}
