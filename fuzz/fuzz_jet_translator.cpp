// Statements of the Jet dialect: the translator must refuse what it cannot
// read, never crash or run deep into the stack.

#include "database/DatabaseError.h"
#include "database/JetTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString statement = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const SqlDialect *dialect : {&sqliteDialect(), &postgresDialect()}) {
        try {
            jet::translate(statement, *dialect);
        } catch (const DatabaseError &) {
        }
        try {
            jet::keySelect(statement, *dialect);
        } catch (const DatabaseError &) {
        }
    }
    return 0;
}
