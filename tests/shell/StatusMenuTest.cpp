// The tray menu: the status line per voice state, the input item's title and the input
// submenu, worked out from the microphones and the choice; then the menu itself.
#include "shell/StatusMenuModel.h"
#include "shell/TrayMenu.h"
#include "shell/UpdaterManager.h"
#include "ui/kit/KitFonts.h"

#include "core/AppState.h"
#include "core/PreferenceStore.h"
#include "platform/ApplicationActivation.h"
#include "platform/InMemoryLoginItem.h"
#include "support/DarkPictures.h"
#include "support/DrawnContrast.h"
#include "support/EventLoop.h"
#include "support/Printers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using Kind = InputMenuEntry::Kind;

// The catalog is shared with the AudioInputManager, and its changes reach the model only after
// refreshDevices. The state, login item and activation are what a TrayMenu needs. An
// UnavailableUpdater leaves "Check for Updates…" turned off.
struct StatusMenuTest : ::testing::Test {
    std::shared_ptr<InMemoryAudioInputCatalog> catalog = std::make_shared<InMemoryAudioInputCatalog>();
    AudioInputManager inputs{catalog};
    StatusMenuModel model{inputs};
    const AudioInputDescription micA{"usb-a", "Mic A"};
    const AudioInputDescription micB{"usb-b", "Mic B"};
    // What a tray is made with.
    InMemoryPreferenceStore store;
    InMemoryLoginItem loginItem;
    RecordedApplicationActivation activation;
    AppState state{store, loginItem, activation};
    UpdaterManager updater{std::make_unique<UnavailableUpdater>()};

    // This replaces the device list but sets the default only when one is given. Passing nullopt
    // keeps whatever default the catalog already had, which is why one test clears it by hand.
    void plugIn(QList<AudioInputDescription> devices, std::optional<AudioInputDescription> defaultInput)
    {
        catalog->setDevices(devices);
        if (defaultInput)
            catalog->setDefaultInput(*defaultInput);
        inputs.refreshDevices();
    }
    // Each entry is flattened to its title, plus " [x]" when checked and " (disabled)" when turned
    // off. For example, a checked "Mic B" gives "Mic B [x]", and a checked entry with an empty
    // title gives " [x]".
    static QStringList titles(const QList<InputMenuEntry> &entries)
    {
        QStringList list;
        for (const InputMenuEntry &entry : entries)
            list << entry.title + (entry.checked ? " [x]" : "") + (entry.enabled ? "" : " (disabled)");
        return list;
    }
};

} // namespace

TEST_F(StatusMenuTest, StatusLinePerVoiceMode)
{
    // Only idle, listening and processing have exact wording. Connecting and error just need some
    // text, and info gives an empty line.
    EXPECT_EQ(StatusMenuModel::statusLine(VoiceMode::idle), "Ready");
    EXPECT_EQ(StatusMenuModel::statusLine(VoiceMode::listening), "Listening…");
    EXPECT_EQ(StatusMenuModel::statusLine(VoiceMode::processing), "Processing…");
    EXPECT_FALSE(StatusMenuModel::statusLine(VoiceMode::connecting).isEmpty());
    EXPECT_FALSE(StatusMenuModel::statusLine(VoiceMode::error).isEmpty());
    EXPECT_EQ(StatusMenuModel::statusLine(VoiceMode::info), ""); // while a message shows
}

TEST_F(StatusMenuTest, NoMicrophones)
{
    plugIn({}, std::nullopt);
    // With no devices, following the default is checked and a turned-off line says so; the title
    // names no device.
    const auto entries = model.inputEntries({});
    EXPECT_EQ(titles(entries), (QStringList{"Follow System Default [x]", "No microphones available (disabled)"}));
    EXPECT_EQ(model.inputTitle({}), "Microphone");
}

TEST_F(StatusMenuTest, DevicesInListOrderWithTheChoiceChecked)
{
    plugIn({micA, micB}, micA);
    // The designated initialiser sets only preferredInputUID. The default entry shows the default
    // device's name in parentheses and is unchecked because a device is chosen. Devices follow the
    // catalog's order, so index 2 is the third entry, Mic B.
    const auto entries = model.inputEntries({.preferredInputUID = "usb-b"});
    EXPECT_EQ(titles(entries), (QStringList{"Follow System Default (Mic A)", "Mic A", "Mic B [x]"}));
    EXPECT_EQ(entries[2].uid, "usb-b");
    EXPECT_EQ(model.inputTitle({.preferredInputUID = "usb-b"}), "Microphone: Mic B");
}

// Unplugging the chosen microphone for a moment must not forget the choice: the default
// is used (and checked) meanwhile, and the choice is back with the device.
TEST_F(StatusMenuTest, UnpluggedChoiceFallsBackWithoutBeingForgotten)
{
    plugIn({micA, micB}, micA);
    // The facts stay fixed while the devices change, so the model works out the fallback from the
    // current devices each time.
    const StatusMenuFacts chosenB{.preferredInputUID = "usb-b"};
    plugIn({micA}, micA);
    // The default entry carries the check while usb-b is absent, although the facts still name it.
    EXPECT_EQ(titles(model.inputEntries(chosenB)), (QStringList{"Follow System Default (Mic A) [x]", "Mic A"}));
    EXPECT_EQ(model.inputTitle(chosenB), "Microphone: Mic A");
    plugIn({micA, micB}, micA);
    EXPECT_EQ(titles(model.inputEntries(chosenB)), (QStringList{"Follow System Default (Mic A)", "Mic A", "Mic B [x]"}));
}

TEST_F(StatusMenuTest, InputTitleNamesTheMicrophoneInUseWhileRecording)
{
    plugIn({micA, micB}, micA);
    // Rows give the mode, the name of the microphone in use, the preferred uid and the expected
    // title. While listening or processing, a non-empty name in use wins. Idle ignores it, and an
    // empty name falls back to the preferred device. With nothing preferred, the title names the
    // default, Mic A.
    const struct {
        VoiceMode mode;
        std::optional<QString> active;
        std::optional<QString> preferred;
        QString title;
    } cases[] = {
        {VoiceMode::listening, QString("Headset"), QString("usb-b"), "Microphone: Headset"},
        {VoiceMode::processing, QString("Headset"), std::nullopt, "Microphone: Headset"},
        {VoiceMode::idle, QString("Headset"), QString("usb-b"), "Microphone: Mic B"},
        {VoiceMode::listening, QString(""), QString("usb-b"), "Microphone: Mic B"},
        {VoiceMode::idle, std::nullopt, std::nullopt, "Microphone: Mic A"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(model.inputTitle({c.mode, c.active, c.preferred}), c.title) << int(c.mode);
}

TEST_F(StatusMenuTest, ChosenDeviceWithoutNameCountsAsNoName)
{
    // plugIn with nullopt keeps any earlier default, so the default is cleared and the devices are
    // refreshed again.
    plugIn({{"usb-x", ""}}, std::nullopt);
    catalog->setDefaultInput(std::nullopt);
    inputs.refreshDevices();
    // An empty name gives the bare title instead of "Microphone: ", and its entry is only the
    // check mark.
    EXPECT_EQ(model.inputTitle({.preferredInputUID = "usb-x"}), "Microphone");
    EXPECT_EQ(titles(model.inputEntries({.preferredInputUID = "usb-x"})).last(), " [x]");
}

TEST_F(StatusMenuTest, TrayMenuFollowsStateAndChoices)
{
    plugIn({micA, micB}, micA);
    int opened = 0, settings = 0, quits = 0;
    // The three callbacks are open, settings and quit, each counted by the test.
    TrayMenu tray(state, inputs, updater,
                  {[&] { ++opened; }, [&] { ++settings; }, [&] { ++quits; }});
    settle();

    QStringList items;
    // Each action becomes text|shortcut|on or off, with |hidden added when it is invisible, and
    // separators become "--". The expected list has Settings hidden and turned off, and updates
    // turned off with the unavailable updater.
    for (QAction *action : tray.menu().actions()) {
        if (action->isSeparator())
            items << "--";
        else
            items << QStringLiteral("%1|%2|%3%4").arg(action->text(), action->shortcut().toString(),
                                                     action->isEnabled() ? "on" : "off",
                                                     action->isVisible() ? "" : "|hidden");
    }
    EXPECT_EQ(items, (QStringList{"Velmo Rire||on", "Ready||on", "--", "Microphone: Mic A||on", "--",
                                  "Show Velmo Rire|Ctrl+Shift+H|on", "Settings…|Ctrl+,|off|hidden",
                                  "Check for Updates…||off", "--", "Quit Velmo Rire|Ctrl+Q|on"}));

    // Setting the mode renames the status action at once, with no settling in between.
    state.setCurrentMode(VoiceMode::listening);
    EXPECT_EQ(tray.statusAction().text(), "Listening…");

    // Choosing a device stores it and moves the check mark.
    QMenu *inputMenu = tray.inputAction().menu();
    ASSERT_TRUE(inputMenu);
    // Entries run default, Mic A, Mic B, so the last one chooses usb-b, stores it and moves the
    // check there.
    inputMenu->actions().last()->trigger();
    EXPECT_EQ(state.preferredAudioInputUID(), "usb-b");
    EXPECT_TRUE(tray.inputAction().menu()->actions().last()->isChecked());
    EXPECT_EQ(tray.inputAction().text(), "Microphone: Mic B");
    // Choosing the default clears the preference and removes the key from the store instead of
    // storing an empty value.
    tray.inputAction().menu()->actions().first()->trigger();
    EXPECT_EQ(state.preferredAudioInputUID(), std::nullopt);
    EXPECT_FALSE(store.values().contains("preferredAudioInputUID"));

    // Index 5 counts the separators: name, status, separator, microphone, separator, Show. The
    // last action is Quit.
    tray.menu().actions()[5]->trigger();
    tray.menu().actions().last()->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quits, 1);

    // Pictures of the menu as the keyboard leaves it on Show, light and dark, for review.
    QDir().mkpath(VELMO_PICTURES_DIR);
    tray.menu().popup(QPoint(0, 0));
    ASSERT_TRUE(waitUntil([&] { return tray.menu().isVisible(); }));
    // Making Show active gives the highlight the keyboard leaves on it when the menu opens.
    tray.menu().setActiveAction(tray.menu().actions()[5]);
    settle();
    EXPECT_TRUE(tray.menu().grab().save(QStringLiteral(VELMO_PICTURES_DIR "/shell-tray-menu.png")));
    // The light palette is kept so it can be restored and later tests do not start dark.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(darkDesktopPalette(light));
    settle();
    EXPECT_TRUE(tray.menu().grab().save(QStringLiteral(VELMO_PICTURES_DIR "/shell-tray-menu-dark.png")));
    QApplication::setPalette(light);
    tray.menu().hide();
}

// The lines that only inform (the name, the voice state, no microphone) read as text and
// the keyboard reaches them, so a screen reader says them; only a command that cannot run
// now (updates, where there is no updater) is drawn turned off.
TEST_F(StatusMenuTest, EveryLineOfTheTrayMenuReadsAndTheKeyboardReachesThoseThatInform)
{
    // No microphones, so the input line reads just "Microphone".
    plugIn({}, std::nullopt);
    TrayMenu tray(state, inputs, updater, {[] {}, [] {}, [] {}});
    settle();
    QMenu &menu = tray.menu();
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));

    QStringList reached;
    // Eight presses are more than the five lines that can take focus. Keeping only new texts
    // records each one once, in the order first reached.
    for (int presses = 0; presses < 8; ++presses) {
        QTest::keyClick(&menu, Qt::Key_Down);
        if (menu.activeAction() && !reached.contains(menu.activeAction()->text()))
            reached << menu.activeAction()->text();
    }
    EXPECT_EQ(reached, (QStringList{"Velmo Rire", "Ready", "Microphone", "Show Velmo Rire", "Quit Velmo Rire"}));
    menu.setActiveAction(nullptr);
    QMenu *inputMenu = tray.inputAction().menu();
    // The submenu holds the default entry and the no-microphone line. That line is enabled here,
    // unlike the model's entry, so it is read as text.
    ASSERT_EQ(inputMenu->actions().size(), 2);
    EXPECT_TRUE(inputMenu->actions().last()->isEnabled()) << inputMenu->actions().last()->text().toStdString();

    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkDesktopPalette(light) : light);
        settle();
        const QImage picture = menu.grab().toImage();
        // actionGeometry is in logical pixels and the grab in device pixels, so the area is scaled
        // by the ratio. At ratio 2, a line at (0,20) of 200×24 becomes (0,40) of 400×48.
        const qreal scale = picture.devicePixelRatio();
        for (QAction *action : menu.actions()) {
            // Separators, the hidden Settings line and the updates line, which is drawn turned off
            // on purpose, are not measured.
            if (action->isSeparator() || !action->isVisible() || action == &tray.updatesAction())
                continue;
            const QRectF line = menu.actionGeometry(action);
            const QRect area = QRectF(line.topLeft() * scale, line.size() * scale).toAlignedRect();
            EXPECT_GE(drawnContrastOnDominantColour(picture, area), TextContrast::minimumRatio)
                << action->text().toStdString() << (dark ? " (dark)" : " (light)");
        }
    }
    QApplication::setPalette(light);
    menu.hide();
}

// The tray menu is set in the windows' rounded face and follows the desktop's palette,
// light or dark, even where the widget style keeps a dark palette of its own for menus.
TEST_F(StatusMenuTest, TheTrayMenuTakesTheAppsFaceAndTheDesktopsPalette)
{
    const QPalette light = QApplication::palette();
    // The dark palette is set only for QMenu, as a style with its own menu palette would do. The
    // menu and its submenu must still take the rounded font and the application palette's light
    // colours.
    QApplication::setPalette(darkDesktopPalette(light), "QMenu");
    TrayMenu tray(state, inputs, updater, {[] {}, [] {}, [] {}});
    settle();
    QMenu *inputMenu = tray.inputAction().menu();
    for (QMenu *menu : {&tray.menu(), inputMenu}) {
        EXPECT_EQ(menu->font().family(), KitFonts::roundedFamily());
        EXPECT_EQ(menu->palette().color(QPalette::Window), light.color(QPalette::Window));
        EXPECT_EQ(menu->palette().color(QPalette::WindowText), light.color(QPalette::WindowText));
    }

    // With the whole application dark, both menus take the window colour the dark desktop palette
    // gives.
    QApplication::setPalette(darkDesktopPalette(light));
    settle();
    for (QMenu *menu : {&tray.menu(), inputMenu})
        EXPECT_EQ(menu->palette().color(QPalette::Window), QColor("#232323")) << "the desktop turned dark";
    QApplication::setPalette(light);
    // Both the application palette and the QMenu one are reset, so no later test inherits the dark
    // palette.
    QApplication::setPalette(light, "QMenu");
    settle();
    EXPECT_EQ(tray.menu().palette().color(QPalette::Window), light.color(QPalette::Window)) << "and light again";
}

// The tray itself must not write the choice back when its device goes for a moment.
TEST_F(StatusMenuTest, TrayKeepsTheStoredChoiceWhileItsMicrophoneIsUnplugged)
{
    plugIn({micA, micB}, micA);
    TrayMenu tray(state, inputs, updater, {[] {}, [] {}, [] {}});
    // The choice is set through the state after the tray is built, and the tray's check mark
    // follows it.
    state.setPreferredAudioInputUID(QString("usb-b"));
    // This collects the texts of the submenu actions that are checked.
    const auto checked = [&] {
        QStringList names;
        for (QAction *action : tray.inputAction().menu()->actions()) {
            if (action->isChecked())
                names << action->text();
        }
        return names;
    };
    ASSERT_EQ(checked(), QStringList{"Mic B"});

    // With Mic B unplugged, the state and the store keep usb-b; only the check mark and the title
    // fall back to the default.
    plugIn({micA}, micA);
    settle();
    EXPECT_EQ(state.preferredAudioInputUID(), "usb-b");
    EXPECT_EQ(store.values().value("preferredAudioInputUID"), "usb-b");
    EXPECT_EQ(checked(), QStringList{"Follow System Default (Mic A)"});
    EXPECT_EQ(tray.inputAction().text(), "Microphone: Mic A");

    // When Mic B returns, its check mark and the title come back without being chosen again.
    plugIn({micA, micB}, micA);
    settle();
    EXPECT_EQ(checked(), QStringList{"Mic B"});
    EXPECT_EQ(tray.inputAction().text(), "Microphone: Mic B");
}
