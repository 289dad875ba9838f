/*
 * Implements print. It takes --db, --template, the filter options and exactly one of --pdf or
 * --xlsx. It loads the template into a Session's report, checks the template has its data band and
 * page footer, opens the filtered list and prepares the report. The prepared pages are written as
 * PDF or XLSX, and the page or row count goes to stdout. Preparation notes go to stderr. A
 * database or report error, a template that fails to load, a missing band and a blank report all
 * exit with 1.
 */
#include "BadArguments.h"
#include "DatabaseOption.h"
#include "Commands.h"

#include "database/DatabaseError.h"
#include "locations/Locations.h"
#include "database/ListStatement.h"
#include "report/PdfOutput.h"
#include "report/ReportError.h"
#include "report/XlsxExport.h"
#include "workplace/DatabaseWording.h"
#include "workplace/Session.h"

#include "FilterOptions.h"

#include <QCommandLineParser>
#include <QSettings>
#include <QTextStream>

namespace {

const QString Usage = QStringLiteral(
    "Использование: promilog-cli print [--db FILE|URI] [--template FILE] [--device ID] "
    "[--from YYYY-MM-DD --to YYYY-MM-DD] (--pdf OUT | --xlsx OUT)\n");

} // namespace

// Prints every listed test through the template, like the print button with
// no rows selected.
int printCommand(const QStringList &args)
{
    QTextStream err(stderr);
    QCommandLineParser parser;
    const DatabaseOption dbOption;
    const QCommandLineOption templateOption(QStringLiteral("template"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption pdfOption(QStringLiteral("pdf"), QString(), QStringLiteral("OUT"));
    const QCommandLineOption xlsxOption(QStringLiteral("xlsx"), QString(), QStringLiteral("OUT"));
    dbOption.addTo(parser);
    parser.addOptions({templateOption, pdfOption, xlsxOption});
    const FilterOptions filterOptions;
    filterOptions.addTo(parser);
    if (!parser.parse(QStringList{QStringLiteral("print")} + args) || !parser.positionalArguments().isEmpty()
        || parser.isSet(pdfOption) == parser.isSet(xlsxOption)) {
        return badArguments(parser, Usage);
    }
    FilterState filter;
    if (!filterOptions.read(parser, filter, err)) {
        err << Usage;
        return 1;
    }

    try {
        // Without --template, the one the window prints with.
        const QSettings settings(QStringLiteral("korvel"), QStringLiteral("Promilog"));
        // A given --template is used as it is. Otherwise the template comes from the stored
        // ReportTemplate setting, with the default template path as the fallback.
        const QString templatePath
            = parser.isSet(templateOption)
                  ? parser.value(templateOption)
                  : locations::chosenTemplatePath(settings.value(QStringLiteral("ReportTemplate")).toString(),
                                                  locations::templatePath());
        workplace::Session session(dbOption.text(parser));
        Report &report = session.report();
        // Any load failure is reported as a missing template file.
        if (!report.loadFromFile(templatePath)) {
            err << "Нет файла шаблона " << templatePath << '\n';
            return 1;
        }
        // The template's bands are checked before the list is opened, so a bad template never
        // touches the list.
        switch (session.setUpPrint(workplace::PrintScope::Listed)) {
        case workplace::PrintGap::DataBand:
            err << "В шаблоне нет полосы данных " << workplace::DataBandName << '\n';
            return 1;
        case workplace::PrintGap::PageFooter:
            err << "В шаблоне нет подвала страницы " << workplace::PageFooterName << '\n';
            return 1;
        case workplace::PrintGap::None:
            break;
        }
        session.openList(filter);

        const PreparedReport pages = report.prepare();
        // Notes are printed even when the report succeeds.
        for (const QString &note : pages.notes)
            err << note << '\n';
        // A report with nothing on its pages is no success, whatever got written.
        if (pages.blank)
            return 1;
        QTextStream out(stdout);
        if (parser.isSet(pdfOption)) {
            writePdf(pages, parser.value(pdfOption));
            // PDF reports the number of prepared pages; XLSX reports the list's record count.
            out << "Страниц: " << pages.pages.size() << '\n';
        } else {
            writeXlsx(pages, parser.value(xlsxOption));
            out << "Строк: " << session.list().recordCount() << '\n';
        }
    } catch (const DatabaseError &e) {
        err << workplace::message(e) << '\n';
        return 1;
    } catch (const ReportError &e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}
