#include "app/QtTexts.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Texts of Qt's file dialog that Debian 12's Russian Qt file lacks: the type
// column names every folder "Folder". Installed below Qt's file, so a file
// that has them wins.
class MissingQtTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *source, const char *, int) const override
    {
        static const QHash<QByteArray, QString> fileTypes = {
            {"Folder", QStringLiteral("Папка")},     {"File Folder", QStringLiteral("Папка")},
            {"Drive", QStringLiteral("Диск")},       {"Shortcut", QStringLiteral("Ярлык")},
            {"Alias", QStringLiteral("Псевдоним")}, {"Unknown", QStringLiteral("Неизвестно")},
        };
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return fileTypes.value(QByteArray(source));
    }
};

} // namespace

void installQtTexts(QCoreApplication &application)
{
    application.installTranslator(new MissingQtTexts(&application));
    auto *qtTexts = new QTranslator(&application);
    if (qtTexts->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(qtTexts);
}
