#pragma once

#include <QString>
#include <functional>

class QWidget;

// Every message box of the program goes through show(), so tests can answer
// them without a person by installing a ScopedAnswerer.
namespace messages {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

struct Message {
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

using Answerer = std::function<Answer(const Message &)>;

Answer show(QWidget *parent, const Message &message);

// The application's title, used as the caption of the standard error box.
inline constexpr const char *ApplicationTitle = "Промилог";

// The standard error box: the error's message with a full stop appended when
// its last character lies above '.', the application title as caption, an
// error icon and an OK button.
QString standardErrorText(const QString &message);
void showStandardError(QWidget *parent, const QString &message);

// While alive, every message is handed to the answerer instead of a window.
class ScopedAnswerer {
public:
    explicit ScopedAnswerer(Answerer answerer);
    ~ScopedAnswerer();
    ScopedAnswerer(const ScopedAnswerer &) = delete;
    ScopedAnswerer &operator=(const ScopedAnswerer &) = delete;

private:
    Answerer previous_;
};

} // namespace messages
