// The desktop's other selection (X11's PRIMARY): the text highlighted last, anywhere.
// Terminals keep their selection there instead of answering a copy key, and xterm and
// urxvt paste it with Shift+Insert. QtPrimarySelection (platform/linux) is the X11 one;
// InMemoryPrimarySelection the model tests drive. Main thread.
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace Velmo {

class PrimarySelection {
public:
    virtual ~PrimarySelection() = default;
    // Its text when the program that has the keyboard focus holds it and it is still the
    // user's selection (made after they last typed there, see SelectionAge); none when
    // another program or nobody holds it, it is older than the typing, or its owner did not
    // answer in time.
    virtual QCoro::Task<std::optional<QString>> focusedProgramsText() = 0;
    // Whether the selection the focused program shows (its PRIMARY, or what its
    // accessibility reports) is still the user's: made after they last typed there.
    virtual QCoro::Task<bool> focusedProgramsSelectionIsCurrent() = 0;
    // Its text, whoever holds it; none when nobody does or it holds no text.
    virtual QCoro::Task<std::optional<QString>> readText() = 0;
    // Makes `text` the selection, held by us; none lets go of it, leaving no selection.
    virtual void setText(const std::optional<QString> &text) = 0;
    // Whether the text we set last is still the selection: nobody selected since.
    virtual bool holdsOurText() const = 0;
    // Called, later and on the main thread, each time another program reads the text we
    // set. Only one handler; an empty function removes it.
    virtual void setTextTakenHandler(std::function<void()> handler) = 0;
};

} // namespace Velmo
