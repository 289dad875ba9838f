#pragma once

#include <QString>

namespace sim {

// The master side of a pseudo-terminal in raw mode. The simulator keeps the
// slave side open too, so a client closing the port never hangs the line up.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool open(QString &error);
    void close();
    int masterFd() const { return master_; }
    QString slavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
};

} // namespace sim
