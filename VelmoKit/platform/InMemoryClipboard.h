// The clipboard model for tests. Another program is played by the test: `copyFromOtherApp`
// writes as one would, `pasteIntoOtherApp` reads as the program an offer is made to (the
// paste target) would, `pasteWhereTheFocusIsNow` as another program the user moved the focus to,
// `readFromAnotherProgram` as any other program would; `copyFromOtherAppUnheard` copies
// before the notice of it has come; `userPastes` and `focusLeaves` are the user pasting (a
// paste key, a middle click, a menu's Paste) and moving the focus away, `userClicks` a
// click or key that pastes nothing itself (not told to the handler). Once an offer follows
// the focus, a read where the focus is belongs to the user's act before it, as the X11
// clipboard tells (see WhoseRead), the target's reads too, after `sessionPasteKeySent`.
// Every read is stamped with the time of the last act. `tellsReadersApart` models a
// clipboard that can offer text to the focused program alone, `focused` and the programs
// that copy one that tells programs apart. With `answersLater` the
// reads wait until `answerReads()`, as reads from a slow owner do (`unansweredReads`: ones
// that gave up on it); `text()` and
// `contents()` look at it without waiting.
#pragma once

#include "foundation/Waiter.h"
#include "platform/Clipboard.h"
#include "platform/WhoseRead.h"

#include <utility>
#include <vector>

namespace Velmo {

class InMemoryClipboard final : public Clipboard {
public:
    std::uint64_t changeCount() const override { return m_changeCount; }
    std::optional<OwnerId> currentOwner() const override { return m_owner; }
    std::optional<QString> text() const { return plainTextOf(m_contents); }
    const ClipboardContents &contents() const { return m_contents; }
    // A read gets what the clipboard held when it began, however late it answers.
    QCoro::Task<std::optional<QString>> readText() override
    {
        if (unansweredReads > 0 && !m_ownedByUs) {
            --unansweredReads;
            co_return std::nullopt;
        }
        std::optional<QString> read = text();
        co_await answer();
        co_return read;
    }
    QCoro::Task<ClipboardContents> readContents() override
    {
        ++contentReads;
        ClipboardContents read = m_contents;
        co_await answer();
        co_return read;
    }
    void setContents(const ClipboardContents &contents) override
    {
        m_contents = contents;
        m_offered.reset();
        m_offerAsked = false;
        m_whose.reset();
        m_ownedByUs = !contents.isEmpty();
        ++m_owner;
        ++m_changeCount;
        ++writesByUs;
    }
    bool offerToFocusedProgram(const QString &text, const ClipboardContents &others) override
    {
        if (!tellsReadersApart) {
            setText(text);
            return false;
        }
        setContents(others);
        m_offered = text;
        m_offeredProgram = focused;
        m_whose.emplace();
        m_ownedByUs = true;
        return true;
    }
    bool offeredProgramAsked() const override { return m_offered && m_offerAsked; }
    void setOfferAskedHandler(std::function<void()> handler) override { m_offerAskedHandler = std::move(handler); }
    void offerFollowsTheFocus() override
    {
        if (m_whose)
            m_whose->followTheFocus();
    }
    void offeredTextTakenElsewhere() override
    {
        if (m_whose)
            m_whose->takenElsewhere();
    }
    void setDataTakenHandler(std::function<void(Reader)> handler) override { m_dataTaken = std::move(handler); }
    void setChangedHandler(std::function<void()> handler) override { m_changed = std::move(handler); }
    void setUserActedHandler(std::function<void(UserAction)> handler) override { m_userActed = std::move(handler); }
    void setFormatsToldHandler(std::function<void(const FormatsTold &)> handler) override
    {
        m_formatsTold = std::move(handler);
    }

    std::optional<ProgramId> focusedProgram() const override { return focused; }
    std::optional<bool> changedBy(ProgramId program) const override
    {
        if (!m_lastWriter)
            return std::nullopt;
        return *m_lastWriter == program;
    }

    // `by`: the program that copies, when the clipboard can tell.
    void copyFromOtherApp(const ClipboardContents &contents, std::optional<ProgramId> by = std::nullopt)
    {
        copyFromOtherAppUnheard(contents, by);
        ++m_changeCount;
        if (m_changed)
            m_changed();
    }
    // The clipboard has a new owner, but its notice (the change count, the changed
    // handler) is still on its way.
    void copyFromOtherAppUnheard(const ClipboardContents &contents, std::optional<ProgramId> by = std::nullopt)
    {
        m_lastWriter = by;
        m_contents = contents;
        m_offered.reset();
        m_whose.reset();
        m_ownedByUs = false;
        ++m_owner;
    }
    // What the paste target receives; tells our handler when the data was ours: while an
    // offer is on, only the offered text, for the act the read belongs to.
    std::optional<QString> pasteIntoOtherApp()
    {
        askWhatItHolds();
        if (!m_whose) {
            if (m_ownedByUs && m_dataTaken)
                m_dataTaken(Reader::offeredProgram);
            return text();
        }
        const WhoseRead::Verdict verdict = m_whose->answer(
            {m_offeredProgram.value_or(0), true, focused == m_offeredProgram, m_now, WhoseRead::textFormat()});
        if (verdict.answer == WhoseRead::Answer::nothing)
            return std::nullopt;
        if (verdict.answer == WhoseRead::Answer::usersClipboard)
            return text();
        if (m_dataTaken && !verdict.asTheFocusCame)
            m_dataTaken(Reader::offeredProgram);
        return m_offered;
    }
    // The session's paste key reached the desktop.
    void sessionPasteKeySent()
    {
        if (m_whose)
            m_whose->sessionPasted(++m_now);
    }
    // What another program, which the user moved the focus to, receives, stamped with the
    // user's last act: the offer, once it follows the focus, for the act it belongs to.
    std::optional<QString> pasteWhereTheFocusIsNow()
    {
        if (!m_offered)
            return pasteIntoOtherApp();
        if (!m_whose->followsTheFocus())
            return text();
        const WhoseRead::Verdict verdict = m_whose->answer(
            {focused.value_or(0), focused == m_offeredProgram, true, m_now, WhoseRead::textFormat()});
        if (verdict.answer == WhoseRead::Answer::nothing)
            return std::nullopt;
        if (verdict.answer == WhoseRead::Answer::usersClipboard)
            return text();
        if (m_dataTaken && !verdict.asTheFocusCame)
            m_dataTaken(verdict.pastedTheWords ? Reader::focusedProgramsPaste : Reader::focusedProgram);
        return m_offered;
    }
    // The user pastes, or moves the focus away: heard while an offer is on.
    void userPastes()
    {
        if (m_whose)
            m_whose->userPressed(++m_now, true, focused);
        tellUser(UserAction::pasted);
    }
    void focusLeaves()
    {
        if (m_whose)
            m_whose->focusMoved();
        tellUser(UserAction::focusLeft);
    }
    void userClicks()
    {
        if (m_whose)
            m_whose->userPressed(++m_now, false, std::nullopt);
    }
    // The focused program asks what the clipboard holds, as some do on each change: told
    // the formats of our data, plain text alone where an offer is on.
    void askWhatItHolds()
    {
        if (m_ownedByUs && m_formatsTold)
            m_formatsTold({focused, !m_offered && m_contents.holdsMoreThanPlainText()});
        const bool first = m_offered && !m_offerAsked;
        m_offerAsked = m_offered.has_value();
        if (first && m_offerAskedHandler)
            m_offerAskedHandler();
    }
    // What any other program receives.
    std::optional<QString> readFromAnotherProgram()
    {
        if (!m_offered && m_ownedByUs && m_dataTaken)
            m_dataTaken(Reader::offeredProgram);
        return text();
    }

    // Lets the reads waiting since `answersLater` was set take what it holds now.
    void answerReads()
    {
        answersLater = false;
        for (const Waiter<void> &read : std::exchange(m_waitingReads, {}))
            read.resume();
    }
    int waitingReads() const { return int(m_waitingReads.size()); }

    // The program with the keyboard focus, when the clipboard can tell.
    std::optional<ProgramId> focused;
    bool tellsReadersApart = false;
    bool answersLater = false;
    // The next reads of another program's text find its owner not listing its formats in
    // time: they give none.
    int unansweredReads = 0;
    int writesByUs = 0;
    // Reads of everything it holds.
    int contentReads = 0;

private:
    void tellUser(UserAction action)
    {
        if (m_offered && m_userActed)
            m_userActed(action);
    }
    QCoro::Task<void> answer()
    {
        if (!answersLater)
            co_return;
        Waiter<void> answered;
        m_waitingReads.push_back(answered);
        co_await answered;
    }

    static std::optional<QString> plainTextOf(const ClipboardContents &contents)
    {
        for (const auto &[type, bytes] : contents.formats) {
            if (type == QLatin1String("text/plain"))
                return QString::fromUtf8(bytes);
        }
        return std::nullopt;
    }

    ClipboardContents m_contents;
    std::vector<Waiter<void>> m_waitingReads;
    std::optional<QString> m_offered;
    std::optional<ProgramId> m_offeredProgram;
    // Whose reads are whose while an offer is on; the time of the user's last act.
    std::optional<WhoseRead> m_whose;
    WhoseRead::Time m_now = 1;
    bool m_offerAsked = false;
    std::optional<ProgramId> m_lastWriter;
    std::uint64_t m_changeCount = 0;
    OwnerId m_owner = 0;
    bool m_ownedByUs = false;
    std::function<void(Reader)> m_dataTaken;
    std::function<void()> m_changed;
    std::function<void(UserAction)> m_userActed;
    std::function<void()> m_offerAskedHandler;
    std::function<void(const FormatsTold &)> m_formatsTold;
};

} // namespace Velmo
