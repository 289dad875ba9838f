// Report templates as an operator could be handed them: read, then laid out
// over a short list of tests, as the preview and the printer would.

#include "MemoryDataset.h"

#include "report/PageLayout.h"
#include "report/ReportError.h"
#include "report/TemplateReader.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const std::shared_ptr<const ReportTemplate> source
            = readTemplate(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        MemoryDataset tests(QStringLiteral("frxMainDBDataset"), sampleTests(25));
        DatasetList datasets;
        datasets.add(&tests);
        layoutReport(source, datasets, {});
    } catch (const ReportError &) {
    }
    return 0;
}
