// The Settings page: the hotkey sentence with its "just detected" window, the permission
// readiness and recovery, the open-at-login line and the fallbacks (rules); the name saver
// against the fake profile service in virtual time; and the page's model over AppState.
#include "main/SettingsPageModel.h"
#include "main/SettingsRules.h"

#include "main/MainFixture.h"

#include <QJsonDocument>
#include <QSignalSpy>

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using Tone = DesignTokens::Tone;
using State = HotkeyRegistrationState;

// A fixed "now" handed to the rules so detection ages are exact; the snapshot helper stamps
// detections relative to it.
const QDateTime settingsNoon(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);

TEST(SettingsRules, HotkeyStatusByStateRegisteredModeErrorAndDetectionAge)
{
    const QString selected = "Right Super selected. Waiting for registration feedback…";
    const QString detected = "Right Super detected. You're ready to use Velmo Rire.";
    struct Case {
        const char *name;
        HotkeyRegistrationSnapshot hotkey;
        HotkeyStatus expected;
    };
    // Builds a snapshot with rightCommand selected; a detection age in seconds becomes
    // lastDetectedAt that long before noon, and a negative age puts the stamp after noon.
    const auto snapshot = [](State state, std::optional<HotkeyMode> registered, std::optional<QString> error = {},
                             std::optional<HotkeyMode> detectedMode = {}, std::optional<double> detectedSecondsAgo = {}) {
        HotkeyRegistrationSnapshot hotkey{HotkeyMode::rightCommand, state, registered, error, detectedMode, {}};
        if (detectedSecondsAgo)
            hotkey.lastDetectedAt = settingsNoon.addMSecs(qint64(-*detectedSecondsAgo * 1000));
        return hotkey;
    };
    // The cases read as a precedence list: a detection of the selected mode less than 8 s old
    // beats every state, even failed; failed shows its message, a blank one as given, and the
    // generic hint only when there is none; registered shows the ready line only when the
    // registered mode matches the selection; detections of another mode are ignored.
    const Case cases[] = {
        {"unknown", snapshot(State::unknown, {}), {selected, Tone::Neutral, "keyboard"}},
        {"registering", snapshot(State::registering, {}), {"Registering Right Super…", Tone::Neutral, "keyboard"}},
        {"registered, same mode", snapshot(State::registered, HotkeyMode::rightCommand),
         {"Right Super is registered. Hold it now to try Velmo Rire.", Tone::Info, "keyboard.badge.ellipsis", true}},
        {"registered, other mode", snapshot(State::registered, HotkeyMode::fn), {selected, Tone::Info, "keyboard.badge.ellipsis"}},
        {"registered, no mode", snapshot(State::registered, {}), {selected, Tone::Info, "keyboard.badge.ellipsis"}},
        {"failed with message", snapshot(State::failed, {}, "Right Super is taken by another program"),
         {"Right Super is taken by another program", Tone::Warning, "exclamationmark.triangle.fill", true}},
        {"failed, empty message", snapshot(State::failed, {}, ""), {"", Tone::Warning, "exclamationmark.triangle.fill", true}},
        {"failed, no message", snapshot(State::failed, {}),
         {"Couldn't confirm this shortcut. Try another shortcut or recheck Accessibility permission.", Tone::Warning,
          "exclamationmark.triangle.fill", true}},
        {"detected 7.9 s ago", snapshot(State::failed, {}, "taken", HotkeyMode::rightCommand, 7.9),
         {detected, Tone::Success, "checkmark.circle.fill", true}},
        {"detected 8.0 s ago", snapshot(State::registered, HotkeyMode::rightCommand, {}, HotkeyMode::rightCommand, 8.0),
         {"Right Super is registered. Hold it now to try Velmo Rire.", Tone::Info, "keyboard.badge.ellipsis", true}},
        {"detected in the future", snapshot(State::unknown, {}, {}, HotkeyMode::rightCommand, -30),
         {detected, Tone::Success, "checkmark.circle.fill", true}},
        {"other mode detected", snapshot(State::registering, {}, {}, HotkeyMode::fn, 1),
         {"Registering Right Super…", Tone::Neutral, "keyboard"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hotkeyStatus(c.hotkey, settingsNoon), c.expected) << c.name;

    // Detected exactly at noon, so at 2.5 s later the window has 8000 - 2500 = 5500 ms left.
    HotkeyRegistrationSnapshot fresh{HotkeyMode::fn, State::registered, HotkeyMode::fn, {}, HotkeyMode::fn, settingsNoon};
    EXPECT_EQ(hotkeyDetectionTimeLeft(fresh, settingsNoon.addMSecs(2500)), std::chrono::milliseconds(5500));
    fresh.lastDetectedAt = settingsNoon.addSecs(10); // stamped ahead of this clock
    // The window is measured from the stamp itself, so a stamp 10 s ahead leaves 10 s + 8 s =
    // 18000 ms instead of being clamped to now.
    EXPECT_EQ(hotkeyDetectionTimeLeft(fresh, settingsNoon), std::chrono::milliseconds(18000));
}

TEST(SettingsRules, ReadinessAndPermissionRowsForEachCombination)
{
    const struct {
        bool microphone, accessibility;
        const char *badge;
        Tone tone;
        const char *icon;
    } cases[] = {
        {true, true, "2/2", Tone::Success, "checkmark.shield.fill"},
        {true, false, "1/2", Tone::Warning, "exclamationmark.triangle.fill"},
        {false, true, "1/2", Tone::Warning, "exclamationmark.triangle.fill"},
        {false, false, "0/2", Tone::Warning, "exclamationmark.triangle.fill"},
    };
    for (const auto &c : cases) {
        // The badge counts granted permissions out of two, and only both granted gives the success
        // tone and shield icon.
        const Readiness readiness = permissionReadiness(c.microphone, c.accessibility);
        EXPECT_EQ(readiness.badge, c.badge);
        EXPECT_EQ(readiness.tone, c.tone);
        EXPECT_EQ(readiness.icon, c.icon);
    }
    EXPECT_EQ(permissionReadiness(true, true).subtitle, "Microphone and Accessibility are ready");
    EXPECT_EQ(permissionReadiness(true, false).subtitle, "Recover missing access below");

    // A granted row names itself granted and offers no action.
    const PermissionRowText granted = permissionRow(PermissionKind::microphone, true);
    EXPECT_EQ(granted.trailing, "Granted");
    EXPECT_EQ(granted.tone, Tone::Success);
    EXPECT_TRUE(granted.actionTitle.isEmpty()) << "nothing to do for a granted permission";
    // Accessibility is turned on from here; the microphone is set up in the desktop.
    for (const auto &[kind, action] : {std::pair{PermissionKind::microphone, "Open Settings"},
                                       std::pair{PermissionKind::accessibility, "Turn On"}}) {
        // A missing row offers the action for its kind, takes the warning tone and leaves the
        // trailing text empty.
        const PermissionRowText missing = permissionRow(kind, false);
        EXPECT_EQ(missing.actionTitle, action);
        EXPECT_EQ(missing.tone, Tone::Warning);
        EXPECT_TRUE(missing.trailing.isEmpty());
    }
    // The notice changes with its flag; the true form, which the page shows later while a recheck
    // is pending, points to Recheck.
    EXPECT_NE(permissionRecoveryNotice(true), permissionRecoveryNotice(false));
    EXPECT_TRUE(permissionRecoveryNotice(true).contains("Recheck"));
}

TEST(SettingsRules, LaunchAtLoginLineForEachSwitchAndStatus)
{
    using Status = LaunchAtLoginRegistrationStatus;
    // With the switch off the text is the disabled line whatever the status, even a failure; with
    // it on each status has its own text and tone, and a failure appends its reason after a colon.
    const struct {
        bool enabled;
        Status status;
        const char *text;
        Tone tone;
    } cases[] = {
        {false, Status::enabled(), "Disabled. Turn this on to keep Velmo Rire ready after restart.", Tone::Neutral},
        {false, Status::failed("x"), "Disabled. Turn this on to keep Velmo Rire ready after restart.", Tone::Neutral},
        {true, Status::enabled(), "Velmo Rire will start automatically when you sign in.", Tone::Success},
        {true, Status::disabled(), "Enabled by default; Velmo Rire will be added to your startup applications.", Tone::Info},
        {true, Status::requiresApproval(), "Switched off in your desktop's startup applications; turn it on there.", Tone::Warning},
        {true, Status::unavailable(), "Startup applications are unavailable in this build.", Tone::Error},
        {true, Status::failed("Read-only file system"), "Couldn't update startup applications: Read-only file system", Tone::Error},
    };
    for (const auto &c : cases) {
        const LaunchAtLoginLine line = launchAtLoginLine(c.enabled, c.status);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.tone, c.tone) << c.text;
    }
}

TEST(SettingsRules, MicrophoneAndVersionFallbacks)
{
    // The preferred input's name wins, then the default input's, then the fixed "System Default";
    // an empty version falls back to 0.0.0.
    EXPECT_EQ(microphoneInputName("USB Mic", "Built-in"), "USB Mic");
    EXPECT_EQ(microphoneInputName(std::nullopt, "Built-in"), "Built-in");
    EXPECT_EQ(microphoneInputName(std::nullopt, std::nullopt), "System Default");
    EXPECT_EQ(versionLine("2.4.1"), "Velmo Rire v2.4.1");
    EXPECT_EQ(versionLine(""), "Velmo Rire v0.0.0");
}

// --- the name saver -----------------------------------------------------------------------

class ProfileNameSaverTest : public MainFixture {
public:
    ProfileNameSaverTest()
    {
        // Each test starts with the fake service holding a profile with name, language and
        // country, so writes can be checked to carry the last two unchanged.
        authService.setProfile({{"id", aliceId}, {"display_name", "Alice"}, {"native_language", "fr"}, {"country", "FR"}});
    }

    // Collects the JSON bodies of PATCH requests to the profiles endpoint in request order; reads
    // and other methods are skipped.
    std::vector<QJsonObject> profileWrites() const
    {
        std::vector<QJsonObject> writes;
        for (const HttpRequest &request : authService.http().requestsTo("/rest/v1/profiles")) {
            if (request.method == "PATCH")
                writes.push_back(QJsonDocument::fromJson(request.body).object());
        }
        return writes;
    }
    // Each call builds a fresh page model on the shared main window, while the saver lives in the
    // fixture as profileSaver, so it can outlive any page.
    std::unique_ptr<SettingsPageModel> openPage()
    {
        auto page = std::make_unique<SettingsPageModel>();
        page->setMainWindow(&mainWindow);
        return page;
    }
    // waitUntil keeps polling the condition; the EXPECT lets a timeout fail the test without
    // stopping it.
    void waitForWrites(size_t count) { EXPECT_TRUE(waitUntil([&] { return profileWrites().size() >= count; })); }
    void waitForStatus(ProfileNameSaver::Status status)
    {
        // The status is printed as a number so a stalled wait shows where it stopped.
        EXPECT_TRUE(waitUntil([&] { return profileSaver.status() == status; })) << int(profileSaver.status());
    }
};

TEST_F(ProfileNameSaverTest, EditsSaveOnceTypingPausesAndKeepTheLanguageAndCountry)
{
    restoreAlicesSession();
    auto page = openPage();
    EXPECT_EQ(page->profileName(), "Alice");
    // Opening the page with a stored name sends nothing: a stale cached name would
    // otherwise overwrite a newer one saved elsewhere.
    clock.advanceSeconds(10);
    settle();
    EXPECT_TRUE(profileWrites().empty());

    // Keystrokes 1 s apart each restart the wait, so only the last text is sent.
    page->setProfileName("Al");
    clock.advanceSeconds(1);
    page->setProfileName("Ali");
    clock.advanceSeconds(1);
    page->setProfileName("Alix");
    // The save waits for 1.5 s without typing: nothing has gone at 1.4 s, and the next 0.1 s sends
    // it.
    clock.advanceSeconds(1.4);
    settle();
    EXPECT_TRUE(profileWrites().empty()) << "1.4 s after the last keystroke";
    clock.advanceSeconds(0.1);
    waitForStatus(ProfileNameSaver::Status::saved);
    ASSERT_EQ(profileWrites().size(), 1u);
    const QJsonObject written = profileWrites().front();
    EXPECT_EQ(written.value("display_name"), "Alix");
    // The write repeats the stored language and country, so a name change leaves them as they
    // were.
    EXPECT_EQ(written.value("native_language"), "fr");
    EXPECT_EQ(written.value("country"), "FR");

    // Saved holds for 2 s and then returns to idle.
    clock.advanceSeconds(1.9);
    EXPECT_EQ(profileSaver.status(), ProfileNameSaver::Status::saved);
    clock.advanceSeconds(0.1);
    EXPECT_EQ(profileSaver.status(), ProfileNameSaver::Status::idle);
}

TEST_F(ProfileNameSaverTest, ReturnSavesAtOnceAndTheDebouncedSaveStillFollows)
{
    restoreAlicesSession();
    auto page = openPage();
    page->setProfileName("Bob");
    clock.advanceSeconds(0.5);
    // A save at Return goes out at once without cancelling the pending one, so 1.5 s after the
    // typing the debounced save sends the same name again.
    page->saveProfileNameNow();
    waitForWrites(1);
    waitForStatus(ProfileNameSaver::Status::saved);
    clock.advanceSeconds(1);
    waitForWrites(2);
    EXPECT_EQ(profileWrites().size(), 2u);
    EXPECT_EQ(profileWrites().back().value("display_name"), "Bob");
}

TEST_F(ProfileNameSaverTest, AnEmptyFieldClearsTheNameAndSpacesAreSentAsTyped)
{
    restoreAlicesSession();
    auto page = openPage();
    // Spaces are sent untrimmed and an empty field is written as JSON null; each round waits for
    // Saved and lets it fade before the next edit.
    for (const QString &typed : {QStringLiteral("   "), QString()}) {
        page->setProfileName(typed);
        clock.advanceSeconds(1.5);
        waitForStatus(ProfileNameSaver::Status::saved);
        clock.advanceSeconds(2);
    }
    ASSERT_EQ(profileWrites().size(), 2u);
    EXPECT_EQ(profileWrites()[0].value("display_name"), "   ");
    EXPECT_TRUE(profileWrites()[1].value("display_name").isNull());
}

TEST_F(ProfileNameSaverTest, AFailureStaysUntilTheNextSaveAndRetrySendsTheCurrentText)
{
    restoreAlicesSession();
    // The scripted 500 answer makes the first write fail.
    authService.http().script("PATCH", "/rest/v1/profiles", {HttpResponse::json(500, R"({"message":"boom"})")});
    auto page = openPage();
    page->setProfileName("First");
    clock.advanceSeconds(1.5);
    waitForStatus(ProfileNameSaver::Status::failed);
    // The page shows its own failure text, not the message from the server.
    EXPECT_EQ(page->profileSaveMessage(), "Couldn’t save profile");
    clock.advanceSeconds(60);
    EXPECT_EQ(profileSaver.status(), ProfileNameSaver::Status::failed) << "a failure has no timeout";

    page->setProfileName("Second");
    // A new edit does not clear the failure; only a starting save does, which here is the Retry at
    // 1.4 s, before the debounce would fire.
    clock.advanceSeconds(1.4);
    EXPECT_EQ(profileSaver.status(), ProfileNameSaver::Status::failed) << "until the debounced save starts";
    page->saveProfileNameNow(); // Retry
    EXPECT_EQ(profileSaver.status(), ProfileNameSaver::Status::saving);
    waitForWrites(2);
    EXPECT_EQ(profileWrites().back().value("display_name"), "Second");
}

TEST_F(ProfileNameSaverTest, APendingSaveOutlivesThePage)
{
    restoreAlicesSession();
    // The page is destroyed right after the edit, but the saver keeps the pending save, and a page
    // opened meanwhile shows the name still on its way.
    openPage()->setProfileName("Gone");
    clock.advanceSeconds(1);
    EXPECT_EQ(openPage()->profileName(), "Gone") << "a visit while the save waits shows the name on its way";
    clock.advanceSeconds(0.5);
    waitForStatus(ProfileNameSaver::Status::saved);
    ASSERT_EQ(profileWrites().size(), 1u);
    EXPECT_EQ(profileWrites().front().value("display_name"), "Gone");
    // A finished save also updates the signed-in user's display name.
    EXPECT_EQ(auth->displayName(), std::optional<QString>("Gone"));

    // The next visit loads the saved name and does not replay the old "Saved".
    auto again = openPage();
    EXPECT_EQ(again->profileName(), "Gone");
    // The new page finds the saver idle, although the earlier save reached Saved moments before.
    EXPECT_EQ(profileSaver.status(), ProfileNameSaver::Status::idle);
}

TEST_F(ProfileNameSaverTest, OverlappingSavesRunInOrderAndTheLastOneWins)
{
    restoreAlicesSession();
    // The service applies each write as it arrives but holds its answer.
    authService.http().route("PATCH", "/rest/v1/profiles", [this](const HttpRequest &request) {
        // The route copies the written name into the fake profile at once and answers with a held
        // 204, so the request stays unanswered until releaseHeld.
        QJsonObject row = *authService.profile(aliceId);
        row.insert("display_name", QJsonDocument::fromJson(request.body).object().value("display_name"));
        authService.setProfile(row);
        HttpResponse held{204, {}};
        held.hold = true;
        return held;
    });
    // The saver is driven directly here, without a page.
    profileSaver.saveNow("One");
    waitForWrites(1);
    profileSaver.saveNow("Two");
    profileSaver.saveNow("Three");
    clock.advanceSeconds(5);
    settle();
    // Even 5 s of virtual time starts no second write while the first is unanswered.
    EXPECT_EQ(profileWrites().size(), 1u) << "the next save waits for the one in flight";

    authService.http().releaseHeld();
    waitForWrites(2);
    // Two and Three were queued behind the first write; only the newest is sent, and Two never
    // reaches the service.
    EXPECT_EQ(profileWrites().back().value("display_name"), "Three") << "the waiting saves collapse into the newest";
    // Saving lasts until the last queued write is answered, not the first.
    EXPECT_EQ(profileSaver.status(), ProfileNameSaver::Status::saving) << "the first answer does not end the banner";
    authService.http().releaseHeld();
    waitForStatus(ProfileNameSaver::Status::saved);
    EXPECT_EQ(profileWrites().size(), 2u);
    EXPECT_EQ(authService.profile(aliceId)->value("display_name"), "Three");
    EXPECT_EQ(auth->displayName(), std::optional<QString>("Three"));
}

TEST_F(ProfileNameSaverTest, WithoutASignedInUserASaveFailsInsteadOfClaimingSaved)
{
    // No session is restored, so there is no signed-in user: the page shows an empty name, and the
    // save fails without sending a request.
    auto page = openPage();
    EXPECT_EQ(page->profileName(), "");
    page->setProfileName("Nobody");
    clock.advanceSeconds(1.5);
    waitForStatus(ProfileNameSaver::Status::failed);
    EXPECT_EQ(page->profileSaveMessage(), "Sign in to save your name.");
    EXPECT_TRUE(profileWrites().empty());
}

// --- the page's model -----------------------------------------------------------------------

class SettingsPageModelTest : public ProfileNameSaverTest {};

TEST_F(SettingsPageModelTest, AJustDetectedPressRerendersWhenItsWindowEnds)
{
    auto page = openPage();
    // Choosing a mode writes it to AppState and puts its registration back to registering, and the
    // status text follows the new mode's keys.
    page->setHotkeyMode(int(HotkeyMode::optionSpace));
    EXPECT_EQ(appState.hotkeyRegistrationState(), State::registering);
    EXPECT_EQ(page->hotkeyStatusText(), "Registering Alt + Space…");
    EXPECT_FALSE(page->showsFnHint());
    // Marks Alt + Space as registered for the selected mode, with no error.
    appState.recordHotkeyRegistration(HotkeyMode::optionSpace, true, std::nullopt);
    // Off the 2 s beat of the permission poll, so only the window's end re-renders below.
    clock.advanceSeconds(1);
    appState.recordHotkeyDetection(HotkeyMode::optionSpace, clock.now());
    // The tone turns to success as soon as the detection is recorded.
    EXPECT_EQ(page->hotkeyStatusTone(), int(Tone::Success));

    clock.advanceSeconds(7.9);
    EXPECT_EQ(page->hotkeyStatusText(), "Alt + Space detected. You're ready to use Velmo Rire.");
    // The spy starts just before the window ends, so it counts only that re-render: the page must
    // refresh on its own when the 8 s run out, since no poll falls on that moment.
    QSignalSpy rerendered(page.get(), &MainPageModel::changed);
    clock.advanceSeconds(0.1);
    EXPECT_EQ(rerendered.count(), 1) << "the page re-renders as the window ends";
    EXPECT_EQ(page->hotkeyStatusText(), "Alt + Space is registered. Hold it now to try Velmo Rire.");
    EXPECT_EQ(page->hotkeyStatusIcon(), "keyboard.badge.ellipsis");
}

TEST_F(SettingsPageModelTest, PermissionsAreReadOnArrivalAndPolledOnlyWhileThePageLives)
{
    // The fake reports the microphone granted before the page opens, and opening reads it into
    // AppState at once.
    permissions.microphone = true;
    auto page = openPage();
    EXPECT_TRUE(appState.hasMicPermission());
    EXPECT_FALSE(page->permissionsReady());
    EXPECT_EQ(page->readiness().value("badge"), "1/2");

    permissions.accessibility = true;
    // The accessibility grant reaches AppState only on the 2 s poll, so it is still missing at 1.9
    // s.
    clock.advanceSeconds(1.9);
    EXPECT_FALSE(appState.hasAccessibilityPermission());
    clock.advanceSeconds(0.1);
    EXPECT_TRUE(appState.hasAccessibilityPermission()) << "the 2 s poll";
    EXPECT_EQ(page->readiness().value("badge"), "2/2");

    // A hidden window rests the poll; showing it again reads at once.
    const int timersWhileShown = clock.pendingTimers();
    // Hiding the page cancels the poll's timer, so the microphone change goes unseen for 10 s
    // until showing the page reads again.
    page->setShown(false);
    EXPECT_EQ(clock.pendingTimers(), timersWhileShown - 1);
    permissions.microphone = false;
    clock.advanceSeconds(10);
    EXPECT_TRUE(appState.hasMicPermission());
    page->setShown(true);
    EXPECT_FALSE(appState.hasMicPermission());
    permissions.microphone = true;
    // The microphone is granted and read back, so the next step starts with both permissions held.
    page->refreshPermissions();

    // Destroying the page stops the poll too, so the lost accessibility is never read.
    page.reset();
    EXPECT_EQ(clock.pendingTimers(), timersWhileShown - 1) << "leaving the page ends the poll";
    permissions.accessibility = false;
    clock.advanceSeconds(10);
    EXPECT_TRUE(appState.hasAccessibilityPermission());
}

TEST_F(SettingsPageModelTest, APermissionActionAsksForARecheckUntilBothAreGranted)
{
    // The fixture starts with both permissions missing; the rows come in order microphone, then
    // accessibility, and no recheck is asked for before any action.
    auto page = openPage();
    const QVariantList rows = page->permissionRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("actionTitle"), "Open Settings");
    EXPECT_FALSE(page->needsRecheck());

    // The fixture's pane here fails to turn the permission on, so the action opens the desktop's
    // page instead and asks for a recheck.
    page->handlePermissionAction(int(PermissionKind::accessibility));
    EXPECT_EQ(accessibilityPane.openCalls, 1);
    EXPECT_TRUE(page->needsRecheck());
    EXPECT_EQ(page->recoveryNotice(), permissionRecoveryNotice(true));
    EXPECT_TRUE(page->manualSteps().isEmpty()) << "the desktop's page opened";

    // This desktop has no microphone page: the way there is explained.
    page->handlePermissionAction(int(PermissionKind::microphone));
    EXPECT_FALSE(page->manualSteps().isEmpty());
    // Neither turned on nor a page to open: the steps, and why.
    accessibilityPane.exists = false;
    page->handlePermissionAction(int(PermissionKind::accessibility));
    // The steps start with the reason the turn-on failed and end with the fixed steps for the
    // kind.
    EXPECT_TRUE(page->manualSteps().startsWith(*accessibilityPane.turnOnFailure)) << page->manualSteps().toStdString();
    EXPECT_TRUE(page->manualSteps().endsWith(permissionManualSteps(PermissionKind::accessibility)));

    permissions.accessibility = true;
    page->refreshPermissions(); // Recheck
    EXPECT_TRUE(page->needsRecheck()) << "one of two is not enough";
    // Rows are rebuilt from AppState on each call, so the recheck shows accessibility granted
    // right away.
    EXPECT_EQ(page->permissionRows()[1].toMap().value("trailing"), "Granted") << "rows read the live state";
    permissions.microphone = true;
    // The microphone grant needs no Recheck: the next poll finds both granted and clears the
    // recheck and the steps.
    clock.advanceSeconds(2);
    EXPECT_TRUE(page->permissionsReady());
    EXPECT_FALSE(page->needsRecheck());
    EXPECT_TRUE(page->manualSteps().isEmpty());
}

// Where assistive technologies can be turned on from here, the click does it: no page,
// no steps, no recheck, and the row shows it granted at once.
TEST_F(SettingsPageModelTest, TheAccessibilityActionTurnsAssistiveTechnologiesOn)
{
    auto page = openPage();
    // Clearing the failure lets turning on succeed.
    accessibilityPane.turnOnFailure.reset();
    permissions.accessibility = true; // what the desktop answers once they are on
    // One turn-on call, the pane is not opened, and AppState reads the grant at once without
    // waiting for the poll.
    page->handlePermissionAction(int(PermissionKind::accessibility));
    EXPECT_EQ(accessibilityPane.turnOnCalls, 1);
    EXPECT_EQ(accessibilityPane.openCalls, 0);
    EXPECT_FALSE(page->needsRecheck());
    EXPECT_TRUE(page->manualSteps().isEmpty());
    EXPECT_TRUE(appState.hasAccessibilityPermission());
    EXPECT_EQ(page->permissionRows()[1].toMap().value("trailing"), "Granted");
}

TEST_F(SettingsPageModelTest, MachineRowsFollowAppStateAndTheDevices)
{
    auto page = openPage();
    // With no devices and no default the name falls back to the fixed text.
    EXPECT_EQ(page->microphoneName(), "System Default");
    microphones->setDevices({{"usb-1", "USB Mic", {}, {}, false}, {"builtin", "Built-in Audio", {}, {}, true}});
    microphones->setDefaultInput(AudioInputDescription{"builtin", "Built-in Audio", {}, {}, true});
    // A listed default input gives its name; once set, a preferred UID that matches a listed
    // device wins.
    EXPECT_EQ(page->microphoneName(), "Built-in Audio");
    appState.setPreferredAudioInputUID(QStringLiteral("usb-1"));
    EXPECT_EQ(page->microphoneName(), "USB Mic");
    // When the preferred device leaves the list, the name falls back to the default instead of the
    // stored UID.
    microphones->setDevices({{"builtin", "Built-in Audio", {}, {}, true}}); // unplugged
    EXPECT_EQ(page->microphoneName(), "Built-in Audio");

    page->setBubblePosition(int(BubblePositionMode::pointer));
    // The bubble position is persisted in the store under its mode name.
    EXPECT_EQ(store.string("bubblePositionMode"), std::optional<QString>("pointer"));
    page->setLaunchAtLogin(false);
    // With the switch off the line is neutral whatever the registration status.
    EXPECT_EQ(page->launchAtLoginTone(), int(Tone::Neutral));
    page->setShowInDock(false);
    EXPECT_FALSE(appState.showInDock()) << "kept even where the desktop offers no taskbar choice";
    EXPECT_FALSE(page->offersTaskbarChoice());

    // The version comes from the fixture; updates cannot be checked here, so checkForUpdates does
    // nothing and the fixture's counter stays at 0.
    EXPECT_EQ(page->versionText(), "Velmo Rire v2.4.1");
    EXPECT_FALSE(page->canCheckForUpdates());
    page->checkForUpdates();
    EXPECT_EQ(updateChecks, 0) << "no update feed here";
}

} // namespace
