#include "BadArguments.h"

#include <QTextStream>

int badArguments(const QCommandLineParser &parser, const QString &usage)
{
    QTextStream err(stderr);
    // A missing required option or a stray argument parses without an error
    // text; an empty line ahead of the usage would only puzzle a script.
    if (!parser.errorText().isEmpty())
        err << parser.errorText() << '\n';
    err << usage;
    return 1;
}
