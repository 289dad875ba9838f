#pragma once

#include <QString>

namespace instrument {

// Where the download shows the number of the record being read; the load
// window hands in its text field and progress bar behind these.
class RecordCounter {
public:
    virtual ~RecordCounter() = default;
    virtual void setText(const QString &text) = 0;
};

class ProgressPosition {
public:
    virtual ~ProgressPosition() = default;
    virtual void setPosition(int position) = 0;
};

} // namespace instrument
