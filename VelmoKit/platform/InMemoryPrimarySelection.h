// The PRIMARY selection model for tests: the test selects text in another program
// (`selectInOtherApp`, naming the program when it matters), and plays a terminal that
// pastes it (`pasteIntoOtherApp`). `focused` is the program with the keyboard focus;
// `typedSinceSelecting` plays the user typing there after selecting.
#pragma once

#include "platform/PrimarySelection.h"

#include <utility>

namespace Velmo {

class InMemoryPrimarySelection final : public PrimarySelection {
public:
    QCoro::Task<std::optional<QString>> focusedProgramsText() override
    {
        co_return m_owner && m_owner == focused && !typedSinceSelecting ? m_text : std::nullopt;
    }
    QCoro::Task<bool> focusedProgramsSelectionIsCurrent() override { co_return !typedSinceSelecting; }
    QCoro::Task<std::optional<QString>> readText() override { co_return m_text; }
    void setText(const std::optional<QString> &text) override
    {
        m_text = text;
        m_ours = text.has_value();
        m_owner.reset();
    }
    bool holdsOurText() const override { return m_ours; }
    void setTextTakenHandler(std::function<void()> handler) override { m_taken = std::move(handler); }

    void selectInOtherApp(const QString &text, std::optional<int> program = std::nullopt)
    {
        m_text = text;
        m_owner = program;
        m_ours = false;
    }
    std::optional<QString> pasteIntoOtherApp()
    {
        if (m_ours && m_taken)
            m_taken();
        return m_text;
    }
    std::optional<QString> text() const { return m_text; }

    std::optional<int> focused;
    bool typedSinceSelecting = false;

private:
    std::optional<QString> m_text;
    std::optional<int> m_owner;
    bool m_ours = false;
    std::function<void()> m_taken;
};

} // namespace Velmo
