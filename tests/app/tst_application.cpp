/*
 * Checks the application object that main builds before any test runs: its name, what becomes of
 * an exception escaping an event handler, and the Russian texts of Qt's own dialogs. Thrower
 * raises one of three kinds of exception when it gets a User event, and the escape test posts that
 * event, then waits for a later timer to prove the message loop went on. The test reads the box
 * that results through testsupport::MessageRecorder. initTestCase installs the Qt texts once,
 * before the dialog tests compare labels.
 */
#include "TestSupport.h"

#include "app/Application.h"
#include "app/QtTexts.h"
#include "database/DatabaseError.h"

#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

// The application object: an error escaping any event handler is shown in the
// standard error box and the message loop carries on.
class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void title();
    void escapingErrorsAreShownAndTheLoopGoesOn_data();
    void escapingErrorsAreShownAndTheLoopGoesOn();
    void qtDialogsSpeakRussian_data();
    void qtDialogsSpeakRussian();
};

namespace {

// Throws when it gets a User event: kind 0 gives a DatabaseError, 1 a std::runtime_error, and any
// other value an int, so both typed and untyped exceptions leave the handler.
class Thrower : public QObject {
public:
    int kind = 0;

protected:
    bool event(QEvent *event) override
    {
        // Every event other than User goes to QObject, so the object still behaves normally for
        // anything else.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (kind == 0)
            throw DatabaseError(DatabaseError::Kind::ServerConnectionLost,
                                {.name = QStringLiteral("db.example/promilog"),
                                 .detail = QStringLiteral("server closed the connection unexpectedly")});
        if (kind == 1)
            throw std::runtime_error("сбой");
        throw 7;
    }
};

} // namespace

void TestApplication::initTestCase()
{
    // Runs once before every test function, so the file-dialog labels compared later are already
    // translated.
    installQtTexts(*QCoreApplication::instance());
}

void TestApplication::title()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Промилог"));
}

void TestApplication::escapingErrorsAreShownAndTheLoopGoesOn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("database error") << 0
        << QStringLiteral("Связь с сервером базы данных db.example/promilog потеряна: server closed the connection "
                          "unexpectedly.");
    QTest::newRow("other error") << 1 << QStringLiteral("сбой.");
    // A thrown int carries no text, so the box is expected to hold an empty message, though it is
    // still shown.
    QTest::newRow("error of unknown kind") << 2 << QString();
}

void TestApplication::escapingErrorsAreShownAndTheLoopGoesOn()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    testsupport::MessageRecorder recorder;
    Thrower thrower;
    thrower.kind = kind;
    bool later = false;
    // The posted event is dispatched first. The zero-delay timer queued after it can fire only if
    // the loop keeps running once the handler has thrown, so QTRY_VERIFY on later proves the loop
    // survived.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTimer::singleShot(0, &thrower, [&] { later = true; });
    QTRY_VERIFY(later);
    // Exactly one box per escaped exception.
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages().first().text, expected);
    QCOMPARE(recorder.messages().first().caption, QStringLiteral("Промилог"));
    QCOMPARE(recorder.messages().first().icon, messages::Icon::Error);
}

void TestApplication::qtDialogsSpeakRussian_data()
{
    QTest::addColumn<int>("text");
    QTest::addColumn<QString>("expected");
    // From Qt's own Russian file.
    QTest::newRow("file dialog's folder field") << 0 << QStringLiteral("Перейти к:");
    QTest::newRow("file dialog's type filter") << 1 << QStringLiteral("Типы файлов:");
    // Missing there; the program carries it.
    QTest::newRow("a folder's type in the file list") << 2 << QStringLiteral("Папка");
}

void TestApplication::qtDialogsSpeakRussian()
{
    QFETCH(int, text);
    QFETCH(QString, expected);
    QFileDialog dialog;
    // Without this, a native dialog could be used, and its labels would not come from Qt's
    // translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // 0 reads the look-in label, 1 the file-type label, and 2 the type name the icon provider
    // gives a real folder, here the temporary one.
    const QString shown = text == 0   ? dialog.labelText(QFileDialog::LookIn)
                          : text == 1 ? dialog.labelText(QFileDialog::FileType)
                                      : QAbstractFileIconProvider().type(QFileInfo(folder.path()));
    QCOMPARE(shown, expected);
}

int main(int argc, char **argv)
{
    // The application exists before the logged-error hook and the test object, so all test
    // functions run under its handlers.
    PromilogApplication application(argc, argv);
    testsupport::failOnLoggedErrors();
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
