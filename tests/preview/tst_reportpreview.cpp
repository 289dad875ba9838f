/*
 * Exercises the report preview dialog on pages prepared from the shipped template. Each test
 * builds a Fixture that loads the template, attaches generated rows and prepares pages, then
 * constructs a ReportPreview with seams from FakeDesktop. Those seams replace the save dialog and
 * the desktop opener with lambdas that record what they were asked and answer from FakeDesktop's
 * fields. Tests call exportSpreadsheet and saveToPdf directly, then check the suggested paths, the
 * files written, the URLs opened and the messages caught by MessageRecorder. The lambdas capture
 * the FakeDesktop by pointer, so every preview is declared after its Fixture and is destroyed
 * first.
 */
#include "ReportFixtures.h"
#include "TestSupport.h"

#include "preview/ReportPreview.h"

#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>

using namespace reportfixtures;

namespace {

// The desktop as a test sees it: the file the "dialog" returns, the files
// the "desktop" was asked to open.
struct FakeDesktop {
    // The path the fake save dialog hands back; cancelledDialogDoesNothing leaves it unset and
    // then expects no file, no open and no message.
    QString answer;
    // What the fake opener reports; false makes the preview explain that nothing could open the
    // written file.
    bool canOpen = true;
    // Every path suggested to the dialog, in call order, so tests can check the suggested file
    // name and count how often the dialog was shown.
    QStringList proposed;
    // URLs the preview asked the desktop to open, in call order.
    QList<QUrl> opened;

    // The lambdas capture this, so the FakeDesktop must outlive whatever holds the returned seams.
    PreviewSeams seams()
    {
        PreviewSeams seams;
        // Only the third argument, the suggested path, is recorded; the other arguments are
        // ignored.
        seams.saveFileName = [this](QWidget *, const QString &, const QString &proposedPath, const QString &) {
            proposed.append(proposedPath);
            return answer;
        };
        seams.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return canOpen;
        };
        return seams;
    }
};

// Members are built in declaration order, so data exists before report is given its address in the
// constructor body, and report is destroyed before data.
class Fixture {
public:
    // rows is passed to sampleTests, which generates that many test rows.
    explicit Fixture(int rows = 30) : data(QStringLiteral("frxMainDBDataset"), sampleTests(rows))
    {
        report.loadFromFile(defaultTemplatePath());
        report.addDataset(&data);
        // Prepared without options, so unlike prepareDefault the printing time is not fixed.
        pages = report.prepare();
    }
    FakeDesktop desktop;
    MemoryDataset data;
    Report report;
    PreparedReport pages;
};

// A failed open fails the test but only returns from this helper, so the caller carries on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An unopenable file reads as an empty array, which fails the later "PK" and "old" checks instead
// of crashing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    void offersItsButtonsWithCaptionsAndWholePage()
    {
        Fixture fixture(60);
        ReportPreview preview(fixture.report, fixture.pages, nullptr, fixture.desktop.seams());
        QStringList captions;
        for (const QPushButton *button : preview.findChildren<QPushButton *>())
            captions.append(button->text());
        // Captions are looked up by text, so their order among the buttons does not matter.
        for (const char *caption : {"Печать", "Экспорт", "Сохранить в PDF", "Увеличить", "Уменьшить",
                                    "Страница целиком", "По ширине", "Параметры страницы"})
            QVERIFY2(captions.contains(QString::fromUtf8(caption)), caption);
        QVERIFY(preview.isModal());
        QCOMPARE(preview.view()->zoomMode(), QPrintPreviewWidget::FitInView);

        // The preview draws every prepared page.
        preview.resize(1000, 760);
        // The widget is sized and refreshed first so that pageCount reflects the prepared pages.
        preview.view()->updatePreview();
        QCOMPARE(preview.view()->pageCount(), int(fixture.pages.pages.size()));
        const QImage shot = preview.grab().toImage();
        QVERIFY(!shot.isNull());
        // The screenshot is kept in the temp folder for a person to inspect; the test itself only
        // checks that it is not null.
        shot.save(QDir::temp().filePath(QStringLiteral("promilog-report-preview.png")));
    }

    // What printed empty is said under the pages, not left to be found on paper.
    void notesShowUnderThePages()
    {
        // With no notes, no label named "notes" is created at all.
        Fixture clean;
        ReportPreview quiet(clean.report, clean.pages, nullptr, clean.desktop.seams());
        QVERIFY(!quiet.findChild<QLabel *>(QStringLiteral("notes")));

        Fixture fixture;
        // The notes are set after preparing and before the preview is built; the label must show
        // them unchanged.
        fixture.pages.notes = {QStringLiteral("Надпись «Total» напечатана без значения [1 / 0]: деление на ноль.")};
        ReportPreview preview(fixture.report, fixture.pages, nullptr, fixture.desktop.seams());
        const QLabel *notes = preview.findChild<QLabel *>(QStringLiteral("notes"));
        QVERIFY(notes);
        QCOMPARE(notes->text(), fixture.pages.notes.first());
        preview.resize(1000, 760);
        preview.grab().toImage().save(QDir::temp().filePath(QStringLiteral("promilog-report-notes.png")));
    }

    // The dialog answer has no extension: the preview appends .xlsx, writes a file starting with
    // the zip signature "PK", opens it and shows no message.
    void exportWritesTheFileAndOpensIt()
    {
        QTemporaryDir dir;
        Fixture fixture;
        fixture.desktop.answer = dir.filePath(QStringLiteral("Протокол"));
        ReportPreview preview(fixture.report, fixture.pages, nullptr, fixture.desktop.seams());
        testsupport::MessageRecorder recorder;
        preview.exportSpreadsheet();

        // The suggestion is a full path whose last part is the default file name.
        QVERIFY(fixture.desktop.proposed.value(0).endsWith(QStringLiteral("/Promlog.xlsx")));
        const QString written = dir.filePath(QStringLiteral("Протокол.xlsx"));
        QVERIFY(readFile(written).startsWith("PK"));
        QCOMPARE(fixture.desktop.opened, QList<QUrl>{QUrl::fromLocalFile(written)});
        QVERIFY(recorder.messages().isEmpty());
    }

    // Two rows: answering No keeps the old bytes and opens nothing, answering Yes rewrites the
    // file and opens it once.
    void exportAsksBeforeOverwriting_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("no keeps the file") << int(messages::Answer::No) << false;
        QTest::newRow("yes replaces it") << int(messages::Answer::Yes) << true;
    }
    void exportAsksBeforeOverwriting()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Promlog.xlsx"));
        // A file already at the chosen path is what makes the preview ask.
        writeFile(path, "old");
        Fixture fixture;
        fixture.desktop.answer = path;
        ReportPreview preview(fixture.report, fixture.pages, nullptr, fixture.desktop.seams());
        testsupport::MessageRecorder recorder;
        // The queued answer is consumed by the single Yes/No question the export asks.
        recorder.queueAnswer(messages::Answer(answer));
        preview.exportSpreadsheet();

        QCOMPARE(recorder.messages().size(), 1);
        QCOMPARE(recorder.messages().at(0).buttons, messages::Buttons::YesNo);
        QVERIFY(recorder.messages().at(0).text.contains(QStringLiteral("Promlog.xlsx")));
        // The file differs from "old" exactly when it was replaced.
        QCOMPARE(readFile(path) != "old", replaced);
        QCOMPARE(fixture.desktop.opened.size(), replaced ? 1 : 0);
    }

    // The file is still written when the opener fails; the user then gets one information message
    // naming the file and saying there is no program for it.
    void exportSaysWhenNothingOpensTheFile()
    {
        QTemporaryDir dir;
        Fixture fixture;
        fixture.desktop.answer = dir.filePath(QStringLiteral("Promlog.xlsx"));
        fixture.desktop.canOpen = false;
        ReportPreview preview(fixture.report, fixture.pages, nullptr, fixture.desktop.seams());
        testsupport::MessageRecorder recorder;
        preview.exportSpreadsheet();

        QVERIFY(QFile::exists(fixture.desktop.answer));
        QCOMPARE(recorder.messages().size(), 1);
        const messages::Message &message = recorder.messages().at(0);
        QCOMPARE(message.icon, messages::Icon::Information);
        QVERIFY(message.text.contains(QStringLiteral("Promlog.xlsx")));
        QVERIFY(message.text.contains(QStringLiteral("нет программы")));
    }

    void exportErrorsAreShown()
    {
        Fixture fixture;
        // Writing into a folder that does not exist fails, giving one error message and nothing
        // opened.
        fixture.desktop.answer = QStringLiteral("/nonexistent-folder/Promlog.xlsx");
        ReportPreview preview(fixture.report, fixture.pages, nullptr, fixture.desktop.seams());
        testsupport::MessageRecorder recorder;
        preview.exportSpreadsheet();
        QCOMPARE(recorder.messages().size(), 1);
        QCOMPARE(recorder.messages().at(0).icon, messages::Icon::Error);
        QVERIFY(fixture.desktop.opened.isEmpty());
    }

    // Both actions show the dialog, so two suggestions are recorded, but with no answer neither
    // writes, opens nor reports anything.
    void cancelledDialogDoesNothing()
    {
        Fixture fixture;
        ReportPreview preview(fixture.report, fixture.pages, nullptr, fixture.desktop.seams());
        testsupport::MessageRecorder recorder;
        preview.exportSpreadsheet();
        preview.saveToPdf();
        QCOMPARE(fixture.desktop.proposed.size(), 2);
        QVERIFY(fixture.desktop.opened.isEmpty());
        QVERIFY(recorder.messages().isEmpty());
    }

    void savesPdf()
    {
        QTemporaryDir dir;
        // 100 rows make the PDF run over several pages; pdfinfo must report exactly 3, and its
        // output is printed when the match fails.
        Fixture fixture(100);
        fixture.desktop.answer = dir.filePath(QStringLiteral("Отчёт.pdf"));
        ReportPreview preview(fixture.report, fixture.pages, nullptr, fixture.desktop.seams());
        preview.saveToPdf();
        QVERIFY(fixture.desktop.proposed.value(0).endsWith(QStringLiteral("/Promlog.pdf")));
        // run returns an empty array when pdfinfo cannot run, so the match below fails instead of
        // passing.
        const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {fixture.desktop.answer}));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))), qPrintable(info));
    }
};

PROMILOG_TEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
