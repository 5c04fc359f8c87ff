/*
 * Builds each bubble window as a QQuickView on a shared QML engine and runs its fades. The
 * constructor sets the flags, a transparent surface with an alpha channel, and the QML root with
 * its view model, then adds a DrawnShapeMask when the window must be cut to the drawing. A fade is
 * a QVariantAnimation: its values set the root item's opacity, and its end calls the pending
 * callback once. close() stops any fade, drops the callback, and releases the mask and then the
 * view; the destructor calls it too. The factory creates the engine with its first window and
 * hands that same engine to every later one.
 */
#include "bubble/QuickBubbleWindow.h"

#include "bubble/BubbleDrawnShape.h"
#include "bubble/BubbleViewModel.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

Q_IMPORT_QML_PLUGIN(Velmo_BubblePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_UiPlugin)

namespace Velmo {

namespace {
const QUrl bubbleViewUrl(QStringLiteral("qrc:/qt/qml/Velmo/Bubble/BubbleView.qml"));
}

Qt::WindowFlags QuickBubbleWindow::flags()
{
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
           Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint | Qt::BypassWindowManagerHint;
}

QuickBubbleWindow::QuickBubbleWindow(std::shared_ptr<QQmlEngine> engine, std::unique_ptr<BubbleViewModel> viewModel,
                                     const std::function<void(QWindow &)> &prepareWindow, bool cutToDrawing)
    : m_engine(std::move(engine))
    , m_viewModel(std::move(viewModel))
    , m_view(std::make_unique<QQuickView>(m_engine.get(), nullptr))
{
    m_view->setFlags(flags());
    m_view->setColor(Qt::transparent);
    // Without alpha bits in the surface, the transparent clear colour has no channel to land in.
    QSurfaceFormat format = m_view->format();
    format.setAlphaBufferSize(8);
    m_view->setFormat(format);
    // Shown without taking the activation from the application the user types into.
    m_view->setProperty("_q_showWithoutActivating", true);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    // A screen reader names the window by its title.
    //% "Velmo Rire"
    m_view->setTitle(qtTrId("Velmo Rire"));
    // Set before setSource, so the root object already has its view model when it is created.
    m_view->setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(m_viewModel.get())}});
    m_view->setSource(bubbleViewUrl);
    m_view->resize(BubblePlacement::panelSize);
    // After the source is loaded and the size is set, and before anything shows the window.
    if (prepareWindow)
        prepareWindow(*m_view);
    if (cutToDrawing)
        m_shapeMask = std::make_unique<DrawnShapeMask>(*m_view);

    // The view is the context object, so once close() resets it these connections are gone and a
    // late animation signal cannot reach the closed window.
    QObject::connect(&m_fade, &QVariantAnimation::valueChanged, m_view.get(),
                     [this](const QVariant &value) { applyOpacity(value.toDouble()); });
    QObject::connect(&m_fade, &QVariantAnimation::finished, m_view.get(), [this] {
        // Emptied before the call, so a callback that starts another fade keeps the callback it
        // sets, and none runs twice.
        if (auto finished = std::exchange(m_fadeFinished, {}))
            finished();
    });
}

QuickBubbleWindow::~QuickBubbleWindow()
{
    close();
}

void QuickBubbleWindow::applyOpacity(double opacity)
{
    // The view is null after close(), and the root is null if the QML failed to load.
    if (m_view && m_view->rootObject())
        m_view->rootObject()->setOpacity(opacity);
}

void QuickBubbleWindow::setGeometry(const QRect &geometry)
{
    m_view->setGeometry(geometry);
}

void QuickBubbleWindow::setOpacity(double opacity)
{
    // stop() does not report the fade as finished, so an interrupted fade's callback is dropped
    // here and never runs.
    m_fadeFinished = {};
    m_fade.stop();
    applyOpacity(opacity);
}

void QuickBubbleWindow::showWithoutActivating()
{
    // A newly mapped window goes on top of the stack; a raise would add nothing.
    m_view->show();
}

void QuickBubbleWindow::fadeTo(double target, const FadeCurve &curve, std::function<void()> finished)
{
    m_fadeFinished = {};
    m_fade.stop();
    // Starting from the current opacity lets a new fade continue from wherever an interrupted one
    // left off. With no root, the start equals the target.
    const double from = m_view->rootObject() ? m_view->rootObject()->opacity() : target;
    m_fade.setStartValue(from);
    m_fade.setEndValue(target);
    // Seconds are truncated to milliseconds: 0.2505 gives 250.
    m_fade.setDuration(int(curve.seconds * 1000));
    m_fade.setEasingCurve(curve.easing);
    m_fadeFinished = std::move(finished);
    m_fade.start();
}

void QuickBubbleWindow::close()
{
    m_fadeFinished = {};
    m_fade.stop();
    // A second close(), such as the destructor's after an explicit one, stops here.
    if (!m_view)
        return;
    m_view->hide();
    // The mask was made on the view, so it goes first.
    m_shapeMask.reset();
    // The view goes before the model it binds to.
    m_view.reset();
}

QuickBubbleWindowFactory::QuickBubbleWindowFactory(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

std::unique_ptr<BubbleWindow> QuickBubbleWindowFactory::makeWindow()
{
    auto model = std::make_unique<BubbleViewModel>(*m_dependencies.appState, *m_dependencies.languages,
                                                   *m_dependencies.accessibility, *m_dependencies.clock);
    // An empty check counts as composited, so windows are cut only when it returns false.
    const bool composited =
        !m_dependencies.compositingManagerRunning || m_dependencies.compositingManagerRunning();
    if (!m_engine) {
        m_engine = std::make_shared<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    auto window =
        std::make_unique<QuickBubbleWindow>(m_engine, std::move(model), m_dependencies.prepareWindow, !composited);
    m_lastView = window->view();
    return window;
}

QList<BubbleScreen> QuickBubbleWindowFactory::screens() const
{
    QList<BubbleScreen> result;
    // The primary screen comes first; if there is none, the list holds only the other screens.
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        result.append({primary->geometry(), primary->availableGeometry()});
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            result.append({screen->geometry(), screen->availableGeometry()});
    }
    return result;
}

} // namespace Velmo
