// The instrument's replies as a stranger's device could send them: the
// decoding of one stored-test reply, then a whole download over a line that
// answers every frame with the next piece of the input.

#include "instrument/Frames.h"
#include "instrument/Ostrel.h"
#include "instrument/Progress.h"
#include "instrument/RecordDecoding.h"
#include "serial/Port.h"
#include "serial/Pump.h"

#include <QByteArrayView>

namespace {

// Each piece is a length byte (taken modulo 40) and that many bytes; the
// piece arrives once the driver has sent a whole frame.
class ReplyingPort final : public serial::Port {
public:
    explicit ReplyingPort(QByteArrayView script) : script_(script) {}

    QString portName() const override { return QStringLiteral("fuzz"); }
    void setPortName(const QString &) override {}
    qint32 BaudRate() const override { return baud_; }
    void setBaudRate(qint32 rate) override { baud_ = rate; }
    void Open() override { open_ = true; }
    void Close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void TransmitChar(quint8) override
    {
        if (++sent_ % instrument::FrameLength != 0 || script_.isEmpty())
            return;
        const qsizetype length = qMin<qsizetype>(quint8(script_.front()) % 40, script_.size() - 1);
        input_ += script_.sliced(1, length).toByteArray();
        script_ = script_.sliced(1 + length);
    }
    int InputCount() override { return int(input_.size()); }
    int Read(char *buffer, int count) override
    {
        const int n = qMin(count, int(input_.size()));
        std::copy_n(input_.constData(), n, buffer);
        input_.remove(0, n);
        return n;
    }
    void ClearBuffer(bool in, bool) override
    {
        if (in)
            input_.clear();
    }

private:
    QByteArrayView script_;
    QByteArray input_;
    qint32 baud_ = 0;
    bool open_ = false;
    int sent_ = 0;
};

// Time passes only when the driver waits, and all of the wait passes.
class SteppingPump final : public serial::Pump {
public:
    quint32 ticks() override { return now_; }
    void processEvents() override {}
    void wait(quint32 ms, serial::Port *, int) override { now_ += ms; }

private:
    quint32 now_ = 0;
};

struct Ignored final : instrument::RecordCounter, instrument::ProgressPosition {
    void setText(const QString &) override {}
    void setPosition(int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    instrument::decodeRecord(bytes.first(qMin<qsizetype>(bytes.size(), instrument::RecordReplyLength)), QStringLiteral(","));

    ReplyingPort port(bytes);
    SteppingPump pump;
    Ostrel driver(&pump, QStringLiteral("."));
    if (driver.Connect(&port) && driver.ReadIdentity() && driver.ReadPointers()) {
        Ignored shown;
        driver.ReadRecords(qMin<quint32>(driver.Available, 64), &shown, &shown);
        driver.Disconnect();
    }
    return 0;
}
