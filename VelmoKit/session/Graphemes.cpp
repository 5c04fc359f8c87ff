#include "session/Graphemes.h"

#include <QTextBoundaryFinder>

namespace Velmo::Graphemes {

qsizetype count(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (finder.toNextBoundary() > 0)
        ++clusters;
    return clusters;
}

QString truncated(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    qsizetype end = 0;
    while (clusters < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++clusters;
    }
    if (finder.toNextBoundary() < 0)
        return text;
    return text.left(end) + QChar(0x2026);
}

} // namespace Velmo::Graphemes
