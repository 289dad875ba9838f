/*
 * Checks where locations resolves the database, the report template, the transfer-log folder and
 * the guide as XDG variables, HOME and files beside the executable change. ScopedEnvironment
 * overrides variables for one test and puts them back when it goes out of scope.
 * FileBesideExecutable creates a file next to the test program for one test. Expected paths lie
 * under a temporary directory that lives as long as the test object.
 */
#include "locations/Locations.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    void set(const char *name, const QByteArray &value)
    {
        // Saves the earlier value and whether the variable existed, so the destructor can unset a
        // variable that was absent rather than leave it empty. The name is kept as a pointer, so
        // callers pass string literals.
        saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        for (const Saved &s : saved_) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
};

// A file beside the test program, removed again at the end of the test.
class FileBesideExecutable {
public:
    explicit FileBesideExecutable(const QString &name)
        : path_(QDir(QCoreApplication::applicationDirPath()).filePath(name))
    {
        QFile file(path_);
        // NewOnly refuses an existing file, so a file already there is never claimed and never
        // removed.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            created_ = true;
    }
    ~FileBesideExecutable()
    {
        if (created_)
            QFile::remove(path_);
    }
    bool created() const { return created_; }
    QString path() const { return path_; }

private:
    QString path_;
    bool created_ = false;
};

class TestLocations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::failOnLoggedErrors(); }
    void databaseFollowsXdgDataHome_data();
    void databaseFollowsXdgDataHome();
    void databaseBesideTheExecutableWins();
    void templateLookupOrder();
    void transferLogsFollowXdgStateHome();
    void guideIsShippedWithTheProgram();

private:
    QTemporaryDir temp_;
};

void TestLocations::databaseFollowsXdgDataHome_data()
{
    QTest::addColumn<QByteArray>("xdgDataHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected");
    const QString t = temp_.path();
    QTest::newRow("set") << (t + "/data").toUtf8() << (t + "/home").toUtf8() << t + "/data/promilog/prom.mdb";
    QTest::newRow("with spaces") << (t + "/my data").toUtf8() << (t + "/home").toUtf8()
                                 << t + "/my data/promilog/prom.mdb";
    // An empty or relative XDG_DATA_HOME falls back to HOME/.local/share.
    QTest::newRow("unset") << QByteArray() << (t + "/home").toUtf8() << t + "/home/.local/share/promilog/prom.mdb";
    QTest::newRow("relative is ignored") << QByteArray("data") << (t + "/home").toUtf8()
                                         << t + "/home/.local/share/promilog/prom.mdb";
}

void TestLocations::databaseFollowsXdgDataHome()
{
    QFETCH(QByteArray, xdgDataHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    // A database beside the executable would win over every XDG path, so none may be there.
    QVERIFY(!QFile::exists(locations::portableDatabasePath()));
    ScopedEnvironment env;
    env.set("XDG_DATA_HOME", xdgDataHome);
    env.set("HOME", home);
    const locations::DatabaseFile file = locations::databaseFile();
    QCOMPARE(file.path, expected);
    QVERIFY(!file.portable);
    QVERIFY(!QFileInfo::exists(QFileInfo(expected).absolutePath()));  // looking creates nothing
}

void TestLocations::databaseBesideTheExecutableWins()
{
    ScopedEnvironment env;
    env.set("XDG_DATA_HOME", (temp_.path() + "/data").toUtf8());
    // Its presence beats the XDG_DATA_HOME set above and marks the result portable.
    const FileBesideExecutable portable(QStringLiteral("prom.mdb"));
    QVERIFY(portable.created());
    const locations::DatabaseFile file = locations::databaseFile();
    QCOMPARE(file.path, portable.path());
    QVERIFY(file.portable);
    QCOMPARE(locations::portableDatabasePath(), portable.path());
}

void TestLocations::templateLookupOrder()
{
    ScopedEnvironment env;
    const QString config = temp_.path() + "/config";
    env.set("XDG_CONFIG_HOME", config.toUtf8());
    const QString installed
        = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/promilog/report.fr3");
    const QString own = config + "/promilog/report.fr3";

    // Lookup order, lowest first: the installed share path, returned even when absent; then a copy
    // in XDG_CONFIG_HOME/promilog; then a copy beside the executable, which wins.
    QCOMPARE(locations::templatePath(), installed);  // none anywhere: where it was expected

    QVERIFY(QDir().mkpath(config + "/promilog"));
    QFile ownFile(own);
    QVERIFY(ownFile.open(QIODevice::WriteOnly));
    ownFile.close();
    QCOMPARE(locations::templatePath(), own);

    const FileBesideExecutable beside(QStringLiteral("report.fr3"));
    QVERIFY(beside.created());
    QCOMPARE(locations::templatePath(), beside.path());
}

void TestLocations::transferLogsFollowXdgStateHome()
{
    ScopedEnvironment env;
    env.set("XDG_STATE_HOME", (temp_.path() + "/state").toUtf8());
    QCOMPARE(locations::transferLogFolder(), temp_.path() + "/state/promilog/logs");
    // An empty XDG_STATE_HOME falls back to HOME/.local/state.
    env.set("XDG_STATE_HOME", QByteArray());
    env.set("HOME", (temp_.path() + "/home").toUtf8());
    QCOMPARE(locations::transferLogFolder(), temp_.path() + "/home/.local/state/promilog/logs");
}

void TestLocations::guideIsShippedWithTheProgram()
{
    // The build tree has the installed layout, so the link works from both.
    const QUrl guide = locations::guideUrl();
    QVERIFY(guide.isLocalFile());
    QFile file(guide.toLocalFile());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(guide.toLocalFile()));
    // The guide's text must contain the Russian phrase for user guide.
    QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("руководство пользователя")));
}

PROMILOG_TEST_MAIN(TestLocations)
#include "tst_locations.moc"
