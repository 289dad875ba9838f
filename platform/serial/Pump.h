#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QtGlobal>

#include <vector>

namespace serial {

class Port;

// The clock and event pump the instrument driver waits with. Tests hand in a
// fake one to drive time by hand.
class Pump {
public:
    virtual ~Pump() = default;
    // Milliseconds on a counter that may wrap; only differences matter.
    virtual quint32 ticks() = 0;
    // Handles what is pending and returns.
    virtual void processEvents() = 0;
    // Handles events for at most ms milliseconds, returning earlier once the
    // port (when one is given) holds count bytes or its line has failed.
    virtual void wait(quint32 ms, Port *port, int count) = 0;
};

// Waits handling the application's events, woken by a precise timer or
// arriving bytes, so the windows stay live and waiting costs no processor
// time. A pause of a millisecond or two on no port sleeps without them, and so
// does a wait on a port while the line cannot have carried the reply yet;
// events are then held back, never much longer than HeldBackMs.
class EventPump final : public Pump {
public:
    EventPump();
    quint32 ticks() override;
    void processEvents() override;
    void wait(quint32 ms, Port *port, int count) override;

private:
    // The timers of the waits in progress (a handler run during a wait may
    // wait too); a wait ends when its timer has fired.
    class Alarms final : public QObject {
    public:
        std::vector<int> fired;

    protected:
        void timerEvent(QTimerEvent *event) override;
    };

    // Waits on no port up to this long sleep without handling events.
    static constexpr quint32 ShortPauseMs = 2;
    // Sleeping, events are handled once they have waited this long.
    static constexpr quint32 HeldBackMs = 50;

    static void sleep(quint32 ms);
    void sleepHoldingEvents(quint32 ms);
    // Sleeps while the line carries the reply; true when the wait is over,
    // otherwise ms is left for the rest of it.
    bool waitOutLine(quint32 &ms, Port *port, int count);

    QElapsedTimer clock_;
    Alarms alarms_;
    quint32 pumped_ = 0; // ticks when events were last handled
};

} // namespace serial
