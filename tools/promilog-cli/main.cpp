#include "Commands.h"

#include <QCoreApplication>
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
    {"download", "download --port PORT [--count N]", downloadCommand},
    {"list", "list --db FILE [--device ID] [--from YYYY-MM-DD --to YYYY-MM-DD]", listCommand},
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
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    for (const Command &command : commands) {
        if (args[1] == QLatin1String(command.name))
            return command.run(args.mid(2));
    }
    return usage();
}
