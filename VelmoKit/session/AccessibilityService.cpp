#include "session/AccessibilityService.h"

#include "foundation/AppLog.h"
#include "foundation/Executor.h"
#include "session/CopyEvidence.h"
#include "session/FocusedContextCapture.h"
#include "session/Graphemes.h"
#include "session/TypedPasteRule.h"

namespace Velmo {

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString statusText(AccessibilityStatus status)
{
    return QString::number(static_cast<int>(status));
}

void logDetect(const QString &line)
{
    AppLog::info(LogCategory::Accessibility, QStringLiteral("[mode-detect] ") + line);
}

// "<prefix>_len=8 <prefix>_trimmed_empty=false <prefix>_has_newline=true ...": lengths and
// shapes only, never the text.
QString shapeOf(const QString &prefix, const QString &text)
{
    return QStringLiteral(" %1_len=%2 %1_trimmed_empty=%3 %1_has_newline=%4 %1_trailing_newline=%5")
        .arg(prefix)
        .arg(Graphemes::count(text))
        .arg(boolText(text.trimmed().isEmpty()), boolText(text.contains(QLatin1Char('\n'))),
             boolText(text.endsWith(QLatin1Char('\n'))));
}

// The one application a session start looks at, for the context's reads: they share its
// budget of calls instead of looking for it again.
class OneApplicationTree final : public AccessibilityTree {
public:
    explicit OneApplicationTree(std::optional<FrontmostApplication> front)
        : m_front(std::move(front))
    {
    }
    std::optional<FrontmostApplication> frontmostApplication() override { return m_front; }

private:
    std::optional<FrontmostApplication> m_front;
};

} // namespace

AccessibilityService::AccessibilityService(Dependencies dependencies)
    : m_deps(dependencies)
    , m_treeReader(m_deps.treeReads, m_deps.clock)
    , m_usersClipboard(m_deps.clipboard)
    , m_probePutBack(m_deps.clipboard, m_deps.clock)
    , m_formatListsTold(m_deps.clock)
    , m_offer(m_deps.clipboard, m_deps.clock, m_deps.primarySelection,
              PasteOffer::Bounds{pasteSettle, pasteBound, copyPollInterval})
{
    m_deps.clipboard.setFormatsToldHandler([this](const Clipboard::FormatsTold &told) { m_formatListsTold.told(told); });
    m_deps.clipboard.setDataTakenHandler([this](Clipboard::Reader reader) { m_offer.read(reader); });
    m_deps.clipboard.setChangedHandler([this] { onClipboardChanged(); });
    m_deps.clipboard.setUserActedHandler([this](Clipboard::UserAction action) {
        if (action == Clipboard::UserAction::pasted)
            m_probePutBack.userPasted();
        m_offer.userActed(action);
    });
}

AccessibilityService::~AccessibilityService()
{
    m_deps.clipboard.setDataTakenHandler({});
    m_deps.clipboard.setChangedHandler({});
    m_deps.clipboard.setUserActedHandler({});
    m_deps.clipboard.setFormatsToldHandler({});
    stopWatchingForALateCopy();
    m_offer.end();
}

QCoro::Task<std::optional<QString>> AccessibilityService::getSelectedText(CancellationToken token,
                                                                         std::function<void()> beforeSlowRead)
{
    m_contextRead.reset();
    // This session's own: an earlier one's late answer is not told to it.
    std::function<void(CopyEvidence)> lateCopyTold = std::exchange(m_lateCopyTold, {});
    // A new session: a paste its program never read is no longer offered to it, and the
    // user's clipboard is what is read.
    m_offer.end();
    // The window the user pressed the hotkey in: its tree, read next, may not answer.
    const std::optional<WindowFacts> window = focusedWindowFacts();
    // Beside the tree: the copy probe and the paste put it back, and a slow owner's data
    // takes seconds.
    m_usersClipboard.readAhead();
    // A tree that answers after the bound still tells what has the focus, for the paste
    // seconds later, unless another session has started since.
    const std::uint64_t sessionStart = ++*m_sessionStarts;
    const auto lateFocus = [this, starts = std::weak_ptr(m_sessionStarts), sessionStart,
                            program = m_deps.clipboard.focusedProgram(), told = lateCopyTold](TreeReads late) {
        if (const auto current = starts.lock(); current && *current == sessionStart)
            noteFocusSeenLate(late, program, told);
    };
    const std::optional<TreeReads> reads = co_await m_treeReader.read<TreeReads>(
        treeReadBound, token, [tree = &m_deps.tree] { return readTree(*tree); }, lateFocus);
    if (!reads)
        logDetect(QStringLiteral("ax_fail reason=no_answer_in_time"));
    m_contextRead = withWindowFacts(reads ? reads->context : FocusedContext(), window);
    const QString frontApp = reads ? reads->frontApp : QStringLiteral("unknown");
    const AxSelection ax = reads ? reads->ax : AxSelection();
    m_focusSeen.reset();
    if (ax.terminal || ax.textEntry)
        m_focusSeen = FocusSeen{m_deps.clipboard.focusedProgram(), ax.terminal, reads ? reads->toolkit : std::nullopt};

    if (ax.text) {
        logDetect(QStringLiteral("ax_path frontApp=") + frontApp + shapeOf(QStringLiteral("ax"), *ax.text));
        if (!ax.text->trimmed().isEmpty()) {
            if (!ax.terminal)
                co_return ax.text;
            // Its PRIMARY is then no fresher: nothing else to read.
            const bool current = co_await terminalSelectionIsCurrent(token, frontApp);
            co_return current ? ax.text : std::nullopt;
        }
    } else {
        logDetect(QStringLiteral("ax_path frontApp=%1 ax_result=nil").arg(frontApp));
    }
    if (const std::optional<TerminalPasteKey> terminal = focusedTerminal()) {
        if (terminal->keepsDroppedSelections) {
            logDetect(QStringLiteral("terminal_path frontApp=%1 primary_result=no_evidence").arg(frontApp));
            co_return std::nullopt;
        }
        if (beforeSlowRead)
            beforeSlowRead();
        co_return co_await selectedTextInTerminal(token, frontApp);
    }
    if (ax.copyUnsafe)
        co_return std::nullopt;

    if (beforeSlowRead)
        beforeSlowRead();
    // A copy counts only where the focused program holds a current PRIMARY selection with
    // the very text it copied: without one, the copy key is not sent at all. It could only
    // do harm: a busy program handles it after the paste's text is offered, and then pastes
    // from the copy of nothing it made instead.
    std::optional<QString> primary;
    if (m_deps.primarySelection)
        primary = co_await m_deps.primarySelection->focusedProgramsText();
    throwIfCancelled(token);
    if (!primary || primary->trimmed().isEmpty()) {
        const char *reason = !m_deps.primarySelection ? "no_primary_selection"
                             : !primary                ? "no_current_primary"
                                                       : "primary_blank";
        logDetect(QStringLiteral("clip_path frontApp=%1 clip_probe=skipped reason=%2").arg(frontApp, QLatin1String(reason)));
        co_return std::nullopt;
    }
    std::optional<CopyEvidence> copy = co_await selectedTextViaCopy(token, primary, frontApp, std::move(lateCopyTold));
    if (!copy) {
        logDetect(QStringLiteral("clip_path frontApp=%1 clip_result=nil (changeCount_unchanged)").arg(frontApp));
        co_return std::nullopt;
    }
    logDetect(QStringLiteral("clip_path frontApp=") + frontApp + shapeOf(QStringLiteral("clip"), copy->copied));
    if (copy->copied.trimmed().isEmpty())
        co_return std::nullopt;
    copy->focusedProgramsSelection = primary;
    const CopyVerdict verdict = judgeCopy(*copy);
    if (verdict != CopyVerdict::selection) {
        logDetect(QStringLiteral("clip_path frontApp=%1 clip_selection=%2")
                      .arg(frontApp, QLatin1String(copyVerdictName(verdict))));
        co_return std::nullopt;
    }
    co_return copy->copied;
}

void AccessibilityService::noteFocusSeenLate(const TreeReads &late, std::optional<Clipboard::ProgramId> program,
                                             const std::function<void(CopyEvidence)> &told)
{
    if (m_focusSeen || !(late.ax.terminal || late.ax.textEntry))
        return;
    // A text field or editor that shows a selection holds it still: the session started as
    // a dictation without it, and the words must not go over it.
    const std::optional<QString> selection =
        late.ax.textEntry && late.ax.text && !late.ax.text->trimmed().isEmpty() ? late.ax.text : std::nullopt;
    m_focusSeen = FocusSeen{program, late.ax.terminal, late.toolkit, selection.has_value()};
    logDetect(QStringLiteral("ax_late frontApp=%1 terminal=%2 text_entry=%3 selection=%4")
                  .arg(late.frontApp, boolText(late.ax.terminal), boolText(late.ax.textEntry),
                       boolText(selection.has_value())));
    // The program's own word for its selection, as in time: it may still make the session
    // a command (see LateSelection).
    if (selection && told)
        told(CopyEvidence{*selection, true, *selection});
}

AccessibilityService::TreeReads AccessibilityService::readTree(AccessibilityTree &tree)
{
    TreeReads reads;
    const std::optional<FrontmostApplication> front = tree.frontmostApplication();
    reads.frontApp = front && front->bundleId && !front->bundleId->isEmpty() ? *front->bundleId
                                                                             : QStringLiteral("unknown");
    reads.toolkit = front ? front->toolkit : std::nullopt;
    reads.ax = selectedTextViaAX(front);
    OneApplicationTree same(front);
    reads.context = captureFocusedContext(same);
    return reads;
}

AccessibilityService::AxSelection AccessibilityService::selectedTextViaAX(const std::optional<FrontmostApplication> &front)
{
    if (!front || !front->element) {
        logDetect(QStringLiteral("ax_fail reason=no_frontmost_app"));
        return {};
    }
    const AccessibilityRead<AccessibilityElementPtr> focused =
        front->element->element(ElementAttribute::focusedElement);
    if (!focused.succeeded() || !focused.value || !*focused.value) {
        logDetect(QStringLiteral("ax_fail reason=no_focused_element axError=") + statusText(focused.status));
        return {};
    }
    const AccessibilityElement &element = **focused.value;
    const std::optional<QString> role = element.text(TextAttribute::role).value;
    if (role == AccessibilityRole::secureTextField)
        return {std::nullopt, true, false, true};
    const bool terminal = role == AccessibilityRole::terminal;
    const bool textEntry = role == AccessibilityRole::textField || role == AccessibilityRole::textArea;

    const AccessibilityRead<QString> selected = element.text(TextAttribute::selectedText);
    if (selected.succeeded() && selected.value)
        return {selected.value, terminal, terminal, textEntry};
    if (std::optional<QString> ranged = selectedTextViaRange(element))
        return {ranged, terminal, terminal, textEntry};
    logDetect(QStringLiteral("ax_fail reason=selectedText_attr_unavailable axError=") + statusText(selected.status));
    return {std::nullopt, terminal, terminal, textEntry};
}

std::optional<QString> AccessibilityService::selectedTextViaRange(const AccessibilityElement &element)
{
    const AccessibilityRead<TextRange> range = element.selectedTextRange();
    if (!range.succeeded() || !range.value || range.value->length <= 0)
        return std::nullopt;
    const AccessibilityRead<QString> text = element.stringForRange(*range.value);
    if (!text.succeeded() || !text.value)
        return std::nullopt;
    logDetect(QStringLiteral("ax_range_path range_len=%1 text_len=%2")
                  .arg(range.value->length)
                  .arg(Graphemes::count(*text.value)));
    return text.value;
}

QCoro::Task<std::optional<CopyEvidence>> AccessibilityService::selectedTextViaCopy(
    CancellationToken token, std::optional<QString> focusedProgramsSelection, QString frontApp,
    std::function<void(CopyEvidence)> told)
{
    // A paste still waiting to put the user's clipboard back would otherwise be probed as
    // if our own text were the user's.
    m_offer.end();
    // An earlier probe's copy would now be taken for this one's answer, and put back.
    stopWatchingForALateCopy();

    Clipboard &clipboard = m_deps.clipboard;
    ClipboardContents saved = co_await m_usersClipboard.read();
    throwIfCancelled(token);
    const std::uint64_t countBefore = clipboard.changeCount();
    const std::optional<Clipboard::ProgramId> asked = clipboard.focusedProgram();
    const bool othersRicherData = countBefore == m_othersChangeCount && saved.holdsMoreThanPlainText();
    m_deps.keys.send(EditShortcut::copy);
    const Clock::Duration copyKeySentAt = m_deps.clock.monotonicNow();

    // Polls on the clock instead of spinning a nested event loop: the main loop runs on,
    // so the clipboard's change notices (and everything else) arrive as usual.
    const Clock::Duration deadline = copyKeySentAt + m_deps.copyProbeWait;
    try {
        while (clipboard.changeCount() == countBefore && m_deps.clock.monotonicNow() < deadline)
            co_await sleepFor(m_deps.clock, copyPollInterval, token);
    } catch (const CancelledError &) {
        if (clipboard.changeCount() == countBefore) {
            watchForALateCopy(std::move(saved), asked, copyKeySentAt, othersRicherData);
        } else {
            clipboard.setContents(saved);
        }
        throw;
    }
    if (clipboard.changeCount() == countBefore) {
        // The application may still be busy and copy later, over the user's clipboard; that
        // copy may still show the selection.
        watchForALateCopy(std::move(saved), asked, copyKeySentAt, othersRicherData, std::move(focusedProgramsSelection),
                          std::move(frontApp), std::move(told));
        co_return std::nullopt;
    }
    if (othersRicherData)
        m_formatListsTold.mayHaveBeenToldUntilNow(asked);

    const std::uint64_t countOfTheCopy = clipboard.changeCount();
    const std::optional<QString> copied = co_await clipboard.readCopiedText();
    // Told of by now: the read waited behind the change's notice.
    const std::optional<bool> byTheAskedProgram = asked ? clipboard.changedBy(*asked) : std::nullopt;
    if (!copied && byTheAskedProgram != false && clipboard.changeCount() == countOfTheCopy) {
        // A busy program may list what it copied later still (or it copied no text): its copy
        // is read on as an answer that came after the probe gave up, and put back then.
        // The other program's data it replaced was counted above, as of now.
        watchForALateCopy(std::move(saved), asked, copyKeySentAt, false, std::move(focusedProgramsSelection),
                          std::move(frontApp), std::move(told));
        readTheLateAnswer(byTheAskedProgram, m_lateCopy->answerRead.get_token());
        co_return std::nullopt;
    }
    m_probePutBack.putBack(saved);
    if (!copied)
        co_return std::nullopt;
    co_return CopyEvidence{*copied, byTheAskedProgram, std::nullopt};
}

// A terminal's selection is the PRIMARY selection, when the terminal holds it: selecting
// text there puts it in PRIMARY at once, and no key is sent.
QCoro::Task<std::optional<QString>> AccessibilityService::selectedTextInTerminal(CancellationToken token,
                                                                                QString frontApp)
{
    std::optional<QString> selected;
    if (m_deps.primarySelection)
        selected = co_await m_deps.primarySelection->focusedProgramsText();
    throwIfCancelled(token);
    if (!selected) {
        logDetect(QStringLiteral("terminal_path frontApp=%1 primary_result=nil").arg(frontApp));
        co_return std::nullopt;
    }
    logDetect(QStringLiteral("terminal_path frontApp=") + frontApp + shapeOf(QStringLiteral("primary"), *selected));
    if (selected->trimmed().isEmpty())
        co_return std::nullopt;
    co_return selected;
}

// A terminal keeps showing a selection long after the user has typed on: made before that,
// it is no longer theirs.
QCoro::Task<bool> AccessibilityService::terminalSelectionIsCurrent(CancellationToken token, QString frontApp)
{
    bool current = true;
    if (m_deps.primarySelection)
        current = co_await m_deps.primarySelection->focusedProgramsSelectionIsCurrent();
    throwIfCancelled(token);
    if (!current)
        logDetect(QStringLiteral("ax_path frontApp=%1 terminal_selection=typed_past").arg(frontApp));
    co_return current;
}

std::optional<TerminalPasteKey> AccessibilityService::focusedTerminal() const
{
    if (m_deps.windowClass) {
        if (auto known = terminalPasteKeyForWindowClass(m_deps.windowClass->focusedWindowClass()))
            return known;
    }
    // What the tree showed at the session's start, unless the focus has gone to another
    // program: a terminal there, or a text field or editor (one in a program with a
    // terminal tab, say).
    if (m_focusSeen && stillHasTheFocus(m_focusSeen->program))
        return m_focusSeen->terminal ? std::optional(unlistedTerminalPasteKeyFor(m_focusSeen->toolkit)) : std::nullopt;
    // Nothing shows what has the focus in a program that runs a terminal: it may be one, or
    // an editor whose PRIMARY holds a selection the user dropped.
    if (m_deps.windowClass && m_deps.windowClass->focusedProgramRunsATerminal())
        return unknownFocusPasteKey;
    return std::nullopt;
}

bool AccessibilityService::selectionSeenLate() const
{
    return m_focusSeen && m_focusSeen->selectionSeenLate && stillHasTheFocus(m_focusSeen->program);
}

std::optional<WindowFacts> AccessibilityService::focusedWindowFacts() const
{
    return m_deps.windowFacts ? m_deps.windowFacts->focusedWindowFacts() : std::nullopt;
}

bool AccessibilityService::stillHasTheFocus(const std::optional<Clipboard::ProgramId> &program) const
{
    return !program || program == m_deps.clipboard.focusedProgram();
}

FocusedContext AccessibilityService::captureContext()
{
    if (std::optional<FocusedContext> read = std::exchange(m_contextRead, std::nullopt))
        return *read;
    const std::optional<WindowFacts> window = focusedWindowFacts();
    if (m_treeReader.isOffThread())
        return withWindowFacts({}, window);
    return withWindowFacts(captureFocusedContext(m_deps.tree), window);
}

QCoro::Task<bool> AccessibilityService::insertText(QString text, CancellationToken token)
{
    return paste(std::move(text), PasteIntent::atTheCursor, std::move(token));
}

QCoro::Task<bool> AccessibilityService::replaceSelection(QString text, CancellationToken token)
{
    return paste(std::move(text), PasteIntent::overTheSelection, std::move(token));
}

QCoro::Task<bool> AccessibilityService::leaveForTheUsersPaste(QString text, CancellationToken token)
{
    return paste(std::move(text), PasteIntent::leftForTheUser, std::move(token));
}

QCoro::Task<bool> AccessibilityService::paste(QString text, PasteIntent intent, CancellationToken token)
{
    // A second paste before the first one's restore: put the user's clipboard back first,
    // so it is what this paste remembers.
    m_offer.end();
    // While the probed program's copy is on the clipboard, read as a late answer, the user's
    // clipboard is what it replaced.
    ClipboardContents saved;
    if (m_lateCopy && m_lateCopy->readingTheAnswer)
        saved = m_lateCopy->saved;
    else
        saved = co_await m_usersClipboard.read();
    // Held from here by the pending restore alone.
    m_usersClipboard.forget();
    throwIfCancelled(token);

    const std::optional<TerminalPasteKey> terminal = focusedTerminal();
    const bool pastesPrimary = terminal && terminal->pastesPrimary;
    const bool leftForTheUser = intent == PasteIntent::leftForTheUser;
    // Only a command's result goes over a selection: a dictation's words, pasted where a late
    // tree answer showed one, would replace the user's text.
    const bool overALateSelection = intent == PasteIntent::atTheCursor && !terminal && selectionSeenLate();
    m_lastTextKept = leftForTheUser || keptFromTypedPaste(terminal, intent, text);
    if (m_lastTextKept && !leftForTheUser)
        AppLog::info(LogCategory::Accessibility, QStringLiteral("The terminal would take the text as typed keys; it "
                                                                "is left for the user's paste"));
    // No key is sent where none is known, or the text is kept from the program: it is left
    // for the user to paste, as a paste the program has not read is.
    const bool noKeySent = m_lastTextKept || overALateSelection || (terminal && !terminal->known);
    m_lastPasteKey = terminal ? terminal->key : EditShortcut::paste;
    if (pastesPrimary && !noKeySent && m_offer.canHoldPrimary())
        co_await m_offer.holdPrimaryForTheKey(text, token);

    const bool targetAlone = m_offer.make(text, std::move(saved));
    // A terminal that pastes the clipboard hears of the offer before its paste key, if it
    // asks about it at all.
    const bool pastesClipboard = terminal && !noKeySent && !pastesPrimary && targetAlone;
    const QString terminalClass = pastesClipboard && m_deps.windowClass
                                      ? m_deps.windowClass->focusedWindowClass().join(QLatin1Char(' '))
                                      : QString();
    const bool mayAsk = pastesClipboard && !m_pastesUnasked.contains(terminalClass);
    // Asked of the server once: the program the key goes to, where it goes to one alone.
    const std::optional<Clipboard::ProgramId> keyTarget =
        targetAlone && !noKeySent ? m_deps.clipboard.focusedProgram() : std::nullopt;
    // So does a program that asked about the probe's put back (see followerAskBound).
    const bool followsTheClipboard = !terminal && m_probePutBack.askedAsItLostTheClipboard(keyTarget);
    Clock::Duration askBound = mayAsk ? askBeforePasteBound
                               : followsTheClipboard ? followerAskBound
                                                     : Clock::Duration::zero();
    // And one told lately that the clipboard holds more than the words (see FormatListsTold).
    askBound = std::max(askBound, m_formatListsTold.keptFor(keyTarget));
    // In a statement of its own: GCC 12 mishandles co_await inside && and ||.
    bool asked = false;
    if (askBound > Clock::Duration::zero())
        asked = co_await m_offer.targetAsks(askBound);
    m_offer.keySent();
    // A terminal that pastes only PRIMARY, where we cannot set it, would paste something
    // else: the text stays on the clipboard instead.
    const bool sent = !m_lastTextKept && !overALateSelection && (!pastesPrimary || m_offer.canHoldPrimary())
                      && sendPasteKeys(terminal);
    // A paste key is known by its name only: a program that never reads the text did not
    // paste it (yet).
    if (sent && co_await m_offer.targetTakes()) {
        if (mayAsk && !asked && !terminalClass.isEmpty())
            m_pastesUnasked.insert(terminalClass);
        co_return true;
    }
    // It may have asked, too late.
    m_pastesUnasked.remove(terminalClass);
    if (sent)
        AppLog::error(LogCategory::Accessibility,
                      QStringLiteral("The focused program did not read the paste in time; the text is left for its paste key"));
    // Left for the user to paste by hand, with the same key: where it pastes PRIMARY, the
    // text is the selection (also where none was sent because no key pastes at the cursor
    // in every mode of the program: gVim).
    m_offer.givePrimaryBackFromTheKey();
    const bool leftForTheKey = sent || noKeySent;
    // Offered to the program alone, it stays so, and the user may paste it elsewhere too
    // (the focused window took no text, say).
    if (leftForTheKey && targetAlone && m_offer.isUnread()) {
        co_await m_offer.reportUnread();
        co_return false;
    }
    m_offer.leaveForAll(text, leftForTheKey && pastesPrimary);
    // A copy probe's late answer puts back what the clipboard holds now.
    if (m_lateCopy)
        m_lateCopy->saved = ClipboardContents::plainText(text);
    co_return false;
}

bool AccessibilityService::sendPasteKeys(const std::optional<TerminalPasteKey> &terminal)
{
    if (!terminal)
        return m_deps.keys.send(EditShortcut::paste);
    if (!terminal->known) {
        AppLog::info(LogCategory::Accessibility, QStringLiteral("The terminal's paste key is not known; the text is "
                                                                "left as PRIMARY and on the clipboard"));
        return false;
    }
    return m_deps.keys.send(terminal->key);
}

void AccessibilityService::watchForALateCopy(ClipboardContents saved, std::optional<Clipboard::ProgramId> asked,
                                             Clock::Duration copyKeySentAt, bool othersRicherData,
                                             std::optional<QString> focusedProgramsSelection, QString frontApp,
                                             std::function<void(CopyEvidence)> told)
{
    stopWatchingForALateCopy();
    m_lateCopy.emplace();
    m_lateCopy->saved = std::move(saved);
    m_lateCopy->othersRicherData = othersRicherData;
    m_lateCopy->asked = asked;
    m_lateCopy->copyKeySentAt = copyKeySentAt;
    m_lateCopy->focusedProgramsSelection = std::move(focusedProgramsSelection);
    m_lateCopy->frontApp = std::move(frontApp);
    m_lateCopy->told = std::move(told);
    m_lateCopy->timer = m_deps.clock.startTimer(lateCopyWatch, Executor::main(), [this] {
        if (m_lateCopy)
            m_lateCopy->timer = 0;
        stopWatchingForALateCopy();
    });
}

void AccessibilityService::stopWatchingForALateCopy()
{
    if (!m_lateCopy)
        return;
    if (m_lateCopy->timer != 0)
        m_deps.clock.cancelTimer(m_lateCopy->timer);
    m_lateCopy->newerCopyRead.request_stop();
    m_lateCopy->answerRead.request_stop();
    m_lateCopy.reset();
}

void AccessibilityService::onClipboardChanged()
{
    m_othersChangeCount = m_deps.clipboard.changeCount();
    // Someone else's now: what was read of it is no longer what it holds.
    m_usersClipboard.forget();
    if (!m_lateCopy) {
        // Someone copied after our paste: theirs is newer than what we remembered.
        m_offer.drop();
        return;
    }
    const std::optional<bool> byTheAskedProgram =
        m_lateCopy->asked ? m_deps.clipboard.changedBy(*m_lateCopy->asked) : std::nullopt;
    if (byTheAskedProgram == false) {
        // Another program copied, or emptied the clipboard: the user's doing, which stays.
        // The probed application may still answer over it, so the watch goes on with the
        // user's newest copy as what comes back.
        AppLog::info(LogCategory::Accessibility,
                     QStringLiteral("Another program changed the clipboard while a late copy was awaited; it is kept"));
        m_offer.drop();
        if (m_lateCopy->readingTheAnswer)
            m_lateCopy->copiedByAnotherMeanwhile = true;
        m_lateCopy->newerCopyRead.request_stop();
        m_lateCopy->newerCopyRead = CancellationSource();
        m_lateCopy->answeredMeanwhile = false;
        keepNewerCopy(m_lateCopy->newerCopyRead.get_token());
        return;
    }
    // Copied again while its first answer is read: that read's put back covers it.
    if (m_lateCopy->readingTheAnswer)
        return;
    if (m_lateCopy->readingNewerCopy) {
        m_lateCopy->answeredMeanwhile = true;
        return;
    }
    readTheLateAnswer(byTheAskedProgram, m_lateCopy->answerRead.get_token());
}

QCoro::Task<void> AccessibilityService::readTheLateAnswer(std::optional<bool> byTheAskedProgram, CancellationToken token)
{
    m_lateCopy->readingTheAnswer = true;
    const std::optional<QString> copied = co_await m_deps.clipboard.readCopiedText();
    // The watch ended meanwhile (this service may be gone).
    if (token.stop_requested())
        co_return;
    const CopyEvidence copy{copied.value_or(QString()), byTheAskedProgram, m_lateCopy->focusedProgramsSelection};
    std::function<void(CopyEvidence)> told = std::move(m_lateCopy->told);
    const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(m_deps.clock.monotonicNow()
                                                                            - m_lateCopy->copyKeySentAt);
    logDetect(QStringLiteral("clip_late frontApp=%1 after_ms=%2").arg(m_lateCopy->frontApp).arg(late.count())
              + shapeOf(QStringLiteral("clip"), copy.copied));
    if (m_lateCopy->othersRicherData && !m_lateCopy->copiedByAnotherMeanwhile)
        m_formatListsTold.mayHaveBeenToldUntilNow(m_lateCopy->asked);
    if (m_lateCopy->copiedByAnotherMeanwhile) {
        // The user's newer copy stays: there is nothing to put back.
        stopWatchingForALateCopy();
    } else {
        putBackOverTheLateCopy();
    }
    if (told && copied)
        told(copy);
}

QCoro::Task<void> AccessibilityService::keepNewerCopy(CancellationToken token)
{
    m_lateCopy->readingNewerCopy = true;
    // The paste takes this read too, while the clipboard holds what it gave.
    ClipboardContents newer = co_await m_usersClipboard.readNow();
    // The watch ended (this service may be gone), or a newer copy is read instead.
    if (token.stop_requested())
        co_return;
    m_lateCopy->readingNewerCopy = false;
    m_lateCopy->othersRicherData = newer.holdsMoreThanPlainText();
    m_lateCopy->saved = std::move(newer);
    if (m_lateCopy->answeredMeanwhile)
        putBackOverTheLateCopy();
}

void AccessibilityService::putBackOverTheLateCopy()
{
    // The probed application answered our copy after all: what it copied goes, what was
    // there comes back (our paste's text, while a paste waits for its target).
    const ClipboardContents saved = std::move(m_lateCopy->saved);
    stopWatchingForALateCopy();
    AppLog::info(LogCategory::Accessibility, QStringLiteral("A copy came after the probe gave up; it is put back"));
    if (m_offer.isUnread()) {
        m_offer.putAgain();
    } else {
        m_offer.drop();
        // As for a copy in time: a command's paste may follow it at once.
        m_probePutBack.putBack(saved);
    }
}

void AccessibilityService::onLateRead(std::function<void()> read)
{
    m_offer.onLateRead(std::move(read));
}

void AccessibilityService::openAccessibilitySettings()
{
    if (!m_deps.settingsPane.open())
        AppLog::error(LogCategory::Accessibility, QStringLiteral("The accessibility settings could not be opened"));
}

} // namespace Velmo
