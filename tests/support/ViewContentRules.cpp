#include "support/ViewContentRules.h"

#include "support/EventLoop.h"
#include "support/ViewItems.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace Velmo::Testing::ViewStateRules {

namespace {

// What the user reads or acts on: a text with words, a field, or a control that is not a
// frame around others.
bool isMark(QQuickItem *item)
{
    if (item->width() <= 0 || item->height() <= 0 || isUnseen(item))
        return false;
    if (item->inherits("QQuickText"))
        return !item->property("text").toString().trimmed().isEmpty();
    if (isTextField(item))
        return true;
    if (!item->inherits("QQuickControl"))
        return false;
    for (const char *frame : {"QQuickScrollView", "QQuickPane", "QQuickStackView", "QQuickScrollBar",
                              "QQuickScrollIndicator", "QQuickContainer"}) {
        if (item->inherits(frame))
            return false;
    }
    return !isPopupItem(item);
}

// The texts and controls that show under `item`: visible, not faded out, not in a scroll bar.
void collectMarks(QQuickItem *item, QList<QQuickItem *> &marks)
{
    if (!item->isVisible() || item->opacity() <= 0 || item->inherits("QQuickScrollBar"))
        return;
    if (isMark(item))
        marks.append(item);
    for (QQuickItem *child : item->childItems())
        collectMarks(child, marks);
}

QString nameForFault(QQuickItem *item)
{
    if (!item->objectName().isEmpty())
        return item->objectName();
    const QString text = item->property("text").toString();
    if (!text.isEmpty())
        return '"' + text.left(40) + '"';
    return QString::fromLatin1(item->metaObject()->className());
}

QRectF boundsOf(const QQuickItem *item)
{
    return QRectF(0, 0, item->width(), item->height());
}

double number(const QQuickItem *item, const char *name)
{
    return item->property(name).toDouble();
}

// The content positions a flickable's viewport can show, in its content item's coordinates.
QRectF scrollableRange(const QQuickItem *flickable)
{
    const double contentWidth = number(flickable, "contentWidth");
    const double top = number(flickable, "originY") - number(flickable, "topMargin");
    const double bottom = number(flickable, "originY") + number(flickable, "contentHeight") + number(flickable, "bottomMargin");
    const double left = number(flickable, "originX") - number(flickable, "leftMargin");
    const double right = left + std::max(contentWidth, flickable->width()) + number(flickable, "rightMargin");
    return QRectF(QPointF(left, top), QPointF(right, std::max(bottom, top + flickable->height())));
}

QQuickItem *contentItemOf(const QQuickItem *flickable)
{
    return qvariant_cast<QQuickItem *>(flickable->property("contentItem"));
}

// What a sheet's footer covers of the foot of each scrolling area: the kit's focus scrollers
// know it.
QHash<const QQuickItem *, double> coveredFeet(QQuickItem *root)
{
    QHash<const QQuickItem *, double> covered;
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        for (QObject *child : item->children()) {
            if (QByteArray(child->metaObject()->className()) == "Velmo::FocusScroller")
                if (auto *flickable = qvariant_cast<QQuickItem *>(child->property("flickable")))
                    covered[flickable] = child->property("bottomInset").toDouble();
        }
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    visit(root);
    return covered;
}

bool inSheetFooter(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->objectName() == QLatin1String("sheetFooter"))
            return true;
    }
    return false;
}

// Where `mark` shows now, in the scene: its bounds cut by every item that clips it and by
// every scrolling area's viewport (less what a footer covers, unless it is the footer).
QRectF shownPart(QQuickItem *mark, const QHash<const QQuickItem *, double> &covered)
{
    QRectF shown = mark->mapRectToScene(boundsOf(mark));
    for (QQuickItem *ancestor = mark->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (!ancestor->clip() && !isFlickable(ancestor))
            continue;
        QRectF area = boundsOf(ancestor);
        if (isFlickable(ancestor) && !inSheetFooter(mark))
            area.setBottom(area.bottom() - covered.value(ancestor, 0));
        shown &= ancestor->mapRectToScene(area);
    }
    return shown;
}

// Whether `mark` lies where the user can see it, scrolling where something scrolls: a fault
// when not, and the scrolling areas it needs moved in `needsScrolling`.
std::optional<QString> unreachable(QQuickItem *mark, QQuickWindow &window, QSet<QQuickItem *> &needsScrolling)
{
    constexpr double slack = 1;
    QQuickItem *from = mark;
    QRectF rect = boundsOf(mark);
    for (QQuickItem *ancestor = mark->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (isFlickable(ancestor)) {
            QQuickItem *content = contentItemOf(ancestor);
            const QRectF inContent = from->mapRectToItem(content, rect);
            if (!scrollableRange(ancestor).adjusted(-slack, -slack, slack, slack).contains(inContent))
                return nameForFault(mark) + " lies outside the content that " + nameForFault(ancestor) + " scrolls";
            const QRectF inViewport = from->mapRectToItem(ancestor, rect);
            if (!boundsOf(ancestor).adjusted(-slack, -slack, slack, slack).contains(inViewport))
                needsScrolling.insert(ancestor);
            // Scrolled to, it shows somewhere in the viewport.
            rect = QRectF(inViewport.left(), 0, inViewport.width(), std::min(inViewport.height(), ancestor->height()));
            from = ancestor;
            continue;
        }
        if (!ancestor->clip())
            continue;
        const QRectF inAncestor = from->mapRectToItem(ancestor, rect);
        if (!boundsOf(ancestor).adjusted(-slack, -slack, slack, slack).contains(inAncestor)) {
            return QString("%1 lies outside %2, which cuts it off (%3 px beyond its foot)")
                .arg(nameForFault(mark), nameForFault(ancestor))
                .arg(std::max(0.0, inAncestor.bottom() - ancestor->height()));
        }
    }
    const QRectF inWindow = from->mapRectToScene(rect);
    if (!QRectF(0, 0, window.width(), window.height()).adjusted(-slack, -slack, slack, slack).contains(inWindow)) {
        return QString("%1 lies outside the %2 x %3 window (%4 px beyond its foot)")
            .arg(nameForFault(mark))
            .arg(window.width())
            .arg(window.height())
            .arg(std::max(0.0, inWindow.bottom() - window.height()));
    }
    return std::nullopt;
}

double contentYOf(QQuickItem *flickable)
{
    return number(flickable, "contentY");
}

double firstContentYOf(QQuickItem *flickable)
{
    return number(flickable, "originY") - number(flickable, "topMargin");
}

// Moves at once: what the rules read follows the content's place without a frame drawn.
void scrollTo(QQuickItem *flickable, double contentY)
{
    QMetaObject::invokeMethod(flickable, "cancelFlick");
    flickable->setProperty("contentY", contentY);
}

// A turn of the mouse wheel down over what shows of `flickable`, away from any list inside
// it that would take the turn itself, moves it.
bool movesByTheWheel(QQuickWindow &window, QQuickItem *flickable)
{
    const QRectF shown = flickable->mapRectToScene(boundsOf(flickable)) & QRectF(0, 0, window.width(), window.height());
    QList<QQuickItem *> inner;
    collect(flickable, inner, [&](QQuickItem *item) { return item != flickable && isFlickable(item); });
    std::optional<QPointF> point;
    for (const double share : {0.5, 0.1, 0.9, 0.3, 0.7}) {
        const QPointF candidate(shown.center().x(), shown.top() + shown.height() * share);
        if (std::none_of(inner.cbegin(), inner.cend(), [&](QQuickItem *item) {
                return item->mapRectToScene(boundsOf(item)).contains(candidate);
            })) {
            point = candidate;
            break;
        }
    }
    if (!point)
        return true; // all of it scrolls inside: the lists' own rules apply
    scrollTo(flickable, firstContentYOf(flickable));
    QWheelEvent wheel(*point, window.mapToGlobal(*point), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Each turn comes later than the last, as a mouse sends them.
    static ulong timestamp = 0;
    timestamp += 1000;
    wheel.setTimestamp(timestamp);
    QCoreApplication::sendEvent(&window, &wheel);
    // A turn starts a short flick, whose first frame may come late on a busy machine.
    return waitUntil([&] { return contentYOf(flickable) > firstContentYOf(flickable); }, 5000);
}

// Page Down moves `flickable` from the start, and Page Up back: a page, step or sheet from
// wherever the keyboard is in its view; a list inside one, or an area whose field has the
// keyboard (the keys are the field's), from its first control, where Tab takes the user.
bool movesByTheKeyboard(QQuickWindow &window, QQuickItem *flickable)
{
    // A few presses, as a list inside it may first scroll to its own end.
    const auto pressUntil = [&](Qt::Key key, const std::function<bool()> &moved) {
        for (int presses = 0; presses < 20 && !moved(); ++presses) {
            QTest::keyClick(&window, key);
            settle();
        }
        return moved();
    };
    const auto pageDownMoves = [&] {
        scrollTo(flickable, firstContentYOf(flickable));
        if (!pressUntil(Qt::Key_PageDown, [&] { return contentYOf(flickable) > firstContentYOf(flickable); }))
            return false;
        const double down = contentYOf(flickable);
        return pressUntil(Qt::Key_PageUp, [&] { return contentYOf(flickable) < down; });
    };
    const bool inAField = window.activeFocusItem() && isTextField(window.activeFocusItem());
    if (!inAField && pageDownMoves())
        return true;
    if (!insideAnotherFlickable(flickable) && !inAField)
        return false;
    QList<QQuickItem *> controls;
    collect(flickable, controls, [](QQuickItem *item) { return item->activeFocusOnTab() && item->isEnabled(); });
    if (controls.isEmpty())
        return false;
    QQuickItem *before = window.activeFocusItem();
    const QVariant reason = before ? before->property("focusReason") : QVariant();
    controls.first()->forceActiveFocus(Qt::TabFocusReason);
    settle();
    const bool moves = pageDownMoves();
    if (before)
        before->forceActiveFocus(reason.isValid() ? Qt::FocusReason(reason.toInt()) : Qt::OtherFocusReason);
    settle();
    return moves;
}

// A text drawn under an empty field says what to type there.
bool isPlaceholderOf(const QQuickItem *text, const QQuickItem *field)
{
    return text->inherits("QQuickText") && (field->inherits("QQuickTextInput") || field->inherits("QQuickTextEdit"))
           && field->property("text").toString().isEmpty();
}

} // namespace

QStringList overlapFaults(QQuickItem *root)
{
    const QHash<const QQuickItem *, double> covered = coveredFeet(root);
    QList<QQuickItem *> marks;
    collectMarks(root, marks);
    marks.removeAll(root);
    QList<QRectF> shown;
    for (QQuickItem *mark : marks)
        shown << shownPart(mark, covered).adjusted(1, 1, -1, -1);
    QStringList faults;
    for (qsizetype a = 0; a < marks.size(); ++a) {
        for (qsizetype b = a + 1; b < marks.size(); ++b) {
            if (marks[a]->isAncestorOf(marks[b]) || marks[b]->isAncestorOf(marks[a]))
                continue;
            if (isPlaceholderOf(marks[a], marks[b]) || isPlaceholderOf(marks[b], marks[a]))
                continue;
            if (shown[a].isValid() && shown[b].isValid() && shown[a].intersects(shown[b]))
                faults << nameForFault(marks[a]) + " and " + nameForFault(marks[b]) + " lie on each other";
        }
    }
    return faults;
}

QStringList contentFaults(QQuickWindow &window, QSet<QQuickItem *> *scrollsAlready)
{
    QQuickTest::qWaitForPolish(&window);
    // Behind an open modal sheet nothing is in reach; beside it, each open popup is a view
    // of its own.
    QList<QQuickItem *> views;
    if (QQuickItem *sheet = topModalSheet(window)) {
        views << sheet;
    } else {
        collect(window.contentItem(), views, [](QQuickItem *item) { return isPopupItem(item); });
        views.prepend(window.contentItem());
    }
    QStringList faults;
    QSet<QQuickItem *> needsScrolling;
    for (QQuickItem *view : views) {
        QList<QQuickItem *> marks;
        collectMarks(view, marks);
        for (QQuickItem *mark : marks) {
            // A popup's marks are its own view's.
            if (popupOf(mark) != popupOf(view))
                continue;
            if (const std::optional<QString> fault = unreachable(mark, window, needsScrolling))
                faults << *fault;
        }
    }
    // The overlaps of the window's own content leave its popups out: they lie over it.
    for (QQuickItem *view : views) {
        if (view != window.contentItem()) {
            faults += overlapFaults(view);
            continue;
        }
        for (QQuickItem *child : view->childItems()) {
            if (!child->inherits("QQuickOverlay"))
                faults += overlapFaults(child);
        }
    }
    // While a popup has the keyboard, what lies behind it is scrolled once it closes.
    QQuickItem *focused = window.activeFocusItem();
    for (QQuickItem *flickable : std::as_const(needsScrolling)) {
        if (scrollsAlready && scrollsAlready->contains(flickable))
            continue;
        const double contentY = contentYOf(flickable);
        if (!movesByTheWheel(window, flickable))
            faults << nameForFault(flickable) + " holds more than it shows but does not scroll by the wheel";
        const bool keyboardBehindAPopup = focused && popupOf(focused) && popupOf(focused) != popupOf(flickable);
        if (!keyboardBehindAPopup && !movesByTheKeyboard(window, flickable)) {
            faults << nameForFault(flickable) + " holds more than it shows but does not scroll by Page Down and Page Up from "
                          + (focused ? nameForFault(focused) : QStringLiteral("nothing"));
        }
        scrollTo(flickable, contentY);
        if (scrollsAlready)
            scrollsAlready->insert(flickable);
    }
    settle();
    return faults;
}

QList<QSize> onSmallScreens(QSize natural, QSize around)
{
    QList<QSize> sizes;
    for (const QSize screen : {QSize(860, 600), QSize(960, 540)})
        sizes << natural.boundedTo(screen) - around;
    return sizes;
}

void checkContentFits(QQuickWindow &window, const QString &state, const QList<QSize> &sizes,
                      const std::function<void(QSize)> &atSize)
{
    const QSize own = window.size();
    // The rule scrolls every area it tries: each size, what it is given there (a picture)
    // and the view after it start from where the user left each area.
    QList<QQuickItem *> flickables;
    collect(window.contentItem(), flickables, isFlickable);
    QList<std::pair<QPointer<QQuickItem>, double>> leftAt;
    for (QQuickItem *flickable : flickables)
        leftAt.append({flickable, contentYOf(flickable)});
    const auto scrollBack = [&] {
        for (const auto &[flickable, contentY] : leftAt) {
            if (flickable)
                scrollTo(flickable, contentY);
        }
        settle();
    };
    // How a scrolling area moves does not change with the window's size: it is tried once.
    QSet<QQuickItem *> scrollsAlready;
    for (const QSize size : sizes) {
        window.resize(size);
        settle();
        scrollBack();
        if (atSize)
            atSize(size);
        const QStringList faults = contentFaults(window, &scrollsAlready);
        EXPECT_TRUE(faults.isEmpty()) << state.toStdString() << " at " << size.width() << " x " << size.height()
                                      << ":\n  " << faults.join("\n  ").toStdString();
    }
    window.resize(own);
    settle();
    scrollBack();
    QQuickTest::qWaitForPolish(&window);
}

} // namespace Velmo::Testing::ViewStateRules
