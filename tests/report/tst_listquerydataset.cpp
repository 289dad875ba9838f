/*
 * Tests a report dataset that reads a ListQuery over a fresh six-row database. It checks that the
 * dataset walks the list, honours a current-record range, copes with an empty list and finds
 * fields by name. It also checks that a UserDataset can move the list's cursor while the template
 * still reads every field through the list's dataset. init builds a new temporary database and an
 * open list for each test, and cleanup tears them down in reverse order.
 */
#include "DatabaseFixture.h"
#include "ReportFixtures.h"
#include "TestSupport.h"

#include "database/Database.h"
#include "database/ListQuery.h"
#include "report/ListQueryDataset.h"
#include "report/UserDataset.h"

#include <QTemporaryDir>

namespace {

// Six rows of one device with serials 10 to 60 and dates on days 1 to 6; the "0%1" day pattern
// only holds for single-digit days.
QList<TestRow> sixTests()
{
    QList<TestRow> rows;
    for (int i = 1; i <= 6; ++i)
        rows.append(dbfixture::row(QStringLiteral("7-A391"), i * 10, QStringLiteral("2024-03-0%1 08:30:15").arg(i)));
    return rows;
}

// Moves the cursor of walked but reads SerialNo from reader, which may be another dataset sharing
// the same position. The cap of 101 entries turns a cursor that never reaches eof into a failed
// comparison instead of a hang.
QStringList serialsWalked(ReportDataset &walked, const ReportDataset &reader)
{
    QStringList serials;
    for (walked.first(); !walked.eof(); walked.next()) {
        serials.append(reader.value(QStringLiteral("SerialNo")).toString());
        if (serials.size() > 100)
            break;
    }
    return serials;
}

} // namespace

class TestListQueryDataset : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        const QString path = dir_->filePath(QStringLiteral("prom.mdb"));
        dbfixture::createWith(path, sixTests());
        database_ = std::make_unique<Database>(path);
        database_->open();
        list_ = std::make_unique<ListQuery>(*database_);
        // With a single device, ordering by DeviceID then SerialNo leaves the serials ascending,
        // which every expected list below relies on.
        list_->setStatement(QStringLiteral("Select * FROM Tests\nORDER BY DeviceID,SerialNo"));
        list_->open();
    }
    void cleanup()
    {
        // The list is released before the database it was built on, and the database before the
        // directory that holds its file.
        list_.reset();
        database_.reset();
        dir_.reset();
    }

    void rangeFirstToLastWalksTheList()
    {
        ListQueryDataset dataset(*list_, QStringLiteral("frxMainDBDataset"));
        // Moving to record 4 first shows that the default range starts from the first record, not
        // from the list's current one.
        list_->setRecNo(4);
        QCOMPARE(serialsWalked(dataset, dataset),
                 (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("60")}));
    }

    void currentRecordOnly()
    {
        ListQueryDataset dataset(*list_, QStringLiteral("frxMainDBDataset"));
        // A range from the current record to the current record yields one row: the list's
        // position when the walk starts.
        dataset.setRange(ListQueryDataset::RangeBegin::Current, ListQueryDataset::RangeEnd::Current);
        list_->setRecNo(3);
        QCOMPARE(serialsWalked(dataset, dataset), QStringList{"30"});
        // The range stays as set until it is set again.
        list_->setRecNo(5);
        QCOMPARE(serialsWalked(dataset, dataset), QStringList{"50"});
    }

    void emptyListHasNoRows()
    {
        // No row meets the condition, so reopening leaves an empty list.
        list_->setStatement(QStringLiteral("Select * FROM Tests where (SerialNo<0)"));
        list_->open();
        ListQueryDataset dataset(*list_, QStringLiteral("frxMainDBDataset"));
        QVERIFY(serialsWalked(dataset, dataset).isEmpty());
        dataset.setRange(ListQueryDataset::RangeBegin::Current, ListQueryDataset::RangeEnd::Current);
        QVERIFY(serialsWalked(dataset, dataset).isEmpty());
        // On an empty list a known field reads as an empty string, while an unknown field reads as
        // an invalid QVariant.
        QCOMPARE(dataset.value(QStringLiteral("DeviceID")), QVariant(QString()));
        QVERIFY(!dataset.value(QStringLiteral("NoSuchField")).isValid());
    }

    void fieldsByName()
    {
        ListQueryDataset dataset(*list_, QStringLiteral("frxMainDBDataset"));
        list_->setRecNo(2);
        // The field name's case does not matter: "deviceid" finds DeviceID.
        QCOMPARE(dataset.value(QStringLiteral("deviceid")).toString(), QStringLiteral("7-A391"));
        QCOMPARE(dataset.value(QStringLiteral("DateTime")).toDateTime(),
                 QDateTime(QDate(2024, 3, 2), QTime(8, 30, 15)));
        QCOMPARE(dataset.value(QStringLiteral("TestMode")).toString(), QStringLiteral("Авто"));
        QVERIFY(dataset.value(QStringLiteral("Counter")).toLongLong() > 0);
    }

    // A cursor over chosen rows moves the list; the template still reads
    // every field through the list's dataset.
    void userDatasetDrivesTheListQuery()
    {
        ListQueryDataset listed(*list_, QStringLiteral("frxMainDBDataset"));
        UserDataset chosen(QStringLiteral("frxMainUserDataSet"));
        // As the expected serials 20, 50 and 60 show, bookmark counts rows from zero, while
        // setRecNo above counts from one.
        const QList<qint64> bookmarks{list_->bookmark(1), list_->bookmark(4), list_->bookmark(5)};
        int index = 0;
        chosen.onFirst = [&] {
            index = 0;
            list_->gotoBookmark(bookmarks.at(0));
        };
        // Past the last bookmark the list stays where it is; onCheckEOF then reports the end.
        chosen.onNext = [&] {
            if (++index < bookmarks.size())
                list_->gotoBookmark(bookmarks.at(index));
        };
        chosen.onCheckEOF = [&](bool &eof) { eof = index >= bookmarks.size(); };
        // Walking chosen but reading listed proves that the user dataset's callbacks move the list
        // itself.
        QCOMPARE(serialsWalked(chosen, listed), (QStringList{"20", "50", "60"}));

        Report source;
        QVERIFY(source.loadFromFile(reportfixtures::defaultTemplatePath()));
        // Rebinding MasterData1 to the user dataset makes it choose the rows, while memos still
        // name the list's dataset.
        source.findBand(QStringLiteral("MasterData1"))->datasetName = chosen.userName();
        source.addDataset(&listed);
        source.addDataset(&chosen);
        const PreparedReport report = source.prepare();
        QStringList printed;
        for (const PlacedBand &band : report.pages.at(0).bands)
            if (band.band->kind == BandKind::MasterData)
                printed.append(report.pages.at(0).items.at(std::size_t(band.firstItem + 2)).text);
        QCOMPARE(printed, (QStringList{"20", "50", "60"}));
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<ListQuery> list_;
};

PROMILOG_TEST_MAIN(TestListQueryDataset)
#include "tst_listquerydataset.moc"
