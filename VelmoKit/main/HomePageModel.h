// The Home page: greeting, the week's words and the minutes they saved, the summary, the
// readiness chips and whether setup needs finishing. Holds nothing of its own: every value
// is read from AppState and the clock when asked. Main thread.
#pragma once

#include "main/MainPageModel.h"

#include <QVariantList>

namespace Velmo {

class HomePageModel : public MainPageModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(QString wordCount READ wordCount NOTIFY changed)
    Q_PROPERTY(QString wordCountAccessibleName READ wordCountAccessibleName NOTIFY changed)
    Q_PROPERTY(QString wordsWrittenLabel READ wordsWrittenLabel NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(bool permissionsReady READ permissionsReady NOTIFY changed)

public:
    explicit HomePageModel(QObject *parent = nullptr);

    QString greeting() const;
    QString wordCount() const;
    QString wordCountAccessibleName() const;
    QString wordsWrittenLabel() const;
    QString summary() const;
    // Each chip as {symbol, title, tone}.
    QVariantList chips() const;
    bool permissionsReady() const;

private:
    qint64 words() const;
};

} // namespace Velmo
