/*
 * Routes every message box through show(), which hands the message to an installed answerer when
 * one is set and otherwise opens a modal QMessageBox with Russian button captions. The answerer
 * lives in one function-local static. ScopedAnswerer swaps its own answerer in and restores the
 * previous one when it dies, so nested scopes unwind in reverse order.
 */
#include "messages/Messages.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace messages {
namespace {

Answerer &installedAnswerer()
{
    // Built on first use; an empty function stands for "no answerer installed".
    static Answerer answerer;
    return answerer;
}

QMessageBox::Icon toQtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Answer show(QWidget *parent, const Message &message)
{
    // An empty std::function converts to false, so a real window appears only while no
    // ScopedAnswerer is alive.
    if (const Answerer &answerer = installedAnswerer())
        return answerer(message);

    QMessageBox box(toQtIcon(message.icon), message.caption, message.text, QMessageBox::NoButton, parent);
    if (message.buttons == Buttons::YesNo) {
        box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        // Escape counts as clicking No; any other clicked button reads as Yes.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == no ? Answer::No : Answer::Yes;
    }
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    return Answer::Ok;
}

QString standardErrorText(const QString &message)
{
    // Compares the code unit, so "Сбой" ends above '.' and becomes "Сбой.", while text ending in
    // '.', '!' or ')' (all at or below '.') is kept; empty text stays empty.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showStandardError(QWidget *parent, const QString &message)
{
    show(parent, {standardErrorText(message), QString::fromUtf8(ApplicationTitle), Icon::Error, Buttons::Ok});
}

// std::exchange installs the new answerer and keeps the old one for the destructor to put back.
ScopedAnswerer::ScopedAnswerer(Answerer answerer)
    : previous_(std::exchange(installedAnswerer(), std::move(answerer)))
{
}

ScopedAnswerer::~ScopedAnswerer()
{
    installedAnswerer() = std::move(previous_);
}

} // namespace messages
