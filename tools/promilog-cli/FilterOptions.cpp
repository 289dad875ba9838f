/*
 * Maps the --device, --from and --to options onto a FilterState.
 */
#include "FilterOptions.h"

FilterOptions::FilterOptions()
    : device_(QStringLiteral("device"), QString(), QStringLiteral("ID"))
    , from_(QStringLiteral("from"), QString(), QStringLiteral("YYYY-MM-DD"))
    , to_(QStringLiteral("to"), QString(), QStringLiteral("YYYY-MM-DD"))
{
}

void FilterOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({device_, from_, to_});
}

bool FilterOptions::read(const QCommandLineParser &parser, FilterState &filter, QTextStream &err) const
{
    // The filter is reset first, so options left out keep the defaults and nothing from a previous
    // value survives.
    filter = FilterState{};
    if (parser.isSet(device_)) {
        // Index 1 together with the device text stands for one device. Without --device, the reset
        // value stays.
        filter.deviceIndex = 1;
        filter.deviceText = parser.value(device_);
    }
    // Exactly one of the two dates given is an error; neither or both pass.
    if (parser.isSet(from_) != parser.isSet(to_)) {
        err << "Даты --from и --to задаются вместе\n";
        return false;
    }
    if (parser.isSet(from_)) {
        filter.dateFilterOn = true;
        // The parse is strict: a 30th of February or text outside yyyy-MM-dd gives an invalid
        // date, which is refused below. The order of from and to is not checked.
        filter.from = QDate::fromString(parser.value(from_), QStringLiteral("yyyy-MM-dd"));
        filter.to = QDate::fromString(parser.value(to_), QStringLiteral("yyyy-MM-dd"));
        if (!filter.from.isValid() || !filter.to.isValid()) {
            err << "Неверная дата: ожидается ГГГГ-ММ-ДД\n";
            return false;
        }
    }
    return true;
}
