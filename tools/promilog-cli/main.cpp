/*
 * Dispatches the first argument to one of the commands in a fixed table and returns that command's
 * exit code. The application object is chosen before anything else. Only print gets a GUI
 * application, and it is forced onto the offscreen platform when no display variable and no
 * platform variable are set. Every other command gets a core application. No arguments, or an
 * unknown command word, print the usage to stderr and return 1. --help or -h prints it to stdout
 * and returns 0.
 */
#include "Commands.h"

#include <QGuiApplication>
#include <QTextStream>

#include <memory>

namespace {

// A table entry: the word matched against the first argument, the usage line shown for it, and the
// function run with the arguments that follow the command word.
struct Command {
    const char *name;
    const char *usage;
    int (*run)(const QStringList &args);
};

// Each command is one line here and one function in Commands.h.
const Command commands[] = {
    {"create-db", "create-db FILE|URI", createDbCommand},
    {"download", "download --port PORT [--count N] [--db FILE|URI] [--log FILE]", downloadCommand},
    {"list", "list [--db FILE|URI] [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD]", listCommand},
    {"export", "export [--db FILE|URI] [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD] OUT", exportCommand},
    {"import", "import [--db FILE|URI] IN", importCommand},
    {"backup", "backup [--db FILE|URI] [OUT]", backupCommand},
    {"restore", "restore [--db FILE|URI] BACKUP", restoreCommand},
    {"print", "print [--db FILE|URI] [--template FILE] [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD] (--pdf OUT | --xlsx OUT)", printCommand},
    {"stats", "stats [--db FILE|URI] [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD] [--json]", statsCommand},
    {"migrate", "migrate FROM TO", migrateCommand},
};

// Lists each command's usage line in table order, then the exit codes the commands share.
void writeUsage(QTextStream &out)
{
    out << "Использование: promilog-cli КОМАНДА [ПАРАМЕТРЫ]\n";
    for (const Command &command : commands)
        out << "  promilog-cli " << command.usage << '\n';
    out << "Код завершения:\n"
           "  0  команда выполнена (download: все запрошенные тесты прочитаны)\n"
           "  1  ошибка; её причина выведена в stderr\n"
           "  2  download: прочитаны не все тесты; прочитанные выведены или сохранены\n";
}

// A wrong call prints the usage to stderr and counts as a failure, with exit code 1.
int usage()
{
    QTextStream err(stderr);
    writeUsage(err);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Only printing needs fonts and paint devices. The other commands stay
    // off the window system, whose start-up complains on stderr when run
    // outside a desktop session (from cron, say).
    const bool painting = argc > 1 && qstrcmp(argv[1], "print") == 0;
    // Scripts run without a display.
    if (painting && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before arguments() is read. The unique_ptr keeps it alive
    // for the whole of main, so it outlives the command it runs.
    const std::unique_ptr<QCoreApplication> app = painting ? std::make_unique<QGuiApplication>(argc, argv)
                                                           : std::make_unique<QCoreApplication>(argc, argv);
    // arguments() puts the program path at index 0, so the command word is at index 1.
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return usage();
    if (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h")) {
        QTextStream out(stdout);
        writeUsage(out);
        return 0;
    }
    // Matching is exact and case-sensitive. args.mid(2) drops the program path and the command
    // word, so "promilog-cli list --device 7" passes ["--device", "7"].
    for (const Command &command : commands) {
        if (args[1] == QLatin1String(command.name))
            return command.run(args.mid(2));
    }
    return usage();
}
