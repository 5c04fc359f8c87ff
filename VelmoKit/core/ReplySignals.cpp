#include "core/ReplySignals.h"

#include <QNetworkReply>

namespace Velmo {

namespace {

template <typename... Args>
void call(const std::function<void(Args...)> &callback, Args... args)
{
    if (callback)
        callback(args...);
}

} // namespace

ReplySignals *ReplySignals::watch(QNetworkReply *reply)
{
    return new ReplySignals(reply);
}

ReplySignals::ReplySignals(QNetworkReply *reply)
    : QObject(reply)
{
    // By signature: connections by member pointer or functor would each hold a slot
    // object of ours, the very thing this class keeps away from Qt Network's thread.
    const bool connected = connect(reply, SIGNAL(metaDataChanged()), this, SLOT(metaDataChanged()))
        && connect(reply, SIGNAL(readyRead()), this, SLOT(readyRead()))
        && connect(reply, SIGNAL(uploadProgress(qint64,qint64)), this, SLOT(uploadProgress()))
        && connect(reply, SIGNAL(downloadProgress(qint64,qint64)), this, SLOT(downloadProgress(qint64,qint64)))
        && connect(reply, SIGNAL(finished()), this, SLOT(finished()))
        && connect(reply, SIGNAL(destroyed()), this, SLOT(replyDestroyed()));
    Q_ASSERT(connected);
    Q_UNUSED(connected);
}

void ReplySignals::metaDataChanged() { call(onMetaDataChanged); }
void ReplySignals::readyRead() { call(onReadyRead); }
void ReplySignals::uploadProgress() { call(onUploadProgress); }
void ReplySignals::downloadProgress(qint64 received, qint64 total) { call(onDownloadProgress, received, total); }
void ReplySignals::finished() { call(onFinished); }
void ReplySignals::replyDestroyed() { call(onDestroyed); }

} // namespace Velmo
