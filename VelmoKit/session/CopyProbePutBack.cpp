#include "session/CopyProbePutBack.h"

#include "foundation/Executor.h"

#include <algorithm>

namespace Velmo {

namespace {

QString plainTextOf(const ClipboardContents &contents)
{
    const auto text = std::find_if(contents.formats.begin(), contents.formats.end(),
                                   [](const auto &format) { return format.first == QLatin1String("text/plain"); });
    return text == contents.formats.end() ? QString() : QString::fromUtf8(text->second);
}

} // namespace

CopyProbePutBack::CopyProbePutBack(Clipboard &clipboard, Clock &clock)
    : m_clipboard(clipboard)
    , m_clock(clock)
{
}

CopyProbePutBack::~CopyProbePutBack()
{
    stopWaiting();
}

void CopyProbePutBack::putBack(const ClipboardContents &saved)
{
    stopWaiting();
    // An empty list is no list to paste from: the program asks again.
    if (saved.isEmpty() || !m_clipboard.offerToFocusedProgram(plainTextOf(saved), saved)) {
        m_clipboard.setContents(saved);
        return;
    }
    m_waiting = Waiting{saved, m_clipboard.changeCount(), m_clock.monotonicNow() + askBound, 0};
    waitForTheAsk();
}

void CopyProbePutBack::waitForTheAsk()
{
    m_waiting->timer = m_clock.startTimer(pollInterval, Executor::main(), [this] {
        if (!m_waiting)
            return;
        m_waiting->timer = 0;
        if (m_clipboard.changeCount() != m_waiting->changeCount) {
            stopWaiting();
            return;
        }
        if (!m_clipboard.offeredProgramAsked() && m_clock.monotonicNow() < m_waiting->deadline) {
            waitForTheAsk();
            return;
        }
        const ClipboardContents saved = std::move(m_waiting->saved);
        stopWaiting();
        m_clipboard.setContents(saved);
    });
}

void CopyProbePutBack::stopWaiting()
{
    if (m_waiting && m_waiting->timer != 0)
        m_clock.cancelTimer(m_waiting->timer);
    m_waiting.reset();
}

} // namespace Velmo
