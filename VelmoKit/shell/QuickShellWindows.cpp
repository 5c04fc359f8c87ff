/*
 * Builds each shell window as a QQuickView, keeps it in m_views under its ShellWindow, and makes
 * it from the view given earlier through useView. Given views stay in m_givenViews, so a released
 * main window can be made again from the same view. Geometry is stored in the preferences as
 * "x,y,width,height" text. A window shown after being hidden enters m_awaitingFrame, and the event
 * filter fits it to its screen at its first Expose. fadeOutAndRelease and releaseIfHidden take
 * views out of the map and delete them with deleteLater.
 */
#include "shell/QuickShellWindows.h"

#include "core/PreferenceStore.h"
#include "foundation/AppLog.h"
#include "platform/ApplicationActivation.h"
#include "shell/SavedWindowFrame.h"
#include "shell/ShellWindowSpecs.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

namespace Velmo {

namespace {

constexpr int fadeMilliseconds = 250;

// Used only for log text; a value outside the enum gives an empty name.
QString windowName(ShellWindow window)
{
    switch (window) {
    case ShellWindow::onboarding:
        return QStringLiteral("onboarding");
    case ShellWindow::signIn:
        return QStringLiteral("sign-in");
    case ShellWindow::main:
        return QStringLiteral("main");
    }
    return {};
}

} // namespace

void centreOnScreen(QWindow &window)
{
    // A window on no screen yet falls back to the primary screen; with neither, it keeps its
    // place.
    if (const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.setPosition(frame.topLeft());
    }
}

QuickShellWindows::QuickShellWindows(PreferenceStore &preferences, ApplicationActivation &activation, QObject *signIn,
                                     QObject *parent)
    : ShellWindows(parent)
    , m_preferences(preferences)
    , m_activation(activation)
    , m_signIn(signIn)
{
}

QuickShellWindows::~QuickShellWindows()
{
    // The main window's geometry is saved here only while it is visible; when it was hidden, the
    // visibleChanged handler already saved it.
    const auto main = m_views.find(ShellWindow::main);
    if (main != m_views.end() && main->second->isVisible())
        saveGeometry(*main->second, shellWindowSpec(ShellWindow::main).geometryKey);
}

void QuickShellWindows::useView(ShellWindow window, View view)
{
    // Replaces any earlier view for the window; a window already made keeps its old view until it
    // is made anew.
    m_givenViews[window] = std::move(view);
}

bool QuickShellWindows::exists(ShellWindow window) const
{
    return m_views.contains(window);
}

QQuickView *QuickShellWindows::view(ShellWindow window) const
{
    const auto found = m_views.find(window);
    return found == m_views.end() ? nullptr : found->second.get();
}

void QuickShellWindows::create(ShellWindow window)
{
    const ShellWindowSpec spec = shellWindowSpec(window);
    auto view = std::make_unique<QQuickView>();
    view->setTitle(shellWindowTitle());
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (spec.resizable)
        flags |= Qt::WindowMinMaxButtonsHint;
    if (spec.floating)
        flags |= Qt::WindowStaysOnTopHint;
    view->setFlags(flags);
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    if (const auto given = m_givenViews.find(window); given != m_givenViews.end()) {
        QVariantMap properties;
        // signInService goes in first, so a given initial property of the same name overwrites it.
        if (window == ShellWindow::signIn)
            properties.insert(QStringLiteral("signInService"), QVariant::fromValue(m_signIn));
        properties.insert(given->second.initialProperties);
        // The engine is readied before setSource, so whatever it adds exists when the QML loads.
        if (given->second.prepareEngine)
            given->second.prepareEngine(*view->engine());
        view->setInitialProperties(properties);
        view->setSource(given->second.source);
    } else {
        AppLog::error(LogCategory::App, QStringLiteral("The %1 window was made without a view").arg(windowName(window)));
    }
    const QScreen *screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    // The sizes are derived from the screen's free area; with no screen, the spec's own size is
    // passed as that area.
    const ShellWindowSizes sizes = shellWindowSizes(spec, screen ? screen->availableGeometry().size() : spec.size);
    view->resize(sizes.size);
    if (sizes.minimum.isValid())
        view->setMinimumSize(sizes.minimum);
    if (sizes.maximum.isValid())
        view->setMaximumSize(sizes.maximum);
    // Centred first; restoreGeometry then moves the window only when a stored frame is found and
    // accepted.
    centreOnScreen(*view);
    if (!spec.geometryKey.isEmpty()) {
        restoreGeometry(*view, spec.geometryKey);
        connect(view.get(), &QWindow::visibleChanged, this, [this, window, key = spec.geometryKey](bool visible) {
            // The view is looked up through the window each time, so only the view currently held
            // is saved.
            if (QQuickView *shown = this->view(window); shown && !visible)
                saveGeometry(*shown, key);
        });
    }
    if (window == ShellWindow::main) {
        // Closed, the main window lets go of its view, its engine and its scene graph: the
        // tray app's memory returns to what it was before. The next show makes it anew.
        connect(view.get(), &QWindow::visibleChanged, this, [this, window, shown = view.get()](bool visible) {
            if (!visible)
                QMetaObject::invokeMethod(this, [this, window, shown] { releaseIfHidden(window, shown); }, Qt::QueuedConnection);
        });
    }
    if (QObject *root = view->rootObject())
        forwardViewSignals(window, *root);
    view->installEventFilter(this);
    connect(view.get(), &QObject::destroyed, this, [this, shown = view.get()] { m_awaitingFrame.erase(shown); });
    m_views[window] = std::move(view);
}

void QuickShellWindows::releaseIfHidden(ShellWindow window, const QQuickView *view)
{
    const auto found = m_views.find(window);
    if (found == m_views.end() || found->second.get() != view || view->isVisible())
        return; // released already, made anew, or shown again meanwhile
    // release() comes before erase, so the map's unique_ptr does not delete the view at once;
    // deleteLater deletes it once pending events are done.
    found->second.release()->deleteLater();
    m_views.erase(found);
}

void QuickShellWindows::forwardViewSignals(ShellWindow window, QObject &root)
{
    switch (window) {
    case ShellWindow::onboarding:
        // The roots' signals are declared in QML, so they are connected by name. A root without
        // such a signal gets no connection, only a run-time warning from Qt.
        connect(&root, SIGNAL(tutorialActivated()), this, SIGNAL(tutorialActivated()));
        connect(&root, SIGNAL(finished()), this, SIGNAL(onboardingFinished()));
        break;
    case ShellWindow::signIn:
        connect(&root, SIGNAL(signedIn()), this, SIGNAL(signedIn()));
        break;
    case ShellWindow::main:
        break;
    }
}

void QuickShellWindows::restoreGeometry(QQuickView &view, const QString &key) const
{
    const std::optional<QString> stored = m_preferences.string(key);
    // With nothing stored, the centred place set in create stays.
    if (!stored)
        return;
    // The primary screen's area goes first in the list, followed by every other screen's.
    QList<QRect> screenAreas;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screenAreas.append(primary->availableGeometry());
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screenAreas.append(screen->availableGeometry());
    }
    if (const std::optional<QRect> frame = restoredWindowFrame(*stored, view.minimumSize(), screenAreas))
        view.setGeometry(*frame);
}

void QuickShellWindows::saveGeometry(const QQuickView &view, const QString &key)
{
    const QRect frame = view.geometry();
    // Written as, for example, "100,80,900,600", the text restoreGeometry later hands to
    // restoredWindowFrame.
    m_preferences.set(key, QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

void QuickShellWindows::bringForward(ShellWindow window, bool forceFront)
{
    QQuickView *shown = view(window);
    if (!shown)
        return;
    // Only the minimised state is cleared; maximised or full-screen states are kept.
    shown->setWindowStates(shown->windowStates() & ~Qt::WindowMinimized);
    // Only a window hidden until now waits for its frame; one already visible was fitted when it
    // first showed.
    if (!shown->isVisible())
        m_awaitingFrame.insert(shown);
    shown->show();
    shown->raise();
    shown->requestActivate();
    // alert(0) keeps alerting until the window is activated.
    if (forceFront)
        shown->alert(0);
    m_activation.activate();
}

bool QuickShellWindows::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager has framed the window by the time it first shows it.
    if (event->type() == QEvent::Expose) {
        auto *window = static_cast<QWindow *>(watched);
        // erase returns the number removed, so a window is fitted on its first exposure after
        // being shown, not on later ones.
        if (window->isExposed() && m_awaitingFrame.erase(window) > 0)
            fitFrameToScreen(*window);
    }
    // Returning false lets the view still handle every event.
    return false;
}

void QuickShellWindows::fitFrameToScreen(QWindow &window)
{
    const QMargins frame = window.frameMargins();
    const QScreen *screen = window.screen();
    if (frame.isNull() || !screen)
        return; // no frame around the window: its size and place were made for the screen
    const QRect area = screen->availableGeometry();
    // The minimum is capped at the free area less the frame, so an over-large minimum cannot stop
    // the fit. For example, an area of 1280×800 with a 30-pixel title bar leaves 1280×770, and a
    // minimum of 1000×900 becomes 1000×770.
    const QRect fitted = clientFittingArea(window.geometry(), frame,
                                           window.minimumSize().boundedTo(area.size().shrunkBy(frame)), area);
    if (fitted == window.geometry())
        return;
    // A window of one size takes the size that fits as its one size.
    if (window.minimumSize() == window.maximumSize())
        window.setMaximumSize(fitted.size());
    // The minimum is lowered before setGeometry, so the old minimum cannot hold the window at a
    // size that overflows the screen.
    window.setMinimumSize(window.minimumSize().boundedTo(fitted.size()));
    window.setGeometry(fitted);
}

void QuickShellWindows::setFullyOpaque(ShellWindow window)
{
    if (QQuickView *shown = view(window))
        shown->setOpacity(1.0);
}

void QuickShellWindows::setFloating(ShellWindow window)
{
    if (QQuickView *shown = view(window))
        shown->setFlag(Qt::WindowStaysOnTopHint, true);
}

void QuickShellWindows::setNormalLevel(ShellWindow window)
{
    if (QQuickView *shown = view(window))
        shown->setFlag(Qt::WindowStaysOnTopHint, false);
}

void QuickShellWindows::orderOut(ShellWindow window)
{
    if (QQuickView *shown = view(window))
        shown->hide();
}

void QuickShellWindows::fadeOutAndRelease(ShellWindow window, std::function<void()> done)
{
    QQuickView *shown = view(window);
    if (!shown) {
        // With no window to fade, done runs at once, so the caller's continuation is not lost.
        if (done)
            done();
        return;
    }
    // The animation is parented to this and deletes itself when it finishes.
    auto *fade = new QPropertyAnimation(shown, "opacity", this);
    fade->setDuration(fadeMilliseconds);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, [this, window, fade, done = std::move(done)] {
        fade->deleteLater();
        // Released after the animation has let go of it.
        if (auto found = m_views.find(window); found != m_views.end()) {
            found->second->hide();
            found->second.release()->deleteLater();
            m_views.erase(found);
        }
        if (done)
            done();
    });
    fade->start();
}

bool QuickShellWindows::anyVisible() const
{
    // Released windows are no longer in the map, so only windows that exist count.
    for (const auto &[window, view] : m_views) {
        if (view->isVisible())
            return true;
    }
    return false;
}

} // namespace Velmo
