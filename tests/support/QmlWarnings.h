// Collects the warnings Qt reports while a view test runs (binding errors, missing
// properties, failed loads), so the test can fail on any of them. One at a time.
#pragma once

#include <QStringList>
#include <QtMessageHandler>

namespace Velmo::Testing {

class QmlWarnings {
public:
    QmlWarnings();
    ~QmlWarnings();
    QmlWarnings(const QmlWarnings &) = delete;
    QmlWarnings &operator=(const QmlWarnings &) = delete;

    // Every warning, critical and fatal message since construction.
    QStringList messages() const;

private:
    QtMessageHandler m_previous;
};

} // namespace Velmo::Testing
