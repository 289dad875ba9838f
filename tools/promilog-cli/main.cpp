#include "Commands.h"

#include <QGuiApplication>
#include <QTextStream>

namespace {

struct Command {
    const char *name;
    const char *usage;
    int (*run)(const QStringList &args);
};

// Each command is one line here and one function in Commands.h.
const Command commands[] = {
    {"create-db", "create-db FILE", createDbCommand},
    {"download", "download --port PORT [--count N] [--db FILE]", downloadCommand},
    {"list", "list --db FILE [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD]", listCommand},
    {"export", "export --db FILE [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD] OUT", exportCommand},
    {"import", "import --db FILE IN", importCommand},
    {"print", "print --db FILE --template FILE [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD] (--pdf OUT | --xlsx OUT)", printCommand},
};

int usage()
{
    QTextStream err(stderr);
    err << "Использование: promilog-cli КОМАНДА [ПАРАМЕТРЫ]\n";
    for (const Command &command : commands)
        err << "  promilog-cli " << command.usage << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Printing needs fonts and paint devices, but scripts run without a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    for (const Command &command : commands) {
        if (args[1] == QLatin1String(command.name))
            return command.run(args.mid(2));
    }
    return usage();
}
