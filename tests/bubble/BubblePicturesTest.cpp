// Renders the bubble in each state into build/pictures/bubble-*.png for a person to look
// at, and fails on any warning of the views.
#include "bubble/BubbleViewModel.h"
#include "bubble/BubbleWindowController.h"
#include "bubble/QuickBubbleWindow.h"
#include "bubble/WaveformBars.h"

#include "bubble/BubbleInputs.h"
#include "support/DrawnContrast.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/Printers.h"
#include "support/QmlWarnings.h"
#include "support/ViewStateRules.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

struct BubblePicturesFixture : ::testing::Test, BubbleInputs {
    ManualClock clock;
    QuickBubbleWindowFactory windows{{&state, languages.get(), &accessibility, &clock, {}}};
    BubbleWindowController controller{state, windows, clock};

    // The view once its grow-in, fade-in and the card's transition have ended.
    QImage settledPicture(bool cardShown)
    {
        QQuickView *view = windows.lastView();
        if (!view || !view->rootObject())
            return {};
        auto *row = view->rootObject()->findChild<QQuickItem *>("capsuleRow");
        auto *card = view->rootObject()->findChild<QQuickItem *>("messageCard");
        const bool settled = waitUntil([&] {
            return view->rootObject()->opacity() == 1 && row && row->opacity() == 1 && card &&
                   card->opacity() == (cardShown ? 1 : 0);
        });
        if (!settled)
            return {};
        return view->grabWindow();
    }
};

// How many pixels tall the bar drawn around `centre` (window coordinates) is: the run of
// pixels in its column where `picture` differs from `withoutBars`.
int drawnBarHeight(const QImage &picture, const QImage &withoutBars, QPointF centre)
{
    const qreal ratio = picture.devicePixelRatio();
    const int x = qRound(centre.x() * ratio);
    const auto differs = [&](int y) {
        return y >= 0 && y < picture.height() && picture.pixel(x, y) != withoutBars.pixel(x, y);
    };
    const int middle = int(centre.y() * ratio);
    int height = 0;
    for (int y = middle; differs(y); --y)
        ++height;
    for (int y = middle + 1; differs(y); ++y)
        ++height;
    return qRound(height / ratio);
}

} // namespace

TEST_F(BubblePicturesFixture, EveryStateRendersWithoutWarnings)
{
    QmlWarnings warnings;
    const QString folder = QStringLiteral(VELMO_PICTURES_DIR);
    QDir().mkpath(folder);

    const QList<float> speech{0.15f, 0.4f, 0.75f, 1.0f, 0.6f, 0.3f, 0.85f, 0.5f, 0.2f, 0.05f};
    const struct {
        const char *name;
        std::function<void()> setUp;
        bool card;
    } states[] = {
        {"connecting",
         [&] {
             state.setCurrentMode(VoiceMode::connecting);
             state.setBubbleRightHint(BubbleSideHint::shiftSwitchLanguage);
         },
         false},
        {"listening",
         [&] {
             state.setCurrentMode(VoiceMode::listening);
             state.setFrequencyBands(speech);
             state.setBubbleLeftHint(BubbleSideHint::escStop);
             state.setBubbleRightHint(BubbleSideHint::shiftSwitchLanguage);
         },
         false},
        {"listening-command",
         [&] {
             state.setInteractionType(InteractionType::command);
             state.setCurrentMode(VoiceMode::listening);
             state.setFrequencyBands(speech);
         },
         false},
        {"processing",
         [&] {
             clock.advanceSeconds(0.7); // the wash part-way through the capsule
             state.setCurrentMode(VoiceMode::processing);
         },
         false},
        {"info",
         [&] {
             state.setInteractionType(InteractionType::command);
             state.setInfoMessage(QStringLiteral("This text already reads well — nothing to change."));
             state.setInfoSuggestions({"Make it more formal", "Translate to English", "Shorten it"});
             state.setCurrentMode(VoiceMode::info);
         },
         true},
        {"error",
         [&] {
             state.setErrorMessage(QStringLiteral("Voice service is unavailable. Please try again."));
             state.setCurrentMode(VoiceMode::error);
         },
         true},
        {"error-paste-failed",
         [&] {
             state.setErrorMessage(QStringLiteral("The text couldn't be pasted. Your next paste gives it: press "
                                                  "Ctrl+Shift+V here, or paste it anywhere else."));
             state.setCurrentMode(VoiceMode::error);
         },
         true},
    };
    for (const auto &s : states) {
        state.setInteractionType(InteractionType::dictation);
        state.setFrequencyBands(QList<float>(10, 0));
        state.clearBubbleHints();
        s.setUp();
        controller.show({960, 500});
        const QImage picture = settledPicture(s.card);
        ASSERT_FALSE(picture.isNull()) << s.name;
        EXPECT_EQ(picture.size(), QSize(540, 220) * picture.devicePixelRatio()) << s.name;
        // Something was drawn at the capsule's centre.
        EXPECT_GT(qAlpha(picture.pixel(picture.width() / 2, picture.height() - 20)), 0) << s.name;
        EXPECT_TRUE(picture.save(folder + "/bubble-" + s.name + ".png")) << s.name;
        expectReadableAsDrawn(*windows.lastView(), QStringLiteral("bubble-") + s.name);
        ViewStateRules::check(*windows.lastView(), QString::fromUtf8(s.name));
        controller.hideImmediately();
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

TEST_F(BubblePicturesFixture, TheProcessingWashStaysInsideTheCapsulesRoundedEnds)
{
    state.setCurrentMode(VoiceMode::processing);
    controller.show({960, 500});
    ASSERT_FALSE(settledPicture(false).isNull());
    QQuickView *view = windows.lastView();
    auto *row = view->rootObject()->findChild<QQuickItem *>("capsuleRow");
    ASSERT_TRUE(row);
    // The capsule, 216 x 40, between the two 140-wide hint places.
    const QRectF capsule = row->mapRectToScene(QRectF(154, 0, 216, 40));
    const QPointF corners[] = {capsule.topLeft() + QPointF(2, 2), capsule.topRight() + QPointF(-3, 2),
                               capsule.bottomLeft() + QPointF(2, -3), capsule.bottomRight() + QPointF(-3, -3)};
    // Through one sweep of the band, from the left end to the right end.
    for (int frame = 0; frame < 12; ++frame) {
        clock.advanceSeconds(0.16);
        const QImage picture = view->grabWindow();
        const qreal ratio = picture.devicePixelRatio();
        // What lies behind the capsule, just above it.
        const QRgb background = picture.pixel((QPointF(capsule.center().x(), capsule.top() - 6) * ratio).toPoint());
        EXPECT_NE(picture.pixel((capsule.center() * ratio).toPoint()), background) << "frame " << frame;
        for (const QPointF &corner : corners)
            EXPECT_EQ(picture.pixel((corner * ratio).toPoint()), background)
                << "frame " << frame << " at " << corner.x() << "," << corner.y();
    }
}

TEST_F(BubblePicturesFixture, ACardOrHintThatGoesAwayKeepsItsTextWhileItFades)
{
    const QString message = QStringLiteral("Voice service is unavailable. Please try again.");
    state.setBubbleLeftHint(BubbleSideHint::escStop);
    state.setCurrentMode(VoiceMode::listening);
    controller.show({960, 500});
    ASSERT_FALSE(settledPicture(false).isNull());
    QQuickItem *root = windows.lastView()->rootObject();
    auto *hint = root->findChild<QQuickItem *>("leftHint");
    ASSERT_TRUE(hint);
    const QString hintKey = hint->property("keyName").toString();
    ASSERT_FALSE(hintKey.isEmpty());

    // The hint goes: it fades with its key still written.
    state.clearBubbleHints();
    settle();
    EXPECT_GT(hint->opacity(), 0);
    EXPECT_EQ(hint->property("keyName").toString(), hintKey);
    ASSERT_TRUE(waitUntil([&] { return hint->opacity() == 0; }));

    state.setErrorMessage(message);
    state.setCurrentMode(VoiceMode::error);
    auto *card = root->findChild<QQuickItem *>("messageCard");
    auto *text = root->findChild<QQuickItem *>("messageText");
    ASSERT_TRUE(card && text);
    ASSERT_TRUE(waitUntil([&] { return card->opacity() == 1; }));

    // The card goes with the error: it fades with the message still written.
    state.setErrorMessage({});
    state.setCurrentMode(VoiceMode::listening);
    settle();
    EXPECT_GT(card->opacity(), 0);
    EXPECT_EQ(text->property("text").toString(), message);
}

// The longest messages a session shows, the way out they name last, are shown whole: the
// paste that failed names a key and "anywhere else", and neither may be cut off.
TEST_F(BubblePicturesFixture, ALongMessageIsShownWholeInItsCard)
{
    const QString message = QStringLiteral("The text couldn't be pasted. Your next paste gives it: press %1 here, or "
                                           "paste it anywhere else.");
    state.setCurrentMode(VoiceMode::listening);
    controller.show({960, 500});
    ASSERT_FALSE(settledPicture(false).isNull());
    QQuickItem *root = windows.lastView()->rootObject();
    auto *card = root->findChild<QQuickItem *>("messageCard");
    auto *text = root->findChild<QQuickItem *>("messageText");
    ASSERT_TRUE(card && text);
    for (const char *key : {"Ctrl+V", "Ctrl+Shift+V", "Shift+Insert"}) {
        SCOPED_TRACE(key);
        state.setErrorMessage(message.arg(QLatin1String(key)));
        state.setCurrentMode(VoiceMode::error);
        ASSERT_TRUE(waitUntil([&] { return card->opacity() == 1; }));
        EXPECT_FALSE(text->property("truncated").toBool());
        EXPECT_GE(card->mapRectToScene(card->boundingRect()).top(), 0) << "the card fits the bubble's window";
        state.setErrorMessage({});
        state.setCurrentMode(VoiceMode::listening);
        ASSERT_TRUE(waitUntil([&] { return card->opacity() == 0; }));
    }
}

// Each new set of bands redraws the bars at the heights the model gives, centred on the
// waveform's middle line, on the next frame.
TEST_F(BubblePicturesFixture, TheWaveformDrawsEachBarAtTheHeightTheModelGives)
{
    state.setCurrentMode(VoiceMode::listening);
    state.setFrequencyBands({0.15f, 0.4f, 0.75f, 1.0f, 0.6f, 0.3f, 0.85f, 0.5f, 0.2f, 0.05f});
    controller.show({960, 500});
    ASSERT_FALSE(settledPicture(false).isNull());
    QQuickView *view = windows.lastView();
    auto *bars = view->rootObject()->findChild<WaveformBars *>();
    auto *model = view->rootObject()->property("viewModel").value<BubbleViewModel *>();
    ASSERT_TRUE(bars && model);

    const auto expectDrawnAsTheModelSays = [&](const char *when) {
        ASSERT_TRUE(waitUntil([&] { return bars->heights() == model->barHeights(); })) << when;
        const QImage picture = view->grabWindow();
        bars->setVisible(false);
        const QImage withoutBars = view->grabWindow();
        bars->setVisible(true);
        const QList<qreal> heights = model->barHeights();
        ASSERT_EQ(heights.size(), WaveformBars::barCount) << when;
        for (int i = 0; i < WaveformBars::barCount; ++i) {
            const QRectF bar = bars->mapRectToScene(WaveformBars::barRect(i, heights[i], bars->size()));
            // Rows the bar's smoothed ends only partly cover count too.
            const int drawn = drawnBarHeight(picture, withoutBars, bar.center());
            EXPECT_GE(drawn, std::floor(heights[i])) << when << ": bar " << i;
            EXPECT_LE(drawn, std::ceil(heights[i]) + 1) << when << ": bar " << i;
        }
    };
    expectDrawnAsTheModelSays("first bands");
    const QList<qreal> first = model->barHeights();

    state.setFrequencyBands({1.0f, 0.05f, 0.9f, 0.1f, 0.8f, 0.2f, 0.7f, 0.3f, 0.6f, 0.4f});
    ASSERT_NE(model->barHeights(), first);
    expectDrawnAsTheModelSays("new bands");
}

// A session's bubble is made with the engine the first one started, so no session waits
// for an engine to start or to be torn down.
TEST_F(BubblePicturesFixture, EveryBubbleWindowIsMadeWithTheSameEngine)
{
    QmlWarnings warnings;
    state.setCurrentMode(VoiceMode::listening);
    controller.show({960, 500});
    ASSERT_FALSE(settledPicture(false).isNull());
    QPointer<QQmlEngine> engine = windows.lastView()->engine();
    controller.hideImmediately();
    ASSERT_FALSE(controller.hasWindow());

    controller.show({960, 500});
    ASSERT_FALSE(settledPicture(false).isNull());
    EXPECT_EQ(windows.lastView()->engine(), engine.data());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

TEST_F(BubblePicturesFixture, HidingFadesTheWindowOutAndItsEndClosesIt)
{
    controller.show({960, 500});
    QPointer<QQuickView> view = windows.lastView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return view->rootObject()->opacity() == 1; }));
    controller.hide();
    // The virtual clock stands still, so the fallback cannot fire: the fade's own end closes it.
    ASSERT_TRUE(waitUntil([&] { return !view; }));
    EXPECT_FALSE(controller.hasWindow());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// The capsule's edge turns from white at its left end to the accent at its right end, and
// a card's tint lies along its left side, fading towards the right: the gradients run from
// the top-left corner to the bottom-right one (nearly left to right on shapes this wide).
TEST_F(BubblePicturesFixture, EdgesAndTintsRunFromTheLeftToTheRight)
{
    const auto saturation = [](QRgb pixel) { return QColor(pixel).hsvSaturationF(); };
    const auto lightness = [](QRgb pixel) { return QColor(pixel).lightnessF(); };
    const struct {
        const char *name;
        InteractionType type;
        VoiceMode mode;
        bool card;
        // Window coordinates of the two ends compared: on the capsule's edge, its left and
        // right end at mid-height; inside the card, its left and right padding.
        QPoint left;
        QPoint right;
    } cases[] = {
        {"dictation capsule", InteractionType::dictation, VoiceMode::listening, false, {162, 200}, {377, 200}},
        {"command capsule", InteractionType::command, VoiceMode::listening, false, {162, 200}, {377, 200}},
        {"error card", InteractionType::dictation, VoiceMode::error, true, {135, 160}, {405, 160}},
    };
    for (const auto &c : cases) {
        state.setInteractionType(c.type);
        state.setErrorMessage(QStringLiteral("Voice service is unavailable."));
        state.setCurrentMode(c.mode);
        controller.show({960, 500});
        const QImage picture = settledPicture(c.card);
        ASSERT_FALSE(picture.isNull()) << c.name;
        const qreal ratio = picture.devicePixelRatio();
        const QRgb left = picture.pixel((QPointF(c.left) * ratio).toPoint());
        const QRgb right = picture.pixel((QPointF(c.right) * ratio).toPoint());
        if (c.card) {
            EXPECT_GT(saturation(left), saturation(right) + 0.1) << c.name;
        } else {
            // White at the left: paler and lighter than the accent at the right.
            EXPECT_LT(saturation(left) + 0.1, saturation(right)) << c.name;
            EXPECT_GT(lightness(left), lightness(right)) << c.name;
        }
        controller.hideImmediately();
    }
}

// A screen reader hears what the bubble does: the window is named, its state reads as a
// status, and a message is announced as an alert that carries its text as it shows. The
// waveform's frames, which come many times a second, send a reader nothing.
TEST_F(BubblePicturesFixture, AReaderHearsTheStateAndTheMessageButNotTheWaveform)
{
    state.setCurrentMode(VoiceMode::listening);
    controller.show({960, 500});
    ASSERT_FALSE(settledPicture(false).isNull());
    QQuickView *view = windows.lastView();
    ViewStateRules::AccessibilityEvents heard(*view);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->text(QAccessible::Name).isEmpty());

    const auto shown = [&](QAccessible::Role role) {
        QStringList names;
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *object) {
            if (!object || object->state().invisible)
                return;
            if (object->role() == role)
                names << object->text(QAccessible::Name);
            for (int i = 0; i < object->childCount(); ++i)
                walk(object->child(i));
        };
        walk(window);
        return names;
    };
    const std::pair<VoiceMode, const char *> states[] = {
        {VoiceMode::connecting, "Connecting…"},
        {VoiceMode::listening, "Listening…"},
        {VoiceMode::processing, "Processing…"},
    };
    for (const auto &[mode, status] : states) {
        state.setCurrentMode(mode);
        settle();
        EXPECT_EQ(shown(QAccessible::StatusBar).join('|').toStdString(), status);
    }

    state.setCurrentMode(VoiceMode::listening);
    settle();
    heard.clear();
    for (int frame = 0; frame < 10; ++frame) {
        state.setFrequencyBands(QList<float>(10, 0.1f * float(frame)));
        clock.advanceSeconds(1.0 / 30);
        settle();
    }
    EXPECT_TRUE(heard.events().isEmpty()) << heard.events().join('\n').toStdString();

    const QString message = QStringLiteral("Voice service is unavailable. Please try again.");
    state.setErrorMessage(message);
    state.setCurrentMode(VoiceMode::error);
    ASSERT_FALSE(settledPicture(true).isNull());
    // Told with the state's own word ("Error"), which its status tells.
    EXPECT_TRUE(shown(QAccessible::Notification).contains(message)) << shown(QAccessible::Notification).join('|').toStdString();
    EXPECT_TRUE(heard.events().contains(QString("show 0x%1 '%2'").arg(int(QAccessible::Notification), 0, 16).arg(message)))
        << heard.events().join('\n').toStdString();
    EXPECT_TRUE(heard.emptyAlerts().isEmpty()) << heard.emptyAlerts().join('\n').toStdString();
}
