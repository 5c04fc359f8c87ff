// A network reply's signals, handed to callbacks on the reply's thread.
//
// Qt Network's own thread disconnects its objects from a reply when it is done with them,
// and may then free every connection the reply has lost, ours included. A lambda connected
// to the reply would then be destroyed on that thread, unordered with the main thread that
// built it. This object is connected by method instead, so Qt's connections hold nothing
// of ours: the callbacks live here, and die with the reply (their parent) on its thread.
#pragma once

#include <QObject>

#include <functional>

class QNetworkReply;

namespace Velmo {

class ReplySignals final : public QObject {
    Q_OBJECT

public:
    // Owned by `reply`.
    static ReplySignals *watch(QNetworkReply *reply);

    std::function<void()> onMetaDataChanged;
    std::function<void()> onReadyRead;
    std::function<void()> onUploadProgress;
    std::function<void(qint64 received, qint64 total)> onDownloadProgress;
    std::function<void()> onFinished;
    // The reply is going away without finishing (the network access manager deletes its
    // replies when the transport goes away mid-transfer).
    std::function<void()> onDestroyed;

private slots:
    void metaDataChanged();
    void readyRead();
    void uploadProgress();
    void downloadProgress(qint64 received, qint64 total);
    void finished();
    void replyDestroyed();

private:
    explicit ReplySignals(QNetworkReply *reply);
};

} // namespace Velmo
