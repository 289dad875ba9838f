// Printing the test list to PDF the way the main window and
// `promilog-cli print` do (the list query opened on a database, its rows
// read through the report's list dataset), against bare QPainter drawing the
// same strings at the same places straight into a PDF, in turns in the same
// run. Memory is the peak resident size of a process printing the list,
// against one printing an empty list.
//
//   bench_print_list [tests]      (default 10000)

#include "BaselinePdf.h"
#include "BenchSupport.h"

#include "database/Database.h"
#include "database/ListQuery.h"
#include "database/ListStatement.h"
#include "report/ListQueryDataset.h"
#include "report/PdfOutput.h"
#include "report/Report.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace benchreport;

namespace {

const char *const templatePath = PROMILOG_SOURCE_DIR "/platform/report/report.fr3";

// The print of the whole list of the database at `path` into `pdf`.
class ListPrint {
public:
    explicit ListPrint(const QString &path)
        : database_(path), list_(database_), listed_(list_, QStringLiteral("frxMainDBDataset"))
    {
        database_.open();
        list_.setStatement(listStatement(FilterState{}));
        list_.open();
        report_.loadFromFile(QString::fromUtf8(templatePath));
        report_.addDataset(&listed_);
        listed_.setRange(ListQueryDataset::RangeBegin::First, ListQueryDataset::RangeEnd::Last);
    }

    PreparedReport prepare() { return report_.prepare(); }
    int rows() const { return list_.recordCount(); }

private:
    Database database_;
    ListQuery list_;
    ListQueryDataset listed_;
    Report report_;
};

int printPeak(const QString &path, const QString &pdf)
{
    ListPrint print(path);
    writePdf(print.prepare(), pdf);
    std::printf("%ld\n", bench::peakResidentKb());
    return 0;
}

long printPeakKb(const QString &path, const QString &pdf)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), path, pdf});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLong();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--peak") == 0)
        return printPeak(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int tests = bench::sizeArgument(argc, argv, 10000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prom.mdb"));
    const QString emptyPath = dir.filePath(QStringLiteral("empty.mdb"));
    bench::makeTestDatabase(path, tests);
    Database::create(emptyPath);
    const QString enginePdf = dir.filePath(QStringLiteral("engine.pdf"));
    const QString baselinePdf = dir.filePath(QStringLiteral("baseline.pdf"));

    const long emptyPeak = printPeakKb(emptyPath, enginePdf);
    const long fullPeak = printPeakKb(path, enginePdf);

    ListPrint print(path);
    const PreparedReport pages = print.prepare();
    const auto baseline = baselineFrom(pages);
    const auto [engineMs, baselineMs] = bestInTurns(
        5, [&] { writePdf(print.prepare(), enginePdf); }, [&] { writeBaselinePdf(baseline, baselinePdf); });
    double prepareMs = 1e300;
    for (int i = 0; i < 3; ++i)
        prepareMs = std::min(prepareMs, timeMs([&] { const PreparedReport prepared = print.prepare(); }));

    std::printf("\nlist of %d tests printed, %zu pages\n", print.rows(), pages.pages.size());
    bench::printRatio("list to PDF (read, prepare, write)", engineMs, "QPainter", baselineMs, 1.2);
    std::printf("  of which reading the rows and preparing the pages: %.0f ms\n", prepareMs);
    const double extraMb = (fullPeak - emptyPeak) / 1024.0;
    std::printf("%-44s %9.1f MB above the empty list's peak (%ld kB; limit 100 MB) %s\n", "peak memory of the print",
                extraMb, emptyPeak, extraMb <= 100 ? "ok" : "OVER");
    return 0;
}
