// The instrument's replies as a stranger's device could send them: the
// decoding of one stored-test reply, then a whole download over a line that
// answers with the input's bytes.

#include "FakeLine.h"

#include "instrument/Frames.h"
#include "instrument/Ostrel.h"
#include "instrument/RecordDecoding.h"

#include <QByteArrayView>

namespace {

struct Ignored final : instrument::RecordCounter, instrument::ProgressPosition {
    void setText(const QString &) override {}
    void setPosition(int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    instrument::decodeRecord(bytes.first(qMin<qsizetype>(bytes.size(), instrument::RecordReplyLength)), QStringLiteral(","));

    testsupport::FakePort port;
    testsupport::FakePump pump(port);
    port.input = bytes.toByteArray();
    Ostrel driver(&pump, QStringLiteral("."));
    if (driver.Connect(&port) && driver.ReadIdentity() && driver.ReadPointers()) {
        Ignored shown;
        driver.ReadRecords(qMin<quint32>(driver.Available, 64), &shown, &shown);
    }
    driver.Disconnect();
    return 0;
}
