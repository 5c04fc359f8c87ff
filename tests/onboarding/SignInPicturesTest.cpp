// Renders the sign-in view in each of its states and the account popover signed in and
// out into build/pictures/signin-*.png and account-*.png for a person to look at; fails on
// any QML warning.
#include "onboarding/SignInViewModel.h"
#include "ui/Palette.h"
#include "ui/TextContrast.h"
#include "ui/kit/Kit.h"

#include "onboarding/SignInFixture.h"
#include "onboarding/OnboardingQmlPlugins.h"
#include "support/DarkPictures.h"
#include "support/DrawnContrast.h"
#include "support/QmlWarnings.h"
#include "support/ViewContentRules.h"
#include "support/ViewKeyRules.h"
#include "support/ViewStateRules.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

class SignInPicturesTest : public SignInFixture {
public:
    SignInPicturesTest()
    {
        QDir().mkpath(folder);
        Kit::of(engine);
    }

    // The sign-in view over `auth`, shown; its view model drives the states.
    std::unique_ptr<QQuickView> showSignIn(QSize size = {580, 640})
    {
        auto view = std::make_unique<QQuickView>(&engine, nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setInitialProperties({{"signInService", QVariant::fromValue<QObject *>(auth.get())}});
        view->setSource(QUrl("qrc:/qt/qml/Velmo/Onboarding/SignInView.qml"));
        view->resize(size);
        view->show();
        settle();
        return view;
    }

    static SignInViewModel &modelOf(QQuickView &view)
    {
        return *qvariant_cast<SignInViewModel *>(view.rootObject()->property("viewModel"));
    }

    // `fitsSmallScreens`: the view is the sign-in window's, checked at the sizes it takes there.
    void save(QQuickView &view, const QString &name, bool fitsSmallScreens = true)
    {
        settle();
        const QImage picture = view.grabWindow();
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_TRUE(picture.save(folder + "/" + name + ".png")) << name.toStdString();
        expectReadableAsDrawn(view, name);
        const QImage dark = grabDark(view, [&] { expectReadableAsDrawn(view, name + "-dark"); });
        ASSERT_FALSE(dark.isNull()) << name.toStdString();
        EXPECT_TRUE(dark.save(folder + "/" + name + "-dark.png")) << name.toStdString();
        ViewStateRules::check(view, name);
        if (fitsSmallScreens)
            ViewStateRules::checkContentFits(view, name, ViewStateRules::onSmallScreens(QSize(580, 640)));
    }

    // The progress indicator named `name` as drawn: a ring the size of a small indicator
    // (16 across), in the accent's hue.
    static void expectASmallAccentRing(QQuickView &view, const char *name)
    {
        auto *indicator = view.rootObject()->findChild<QQuickItem *>(name);
        ASSERT_TRUE(indicator) << name;
        const QImage with = view.grabWindow().convertToFormat(QImage::Format_ARGB32);
        indicator->setOpacity(0);
        const QImage without = view.grabWindow().convertToFormat(QImage::Format_ARGB32);
        indicator->setOpacity(1);
        QRect drawn;
        QColor strongest;
        double most = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) == without.pixel(x, y))
                    continue;
                drawn |= QRect(x, y, 1, 1);
                const double ratio = TextContrast::ratio(QColor(with.pixel(x, y)), QColor(without.pixel(x, y)));
                if (ratio > most)
                    std::tie(most, strongest) = std::pair(ratio, QColor(with.pixel(x, y)));
            }
        const qreal scale = with.devicePixelRatio();
        // Its edge, turned part-way, may reach a pixel further out.
        EXPECT_NEAR(drawn.width() / scale, 16, 2) << name;
        EXPECT_NEAR(drawn.height() / scale, 16, 2) << name;
        EXPECT_NEAR(strongest.hslHueF(), Palette::accent().hslHueF(), 0.03) << strongest.name().toStdString();
        EXPECT_GE(strongest.hslSaturationF(), 0.3) << "not grey: " << strongest.name().toStdString();
    }

    const QString folder = QStringLiteral(VELMO_PICTURES_DIR);
    QQmlEngine engine;
    QmlWarnings warnings;
};

TEST_F(SignInPicturesTest, EveryStateOfTheSignInViewRendersWithoutWarnings)
{
    makeAuth();
    auto view = showSignIn();
    ASSERT_TRUE(view->rootObject());
    SignInViewModel &model = modelOf(*view);
    save(*view, "signin-methods");

    model.signInWithGoogle();
    waitForBrowser(0);
    save(*view, "signin-waiting");
    expectASmallAccentRing(*view, "browserWaitIndicator");
    model.chooseAnotherMethod();

    model.openEmailForm();
    save(*view, "signin-email-empty");
    model.setEmail("alice@example.com");
    model.sendMagicLink();
    ASSERT_TRUE(waitUntil([&] { return model.magicLinkSent(); }));
    save(*view, "signin-email-sent");

    authService.http().script("POST", "/auth/v1/otp",
                              {HttpResponse::json(429, R"({"error_code":"over_email_send_rate_limit","msg":"Email rate limit exceeded"})")});
    model.sendMagicLink();
    ASSERT_TRUE(waitUntil([&] { return !model.errorMessage().isEmpty(); }));
    save(*view, "signin-email-error");
    view.reset();

    // Without a configured sign-in service the attempt ends at once with the error line.
    makeAuth(false);
    auto unconfigured = showSignIn();
    SignInViewModel &failing = modelOf(*unconfigured);
    failing.signInWithApple();
    ASSERT_TRUE(waitUntil([&] { return !failing.errorMessage().isEmpty(); }));
    save(*unconfigured, "signin-not-configured");
    unconfigured.reset();

    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

// Each area of the view opens with the keyboard on its first control, so a keyboard user
// goes on from where the last key left them: a method, the waiting card's close button, the
// e-mail field; and the keyboard passes no unnamed stop on the way.
TEST_F(SignInPicturesTest, EachAreaOpensWithTheKeyboardOnItsFirstControl)
{
    makeAuth();
    auto view = showSignIn();
    auto focused = [&] { return view->activeFocusItem() ? view->activeFocusItem()->objectName() : QString(); };
    auto expectFocusOn = [&](const QString &name, const char *when) {
        EXPECT_TRUE(waitUntil([&] { return focused() == name; }, 5000)) << when << ": " << focused().toStdString();
    };
    auto press = [&](Qt::Key key) {
        QTest::keyClick(view.get(), key);
        settle();
    };

    expectFocusOn("googleButton", "shown");
    // On the way from one area to the next the keyboard stops on named controls only, never
    // on the view around them, which a reader hears as an unnamed panel.
    ViewStateRules::FocusStops stops(*view);
    press(Qt::Key_Return);
    waitForBrowser(0);
    expectFocusOn("chooseAnotherMethod", "waiting for the browser");
    press(Qt::Key_Space);
    expectFocusOn("googleButton", "back at the methods");
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "emailButton");
    press(Qt::Key_Return);
    expectFocusOn("emailField", "the e-mail form");
    press(Qt::Key_Backtab);
    ASSERT_EQ(focused(), "backButton");
    press(Qt::Key_Space);
    expectFocusOn("googleButton", "back from the form");
    const QStringList strayStops = stops.faultsOutside({view->rootObject()}, "between the sign-in areas");
    EXPECT_TRUE(strayStops.isEmpty()) << strayStops.join('\n').toStdString();
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

TEST_F(SignInPicturesTest, TheAccountPopoverSignedOutAndSignedIn)
{
    authService.setProfile({{"id", aliceId}, {"display_name", "élise Dupont-Marchetti de la Fontaine"}});
    makeAuth();
    const QUrl host = QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath("pictures/AccountPopoverHost.qml"));
    for (const bool signedIn : {false, true}) {
        if (signedIn)
            restoreAlicesSession();
        QQuickView view(&engine, nullptr);
        view.setInitialProperties({{"authManager", QVariant::fromValue<QObject *>(auth.get())}});
        view.setSource(host);
        ASSERT_TRUE(view.rootObject());
        view.show();
        settle();
        auto *popover = view.rootObject()->findChild<QObject *>("popover");
        ASSERT_TRUE(popover);
        QMetaObject::invokeMethod(popover, "open");
        settle();
        EXPECT_TRUE(popover->property("visible").toBool());
        save(view, signedIn ? "account-signed-in" : "account-signed-out", false);
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

QQuickItem *ringOf(QQuickItem *control)
{
    return control ? control->findChild<QQuickItem *>("focusRing") : nullptr;
}

// The control with the keyboard shows its ring from the start, also when the desktop
// activates the window only after the view placed the focus, as an X11 window manager
// does; the empty e-mail field shows its ring, its caret and a hint that reads.
TEST_F(SignInPicturesTest, TheControlWithTheKeyboardIsRingedFromTheStart)
{
    makeAuth();
    QQuickWindow elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    elsewhere.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return elsewhere.isActive(); }));

    auto view = showSignIn();
    ASSERT_TRUE(waitUntil([&] { return view->activeFocusItem() && view->activeFocusItem()->objectName() == "googleButton"; }));
    view->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return view->isActive(); }));
    settle();
    QQuickItem *google = view->activeFocusItem();
    ASSERT_TRUE(google && ringOf(google));
    EXPECT_TRUE(ringOf(google)->isVisible()) << "no ring on " << google->objectName().toStdString();

    QTest::keyClick(view.get(), Qt::Key_Tab);
    QTest::keyClick(view.get(), Qt::Key_Tab);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view->activeFocusItem() && view->activeFocusItem()->objectName() == "emailField"; }));
    QQuickItem *field = view->activeFocusItem();
    EXPECT_TRUE(ringOf(field) && ringOf(field)->isVisible());
    EXPECT_TRUE(field->property("cursorVisible").toBool());
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    save(*view, "signin-email-focused");

    // The hint against the field's fill over the window, light and dark.
    for (const bool dark : {false, true}) {
        const QPalette light = QGuiApplication::palette();
        if (dark)
            QGuiApplication::setPalette(darkDesktopPalette(light));
        settle();
        const QColor hint = field->property("placeholderTextColor").value<QColor>();
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        const QColor fill = TextContrast::composite(Palette::withOpacity(Palette::primaryInk(), 0.04), window);
        EXPECT_GE(TextContrast::ratio(hint, fill), 4.5) << (dark ? "dark" : "light");
        QGuiApplication::setPalette(light);
        settle();
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

} // namespace
