/*
 * Checks createDatabaseOnFirstStart, which takes a path and a portable flag. For a missing file it
 * makes the file with all its folders and returns a notice naming the path. For an existing file
 * it returns an empty string and leaves the bytes untouched, whether the file is damaged, empty or
 * in a portable folder. It throws DatabaseError naming the folder it could not make. The last test
 * builds the main window with a startupNotice option and checks that the notice covers the status
 * bar and clears when clicked.
 */
#include "MainFormFixture.h"

#include "app/FirstStart.h"
#include "app/StatusPanels.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "workplace/DatabaseWording.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

class TestFirstStart : public QObject {
    Q_OBJECT
private slots:
    // Set once before every test function runs.
    void initTestCase() { testsupport::failOnLoggedErrors(); }
    void createsAnEmptyDatabaseOnce();
    void neverTouchesAnExistingFile_data();
    void neverTouchesAnExistingFile();
    void anUncreatableFolderIsNamed();
    void theNoticeReachesTheStatusBar();
};

void TestFirstStart::createsAnEmptyDatabaseOnce()
{
    QTemporaryDir dir;
    // Two missing folders, one with a space in its name, lie above the file, so the call has to
    // create the whole folder chain.
    const QString path = dir.filePath(QStringLiteral("data home/promilog/prom.mdb"));
    // The notice must name the full path of the new file.
    const QString notice = createDatabaseOnFirstStart({path, false});
    QVERIFY2(notice.contains(path), qPrintable(notice));
    Database database(path);
    database.open();  // an empty database the program can work with
    database.close();
    // A second call on the path it has just made finds the file and reports nothing.
    QCOMPARE(createDatabaseOnFirstStart({path, false}), QString());
}

void TestFirstStart::neverTouchesAnExistingFile_data()
{
    // Each row writes its content to the file before the call, and the test reads it back
    // afterwards.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("portable");
    QTest::newRow("damaged file") << QByteArray("not a database at all") << false;
    QTest::newRow("empty file") << QByteArray() << false;
    // In the portable row the flag is true, and any existing content still has to survive
    // unchanged.
    QTest::newRow("portable folder") << QByteArray("whatever is there") << true;
}

void TestFirstStart::neverTouchesAnExistingFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, portable);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prom.mdb"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // An existing file always gives an empty notice, and its bytes are compared afterwards.
    QCOMPARE(createDatabaseOnFirstStart({path, portable}), QString());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

void TestFirstStart::anUncreatableFolderIsNamed()
{
    QTemporaryDir dir;
    // A regular file where the data folder should go: nothing can be made below it.
    const QString blocker = dir.filePath(QStringLiteral("data"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The path runs through the regular file, so its folders can never be created.
    const QString path = blocker + QStringLiteral("/promilog/prom.mdb");
    try {
        createDatabaseOnFirstStart({path, false});
        QFAIL("the database was reported as created");
    } catch (const DatabaseError &e) {
        // The message has to name the first folder that could not be made, the one directly below
        // the blocking file.
        QVERIFY2(workplace::message(e).contains(blocker + QStringLiteral("/promilog")), qPrintable(workplace::message(e)));
    }
    // A failed call leaves no file behind.
    QVERIFY(!QFileInfo::exists(path));
}

void TestFirstStart::theNoticeReachesTheStatusBar()
{
    MainFormFixture fixture;
    workplace::Session session(fixture.databasePath());
    MainFormOptions options;
    options.templatePath = fixture.dir.filePath(QStringLiteral("report.fr3"));
    const QString ini = fixture.settingsPath();
    options.settings = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
    // Only the notice text matters here; the path in it does not have to exist.
    options.startupNotice = QStringLiteral("Создана новая база данных /tmp/x");
    TMainForm main(session, options);
    main.show();
    // The window is given up to 10 seconds to finish activating before the status bar is read.
    QVERIFY(QTest::qWaitFor([&] { return main.activationDone(); }, 10000));
    StatusPanels *bar = main.findChild<StatusPanels *>();
    QCOMPARE(bar->notice(), options.startupNotice);
    // Over the whole bar, so it is read at the window's design width too.
    QCOMPARE(bar->childAt(bar->width() / 4, bar->height() / 2)->property("text").toString(), options.startupNotice);
    // A click on the same point that showed the notice dismisses it.
    QTest::mouseClick(bar->childAt(bar->width() / 4, bar->height() / 2), Qt::LeftButton);
    QCOMPARE(bar->notice(), QString());
    // Once the notice is gone, the first panel shows the record count again.
    QVERIFY(bar->panelText(0).startsWith(QStringLiteral("Показано записей")));
}

PROMILOG_TEST_MAIN(TestFirstStart)
#include "tst_first_start.moc"
