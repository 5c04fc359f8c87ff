/*
 * Checks AppState against an in-memory preference store, an in-memory login item and a recorder of
 * activation calls. Construction reads the store, so each test seeds the store before calling
 * make. It then inspects both the state's getters and what ended up in the store. The tests cover
 * defaults and fallbacks for unreadable stored values, the bubble hint schedule, the capped weekly
 * word count, hotkey registration transitions, the side effects of launch-at-login and dock
 * changes, change notifications, the QML property surface and the enums' raw names.
 */
#include "core/AppState.h"
#include "core/OutputLanguageConfiguration.h"
#include "core/PreferenceStore.h"
#include "platform/ApplicationActivation.h"
#include "platform/InMemoryLoginItem.h"
#include "platform/PermissionChecks.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <limits>

using namespace Velmo;

namespace {

// make creates the state over these members only when a test calls it, which lets a test fill
// store first.
struct AppStateFixture : ::testing::Test {
    InMemoryPreferenceStore store;
    InMemoryLoginItem loginItem;
    RecordedApplicationActivation activation;

    std::unique_ptr<AppState> make() { return std::make_unique<AppState>(store, loginItem, activation); }
};

} // namespace

TEST_F(AppStateFixture, AnEmptyStoreGivesTheDefaultsAndWritesOnlyLaunchAtLogin)
{
    const auto state = make();
    EXPECT_EQ(state->selectedSidebarTab(), SidebarTab::dashboard);
    EXPECT_EQ(state->hotkeyMode(), HotkeyMode::fn);
    EXPECT_EQ(state->bubblePositionMode(), BubblePositionMode::bottom);
    EXPECT_EQ(state->outputLanguage().rawValue, "auto");
    EXPECT_EQ(state->sessionOutputLanguage().rawValue, "auto");
    EXPECT_FALSE(state->diraModeEnabled());
    EXPECT_TRUE(state->showInDock());
    EXPECT_TRUE(state->launchAtLogin());
    EXPECT_EQ(state->bubbleActivationCount(), 0);
    EXPECT_FALSE(state->onboardingCompleted());
    EXPECT_FALSE(state->hasUsedBubbleEscStop());
    EXPECT_FALSE(state->preferredAudioInputUID());
    EXPECT_EQ(state->frequencyBands(), QList<float>(10, 0.0f));
    EXPECT_EQ(state->hotkeyRegistrationState(), HotkeyRegistrationState::unknown);
    EXPECT_EQ(state->launchAtLoginRegistrationStatus(), LaunchAtLoginRegistrationStatus::disabled());
    // Of all the defaults, only launchAtLogin is written back, as true; every other key stays
    // absent from the store.
    EXPECT_EQ(store.values(), (QVariantMap{{"launchAtLogin", true}}));
    EXPECT_EQ(loginItem.registerCalls, 0); // creation only reads the login item
}

// Raw values match case-sensitively, so "RIGHT-OPTION", "Pointer" and "Settings" name no case. A
// byte array, a non-numeric count and a list are just as unusable and fall back to the defaults.
// showInDock false is a valid value and is honoured.
TEST_F(AppStateFixture, StoredValuesThatNameNoCaseFallBackAndAreNotRewritten)
{
    const QVariantMap stored{
        {"hotkeyMode", "RIGHT-OPTION"},
        {"bubblePositionMode", "Pointer"},
        {"selectedSidebarTab", "Settings"},
        {"outputLanguage", QByteArray("\xff\xfe")}, // not text: reads as absent
        {"bubbleActivationCount", "many"},
        {"showInDock", false},
        {"preferredAudioInputUID", QVariantList{1, 2}},
    };
    for (auto it = stored.begin(); it != stored.end(); ++it)
        store.set(it.key(), it.value());

    const auto state = make();
    EXPECT_EQ(state->hotkeyMode(), HotkeyMode::fn);
    EXPECT_EQ(state->bubblePositionMode(), BubblePositionMode::bottom);
    EXPECT_EQ(state->selectedSidebarTab(), SidebarTab::dashboard);
    EXPECT_EQ(state->outputLanguage().rawValue, "auto");
    EXPECT_EQ(state->bubbleActivationCount(), 0);
    EXPECT_FALSE(state->showInDock());
    EXPECT_FALSE(state->preferredAudioInputUID());
    // Falling back leaves every stored entry exactly as it was; only an explicit setter, as below,
    // replaces one with its raw value.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        EXPECT_EQ(store.object(it.key()), it.value()) << it.key().toStdString();

    state->setHotkeyMode(HotkeyMode::rightOption);
    EXPECT_EQ(store.object("hotkeyMode"), "right-option");
}

TEST_F(AppStateFixture, StoredValuesAreReadBack)
{
    store.set("hotkeyMode", "option+space");
    store.set("bubblePositionMode", "pointer");
    store.set("selectedSidebarTab", "writing");
    store.set("outputLanguage", " japanese ");
    store.set("launchAtLogin", false);
    store.set("preferredAudioInputUID", "");
    const auto state = make();
    EXPECT_EQ(state->hotkeyMode(), HotkeyMode::optionSpace);
    EXPECT_EQ(state->bubblePositionMode(), BubblePositionMode::pointer);
    EXPECT_EQ(state->selectedSidebarTab(), SidebarTab::writing);
    // The stored language is trimmed and a language name is mapped to its code, so " japanese "
    // reads as "ja", and the session language starts from it.
    EXPECT_EQ(state->outputLanguage().rawValue, "ja");
    EXPECT_EQ(state->sessionOutputLanguage().rawValue, "ja");
    EXPECT_FALSE(state->launchAtLogin());
    // An empty string is a stored choice, distinct from no choice, and comes back as an empty
    // string rather than as none.
    EXPECT_EQ(state->preferredAudioInputUID(), QString(""));
}

TEST_F(AppStateFixture, BubbleHintSchedule)
{
    const auto state = make();
    // Each count is checked both ways: with onboarding unfinished no hint ever shows, and once it
    // is finished the second value says whether hints show.
    const std::vector<std::pair<qint64, bool>> schedule = {
        {-1, false}, {0, false}, {1, true},  {3, true},   {4, true},   {5, false}, {10, true},
        {11, false}, {14, false}, {15, true}, {20, true}, {29, false}, {30, true}, {31, false}, {35, false},
    };
    for (const auto &[count, shown] : schedule) {
        state->setBubbleActivationCount(count);
        state->setOnboardingCompleted(false);
        EXPECT_FALSE(state->shouldShowBubbleHints()) << count;
        state->setOnboardingCompleted(true);
        EXPECT_EQ(state->shouldShowBubbleHints(), shown) << count;
    }
}

// The week's total is the backend's number; the words added to it stop at the top of the
// range instead of wrapping to a negative count.
TEST_F(AppStateFixture, InsertedWordsAddToTheWeeksTotalWithoutOverflowing)
{
    const auto state = make();
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    // Rows read as reported, inserted, expected total. A negative insert leaves the total as
    // reported, and a sum beyond qint64's maximum stops at that maximum, so top plus top is still
    // top.
    const struct {
        qint64 reported;
        qint64 inserted;
        qint64 total;
    } cases[] = {{10, 5, 15}, {10, 0, 10}, {10, -3, 10}, {top - 1, 1, top}, {top - 1, 7, top}, {top, top, top}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reported);
        state->setWeeklyWordCount(c.reported);
        state->addInsertedWords(c.inserted);
        EXPECT_EQ(state->weeklyWordCount(), c.total);
    }
}

TEST_F(AppStateFixture, ChangingTheHotkeyModeResetsTheRegistrationButReassigningDoesNot)
{
    const auto state = make();
    state->recordHotkeyRegistration(HotkeyMode::fn, false, QStringLiteral("busy"));
    EXPECT_EQ(state->hotkeyRegistrationState(), HotkeyRegistrationState::failed);
    EXPECT_EQ(state->hotkeyRegistrationError(), QString("busy"));
    EXPECT_FALSE(state->registeredHotkeyMode());

    // The key is removed first, so the write below proves that the setter stores the mode even
    // when it equals the current one.
    store.remove("hotkeyMode");
    state->setHotkeyMode(HotkeyMode::fn); // same mode: rewritten, state kept
    EXPECT_EQ(store.object("hotkeyMode"), "fn");
    EXPECT_EQ(state->hotkeyRegistrationState(), HotkeyRegistrationState::failed);
    EXPECT_EQ(state->hotkeyRegistrationError(), QString("busy"));

    state->recordHotkeyRegistration(HotkeyMode::fn, true, std::nullopt);
    EXPECT_EQ(state->registeredHotkeyMode(), HotkeyMode::fn);
    // A different mode restarts registration: the state goes to registering, the registered mode
    // and the error are cleared, and the mode is stored as "control+space".
    state->setHotkeyMode(HotkeyMode::controlSpace);
    EXPECT_EQ(state->hotkeyRegistrationState(), HotkeyRegistrationState::registering);
    EXPECT_FALSE(state->registeredHotkeyMode());
    EXPECT_FALSE(state->hotkeyRegistrationError());
    EXPECT_EQ(store.object("hotkeyMode"), "control+space");

    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    state->recordHotkeyDetection(HotkeyMode::controlSpace, at);
    EXPECT_EQ(state->lastDetectedHotkeyMode(), HotkeyMode::controlSpace);
    EXPECT_EQ(state->lastDetectedHotkeyAt(), at);
}

TEST_F(AppStateFixture, LoginItemFailureBecomesFailedWithThePlatformMessage)
{
    const auto state = make();
    // The login item's failure text is carried into the failed status unchanged, while the
    // preference itself still becomes true and is stored.
    loginItem.failure = QStringLiteral("Autostart folder is read-only");
    state->setLaunchAtLogin(true);
    EXPECT_TRUE(state->launchAtLogin());
    EXPECT_EQ(state->launchAtLoginRegistrationStatus(),
              LaunchAtLoginRegistrationStatus::failed("Autostart folder is read-only"));
    EXPECT_EQ(store.object("launchAtLogin"), true);

    loginItem.failure.reset();
    // applyLaunchAtLogin tries the registration again with the current preference, and this time
    // it succeeds.
    state->applyLaunchAtLogin();
    EXPECT_EQ(state->launchAtLoginRegistrationStatus(), LaunchAtLoginRegistrationStatus::enabled());
    state->setLaunchAtLogin(false);
    EXPECT_EQ(state->launchAtLoginRegistrationStatus(), LaunchAtLoginRegistrationStatus::disabled());
}

TEST(LaunchAtLogin, RegistersOrUnregistersOnlyFromTheMatchingStates)
{
    using S = LoginItem::Status;
    struct Case {
        S status;
        bool enable;
        int registers;
        int unregisters;
        LaunchAtLoginRegistrationStatus shown; // the status before the change, as the page shows it
    };
    // Enabling registers only from notRegistered or notFound, and disabling unregisters only from
    // enabled or requiresApproval. An enabled item is not registered twice, and an unknown status
    // leads to neither call. The shown column also pins from(): notFound displays as disabled and
    // unknown as unavailable.
    const std::vector<Case> cases = {
        {S::notRegistered, true, 1, 0, LaunchAtLoginRegistrationStatus::disabled()},
        {S::notFound, true, 1, 0, LaunchAtLoginRegistrationStatus::disabled()},
        {S::enabled, true, 0, 0, LaunchAtLoginRegistrationStatus::enabled()},
        {S::requiresApproval, true, 0, 0, LaunchAtLoginRegistrationStatus::requiresApproval()},
        {S::unknown, true, 0, 0, LaunchAtLoginRegistrationStatus::unavailable()},
        {S::enabled, false, 0, 1, LaunchAtLoginRegistrationStatus::enabled()},
        {S::requiresApproval, false, 0, 1, LaunchAtLoginRegistrationStatus::requiresApproval()},
        {S::notRegistered, false, 0, 0, LaunchAtLoginRegistrationStatus::disabled()},
        {S::unknown, false, 0, 0, LaunchAtLoginRegistrationStatus::unavailable()},
    };
    for (const Case &c : cases) {
        // A fresh item per case, so its call counters start at zero.
        InMemoryLoginItem item;
        item.setStatus(c.status);
        EXPECT_EQ(LaunchAtLoginRegistrationStatus::from(c.status), c.shown);
        setLaunchAtLogin(item, c.enable);
        EXPECT_EQ(item.registerCalls, c.registers) << int(c.status) << c.enable;
        EXPECT_EQ(item.unregisterCalls, c.unregisters) << int(c.status) << c.enable;
    }
}

TEST_F(AppStateFixture, DockPolicyFollowsShowInDock)
{
    const auto state = make();
    // Hiding from the dock switches to the accessory policy without activating; showing again
    // switches to regular and activates once.
    state->setShowInDock(false);
    EXPECT_EQ(activation.policy(), ApplicationActivation::Policy::accessory);
    EXPECT_EQ(activation.activations(), 0);
    state->setShowInDock(true);
    EXPECT_EQ(activation.policy(), ApplicationActivation::Policy::regular);
    EXPECT_EQ(activation.activations(), 1);
    EXPECT_EQ(store.object("showInDock"), true);
}

TEST_F(AppStateFixture, PreferredInputNoneRemovesTheKeyAndEmptyTextIsStored)
{
    const auto state = make();
    // Empty text is kept as a stored value, nullopt removes the key entirely, and a null QVariant
    // from QML also means none.
    state->setPreferredAudioInputUID(QString(""));
    EXPECT_EQ(store.object("preferredAudioInputUID"), QString(""));
    state->setPreferredAudioInputUID(std::nullopt);
    EXPECT_FALSE(store.contains("preferredAudioInputUID"));
    state->setPreferredAudioInputUIDVariant(QVariant()); // QML's null
    EXPECT_FALSE(state->preferredAudioInputUID());
}

TEST_F(AppStateFixture, UnchangedValuesSendNoNotification)
{
    const auto state = make();
    QSignalSpy mic(state.get(), &AppState::hasMicPermissionChanged);
    QSignalSpy accessibility(state.get(), &AppState::hasAccessibilityPermissionChanged);
    QSignalSpy left(state.get(), &AppState::bubbleLeftHintChanged);
    QSignalSpy right(state.get(), &AppState::bubbleRightHintChanged);

    // Both calls match the defaults, so neither emits: permissions start false and no hint is set.
    state->updatePermissions(false, false);
    state->clearBubbleHints();
    EXPECT_EQ(mic.count() + accessibility.count() + left.count() + right.count(), 0);

    InMemoryPermissionChecks checks;
    checks.microphone = true;
    state->updatePermissions(checks);
    EXPECT_EQ(mic.count(), 1);
    EXPECT_EQ(accessibility.count(), 0);
    EXPECT_TRUE(state->hasMicPermission());

    // Setting the right hint and then clearing emits twice on the right side and never on the
    // left, whose hint was already empty.
    state->setBubbleRightHint(BubbleSideHint::shiftSwitchLanguage);
    state->clearBubbleHints();
    EXPECT_EQ(left.count(), 0);
    EXPECT_EQ(right.count(), 2);
}

TEST_F(AppStateFixture, EveryPropertyNotifiesForQml)
{
    const auto state = make();
    const QMetaObject *meta = state->metaObject();
    // Starting at propertyOffset skips QObject's own properties, so only AppState's properties are
    // checked for a notify signal.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        EXPECT_TRUE(meta->property(i).hasNotifySignal()) << meta->property(i).name();
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), 35); // 34 fields and the hint flag
    EXPECT_EQ(state->property("hotkeyMode").value<HotkeyMode>(), HotkeyMode::fn);
    EXPECT_TRUE(state->property("errorMessage").isNull());
}

TEST_F(AppStateFixture, StoredOutputLanguageResolvesAgainstTheCycleWithoutRewriting)
{
    const OutputLanguageConfiguration configuration{
        "v", OutputLanguageConfiguration::builtInLanguages(), {{"auto", "en", "ja"}, "ja"}};
    // The cycle is auto, en and ja, with ja as the fallback. An absent key and a language outside
    // the cycle such as fr both resolve to ja, while a name like english is mapped to en.
    const std::vector<std::pair<std::optional<QString>, QString>> cases = {
        {std::nullopt, "ja"}, {"english", "en"}, {"fr", "ja"}, {"auto", "auto"},
    };
    for (const auto &[stored, expected] : cases) {
        if (stored)
            store.set("outputLanguage", *stored);
        else
            store.remove("outputLanguage");
        EXPECT_EQ(AppState::storedOutputLanguage(store, configuration), expected);
        // Resolution only reads: the stored entry, or its absence, is left as it was.
        EXPECT_EQ(store.object("outputLanguage"), stored ? QVariant(*stored) : QVariant());
    }
}

TEST(AppEnums, RawValuesAndTitles)
{
    for (HotkeyMode mode : allHotkeyModes)
        EXPECT_EQ(fromRawValue<HotkeyMode>(rawValue(mode)), mode);
    EXPECT_EQ(rawValue(HotkeyMode::commandSpace), "command+space");
    // Enum parsing is exact: neither case nor surrounding spaces are forgiven, unlike the trimmed
    // output language.
    EXPECT_FALSE(fromRawValue<HotkeyMode>("Fn"));
    EXPECT_FALSE(fromRawValue<SidebarTab>(" help"));
    EXPECT_EQ(fromRawValue<BubblePositionMode>("pointer"), BubblePositionMode::pointer);

    EXPECT_EQ(statusTitle(VoiceMode::idle), "Ready");
    // info has no title, and listening's title must not be a raw key carrying the status. prefix.
    EXPECT_EQ(statusTitle(VoiceMode::info), "");
    EXPECT_FALSE(statusTitle(VoiceMode::listening).startsWith("status."));
    EXPECT_EQ(title(BubblePositionMode::pointer), "Pointer");
    EXPECT_EQ(title(BubbleSideHint::shiftSwitchLanguage), "Language");
}
