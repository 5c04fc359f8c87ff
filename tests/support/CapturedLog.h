// Records what is logged while it lives: each line with its level and category, so a
// test can check what a user or a support engineer would read.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Velmo::Testing {

class CapturedLog {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };

    CapturedLog() { m_previous = qInstallMessageHandler(record); }
    ~CapturedLog()
    {
        qInstallMessageHandler(m_previous);
        lines().clear();
    }
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    static QList<Line> &lines()
    {
        static QList<Line> logged;
        return logged;
    }
    // The texts logged at `type` (QtCriticalMsg for errors).
    static QStringList texts(QtMsgType type)
    {
        QStringList result;
        for (const Line &line : lines()) {
            if (line.type == type)
                result.append(line.text);
        }
        return result;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        lines().append({type, QString::fromUtf8(context.category), text});
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace Velmo::Testing
