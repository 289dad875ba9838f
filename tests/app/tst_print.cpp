/*
 * Checks printing from the main window over fixture databases of tests for one instrument, with
 * the preview replaced by a recorder. PrintFixture writes the report template into the fixture
 * directory before the window opens. It then hooks the window's showPreview so every prepared
 * report is captured in Shown: how often a preview came up, the test numbers on its data bands,
 * whether a page footer was placed, and the grid and list state at that moment. An optional onShow
 * callback then runs, which tests use to throw or to inspect pages. Each test prints through the
 * button, a double-click or the handler directly. verifyRestored then checks that the grid, list
 * cursor and focus are back as before.
 */
#include "MainFormFixture.h"
#include "TestSupport.h"

#include "database/DatabaseError.h"
#include "database/ListQuery.h"
#include "grid/TestGrid.h"
#include "preview/ReportPreview.h"

#include <QPrintPreviewWidget>

#include <QPushButton>

namespace {

// Rows are test numbers count down to 1 for instrument 5-A391. The list orders them 1..count, so
// grid row i holds test i+1.
QList<TestRow> tests(int count)
{
    QList<TestRow> rows;
    // Stored newest first, so list order (by number) differs from file order.
    for (int i = count; i >= 1; --i)
        rows.append(dbfixture::row(QStringLiteral("5-A391"), i, dbfixture::at(2024, 3, 1, 8, i % 60)));
    return rows;
}

// What a shown report held, and the window's state while it was shown.
struct Shown {
    // Count of previews shown; it stays 0 when printing is refused.
    int times = 0;
    QStringList serials;
    bool footer = false;
    // Snapshots taken inside the preview, while printing holds the window.
    bool gridEnabled = true;
    bool controlsDisabled = false;
};

class PrintFixture : public MainFormFixture {
public:
    explicit PrintFixture(int rows = 12, const QByteArray &templateContent = defaultTemplate())
        : MainFormFixture(tests(rows))
    {
        // A null array writes no file, which is how a missing template is set up. An empty but
        // non-null array would still create one.
        if (!templateContent.isNull()) {
            QFile file(dir.filePath(QStringLiteral("report.fr3")));
            if (file.open(QIODevice::WriteOnly))
                file.write(templateContent);
        }
        // The hook replaces the real preview, so no window opens during tests. State is reset at
        // each call, so these fields describe only the last print.
        window().showPreview = [this](Report &, const PreparedReport &pages, QWidget *) {
            ++shown.times;
            shown.serials.clear();
            shown.footer = false;
            for (const PreparedPage &page : pages.pages)
                for (const PlacedBand &band : page.bands) {
                    if (band.band->kind == BandKind::PageFooter)
                        shown.footer = true;
                    if (band.band->kind == BandKind::MasterData)
                        shown.serials.append(page.items.at(std::size_t(band.firstItem) + 2).text);
                }
            shown.gridEnabled = form->TestsDBGridEh->isEnabled();
            shown.controlsDisabled = form->session().list().controlsDisabled();
            // onShow runs after the snapshot is taken, so a throwing callback still leaves times
            // and the snapshots recorded.
            if (onShow)
                onShow(pages);
        };
    }

    static QByteArray defaultTemplate()
    {
        QFile file(testsupport::sourceDir() + QStringLiteral("/platform/report/report.fr3"));
        // If the shipped template can't be read the result is null, and the fixture then writes no
        // template.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The state a print must leave behind, whatever happened in it.
    void verifyRestored(int currentRow)
    {
        QVERIFY(form->TestsDBGridEh->isEnabled());
        QVERIFY(!form->session().list().controlsDisabled());
        // recNo counts from 1 and grid rows from 0, so grid row 7 must match record 8.
        QCOMPARE(form->session().list().recNo(), currentRow + 1);
        QCOMPARE(form->TestsDBGridEh->currentRow(), currentRow);
        QCOMPARE(form->focusWidget(), form->TestsDBGridEh);
    }

    Shown shown;
    std::function<void(const PreparedReport &)> onShow;
};

// Inclusive range as strings: numbers(1, 3) is "1", "2", "3".
QStringList numbers(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list.append(QString::number(i));
    return list;
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void printsAllListedRowsWhenNothingIsSelected()
    {
        PrintFixture fixture(120);
        QVERIFY(fixture.show());
        QVERIFY(fixture.form->ReportLoaded);
        QVERIFY(fixture.form->PrintBitBtn->isEnabled());
        fixture.form->TestsDBGridEh->setCurrentRow(7);
        fixture.form->PrintBitBtn->click();

        QCOMPARE(fixture.shown.times, 1);
        // All 120 tests appear in list order although the file stores them newest first.
        QCOMPARE(fixture.shown.serials, numbers(1, 120));
        QVERIFY(fixture.shown.footer);
        // While the report is up the grid does not follow the moving cursor.
        QVERIFY(!fixture.shown.gridEnabled);
        QVERIFY(fixture.shown.controlsDisabled);
        fixture.verifyRestored(7);
    }

    void printsSelectedRowsInListOrder()
    {
        PrintFixture fixture;
        QVERIFY(fixture.show());
        TestGrid *grid = fixture.form->TestsDBGridEh;
        grid->setCurrentRow(3);
        // Rows 4, 1 and 8 hold tests 5, 2 and 9. The report lists them 2, 5, 9, following the list
        // and not the click order.
        for (int row : {4, 1, 8}) // tests 5, 2 and 9, clicked in that order
            grid->setRowSelected(row, true);
        fixture.form->PrintBitBtn->click();

        QCOMPARE(fixture.shown.serials, (QStringList{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("9")}));
        QVERIFY(fixture.shown.footer);
        QCOMPARE(fixture.form->PrintCount, 3);
        // The selection survives the print.
        QCOMPARE(grid->selectedCount(), 3);
        fixture.verifyRestored(3);
    }

    void doubleClickPrintsTheCurrentRowWithoutFooter()
    {
        PrintFixture fixture;
        QVERIFY(fixture.show());
        TestGrid *grid = fixture.form->TestsDBGridEh;
        // A single click first makes row 5 current, so the double-click prints that row, test 6,
        // alone and without the page footer.
        const QRect cell = grid->visualRect(grid->model()->index(5, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());

        QCOMPARE(fixture.shown.times, 1);
        QCOMPARE(fixture.shown.serials, QStringList{QStringLiteral("6")});
        QVERIFY(!fixture.shown.footer);
        fixture.verifyRestored(5);

        // The print button over all rows sets the range back and shows the footer.
        grid->clearSelectedRows();
        fixture.form->PrintBitBtn->click();
        QCOMPARE(fixture.shown.serials, numbers(1, 12));
        QVERIFY(fixture.shown.footer);
        fixture.verifyRestored(5);
    }

    void emptyListPrintsNoRows()
    {
        PrintFixture fixture(0);
        QVERIFY(fixture.show());
        fixture.form->PrintBitBtn->click();
        // An empty list still brings up one preview, with no data bands.
        QCOMPARE(fixture.shown.times, 1);
        QVERIFY(fixture.shown.serials.isEmpty());
        QVERIFY(fixture.form->TestsDBGridEh->isEnabled());
        QVERIFY(!fixture.form->session().list().controlsDisabled());
    }

    void errorWhileShownStillRestores()
    {
        PrintFixture fixture;
        QVERIFY(fixture.show());
        fixture.form->TestsDBGridEh->setCurrentRow(2);
        fixture.onShow = [](const PreparedReport &) {
            // The exception is thrown from inside the preview, so the cleanup after a failed print
            // is tested.
            throw DatabaseError(DatabaseError::Kind::StatementFailed, {.detail = QStringLiteral("disk I/O error")});
        };
        testsupport::MessageRecorder recorder;
        fixture.form->PrintBitBtn->click();
        QCOMPARE(recorder.messages().size(), 1);
        // Exactly one message is shown, built from the error's detail.
        QCOMPARE(recorder.messages().at(0).text, QStringLiteral("Ошибка базы данных: disk I/O error."));
        fixture.verifyRestored(2);

        recorder.clear();
        TestGrid *grid = fixture.form->TestsDBGridEh;
        // The double-click path is driven through the signal and must also turn the error into one
        // message and restore state.
        emit grid->doubleClicked(grid->model()->index(2, 0));
        QCOMPARE(recorder.messages().size(), 1);
        fixture.verifyRestored(2);
    }

    void missingTemplateSwitchesPrintingOffQuietly()
    {
        PrintFixture fixture(12, QByteArray());
        testsupport::MessageRecorder recorder;
        QVERIFY(fixture.show());
        QVERIFY(!fixture.form->ReportLoaded);
        QVERIFY(!fixture.form->PrintBitBtn->isEnabled());
        // With no template the double-click handler brings up no preview and no message.
        fixture.form->TestsDBGridEhDblClick();
        QCOMPARE(fixture.shown.times, 0);
        QVERIFY(recorder.messages().isEmpty());
    }

    void unreadableTemplateIsReportedAndTheListStillOpens()
    {
        // A truncated template is reported once, naming the file, yet the list still opens with
        // all 12 rows.
        PrintFixture fixture(12, QByteArray("<TfrxReport><TfrxReportPage"));
        testsupport::MessageRecorder recorder;
        QVERIFY(fixture.show());
        QCOMPARE(recorder.messages().size(), 1);
        QVERIFY(recorder.messages().at(0).text.contains(QStringLiteral("report.fr3")));
        QVERIFY(!fixture.form->ReportLoaded);
        QVERIFY(!fixture.form->PrintBitBtn->isEnabled());
        QVERIFY(fixture.form->session().list().isOpen());
        QCOMPARE(fixture.form->session().list().recordCount(), 12);
    }

    void templateWithoutTheNamedBandsShowsNothing_data()
    {
        QTest::addColumn<QByteArray>("renamed");
        QTest::newRow("no MasterData1") << QByteArray("MasterData1");
        QTest::newRow("no ReportPageFooter") << QByteArray("ReportPageFooter");
    }
    void templateWithoutTheNamedBandsShowsNothing()
    {
        QFETCH(QByteArray, renamed);
        // The band name is replaced only in its quoted form, so the template still loads and the
        // button is enabled. Printing then brings up nothing, shows no message, and must still
        // restore the cursor.
        PrintFixture fixture(12, PrintFixture::defaultTemplate().replace("\"" + renamed + "\"", "\"Other\""));
        testsupport::MessageRecorder recorder;
        QVERIFY(fixture.show());
        QVERIFY(fixture.form->PrintBitBtn->isEnabled());
        fixture.form->TestsDBGridEh->setCurrentRow(4);
        fixture.form->PrintBitBtn->click();
        fixture.form->TestsDBGridEhDblClick();
        QCOMPARE(fixture.shown.times, 0);
        QVERIFY(recorder.messages().isEmpty());
        fixture.verifyRestored(4);
    }

    // The setting ReportTemplate puts the protocol by instrument, shipped
    // beside the default template, in its place.
    void settingChoosesTheProtocolByInstrument()
    {
        PrintFixture fixture(12);
        // The by-instrument template is copied beside report.fr3, and the setting is written
        // before show() so that loading picks it up.
        QVERIFY(QFile::copy(testsupport::sourceDir() + QStringLiteral("/platform/report/report-instruments.fr3"),
                            fixture.dir.filePath(QStringLiteral("report-instruments.fr3"))));
        fixture.settings()->setValue(QStringLiteral("ReportTemplate"), QStringLiteral("report-instruments.fr3"));
        QStringList texts;
        fixture.onShow = [&](const PreparedReport &pages) {
            for (const PreparedPage &page : pages.pages)
                for (const PreparedItem &item : page.items)
                    texts.append(item.text);
        };
        QVERIFY(fixture.show());
        fixture.form->PrintBitBtn->click();
        QCOMPARE(fixture.shown.times, 1);
        // The count line shows the 12 tests of instrument 5-A391. The failure message lists every
        // text placed, joined by '|'.
        for (const QString &expected : {QStringLiteral("Протокол по приборам"), QStringLiteral("Прибор № 5-A391"),
                                        QStringLiteral("Тестов прибора № 5-A391: 12")})
            QVERIFY2(texts.contains(expected), qPrintable(texts.join(QLatin1Char('|'))));
        // The default template's text must not appear alongside the chosen one.
        QVERIFY(!texts.contains(QStringLiteral("Протокол результатов тестов")));
    }

    // The preview as the operator sees it from the main window.
    void previewFromTheMainWindow()
    {
        PrintFixture fixture(60);
        QVERIFY(fixture.show());
        int previewPages = 0;
        fixture.onShow = [&](const PreparedReport &pages) {
            // The real preview is built from the prepared pages, so its page count and screenshot
            // reflect the actual layout.
            ReportPreview preview(fixture.form->session().report(), pages, fixture.form.get());
            preview.resize(1000, 760);
            preview.view()->updatePreview();
            previewPages = preview.view()->pageCount();
            // The picture is saved in the temp directory for a person to look at; no check reads
            // it.
            preview.grab().save(QDir::temp().filePath(QStringLiteral("promilog-print-preview.png")));
        };
        fixture.form->PrintBitBtn->click();
        // Sixty rows lay out over two pages.
        QCOMPARE(previewPages, 2);
    }
};

PROMILOG_TEST_MAIN(TestPrint)
#include "tst_print.moc"
