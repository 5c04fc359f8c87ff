#include "platform/linux/QtClipboard.h"

#include "foundation/AppLog.h"
#include "foundation/Executor.h"
#include "foundation/Waiter.h"
#include "platform/linux/ProcessEndWatch.h"
#include "platform/linux/QtXcbConnection.h"
#include "platform/linux/X11SelectionReader.h"
#include "platform/linux/X11SelectionServer.h"
#include "platform/linux/X11TextTargets.h"
#include "platform/linux/X11UserActions.h"
#include "platform/linux/X11WindowProcess.h"
#include "platform/linux/XFixesSelectionNotices.h"
#include "platform/linux/XcbAtoms.h"
#include "platform/WhoseRead.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Velmo {

// Sees, before Qt answers it, each request of another program for our clipboard data.
// While a paste is offered to one program, tells whether the X client that asks (the
// client part of the requesting window's id) is that program's: a program may ask over
// another connection than its window's. Once the offer follows the focus, a client of the
// program that has the keyboard focus as it asks is one too. Sees too each new owner of
// the clipboard that the server announces to Qt (XFixes), and keeps the processes that
// took it, other than us: LibreOffice takes it over another connection than its window's.
class ClipboardReaderFilter final : public QAbstractNativeEventFilter {
public:
    explicit ClipboardReaderFilter(xcb_connection_t *connection)
        : m_connection(connection)
        , m_clientMask(~xcb_get_setup(connection)->resource_id_mask)
        , m_ourClient(xcb_get_setup(connection)->resource_id_base & m_clientMask)
    {
        m_ownerChangeEvent = xfixesSelectionNotifyEvent(connection).value_or(0);
        m_clipboard = internAtom(connection, QByteArrayLiteral("CLIPBOARD"));
        m_listTargets = internAtoms(connection, {"TARGETS", "TIMESTAMP", "MULTIPLE"});
        m_formatList = m_listTargets.front();
        m_textTargets = internAtoms(connection, x11TextTargets() + QList<QByteArray>{x11Utf8MimeTarget, "COMPOUND_TEXT"});
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ClipboardReaderFilter() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
            m_verdict.reset();
            // The presses made before this request (for PRIMARY too, which a middle click
            // pastes) are told first; what they make the listeners do may end the offer.
            if (m_offer && m_catchUp)
                m_catchUp();
            if (request->selection == m_clipboard && m_offer)
                judge(*request);
            if (request->selection == m_clipboard && request->target == m_formatList && m_listAsked)
                m_listAsked(programOfClient(request->requestor), answer().value_or(WhoseRead::Answer::usersClipboard));
            // Taken from Qt: answered elsewhere.
            if (request->selection == m_clipboard && m_serveElsewhere && m_serveElsewhere(*request))
                return true;
        } else if (m_ownerChangeEvent && type == m_ownerChangeEvent) {
            const auto *change = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
            // No owner (0): emptied, or its owner went away. Its process is asked now, while
            // the owner is still there to be asked about.
            if (change->selection == m_clipboard && change->owner == XCB_NONE)
                m_owners.push_back(Clipboard::ProgramId(0));
            else if (change->selection == m_clipboard && (change->owner & m_clientMask) != m_ourClient)
                m_owners.push_back(programOf(change->owner));
            // Ours anew: a program that asks now, as it hears of it, asks for no paste.
            else if (change->selection == m_clipboard && m_offer)
                m_offer->whose.clipboardRetaken(change->timestamp);
        }
        return false;
    }

    // The programs that took the clipboard since the last call; none for one whose process
    // the server could not tell.
    std::vector<std::optional<Clipboard::ProgramId>> takeOwners() { return std::exchange(m_owners, {}); }

    // Asked first, for each request for the clipboard's data: true when it answers the
    // request itself, and Qt does not.
    using RequestHandler = std::function<bool(const xcb_selection_request_event_t &)>;
    void setServeElsewhere(RequestHandler handler) { m_serveElsewhere = std::move(handler); }
    // Called before a request is judged while an offer is on: the user's presses up to
    // the request are to be told by the time it returns.
    void setCatchUp(std::function<void()> catchUp) { m_catchUp = std::move(catchUp); }

    // From now on, until endOffer(), requests for the clipboard are told apart by whether
    // they come from the process `process` (over any of its clients), and by whose paste
    // asked for them (see WhoseRead).
    void beginOffer(qint64 process)
    {
        m_offer.emplace();
        m_offer->process = process;
    }
    // From now on, until endOffer(), a request from the process that has the keyboard focus
    // as it asks may be the offer's too: the user's next paste there.
    void followFocus()
    {
        if (m_offer)
            m_offer->whose.followTheFocus();
    }
    bool followsTheFocus() const { return m_offer && m_offer->whose.followsTheFocus(); }
    // The keyboard focus moved to another window while an offer is on.
    void noteFocusMoved()
    {
        if (m_offer)
            m_offer->whose.focusMoved();
    }
    void endOffer() { m_offer.reset(); }
    // Whether a paste took the words, and no further paste will.
    bool wordsTakenForGood() const
    {
        return m_offer && m_offer->whose.wordsTaken() && !m_offer->whose.followsTheFocus();
    }
    void offeredTextTakenElsewhere()
    {
        if (m_offer)
            m_offer->whose.takenElsewhere();
    }
    // A press of a key or a button while an offer is on: the first of ours is the offer's
    // paste key.
    void notePress(const X11UserActions::Press &press)
    {
        if (!m_offer)
            return;
        if (press.ours) {
            if (!std::exchange(m_offer->pasteKeySeen, true))
                m_offer->whose.sessionPasted(press.time);
            return;
        }
        const std::optional<Clipboard::ProgramId> program = press.paste ? focusedProgram() : std::nullopt;
        m_offer->whose.userPressed(press.time, press.paste,
                                   program ? std::optional<WhoseRead::Program>(*program) : std::nullopt,
                                   press.opensAMenu);
    }
    // Called as a paste's read of the offer is answered, and as each request after it is,
    // until `pasteReadSettled()`: with whether the request named its time.
    void setPasteReadHandler(std::function<void(bool)> handler) { m_pasteRead = std::move(handler); }
    // Called as the offered program's first request since the offer is answered.
    void setOfferAskedHandler(std::function<void()> handler) { m_offerAsked = std::move(handler); }
    // Called, before Qt answers, for each request for the clipboard's list of formats: by
    // which program (none when the server cannot tell), and what the request gets.
    using ListAskedHandler = std::function<void(std::optional<Clipboard::ProgramId>, WhoseRead::Answer)>;
    void setListAskedHandler(ListAskedHandler handler) { m_listAsked = std::move(handler); }
    void pasteReadSettled() { m_pasteReadPending = false; }
    // What the request Qt is answering now gets: none when no offer is on, or it is not for
    // the clipboard.
    std::optional<WhoseRead::Answer> answer() const
    {
        return m_verdict ? std::optional(m_verdict->answer) : std::nullopt;
    }
    // Who reads the words with the request Qt is answering now; none when it does not.
    std::optional<Clipboard::Reader> reader() const { return m_verdict ? m_verdict->pastedBy : std::nullopt; }
    // The focused window whose program's request was the offer's last, as it followed the
    // focus.
    xcb_window_t focusedReaderWindow() const { return m_focusedReaderWindow; }
    // Whether the offered program has asked for anything since the offer began.
    bool offeredProgramAsked() const { return m_offer && m_offer->asked; }

    // The window that owns the clipboard now, asked of the server (never of the owner); none
    // when the server did not answer.
    std::optional<xcb_window_t> owner() const
    {
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> reply(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr),
            &free);
        if (!reply)
            return std::nullopt;
        return reply->owner;
    }

    // The window with the keyboard focus; none when no window has it, or one of ours.
    std::optional<xcb_window_t> focusedWindow() const
    {
        const std::optional<xcb_window_t> focus = x11FocusedWindow(m_connection);
        // Our own windows read our data without asking the server.
        if (!focus || (*focus & m_clientMask) == m_ourClient)
            return std::nullopt;
        return focus;
    }
    // The program of that window.
    std::optional<Clipboard::ProgramId> focusedProgram() const
    {
        const std::optional<xcb_window_t> focus = focusedWindow();
        return focus ? programOf(*focus) : std::nullopt;
    }
    std::uint32_t clientOf(xcb_window_t window) const { return window & m_clientMask; }

private:
    struct Offer {
        qint64 process = 0;
        bool asked = false;
        bool pasteKeySeen = false;
        WhoseRead whose;
    };
    struct Verdict {
        WhoseRead::Answer answer;
        std::optional<Clipboard::Reader> pastedBy;
    };

    // Asked of the server for each request, the offered client's too: once a program has
    // closed, the server gives its client id to the next program that connects. A reader
    // whose process is not known gets what everyone else gets.
    void judge(const xcb_selection_request_event_t &request)
    {
        const std::optional<qint64> process = x11ClientProcess(m_connection, clientOf(request.requestor));
        WhoseRead::Read read;
        read.program = process.value_or(0);
        read.offeredProgram = process && *process == m_offer->process;
        if (process && !read.offeredProgram && m_offer->whose.followsTheFocus()) {
            const std::optional<xcb_window_t> focus = focusedWindow();
            read.focused = focus && x11ClientProcess(m_connection, clientOf(*focus)) == process;
            if (read.focused)
                m_focusedReaderWindow = *focus;
        }
        read.time = request.time;
        read.format = formatOf(request.target);
        read.arrived = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        if (read.offeredProgram && !std::exchange(m_offer->asked, true) && m_offerAsked)
            m_offerAsked();
        const WhoseRead::Verdict verdict = m_offer->whose.answer(read);
        // Every read of the words is told, but one as the focus came, which no act asked for;
        // whether it is a paste, the listener tells.
        std::optional<Clipboard::Reader> pastedBy;
        if (!read.format.isEmpty() && verdict.answer == WhoseRead::Answer::words && !verdict.asTheFocusCame)
            pastedBy = read.offeredProgram     ? Clipboard::Reader::offeredProgram
                       : verdict.pastedTheWords ? Clipboard::Reader::focusedProgramsPaste
                                                : Clipboard::Reader::focusedProgram;
        m_verdict = Verdict{verdict.answer, pastedBy};
        if (m_pasteRead && (verdict.aPaste || m_pasteReadPending))
            m_pasteRead(read.time != WhoseRead::noTime);
        m_pasteReadPending = m_pasteReadPending || verdict.aPaste;
    }
    // The format a request asks for, as WhoseRead counts it: every name of plain text is
    // one, and the protocol's own targets ask for none.
    QByteArray formatOf(xcb_atom_t target) const
    {
        if (std::find(m_listTargets.begin(), m_listTargets.end(), target) != m_listTargets.end())
            return {};
        if (std::find(m_textTargets.begin(), m_textTargets.end(), target) != m_textTargets.end())
            return WhoseRead::textFormat();
        return QByteArray::number(target);
    }

    // The program of the X client that made `window`, over whichever connection it asks.
    std::optional<Clipboard::ProgramId> programOfClient(xcb_window_t window) const
    {
        const std::optional<qint64> process = x11ClientProcess(m_connection, clientOf(window));
        return process ? std::optional<Clipboard::ProgramId>(Clipboard::ProgramId(*process)) : std::nullopt;
    }
    // A program is its process, over whichever of its connections it acts.
    std::optional<Clipboard::ProgramId> programOf(xcb_window_t window) const
    {
        const std::optional<qint64> process = x11WindowProcess(m_connection, window);
        return process ? std::optional<Clipboard::ProgramId>(Clipboard::ProgramId(*process)) : std::nullopt;
    }

    xcb_connection_t *m_connection;
    std::uint32_t m_clientMask;
    std::uint32_t m_ourClient;
    std::optional<Verdict> m_verdict;
    xcb_window_t m_focusedReaderWindow = XCB_NONE;
    std::vector<xcb_atom_t> m_listTargets;
    xcb_atom_t m_formatList = XCB_NONE;
    std::vector<xcb_atom_t> m_textTargets;
    std::optional<Offer> m_offer;
    std::uint8_t m_ownerChangeEvent = 0;
    xcb_atom_t m_clipboard = XCB_NONE;
    std::vector<std::optional<Clipboard::ProgramId>> m_owners;
    RequestHandler m_serveElsewhere;
    std::function<void()> m_catchUp;
    ListAskedHandler m_listAsked;
    std::function<void(bool)> m_pasteRead;
    std::function<void()> m_offerAsked;
    bool m_pasteReadPending = false;
};

namespace {

// What another program's clipboard lists besides its data: the X selection protocol's own
// targets, and a format Qt makes up from others (a decoded image; the raw one is kept).
bool isNotData(const QString &format)
{
    static const QStringList protocol = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INCR",
                                         "application/x-qt-image"};
    return protocol.contains(format);
}

bool namesMoreThanPlainText(const QStringList &formats)
{
    return !std::all_of(formats.begin(), formats.end(), &ClipboardContents::isPlainText);
}

// Our data on the clipboard: reports each read by another program. The report is posted,
// never run inline: the clipboard is still using this object while it answers.
class NoticingMimeData : public QMimeData {
public:
    explicit NoticingMimeData(QtClipboard *owner, const bool *readingOurOwn)
        : m_owner(owner)
        , m_readingOurOwn(readingOurOwn)
    {
    }

protected:
    bool isOurOwnRead() const { return *m_readingOurOwn; }
    void notice(Clipboard::Reader reader = Clipboard::Reader::offeredProgram) const
    {
        if (m_owner)
            QMetaObject::invokeMethod(
                m_owner, [owner = m_owner, reader] { if (owner) owner->noticeDataTaken(reader); },
                Qt::QueuedConnection);
    }
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        if (!isOurOwnRead())
            notice();
        return QMimeData::retrieveData(format, type);
    }

private:
    QPointer<QtClipboard> m_owner;
    const bool *m_readingOurOwn;
};

// A paste's text for the paste that asked for it (see WhoseRead), the data it holds for
// everyone else, and nothing for a paste that lost the text to another; only the pastes
// that take the text are reported.
class OfferedMimeData final : public NoticingMimeData {
public:
    OfferedMimeData(QtClipboard *owner, const bool *readingOurOwn, const ClipboardReaderFilter &readers,
                    QString text)
        : NoticingMimeData(owner, readingOurOwn)
        , m_readers(readers)
        , m_text(std::move(text))
    {
    }

    QStringList formats() const override
    {
        switch (answer()) {
        case WhoseRead::Answer::words:
            return {QStringLiteral("text/plain")};
        case WhoseRead::Answer::nothing:
            return {};
        case WhoseRead::Answer::usersClipboard:
            break;
        }
        return QMimeData::formats();
    }
    bool hasFormat(const QString &format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        const WhoseRead::Answer given = answer();
        if (given == WhoseRead::Answer::usersClipboard)
            return QMimeData::retrieveData(format, type);
        if (const std::optional<Clipboard::Reader> reader = m_readers.reader())
            notice(*reader);
        if (given == WhoseRead::Answer::nothing || format != QLatin1String("text/plain"))
            return {};
        return type.id() == QMetaType::QString ? QVariant(m_text) : QVariant(m_text.toUtf8());
    }

private:
    // Our own reads get what everyone else gets.
    WhoseRead::Answer answer() const
    {
        return isOurOwnRead() ? WhoseRead::Answer::usersClipboard
                              : m_readers.answer().value_or(WhoseRead::Answer::usersClipboard);
    }

    const ClipboardReaderFilter &m_readers;
    QString m_text;
};

} // namespace

QtClipboard::QtClipboard()
{
    if (xcb_connection_t *connection = qtXcbConnection()) {
        m_readers = std::make_unique<ClipboardReaderFilter>(connection);
        m_userActions = std::make_unique<X11UserActions>();
        m_userActions->setPressObserver([this](const X11UserActions::Press &press) { m_readers->notePress(press); });
        m_readers->setCatchUp([this] { m_userActions->catchUp(); });
        m_pasteQuiet.setSingleShot(true);
        m_pasteQuiet.setInterval(pasteQuiet);
        connect(&m_pasteQuiet, &QTimer::timeout, this, &QtClipboard::announceAfterAPaste);
        // Restarted by each request while a paste is reading.
        m_readers->setPasteReadHandler([this](bool timed) { m_pasteQuiet.start(timed ? timedPasteQuiet : pasteQuiet); });
        // Posted: Qt has yet to answer the request, and whoever listens may write the clipboard.
        m_readers->setOfferAskedHandler([this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_offerAsked && offeredProgramAsked())
                        m_offerAsked();
                },
                Qt::QueuedConnection);
        });
        // Judged as the request comes, while Qt holds the data it answers with; told later.
        m_readers->setListAskedHandler([this](std::optional<ProgramId> program, WhoseRead::Answer answer) {
            if (!m_ours || !QGuiApplication::clipboard()->ownsClipboard())
                return;
            const FormatsTold told{program, answer == WhoseRead::Answer::usersClipboard
                                                && namesMoreThanPlainText(m_ours->QMimeData::formats())};
            QMetaObject::invokeMethod(
                this,
                [this, told] {
                    if (m_formatsTold)
                        m_formatsTold(told);
                },
                Qt::QueuedConnection);
        });
        m_readThread = Executor::create(QStringLiteral("Velmo.Clipboard.Reads"));
        m_reader = std::make_shared<X11SelectionReader>();
        m_server = std::make_unique<X11SelectionServer>();
        m_readers->setServeElsewhere(
            [this](const xcb_selection_request_event_t &request) { return serveLargeData(request); });
    }
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !m_writing && !ownsOurData()) {
            ++m_changeCount;
            // Another program's now: no request for an offer of ours comes any more.
            endOffer();
            // Posted: whoever listens may write the clipboard, which Qt is still telling of
            // this change.
            QMetaObject::invokeMethod(this, &QtClipboard::noticeChanged, Qt::QueuedConnection);
        }
    });
}

QtClipboard::~QtClipboard()
{
    m_dataTaken = nullptr;
    m_changed = nullptr;
    m_userActed = nullptr;
    m_offerAsked = nullptr;
    m_formatsTold = nullptr;
    if (m_readers) {
        m_readers->setServeElsewhere({});
        m_readers->setOfferAskedHandler({});
        m_readers->setListAskedHandler({});
        m_readers->setCatchUp({});
    }
}

bool QtClipboard::ownsOurData() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return m_ours && clipboard->ownsClipboard() && clipboard->mimeData() == m_ours;
}

bool QtClipboard::readsOnWorker() const
{
    // Not Qt's ownsClipboard() alone: until Qt hears that another program took the
    // clipboard it still says it is ours, and would read that program's data here.
    // ownsOurData() asks the server.
    return m_reader && !ownsOurData();
}

ClipboardContents QtClipboard::readThroughQt(bool textOnly) const
{
    m_readingOurOwn = true;
    ClipboardContents contents;
    if (const QMimeData *data = QGuiApplication::clipboard()->mimeData()) {
        if (textOnly) {
            if (data->hasText())
                contents = ClipboardContents::plainText(data->text());
        } else {
            for (const QString &format : data->formats()) {
                if (!isNotData(format))
                    contents.formats.append({format, data->data(format)});
            }
        }
    }
    m_readingOurOwn = false;
    return contents;
}

// Static, and holding what it uses: the clipboard may be gone by the time the read ends.
QCoro::Task<ClipboardContents> QtClipboard::readOnWorker(std::shared_ptr<Executor> worker,
                                                        std::shared_ptr<X11SelectionReader> reader, bool textOnly,
                                                        std::chrono::milliseconds ownerBound)
{
    Waiter<std::optional<ClipboardContents>> done;
    worker->post(
        [done, reader, textOnly, ownerBound] {
            const auto formats = textOnly ? X11SelectionReader::Formats::text : X11SelectionReader::Formats::all;
            done.resume(reader->read(formats, {ownerBound, readStallBound, readSizeLimit}));
        },
        [done] { done.resume(std::nullopt); });
    const std::optional<ClipboardContents> read = co_await done;
    if (!read) {
        AppLog::error(LogCategory::Accessibility,
                      QStringLiteral("The program that holds the clipboard does not answer; its data is not read"));
        co_return {};
    }
    co_return *read;
}

QCoro::Task<std::optional<QString>> QtClipboard::readText()
{
    return readTextWithin(ownerAnswerBound);
}

QCoro::Task<std::optional<QString>> QtClipboard::readCopiedText()
{
    return readTextWithin(copyOwnerAnswerBound);
}

QCoro::Task<std::optional<QString>> QtClipboard::readTextWithin(std::chrono::milliseconds ownerBound)
{
    ClipboardContents contents;
    if (readsOnWorker()) {
        const std::shared_ptr<Executor> worker = m_readThread;
        const std::shared_ptr<X11SelectionReader> reader = m_reader;
        contents = co_await readOnWorker(worker, reader, true, ownerBound);
    } else {
        contents = readThroughQt(true);
    }
    for (const auto &[format, bytes] : contents.formats) {
        if (format == QLatin1String("text/plain"))
            co_return QString::fromUtf8(bytes);
    }
    co_return std::nullopt;
}

QCoro::Task<ClipboardContents> QtClipboard::readContents()
{
    if (!readsOnWorker())
        co_return readThroughQt(false);
    // Named first: GCC 12 destroys temporaries in an awaited call's arguments twice.
    const std::shared_ptr<Executor> worker = m_readThread;
    const std::shared_ptr<X11SelectionReader> reader = m_reader;
    co_return co_await readOnWorker(worker, reader, false, ownerAnswerBound);
}

void QtClipboard::noteLargeData(const ClipboardContents &contents)
{
    m_largeData.clear();
    if (!m_server)
        return;
    QList<QByteArray> targets;
    QList<QByteArray> data;
    for (const auto &[format, bytes] : contents.formats) {
        // Smaller data Qt sends at once, without waiting for the server.
        if (bytes.size() <= X11SelectionServer::incrementSize)
            continue;
        targets.append(format.toUtf8());
        data.append(bytes);
        // The UTF-8 text targets that Qt answers with these very bytes.
        if (format == QLatin1String("text/plain")) {
            targets.append({"UTF8_STRING", "text/plain;charset=utf-8"});
            data.append({bytes, bytes});
        }
    }
    if (targets.isEmpty())
        return;
    const std::vector<xcb_atom_t> atoms = internAtoms(qtXcbConnection(), targets);
    for (qsizetype i = 0; i < targets.size(); ++i) {
        if (atoms[size_t(i)] != XCB_NONE)
            m_largeData.insert_or_assign(atoms[size_t(i)], data[i]);
    }
}

bool QtClipboard::serveLargeData(const xcb_selection_request_event_t &request)
{
    const auto found = m_largeData.find(request.target);
    // Not ownsOurData(): that asks the server who owns the clipboard, and waits for it.
    if (found == m_largeData.end() || !m_server->isConnected() || !m_ours
        || !QGuiApplication::clipboard()->ownsClipboard())
        return false;
    // Our text, or nothing, is answered by Qt.
    if (m_offeredTo && m_readers->answer().value_or(WhoseRead::Answer::usersClipboard) != WhoseRead::Answer::usersClipboard)
        return false;
    // A requestor from before ICCCM 2 names no property: the target stands for it.
    const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
    m_server->serve({request.requestor, request.selection, request.target, property, request.time}, found->second);
    if (!m_offeredTo)
        QMetaObject::invokeMethod(
            this, [this] { noticeDataTaken(Reader::offeredProgram); }, Qt::QueuedConnection);
    return true;
}

void QtClipboard::put(QMimeData *data)
{
    write(data);
    ++m_changeCount;
}

void QtClipboard::write(QMimeData *data)
{
    m_writing = true;
    QClipboard *clipboard = QGuiApplication::clipboard();
    m_ours = data;
    if (data)
        clipboard->setMimeData(data);
    else
        clipboard->clear();
    m_writing = false;
}

void QtClipboard::endOffer()
{
    m_offeredTo.reset();
    m_offered = {};
    m_offeredProgramEnd.reset();
    if (m_readers) {
        m_readers->endOffer();
        m_userActions->stop();
    }
}

void QtClipboard::setContents(const ClipboardContents &contents)
{
    endOffer();
    noteLargeData(contents);
    if (contents.isEmpty()) {
        put(nullptr);
        return;
    }
    auto *data = new NoticingMimeData(this, &m_readingOurOwn);
    for (const auto &[format, bytes] : contents.formats)
        data->setData(format, bytes);
    put(data);
}

bool QtClipboard::offerToFocusedProgram(const QString &text, const ClipboardContents &others)
{
    // With nothing for the others they find the clipboard empty, as it was.
    // A program may read over any of its connections: one whose process the server cannot
    // tell would find the user's clipboard there in place of the text, so all get the text.
    const std::optional<xcb_window_t> window = m_readers ? m_readers->focusedWindow() : std::nullopt;
    const std::optional<std::uint32_t> client =
        window ? std::optional<std::uint32_t>(m_readers->clientOf(*window)) : std::nullopt;
    const std::optional<qint64> process = client ? x11ClientProcess(qtXcbConnection(), *client) : std::nullopt;
    if (!process) {
        setText(text);
        return false;
    }
    m_offeredTo = client;
    m_offered = {text, others};
    noteLargeData(others);
    m_readers->beginOffer(*process);
    watchTheUser(*window);
    // With its program gone, no read of its paste comes: once a paste took the words for
    // good, the offer has nothing left to tell. Posted: the watch that tells it goes with
    // the offer.
    m_offeredProgramEnd = std::make_unique<ProcessEndWatch>(*process, [this, offer = ++m_offers] {
        QMetaObject::invokeMethod(
            this,
            [this, offer] {
                if (offer == m_offers && m_offeredTo && m_readers->wordsTakenForGood())
                    endOffer();
            },
            Qt::QueuedConnection);
    });
    put(offeredData());
    return true;
}

QMimeData *QtClipboard::offeredData()
{
    auto *data = new OfferedMimeData(this, &m_readingOurOwn, *m_readers, m_offered.text);
    for (const auto &[format, bytes] : m_offered.others.formats)
        data->setData(format, bytes);
    return data;
}

void QtClipboard::announceAfterAPaste()
{
    m_readers->pasteReadSettled();
    // A program may paste again what it read, for as long as the clipboard has not changed
    // (Chromium does): its next paste, which may mean something else, must read anew. Not
    // while it still reads: a change in the middle of a paste makes Chromium paste nothing.
    if (!m_offeredTo || !ownsOurData())
        return;
    // Taken anew through Qt, as a copy takes it: a GTK program (LibreOffice on GTK) asks for
    // the list of formats again only then, and pastes from the one it was told for our
    // paste until it does. Its read as it hears of it is no paste (see WhoseRead); the
    // offer is the same, and so is what the clipboard holds: no change to count.
    write(offeredData());
}

void QtClipboard::endOfferAfterItsPaste(const ClipboardContents &contents)
{
    // The offer already gives everyone but the paste of our text what it held for them.
    if (!m_offeredTo || !ownsOurData())
        setContents(contents);
}

bool QtClipboard::offeredProgramAsked() const
{
    return m_offeredTo && m_readers->offeredProgramAsked();
}

void QtClipboard::offeredTextTakenElsewhere()
{
    if (m_offeredTo)
        m_readers->offeredTextTakenElsewhere();
}

void QtClipboard::offerFollowsTheFocus()
{
    if (!m_offeredTo)
        return;
    // The presses made before now were made before any move it notes.
    m_userActions->catchUp();
    if (!m_offeredTo)
        return;
    m_readers->followFocus();
    // The user may have moved the focus since the offer.
    const std::optional<xcb_window_t> focus = m_readers->focusedWindow();
    if (focus && *focus != m_userActions->watchedWindow()) {
        m_readers->noteFocusMoved();
        watchTheUser(*focus);
    }
}

void QtClipboard::watchTheUser(xcb_window_t focusWindow)
{
    m_userActions->watch(focusWindow, [this](UserAction action) {
        if (action == UserAction::focusLeft) {
            m_readers->noteFocusMoved();
            // Following the focus, the watch goes where it went: it tells each move.
            const std::optional<xcb_window_t> focus =
                m_readers->followsTheFocus() ? m_readers->focusedWindow() : std::nullopt;
            if (focus)
                watchTheUser(*focus);
        }
        if (m_userActed)
            m_userActed(action);
    });
}

void QtClipboard::noticeDataTaken(Reader reader)
{
    if (!ownsOurData())
        return;
    // The focus leaving the window whose program read the offer last is what the user does
    // there.
    if (reader != Reader::offeredProgram && m_offeredTo && m_readers->focusedReaderWindow() != XCB_NONE
        && m_userActions->watchedWindow() != m_readers->focusedReaderWindow())
        watchTheUser(m_readers->focusedReaderWindow());
    if (m_dataTaken)
        m_dataTaken(reader);
}

std::optional<Clipboard::OwnerId> QtClipboard::currentOwner() const
{
    if (!m_readers)
        return std::nullopt;
    return m_readers->owner();
}

std::optional<Clipboard::ProgramId> QtClipboard::focusedProgram() const
{
    return m_readers ? m_readers->focusedProgram() : std::nullopt;
}

std::optional<bool> QtClipboard::changedBy(ProgramId program) const
{
    if (m_changeOwners.empty())
        return std::nullopt;
    if (std::find(m_changeOwners.begin(), m_changeOwners.end(), program) != m_changeOwners.end())
        return true;
    // An owner whose process is not known may have been that program.
    if (std::find(m_changeOwners.begin(), m_changeOwners.end(), std::nullopt) != m_changeOwners.end())
        return std::nullopt;
    return false;
}

void QtClipboard::noticeChanged()
{
    // Posted after Qt's notice: the server's announcements of the change have come by now,
    // a clipboard manager's taking it over right after maybe too.
    m_changeOwners = m_readers ? m_readers->takeOwners() : std::vector<std::optional<ProgramId>>();
    if (m_changed)
        m_changed();
}

} // namespace Velmo
