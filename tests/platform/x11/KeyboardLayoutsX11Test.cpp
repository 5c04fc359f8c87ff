// The user's paste keys are known as toolkits know them, whatever keyboard layouts the user
// has: with a Russian layout first ("ru,us"), the key that types "м" is Ctrl+V with Ctrl, as
// in GTK and Qt; in Dvorak, V is another key. Set before the clipboard starts, or changed
// (setxkbmap) while it runs. So are the keys that open a context menu (the Menu key,
// Shift+F10), wherever the layout puts them. The keys are pressed by their keycodes, as a
// keyboard does.
#include "platform/linux/QtClipboard.h"
#include "platform/linux/QtXcbConnection.h"
#include "platform/linux/X11UserActions.h"
#include "support/EventLoop.h"
#include "support/RequiredService.h"
#include "support/x11/X11TestClient.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using Action = Clipboard::UserAction;

bool setxkbmap(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("setxkbmap"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The layouts the display had, back once the test is done.
class LayoutsRestored {
public:
    LayoutsRestored()
    {
        QProcess query;
        query.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
        query.waitForFinished(10000);
        for (const QString &line : QString::fromLatin1(query.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QString name = line.section(QLatin1Char(':'), 0, 0).trimmed();
            const QString value = line.section(QLatin1Char(':'), 1).trimmed();
            if (name == QLatin1String("layout") || name == QLatin1String("variant"))
                m_arguments << QLatin1Char('-') + name << value;
            else if (name == QLatin1String("options"))
                m_options = value;
        }
        // An empty option clears those set, then the display's own are set again.
        m_arguments << QStringLiteral("-option") << QString();
        if (!m_options.isEmpty())
            m_arguments << QStringLiteral("-option") << m_options;
        if (!m_arguments.contains(QStringLiteral("-layout")))
            m_arguments = {QStringLiteral("-layout"), QStringLiteral("us")};
        if (!m_arguments.contains(QStringLiteral("-variant")))
            m_arguments << QStringLiteral("-variant") << QString();
    }
    ~LayoutsRestored() { setxkbmap(m_arguments); }

private:
    QStringList m_arguments;
    QString m_options;
};

// A window on Qt's connection that counts the marks sent to it: one sent after keys comes
// back behind their raw events, which every listener on that connection has heard by then.
class Marks final : public QAbstractNativeEventFilter {
public:
    Marks()
        : m_connection(qtXcbConnection())
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        xcb_flush(m_connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Marks() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
    }
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE
            || reinterpret_cast<const xcb_client_message_event_t *>(event)->window != window)
            return false;
        ++seen;
        return true;
    }

    xcb_window_t window = XCB_NONE;
    int seen = 0;

private:
    xcb_connection_t *m_connection;
};

// A keyboard: presses keys by keycode over a connection of its own.
class Keyboard {
public:
    Keyboard()
        : m_connection(xcb_connect(nullptr, nullptr), &xcb_disconnect)
    {
    }
    // The key that gives `keysym` in the first layout now.
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym)
    {
        const std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
            xcb_key_symbols_alloc(m_connection.get()), &xcb_key_symbols_free);
        for (int keycode = 8; keycode < 256; ++keycode) {
            if (xcb_key_symbols_get_keysym(symbols.get(), xcb_keycode_t(keycode), 0) == keysym)
                return xcb_keycode_t(keycode);
        }
        return 0;
    }
    // Presses `keycode` with Ctrl held, and waits until Qt's connection has had its events.
    bool controlAnd(xcb_keycode_t keycode) { return press(keycode, {keycodeOf(0xffe3)}); } // Control_L
    // Presses `keycode` with the keys `held` down, and waits likewise.
    bool press(xcb_keycode_t keycode, const std::vector<xcb_keycode_t> &held)
    {
        for (const xcb_keycode_t code : held)
            xcb_test_fake_input(m_connection.get(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
            xcb_test_fake_input(m_connection.get(), type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto code = held.rbegin(); code != held.rend(); ++code)
            xcb_test_fake_input(m_connection.get(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_client_message_event_t mark{};
        mark.response_type = XCB_CLIENT_MESSAGE;
        mark.format = 32;
        mark.window = m_marks.window;
        mark.type = XCB_ATOM_STRING;
        xcb_send_event(m_connection.get(), 0, m_marks.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&mark));
        xcb_flush(m_connection.get());
        const int expected = ++m_marksSent;
        return waitUntil([&] { return m_marks.seen >= expected; });
    }

private:
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
    Marks m_marks;
    int m_marksSent = 0;
};

constexpr xcb_keysym_t keysymV = 0x76;
constexpr xcb_keysym_t keysymK = 0x6b;

// The clipboard offers a paste to a focused window and tells what the user did.
class Offer {
public:
    Offer()
    {
        clipboard.setUserActedHandler([this](Action action) { heard.push_back(action); });
        focused.focus();
        settle();
        clipboard.offerToFocusedProgram(QStringLiteral("dictation"), ClipboardContents::plainText(QStringLiteral("USERCLIP")));
    }
    ~Offer() { clipboard.setUserActedHandler({}); }

    // Whether Ctrl with the key `keycode` is heard as a paste: the watch's own thread tells
    // a paste at once, within a second however busy the machine.
    bool heardAsAPaste(Keyboard &keyboard, xcb_keycode_t keycode)
    {
        const std::size_t before = heard.size();
        EXPECT_TRUE(keyboard.controlAnd(keycode));
        return waitUntil([&] { return heard.size() > before; }, 1000);
    }

    QtClipboard clipboard;
    X11TestClient focused;
    std::vector<Action> heard;
};

} // namespace

TEST(KeyboardLayouts, CtrlVIsThePasteKeyInEveryLayoutTheUserHas)
{
    VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("setxkbmap")));
    const LayoutsRestored restored;
    Keyboard keyboard;
    ASSERT_TRUE(setxkbmap({QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"), QString()}));
    const xcb_keycode_t qwertyV = keyboard.keycodeOf(keysymV);
    const xcb_keycode_t qwertyK = keyboard.keycodeOf(keysymK);
    ASSERT_NE(qwertyV, 0);

    {
        SCOPED_TRACE("ru,us before the start");
        ASSERT_TRUE(setxkbmap({QStringLiteral("-layout"), QStringLiteral("ru,us")}));
        Offer offer;
        EXPECT_TRUE(offer.heardAsAPaste(keyboard, qwertyV)) << "the key of м";
        EXPECT_FALSE(offer.heardAsAPaste(keyboard, qwertyK)) << "the key of л";
    }

    SCOPED_TRACE("changed while running");
    ASSERT_TRUE(setxkbmap({QStringLiteral("-layout"), QStringLiteral("us")}));
    Offer offer;
    ASSERT_TRUE(offer.heardAsAPaste(keyboard, qwertyV));
    ASSERT_TRUE(setxkbmap({QStringLiteral("-layout"), QStringLiteral("ru,us")}));
    settle();
    EXPECT_TRUE(offer.heardAsAPaste(keyboard, qwertyV)) << "ru,us";
    // Dvorak has V where QWERTY has the full stop, and K where it has V.
    ASSERT_TRUE(setxkbmap({QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"),
                           QStringLiteral("dvorak")}));
    settle();
    const xcb_keycode_t dvorakV = keyboard.keycodeOf(keysymV);
    ASSERT_NE(dvorakV, qwertyV);
    EXPECT_FALSE(offer.heardAsAPaste(keyboard, qwertyV)) << "Dvorak's K";
    EXPECT_TRUE(offer.heardAsAPaste(keyboard, dvorakV)) << "Dvorak's V";
}

TEST(KeyboardLayouts, TheContextMenuKeysInEveryLayoutTheUserHas)
{
    VELMO_REQUIRE_NONE_MISSING(missingX11Desktop());
    VELMO_REQUIRE_NONE_MISSING(missingProgram(QStringLiteral("setxkbmap")));
    const LayoutsRestored restored;
    Keyboard keyboard;
    const QStringList us = {QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"), QString(),
                            QStringLiteral("-option"), QString()};
    ASSERT_TRUE(setxkbmap(us));
    const xcb_keycode_t menu = keyboard.keycodeOf(0xff67);
    const xcb_keycode_t capsLock = keyboard.keycodeOf(0xffe5);
    const xcb_keycode_t f10 = keyboard.keycodeOf(0xffc7);
    const xcb_keycode_t shift = keyboard.keycodeOf(0xffe1);
    const xcb_keycode_t control = keyboard.keycodeOf(0xffe3);
    ASSERT_TRUE(menu != 0 && capsLock != 0 && f10 != 0 && shift != 0 && control != 0);

    // Heard from before the first layout change on.
    X11UserActions actions;
    X11TestClient focused;
    focused.focus();
    settle();
    actions.watch(focused.window(), [](X11UserActions::Action) {});
    std::vector<X11UserActions::Press> presses;
    actions.setPressObserver([&](const X11UserActions::Press &press) { presses.push_back(press); });

    struct Case {
        const char *name;
        QStringList layout;
        xcb_keycode_t key;
        std::vector<xcb_keycode_t> held;
        bool opensAMenu;
    };
    const QStringList ruUs = {QStringLiteral("-layout"), QStringLiteral("ru,us")};
    const QStringList menuIsCompose = us + QStringList{QStringLiteral("-option"), QStringLiteral("compose:menu")};
    const QStringList capsIsMenu = us + QStringList{QStringLiteral("-option"), QStringLiteral("caps:menu")};
    const Case cases[] = {
        {"Menu", us, menu, {}, true},
        {"Ctrl+Menu, which Qt takes too", us, menu, {control}, true},
        {"Shift+F10", us, f10, {shift}, true},
        {"F10 alone", us, f10, {}, false},
        {"Ctrl+Shift+F10", us, f10, {control, shift}, false},
        {"ru,us: Menu", ruUs, menu, {}, true},
        {"ru,us: Shift+F10", ruUs, f10, {shift}, true},
        {"the Menu key made Compose", menuIsCompose, menu, {}, false},
        {"Caps Lock made a Menu key", capsIsMenu, capsLock, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setxkbmap(c.layout));
        settle();
        presses.clear();
        ASSERT_TRUE(keyboard.press(c.key, c.held));
        actions.catchUp();
        // A run of presses that open no menu is told by its first, maybe a case's before.
        EXPECT_EQ(!presses.empty() && presses.back().opensAMenu, c.opensAMenu);
        for (std::size_t i = 0; i + 1 < presses.size(); ++i)
            EXPECT_FALSE(presses[i].opensAMenu) << "a modifier held";
    }
    actions.setPressObserver({});
    actions.stop();
}
