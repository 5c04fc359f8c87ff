// The desktop clipboard through QClipboard (on X11: the CLIPBOARD selection). The change
// counter moves on each of our writes and on each change by another program; Qt's own
// notice of our writes is not counted twice. Data we put on the clipboard tells us when
// another program reads it. Reading another program's data waits for it, at most Qt's
// clipboard timeout (5 s per format); on X11 an owner that does not answer within
// `ownerAnswerBound` is not read at all (its data reads as none). Main thread; needs a
// QGuiApplication.
//
// On X11 every request for our data names the window asking for it, and so the X client
// (program) behind it: an offer to the focused program answers that program with our
// text and every other with what it is given for them.
#pragma once

#include "platform/Clipboard.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class QMimeData;

namespace Velmo {

class ClipboardReaderFilter;
class X11ClipboardOwnerCheck;

class QtClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds ownerAnswerBound{200};

    QtClipboard();
    ~QtClipboard() override;

    std::uint64_t changeCount() const override { return m_changeCount; }
    std::optional<QString> text() const override;
    ClipboardContents contents() const override;
    void setContents(const ClipboardContents &contents) override;
    bool offerToFocusedProgram(const QString &text, const ClipboardContents &others) override;
    void setDataTakenHandler(std::function<void()> handler) override { m_dataTaken = std::move(handler); }
    void setChangedHandler(std::function<void()> handler) override { m_changed = std::move(handler); }

    // Called by our data when another program reads it.
    void noticeDataTaken();

private:
    bool ownsOurData() const;
    // False when another program holds the clipboard and does not answer.
    bool isReadable() const;
    void noticeChanged();
    void put(QMimeData *data);

    std::uint64_t m_changeCount = 0;
    bool m_writing = false;
    mutable bool m_readingOurOwn = false;
    QPointer<QMimeData> m_ours;
    std::unique_ptr<ClipboardReaderFilter> m_readers;
    std::unique_ptr<X11ClipboardOwnerCheck> m_ownerCheck;
    std::function<void()> m_dataTaken;
    std::function<void()> m_changed;
};

} // namespace Velmo
