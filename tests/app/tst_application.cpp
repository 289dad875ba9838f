#include "TestSupport.h"

#include "app/Application.h"
#include "database/DatabaseError.h"

#include <QTimer>

#include <stdexcept>

// The application object: an error escaping any event handler is shown in the
// standard error box and the message loop carries on.
class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void title();
    void escapingErrorsAreShownAndTheLoopGoesOn_data();
    void escapingErrorsAreShownAndTheLoopGoesOn();
};

namespace {

class Thrower : public QObject {
public:
    int kind = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (kind == 0)
            throw DatabaseError(QStringLiteral("Нет связи с базой"));
        if (kind == 1)
            throw std::runtime_error("сбой");
        throw 7;
    }
};

} // namespace

void TestApplication::title()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Промилог"));
}

void TestApplication::escapingErrorsAreShownAndTheLoopGoesOn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("database error") << 0 << QStringLiteral("Нет связи с базой.");
    QTest::newRow("other error") << 1 << QStringLiteral("сбой.");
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
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTimer::singleShot(0, &thrower, [&] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages().first().text, expected);
    QCOMPARE(recorder.messages().first().caption, QStringLiteral("Промилог"));
    QCOMPARE(recorder.messages().first().icon, messages::Icon::Error);
}

int main(int argc, char **argv)
{
    PromilogApplication application(argc, argv);
    testsupport::failOnLoggedErrors();
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
