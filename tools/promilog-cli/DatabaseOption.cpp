/*
 * Resolves --db to its value, or to the program's default database path.
 */
#include "DatabaseOption.h"

#include "locations/Locations.h"

QString DatabaseOption::text(const QCommandLineParser &parser) const
{
    return parser.isSet(option_) ? parser.value(option_) : locations::databaseFile().path;
}
