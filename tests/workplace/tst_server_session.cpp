/*
 * Drives a workplace session whose store is a database on a PostgreSQL server that initTestCase
 * starts once and cleanupTestCase stops. Each test calls freshStore for a database of its own, so
 * the tests share the server but no rows. One test reads a simulated instrument over a serial port
 * twice through workplace::download. It checks that the second pass adds nothing, both in the
 * session's list and by counting the server's table through psql. The other test stores rows
 * directly, opens the list, prepares the report and checks the order of the PDF's text.
 */
#include "database/ListStatement.h"
#include "database/TestStore.h"
#include "instrument/Ostrel.h"
#include "report/PdfOutput.h"
#include "serial/ComPort.h"
#include "workplace/Download.h"
#include "workplace/Session.h"

#include "DatabaseFixture.h"
#include "PostgresServer.h"
#include "ReportFixtures.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

using dbfixture::row;

namespace {

// Stores into the session's store and appends to its list, as the load
// window does.
class SessionSink final : public workplace::TestSink {
public:
    // The sink keeps only a reference, so the session must outlive it; the test declares the
    // session before the sink for that reason.
    explicit SessionSink(workplace::Session &session) : session_(session) {}
    teststore::Counts take(const QString &deviceId, const QList<TestRow> &tests) override
    {
        // Handing over the session's list is what makes recordCount reach 25 after the download
        // without the list being opened again.
        return teststore::store(session_.database(), deviceId, tests, {}, &session_.list());
    }

private:
    workplace::Session &session_;
};

// Ignores every progress callback and answers no whenever it is asked to keep an incomplete
// download.
class QuietObserver final : public workplace::DownloadObserver {
public:
    void identified(const QString &) override {}
    void counted(quint32, quint32) override {}
    void reading(quint32) override {}
    bool keepIncomplete(const workplace::DownloadOutcome &) override { return false; }
};

} // namespace

// A workplace whose store is on a PostgreSQL server: a download through the
// workplace's download routine, and printing the list, behave as on a file.
class TestServerSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondDownloadAddsNothing();
    void printsOnePageOfTheList();

private:
    QString freshStore();
    QString countOn(const QString &database);

    std::unique_ptr<PostgresServer> server_;
    // Counts the databases created so far, so that each freshStore call gets a new name: session1,
    // session2, and so on.
    int databases_ = 0;
};

void TestServerSession::initTestCase()
{
    server_ = std::make_unique<PostgresServer>();
    // A failed QVERIFY2 in initTestCase skips every test of the class and prints the server's
    // error.
    QVERIFY2(server_->isRunning(), qPrintable(server_->error()));
}

void TestServerSession::cleanupTestCase()
{
    server_.reset();
}

QString TestServerSession::freshStore()
{
    // The pre-increment makes the first name session1 rather than session0.
    const QString name = QStringLiteral("session%1").arg(++databases_);
    if (!server_->createDatabase(name))
        qFatal("%s", qPrintable(server_->error()));
    // Creates the schema in the new, empty database before any session opens it.
    Database::create(server_->uri(name));
    return name;
}

QString TestServerSession::countOn(const QString &database)
{
    // psql's output comes back as text, so callers compare it against a string such as "25".
    return server_->psql(database, QStringLiteral("SELECT count(*) FROM Tests"));
}

void TestServerSession::secondDownloadAddsNothing()
{
    const QString name = freshStore();
    testsupport::PrivatePortsFolder folder;
    testsupport::SimulatorProcess sim({"--generate", "25", "--serial", "4321"});
    QVERIFY2(sim.started(), qPrintable(sim.standardError()));
    workplace::Session session(server_->uri(name));
    // The list is opened before the downloads so that the sink's appends have somewhere to land.
    session.openList(FilterState{});
    SessionSink sink(session);
    QuietObserver observer;
    // One port object serves both downloads; each download gets a fresh Ostrel and the same 3000
    // timeout.
    serial::ComPort line;
    line.setPortName(sim.port());

    Ostrel first;
    const workplace::DownloadOutcome stored = workplace::download(first, line, 3000, sink, observer);
    QCOMPARE(stored.kind, workplace::DownloadOutcome::Kind::Stored);
    QCOMPARE(stored.deviceId, QStringLiteral("4321-A391"));
    QCOMPARE(stored.counts.loaded, 25);
    QCOMPARE(stored.counts.added, 25);
    QCOMPARE(session.list().recordCount(), 25);
    QCOMPARE(session.list().row(24).deviceId, QStringLiteral("4321-A391"));

    Ostrel second;
    // The simulator sends the same 25 tests again: loaded stays 25 while added drops to 0, so the
    // list keeps 25 records.
    const workplace::DownloadOutcome again = workplace::download(second, line, 3000, sink, observer);
    QCOMPARE(again.kind, workplace::DownloadOutcome::Kind::Stored);
    QCOMPARE(again.counts.loaded, 25);
    QCOMPARE(again.counts.added, 0);
    QCOMPARE(session.list().recordCount(), 25);
    // Counts rows on the server itself, not only in the list held in memory.
    QCOMPARE(countOn(name), QStringLiteral("25"));
}

// The session's report over the server's list, to PDF: every listed test on
// the one page, in list order, the test numbered 0 left out as the list
// leaves it out.
void TestServerSession::printsOnePageOfTheList()
{
    const QString name = freshStore();
    Database store(server_->uri(name));
    // Three tests for one device are stored out of order, including the test numbered 0; a single
    // test for a second device follows.
    teststore::store(store, QStringLiteral("77-A391"),
                     {row({}, 2, QStringLiteral("2024-03-02 09:15:00"), 1, QStringLiteral("0.310")),
                      row({}, 1, QStringLiteral("2024-03-01 08:00:00"), 0, QStringLiteral("0.000")),
                      row({}, 0, QStringLiteral("2024-03-01 07:00:00"))});
    teststore::store(store, QStringLiteral("5-A391"), {row({}, 9, QStringLiteral("2024-03-03 18:30:05"))});
    // This connection is closed before the session opens the same database.
    store.close();

    workplace::Session session(server_->uri(name));
    QVERIFY(session.report().loadFromFile(reportfixtures::defaultTemplatePath()));
    // The print scope is set before the list is opened, and must report no gap.
    QCOMPARE(session.setUpPrint(workplace::PrintScope::Listed), workplace::PrintGap::None);
    session.openList(FilterState{});
    // Four tests are stored but only three are listed, because the test numbered 0 is left out.
    QCOMPARE(session.list().recordCount(), 3);
    const PreparedReport pages = session.report().prepare();
    QCOMPARE(pages.pages.size(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    writePdf(pages, pdf);
    const QString text = QString::fromUtf8(
        reportfixtures::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // Expects rows numbered 1 to 3 on the page: the second device's test first, then the first
    // device's tests 1 and 2. Dates are printed day first, and [\s\S]* spans whatever text lies
    // between the rows.
    const QRegularExpression printed(QStringLiteral(
        "\\b1\\s+5-A391\\s+9\\s+03\\.03\\.2024 18:30:05[\\s\\S]*\\b2\\s+77-A391\\s+1\\s+01\\.03\\.2024 08:00:00"
        "[\\s\\S]*\\b3\\s+77-A391\\s+2\\s+02\\.03\\.2024 09:15:00"));
    QVERIFY2(text.contains(printed), qPrintable(text));
    // The time of the test numbered 0 must not appear anywhere on the page.
    QVERIFY2(!text.contains(QStringLiteral("07:00:00")), qPrintable(text));
    // The page footer must count one page out of one.
    QVERIFY2(text.contains(QStringLiteral("Страница 1 из 1")), qPrintable(text));
}

PROMILOG_TEST_MAIN(TestServerSession)
#include "tst_server_session.moc"
