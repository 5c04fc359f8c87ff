#include "platform/linux/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace Velmo {

namespace {

// What another program's clipboard lists besides its data: the X selection protocol's own
// targets, and a format Qt makes up from others (a decoded image; the raw one is kept).
bool isNotData(const QString &format)
{
    static const QStringList protocol = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INCR",
                                         "application/x-qt-image"};
    return protocol.contains(format);
}

// Our data on the clipboard: reports each read by another program. The report is posted,
// never run inline: the clipboard is still using this object while it answers.
class NoticingMimeData final : public QMimeData {
public:
    explicit NoticingMimeData(QtClipboard *owner, const bool *readingOurOwn)
        : m_owner(owner)
        , m_readingOurOwn(readingOurOwn)
    {
    }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        if (m_owner && !*m_readingOurOwn)
            QMetaObject::invokeMethod(m_owner, &QtClipboard::noticeDataTaken, Qt::QueuedConnection);
        return QMimeData::retrieveData(format, type);
    }

private:
    QPointer<QtClipboard> m_owner;
    const bool *m_readingOurOwn;
};

} // namespace

QtClipboard::QtClipboard()
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !m_writing && !ownsOurData())
            ++m_changeCount;
    });
}

QtClipboard::~QtClipboard()
{
    m_dataTaken = nullptr;
}

bool QtClipboard::ownsOurData() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return m_ours && clipboard->ownsClipboard() && clipboard->mimeData() == m_ours;
}

std::optional<QString> QtClipboard::text() const
{
    m_readingOurOwn = true;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    std::optional<QString> text;
    if (data && data->hasText())
        text = data->text();
    m_readingOurOwn = false;
    return text;
}

ClipboardContents QtClipboard::contents() const
{
    m_readingOurOwn = true;
    ClipboardContents contents;
    if (const QMimeData *data = QGuiApplication::clipboard()->mimeData()) {
        for (const QString &format : data->formats()) {
            if (!isNotData(format))
                contents.formats.append({format, data->data(format)});
        }
    }
    m_readingOurOwn = false;
    return contents;
}

void QtClipboard::setContents(const ClipboardContents &contents)
{
    m_writing = true;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (contents.isEmpty()) {
        m_ours = nullptr;
        clipboard->clear();
    } else {
        auto *data = new NoticingMimeData(this, &m_readingOurOwn);
        for (const auto &[format, bytes] : contents.formats)
            data->setData(format, bytes);
        m_ours = data;
        clipboard->setMimeData(data);
    }
    m_writing = false;
    ++m_changeCount;
}

void QtClipboard::noticeDataTaken()
{
    if (m_dataTaken && ownsOurData())
        m_dataTaken();
}

} // namespace Velmo
