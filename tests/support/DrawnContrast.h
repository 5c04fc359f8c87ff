// How readable a window's text and symbols are as drawn, not as their colours say: every
// showing text, kit symbol, progress indicator and switch or check box track is drawn once as it is and once
// hidden, and each pixel it changed is compared with the pixel behind it (WCAG contrast).
// A mark's ratio is what its strongest pixels reach, so anti-aliased edges do not count
// against it but a stroke too thin to reach its colour, a fill or a fade it is drawn
// through all do. Text needs 4.5:1; symbols, control outlines and a lone mark set as text
// (a bullet, an arrow) 3:1. Controls that are turned off are exempt; while a modal sheet is
// open only the sheet is read.
#pragma once

#include "support/EventLoop.h"
#include "ui/TextContrast.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTextStream>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

namespace Velmo::Testing {

struct DrawnMark {
    QString what;    // a text's words, or a symbol's type and name
    QRectF where;    // in the window
    double ratio;    // the contrast it reaches as drawn
    double minimum;  // what it needs
};

namespace DrawnContrastDetail {

inline bool derivesFrom(const QObject *object, const char *qmlType)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass())
        if (QByteArray(meta->className()).startsWith(qmlType))
            return true;
    return false;
}

inline bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

inline QString describe(const QQuickItem *item)
{
    if (isText(item))
        return '"' + item->property("text").toString().left(40) + '"';
    QString name = QString::fromLatin1(item->metaObject()->className()).section("_QML", 0, 0);
    for (const QQuickItem *named = item; named; named = named->parentItem())
        if (!named->objectName().isEmpty())
            return name + " in " + named->objectName();
    return name;
}

// The marks to measure under `item`: showing, turned on, not transparent.
inline void collect(QQuickItem *item, std::vector<std::pair<QQuickItem *, double>> &marks)
{
    if (!item->isVisible() || item->opacity() <= 0.0 || !item->isEnabled())
        return;
    if (isText(item)) {
        // Words need the ratio of text; a lone mark set as text (a bullet, an arrow) that of a symbol.
        const QString text = item->property("text").toString();
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            marks.emplace_back(item, TextContrast::minimumRatio);
        else if (!text.trimmed().isEmpty())
            marks.emplace_back(item, TextContrast::minimumGraphicRatio);
        return;
    }
    if (derivesFrom(item, "SymbolIcon_QMLTYPE")) {
        marks.emplace_back(item, TextContrast::minimumGraphicRatio);
        return;
    }
    if (item->inherits("QQuickBusyIndicator")) {
        marks.emplace_back(item, TextContrast::minimumGraphicRatio);
        return;
    }
    if (item->inherits("QQuickSwitch") || item->inherits("QQuickCheckBox") || item->inherits("QQuickRadioButton")) {
        if (auto *indicator = item->property("indicator").value<QQuickItem *>(); indicator && indicator->isVisible())
            marks.emplace_back(indicator, TextContrast::minimumGraphicRatio);
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, marks);
}

// What is read: the whole window, or, while a modal sheet dims it, the sheets above the dim.
inline QList<QQuickItem *> readRoots(QQuickWindow &window)
{
    QQuickItem *overlay = nullptr;
    for (QQuickItem *child : window.contentItem()->childItems())
        if (child->inherits("QQuickOverlay"))
            overlay = child;
    if (!overlay)
        return {window.contentItem()};
    QList<QQuickItem *> layers = overlay->childItems();
    std::stable_sort(layers.begin(), layers.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    qsizetype dim = -1;
    for (qsizetype i = 0; i < layers.size(); ++i)
        if (!layers[i]->inherits("QQuickPopupItem") && layers[i]->isVisible() && layers[i]->opacity() > 0)
            dim = i;
    if (dim < 0)
        return {window.contentItem()};
    return layers.mid(dim + 1);
}

inline QImage grabbed(QQuickWindow &window)
{
    return window.grabWindow().convertToFormat(QImage::Format_ARGB32);
}

// What a pixel shows, over white where the window is see-through.
inline QColor shown(QRgb pixel)
{
    return TextContrast::composite(QColor::fromRgba(pixel), Qt::white);
}

} // namespace DrawnContrastDetail

// Every text and symbol of `window` as it is drawn now, with the contrast it reaches.
inline std::vector<DrawnMark> measureDrawnContrast(QQuickWindow &window)
{
    using namespace DrawnContrastDetail;
    settle();
    std::vector<std::pair<QQuickItem *, double>> marks;
    for (QQuickItem *root : readRoots(window))
        collect(root, marks);
    const QImage drawn = grabbed(window);
    const qreal scale = drawn.devicePixelRatio();
    const QRect bounds(QPoint(0, 0), drawn.size());

    // Marks that do not touch are hidden together: a few grabs, not one per mark.
    std::vector<QRect> areas;
    std::vector<int> passOf;
    std::vector<std::vector<size_t>> passes;
    for (size_t i = 0; i < marks.size(); ++i) {
        QQuickItem *item = marks[i].first;
        const QRectF scene = item->mapRectToScene(item->boundingRect());
        const QRect area = QRectF(scene.topLeft() * scale, scene.size() * scale).toAlignedRect().adjusted(-1, -1, 1, 1) & bounds;
        areas.push_back(area);
        size_t pass = 0;
        for (; pass < passes.size(); ++pass)
            if (std::none_of(passes[pass].begin(), passes[pass].end(), [&](size_t j) { return areas[j].intersects(area); }))
                break;
        if (pass == passes.size())
            passes.emplace_back();
        passes[pass].push_back(i);
    }

    std::vector<DrawnMark> measured;
    for (const std::vector<size_t> &pass : passes) {
        std::vector<qreal> opacities;
        for (size_t i : pass) {
            opacities.push_back(marks[i].first->opacity());
            marks[i].first->setOpacity(0);
        }
        const QImage hidden = grabbed(window);
        for (size_t k = 0; k < pass.size(); ++k)
            marks[pass[k]].first->setOpacity(opacities[k]);

        for (size_t i : pass) {
            std::vector<double> ratios;
            const QRect &area = areas[i];
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QRgb ink = drawn.pixel(x, y);
                    const QRgb behind = hidden.pixel(x, y);
                    if (ink != behind)
                        ratios.push_back(TextContrast::ratio(shown(ink), shown(behind)));
                }
            if (ratios.empty())
                continue; // nothing of it shows: covered, clipped or scrolled away
            // Its strongest pixels, less a stray one or two in a large mark.
            std::sort(ratios.begin(), ratios.end(), std::greater<>());
            const double ratio = ratios[std::min(ratios.size() - 1, ratios.size() / 500)];
            const QRectF where(QPointF(area.topLeft()) / scale, QSizeF(area.size()) / scale);
            measured.push_back({describe(marks[i].first), where, ratio, marks[i].second});
        }
    }
    settle();
    return measured;
}

// For pictures that cannot be drawn without a mark (a widget's menu line): the contrast of
// what is drawn in `area` of `picture` against the colour most of the area shows.
inline double drawnContrastOnDominantColour(const QImage &picture, const QRect &area)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRect inside = area & image.rect();
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            std::tie(background, most) = std::pair(it.key(), it.value());
    std::vector<double> ratios;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.key() != background)
            ratios.insert(ratios.end(), it.value(),
                          TextContrast::ratio(DrawnContrastDetail::shown(it.key()), DrawnContrastDetail::shown(background)));
    if (ratios.empty())
        return 1.0;
    std::sort(ratios.begin(), ratios.end(), std::greater<>());
    return ratios[std::min(ratios.size() - 1, ratios.size() / 500)];
}

// Fails for each text or symbol of `window` drawn below what it needs, and notes the
// lowest of each kind in the pictures folder's drawn-contrast.txt.
inline void expectReadableAsDrawn(QQuickWindow &window, const QString &picture)
{
    const std::vector<DrawnMark> marks = measureDrawnContrast(window);
    const DrawnMark *lowestText = nullptr;
    const DrawnMark *lowestSymbol = nullptr;
    for (const DrawnMark &mark : marks) {
        EXPECT_GE(mark.ratio, mark.minimum)
            << picture.toStdString() << ": " << mark.what.toStdString() << " at " << mark.where.x() << ","
            << mark.where.y() << " reaches " << mark.ratio;
        const DrawnMark *&lowest = mark.minimum == TextContrast::minimumRatio ? lowestText : lowestSymbol;
        if (!lowest || mark.ratio < lowest->ratio)
            lowest = &mark;
    }
    QDir().mkpath(QStringLiteral(VELMO_PICTURES_DIR));
    QFile log(QStringLiteral(VELMO_PICTURES_DIR "/drawn-contrast.txt"));
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&log);
        const auto note = [](const DrawnMark *mark) {
            return mark ? QString::number(mark->ratio, 'f', 2) + '\t' + mark->what : QStringLiteral("-\t-");
        };
        out << picture << '\t' << marks.size() << '\t' << note(lowestText) << '\t' << note(lowestSymbol) << '\n';
    }
}

} // namespace Velmo::Testing
