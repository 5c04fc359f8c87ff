// The desktop's accessibility settings through a stand-in for the desktop portal on the
// run's private session bus.
#include "platform/linux/DesktopAccessibilityPreferences.h"

#include "support/EventLoop.h"
#include "support/RequiredService.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Velmo;
using Velmo::Testing::waitUntil;

namespace {

// The well-known name a client finds the portal under; publish reports false if this connection
// cannot take it.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Answers Read for the keys it holds, with the portal's variant inside a variant, and an
// error for the others; announces changes as the portal does. On a connection of its own,
// as a separate program would be.
class FakeSettingsPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QMap<QString, QVariant> values; // "namespace/key" -> value

    // A named connection of its own, so the portal's replies and signals come from a sender other
    // than the test's default session connection; the destructor drops it by that same name.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));

    bool publish()
    {
        // The object is registered before the name, so by the time the name appears a Read at the
        // path already has an object to answer it; publish is true only if both steps succeed.
        return bus.registerObject(portalPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
               bus.registerService(portalService);
    }
    // Undoes publish in reverse order and closes the named connection, so a later test can publish
    // under the same name again.
    ~FakeSettingsPortal() override
    {
        bus.unregisterService(portalService);
        bus.unregisterObject(portalPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    // The value is stored before the signal goes out, so a Read made in answer to the signal
    // already sees it; the key joins the two parts with a slash, as
    // "org.gnome.desktop.interface/enable-animations".
    void change(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        values[nameSpace + '/' + key] = value;
        auto signal = QDBusMessage::createSignal(portalPath, "org.freedesktop.portal.Settings", "SettingChanged");
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        bus.send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        const auto it = values.constFind(nameSpace + '/' + key);
        if (it == values.constEnd()) {
            // The error reply from QDBusContext replaces the normal reply, so the empty value
            // returned next is never sent.
            sendErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found");
            return {};
        }
        // The outer variant is the reply's own; the inner one is the nested variant the portal
        // sends, which the reader must unwrap as well.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*it)));
    }
};

struct DesktopAccessibilityFixture : ::testing::Test {
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            VELMO_SKIP_OR_FAIL_WITHOUT_SERVICE("a D-Bus session bus");
    }
};

} // namespace

TEST_F(DesktopAccessibilityFixture, ReadsTheDesktopsSettingsAndFollowsTheirChanges)
{
    FakeSettingsPortal portal;
    // Animations off is expected to show as reduceMotion, and GNOME's high-contrast as
    // increasedContrast.
    portal.values = {{"org.gnome.desktop.interface/enable-animations", false},
                     {"org.gnome.desktop.a11y.interface/high-contrast", true}};
    ASSERT_TRUE(portal.publish());

    DesktopAccessibilityPreferences preferences;
    ASSERT_TRUE(waitUntil([&] { return preferences.settings().increasedContrast; }));
    ASSERT_TRUE(waitUntil([&] { return preferences.settings().reduceMotion; }));
    EXPECT_FALSE(preferences.settings().reduceTransparency);

    QSignalSpy changed(&preferences, &AccessibilityPreferences::settingsChanged);
    portal.change("org.gnome.desktop.interface", "enable-animations", true);
    ASSERT_TRUE(waitUntil([&] { return !preferences.settings().reduceMotion; }));
    // One SettingChanged signal gives exactly one settingsChanged.
    EXPECT_EQ(changed.count(), 1);

    // The portal's own contrast preference counts as well as GNOME's.
    portal.change("org.gnome.desktop.a11y.interface", "high-contrast", false);
    ASSERT_TRUE(waitUntil([&] { return !preferences.settings().increasedContrast; }));
    // With GNOME's high-contrast now false, a contrast of 1 alone turns increasedContrast back on,
    // and 0 turns it off again.
    portal.change("org.freedesktop.appearance", "contrast", 1u);
    ASSERT_TRUE(waitUntil([&] { return preferences.settings().increasedContrast; }));
    portal.change("org.freedesktop.appearance", "contrast", 0u);
    ASSERT_TRUE(waitUntil([&] { return !preferences.settings().increasedContrast; }));
}

#include "DesktopAccessibilityPreferencesTest.moc"
