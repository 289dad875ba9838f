/*
 * Words a DownloadOutcome for the operator as a headline plus an optional line of reason.
 * headline() chooses first by the outcome's kind and then by the step where the link failed.
 * reason() gives the counts or the cause on the link. message() joins the two with a newline, or
 * returns the headline alone when the reason is empty. A Stored outcome gives an empty message.
 */
#include "workplace/DownloadWording.h"

#include "workplace/DatabaseWording.h"

namespace workplace {

namespace {

using Kind = DownloadOutcome::Kind;

// The reason a link step failed or reading stopped.
QString linkReason(Kind kind, const DownloadOutcome &outcome)
{
    // An empty port here means no port was chosen, as opposed to a named port that was not found.
    const QString &port = outcome.port;
    switch (kind) {
    case Kind::PortMissing:
        if (port.isEmpty())
            return QStringLiteral("Порт не выбран.");
        return QStringLiteral("Порт %1 не найден: адаптер не подключён или имя порта неверно.").arg(port);
    case Kind::PortNotPermitted:
        // group is filled only when the port reported a group the user is missing; without it, a
        // general rights message is given.
        if (!outcome.group.isEmpty())
            return QStringLiteral("Нет доступа к порту %1: пользователь не входит в группу %2. "
                                  "Добавьте пользователя в группу %2 и войдите в систему заново.")
                .arg(port, outcome.group);
        return QStringLiteral("Нет доступа к порту %1: нет прав на чтение и запись устройства.").arg(port);
    case Kind::PortBusy:
        return QStringLiteral("Порт %1 занят другой программой.").arg(port);
    case Kind::PortNotSerial:
        return QStringLiteral("%1 не является последовательным портом.").arg(port);
    case Kind::PortFailed:
        return QStringLiteral("Не удалось открыть порт %1: %2.").arg(port, outcome.detail);
    case Kind::PortGone:
        return QStringLiteral("Порт %1 пропал во время обмена: адаптер отключён или линия оборвалась.").arg(port);
    case Kind::NoAnswer:
        return QStringLiteral("Прибор не отвечает на порту %1: проверьте, что он включён и подключён к этому порту.")
            .arg(port);
    case Kind::BadReply:
        switch (outcome.reply) {
        case DownloadOutcome::Reply::Checksum:
            return QStringLiteral("Ответ прибора повреждён: неверная контрольная сумма.");
        case DownloadOutcome::Reply::Length:
            return QStringLiteral("Ответ прибора повреждён: неверная длина.");
        case DownloadOutcome::Reply::Ring:
            return QStringLiteral("Прибор сообщил невозможное число записей.");
        }
        // An unlisted Reply value falls through to the empty reason.
        break;
    case Kind::Cancelled:
        return QStringLiteral("Загрузка остановлена.");
    case Kind::NotAllRead:
    case Kind::DatabaseUnavailable:
    case Kind::Stored:
        break;
    }
    return {};
}

} // namespace

QString headline(const DownloadOutcome &outcome)
{
    switch (outcome.kind) {
    case Kind::Stored:
        return {};
    case Kind::DatabaseUnavailable:
        return outcome.database ? message(*outcome.database) : QString();
    case Kind::NotAllRead:
        return QStringLiteral("Загружены не все данные!");
    default:
        break;
    }
    // Failed link steps are headlined by step. Records and Store share the general heading about
    // loading test results.
    switch (outcome.step) {
    case DownloadStep::Connect:
        return QStringLiteral("Ошибка подключения!");
    case DownloadStep::Identity:
        return QStringLiteral("Ошибка запроса серийного номера!");
    case DownloadStep::Pointers:
        return QStringLiteral("Ошибка запроса кол-ва записей!");
    case DownloadStep::Records:
    case DownloadStep::Store:
        break;
    }
    return QStringLiteral("Ошибка загрузки результатов тестов!");
}

QString reason(const DownloadOutcome &outcome)
{
    switch (outcome.kind) {
    case Kind::Stored:
        return {};
    case Kind::DatabaseUnavailable:
        // For DatabaseUnavailable, the headline is the database message, and this line gives the
        // new tests committed before the failure.
        return QStringLiteral("Сохранено новых записей: %1").arg(outcome.counts.added);
    case Kind::NotAllRead:
        // The cause comes from readingStopped, because kind is NotAllRead. For example, 37 read
        // out of 120 with the port gone on /dev/ttyUSB0 gives "Прочитано тестов: 37 из 120. Порт
        // /dev/ttyUSB0 пропал во время обмена…".
        return QStringLiteral("Прочитано тестов: %1 из %2. ").arg(outcome.read).arg(outcome.toRead)
            + linkReason(outcome.readingStopped, outcome);
    default:
        return linkReason(outcome.kind, outcome);
    }
}

QString message(const DownloadOutcome &outcome)
{
    const QString second = reason(outcome);
    return second.isEmpty() ? headline(outcome) : headline(outcome) + QLatin1Char('\n') + second;
}

} // namespace workplace
